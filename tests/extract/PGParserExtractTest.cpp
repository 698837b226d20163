// The DDL parser against the server: a script loaded into a collection describes the
// same objects as the catalog of a database made from that script, and the parsing step
// of an extraction links routine bodies to what they use without reporting errors for
// what the server writes.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "kinds/vexComp_Prc.h"
#include "kinds/vexComp_Tbl.h"
#include "kinds/vexComp_Viw.h"
#include "schema/vexCompObj.h"
#include "parser/vexPGSQLParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vex;
using extracttest::ExtractRig;
using testsupport::ScratchDatabase;

namespace {

const char *const kScript[] = {
    "CREATE SCHEMA sales;",
    "SET search_path = sales, public;",
    "CREATE DOMAIN public.qty AS integer NOT NULL CHECK (VALUE >= 0);",
    "CREATE TYPE public.pair AS (x integer, y text);",
    "CREATE SEQUENCE public.ticket START WITH 10 INCREMENT BY 5;",
    "CREATE TABLE Items (",
    "  id serial PRIMARY KEY,",
    "  \"Name\" character varying(40) NOT NULL,",
    "  price numeric(10,2) DEFAULT 0 CONSTRAINT items_price_check CHECK (price >= 0),",
    "  stock public.qty,",
    "  tags text[],",
    "  added timestamp with time zone,",
    "  flag boolean);",
    "CREATE TABLE public.lines (item integer REFERENCES items (id), n bigint, at date);",
    "CREATE INDEX lines_item ON public.lines (item);",
    "CREATE VIEW public.stock_value AS",
    "  SELECT i.id, sum(i.price * l.n) AS total",
    "  FROM sales.items i JOIN public.lines l ON l.item = i.id GROUP BY i.id;",
    "CREATE FUNCTION public.restock(p_item integer, p_n integer) RETURNS integer",
    "  LANGUAGE plpgsql AS $$",
    "DECLARE",
    "  left_over integer;",
    "BEGIN",
    "  UPDATE sales.items SET stock = stock + p_n WHERE id = p_item;",
    "  SELECT count(*) INTO left_over FROM public.lines WHERE item = p_item;",
    "  RETURN left_over;",
    "END $$;",
    "CREATE FUNCTION public.touch() RETURNS trigger LANGUAGE plpgsql AS $$",
    "BEGIN NEW.at := current_date; RETURN NEW; END $$;",
    "CREATE TRIGGER lines_touch BEFORE INSERT ON public.lines FOR EACH ROW EXECUTE PROCEDURE public.touch();",
};

std::string ScriptText() {
  std::string text;
  for (const char *line : kScript)
    text += std::string(line) + "\n";
  return text;
}

// Each object of the kinds both sides describe, with its columns and their types.
std::set<std::string> Description(TCustomObjs &objs) {
  std::set<std::string> out;
  for (TDbObj *sch : objs.Sch)
    if (sch->ObjName() != "public")
      out.insert("schema " + sch->ObjKeyDef());
  // The field type each side mapped the column to; the catalog's own rendering of the type
  // (TypeText) is what only the extractor knows.
  auto mappedType = [](const TFldData &fld) {
    TFldData mapped(nullptr);
    mapped.FieldType = fld.FieldType;
    mapped.NumericFieldType = fld.NumericFieldType;
    mapped.FieldLength = fld.FieldLength;
    mapped.CharLength = fld.CharLength;
    mapped.Precision = fld.Precision;
    mapped.Scale = fld.Scale;
    mapped.EditExtras() = fld.Extras();
    return mapped.FieldTypeDef();
  };
  auto columns = [&](const TFldList &flds, bool types) {
    std::string text;
    for (const auto &fld : flds)
      text += " " + fld->ObjName() + (types ? ":" + mappedType(*fld) : "");
    return text;
  };
  for (TDbObj *tbl : objs.Tbl)
    out.insert("table " + tbl->ObjKeyDef() + columns(static_cast<TTblData *>(tbl)->Flds, true));
  for (TDbObj *viw : objs.Viw)
    out.insert("view " + viw->ObjKeyDef() + columns(static_cast<TViwData *>(viw)->Flds, false));
  for (TDbObj *dmn : objs.Dmn)
    out.insert("domain " + dmn->ObjKeyDef());
  for (TDbObj *prc : objs.Prc)
    out.insert("routine " + prc->ObjKeyDef());
  for (TDbObj *gnr : objs.Gnr)
    out.insert("sequence " + gnr->ObjKeyDef());
  for (TDbObj *idx : objs.Idx)
    out.insert("index " + idx->ObjKeyDef());
  for (TDbObj *trg : objs.Trg)
    out.insert("trigger " + trg->ObjKeyDef());
  for (TDbObj *ctr : objs.Ctr)
    out.insert("constraint " + ctr->ObjKeyDef());
  return out;
}

std::string Joined(const std::set<std::string> &items) {
  std::ostringstream out;
  for (const std::string &item : items)
    out << item << "\n";
  return out.str();
}

std::string Nested(const std::string &opening, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += opening;
  return text;
}

bool Uses(const TDbObj &user, const std::string &key) {
  for (const auto &link : user.UseOf())
    if (link.Obj->ObjKeyDef() == key)
      return true;
  return false;
}

} // namespace

