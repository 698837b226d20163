// kelm-cli diff --apply --online: slow changes made while the target's writers go on, steps
// that fail or wait too long reported and cleaned up, and the rewrite gate.

#include "CliRun.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using clitest::RunCli;
using clitest::TResult;

namespace {

constexpr const char *kInvalidIndexes = "SELECT count(*) FROM pg_index WHERE NOT indisvalid";
constexpr const char *kIndexesOfPublic =
    "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = 'public' AND c.relkind = 'i'";

// Inserts a row every 50 ms on its own session until stopped, timing each insert.
class TBusyWriter {
public:
  explicit TBusyWriter(const std::string &connInfo) : fConnection(connInfo + " application_name=busy_writer") {
    fThread = std::thread([this] { Write(); });
  }
  ~TBusyWriter() { Stop(); }

  void Stop() {
    fStop = true;
    if (fThread.joinable())
      fThread.join();
  }
  std::chrono::milliseconds LongestWait() const { return fLongest; }
  int Rows() const { return fRows; }

private:
  void Write() {
    pqxx::nontransaction session(fConnection);
    for (int id = 1000001; !fStop; ++id) {
      const auto start = std::chrono::steady_clock::now();
      session.exec("INSERT INTO t (id, a, p_id) VALUES (" + std::to_string(id) + ", " + std::to_string(id) + ", 1)");
      fLongest = std::max(fLongest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start));
      ++fRows;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  pqxx::connection fConnection;
  std::thread fThread;
  std::atomic<bool> fStop{false};
  std::chrono::milliseconds fLongest{0};
  int fRows = 0;
};

} // namespace

// An index, a foreign key and a NOT NULL on a table of 300,000 rows, while another session
// inserts every 50 ms: the writer never waits a second, and the target converges.
TEST(OnlineApply, SlowChangesLetTheWritersGoOn) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("onlbusym"), target("onlbusyt");
  master.Exec("CREATE TABLE p (id integer PRIMARY KEY);"
              "CREATE TABLE t (id integer PRIMARY KEY, a integer NOT NULL, p_id integer REFERENCES p (id));"
              "CREATE INDEX t_a_idx ON t (a)");
  target.Exec("CREATE TABLE p (id integer PRIMARY KEY); INSERT INTO p VALUES (1);"
              "CREATE TABLE t (id integer PRIMARY KEY, a integer, p_id integer);"
              "INSERT INTO t SELECT g, g, 1 FROM generate_series(1, 300000) g; ANALYZE t");

  TResult r;
  TBusyWriter writer(target.ConnInfo());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply", "--online"});
  writer.Stop();

  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  for (const char *step : {"index public.t_a_idx: build index concurrently) [SHARE UPDATE EXCLUSIVE]",
                           "validate constraint) [SHARE UPDATE EXCLUSIVE]",
                           "column public.t.a: validate the NOT NULL check) [SHARE UPDATE EXCLUSIVE]",
                           "validate constraint): done"})
    EXPECT_NE(r.err.find(step), std::string::npos) << step << "\n" << r.err;
  EXPECT_GT(writer.Rows(), 0);
  EXPECT_LT(writer.LongestWait().count(), 1000) << "the writer waited " << writer.LongestWait().count() << " ms";
  std::cout << "[ writer  ] " << writer.Rows() << " rows, longest wait " << writer.LongestWait().count() << " ms\n";
  EXPECT_EQ(testsupport::Describe(target), testsupport::Describe(master));
  EXPECT_EQ(target.Scalar(kInvalidIndexes), "0");
}

// Every online form at once on a small table: a replaced index, a dropped one, a unique and
// a primary key built from concurrent indexes, a named check, a NOT NULL. The target
// converges and keeps none of the forms' helpers.
TEST(OnlineApply, EveryOnlineFormConverges) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("onlallm"), target("onlallt");
  master.Exec("CREATE TABLE t (id integer NOT NULL, a integer NOT NULL, b text, \"Odd\" integer);"
              "ALTER TABLE t ADD CONSTRAINT t_pkey PRIMARY KEY (id);"
              "ALTER TABLE t ADD CONSTRAINT t_b_key UNIQUE (b);"
              "ALTER TABLE t ADD CONSTRAINT \"Odd positive\" CHECK (\"Odd\" > 0);"
              "CREATE INDEX t_a_idx ON t (a, b)");
  target.Exec("CREATE TABLE t (id integer, a integer, b text, \"Odd\" integer);"
              "CREATE INDEX t_a_idx ON t (a); CREATE INDEX t_old_idx ON t (b);"
              "INSERT INTO t SELECT g, g, g::text, g FROM generate_series(1, 1000) g");

  const TResult r =
      RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply", "--online"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  for (const char *step : {"build the new index concurrently", "drop index concurrently",
                           "build the key's index concurrently", "add the key using its index",
                           "validate constraint", "validate the NOT NULL check"})
    EXPECT_NE(r.err.find(std::string(step) + "): done"), std::string::npos) << step << "\n" << r.err;
  EXPECT_EQ(testsupport::Describe(target), testsupport::Describe(master));
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_class WHERE relname LIKE '%kelm%'"), "0");
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_constraint WHERE conname LIKE '%kelm%'"), "0");
}

