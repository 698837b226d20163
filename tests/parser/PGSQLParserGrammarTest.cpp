// The grammar of real schemas: view queries as the server renders them and routine bodies
// as they are written, read without a parse error and linked to what they use; texts that
// are broken, truncated or nested absurdly deep are read to their end without a crash, in
// a number of steps that grows with their length.

#include "kinds/vexComp_Prc.h"
#include "kinds/vexComp_Tbl.h"
#include "kinds/vexComp_Viw.h"
#include "schema/vexCompObj.h"
#include "parser/vexPGSQLParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vex;

namespace {

// A parser that counts the symbols its grammar asks for: the measure of its work.
class TCountingParser : public TPGSQLParser {
public:
  using TPGSQLParser::TPGSQLParser;
  // Counts each symbol request before deferring to the base parser, so Steps measures the
  // grammar's work regardless of machine speed.
  void NextSy() override {
    ++Steps;
    TPGSQLParser::NextSy();
  }
  // Grows for the parser's whole life; tests that reuse one parser reset it to zero themselves.
  std::int64_t Steps = 0;
};

// Chooses what Read builds: View makes a view, while Plpgsql and Sql make a routine whose Language
// is set accordingly.
enum class TTextKind { View, Plpgsql, Sql };

// Tables public.t (a, b), s1.u (id, c) and public.j (doc).
struct GrammarFixture {
  TObjs objs;
  // Created through Create<TCountingParser> so the parser actually used is the counting subclass.
  std::unique_ptr<TCountingParser> parser = TCustomParser::Create<TCountingParser>();

  // Sets the database type before the tables are added, points the parser at objs so names resolve
  // against these three tables, and silences the error callback. Errors still reach MsgManager,
  // where Errors() reads them.
  GrammarFixture() {
    objs.SetDatabaseType(dbPostgreSQL);
    AddTable("public", "t", {"a", "b"});
    AddTable("s1", "u", {"id", "c"});
    AddTable("public", "j", {"doc"});
    parser->Objs = &objs;
    parser->OnErrorMessage = [](TObject *, const std::string &) {};
  }

  // Each column becomes an integer field. The fields pass into the table and the table passes into
  // objs, which keeps it.
  void AddTable(const std::string &schema, const std::string &name, const std::vector<std::string> &columns) {
    auto tbl = std::make_unique<TTblData>(&objs);
    tbl->SetObjName(name);
    tbl->SetSchema(schema);
    for (const std::string &c : columns) {
      auto fld = std::make_unique<TFldData>(&objs);
      fld->SetObjName(c);
      fld->FieldType = iftInteger;
      tbl->AddField(std::move(fld));
    }
    objs.AddObj(std::move(tbl));
  }

  // Reads TEXT as KIND of a new object; returns the object.
  TDbObj *Read(TTextKind kind, const std::string &text, const std::string &name = "x") {
    std::unique_ptr<TDbObj> obj;
    if (kind == TTextKind::View) {
      obj = std::make_unique<TViwData>(&objs);
    } else {
      auto prc = std::make_unique<TPrcData>(&objs);
      prc->Language = kind == TTextKind::Sql ? "sql" : "plpgsql";
      obj = std::move(prc);
    }
    // A per-fixture counter keeps repeated reads from clashing on names: the first read of "x" is
    // named x1, which is why messages start with "Procedure x1: ".
    obj->SetObjName(name + std::to_string(++fCount));
    obj->SetSchema("public");
    obj->SetBody(text);
    TDbObj *added = objs.AddObj(std::move(obj));
    // Parses the body and records the links that Uses() later reads from the object.
    parser->ParseReferences(added);
    return added;
  }

  // Keeps only error-type messages and appends their line (PosY) and column (PosX), so a failing
  // expectation shows where the parser stopped.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto &m : parser->MsgManager()->Messages())
      if (m->MsgType == mt_Err)
        out.push_back(m->Msg + " [line " + std::to_string(m->PosY) + ", column " + std::to_string(m->PosX) + "]");
    return out;
  }

private:
  int fCount = 0;
};

// Renders each link as text. A field is written as its owner's key plus its name, e.g. column a of
// public.t gives "public.t.a"; any other object is written as its key alone, e.g. "public.t".
std::vector<std::string> Uses(const TDbObj &obj) {
  std::vector<std::string> out;
  for (const auto &link : obj.UseOf()) {
    const TDbObj *target = link.Obj;
    if (target->Is(TDbObjClass::Fld))
      out.push_back(target->GetOwnObj()->ObjKeyDef() + "." + target->ObjName());
    else
      out.push_back(target->ObjKeyDef());
  }
  return out;
}

