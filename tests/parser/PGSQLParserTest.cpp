// The PostgreSQL DDL parser on its own: view queries, function, trigger and rule
// definitions, PL/pgSQL bodies, script statements, errors with their positions, and the
// links it records.

#include "kinds/vexComp_Ctr.h"
#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Prc.h"
#include "kinds/vexComp_Rul.h"
#include "kinds/vexComp_Tbl.h"
#include "kinds/vexComp_Trg.h"
#include "kinds/vexComp_Viw.h"
#include "schema/vexCompObj.h"
#include "script/vexPGSQLExec.h"
#include "parser/vexPGSQLParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace vex;

namespace {

// A collection with tables public.t (a, b) and s1.u (id, c) and a trigger function.
struct Fixture {
  // objs is the collection every fixture object goes into; the parser resolves names such as t or
  // s1.u against it once parser->Objs points here.
  TObjs objs;
  // Each Fixture makes its own parser, so messages and links never carry over from another test or
  // another loop pass.
  std::unique_ptr<TPGSQLParser> parser = TPGSQLParser::New();
  // shown collects the texts passed to OnErrorMessage; the errors test finds one entry here for
  // two recorded errors, so it differs from the full message list.
  std::vector<std::string> shown;

  Fixture() {
    objs.SetDatabaseType(dbPostgreSQL);
    AddTable("public", "t", {"a", "b"});
    AddTable("s1", "u", {"id", "c"});
    // The trigger function has no text; having no parameters, it is found under the key
    // "public.tf()", which is the key the trigger tests expect.
    auto tf = std::make_unique<TPrcData>(&objs);
    tf->SetObjName("tf");
    tf->SetSchema("public");
    objs.AddObj(std::move(tf));
    // Without this the parser has no collection, and table and column names in the parsed text
    // could not be turned into links.
    parser->Objs = &objs;
    // Only the displayed messages land here; Errors() reads the message manager instead, which
    // keeps every message.
    parser->OnErrorMessage = [this](TObject *, const std::string &text) { shown.push_back(text); };
  }

  // Every column becomes an integer field owned by the table; the table itself passes into objs,
  // and the pointer AddObj returns is cast back to TTblData for the caller.
  TTblData *AddTable(const std::string &schema, const std::string &name, std::vector<std::string> columns) {
    auto tbl = std::make_unique<TTblData>(&objs);
    tbl->SetObjName(name);
    tbl->SetSchema(schema);
    for (const std::string &c : columns) {
      auto fld = std::make_unique<TFldData>(&objs);
      fld->SetObjName(c);
      fld->FieldType = iftInteger;
      tbl->AddField(std::move(fld));
    }
    return static_cast<TTblData *>(objs.AddObj(std::move(tbl)));
  }

  // asBody picks what the text is: SetBody for a bare query or PL/pgSQL block, SetExtractedText
  // for a whole CREATE statement that ParseObjText splits into header and body (the function test
  // finds ExtractedText empty afterwards).
  template <typename T> T *Add(const std::string &name, const std::string &text, bool asBody = false) {
    auto obj = std::make_unique<T>(&objs);
    obj->SetObjName(name);
    obj->SetSchema("public");
    if (asBody)
      obj->SetBody(text);
    else
      obj->SetExtractedText(text);
    return static_cast<T *>(objs.AddObj(std::move(obj)));
  }

  // Only messages of type mt_Err are kept, as plain texts; tests stream Errors().front() after an
  // EXPECT, which gtest evaluates only when the expectation fails, that is when the list is not
  // empty.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto &m : parser->MsgManager()->Messages())
      if (m->MsgType == mt_Err)
        out.push_back(m->Msg);
    return out;
  }
};

// What OBJ uses, as "key" or "key.column" (column links name the column object).
std::vector<std::string> Uses(const TDbObj &obj) {
  std::vector<std::string> out;
  // A link to a column gives its owner's key plus the column name, for example column a of table
  // public.t gives "public.t.a"; other links give the key alone, such as "s1.u" or "public.tf()".
  for (const auto &link : obj.UseOf()) {
    const TDbObj *target = link.Obj;
    if (target->Is(TDbObjClass::Fld))
      out.push_back(target->GetOwnObj()->ObjKeyDef() + "." + target->ObjName());
    else
      out.push_back(target->ObjKeyDef());
  }
  // Sorting makes the result independent of the order in which the parser recorded links.
  std::sort(out.begin(), out.end());
  return out;
}

