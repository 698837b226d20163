// Running a change script statement by statement against the test cluster.

#include "access/vexConnection_ZEOS.h"
#include "script/vexPGSQLExec.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace vex;
using testsupport::ScratchDatabase;

namespace {

// This is an exact match, so a log line must equal the expected text in full.
bool Contains(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// An executor wired to a scratch database, recording what it logs and reports.
class ExecuteScriptTest : public testing::Test {
protected:
  // Each test gets its own scratch database. The driver is pointed at it before the ZEOS wrapper
  // takes the driver and the executor takes the wrapper.
  void SetUp() override {
    KELM_REQUIRE_SERVER();
    db = std::make_unique<ScratchDatabase>("exec");
    driver.Settings().Database = db->Name();
    conn.SetConnection(&driver);
    Wire(exec);
    exec.SetVEXConnection(&conn);
  }

  // The PostgreSQL executor and the plain TSQLExec test both use this. The name set here shows up
  // in error texts as TPGSQLExec(PGSQLExec1). The connection's own error event is collected apart
  // from the executor's, so tests can tell the two sources apart.
  void Wire(TSQLExec &e) {
    e.SetName("PGSQLExec1");
    e.SetOnLogNextLine([this](TObject *, const std::string &text) { log.push_back(text); });
    e.SetOnErrorMessage([this](TObject *, const std::string &text) { errors.push_back(text); });
    conn.SetOnErrorMessage([this](TObject *, const std::string &text) { connErrors.push_back(text); });
  }

  // The name defaults to "x", which is why log lines for these statements read "x: create".
  TStatement *Sql(const std::string &text, const std::string &name = "x") {
    return exec.Add(text, stStatement, name, dboTable, odbCreate, "");
  }

  bool TableExists(const std::string &name) {
    // Tables are matched by name alone, in any schema, and the count is compared as text.
    return db->Scalar("SELECT count(*) FROM pg_tables WHERE tablename = '" + name + "'") == "1";
  }

  std::unique_ptr<ScratchDatabase> db;
  TPqConnection driver;
  TVEXConnectionZEOS conn;
  TPGSQLExec exec;
  std::vector<std::string> log, errors, connErrors;
};

// Five statements and one comment make six entries, indices 0 to 5. The before and after events
// see all six, including the comment and the disabled statement.
TEST_F(ExecuteScriptTest, RunsEveryStatementInOrder) {
  Sql("CREATE SCHEMA \"Sales\"");
  exec.SetCurrentSchema("Sales");
  Sql("CREATE TABLE t (a int)", "t");
  exec.AddComment("/* Comments */");
  exec.Add("COMMENT ON TABLE t IS 'orders'", stDescription, "t", dboTable, odbDescription, "");
  // A disabled statement is still visited and logged as skipped, but it is not run.
  Sql("DROP TABLE t")->Disabled = true;

  std::vector<int> before, after, progress;
  exec.SetOnBeforeStatementExecute([&](TObject *, int i) { before.push_back(i); });
  exec.SetOnAfterStatementExecute([&](TObject *, int i) { after.push_back(i); });
  exec.SetOnProgressUpdate([&](TObject *, int value, int maxValue) {
    EXPECT_EQ(maxValue, 5);
    progress.push_back(value);
  });

  EXPECT_TRUE(exec.ExecuteScript());
  EXPECT_EQ(exec.Errors(), 0);
  EXPECT_TRUE(errors.empty());
  // The unqualified table went to the quoted, mixed-case schema of the search path.
  EXPECT_EQ(db->Scalar("SELECT obj_description('\"Sales\".t'::regclass)"), "orders");
  EXPECT_TRUE(conn.Connected()); // the PostgreSQL run opens the connection and leaves it open
  EXPECT_EQ(before, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(after, before);
  // Progress reports 0 once before the first entry and then each index, which gives two zeros. The
  // maximum is the last index, 5, not the count of six.
  EXPECT_EQ(progress, (std::vector<int>{0, 0, 1, 2, 3, 4, 5}));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Updating target database...");
  EXPECT_TRUE(Contains(log, "< Exec SQL >: t: create"));
  // The short log writes "<Update Description>" without spaces, unlike the "< Update Description
  // >:" header in the full log.
  EXPECT_TRUE(Contains(log, "<Update Description>"));
  EXPECT_TRUE(Contains(log, "< Skipping statement >: x: create"));
  EXPECT_EQ(log.back(), "< Script executed succesfully! >");
}

// In the full log, each header is followed by the statement text split into lines, with a trailing
// CR LF dropped. The lines of a skipped statement get a "// " prefix. The description statement
// appears twice, once under its own header and once under "< Exec SQL >:".
TEST_F(ExecuteScriptTest, FullLogShowsStatementTexts) {
  exec.SetShowFullLog(true);
  Sql("CREATE TABLE a (b int)\r\n");
  exec.Add("COMMENT ON TABLE a IS 'x'", stDescription, "a", dboTable, odbDescription, "");
  Sql("DROP TABLE a\r\nCASCADE")->Disabled = true;
  EXPECT_TRUE(exec.ExecuteScript());
  EXPECT_EQ(log, (std::vector<std::string>{"Updating target database...", "< Exec SQL >:",
                                           "CREATE TABLE a (b int)", "< Update Description >:",
                                           "COMMENT ON TABLE a IS 'x'", "< Exec SQL >:",
                                           "COMMENT ON TABLE a IS 'x'", "< Skipping statement >:",
                                           "// DROP TABLE a", "// CASCADE",
                                           "< Script executed succesfully! >"}));
}

TEST_F(ExecuteScriptTest, FailedStatementDoesNotStopTheRun) {
  TStatement *first = Sql("CREATE TABLE a ()");
  TStatement *failing = Sql("INSERT INTO nosuch VALUES (1)");
  TStatement *third = Sql("CREATE TABLE c ()");

  // A failing statement makes the result false but does not stop the statements after it. Its
  // message goes both to its ErrMsg and to the error event.
  EXPECT_FALSE(exec.ExecuteScript());
  EXPECT_TRUE(TableExists("a"));
  EXPECT_TRUE(TableExists("c"));
  EXPECT_EQ(exec.Errors(), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("nosuch"), std::string::npos);
  EXPECT_EQ(failing->ErrMsg, errors[0]);
  EXPECT_EQ(first->ErrMsg, "");
  EXPECT_EQ(third->ErrMsg, "");
  EXPECT_EQ(log.back(), "< Script executed: 1 errors... >");

  // Once the cause is gone the same statement succeeds and carries no stale error.
  db->Exec("CREATE TABLE nosuch (a int)");
  // Clear empties the statement list, so only the insert added again below runs.
  exec.Clear();
  failing = Sql("INSERT INTO nosuch VALUES (1)");
  failing->ErrMsg = "old";
  EXPECT_TRUE(exec.ExecuteScript());
  // A successful run resets ErrMsg, even one set by hand before the run.
  EXPECT_EQ(failing->ErrMsg, "");
}

TEST_F(ExecuteScriptTest, BreakOnErrorStopsBeforeTheNextStatement) {
  // With BreakOnError set, the second identical CREATE fails and the third is never run. The log
  // still ends with the error count.
  exec.SetBreakOnError(true);
  Sql("CREATE TABLE a ()");
  Sql("CREATE TABLE a ()");
  Sql("CREATE TABLE c ()");

  EXPECT_FALSE(exec.ExecuteScript());
  EXPECT_TRUE(TableExists("a"));
  EXPECT_FALSE(TableExists("c"));
  EXPECT_EQ(exec.Errors(), 1);
  EXPECT_TRUE(Contains(log, "< Break on Error! >"));
  EXPECT_EQ(log.back(), "< Script executed: 1 errors... >");
}

// An empty script returns true at once, logs a single line and never opens the connection.
TEST_F(ExecuteScriptTest, EmptyScriptSucceedsWithoutTouchingTheConnection) {
  EXPECT_TRUE(exec.ExecuteScript());
  EXPECT_FALSE(conn.Connected());
  EXPECT_EQ(log, (std::vector<std::string>{"Update script is empty."}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExecuteScriptTest, NoConnectionIsAnError) {
  exec.SetVEXConnection(nullptr);
  Sql("CREATE TABLE a ()");
  EXPECT_FALSE(exec.ExecuteScript());
  // The message is built from the class name, the component name in parentheses, and the text. The
  // missing connection counts as one error.
  EXPECT_EQ(errors, (std::vector<std::string>{"TPGSQLExec(PGSQLExec1): Connection property not assigned."}));
  EXPECT_EQ(exec.Errors(), 1);

  errors.clear();
  // ExecuteStatement reports a missing connection through the same event.
  exec.ExecuteStatement(exec.GetStatement(0));
  EXPECT_EQ(errors, (std::vector<std::string>{"TPGSQLExec(PGSQLExec1): Connection property not assigned."}));
}

TEST_F(ExecuteScriptTest, ErrorAfterTheLastStatementWasRemoved) {
  Sql("CREATE TABLE a ()");
  ASSERT_TRUE(exec.ExecuteScript());
  // Error messages sent after the last statement was deleted, and after Clear, still reach the
  // event.
  exec.Delete(0);
  exec.DoErrorMessage("later");
  exec.Add("CREATE TABLE b ()", stStatement, "b", dboTable, odbCreate, "");
  ASSERT_TRUE(exec.ExecuteScript());
  exec.Clear();
  exec.DoErrorMessage("after clear");
  EXPECT_EQ(errors, (std::vector<std::string>{"later", "after clear"}));
}

TEST_F(ExecuteScriptTest, RemovedConnectionIsForgotten) {
  auto other = std::make_unique<TVEXConnectionZEOS>();
  exec.SetVEXConnection(other.get());
  // Destroying the connection clears the executor's reference to it.
  other.reset();
  EXPECT_EQ(exec.VEXConnection(), nullptr);
}

TEST_F(ExecuteScriptTest, UnreachableServerFailsEveryStatement) {
  driver.Settings().HostName = "127.0.0.1";
  driver.Settings().Port = 1; // nothing listens there
  Sql("CREATE TABLE a ()");
  exec.AddComment("/* between */");
  Sql("CREATE TABLE b ()");

  EXPECT_FALSE(exec.ExecuteScript());
  EXPECT_FALSE(conn.Connected());
  EXPECT_FALSE(connErrors.empty()); // the connection said why
  // The comment between the two statements is not run, so the count is 2, one error per statement,
  // each with the same message.
  EXPECT_EQ(errors, (std::vector<std::string>{"Disconnected from database...", "Disconnected from database..."}));
  EXPECT_EQ(exec.GetStatement(0)->ErrMsg, "Disconnected from database...");
  EXPECT_EQ(log.back(), "< Script executed: 2 errors... >");
}

// The plain TSQLExec opens a closed connection for the run and closes it again afterwards. The
// PostgreSQL run instead leaves the connection open.
TEST_F(ExecuteScriptTest, GeneralExecutorLeavesAClosedConnectionClosed) {
  TSQLExec general;
  Wire(general);
  general.SetVEXConnection(&conn);
  general.Add("CREATE TABLE a ()", stStatement, "a", dboTable, odbCreate, "");
  ASSERT_FALSE(conn.Connected());
  EXPECT_TRUE(general.ExecuteScript());
  EXPECT_FALSE(conn.Connected());
  EXPECT_TRUE(TableExists("a"));
}

TEST_F(ExecuteScriptTest, ExecuteStatementRunsOneStatement) {
  TStatement *st = Sql("CREATE TABLE one ()");
  exec.ExecuteStatement(st);
  EXPECT_TRUE(TableExists("one"));
  EXPECT_FALSE(conn.Connected()); // closed again, as it was
  // A null statement is ignored and reports no error.
  exec.ExecuteStatement(nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExecuteScriptTest, StopRequestEndsTheRunUnsuccessfully) {
  Sql("CREATE TABLE a ()");
  // The stop request is set outside the executor and is reset before any check. The run is already
  // stopped before the first statement, so table a is never created.
  SetStopRequest(true);
  const bool result = exec.ExecuteScript();
  SetStopRequest(false);
  EXPECT_FALSE(result);
  EXPECT_FALSE(TableExists("a"));
  EXPECT_FALSE(Contains(log, "< Script executed succesfully! >"));
}

// A connection whose transaction operations reach the server, to see the executor's
// transaction per statement at work.
class TransactionalConnection : public TVEXConnectionZEOS {
public:
  // The base wrapper's transaction calls are overridden here to reach the driver and to count
  // starts and rollbacks.
  void StartTransaction() override {
    ++started;
    Connection()->StartTransaction();
  }
  void Commit() override { Connection()->Commit(); }
  void Rollback() override {
    ++rolledBack;
    Connection()->Rollback();
  }
  bool InTransaction() const override { return Connection()->InTransaction(); }

  int started = 0;
  int rolledBack = 0;
};

TEST_F(ExecuteScriptTest, EachStatementRunsInItsOwnTransaction) {
  TransactionalConnection tconn;
  tconn.SetConnection(&driver);
  exec.SetVEXConnection(&tconn);
  Sql("CREATE TABLE a ()");
  // Each of the three statements starts a transaction. Only the failing second one is rolled back,
  // and the run ends outside any transaction.
  Sql("CREATE TABLE a ()"); // fails: its transaction is rolled back, the run goes on
  Sql("CREATE TABLE c ()");

  EXPECT_FALSE(exec.ExecuteScript());
  EXPECT_EQ(tconn.started, 3);
  EXPECT_EQ(tconn.rolledBack, 1);
  EXPECT_FALSE(tconn.InTransaction());
  EXPECT_TRUE(TableExists("a"));
  EXPECT_TRUE(TableExists("c"));
  EXPECT_EQ(exec.Errors(), 1);
}

TEST_F(ExecuteScriptTest, DmlIsCommittedAtTheEndOfTheRun) {
  TransactionalConnection tconn;
  tconn.SetConnection(&driver);
  exec.SetVEXConnection(&tconn);
  db->Exec("CREATE TABLE t (a int)");
  exec.Add("INSERT INTO t VALUES (1)", stInsert, "t", dboTable, odbInsert, "");
  exec.Add("INSERT INTO t VALUES (2)", stInsert, "t", dboTable, odbInsert, "");
  bool pendingAfterFirst = false;
  // The transaction is still open after the first insert, and only one start is counted. So both
  // inserts share one transaction, which is committed at the end of the run.
  exec.SetOnAfterStatementExecute([&](TObject *, int i) {
    if (i == 0)
      pendingAfterFirst = tconn.InTransaction();
  });

  EXPECT_TRUE(exec.ExecuteScript());
  EXPECT_TRUE(pendingAfterFirst);
  EXPECT_EQ(tconn.started, 1);
  EXPECT_FALSE(tconn.InTransaction());
  EXPECT_EQ(db->Scalar("SELECT count(*) FROM t"), "2");
}

// DML with parameters: values come from the host or, for blob references, from a file.
class DmlTest : public ExecuteScriptTest {
protected:
  void SetUp() override {
    ExecuteScriptTest::SetUp();
    // The base SetUp may have skipped the test for lack of a server, and then db holds nothing to
    // use.
    if (IsSkipped())
      return;
    db->Exec("CREATE TABLE t (a int, b text, c bytea)");
    // The file name includes the scratch database name, so the tests do not share one file. The
    // file holds the bytes 0 through 31.
    blobPath = std::filesystem::temp_directory_path() / ("kelm_blob_" + db->Name() + ".bin");
    std::ofstream out(blobPath, std::ios::binary);
    for (int i = 0; i < 32; ++i)
      out.put(static_cast<char>(i));
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps TearDown from throwing when the file is already gone.
    std::filesystem::remove(blobPath, ec);
  }

  std::filesystem::path blobPath;
};

TEST_F(DmlTest, HostGivesParameterValues) {
  std::vector<std::string> asked;
  // The handler is called once for each parameter occurrence, in statement order, so :A is asked
  // again for the update. NOVALUE is left unset, which stores NULL in c.
  exec.SetOnGetParamValue([&](TObject *, TParam *p) {
    asked.push_back(p->Name());
    if (p->Name() == "A")
      p->SetAsInteger(7);
    else if (p->Name() == "B")
      p->SetAsString("O'Brien'); DROP TABLE t; --");
  });
  exec.Add("INSERT INTO t (a, b, c) VALUES (:A, :B, :NOVALUE)", stInsert, "t", dboTable, odbInsert, "");
  exec.Add("UPDATE t SET b = b || '::' WHERE a = :A", stUpdate, "t", dboTable, odbUpdate, "");

  EXPECT_TRUE(exec.ExecuteScript());
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "NOVALUE", "A"}));
  EXPECT_EQ(db->Scalar("SELECT a || '|' || b || '|' || coalesce(c::text, 'null') FROM t"),
            "7|O'Brien'); DROP TABLE t; --::|null");
}

TEST_F(DmlTest, BlobReferencesReadTheBlobFile) {
  std::vector<std::string> asked;
  exec.SetOnGetParamValue([&](TObject *, TParam *p) { asked.push_back(p->Name()); });
  exec.Add("SET BLOBFILE", stSetBlobFile, blobPath.string(), dboUnknown, odbSet, "");
  // An H or h name reads from the blob file: the first hex field is the offset and the second is
  // the length. H00000010_00000004 takes 4 bytes from offset 16, giving bytes 10 to 13 in hex.
  // Zero length stores an empty value. A name with x in place of the underscore goes to the host
  // instead, which sets nothing, so NULL is stored.
  exec.Add("INSERT INTO t (a, c) VALUES (1, :H00000010_00000004)", stInsert, "t", dboTable, odbInsert, "");
  exec.Add("INSERT INTO t (a, c) VALUES (2, :h00000000_00000000)", stInsert, "t", dboTable, odbInsert, "");
  exec.Add("INSERT INTO t (a, c) VALUES (3, :H00000010x00000004)", stInsert, "t", dboTable, odbInsert, "");

  EXPECT_TRUE(exec.ExecuteScript()) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(exec.BlobFileName(), blobPath.string());
  EXPECT_EQ(db->Scalar("SELECT string_agg(a || ':' || coalesce(encode(c, 'hex'), 'null'), ',' ORDER BY a) FROM t"),
            "1:10111213,2:,3:null");
  EXPECT_EQ(asked, (std::vector<std::string>{"H00000010x00000004"}));
}

TEST_F(DmlTest, BlobBeyondTheFileIsAnErrorAndStoresNothing) {
  exec.Add("SET BLOBFILE", stSetBlobFile, blobPath.string(), dboUnknown, odbSet, "");
  // Offset 16 plus 0x100 (256) bytes runs past the end of the 32-byte file, so the insert fails
  // and no row is stored.
  TStatement *st = exec.Add("INSERT INTO t (a, c) VALUES (1, :H00000010_00000100)", stInsert, "t", dboTable,
                            odbInsert, "");
  EXPECT_FALSE(exec.ExecuteScript());
  EXPECT_EQ(exec.Errors(), 1);
  EXPECT_FALSE(st->ErrMsg.empty());
  EXPECT_EQ(db->Scalar("SELECT count(*) FROM t"), "0");
}

TEST_F(DmlTest, BlobFileErrors) {
  // A relative name fails because there is no script file name to resolve it against. A missing
  // absolute path fails with its own message. Both errors are reported, and the run goes on after
  // the first.
  exec.Add("SET BLOBFILE", stSetBlobFile, "data.bin", dboUnknown, odbSet, "");
  exec.Add("SET BLOBFILE", stSetBlobFile, (blobPath.parent_path() / "kelm_no_such.bin").string(), dboUnknown,
           odbSet, "");
  EXPECT_FALSE(exec.ExecuteScript());
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "ScriptFileName not specified (for BlobFile).",
                        "BlobFile not found: " + (blobPath.parent_path() / "kelm_no_such.bin").string()}));
}

TEST_F(DmlTest, FailedInsertIsReported) {
  // The server's error text, which names the integer type, ends up in ErrMsg.
  TStatement *st = exec.Add("INSERT INTO t (a) VALUES ('not a number')", stInsert, "t", dboTable, odbInsert, "");
  EXPECT_FALSE(exec.ExecuteScript());
  EXPECT_EQ(exec.Errors(), 1);
  EXPECT_NE(st->ErrMsg.find("integer"), std::string::npos);
}

} // namespace