bool Has(const std::vector<std::string> &list, const std::string &item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Reserves the whole length up front because the texts built here reach hundreds of thousands of
// characters.
std::string Repeat(const std::string &piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

struct TGrammarCase {
  const char *name;
  TTextKind kind;
  const char *text;
  // A subset only; the test checks each listed link is present, not that nothing else is.
  std::vector<std::string> uses; // some of what the text must be linked to
};

// View texts are written in the server's rendering style, with leading spaces, added parentheses
// and explicit casts. Routine bodies are written as authored. These texts also seed the mutation
// tests below.
const TGrammarCase kGrammarCases[] = {
    {"set operations with parenthesised parts", TTextKind::View,
     "( SELECT t.a\n   FROM public.t\nUNION\n SELECT u.id AS a\n   FROM s1.u)\nEXCEPT\n SELECT 1 AS a\n  ORDER BY 1",
     {"public.t", "s1.u", "public.t.a", "s1.u.id"}},
    {"parenthesised queries on both sides", TTextKind::View,
     "(( SELECT t.a FROM public.t) UNION ( SELECT u.id FROM s1.u)) INTERSECT ALL SELECT 3 INTERSECT SELECT 4",
     {"public.t", "s1.u"}},
    {"recursive and materialized common table expressions", TTextKind::View,
     "WITH RECURSIVE r(n) AS (\n SELECT 1\nUNION ALL\n SELECT (r_1.n + 1)\n   FROM r r_1\n  WHERE (r_1.n < 10)\n), "
     "x AS MATERIALIZED ( SELECT t.a FROM public.t), y AS NOT MATERIALIZED ( SELECT x.a FROM x)\n"
     " SELECT r.n, y.a FROM r, y",
     {"public.t", "public.t.a"}},
    {"window functions and frames", TTextKind::View,
     " SELECT sum(t.a) OVER w AS s,\n    avg(t.b) OVER (PARTITION BY t.a ORDER BY t.b RANGE BETWEEN '1'::integer PRECEDING AND "
     "CURRENT ROW EXCLUDE TIES) AS m,\n    first_value(t.a) OVER (w ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED "
     "FOLLOWING) AS f,\n    lag(t.a, 1) OVER (ORDER BY t.a GROUPS BETWEEN 1 PRECEDING AND 2 FOLLOWING EXCLUDE NO OTHERS) "
     "AS l\n   FROM public.t\n  WINDOW w AS (PARTITION BY t.b ORDER BY t.a)",
     {"public.t.a", "public.t.b"}},
    {"filters and ordered-set aggregates", TTextKind::View,
     " SELECT percentile_cont((0.5)::double precision) WITHIN GROUP (ORDER BY ((t.a)::double precision)) AS med,\n"
     "    mode() WITHIN GROUP (ORDER BY t.b) AS m,\n    count(*) FILTER (WHERE (t.a > 0)) AS c,\n"
     "    string_agg((t.b)::text, ','::text ORDER BY t.b DESC NULLS LAST) AS s,\n"
     "    rank(3) WITHIN GROUP (ORDER BY t.a) AS r, array_agg(DISTINCT t.a) FILTER (WHERE t.b IS NOT NULL) AS d\n"
     "   FROM public.t",
     {"public.t.a", "public.t.b"}},
    {"lateral subqueries and functions", TTextKind::View,
     " SELECT t.a, x.c, e.v, e.n\n   FROM ((public.t\n     CROSS JOIN LATERAL ( SELECT u.c FROM s1.u WHERE (u.id = t.a) "
     "LIMIT 1) x)\n     LEFT JOIN LATERAL unnest(ARRAY[t.a, t.b]) WITH ORDINALITY e(v, n) ON (true)),\n"
     "    LATERAL generate_series(1, t.b) g(i),\n    ROWS FROM (generate_series(1, 2), unnest(ARRAY[1])) r(p, q)",
     {"public.t", "s1.u", "s1.u.id", "s1.u.c"}},
    {"json operators", TTextKind::View,
     " SELECT (j.doc ->> 'k'::text) AS k, (j.doc #> '{a,b}'::text[]) AS p, (j.doc #>> '{a}'::text[]) AS q,\n"
     "    (j.doc ? 'z'::text) AS h, (j.doc ?| ARRAY['a'::text, 'b'::text]) AS any_, (j.doc ?& ARRAY['a'::text]) AS all_,\n"
     "    (j.doc @> '{\"a\": 1}'::jsonb) AS c, ('{}'::jsonb <@ j.doc) AS i, (j.doc - 'k'::text) AS d,\n"
     "    (j.doc #- '{a}'::text[]) AS e, (j.doc @@ '$.a == 1'::jsonpath) AS g, (j.doc @? '$.a'::jsonpath) AS f,\n"
     "    ((j.doc -> 'x'::text) -> 0) AS nested, jsonb_build_object('a', j.doc) AS o\n   FROM public.j",
     {"public.j", "public.j.doc"}},
    {"case, arrays, rows, casts and distinctness", TTextKind::View,
     " SELECT CASE t.a WHEN 1 THEN 'one'::text WHEN 2 THEN 'two'::text ELSE NULL::text END AS w,\n"
     "    ARRAY[t.a, t.b] AS arr, (ARRAY( SELECT u.id FROM s1.u))[1:2] AS sl, ARRAY[ARRAY[1, 2], ARRAY[3, 4]] AS m,\n"
     "    ROW(t.a, t.b) AS r, (ROW(t.a, t.b)).f1 AS rf, (t.a)::numeric(10,2) AS n, CAST(t.b AS character varying(20)) AS v,\n"
     "    (t.a IS DISTINCT FROM t.b) AS d, (t.a IS NOT DISTINCT FROM t.b) AS nd,\n"
     "    ((t.a)::text)::timestamp(3) with time zone AS ts, (t.a)::double precision AS dp, '1 day'::interval AS iv,\n"
     "    (t.b)::bit varying(8) AS bv, (t.a)::\"char\" AS ch, ('{1,2}'::integer[])[1] AS el, (t.a)::pg_catalog.int8 AS i8,\n"
     "    date '2020-01-01' AS dt, interval '1 hour' AS ih, (t.a IS NOT TRUE) AS nt, (t.b IS UNKNOWN) AS un\n"
     "   FROM public.t",
     {"public.t.a", "public.t.b", "s1.u.id"}},
    {"values lists", TTextKind::View, "VALUES (1,'a'::text), (2,'b'::text)", {}},
    {"values in from", TTextKind::View, " SELECT v.x\n   FROM ( VALUES (1), (2)) v(x)", {}},
    {"subqueries in every position", TTextKind::View,
     " SELECT ( SELECT max(u.id) AS max FROM s1.u) AS m, t.a\n   FROM public.t\n"
     "  WHERE ((t.a IN ( SELECT u.id FROM s1.u WHERE (u.c = ANY (ARRAY( SELECT t2.b FROM public.t t2))))) AND\n"
     " (EXISTS ( SELECT 1 FROM s1.u u2 WHERE (u2.id = t.a))) AND (t.b > ALL ( SELECT u.c FROM s1.u)) AND\n"
     " (NOT (t.a IN ( SELECT 5))) AND (t.a = ( SELECT 1 ORDER BY 1 LIMIT 1)))\n"
     "  GROUP BY t.a\n HAVING (count(*) > ( SELECT 1))\n  ORDER BY ( SELECT 2)",
     {"public.t", "s1.u", "s1.u.id", "public.t.b"}},
    {"grouping sets, rollup and cube", TTextKind::View,
     " SELECT t.a, t.b, GROUPING(t.a, t.b) AS g, count(*) AS count\n   FROM public.t\n"
     "  GROUP BY GROUPING SETS ((t.a, t.b), (t.a), ()), ROLLUP(t.a, t.b), CUBE((t.a, t.b))",
     {"public.t.a"}},
    {"operators named with their schema", TTextKind::View,
     " SELECT (t.a OPERATOR(pg_catalog.+) t.b) AS s, OPERATOR(pg_catalog.-) t.a AS n\n   FROM public.t\n"
     "  WHERE (t.b OPERATOR(pg_catalog.=) 1)\n  ORDER BY t.a USING OPERATOR(pg_catalog.<)",
     {"public.t.a", "public.t.b"}},
    {"distinct on, offset and fetch", TTextKind::View,
     " SELECT DISTINCT ON (t.a) t.a, t.b\n   FROM public.t\n  ORDER BY t.a, t.b DESC\n OFFSET 1\n FETCH FIRST 5 ROWS WITH TIES",
     {"public.t.a"}},
    {"functions with keyword syntax", TTextKind::View,
     " SELECT (t.a BETWEEN SYMMETRIC 1 AND 2) AS bw, ((t.b)::text ~~ 'x%'::text) AS lk,\n"
     "    ((t.b)::text ~~* ANY (ARRAY['a'::text])) AS la, ((t.b)::text SIMILAR TO 'x'::text ESCAPE '#') AS si,\n"
     "    POSITION(('b'::text) IN ('abc'::text)) AS p2, SUBSTRING('abc' FROM 2 FOR 1) AS s2,\n"
     "    TRIM(BOTH ' ' FROM 'x') AS tr, TRIM(LEADING FROM 'x') AS tl, EXTRACT(year FROM now()) AS y,\n"
     "    OVERLAY('abc' PLACING 'x' FROM 2 FOR 1) AS ov, (now() AT TIME ZONE 'UTC'::text) AS utc,\n"
     "    COALESCE(NULLIF(t.a, 0), GREATEST(t.a, t.b), LEAST(1, 2)) AS co, CURRENT_TIMESTAMP(0) AS ct, LOCALTIME AS lt,\n"
     "    CURRENT_DATE AS cd, CURRENT_USER AS cu, SESSION_USER AS su, CURRENT_ROLE AS cr, current_schema() AS cs,\n"
     "    ('x'::text COLLATE \"C\") AS co2, (t.a)::text || '-' || (t.b)::text AS cat, (- t.a) AS neg, (@ t.b) AS ab,\n"
     "    (t.a # t.b) AS xr, (t.a << 2) AS sh, (~ t.a) AS bn, (t.a ^ 2) AS pw, (|/ 4) AS sq, (t.a % 3) AS mo,\n"
     "    make_interval(days => t.a, hours := 1) AS mi, format('%s', VARIADIC ARRAY['a']) AS fv\n"
     "   FROM public.t",
     {"public.t.a", "public.t.b"}},
    {"nested joins", TTextKind::View,
     " SELECT t.a\n   FROM ((public.t\n     JOIN s1.u ON ((u.id = t.a)))\n     LEFT JOIN public.t t2 USING (a))\n"
     "     FULL JOIN (s1.u u3 NATURAL JOIN public.j) ON (true)",
     {"public.t", "s1.u", "public.j"}},
    {"table and locking clauses", TTextKind::View,
     "TABLE public.t", {"public.t"}},
    {"plpgsql: blocks, loops, cursors and dynamic commands", TTextKind::Plpgsql,
     "\n<<outer>>\nDECLARE\n  n integer := 0;\n  r record;\n  c CURSOR (p integer) FOR SELECT * FROM s1.u WHERE u.id = p;\n"
     "  arr integer[] := ARRAY[1, 2];\n  rt public.t%ROWTYPE;\n  ct public.t.a%TYPE;\n  k2 CONSTANT integer NOT NULL DEFAULT 3;\n"
     "  z varchar(10) COLLATE \"C\" := 'x';\n  al ALIAS FOR $1;\nBEGIN\n"
     "  <<inner>>\n  DECLARE\n    k integer;\n  BEGIN\n    FOREACH k SLICE 0 IN ARRAY arr LOOP\n      CONTINUE WHEN k = 1;\n"
     "      EXIT inner WHEN k > 5;\n    END LOOP;\n  EXCEPTION\n    WHEN unique_violation OR SQLSTATE '23503' THEN\n"
     "      RAISE NOTICE 'x %', SQLERRM USING ERRCODE = 'P0001';\n    WHEN OTHERS THEN\n"
     "      GET STACKED DIAGNOSTICS n = ROW_COUNT;\n  END inner;\n  GET DIAGNOSTICS n = ROW_COUNT;\n"
     "  RETURN QUERY SELECT t.a FROM public.t;\n  RETURN QUERY EXECUTE format('SELECT %I FROM %I', 'a', 't') USING n, arr;\n"
     "  EXECUTE 'UPDATE t SET a = $1' USING n;\n  EXECUTE format('x') INTO STRICT n USING 1;\n"
     "  FOR r IN EXECUTE 'SELECT 1' USING n LOOP NULL; END LOOP;\n  FOR i IN REVERSE 10..1 BY 2 LOOP n := n + i; END LOOP;\n"
     "  FOR r IN SELECT * FROM s1.u FOR UPDATE LOOP n := r.id; END LOOP;\n"
     "  FOR r IN c(1) LOOP NULL; END LOOP;\n"
     "  <<lp>> LOOP EXIT lp; END LOOP lp;\n  WHILE n < 10 LOOP n := n + 1; END LOOP;\n"
     "  OPEN c(1); FETCH c INTO r; MOVE NEXT FROM c; CLOSE c;\n  OPEN r FOR SELECT * FROM public.t;\n"
     "  OPEN r FOR EXECUTE 'SELECT 1' USING n;\n"
     "  CASE n WHEN 1, 2 THEN NULL; ELSE n := 0; END CASE;\n  CASE WHEN n > 1 THEN NULL; END CASE;\n"
     "  IF n > 1 THEN NULL; ELSIF n < 0 THEN NULL; ELSEIF n = 0 THEN NULL; ELSE NULL; END IF;\n"
     "  ASSERT n > 0, 'positive';\n  rt.a := 1; arr[1] := 2; arr[1:2] := ARRAY[1, 2];\n"
     "  n := (SELECT max(a) FROM public.t);\n  n = 4;\n  PERFORM pg_notify('c', 'x');\n  PERFORM * FROM s1.u WHERE u.c > 0;\n"
     "  SELECT INTO n count(*) FROM public.t;\n  SELECT count(*) FROM public.t INTO n;\n"
     "  SELECT count(*) INTO STRICT n FROM public.t;\n  CALL public.p(1);\n  COMMIT;\n  ROLLBACK AND CHAIN;\n"
     "  RETURN NEXT;\n  RETURN;\nEND outer",
     {"public.t", "s1.u", "s1.u.id"}},
    {"plpgsql: data statements", TTextKind::Plpgsql,
     "DECLARE n integer; BEGIN\n"
     "  INSERT INTO s1.u AS x (id, c) VALUES (1, 2), (3, DEFAULT)\n    ON CONFLICT (id) WHERE c > 0 DO UPDATE SET c = "
     "excluded.c + x.c WHERE x.id > 0\n    RETURNING x.id INTO n;\n"
     "  INSERT INTO public.t SELECT * FROM public.t ON CONFLICT ON CONSTRAINT t_pkey DO NOTHING;\n"
     "  INSERT INTO public.t (a) OVERRIDING SYSTEM VALUE VALUES (1);\n  INSERT INTO public.t DEFAULT VALUES;\n"
     "  INSERT INTO public.t (a, b) (SELECT u.id, u.c FROM s1.u);\n"
     "  UPDATE public.t AS tt SET (a, b) = (SELECT u.id, u.c FROM s1.u LIMIT 1), b = DEFAULT FROM s1.u\n"
     "    WHERE u.id = tt.a RETURNING tt.a INTO n;\n"
     "  UPDATE public.t SET a = ROW(1).f1 WHERE CURRENT OF cur;\n"
     "  DELETE FROM public.t t1 USING s1.u WHERE t1.a = u.id RETURNING *;\n"
     "  MERGE INTO public.t t1 USING s1.u u ON t1.a = u.id\n    WHEN MATCHED AND u.c > 0 THEN UPDATE SET b = u.c\n"
     "    WHEN MATCHED THEN DELETE\n    WHEN NOT MATCHED THEN INSERT (a, b) VALUES (u.id, u.c)\n"
     "    WHEN NOT MATCHED AND u.c IS NULL THEN DO NOTHING;\n"
     "  WITH moved AS (DELETE FROM public.t RETURNING *) INSERT INTO s1.u SELECT a, b FROM moved;\n"
     "  WITH x AS (SELECT 1) UPDATE s1.u SET c = 1;\n"
     "  LOCK TABLE public.t IN SHARE MODE;\n  TRUNCATE public.t;\n  CREATE TEMP TABLE tmp (x integer);\n"
     "  DROP TABLE IF EXISTS tmp;\n  SET LOCAL search_path = public;\n  REFRESH MATERIALIZED VIEW public.mv;\n"
     "END;",
     {"public.t", "s1.u", "s1.u.id", "s1.u.c", "public.t.b"}},
    {"plpgsql: options and trigger forms", TTextKind::Plpgsql,
     "#variable_conflict use_column\n#print_strict_params on\nBEGIN\n"
     "  IF TG_OP = 'UPDATE' AND NEW IS DISTINCT FROM OLD THEN\n    NEW.b := OLD.b + 1;\n    NEW.a[1] := 0;\n  END IF;\n"
     "  IF (NEW.a, NEW.b) IS NOT NULL THEN RETURN NEW; END IF;\n  RETURN COALESCE(NEW, OLD);\nEND;\n",
     {}},
    {"plpgsql: label before the block and empty statements", TTextKind::Plpgsql,
     "<<main>>\nBEGIN\n  ;\n  BEGIN NULL; END;\n  DECLARE x integer; BEGIN x := 1; END;\nEND main", {}},
    {"sql: statements", TTextKind::Sql,
     "\n  SET search_path = public;\n  SELECT t.a FROM public.t WHERE t.a = $1;\n  INSERT INTO s1.u (id) VALUES ($1);\n"
     "  UPDATE public.t SET b = 2 RETURNING *;\n  DELETE FROM s1.u;\n",
     {"public.t", "s1.u"}},
    {"sql: standard body", TTextKind::Sql,
     "BEGIN ATOMIC\n SELECT 1;\n INSERT INTO public.t (a) VALUES (1);\n WITH x AS (SELECT 2) SELECT * FROM x;\nEND",
     {"public.t"}},
    {"sql: return expression", TTextKind::Sql, "RETURN (SELECT count(*) FROM s1.u)", {"s1.u"}},
};

} // namespace

TEST(PGSQLParserGrammar, RealSchemaFormsReadWithoutErrors) {
  for (const TGrammarCase &c : kGrammarCases) {
    // A fresh fixture per case keeps messages, links and the name counter from carrying over
    // between cases.
    GrammarFixture f;
    TDbObj *obj = f.Read(c.kind, c.text);
    const auto errors = f.Errors();
    // gtest evaluates the streamed message only when the expectation fails, so front() is reached
    // only when at least one error exists.
    EXPECT_TRUE(errors.empty()) << c.name << ": " << errors.front();
    const auto uses = Uses(*obj);
    for (const std::string &expected : c.uses)
      EXPECT_TRUE(Has(uses, expected)) << c.name << ": " << expected;
  }
}

TEST(PGSQLParserGrammar, SelectListColumnsResolveThroughTheFromListReadOnce) {
  // The select list comes before the FROM list it refers to; the columns of an inner
  // query that name the outer one wait for the outer FROM list.
  GrammarFixture f;
  // x.a inside the scalar subquery names the outer FROM list, which is read after the select list,
  // and the bare id must resolve through s1.u.
  TDbObj *v = f.Read(TTextKind::View,
                     "SELECT x.b, ( SELECT max(u.c) FROM s1.u WHERE u.id = x.a) AS m, id FROM public.t x, s1.u");
  EXPECT_TRUE(f.Errors().empty()) << f.Errors().front();
  const auto uses = Uses(*v);
  for (const char *expected : {"public.t.b", "public.t.a", "s1.u.c", "s1.u.id"})
    EXPECT_TRUE(Has(uses, expected)) << expected;
}

// An unknown statement and a broken expression must each be reported, and reading must continue
// with the statements that follow.
TEST(PGSQLParserGrammar, UnknownPartsAreErrorsWithPositionAndReadingGoesOn) {
  GrammarFixture f;
  TDbObj *prc = f.Read(TTextKind::Plpgsql,
                       "BEGIN\n  frobnicate the widget;\n  UPDATE public.t SET a = 1;\n  SELECT count(* ! FROM s1.u;\n"
                       "  DELETE FROM s1.u;\nEND");
  const auto &messages = f.parser->MsgManager()->Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0]->PosY, 2);
  EXPECT_NE(messages[0]->Msg.find("Procedure x1: "), std::string::npos) << messages[0]->Msg;
  const auto uses = Uses(*prc);
  EXPECT_TRUE(Has(uses, "public.t"));
  EXPECT_TRUE(Has(uses, "s1.u")); // the statement after the broken one is read
}