bool Has(const std::vector<std::string> &list, const std::string &item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Scanner

TEST(PGSQLParserScan, IdentifiersOperatorsAndStrings) {
  // Scanning alone needs no collection, so this parser has no Objs set.
  auto p = TPGSQLParser::New();
  p->SetParseText("Abc \"MiXed\" _x $1 := :: .. -> $q$it's$q$ e'a\\nb' ~~*");
  std::vector<std::string> seen;
  for (p->NextSy(); p->Sy != sy::EOFSy; p->NextSy()) {
    if (p->Sy == sy::Ident)
      seen.push_back("I:" + p->Ident);
    else if (p->Sy == sy::StringValue)
      seen.push_back("S:" + p->StrVal);
    else if (p->Sy == pgsy::Operator)
      seen.push_back("O:" + p->StrVal);
    else
      seen.push_back(p->SymbolName(p->Sy));
  }
  // Unquoted names are lowercased (Abc gives abc) while quoted ones keep their case; $1 comes back
  // as an identifier; the dollar-quoted string with tag q yields its content; the e-string turns
  // the backslash-n into a newline; -> and ~~* arrive as operators with their text in StrVal,
  // while :=, :: and .. have symbols of their own.
  EXPECT_EQ(seen, (std::vector<std::string>{"I:abc", "I:MiXed", "I:_x", "I:$1", ":=", "::", "..", "O:->",
                                            "S:it's", "S:a\nb", "O:~~*"}));
  EXPECT_FALSE(p->MsgManager()->IsErr());
}

TEST(PGSQLParserScan, ReservedWordsHaveTheirCodes) {
  auto p = TPGSQLParser::New();
  // Lookup ignores case, as ALL and where show, and the list holds "::" as well as words;
  // "function" gets 0.
  EXPECT_EQ(p->ResWordList().GetSymbolByWord("ALL"), 30);
  EXPECT_EQ(p->ResWordList().GetSymbolByWord("where"), 122);
  EXPECT_EQ(p->ResWordList().GetSymbolByWord("::"), 125);
  EXPECT_EQ(p->ResWordList().GetSymbolByWord("function"), 0);
}

// ---------------------------------------------------------------------------------------
// View queries

TEST(PGSQLParserView, RecordsTablesAndColumnsAndKeepsTheQuery) {
  Fixture f;
  // asBody is true, so this is only the query; it carries a CRLF line end and a trailing
  // semicolon.
  auto *v = f.Add<TViwData>("v", "SELECT t.a, x.c AS cc\r\n  FROM t JOIN s1.u x ON x.id = t.b;", true);
  f.parser->ParseObjText(v);
  EXPECT_TRUE(f.Errors().empty()) << f.Errors().front();
  // The CRLF inside is kept and only the trailing semicolon is dropped.
  EXPECT_EQ(v->Body(), "SELECT t.a, x.c AS cc\r\n  FROM t JOIN s1.u x ON x.id = t.b");
  const auto uses = Uses(*v);
  // The alias x is resolved to s1.u and the unqualified t to public.t, and every column named
  // through them is linked as well.
  for (const char *expected : {"public.t", "s1.u", "public.t.a", "public.t.b", "s1.u.c", "s1.u.id"})
    EXPECT_TRUE(Has(uses, expected)) << expected;
  // The column list of a view without columns is filled from the select list.
  ASSERT_EQ(v->Flds.Count(), 2);
  // t.a gives its column name a, and x.c AS cc gives the alias cc.
  EXPECT_EQ(v->Flds.Strings(0), "a");
  EXPECT_EQ(v->Flds.Strings(1), "cc");
}

TEST(PGSQLParserView, ServerRenderingsReadWithoutErrors) {
  // Forms that pg_get_viewdef writes: aggregates, casts, CASE, window functions, boolean
  // literals, subqueries, set operations, LIMIT.
  const char *const queries[] = {
      "SELECT count(*) AS n FROM public.t;",
      " SELECT t.a,\n    (t.b)::text AS b,\n    CASE WHEN (t.a > 0) THEN true ELSE false END AS pos\n   FROM public.t\n  WHERE ((t.b IS NOT NULL) AND (t.a = ANY (ARRAY[1, 2])));",
      " SELECT row_number() OVER (PARTITION BY t.a ORDER BY t.b DESC) AS rn, sum(t.b) FILTER (WHERE (t.a > 1)) AS s\n   FROM public.t\n  GROUP BY t.a, t.b;",
      " SELECT u.id FROM s1.u WHERE (EXISTS ( SELECT 1 FROM public.t WHERE (t.a = u.id)))\nUNION ALL\n SELECT t.a FROM public.t LIMIT 5;",
      " SELECT COALESCE(u.c, 0) AS c, substring((u.c)::text, 1, 2) AS s, (now() - '1 day'::interval) AS d, CURRENT_USER AS who\n   FROM (s1.u LEFT JOIN public.t ON ((t.a = u.id)));",
      "WITH x AS (SELECT t.a FROM public.t) SELECT x.a FROM x;",
  };
  // A fresh Fixture per query keeps the errors and links of one query out of the next.
  for (const char *query : queries) {
    Fixture f;
    auto *v = f.Add<TViwData>("v", query, true);
    f.parser->ParseObjText(v);
    EXPECT_TRUE(f.Errors().empty()) << query << "\n" << f.Errors().front();
    EXPECT_TRUE(Has(Uses(*v), "public.t")) << query;
  }
}

// ---------------------------------------------------------------------------------------
// Function definitions and bodies

TEST(PGSQLParserFunction, DefinitionFillsParametersReturnsAndOptions) {
  Fixture f;
  // A full CREATE statement with CRLF line ends whose body is dollar-quoted with tag function and
  // uses LF inside.
  auto *prc = f.Add<TPrcData>("f",
                              "CREATE OR REPLACE FUNCTION public.f(a integer, OUT b character varying(10), "
                              "numeric DEFAULT 3, VARIADIC v text[])\r\n"
                              " RETURNS SETOF integer\r\n LANGUAGE plpgsql\r\n STABLE STRICT SECURITY DEFINER\r\n"
                              "AS $function$\nBEGIN\n  UPDATE s1.u SET c = 1 WHERE id = a;\n  RETURN;\nEND\n$function$");
  f.parser->ParseObjText(prc);
  EXPECT_TRUE(f.Errors().empty()) << f.Errors().front();
  EXPECT_TRUE(prc->ExtractedText().empty());
  ASSERT_EQ(prc->Params.Count(), 4);
  const TFldData &a = *prc->Params.Objects(0), &b = *prc->Params.Objects(1), &n = *prc->Params.Objects(2),
                 &v = *prc->Params.Objects(3);
  EXPECT_EQ(a.ObjName(), "a");
  EXPECT_EQ(a.FieldType, iftInteger);
  EXPECT_EQ(b.InOut, ioOut);
  // character varying(10) gives iftVarchar with CharLength 10.
  EXPECT_EQ(b.FieldType, iftVarchar);
  EXPECT_EQ(b.CharLength, 10);
  // A parameter without a name is its type alone, a standard type read as such.
  EXPECT_EQ(n.ObjName(), "");
  EXPECT_EQ(n.FieldType, iftNumeric);
  EXPECT_EQ(n.FDefValue, "3");
  EXPECT_EQ(v.InOut, ioVariadic);
  // text[] gives one array bound on the variadic parameter.
  EXPECT_EQ(v.Extras().ArrayBounds.size(), 1u);
  EXPECT_TRUE(prc->RetSetOf);
  ASSERT_EQ(prc->Returns.Count(), 1);
  // SETOF integer sets RetSetOf and leaves a single integer field in Returns.
  EXPECT_EQ(prc->Returns.Objects(0)->FieldType, iftInteger);
  EXPECT_EQ(prc->Language, "plpgsql");
  EXPECT_EQ(prc->Volatile, "STABLE");
  EXPECT_TRUE(prc->ProcStrict);
  EXPECT_TRUE(prc->SecurityDefiner);
  // The dollar-quote delimiters and the newlines next to them are dropped, and the body's LF line
  // ends come back as CRLF.
  EXPECT_EQ(prc->Body(), "BEGIN\r\n  UPDATE s1.u SET c = 1 WHERE id = a;\r\n  RETURN;\r\nEND");
  const auto uses = Uses(*prc);
  EXPECT_TRUE(Has(uses, "s1.u"));
  // These links come from the UPDATE inside the body, so the body is read as well as the header.
  EXPECT_TRUE(Has(uses, "s1.u.c"));
}

TEST(PGSQLParserFunction, VolatileAndVoidAndSqlBodies) {
  Fixture f;
  auto *prc = f.Add<TPrcData>("g", "CREATE FUNCTION public.g() RETURNS void LANGUAGE sql VOLATILE "
                                   "AS $$ DELETE FROM public.t $$");
  f.parser->ParseObjText(prc);
  EXPECT_TRUE(f.Errors().empty());
  // STABLE is kept as written in the other test, while VOLATILE leaves Volatile empty.
  EXPECT_EQ(prc->Volatile, "");
  // void is stored in RetValue, in upper case.
  EXPECT_EQ(prc->RetValue, "VOID");
  EXPECT_EQ(prc->Language, "sql");
  // The server checks an SQL body when the function is created, so what it uses must
  // exist before: the body is read for its references.
  EXPECT_TRUE(Has(Uses(*prc), "public.t"));
}

TEST(PGSQLParserFunction, PlpgsqlBodyRecordsWhatItUses) {
  Fixture f;
  // A body only, covering a $1 parameter, a record variable, a FOR loop, IF/ELSIF/ELSE, RAISE, an
  // assignment to NEW.a, PERFORM and an exception block, and all of it must read without errors.
  auto *prc = f.Add<TPrcData>("h",
                              "DECLARE\n  n integer := 0;\n  r record;\nBEGIN\n"
                              "  SELECT count(*) INTO n FROM public.t WHERE a > $1;\n"
                              "  FOR r IN SELECT * FROM s1.u LOOP\n    n := n + 1;\n  END LOOP;\n"
                              "  IF n > 0 THEN\n    INSERT INTO s1.u (id, c) VALUES (n, 0);\n"
                              "  ELSIF n < 0 THEN\n    RAISE NOTICE 'neg %', n;\n  ELSE\n    NULL;\n  END IF;\n"
                              "  NEW.a := 1;\n  PERFORM 1 FROM public.t;\n  RETURN n;\n"
                              "EXCEPTION WHEN others THEN\n  RETURN 0;\nEND",
                              true);
  f.parser->ParseObjText(prc);
  EXPECT_TRUE(f.Errors().empty()) << f.Errors().front();
  const auto uses = Uses(*prc);
  EXPECT_TRUE(Has(uses, "public.t"));
  EXPECT_TRUE(Has(uses, "s1.u"));
  // s1.u.id comes from the INSERT column list, and public.t.a from the unqualified a in the WHERE
  // of the query on public.t.
  EXPECT_TRUE(Has(uses, "s1.u.id"));
  EXPECT_TRUE(Has(uses, "public.t.a"));
}

// ---------------------------------------------------------------------------------------
// Triggers and rules

TEST(PGSQLParserTrigger, DefinitionOfCurrentServers) {
  Fixture f;
  // Uses the EXECUTE FUNCTION form; the executor test below uses EXECUTE PROCEDURE.
  auto *trg = f.Add<TTrgData>(
      "trg", "CREATE TRIGGER trg BEFORE INSERT OR UPDATE OF a, b ON public.t FOR EACH ROW "
             "WHEN ((new.a > 0)) EXECUTE FUNCTION public.tf('x')");
  f.parser->ParseObjText(trg);
  EXPECT_TRUE(f.Errors().empty()) << f.Errors().front();
  EXPECT_EQ(trg->BefAft, baBefore);
  EXPECT_TRUE(InSet(trg->InsUpdDel, iudInsert));
  EXPECT_TRUE(InSet(trg->InsUpdDel, iudUpdate));
  EXPECT_FALSE(InSet(trg->InsUpdDel, iudDelete));
  // The UPDATE OF column list is kept as text.
  EXPECT_EQ(trg->UpdateOf, "a, b");
  EXPECT_TRUE(trg->ForEachRow);
  // "public.t" is split into the owner table name and the schema.
  EXPECT_EQ(trg->OwnName(), "t");
  EXPECT_EQ(trg->Schema(), "public");
  // The body is everything from WHEN on.
  EXPECT_EQ(trg->Body(), "WHEN ((new.a > 0)) EXECUTE FUNCTION public.tf('x')");
  const auto uses = Uses(*trg);
  // The function is linked under its parameterless key even though it is called with the argument
  // 'x'.
  EXPECT_TRUE(Has(uses, "public.tf()"));
  EXPECT_TRUE(Has(uses, "public.t.a")); // NEW.a of the WHEN condition
}

TEST(PGSQLParserTrigger, ConstraintTriggerKeepsItsConstraintClauses) {
  Fixture f;
  auto *trg = f.Add<TTrgData>(
      "ct", "CREATE CONSTRAINT TRIGGER ct AFTER INSERT ON public.t FROM s1.u "
            "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.tf()");
  f.parser->ParseObjText(trg);
  EXPECT_TRUE(f.Errors().empty()) << f.Errors().front();
  EXPECT_TRUE(trg->Constraint);
  EXPECT_EQ(trg->ConstraintFrom, "s1.u");
  EXPECT_TRUE(Has(Uses(*trg), "s1.u")) << "made after the table it names, and gone with it";
  EXPECT_TRUE(trg->Deferrable);
  EXPECT_TRUE(trg->InitiallyDeferred);
  // The header is rebuilt with one clause per line, each line indented two spaces and ended by
  // CRLF, and the EXECUTE part is left out.
  EXPECT_EQ(trg->HeaderDef(), "CREATE CONSTRAINT TRIGGER ct\r\n  AFTER INSERT\r\n  ON public.t\r\n"
                              "  FROM s1.u\r\n  DEFERRABLE INITIALLY DEFERRED\r\n  FOR EACH ROW\r\n");
  EXPECT_FALSE(trg->CanBeReplaced());
}

TEST(PGSQLParserRule, DefinitionRecordsItsTables) {
  Fixture f;
  auto *rul = f.Add<TRulData>("r", "CREATE RULE r AS\n    ON INSERT TO public.t\n   WHERE (new.a > 0) "
                                   "DO INSTEAD  INSERT INTO s1.u (id, c)\n  VALUES (new.a, new.b);");
  f.parser->ParseObjText(rul);
  EXPECT_TRUE(f.Errors().empty()) << f.Errors().front();
  // The definition is split into event, table, schema, action, condition and rule expression: Cond
  // keeps its outer parentheses, and RuleExpr keeps its inner newline but loses the trailing
  // semicolon and the spaces after INSTEAD.
  EXPECT_EQ(rul->Event, iudInsert);
  EXPECT_EQ(rul->TblName, "t");
  EXPECT_EQ(rul->SchName, "public");
  EXPECT_EQ(rul->Action, "INSTEAD");
  EXPECT_EQ(rul->Cond, "(new.a > 0)");
  EXPECT_EQ(rul->RuleExpr, "INSERT INTO s1.u (id, c)\n  VALUES (new.a, new.b)");
  const auto uses = Uses(*rul);
  EXPECT_TRUE(Has(uses, "public.t"));
  EXPECT_TRUE(Has(uses, "s1.u"));
}

// ---------------------------------------------------------------------------------------
// Errors

TEST(PGSQLParserErrors, ReportedWithPositionsAndParsingGoesOn) {
  Fixture f;
  auto *prc = f.Add<TPrcData>("bad", "BEGIN\n  x := ; -- no value\n  y z;\n  UPDATE public.t SET a = 1;\nEND", true);
  f.parser->ParseObjText(prc);
  const auto &messages = f.parser->MsgManager()->Messages();
  ASSERT_GE(messages.size(), 2u);
  // The text starts with the object kind and name, and the offending symbol is given in
  // parentheses; the -- comment is skipped, so the semicolon is the symbol reported.
  EXPECT_EQ(messages[0]->Msg, "Procedure bad: Invalid factor in expression (<Terminator>)");
  // PosY counts lines of the body from 1.
  EXPECT_EQ(messages[0]->PosY, 2);
  EXPECT_EQ(messages[1]->Msg, "Procedure bad: Invalid statement (? assignment)");
  EXPECT_EQ(messages[1]->PosY, 3);
  EXPECT_EQ(messages[0]->Obj, prc);
  // Only the first error is shown, with its place.
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_NE(f.shown[0].find("Procedure bad: Invalid factor"), std::string::npos);
  // The displayed text includes the line of the first error.
  EXPECT_NE(f.shown[0].find(" Line:2 "), std::string::npos);
  // What follows the errors is still read.
  EXPECT_TRUE(Has(Uses(*prc), "public.t"));
}

// ---------------------------------------------------------------------------------------
// Scripts

TEST(PGSQLParserScript, ObjectsOfAScriptWithSearchPathAndLinks) {
  // A script fills a fresh, empty collection, so no fixture is used here.
  TObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  auto p = TPGSQLParser::New();
  std::vector<std::string> statements;
  // The callback records each statement as "name|text" and sets st to nullptr.
  p->OnAddStatement = [&](TObject *, const std::string &text, TStatType, const std::string &name, TDbObject,
                          TDbOperation, const std::string &, TObject *&st) {
    statements.push_back(name + "|" + text);
    st = nullptr;
  };
  // The script holds eleven statements on thirteen lines, because the CREATE TABLE and the
  // function each span two lines.
  const TStringList script = {
      "\xEF\xBB\xBF" "CREATE SCHEMA s1;",
      "SET search_path = s1, public;",
      "CREATE TABLE Items (Id serial PRIMARY KEY, \"Name\" varchar(20) NOT NULL DEFAULT 'x',",
      "  price numeric(10,2) CHECK (price >= 0), tag text[], at timestamp with time zone);",
      "CREATE TABLE public.lines (item integer REFERENCES items (id), qty int);",
      "CREATE DOMAIN public.pos AS integer CHECK (VALUE > 0);",
      "CREATE TYPE public.pair AS (x integer, y text);",
      "CREATE VIEW v_items AS SELECT i.id, i.\"Name\" FROM items i;",
      "CREATE FUNCTION public.total() RETURNS bigint LANGUAGE plpgsql AS $$",
      "BEGIN RETURN (SELECT sum(qty) FROM public.lines); END $$;",
      "CREATE INDEX lines_item ON public.lines (item);",
      "COMMENT ON TABLE items IS 'the items';",
      "VACUUM items;",
  };
  p->ParseScript(script, &objs);
  ASSERT_NE(objs.Sch.Find("s1"), nullptr);
  // After SET search_path, unqualified names go to s1: Items becomes s1.items in lower case, while
  // the quoted "Name" keeps its case.
  TDbObj *items = objs.Tbl.Find("s1.items");
  ASSERT_NE(items, nullptr);
  // COMMENT ON resolves items through the search path and sets that table's description.
  EXPECT_EQ(items->Description(), "the items");
  auto &fields = static_cast<TTblData *>(items)->Flds;
  ASSERT_EQ(fields.Count(), 5);
  EXPECT_EQ(fields.Strings(1), "Name");
  // serial gives iftSerial; the default 'x' keeps its quotes and NOT NULL clears Nullable.
  EXPECT_EQ(fields.Objects(0)->FieldType, iftSerial);
  EXPECT_EQ(fields.Objects(1)->CharLength, 20);
  EXPECT_FALSE(fields.Objects(1)->Nullable);
  EXPECT_EQ(fields.Objects(1)->FDefValue, "'x'");
  // numeric(10,2) gives precision 10 and scale 2.
  EXPECT_EQ(fields.Objects(2)->Precision, 10);
  EXPECT_EQ(fields.Objects(2)->Scale, 2);
  EXPECT_EQ(fields.Objects(3)->Extras().ArrayBounds.size(), 1u);
  // The type name of several words, timestamp with time zone, is read as one type.
  EXPECT_EQ(fields.Objects(4)->FieldType, iftTimeStampTZ);
  ASSERT_NE(objs.Tbl.Find("public.lines"), nullptr);
  ASSERT_NE(objs.Dmn.Find("public.pos"), nullptr);
  // The composite type is stored among domains and marked by IsPGType.
  ASSERT_NE(objs.Dmn.Find("public.pair"), nullptr);
  EXPECT_TRUE(objs.Dmn.Find("public.pair")->IsPGType());
  TDbObj *view = objs.Viw.Find("s1.v_items");
  ASSERT_NE(view, nullptr);
  // The view body is the query after AS, without its terminator.
  EXPECT_EQ(view->Body(), "SELECT i.id, i.\"Name\" FROM items i");
  EXPECT_TRUE(Has(Uses(*view), "s1.items"));
  TDbObj *total = objs.Prc.Find("public.total()");
  ASSERT_NE(total, nullptr);
  EXPECT_TRUE(Has(Uses(*total), "public.lines"));
  // An index key is its table's key followed by the index name.
  EXPECT_NE(objs.Idx.Find("public.lines.lines_item"), nullptr);
  // The script has a PRIMARY KEY on Id, a REFERENCES on item and a CHECK on price; the domain's
  // CHECK is not counted here, since checks must be 1.
  int primary = 0, foreign = 0, checks = 0;
  for (TDbObj *ctr : objs.Ctr) {
    primary += ctr->GetConstraintKind() == coPrimaryKey;
    foreign += ctr->GetConstraintKind() == coForeignKey;
    checks += ctr->GetConstraintKind() == coCheck;
  }
  EXPECT_EQ(primary, 1);
  EXPECT_EQ(foreign, 1);
  EXPECT_EQ(checks, 1);
  // VACUUM is no statement of this grammar: reported once, with its line, and skipped.
  const auto &messages = p->MsgManager()->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]->Msg, "Missing: DDL-statement. <Proc: ParseText>");
  // VACUUM stands on the thirteenth script line, counted from 1.
  EXPECT_EQ(messages[0]->PosY, 13);
  // Every statement is offered with its text, without the terminator.
  ASSERT_EQ(statements.size(), 11u);
  EXPECT_EQ(statements[0], "s1|CREATE SCHEMA s1");
}