// A concurrent build that fails (a duplicate under a new unique index or key) leaves no
// invalid index behind, and the run fails naming the step.
TEST(OnlineApply, AFailedBuildLeavesNoInvalidIndex) {
  KELM_REQUIRE_SERVER();
  struct Case {
    const char *masterChange, *step;
  };
  const Case cases[] = {
      {"CREATE UNIQUE INDEX t_a_key ON t (a)", "index public.t_a_key: build index concurrently"},
      {"ALTER TABLE t ADD CONSTRAINT t_a_uq UNIQUE (a)", "unique public.t_a_uq: build the key's index concurrently"},
  };
  for (const Case &c : cases) {
    testsupport::ScratchDatabase master("onldupm"), target("onldupt");
    master.Exec(std::string("CREATE TABLE t (id integer, a integer); ") + c.masterChange);
    target.Exec("CREATE TABLE t (id integer, a integer); INSERT INTO t VALUES (1, 7), (2, 7)");
    const TResult r =
        RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply", "--online"});
    EXPECT_EQ(r.exitCode, 1) << c.masterChange << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string(c.step) + "):\nERROR:  could not create unique index"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("dropped the invalid index"), std::string::npos) << r.err;
    EXPECT_EQ(target.Scalar(kInvalidIndexes), "0") << c.masterChange;
    EXPECT_EQ(target.Scalar(kIndexesOfPublic), "0") << c.masterChange;
  }
}

// An index that an interrupted concurrent build left invalid in the target is no index the
// master's stands for: it is built anew beside the old one, and a run that resumes after
// such an interruption ends with the index valid.
TEST(OnlineApply, AnInvalidIndexOfTheTargetIsBuiltAnew) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("onlinvm"), target("onlinvt");
  master.Exec("CREATE TABLE t (a integer); CREATE UNIQUE INDEX t_a_key ON t (a)");
  target.Exec("CREATE TABLE t (a integer); INSERT INTO t VALUES (1), (1)");
  EXPECT_ANY_THROW(target.Exec("CREATE UNIQUE INDEX CONCURRENTLY t_a_key ON t (a)"));
  target.Exec("DELETE FROM t WHERE ctid = (SELECT max(ctid) FROM t)");
  ASSERT_EQ(target.Scalar(kInvalidIndexes), "1");

  const TResult r =
      RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply", "--online"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("build the new index concurrently): done"), std::string::npos) << r.err;
  EXPECT_EQ(target.Scalar(kInvalidIndexes), "0");
  EXPECT_EQ(testsupport::Describe(target), testsupport::Describe(master));
}

// A step whose lock another session holds is tried again, further apart, and then fails
// naming that session.
TEST(OnlineApply, AHeldLockIsRetriedThenNamed) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("onllockm"), target("onllockt");
  master.Exec("CREATE TABLE t (a integer); CREATE INDEX t_a_idx ON t (a)");
  target.Exec("CREATE TABLE t (a integer); INSERT INTO t VALUES (1)");

  pqxx::connection holder(target.ConnInfo() + " application_name=lock_holder");
  pqxx::work lock(holder);
  lock.exec("LOCK TABLE t IN EXCLUSIVE MODE");
  const std::string pid = std::to_string(holder.backendpid());

  const auto start = std::chrono::steady_clock::now();
  const TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply",
                            "--online", "--lock-timeout", "1"});
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  lock.abort();
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("try 2 of 4"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("try 4 of 4"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("lock timeout"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pid " + pid + " (user "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("application lock_holder"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("not granted in 4 tries"), std::string::npos) << r.err;
  EXPECT_LT(seconds, 30);
  EXPECT_EQ(target.Scalar(kIndexesOfPublic), "0");
}

// A table rewrite has no online form: refused (exit 3, nothing applied) unless allowed.
TEST(OnlineApply, ARewriteIsRefusedUnlessAllowed) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("onlrewm"), target("onlrewt");
  master.Exec("CREATE TABLE t (a bigint, b integer)");
  target.Exec("CREATE TABLE t (a integer); INSERT INTO t VALUES (1)");
  const std::string type = "SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                           "WHERE attrelid = 't'::regclass AND attname = 'a'";

  TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply", "--online"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("rewrites a table (statement"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--allow-rewrite"), std::string::npos) << r.err;
  EXPECT_EQ(target.Scalar(type), "integer");
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_attribute WHERE attrelid = 't'::regclass AND attname = 'b'"), "0");

  r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply", "--online",
              "--allow-rewrite"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(target.Scalar(type), "bigint");
}
