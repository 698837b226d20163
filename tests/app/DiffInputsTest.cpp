// What kelm-cli diff takes in: SQL files as the master, filters over what is compared, and
// several targets in one run.

#include "CliRun.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using clitest::RunCli;
using clitest::TResult;

namespace {

// A file of the test's own, removed again at the end.
class TTempFile {
public:
  TTempFile(const std::string &stem, const std::string &text)
      : fPath(fs::temp_directory_path() / (stem + "-" + std::to_string(getpid()))) {
    std::ofstream(fPath, std::ios::binary) << text;
  }
  ~TTempFile() { fs::remove_all(fPath); }
  std::string Path() const { return fPath.string(); }

private:
  fs::path fPath;
};

// The scratch database a run named on standard error ("... scratch database NAME ...").
std::string ScratchNameIn(const std::string &err) {
  const size_t at = err.find("kelm_scratch_");
  if (at == std::string::npos)
    return {};
  size_t end = at;
  while (end < err.size() && (std::isalnum(static_cast<unsigned char>(err[end])) || err[end] == '_'))
    ++end;
  return err.substr(at, end - at);
}

void ExpectNoScratchLeft(const TResult &r) {
  const std::string name = ScratchNameIn(r.err);
  ASSERT_FALSE(name.empty()) << r.err;
  EXPECT_EQ(testsupport::ScalarOn("postgres", "SELECT count(*) FROM pg_database WHERE datname = '" + name + "'"),
            "0");
}

// The database's design as the server renders it, sorted.
std::vector<std::string> Design(const std::string &database) {
  static const std::string query =
      testsupport::ReadFile((fs::path(KELM_SOURCE_DIR) / "tests" / "data" / "describe.sql").string());
  return testsupport::SortedRowsOn(database, query);
}

const fs::path kChinook = fs::path(KELM_SOURCE_DIR) / ".." / "shared" / "corpus" / "chinook" / "current.sql";

} // namespace

