// What kelm-cli diff takes in: SQL files as the master, filters over what is compared, and
// several targets in one run.

#include "CliRun.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <pqxx/pqxx>

#include <algorithm>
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
  pqxx::connection c(testsupport::ConnInfoFor(database));
  pqxx::nontransaction tx(c);
  std::vector<std::string> lines;
  for (const auto &row : tx.exec(query))
    lines.push_back(row[0].c_str());
  std::sort(lines.begin(), lines.end());
  return lines;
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
  const TTempFile first("kelm-first.sql", "CREATE TABLE a (id integer);\n");
  const TTempFile broken("kelm-broken.sql", "CREATE TABLE b (id integer REFERENCES a);\n"
                                            "CREATE TABLE c (id integer;\n"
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