// ---------------------------------------------------------------------------------------
// Depth and length

TEST(PGSQLParserGrammar, NestedSubqueriesAreReadOnce) {
  // Each level of FROM ( SELECT ... ) costs the same, whatever its depth.
  for (const int depth : {24, 30}) {
    std::string query = "SELECT t.a FROM public.t";
    for (int i = 0; i < depth; ++i)
      query = "SELECT x" + std::to_string(i) + ".a FROM (" + query + ") x" + std::to_string(i);
    GrammarFixture f;
    TDbObj *v = f.Read(TTextKind::View, query);
    EXPECT_TRUE(f.Errors().empty()) << f.Errors().front();
    EXPECT_TRUE(Has(Uses(*v), "public.t.a"));
    // Assumes about nine symbols per level. The bound is twice that, e.g. depth 24 allows 2 × 225
    // = 450 steps, which reparsing inner levels at every depth would exceed.
    const std::int64_t symbols = 9 * (depth + 1);
    EXPECT_LE(f.parser->Steps, 2 * symbols) << "depth " << depth;
  }
}

TEST(PGSQLParserGrammar, LongFlatTextsAreNoNesting) {
  // Long chains are loops, not recursion: no nesting error.
  GrammarFixture f;
  // Twenty thousand repetitions lie far past the 1000-level nesting limit, so chains that were
  // read by recursion would report a nesting error here.
  f.Read(TTextKind::View, "SELECT 1" + Repeat(" UNION ALL SELECT t.a FROM public.t", 20000));
  f.Read(TTextKind::View, "SELECT 1" + Repeat(" + t.a", 20000) + " FROM public.t");
  f.Read(TTextKind::Plpgsql, "BEGIN" + Repeat(" x := x + 1;", 20000) + " END");
  EXPECT_TRUE(f.Errors().empty()) << f.Errors().front();
}

