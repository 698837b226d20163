// The change plan at the command line: the data-loss gate, the plan as JSON, and names
// that would end or open a script comment.

#include "CliRun.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using clitest::RunCli;
using clitest::TResult;

namespace {

std::vector<std::string> DiffArgs(const testsupport::ScratchDatabase &master, const testsupport::ScratchDatabase &target,
                                  std::vector<std::string> more) {
  std::vector<std::string> args = {"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--all-kinds"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A second comparison writes nothing.
void ExpectConverged(const testsupport::ScratchDatabase &master, const testsupport::ScratchDatabase &target) {
  const TResult again = RunCli(DiffArgs(master, target, {}));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "");
}

struct TLossCase {
  const char *name;
  const char *master;
  const char *target;      // with the rows at stake
  const char *fingerprint; // what the target holds: must not change when the apply is refused
  const char *object;      // the object the hazard names
};

const TLossCase kLossCases[] = {
    {"DropColumn", "CREATE TABLE t (id integer)",
     "CREATE TABLE t (id integer, gone text); INSERT INTO t SELECT g, 'x' || g FROM generate_series(1, 5) g",
     "SELECT string_agg(t::text, ',' ORDER BY id) FROM t", "public.t.gone"},
    {"DropTable", "CREATE TABLE kept (id integer)",
     "CREATE TABLE kept (id integer); CREATE TABLE old (id integer); INSERT INTO old VALUES (1), (2)",
     "SELECT string_agg(old::text, ',' ORDER BY id) FROM old", "public.old"},
    {"ScaleNarrowed", "CREATE TABLE m (v numeric(10,0))",
     "CREATE TABLE m (v numeric(10,2)); INSERT INTO m VALUES (1.25), (2.50)",
     "SELECT string_agg(v::text, ',' ORDER BY v) FROM m", "public.m.v"},
    {"TimestamptzToDate", "CREATE TABLE e (at date)",
     "CREATE TABLE e (at timestamptz); INSERT INTO e VALUES ('2024-05-01 13:45:00+00')",
     "SELECT string_agg(at::text, ',') FROM e", "public.e.at"},
    {"CompositeAttributeDropped", "CREATE TYPE pair AS (a integer); CREATE TABLE p (id integer, v pair)",
     "CREATE TYPE pair AS (a integer, b text); CREATE TABLE p (id integer, v pair);"
     " INSERT INTO p VALUES (1, ROW(1, 'x')), (2, ROW(2, 'y'))",
     "SELECT string_agg(p::text, ',' ORDER BY id) FROM p", "public.p.v"},
    {"CompositeAttributeDroppedInside", "CREATE TYPE pair AS (a integer); CREATE TYPE outer_t AS (p pair[]);"
     " CREATE TABLE o (id integer, v outer_t)",
     "CREATE TYPE pair AS (a integer, b text); CREATE TYPE outer_t AS (p pair[]);"
     " CREATE TABLE o (id integer, v outer_t); INSERT INTO o VALUES (1, ROW(ARRAY[ROW(1, 'x')::pair]))",
     "SELECT string_agg(o::text, ',' ORDER BY id) FROM o", "public.o.v"},
};

class DataLossGate : public ::testing::TestWithParam<TLossCase> {};

} // namespace

// A plan that loses rows or values is refused with exit 3 and the target untouched, the
// hazard named on standard error and marked in the JSON plan; --allow-data-loss applies it.
TEST_P(DataLossGate, RefusesUntilAllowed) {
  KELM_REQUIRE_SERVER();
  const TLossCase &c = GetParam();
  testsupport::ScratchDatabase master("gatem"), target("gatet");
  master.Exec(c.master);
  target.Exec(c.target);
  const std::string before = target.Scalar(c.fingerprint);
  const fs::path plan = fs::temp_directory_path() / ("kelm-plan-" + std::to_string(getpid()) + ".json");

  TResult r = RunCli(DiffArgs(master, target, {"--apply", "--plan-json", plan.string()}));
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find(std::string("data_loss ") + c.object + ":"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(exact)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--allow-data-loss"), std::string::npos) << r.err;
  EXPECT_FALSE(r.out.empty()); // the script is still shown
  EXPECT_EQ(target.Scalar(c.fingerprint), before);
  const std::string json = testsupport::ReadFile(plan.string());
  fs::remove(plan);
  EXPECT_NE(json.find("\"version\": 1"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"kind\": \"data_loss\", \"object\": \"" + std::string(c.object) + "\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"data_loss\": true"), std::string::npos) << json;

  r = RunCli(DiffArgs(master, target, {"--apply", "--allow-data-loss"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ExpectConverged(master, target);
}

INSTANTIATE_TEST_SUITE_P(Plans, DataLossGate, ::testing::ValuesIn(kLossCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Widening a type, adding a column and dropping an empty table lose nothing: the plan
// applies without the flag, and its rewrite is still told.
TEST(DataLossGate, PlanThatLosesNothingApplies) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("gatem"), target("gatet");
  master.Exec("CREATE TABLE w (id bigint, name varchar(20), extra text)");
  target.Exec("CREATE TABLE w (id integer, name varchar(10)); INSERT INTO w VALUES (1, 'a'), (2, 'b');"
              "CREATE TABLE empty_one (id integer)");
  const TResult r = RunCli(DiffArgs(master, target, {"--apply"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("data_loss"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("rewrite public.w.id:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Plan: "), std::string::npos) << r.err;
  EXPECT_EQ(target.Scalar("SELECT string_agg(w::text, ',' ORDER BY id) FROM w"), "(1,a,),(2,b,)");
  ExpectConverged(master, target);
}

// The rows at stake of every table a plan's hazards name, each table counted once: an
// empty table's hazard is left out, a name that holds quotes, a backslash and the marks of
// an array literal is counted as itself, and a partitioned table counts its partitions.
TEST(DataLossGate, RowsAtStakeOfEveryTable) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("stakem"), target("staket");
  const char *shared = "CREATE TABLE a (id integer); CREATE TABLE \"o\"\"d,d\\}{\" (id integer);"
                       "CREATE TABLE e (id integer); CREATE TABLE p (id integer) PARTITION BY RANGE (id);"
                       "CREATE TABLE p1 PARTITION OF p FOR VALUES FROM (0) TO (10);"
                       "CREATE TABLE p2 PARTITION OF p FOR VALUES FROM (10) TO (20);";
  master.Exec(shared);
  target.Exec(std::string(shared) +
              "ALTER TABLE a ADD COLUMN gone text; ALTER TABLE a ADD COLUMN gone2 text;"
              "ALTER TABLE \"o\"\"d,d\\}{\" ADD COLUMN gone text; ALTER TABLE e ADD COLUMN gone text;"
              "ALTER TABLE p ADD COLUMN gone text;"
              "INSERT INTO a SELECT g FROM generate_series(1, 3) g; INSERT INTO \"o\"\"d,d\\}{\" VALUES (1), (2);"
              "INSERT INTO p SELECT g FROM generate_series(1, 15) g");
  const TResult r = RunCli(DiffArgs(master, target, {}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char *expected : {"data_loss public.a.gone: ", "data_loss public.a.gone2: ", "data_loss public.p.gone: "})
    EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
  const auto rowsOf = [&r](const std::string &object) {
    const size_t at = r.err.find("data_loss " + object + ": ");
    if (at == std::string::npos)
      return std::string("(no hazard)");
    const size_t end = r.err.find('\n', at);
    const std::string line = r.err.substr(at, end - at);
    const size_t rows = line.rfind("; ");
    return line.substr(rows + 2, line.rfind(" [") - rows - 2);
  };
  EXPECT_EQ(rowsOf("public.a.gone"), "3 rows (exact)");
  EXPECT_EQ(rowsOf("public.a.gone2"), "3 rows (exact)");
  EXPECT_EQ(rowsOf("public.p.gone"), "15 rows (exact)");
  EXPECT_EQ(rowsOf("public.e.gone"), "(no hazard)");
  // Only the odd name's table has two rows.
  EXPECT_NE(r.err.find("; 2 rows (exact)"), std::string::npos) << r.err;
}

namespace {

// Object names that end a block comment and open one again, or only open one.
const std::string kEnds = " */ DELETE FROM victim; /* ";
const std::string kOpens = " /* open";

std::string Q(const std::string &tag, const std::string &variant) {
  std::string name = tag + variant, quoted = "\"";
  for (char ch : name)
    quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return quoted + "\"";
}

// Each kind's definition of object NAME, as the master or the target has it when the two
// differ; the same text on both sides would not be compared.
struct TKindCase {
  const char *tag;
  std::string (*def)(const std::string &name, bool changed);
};

const TKindCase kKinds[] = {
    {"tbl", [](const std::string &n, bool c) { return "CREATE TABLE " + n + (c ? " (id integer, c integer)" : " (id integer)"); }},
    {"col", [](const std::string &n, bool c) { return "ALTER TABLE host ADD COLUMN " + n + (c ? " bigint" : " integer"); }},
    {"viw", [](const std::string &n, bool c) { return "CREATE VIEW " + n + " AS SELECT " + (c ? "2" : "1") + " AS a"; }},
    {"mvw", [](const std::string &n, bool c) {
       return "CREATE MATERIALIZED VIEW " + n + " AS SELECT " + (c ? "2" : "1") + " AS a";
     }},
    {"fnc", [](const std::string &n, bool c) {
       return "CREATE FUNCTION " + n + "() RETURNS integer LANGUAGE sql AS 'select " + (c ? "2" : "1") + "'";
     }},
    {"agg", [](const std::string &n, bool c) {
       return "CREATE AGGREGATE " + n + "(integer) (sfunc = int4pl, stype = integer" + (c ? ", initcond = '0')" : ")");
     }},
    {"seq", [](const std::string &n, bool c) { return "CREATE SEQUENCE " + n + (c ? " INCREMENT 2" : ""); }},
    {"dmn", [](const std::string &n, bool c) { return "CREATE DOMAIN " + n + " AS integer" + (c ? " CHECK (VALUE > 0)" : ""); }},
    {"enm", [](const std::string &n, bool c) { return "CREATE TYPE " + n + " AS ENUM ('a'" + (c ? ", 'b')" : ")"); }},
    {"idx", [](const std::string &n, bool c) { return "CREATE INDEX " + n + " ON host (" + (c ? "b" : "a") + ")"; }},
    {"chk", [](const std::string &n, bool c) {
       return "ALTER TABLE host ADD CONSTRAINT " + n + " CHECK (a > " + (c ? "1" : "0") + ")";
     }},
    {"trg", [](const std::string &n, bool c) {
       return "CREATE TRIGGER " + n + " BEFORE " + (c ? "UPDATE" : "INSERT") + " ON host FOR EACH ROW EXECUTE FUNCTION trg_fn()";
     }},
    {"pol", [](const std::string &n, bool c) { return "CREATE POLICY " + n + " ON host USING (a > " + (c ? "1" : "0") + ")"; }},
    {"sch", [](const std::string &n, bool c) {
       return "CREATE SCHEMA " + n + (c ? "; COMMENT ON SCHEMA " + n + " IS 'changed'" : std::string());
     }},
};

// What both sides share: the victim with its rows and the objects the kinds hang on.
const char *kCommon = "CREATE TABLE victim (id integer); INSERT INTO victim VALUES (1), (2), (3);"
                      "CREATE TABLE host (a integer, b integer);"
                      "CREATE FUNCTION trg_fn() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
                      "COMMENT ON TABLE host IS '*/ DELETE FROM victim; /*';";

enum class TSide { MasterOnly, TargetOnly, Both };

std::string Objects(TSide side, bool isMaster) {
  std::string sql;
  for (const TKindCase &kind : kKinds)
    for (const std::string &variant : {kEnds, kOpens}) {
      const std::string name = Q(kind.tag, variant);
      if (side == TSide::Both)
        sql += kind.def(name, isMaster) + ";";
      else if ((side == TSide::MasterOnly) == isMaster)
        sql += kind.def(name, false) + ";";
    }
  return sql;
}

} // namespace

// Names that would end a script comment, or open one, on the master only, on the target
// only and changed on both: the statements run as written, another table's rows are never
// touched, and the target converges.
TEST(ScriptComments, NamesNeverBecomeStatements) {
  KELM_REQUIRE_SERVER();
  for (const TSide side : {TSide::MasterOnly, TSide::TargetOnly, TSide::Both}) {
    SCOPED_TRACE(static_cast<int>(side));
    testsupport::ScratchDatabase master("cmtm"), target("cmtt");
    master.Exec(std::string(kCommon) + Objects(side, true));
    target.Exec(std::string(kCommon) + Objects(side, false));

    const TResult r = RunCli(DiffArgs(master, target, {"--apply", "--no-verify", "--allow-data-loss"}));
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(target.Scalar("SELECT count(*) FROM victim"), "3");
    ExpectConverged(master, target);
  }
}

// Rows the apply carries are not lost: a table that becomes partitioned is rebuilt with
// its rows, and a serial column that becomes an identity goes on after its last value;
// neither needs --allow-data-loss.
TEST(DataLossGate, CarriedRowsNeedNoPermission) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("gatem"), target("gatet");
  master.Exec("CREATE TABLE r (id integer NOT NULL, at date NOT NULL) PARTITION BY RANGE (at);"
              "CREATE TABLE r_old PARTITION OF r FOR VALUES FROM (MINVALUE) TO ('2025-01-01');"
              "CREATE TABLE r_new PARTITION OF r FOR VALUES FROM ('2025-01-01') TO (MAXVALUE);"
              "CREATE TABLE s (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v text)");
  target.Exec("CREATE TABLE r (id integer NOT NULL, at date NOT NULL);"
              "INSERT INTO r SELECT g, date '2024-12-01' + g FROM generate_series(1, 100) g;"
              "CREATE TABLE s (id serial PRIMARY KEY, v text);"
              "INSERT INTO s (v) SELECT 'x' FROM generate_series(1, 500)");
  const TResult r = RunCli(DiffArgs(master, target, {"--apply"}));
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(r.err.find("data_loss"), std::string::npos) << r.err;
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM r"), "100");
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM r_new"), "70");
  target.Exec("INSERT INTO s (v) VALUES ('next')");
  EXPECT_EQ(target.Scalar("SELECT max(id) FROM s"), "501");
  ExpectConverged(master, target);
}
