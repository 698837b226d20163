// Rows carried through changes that PostgreSQL cannot make in place. Each case is a pair
// of databases (master and target, the target with rows); the comparison's statements run
// on the target one by one, each through the extended query protocol (which refuses a text
// of more than one command), all in one transaction. Then:
//   - a case that must apply: the target converges (a second comparison is empty, the
//     server renders both databases alike), the rows read by KEPT are the same before and
//     after, and each query of AFTER gives its value (the next value of a sequence, say);
//   - a case that must fail: the apply fails with a message holding FAILS, and the target
//     is as it was (the same rendering, the same rows).
// Every statement that drops a table names one the master lacks: a table rebuilt with its
// rows is never recorded as dropped.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "compare/vexKorrin.h"
#include "script/vexPGSQLExec.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

using namespace vex;
using extracttest::ExtractRig;
using testsupport::Describe;
using testsupport::ScratchDatabase;

namespace fs = std::filesystem;

namespace {

struct RowsCase {
  const char *name;
  const char *master;
  const char *target;
  // Read on the target before and after the apply: the rows must be the same.
  const char *kept;
  // Queries run on the target after the apply, in order, each with its expected value
  // (first column of the first row).
  std::vector<std::pair<std::string, std::string>> after;
  // Not empty: the apply must fail, its message holding this text.
  const char *fails = "";
};

std::ostream &operator<<(std::ostream &out, const RowsCase &c) { return out << c.name; }

// Both sides extracted and compared with every kind; the statements stay in the executor.
struct Comparison {
  Comparison(const std::string &masterConnInfo, const std::string &targetConnInfo)
      : master(masterConnInfo), target(targetConnInfo) {
    for (ExtractRig *rig : {&master, &target}) {
      rig->extractor->SetExtractObjects(AllCmpObjTypes);
      rig->extractor->SetShowFullLog(false);
      ok = rig->Run() && ok;
    }
    if (!ok)
      return;
    korrin.SetOnErrorMessage([&](TObject *, const std::string &text) { errors.push_back(text); });
    korrin.SetDatabaseType(dbPostgreSQL);
    korrin.SetCompareObjects(AllCmpObjTypes);
    korrin.SetDBStructureMaster(master.structure.get());
    korrin.SetDBStructureTarget(target.structure.get());
    master.structure->Objs()->SetCompareObjects(AllCmpObjTypes);
    target.structure->Objs()->SetCompareObjects(AllCmpObjTypes);
    korrin.SetSQLExec(&exec);
    korrin.CompareDatabases();
  }

  std::vector<const TStatement *> Statements() const {
    std::vector<const TStatement *> statements;
    for (const auto &st : exec.StatSeq)
      if (st->Typ != stComment)
        statements.push_back(st.get());
    return statements;
  }

  std::string Script() {
    TStringList lines;
    exec.GetScript(lines, true);
    return JoinLines(lines);
  }

