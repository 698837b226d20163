/*
 * Tests the connection and query wrappers: the base TVEXCustomConnection and TVEXQuery with their
 * default behaviour, and the TVEXConnectionZEOS binding over a TPqConnection driver. Errors go to
 * the OnErrorMessage handler when one is set, otherwise to the message box handler, which
 * MessageBoxCapture intercepts. The fixture-based tests need a running server and a scratch
 * database; they record connect and disconnect events and error texts so each test can check their
 * exact order and count. Queries are made by the connection, take their SQL as a list of lines,
 * and look up fields and parameters by name.
 */
#include "access/vexConnection_ZEOS.h"
#include "access/vexDBEngine.h"

#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vex;
using testsupport::ScratchDatabase;

namespace {

// An unset variable gives an empty string, so std::atoi on an unset PGPORT gives 0.
std::string Env(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

// Captures what would be shown in a message box while it lives.
struct MessageBoxCapture {
  std::vector<std::string> shown;
  // The handler captures this, so the capture must outlive every message shown while it is
  // installed.
  MessageBoxCapture() {
    SetMessageBoxHandler([this](const std::string &text) { shown.push_back(text); });
  }
  // Installing an empty handler on destruction keeps later tests from calling into a destroyed
  // capture.
  ~MessageBoxCapture() { SetMessageBoxHandler({}); }
};

// ---------------------------------------------------------------------------------------
// Base classes

TEST(VexCustomConnection, BaseOperationsAreHarmlessDefaults) {
  TVEXCustomConnection connection;
  connection.SetName("Cnn");
  // On the base class connecting has no effect: Connected() stays false.
  connection.SetConnected(true);
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(connection.CreateQuery(nullptr), nullptr);
  EXPECT_EQ(connection.TestConnectInfo(), "");
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_TRUE(connection.SupportedDatabases().IsEmpty());

  std::vector<std::string> errors;
  connection.SetOnErrorMessage([&](TObject *sender, const std::string &text) {
    EXPECT_EQ(sender, &connection);
    errors.push_back(text);
  });
  // The base CreateDatabase fails through the error handler, with the connection itself as sender,
  // instead of throwing.
  EXPECT_FALSE(connection.CreateDatabase());
  EXPECT_EQ(errors, std::vector<std::string>{"CREATE DATABASE not implemented (TVEXCustomConnection)."});
}

TEST(VexCustomConnection, ErrorWithoutHandlerGoesToMessageBox) {
  MessageBoxCapture box;
  TVEXCustomConnection connection;
  // No OnErrorMessage handler is set, so the text goes to the message box handler unchanged.
  connection.DoErrorMessage("boom");
  EXPECT_EQ(box.shown, std::vector<std::string>{"boom"});
}

TEST(VexCustomConnection, AssignCopiesTypesAndOptionsButRefusesOtherClasses) {
  TVEXCustomConnection source, copy;
  source.SetDatabaseType(dbPostgreSQL);
  source.SetConnectionType(cnZEOS);
  source.ConnectionOptions().DatabaseName = "chuan";
  source.ConnectionOptions().Port = 5433;
  source.PGSQLServerOptions().SQLServerVersion = st_PostgreSQL_9x;
  copy.Assign(source);
  EXPECT_EQ(copy.DatabaseType(), dbPostgreSQL);
  EXPECT_EQ(copy.ConnectionType(), cnZEOS);
  EXPECT_EQ(copy.ConnectionOptions().DatabaseName, "chuan");
  EXPECT_EQ(copy.ConnectionOptions().Port, 5433);
  EXPECT_EQ(copy.PGSQLServerOptions().SQLServerVersion, st_PostgreSQL_9x);

  // Assign accepts only another connection; a TConnectionOptions source throws EConvertError.
  TConnectionOptions options;
  EXPECT_THROW(copy.Assign(options), EConvertError);
}

TEST(VexCustomConnection, ConnectionStringIsTheDatabaseName) {
  TVEXCustomConnection connection;
  connection.ConnectionOptions().DatabaseName = "varnok";
  connection.ConnectionOptions().HostName = "srv";
  connection.ConnectionOptions().Port = 3050;
  // Host, port and database type are set, yet the expected string is only the database name.
  connection.SetDatabaseType(dbPostgreSQL);
  EXPECT_EQ(connection.ConnectionString(), "varnok");
}

TEST(VexQuery, BaseQueryHasNoRowsFieldsOrParameters) {
  TVEXQuery query;
  EXPECT_TRUE(query.Eof());
  EXPECT_TRUE(query.ParamCheck());
  EXPECT_FALSE(query.Active());
  // Opening the base query does not throw, but afterwards it still has no field or parameter to
  // find.
  query.Open();
  EXPECT_THROW(query.FieldByName("x"), EDatabaseError);
  EXPECT_THROW(query.ParamByName("x"), EDatabaseError);
}

TEST(VexQuery, ForgetsAConnectionThatGoesAway) {
  auto connection = std::make_unique<TVEXCustomConnection>();
  TVEXQuery query;
  query.SetConnection(connection.get());
  // Destroying the connection clears the query's pointer to it.
  connection.reset();
  EXPECT_EQ(query.Connection(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Driver binding

TEST(VexConnectionZEOS, DescribesItselfAsTheDriverBinding) {
  TVEXConnectionZEOS connection;
  EXPECT_EQ(connection.ConnectionType(), cnZEOS);
  EXPECT_EQ(connection.DatabaseType(), dbMySQL);
  EXPECT_EQ(connection.SupportedDatabases(),
            (TDatabaseSetType{dbInterBase, dbSybaseASA, dbMySQL, dbOracle, dbMSSQL}));
  EXPECT_FALSE(connection.Connected());
}

TEST(VexConnectionZEOS, WithoutDriverConnectionReportsInsteadOfFailing) {
  TVEXConnectionZEOS connection;
  connection.SetName("zVEXCnnD");
  std::vector<std::string> errors;
  connection.SetOnErrorMessage([&](TObject *, const std::string &text) { errors.push_back(text); });
  // Without a driver both CreateDatabase and SetConnected report an error, which gives two
  // messages; the first names the class and the component name set above.
  EXPECT_FALSE(connection.CreateDatabase());
  connection.SetConnected(true);
  EXPECT_FALSE(connection.Connected());
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "TVEXConnectionZEOS(zVEXCnnD): Connection not assigned.");
}

class VexZeosTest : public ::testing::Test {
protected:
  // The driver is set up from the PG* environment variables and the scratch database; the
  // wrapper's event handlers append to events and errors in the order they fire.
  void SetUp() override {
    KELM_REQUIRE_SERVER();
    db = std::make_unique<ScratchDatabase>("zeos");
    driver.Settings().HostName = Env("PGHOST");
    driver.Settings().Port = std::atoi(Env("PGPORT").c_str());
    driver.Settings().User = Env("PGUSER");
    driver.Settings().Database = db->Name();
    wrapper.SetConnection(&driver);
    wrapper.SetOnBeforeConnect([this](TObject *) { events.push_back("before connect"); });
    wrapper.SetOnAfterConnect([this](TObject *) { events.push_back("after connect"); });
    wrapper.SetOnBeforeDisconnect([this](TObject *) { events.push_back("before disconnect"); });
    wrapper.SetOnAfterDisconnect([this](TObject *) { events.push_back("after disconnect"); });
    wrapper.SetOnErrorMessage([this](TObject *, const std::string &text) { errors.push_back(text); });
  }

  // The server process id identifies the session, so a different value after ReConnect shows that
  // a new session was opened.
  int BackendPid() {
    auto query = wrapper.CreateQuery(nullptr);
    query->SQL() = {"select pg_backend_pid() as pid"};
    query->Open();
    return query->FieldByName("PID").AsInteger();
  }

  std::unique_ptr<ScratchDatabase> db;
  TPqConnection driver;
  TVEXConnectionZEOS wrapper;
  std::vector<std::string> events;
  std::vector<std::string> errors;
};

TEST_F(VexZeosTest, ConnectedOpensAndClosesWithEventsOnlyOnChange) {
  wrapper.SetConnected(true);
  EXPECT_TRUE(wrapper.Connected());
  EXPECT_TRUE(driver.Connected());
  // Setting the state it already has fires no event, so the four events come from the two changes
  // alone.
  wrapper.SetConnected(true);
  wrapper.SetConnected(false);
  EXPECT_FALSE(driver.Connected());
  wrapper.SetConnected(false);
  EXPECT_EQ(events, (std::vector<std::string>{"before connect", "after connect",
                                              "before disconnect", "after disconnect"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(VexZeosTest, FailedOpenIsReportedNotRaisedAndTheNextStatementRaises) {
  // Port 1 makes the connect fail; the password is set so the test can check that the error text
  // leaves it out.
  driver.Settings().Port = 1;
  driver.Settings().Password = "Do-Not-Show-Me";
  EXPECT_NO_THROW(wrapper.SetConnected(true));
  EXPECT_FALSE(wrapper.Connected());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].find("Do-Not-Show-Me"), std::string::npos) << errors[0];
  // Only "before connect" fires: a failed open gives no after-connect event.
  EXPECT_EQ(events, std::vector<std::string>{"before connect"});

  auto query = wrapper.CreateQuery(nullptr);
  query->SQL() = {"select 1"};
  EXPECT_THROW(query->Open(), EDatabaseError);
}

TEST_F(VexZeosTest, FailedOpenWithoutHandlerShowsMessageBox) {
  MessageBoxCapture box;
  wrapper.SetOnErrorMessage({});
  driver.Settings().Port = 1;
  wrapper.SetConnected(true);
  EXPECT_EQ(box.shown.size(), 1u);
}

TEST_F(VexZeosTest, QueriesRunThroughTheNeutralInterface) {
  auto query = wrapper.CreateQuery(nullptr);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->Connection(), &wrapper);
  // The parameter is written ":FROM" and set as "from", and fields are read as "NUM" and "Even":
  // lookups of both ignore case.
  query->SQL() = {"select n as num, n % 2 = 0 as even", "from generate_series(1, 3) n",
                  "where n >= :FROM order by n"};
  query->ParamByName("from").SetAsInteger(2);
  query->Open();
  EXPECT_TRUE(wrapper.Connected()); // the statement opened the connection
  std::vector<std::pair<int, bool>> rows;
  for (; !query->Eof(); query->Next())
    rows.emplace_back(query->FieldByName("NUM").AsInteger(), query->FieldByName("Even").AsBoolean());
  query->Close();
  EXPECT_EQ(rows, (std::vector<std::pair<int, bool>>{{2, true}, {3, false}}));
  // After Close the query has no fields, so a name that worked while it was open now throws.
  EXPECT_THROW(query->FieldByName("num"), EDatabaseError);
}

TEST_F(VexZeosTest, TestConnectInfoNamesThePostgreSQLServer) {
  wrapper.SetDatabaseType(dbPostgreSQL);
  EXPECT_EQ(wrapper.TestConnectInfo(), ""); // not connected
  wrapper.SetConnected(true);
  // rfind with position 0 only checks whether the text starts with "PostgreSQL ".
  EXPECT_EQ(wrapper.TestConnectInfo().rfind("PostgreSQL ", 0), 0u);
}

TEST_F(VexZeosTest, ReconnectAndCreateDatabaseStartFreshSessions) {
  const int first = BackendPid();
  wrapper.ReConnect("UTF8");
  EXPECT_TRUE(wrapper.Connected());
  EXPECT_NE(BackendPid(), first);
  EXPECT_TRUE(wrapper.CreateDatabase());
  // CreateDatabase leaves the wrapper disconnected.
  EXPECT_FALSE(wrapper.Connected());
}

TEST_F(VexZeosTest, WrapperAndItsQueriesForgetARemovedDriverConnection) {
  auto shortLived = std::make_unique<TPqConnection>();
  shortLived->Settings() = driver.Settings();
  wrapper.SetConnection(shortLived.get());
  auto query = wrapper.CreateQuery(nullptr);
  // Destroying the driver clears the wrapper's pointer, and the query made from the wrapper can no
  // longer open.
  shortLived.reset();
  EXPECT_EQ(wrapper.Connection(), nullptr);
  EXPECT_FALSE(wrapper.Connected());
  query->SQL() = {"select 1"};
  EXPECT_THROW(query->Open(), EDatabaseError);
}

} // namespace