TEST(PGSQLParserGrammar, DeepNestingEndsWithOneErrorAndNoCrash) {
  // One hundred thousand levels, a hundred times the 1000-level limit named in the expected error.
  const int deep = 100000;
  struct TDeep {
    const char *name;
    TTextKind kind;
    std::string text;
  };
  const TDeep cases[] = {
      {"parentheses", TTextKind::Plpgsql, "BEGIN RETURN " + Repeat("(", deep) + "1" + Repeat(")", deep) + "; END"},
      {"unclosed parentheses", TTextKind::Plpgsql, "BEGIN RETURN " + Repeat("(", deep)},
      {"subqueries", TTextKind::View, Repeat("SELECT * FROM (", deep) + "SELECT 1" + Repeat(") s", deep)},
      {"blocks", TTextKind::Plpgsql, Repeat("BEGIN ", deep) + Repeat("END; ", deep)},
      {"if statements", TTextKind::Plpgsql, "BEGIN " + Repeat("IF true THEN ", deep) + Repeat("END IF; ", deep) + "END"},
      {"signs", TTextKind::View, "SELECT " + Repeat("- ", deep) + "1"},
      {"not", TTextKind::View, "SELECT " + Repeat("NOT ", deep) + "true"},
      {"case", TTextKind::View, "SELECT " + Repeat("CASE WHEN ", deep) + "true" + Repeat(" THEN 1 END", deep)},
      {"arrays", TTextKind::View, "SELECT ARRAY" + Repeat("[", deep) + "1" + Repeat("]", deep)},
      {"function calls", TTextKind::View, "SELECT " + Repeat("f(", deep) + "1" + Repeat(")", deep)},
  };
  for (const TDeep &c : cases) {
    GrammarFixture f;
    f.Read(c.kind, c.text);
    const auto errors = f.Errors();
    ASSERT_FALSE(errors.empty()) << c.name;
    EXPECT_NE(errors.front().find("Nesting deeper than 1000 levels"), std::string::npos) << c.name << ": " << errors.front();
    // Once the limit is hit, the parser must finish in no more steps than the text has characters,
    // without backing up or looping.
    EXPECT_LE(f.parser->Steps, static_cast<std::int64_t>(c.text.size())) << c.name;
  }
}