TEST(PGParserExtract, LoadedScriptDescribesWhatTheCatalogHolds) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("pgparse");
  // The whole script goes to the server as one text, so the SET search_path line puts the
  // unqualified Items table (folded to items) in sales, while the quoted "Name" keeps its case.
  db.Exec(ScriptText());

  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors.front());
  ASSERT_TRUE(rig.errors.empty()) << rig.errors.front();
  // The sequence that serves the serial column is the column's own, not the script's.
  TCustomObjs &extracted = rig.Objs();
  // The script names only public.ticket, so the serial column's implicit sequence would be a line
  // only the extracted side has. Find gives null when it is absent, and then nothing is removed;
  // otherwise Extract hands back ownership and reset frees the object at once.
  if (TDbObj *own = extracted.Gnr.Find("sales.items_id_seq"))
    extracted.Gnr.Extract(own).reset();

  TObjs loaded;
  loaded.SetDatabaseType(dbPostgreSQL);
  auto parser = TPGSQLParser::New();
  // The parser sees the lines as written, with no server applying them. For the two descriptions
  // to match, it must itself follow the SET search_path line and put Items in sales.
  TStringList lines(std::begin(kScript), std::end(kScript));
  parser->ParseScript(lines, &loaded);
  ASSERT_FALSE(parser->MsgManager()->IsErr()) << parser->MsgManager()->ErrSummary();

  // Joined puts one item on each line, so a mismatch shows as a line-by-line difference of two
  // sorted lists.
  EXPECT_EQ(Joined(Description(loaded)), Joined(Description(extracted)));
}