// A real schema file brings an empty target to it; the scratch database is gone afterwards
// and a second comparison finds nothing.
TEST(MasterSql, BringsEmptyTargetToTheFiles) {
  KELM_REQUIRE_SERVER();
  if (!fs::exists(kChinook))
    GTEST_SKIP() << "no corpus at " << kChinook;
  testsupport::ScratchDatabase target("msqlt"), reference("msqlr");
  reference.Exec(testsupport::ReadFile(kChinook.string()));

  TResult r = RunCli({"diff", "--master-sql", kChinook.string(), "--target", target.ConnInfo(), "--all-kinds",
                      "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectNoScratchLeft(r);
  EXPECT_EQ(Design(target.Name()), Design(reference.Name()));

  r = RunCli({"diff", "--master-sql", kChinook.string(), "--target", target.ConnInfo(), "--all-kinds"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  ExpectNoScratchLeft(r);
}

// Files load in order; one that fails half way fails the run with psql's message and line,
// before the target is read, and the scratch database is dropped all the same.
TEST(MasterSql, FileThatFailsStopsTheRun) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase target("msqlt");
  target.Exec("CREATE TABLE kept (id integer)");
  const TTempFile first("kelm-first.sql", "CREATE TABLE a (id integer PRIMARY KEY);\n");
  const TTempFile broken("kelm-broken.sql", "CREATE TABLE b (id integer REFERENCES a);\n"
                                            "CREATE TABLE c (id no_such_type);\n"
                                            "CREATE TABLE d (id integer);\n");
  const TResult r = RunCli({"diff", "--master-sql", first.Path(), "--master-sql", broken.Path(), "--target",
                            target.ConnInfo(), "--apply", "--allow-data-loss"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find(broken.Path() + ":2: ERROR:"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(target.Scalar("SELECT string_agg(relname, ',') FROM pg_class WHERE relnamespace = 'public'::regnamespace"),
            "kept");
  ExpectNoScratchLeft(r);
}

// A run ended by SIGTERM while psql loads the master drops the scratch database on its way
// out. The file itself sends the signal, to the kelm-cli that the wrapper started.
TEST(MasterSql, InterruptDropsTheScratchDatabase) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase target("msqlt");
  const TTempFile pidFile("kelm-cli-pid", "");
  const TTempFile file("kelm-signal.sql", "CREATE TABLE a (id integer);\n"
                                          "\\! kill -TERM $(cat " + pidFile.Path() + ")\n"
                                          "SELECT pg_sleep(60);\n");
  // A run that outlives the signal is ended by timeout: the test then fails in minutes, not at
  // the suite's limit.
  const std::string wrapper = "timeout -s KILL 90 sh -c 'echo $$ >" + pidFile.Path() + "; exec \"$0\" \"$@\"'";
  const TResult r = RunCli({"diff", "--master-sql", file.Path(), "--target", target.ConnInfo()}, wrapper);
  EXPECT_NE(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  ExpectNoScratchLeft(r);
}

namespace {

struct TFilterCase {
  const char *name;
  const char *master;
  const char *target;
  std::vector<std::string> filters;
  int exitCode;
  const char *probe;    // run on the target afterwards
  const char *expected; // what the probe gives
  const char *message;  // on standard error; empty: nothing asked
};

const TFilterCase kFilterCases[] = {
    {"ExcludeSchemaKeepsTargetOnlySchema", "CREATE TABLE t (id integer, b text)",
     "CREATE TABLE t (id integer); CREATE SCHEMA extra; CREATE TABLE extra.x (id integer); INSERT INTO extra.x VALUES (1)",
     {"--exclude-schema", "extra"}, 0,
     "SELECT (SELECT count(*) FROM extra.x) || ',' || (SELECT count(*) FROM pg_attribute WHERE attrelid = 't'::regclass AND attname = 'b')",
     "1,1", ""},
    {"ExcludeTableKeepsMatchingTableAndItsParts", "CREATE TABLE t (id integer); CREATE TABLE tmp_new (id integer)",
     "CREATE TABLE t (id integer); CREATE TABLE tmp_a (id integer PRIMARY KEY, c text);"
     "CREATE INDEX tmp_a_c ON tmp_a (c); INSERT INTO tmp_a VALUES (1, 'x')",
     {"--exclude", "table:public.tmp_*"}, 0,
     "SELECT (SELECT count(*) FROM tmp_a) || ',' || (SELECT count(*) FROM pg_indexes WHERE tablename = 'tmp_a')"
     " || ',' || (SELECT count(*) FROM pg_class WHERE relname = 'tmp_new')",
     "1,2,0", ""},
    {"ExcludedSchemaKeepsItsGrants", "CREATE SCHEMA s; GRANT USAGE ON SCHEMA s TO PUBLIC; CREATE TABLE t (id integer)",
     "CREATE SCHEMA s", {"--exclude-schema", "s"}, 0,
     "SELECT (SELECT count(*) FROM pg_namespace WHERE nspname = 's' AND nspacl IS NULL) || ',' ||"
     " (SELECT count(*) FROM pg_class WHERE relname = 't')",
     "1,1", ""},
    {"OnlyTheNamedSchemas", "CREATE TABLE t (id integer, b text); CREATE SCHEMA other; CREATE TABLE other.o (id integer)",
     "CREATE TABLE t (id integer); CREATE SCHEMA extra; CREATE TABLE extra.x (id integer)", {"--schema", "public"}, 0,
     "SELECT (SELECT string_agg(nspname, ',' ORDER BY nspname) FROM pg_namespace WHERE nspname IN ('extra', 'other'))"
     " || ',' || (SELECT count(*) FROM pg_attribute WHERE attrelid = 't'::regclass AND attname = 'b')",
     "extra,1", ""},
    {"DependencyAcrossTheFilterIsReported", "CREATE TABLE tmp_src (id integer); CREATE VIEW v AS SELECT id FROM tmp_src",
     "CREATE TABLE t (id integer)", {"--exclude", "table:public.tmp_*"}, 1,
     "SELECT string_agg(relname, ',') FROM pg_class WHERE relnamespace = 'public'::regnamespace", "t",
     "view public.v uses table public.tmp_src"},
    {"UnknownKindIsBadUsage", "", "", {"--exclude", "tabel:public.x"}, 2, "SELECT 'ok'", "ok", "unknown kind \"tabel\""},
};

class Filters : public ::testing::TestWithParam<TFilterCase> {};

} // namespace

// Left-out objects are neither created, altered nor dropped, a second comparison with the
// same filters is empty, and a kept object that needs a left-out one fails the run.
TEST_P(Filters, LeaveOutWhatTheyName) {
  KELM_REQUIRE_SERVER();
  const TFilterCase &c = GetParam();
  testsupport::ScratchDatabase master("fltm"), target("fltt");
  if (*c.master != '\0')
    master.Exec(c.master);
  if (*c.target != '\0')
    target.Exec(c.target);
  std::vector<std::string> args = {"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(),
                                   "--all-kinds"};
  args.insert(args.end(), c.filters.begin(), c.filters.end());
  args.push_back("--apply");
  const TResult r = RunCli(args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(target.Scalar(c.probe), c.expected);
  if (c.exitCode == 0) {
    args.pop_back();
    const TResult again = RunCli(args);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(DiffInputs, Filters, ::testing::ValuesIn(kFilterCases),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

size_t CountOf(const std::string &text, const std::string &piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

} // namespace

// Four targets in one run, two of them from a targets file: the one behind and the one
// with drift are brought to the master, the equal one is left alone, the unreachable one
// fails without stopping the others; one line, one JSON entry per target, exit 1.
TEST(ManyTargets, EachTargetEndsOnItsOwn) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("mtm"), behind("mtb"), equal("mte"), drift("mtd");
  const std::string design = "CREATE TABLE t (id integer PRIMARY KEY, b text); CREATE VIEW v AS SELECT id FROM t";
  master.Exec(design);
  equal.Exec(design);
  behind.Exec("CREATE TABLE t (id integer PRIMARY KEY)");
  drift.Exec("CREATE TABLE t (id integer PRIMARY KEY, b varchar(5)); CREATE VIEW v AS SELECT id FROM t;"
             "CREATE INDEX drift_i ON t (b); INSERT INTO t VALUES (1, 'x')");
  const TTempFile targets("kelm-targets", "# sites\n\nhost=127.0.0.1 port=1 dbname=nowhere connect_timeout=5\n" +
                                              drift.ConnInfo() + "\n");
  const TTempFile report("kelm-report.json", "");
  const TTempFile outDir("kelm-scripts", "");
  fs::remove(outDir.Path());

  const TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", behind.ConnInfo(), "--target",
                            equal.ConnInfo(), "--targets-file", targets.Path(), "--all-kinds", "--apply", "--jobs",
                            "2", "--report-json", report.Path(), "--out-dir", outDir.Path()});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(CountOf(r.out, "\n"), 4u) << r.out;
  EXPECT_NE(r.out.find("#1 " + behind.Name() + ": applied "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#2 " + equal.Name() + ": unchanged\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#3 nowhere on 127.0.0.1:1: failed: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#4 " + drift.Name() + ": applied "), std::string::npos) << r.out;
  const std::string json = testsupport::ReadFile(report.Path());
  EXPECT_EQ(CountOf(json, "\"outcome\": "), 4u) << json;
  EXPECT_EQ(CountOf(json, "\"outcome\": \"applied\""), 2u) << json;
  EXPECT_EQ(CountOf(json, "\"outcome\": \"failed\""), 1u) << json;
  EXPECT_TRUE(fs::exists(fs::path(outDir.Path()) / ("01-" + behind.Name() + ".sql")));
  EXPECT_TRUE(fs::exists(fs::path(outDir.Path()) / ("04-" + drift.Name() + ".sql")));

  for (const auto *target : {&behind, &equal, &drift}) {
    const TResult again = RunCli({"diff", "--master", master.ConnInfo(), "--target", target->ConnInfo(), "--all-kinds"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "") << target->Name();
    EXPECT_EQ(Design(target->Name()), Design(master.Name())) << target->Name();
  }
  EXPECT_EQ(drift.Scalar("SELECT b FROM t"), "x");
}

// SQL files as the master of several targets: one scratch database, made on the first
// target that answers, read by each target and dropped at the end.
TEST(ManyTargets, MasterSqlOnTheFirstServerThatAnswers) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase first("mts"), second("mts");
  const TTempFile file("kelm-master.sql", "CREATE TABLE t (id integer PRIMARY KEY, b text);\n");
  const TResult r = RunCli({"diff", "--master-sql", file.Path(), "--target", "host=127.0.0.1 port=1 dbname=nowhere",
                            "--target", first.ConnInfo(), "--target", second.ConnInfo(), "--apply"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("#1 nowhere on 127.0.0.1:1: failed: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#2 " + first.Name() + ": applied "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#3 " + second.Name() + ": applied "), std::string::npos) << r.out;
  EXPECT_EQ(second.Scalar("SELECT count(*) FROM pg_attribute WHERE attrelid = 't'::regclass AND attnum > 0"), "2");
  ExpectNoScratchLeft(r);
}
