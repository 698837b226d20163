// The command-line contract of kelm-cli: exit codes, output streams, diff and apply.

#include "app/CommandFiles.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kelm::ShellQuote;

namespace {

struct TResult {
  int exitCode = -1;
  std::string out, err;
};

// Runs kelm-cli with ARGS; standard output and error are captured apart.
TResult RunCli(const std::vector<std::string> &args) {
  const fs::path errFile = fs::temp_directory_path() / ("kelm-cli-err-" + std::to_string(getpid()));
  std::string cmd = ShellQuote(std::string(KELM_BINARY_DIR) + "/app/cli/kelm-cli");
  for (const std::string &a : args)
    cmd += " " + ShellQuote(a);
  cmd += " 2>" + ShellQuote(errFile.string()) + " </dev/null";
  TResult r;
  FILE *pipe = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf{};
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    r.out.append(buf.data(), n);
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = testsupport::ReadFile(errFile.string());
  fs::remove(errFile);
  return r;
}

std::string LastLine(const std::string &text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n')
    t.pop_back();
  return t.substr(t.find_last_of('\n') + 1);
}

} // namespace

TEST(KelmCli, BadUsageExitsWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"frobnicate"}, {"update", "--port"}, {"update", "--colour", "red"}, {"diff", "--master", "dbname=x"},
  };
  for (const auto &args : cases) {
    const TResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(KelmCli, DiffPrintsAppliesAndConverges) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("climaster"), target("clitarget");
  master.Exec("CREATE TABLE \"Khách hàng\" (id integer NOT NULL, \"tên\" varchar(100) DEFAULT 'x')");

  TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("CREATE TABLE public.\"Khách hàng\""), std::string::npos) << r.out;
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_class WHERE relname = 'Khách hàng'"), "0");

  r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_class WHERE relname = 'Khách hàng'"), "1");

  r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--all-kinds"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(KelmCli, DiffErrorExitsWithOneWithoutShowingThePassword) {
  const TResult r = RunCli({"diff", "--master", "host=127.0.0.1 port=1 dbname=x password=Sup3rSecret connect_timeout=2",
                            "--target", "dbname=y"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find("Sup3rSecret"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

TEST(KelmCli, UpdateEndsWithTheSuccessLine) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase target("clivarnok");
  target.Exec(testsupport::ReadFile(std::string(KELM_SOURCE_DIR) + "/app/resources/sample/varnok.sql"));
  const fs::path work = fs::temp_directory_path() / ("kelm-cli-work-" + std::to_string(getpid()));
  fs::create_directories(work);
  const std::string reference = "kt_clichuan_" + std::to_string(getpid());
  const char *port = std::getenv("PGPORT");

  const TResult r = RunCli({"update", "--port", port ? port : "5432", "--reference-db", reference, "--target-db",
                            target.Name(), "--work-dir", work.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LastLine(r.out), "Đã thực hiện xong!");
  EXPECT_TRUE(fs::exists(work / "khac.sql"));
  testsupport::ExecOnMaintenance("DROP DATABASE IF EXISTS \"" + reference + "\" WITH (FORCE)");
  fs::remove_all(work);
}
