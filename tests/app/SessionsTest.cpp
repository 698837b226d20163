// The sessions a diff opens, as the server counts them (pg_stat_database.sessions): the
// master is read once for the whole run, however many targets and checks there are, and
// each target is read, changed and checked in one session.

#include "CliRun.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using clitest::RunCli;
using clitest::TResult;
using testsupport::ScalarOn;
using testsupport::ScratchDatabase;

namespace {

// The sessions the server has counted for DATABASE once no client session is left on it. A
// session's count reaches the statistics when its backend ends, before it leaves
// pg_stat_activity; the query runs from the maintenance database, so it adds none.
long long SessionsOf(const ScratchDatabase &database) {
  const std::string left = "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'"
                           " AND datname = '" + database.Name() + "'";
  for (int wait = 0; wait < 3000 && ScalarOn("postgres", left) != "0"; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ScalarOn("postgres", left), "0") << "sessions still open on " << database.Name();
  return std::stoll(ScalarOn("postgres", "SELECT sessions FROM pg_stat_database WHERE datname = '" +
                                             database.Name() + "'"));
}

struct TApplyCase {
  const char *Name;
  std::vector<std::string> Options;
};

const TApplyCase kApplyCases[] = {
    {"checked", {"--apply"}},
    {"online", {"--apply", "--online"}},
    {"every kind", {"--apply", "--all-kinds"}},
};

// The plan holds a hazard, so the rows at stake are counted on the target too.
TEST(Sessions, AnApplyOpensOneSessionPerSide) {
  KELM_REQUIRE_SERVER();
  for (const TApplyCase &c : kApplyCases) {
    ScratchDatabase master("ssm"), target("sst");
    master.Exec("CREATE TABLE t (id integer PRIMARY KEY, b text); CREATE INDEX t_b ON t (b)");
    target.Exec("CREATE TABLE t (id integer PRIMARY KEY, gone integer); INSERT INTO t VALUES (1, 1)");
    const long long masterBefore = SessionsOf(master), targetBefore = SessionsOf(target);
    std::vector<std::string> args = {"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(),
                                     "--allow-data-loss"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << c.Name << "\n" << r.out << r.err;
    EXPECT_EQ(SessionsOf(master) - masterBefore, 1) << c.Name;
    EXPECT_EQ(SessionsOf(target) - targetBefore, 1) << c.Name;
    EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_indexes WHERE indexname = 't_b'"), "1") << c.Name;
  }
}

// Three targets, two at a time, each applied and checked: one session of the master for the
// whole run, one of each target.
TEST(Sessions, SeveralTargetsReadTheMasterOnce) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase master("smm"), first("smt"), second("smt"), third("smt");
  master.Exec("CREATE TABLE t (id integer PRIMARY KEY, b text); CREATE VIEW v AS SELECT b FROM t");
  for (const ScratchDatabase *target : {&first, &second, &third})
    target->Exec("CREATE TABLE t (id integer PRIMARY KEY)");
  const long long masterBefore = SessionsOf(master);
  std::vector<long long> targetsBefore;
  for (const ScratchDatabase *target : {&first, &second, &third})
    targetsBefore.push_back(SessionsOf(*target));

  const TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", first.ConnInfo(), "--target",
                            second.ConnInfo(), "--target", third.ConnInfo(), "--all-kinds", "--apply", "--jobs", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(SessionsOf(master) - masterBefore, 1);
  int i = 0;
  for (const ScratchDatabase *target : {&first, &second, &third}) {
    EXPECT_EQ(SessionsOf(*target) - targetsBefore[i++], 1) << target->Name();
    EXPECT_EQ(target->Scalar("SELECT count(*) FROM pg_views WHERE viewname = 'v'"), "1") << target->Name();
  }
}

// A master that cannot be read fails every target, and no target is touched.
TEST(Sessions, AMasterThatCannotBeReadFailsEveryTarget) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase first("smt"), second("smt");
  const long long firstBefore = SessionsOf(first);
  const TResult r = RunCli({"diff", "--master", "host=127.0.0.1 port=1 dbname=nowhere connect_timeout=5", "--target",
                            first.ConnInfo(), "--target", second.ConnInfo(), "--apply"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("#1 " + first.Name() + ": failed: the master could not be read: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#2 " + second.Name() + ": failed: the master could not be read: "), std::string::npos)
      << r.out;
  EXPECT_EQ(SessionsOf(first), firstBefore);
}

} // namespace