TEST(PGSQLParserScript, LinksTypesToTheirFunctions) {
  TObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  auto p = TPGSQLParser::New();
  // Both functions name public.box2 before the CREATE TYPE that defines it, and each gives a
  // library and a symbol after AS.
  p->ParseScript({"CREATE FUNCTION public.box_in(cstring) RETURNS public.box2 LANGUAGE c AS 'lib', 'box_in';",
                  "CREATE FUNCTION public.box_out(public.box2) RETURNS cstring LANGUAGE c AS 'lib', 'box_out';",
                  "CREATE TYPE public.box2 (INPUT = box_in, OUTPUT = box_out, INTERNALLENGTH = 16);"},
                 &objs);
  EXPECT_FALSE(p->MsgManager()->IsErr());
  // Link_Depend runs after parsing and resolves the type's INPUT and OUTPUT names to the two
  // functions.
  p->Link_Depend();
  TDbObj *type = objs.Dmn.Find("public.box2");
  ASSERT_NE(type, nullptr);
  const auto uses = Uses(*type);
  EXPECT_EQ(uses.size(), 2u);
  EXPECT_TRUE(Has(uses, "public.box_in(cstring)"));
  TDbObj *in = objs.Prc.Find("public.box_in(cstring)");
  ASSERT_NE(in, nullptr);
  // ObjFile takes the first string after AS.
  EXPECT_EQ(static_cast<TPrcData *>(in)->ObjFile, "lib");
  // Linking twice adds nothing.
  p->Link_Depend();
  EXPECT_EQ(Uses(*type).size(), 2u);
}