TEST(PGParserExtract, RoutineBodiesAreLinkedToWhatTheyUse) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("pgparse");
  db.Exec(ScriptText());
  // FILTER, CASE, a window function and a date cast give the server's rendering of this view
  // constructs the parser must read without error.
  db.Exec("CREATE VIEW public.busy AS SELECT l.item, count(*) AS n, max(l.at) FILTER (WHERE l.n > 0) AS last,"
          " CASE WHEN count(*) > 10 THEN true ELSE false END AS hot,"
          " row_number() OVER (ORDER BY l.item) AS rank"
          " FROM public.lines l WHERE l.at > '2020-01-01'::date GROUP BY l.item;");

  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run());
  // The server's renderings of views and bodies read without a parse error.
  EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
  EXPECT_FALSE(rig.extractor->MsgManager()->IsErr()) << rig.extractor->MsgManager()->ErrSummary();

  TCustomObjs &objs = rig.Objs();
  // Routines are keyed by schema, name and parameter types, not by parameter names.
  TDbObj *restock = objs.Prc.Find("public.restock(integer, integer)");
  ASSERT_NE(restock, nullptr);
  // sales.items appears only in the body's UPDATE, so this link can only come from reading the
  // body.
  EXPECT_TRUE(Uses(*restock, "sales.items"));
  EXPECT_TRUE(Uses(*restock, "public.lines"));
  TDbObj *busy = objs.Viw.Find("public.busy");
  ASSERT_NE(busy, nullptr);
  EXPECT_TRUE(Uses(*busy, "public.lines"));
  // One link per table, whether the catalog or the parser found it.
  int linesLinks = 0;
  for (const auto &link : busy->UseOf())
    linesLinks += link.Obj == objs.Tbl.Find("public.lines");
  EXPECT_EQ(linesLinks, 1);
  // The parser keeps what the catalog gave: the view's text and the routine's parameters.
  EXPECT_EQ(static_cast<TPrcData *>(restock)->Params.Count(), 2);
  EXPECT_NE(busy->Body().find("FROM public.lines l"), std::string::npos);
}

TEST(PGParserExtract, TextsTheParserCannotReadAreWarningsAndTheObjectsStay) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("pgparse");
  db.Exec(ScriptText());
  // 1200 nested parentheses, past the 1000-level limit named in the expected warning.
  const std::string deep = std::string(1200, '(') + "1" + std::string(1200, ')');
  // The view nests 600 scalar subqueries, and the expected warning reports this text too as past
  // 1000 levels.
  db.Exec("CREATE FUNCTION public.deeper() RETURNS integer LANGUAGE plpgsql AS $$BEGIN\n  RETURN " + deep +
          ";\nEND$$;"
          "CREATE VIEW public.deep_view AS SELECT " + Nested("(SELECT ", 600) + "1" + std::string(600, ')') +
          " AS one, l.item FROM public.lines l;");

  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run());
  EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
  const TMsgManager &messages = *rig.extractor->MsgManager();
  EXPECT_FALSE(messages.IsErr()) << messages.ErrSummary();
  std::vector<std::string> warnings;
  for (const auto &m : messages.Messages())
    if (m->MsgType == mt_Wrn)
      warnings.push_back(m->Msg);
  // Exactly two warnings are expected: the routine's first, then the view's.
  ASSERT_EQ(warnings.size(), 2u);
  // rfind with position 0 matches only at the start, so this is a starts-with test; the column
  // number is left open.
  EXPECT_EQ(warnings[0].rfind("Procedure deeper: Nesting deeper than 1000 levels (line 2, column ", 0), 0u) << warnings[0];
  EXPECT_EQ(warnings[1].rfind("View deep_view: Nesting deeper than 1000 levels (line 1, column ", 0), 0u) << warnings[1];
  // The same warning also reaches the log, with "Warning: " in front.
  EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), "Warning: " + warnings[0]), rig.log.end());

  // Both keep what the catalog gave them, and the other objects are read as always.
  TCustomObjs &objs = rig.Objs();
  TDbObj *deeper = objs.Prc.Find("public.deeper()");
  ASSERT_NE(deeper, nullptr);
  // The unreadable body is still kept whole.
  EXPECT_NE(deeper->Body().find(deep), std::string::npos);
  TDbObj *view = objs.Viw.Find("public.deep_view");
  ASSERT_NE(view, nullptr);
  // The view's link to lines survives even though its text could not be parsed.
  EXPECT_TRUE(Uses(*view, "public.lines"));
  TDbObj *restock = objs.Prc.Find("public.restock(integer, integer)");
  ASSERT_NE(restock, nullptr);
  // An unrelated routine is still linked from its body as before.
  EXPECT_TRUE(Uses(*restock, "sales.items"));
}