  ExtractRig master;
  ExtractRig target;
  TPGSQLExec exec;
  TKorrin korrin;
  std::vector<std::string> errors;
  bool ok = true;
};

// Runs each statement on its own through the extended query protocol, all in one
// transaction; the server's message when one fails.
std::string ApplyOneByOne(const std::string &connInfo, const std::vector<const TStatement *> &statements) {
  try {
    pqxx::connection c(connInfo);
    pqxx::work tx(c);
    for (const TStatement *st : statements)
      tx.exec_params(st->TextString());
    tx.commit();
    return {};
  } catch (const std::exception &e) {
    return e.what();
  }
}

// Every row of QUERY, one line each.
std::string Rows(const ScratchDatabase &db, const std::string &query) {
  pqxx::connection c(db.ConnInfo());
  pqxx::nontransaction tx(c);
  std::ostringstream out;
  for (const auto &row : tx.exec(query)) {
    for (const auto &field : row)
      out << (field.is_null() ? "NULL" : field.c_str()) << '|';
    out << '\n';
  }
  return out.str();
}

std::string Joined(const std::vector<std::string> &lines) {
  std::ostringstream out;
  for (const auto &line : lines)
    out << "  " << line << "\n";
  return out.str();
}

class RowsCarried : public ::testing::TestWithParam<RowsCase> {};

TEST_P(RowsCarried, TargetKeepsItsRows) {
  KELM_REQUIRE_SERVER();
  const RowsCase &c = GetParam();
  ScratchDatabase master("rcm");
  ScratchDatabase target("rct");
  master.Exec(c.master);
  target.Exec(c.target);
  const std::string rowsBefore = Rows(target, c.kept);
  const std::vector<std::string> designBefore = Describe(target);

  Comparison first(master.ConnInfo(), target.ConnInfo());
  ASSERT_TRUE(first.ok) << "extraction failed";
  ASSERT_TRUE(first.errors.empty()) << first.errors.front();
  const std::string script = first.Script();
  const std::vector<const TStatement *> statements = first.Statements();
  ASSERT_FALSE(statements.empty());
  for (const TStatement *st : statements)
    if (st->ObjType == dboTable && st->Operation == odbDrop) {
      ASSERT_NE(st->Obj, nullptr) << st->TextString();
      EXPECT_EQ(first.master.structure->Objs()->Tbl.Find(st->Obj->ObjKeyDef()), nullptr)
          << "a table the master keeps is recorded as dropped: " << st->TextString() << "\nscript:\n" << script;
    }

  const std::string failure = ApplyOneByOne(target.ConnInfo(), statements);
  if (*c.fails != '\0') {
    EXPECT_NE(failure.find(c.fails), std::string::npos) << "the apply should fail with \"" << c.fails
                                                         << "\", it gave: " << failure << "\nscript:\n" << script;
    EXPECT_EQ(Rows(target, c.kept), rowsBefore) << "the target's rows changed";
    EXPECT_EQ(Describe(target), designBefore) << "the target's design changed";
    return;
  }
  ASSERT_TRUE(failure.empty()) << "the apply failed:\n" << failure << "\nscript:\n" << script;

  EXPECT_EQ(Rows(target, c.kept), rowsBefore) << "rows were lost or changed\nscript:\n" << script;
  Comparison second(master.ConnInfo(), target.ConnInfo());
  ASSERT_TRUE(second.ok) << "extraction failed";
  std::string left;
  for (const TStatement *st : second.Statements())
    left += st->TextString() + "\n";
  EXPECT_EQ(left, "") << "a second comparison still finds differences\nfirst script:\n" << script;
  const std::vector<std::string> masterLines = Describe(master), targetLines = Describe(target);
  std::vector<std::string> onlyMaster, onlyTarget;
  std::set_difference(masterLines.begin(), masterLines.end(), targetLines.begin(), targetLines.end(),
                      std::back_inserter(onlyMaster));
  std::set_difference(targetLines.begin(), targetLines.end(), masterLines.begin(), masterLines.end(),
                      std::back_inserter(onlyTarget));
  EXPECT_TRUE(onlyMaster.empty() && onlyTarget.empty())
      << "only in master:\n" << Joined(onlyMaster) << "only in target:\n" << Joined(onlyTarget) << "script:\n" << script;
  for (const auto &[query, expected] : c.after)
    EXPECT_EQ(target.Scalar(query), expected) << query << "\nscript:\n" << script;
}

// A target table with rows, a view over it and a foreign key to it; the master partitions
// it. The serial column keeps its sequence, which goes on after the rows.
const char *const kPlainReadings = R"(
CREATE TABLE public.readings (id serial, at date NOT NULL, v text, PRIMARY KEY (id, at));
CREATE VIEW public.recent AS SELECT id, v FROM public.readings WHERE at > '2020-06-01';
CREATE TABLE public.notes (reading_id integer, reading_at date, FOREIGN KEY (reading_id, reading_at) REFERENCES public.readings);
COMMENT ON TABLE public.readings IS 'one row a reading';
)";
const char *const kPartitionedReadings = R"(
CREATE TABLE public.readings (id serial, at date NOT NULL, v text, PRIMARY KEY (id, at)) PARTITION BY RANGE (at);
CREATE TABLE public.readings_2020 PARTITION OF public.readings FOR VALUES FROM ('2020-01-01') TO ('2021-01-01');
CREATE TABLE public.readings_rest PARTITION OF public.readings DEFAULT;
CREATE VIEW public.recent AS SELECT id, v FROM public.readings WHERE at > '2020-06-01';
CREATE TABLE public.notes (reading_id integer, reading_at date, FOREIGN KEY (reading_id, reading_at) REFERENCES public.readings);
COMMENT ON TABLE public.readings IS 'one row a reading';
)";
const char *const kReadingRows = R"(
INSERT INTO public.readings (at, v) SELECT date '2019-06-01' + i, 'v' || i FROM generate_series(1, 1000) i;
INSERT INTO public.notes SELECT id, at FROM public.readings WHERE id % 10 = 0;
)";
const char *const kReadingsKept =
    "SELECT count(*), sum(id), string_agg(v, ',' ORDER BY id), (SELECT count(*) FROM public.notes), "
    "(SELECT count(*) FROM public.recent) FROM public.readings";