TEST(PGSQLParserScript, ExecutorLoadsAScriptIntoStatements) {
  TPGSQLExec exec;
  // The parser must be attached to the executor before LoadScript can split the text.
  UsePGSQLParser(exec);
  std::vector<std::string> errors;
  exec.SetOnErrorMessage([&](TObject *, const std::string &text) { errors.push_back(text); });
  exec.LoadScript({"CREATE TABLE t (a int);", "CREATE VIEW v AS", "  SELECT a FROM t;",
                   "CREATE FUNCTION f() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$;",
                   "CREATE TRIGGER tr AFTER DELETE ON t FOR EACH STATEMENT EXECUTE PROCEDURE f();"});
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The view's two lines form one statement, so the five lines give four statements: table, view,
  // function and trigger.
  ASSERT_EQ(exec.StatementsCount(), 4);
  EXPECT_EQ(exec.GetStatement(0)->ObjName, "t");
  EXPECT_EQ(exec.GetStatement(0)->Typ, stStatement);
  EXPECT_EQ(exec.GetStatement(1)->ObjType, dboView);
  // The view's lines are joined with CRLF, and the terminator is dropped.
  EXPECT_EQ(exec.GetStatement(1)->TextString(), "CREATE VIEW v AS\r\n  SELECT a FROM t");
  EXPECT_EQ(exec.GetStatement(2)->Typ, stProcedure);
  EXPECT_EQ(exec.GetStatement(3)->Typ, stTrigger);
  TStringList text;
  exec.GetScript(text, false);
  ASSERT_FALSE(text.empty());
  // The first line written back has its terminator again.
  EXPECT_EQ(text.front(), "CREATE TABLE t (a int);");
}