TEST(PGSQLParserGrammar, ScriptGoesOnAfterAStatementNestedTooDeep) {
  TObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  auto parser = TPGSQLParser::New();
  parser->OnErrorMessage = [](TObject *, const std::string &) {};
  // The first statement nests 5000 levels deep. The second must still create public.after, showing
  // the script reader moves past the failed statement.
  TStringList lines{"CREATE VIEW public.v AS SELECT " + Repeat("(", 5000) + "1" + Repeat(")", 5000) + ";",
                    "CREATE TABLE public.after (id integer);"};
  parser->ParseScript(lines, &objs);
  ASSERT_TRUE(parser->MsgManager()->IsErr());
  EXPECT_NE(parser->MsgManager()->ErrSummary().find("Nesting deeper than"), std::string::npos);
  EXPECT_NE(objs.Tbl.Find("public.after"), nullptr);
}

// ---------------------------------------------------------------------------------------
// Broken texts

namespace {

// TEXT changed at random: cut short, a piece taken out or doubled, a symbol put in.
std::string Mutated(const std::string &text, std::mt19937 &random) {
  // Fragments that open or close constructs (quotes, dollar quotes, comments, labels, blocks,
  // brackets) or separate them, so that cuts and inserts leave texts unbalanced in many ways.
  static const char *const kInserts[] = {"(", ")", "'", "\"", "$$", "$x$", ";", "BEGIN", "END", "SELECT", "FROM",
                                         "CASE", "[", "]", "/*", "--", "<<", ">>", "::", "E'\\", "$1", "LOOP", "IF",
                                         "WITH", "UNION", ",", ".", "#", "?", "OPERATOR(", "ARRAY", "\n", "\xC3"};
  std::string out = text;
  // Between one and four edits per text.
  const int changes = 1 + static_cast<int>(random() % 4);
  // Stops early once the text has been cut to nothing, since no further edit has anything to work
  // on.
  for (int i = 0; i < changes && !out.empty(); ++i) {
    // at ranges over 0..size inclusive and length is capped at what remains, e.g. size 10 with at
    // 7 allows at most 3 characters.
    const size_t at = random() % (out.size() + 1);
    const size_t length = std::min<size_t>(random() % 40, out.size() - std::min(at, out.size()));
    switch (random() % 4) {
    case 0: out.resize(at); break;
    case 1: out.erase(at, length); break;
    case 2: out.insert(at, out.substr(at, length)); break;
    // The spaces keep the inserted fragment from merging with neighbouring characters into another
    // symbol.
    default: out.insert(at, std::string(" ") + kInserts[random() % std::size(kInserts)] + " "); break;
    }
  }
  return out;
}

} // namespace