std::string With(const char *design, const char *rows) { return std::string(design) + rows; }

const std::string kPlainWithRows = With(kPlainReadings, kReadingRows);
const std::string kPartitionedWithRows = With(kPartitionedReadings, kReadingRows);

const RowsCase kCases[] = {
    {"PlainBecomesPartitioned", kPartitionedReadings, kPlainWithRows.c_str(), kReadingsKept,
     {{"SELECT count(*) FROM public.readings_2020", "366"},
      {"INSERT INTO public.readings (at) VALUES ('2020-02-02') RETURNING id", "1001"}}},
    {"PartitionedBecomesPlain", kPlainReadings, kPartitionedWithRows.c_str(), kReadingsKept,
     {{"INSERT INTO public.readings (at) VALUES ('2020-02-02') RETURNING id", "1001"}}},
    // Another key: the rows of a partition the master keeps by name are routed anew, those
    // of one it lacks too; an identity column goes on after them; a column the master lacks
    // is dropped first (its own statement says so), a generated one computes its values.
    {"PartitionKeyChanges",
     R"(
CREATE TABLE public.events (id bigint GENERATED ALWAYS AS IDENTITY, kind text NOT NULL, at date,
                            twice bigint GENERATED ALWAYS AS (id * 2) STORED) PARTITION BY LIST (kind);
CREATE TABLE public.events_a PARTITION OF public.events FOR VALUES IN ('a');
CREATE TABLE public.events_rest PARTITION OF public.events DEFAULT;
CREATE VIEW public.by_kind AS SELECT kind, count(*) AS n FROM public.events GROUP BY kind;
)",
     R"(
CREATE TABLE public.events (id bigint GENERATED ALWAYS AS IDENTITY, kind text NOT NULL, at date, gone text,
                            twice bigint GENERATED ALWAYS AS (id * 2) STORED) PARTITION BY RANGE (at);
CREATE TABLE public.events_a PARTITION OF public.events FOR VALUES FROM ('2020-01-01') TO ('2021-01-01');
CREATE TABLE public.events_b PARTITION OF public.events FOR VALUES FROM ('2021-01-01') TO ('2022-01-01');
CREATE VIEW public.by_kind AS SELECT kind, count(*) AS n FROM public.events GROUP BY kind;
INSERT INTO public.events (kind, at, gone) SELECT CASE WHEN i % 3 = 0 THEN 'a' ELSE 'b' END, date '2020-01-01' + i, 'x'
  FROM generate_series(1, 600) i;
)",
     "SELECT count(*), sum(id), sum(twice), string_agg(kind || at, ',' ORDER BY id) FROM public.events",
     {{"SELECT count(*) FROM public.events_a", "200"},
      {"SELECT n FROM public.by_kind WHERE kind = 'b'", "400"},
      {"INSERT INTO public.events (kind) VALUES ('c') RETURNING id", "601"}}},
    // No partition of the master takes the rows of 2019: the apply fails naming the table,
    // and the target keeps its plain table with every row.
    {"RowsNoPartitionAccepts",
     R"(
CREATE TABLE public.readings (id integer, at date) PARTITION BY RANGE (at);
CREATE TABLE public.readings_2020 PARTITION OF public.readings FOR VALUES FROM ('2020-01-01') TO ('2021-01-01');
)",
     R"(
CREATE TABLE public.readings (id integer, at date);
INSERT INTO public.readings VALUES (1, '2020-05-05'), (2, '2019-05-05');
)",
     "SELECT count(*), sum(id) FROM public.readings", {}, "no partition of relation \"readings\""},
    // serial and bigserial columns become identity columns: the identity goes on after the
    // 500 values the old sequence gave out.
    {"SerialBecomesIdentity",
     R"(
CREATE TABLE public.a (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v text);
CREATE TABLE public.b (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v text);
)",
     R"(