TEST(PGSQLParserGrammar, BrokenTextsNeverCrashOrHang) {
  // A fixed seed makes each run produce the same texts, so a failing text can be reproduced.
  std::mt19937 random(20261213); // a fixed seed: the same texts on every run
  // One fixture serves all rounds, so objects accumulate as x1, x2 and so on, while the messages
  // are cleared after each round.
  GrammarFixture f;
  const TTextKind kinds[] = {TTextKind::View, TTextKind::Plpgsql, TTextKind::Sql};
  for (int round = 0; round < 4000; ++round) {
    const TGrammarCase &c = kGrammarCases[random() % std::size(kGrammarCases)];
    const std::string text = Mutated(c.text, random);
    // The kind is drawn independently of the case, so view texts are also read as routine bodies
    // and the reverse.
    const TTextKind kind = kinds[random() % std::size(kinds)];
    f.parser->Steps = 0;
    f.Read(kind, text);
    // The work stays in proportion to the text, whatever it holds.
    EXPECT_LE(f.parser->Steps, 4 * static_cast<std::int64_t>(text.size()) + 20000) << text;
    f.parser->MsgManager()->Clear();
  }
}

TEST(PGSQLParserGrammar, BrokenScriptsNeverCrashOrHang) {
  std::mt19937 random(31415);
  std::vector<const TGrammarCase *> views, bodies;
  for (const TGrammarCase &c : kGrammarCases)
    (c.kind == TTextKind::View ? views : bodies).push_back(&c);
  for (int round = 0; round < 500; ++round) {
    const TGrammarCase &view = *views[random() % views.size()];
    const TGrammarCase &body = *bodies[random() % bodies.size()];
    // The mutation applies to the whole script, so edits can break the statement separators or the
    // $b$ quoting as well as the texts inside them.
    const std::string script = Mutated(std::string("CREATE TABLE public.t (a integer, b integer);\nCREATE VIEW public.v AS ") +
                                           view.text + ";\nCREATE FUNCTION public.f() RETURNS integer LANGUAGE plpgsql AS $b$" +
                                           body.text + "$b$;\nCREATE INDEX i ON public.t (a);\n",
                                       random);
    // A fresh object set and parser each round, so the step bound applies to this script alone.
    TObjs objs;
    objs.SetDatabaseType(dbPostgreSQL);
    auto parser = TCustomParser::Create<TCountingParser>();
    parser->OnErrorMessage = [](TObject *, const std::string &) {};
    parser->ParseScript(TStringList{script}, &objs);
    EXPECT_LE(parser->Steps, 4 * static_cast<std::int64_t>(script.size()) + 20000) << script;
  }
}