CREATE TABLE public.a (id serial PRIMARY KEY, v text);
CREATE TABLE public.b (id bigserial PRIMARY KEY, v text);
INSERT INTO public.a (v) SELECT 'x' FROM generate_series(1, 500);
INSERT INTO public.b (v) SELECT 'x' FROM generate_series(1, 500);
)",
     "SELECT (SELECT count(*) FROM public.a), (SELECT sum(id) FROM public.b)",
     {{"INSERT INTO public.a (v) VALUES ('n') RETURNING id", "501"},
      {"INSERT INTO public.b (v) VALUES ('n') RETURNING id", "501"}}},
    // A default that called a sequence of another name, which the column owns.
    {"OwnedDefaultBecomesIdentity",
     "CREATE TABLE public.a (id integer GENERATED ALWAYS AS IDENTITY, v text);",
     R"(
CREATE TABLE public.a (id integer NOT NULL, v text);
CREATE SEQUENCE public.legacy_counter OWNED BY public.a.id;
ALTER TABLE public.a ALTER COLUMN id SET DEFAULT nextval('public.legacy_counter');
INSERT INTO public.a (v) SELECT 'x' FROM generate_series(1, 500);
)",
     "SELECT count(*), sum(id) FROM public.a", {{"INSERT INTO public.a (v) VALUES ('n') RETURNING id", "501"}}},
    // Bounds, increment and start change; each sequence goes on from where it was.
    {"SequenceChangesKeepThePosition",
     R"(
CREATE SEQUENCE public.lowered MAXVALUE 100;
CREATE SEQUENCE public.raised_min MINVALUE 10 START WITH 10;
CREATE SEQUENCE public.stepped INCREMENT BY 5;
CREATE SEQUENCE public.started START WITH 7;
CREATE SEQUENCE public.widened AS integer MAXVALUE 100000;
)",
     R"(
CREATE SEQUENCE public.lowered;
CREATE SEQUENCE public.raised_min;
CREATE SEQUENCE public.stepped;
CREATE SEQUENCE public.started;
CREATE SEQUENCE public.widened AS smallint;
SELECT setval('public.lowered', 80);
SELECT setval('public.raised_min', 30);
SELECT setval('public.stepped', 20);
SELECT setval('public.started', 3);
SELECT setval('public.widened', 500);
)",
     "SELECT 1",
     {{"SELECT nextval('public.lowered')", "81"},
      {"SELECT nextval('public.raised_min')", "31"},
      {"SELECT nextval('public.stepped')", "25"},
      {"SELECT nextval('public.started')", "4"},
      {"SELECT nextval('public.widened')", "501"}}},
    // A maximum below the current value cannot hold it: no restart below what was given
    // out; the server refuses the bounds and the target stays as it was.
    {"MaximumBelowThePositionFails", "CREATE SEQUENCE public.lowered MAXVALUE 50;",
     "CREATE SEQUENCE public.lowered; SELECT setval('public.lowered', 80);",
     "SELECT last_value, is_called FROM public.lowered", {}, "cannot be greater than MAXVALUE"},
    // From empty: the type, start and owner of each sequence, serial columns among them.
    {"SequencesFromEmpty",
     R"(
CREATE TABLE public.orders (id integer NOT NULL, note text);
CREATE SEQUENCE public.orders_id_seq AS bigint START WITH 1000 OWNED BY public.orders.id;
ALTER TABLE public.orders ALTER COLUMN id SET DEFAULT nextval('public.orders_id_seq');
CREATE TABLE public.tags (id integer, tag text);
CREATE SEQUENCE public.tags_counter AS bigint START WITH 42 OWNED BY public.tags.id;
)",
     "SELECT 1;", "SELECT 1",
     {{"SELECT format_type(seqtypid, NULL) FROM pg_sequence WHERE seqrelid = 'public.orders_id_seq'::regclass", "bigint"},
      {"SELECT pg_get_serial_sequence('public.tags', 'id')", "public.tags_counter"},
      {"INSERT INTO public.orders (note) VALUES ('n') RETURNING id", "1000"},
      {"SELECT nextval('public.tags_counter')", "42"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RowsCarried, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RowsCase> &info) { return info.param.name; });

} // namespace
