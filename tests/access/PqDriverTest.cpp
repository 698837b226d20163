/*
 * Tests for the PostgreSQL driver, run against a live server. Each PqDriverTest creates its own
 * scratch database and points a closed connection at it. It binds one query to that connection, so
 * each test starts with no session open. The tests cover opening and ending sessions, session
 * settings, error reports, reading rows, fields and arrays, forward-only cursors, named
 * parameters, the script processor, threads and notices. The PqConnInfo tests need no server: they
 * feed BuildConnInfo's output to libpq's own parser, so they check what libpq would actually read
 * rather than the string's spelling.
 */
#include "access/pqDriver.h"

#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

using namespace vex;
using testsupport::ScratchDatabase;

namespace {

// Returns an empty string for an unset variable. An unset PGPORT therefore reaches atoi as "" and
// gives port 0.
std::string Env(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

// Settings that reach the test cluster: host and port from its environment, the password
// from its password file (libpq reads PGPASSFILE when no password is set).
void PointAt(TPqConnection &connection, const std::string &database) {
  connection.Settings().HostName = Env("PGHOST");
  connection.Settings().Port = std::atoi(Env("PGPORT").c_str());
  connection.Settings().User = Env("PGUSER");
  connection.Settings().Database = database;
}

// Parses with PQconninfoParse and keeps only the options that carry a value, keyed by libpq's
// keyword names. When parsing fails, the EXPECT records the failure, the loop sees a null list,
// and the map comes back empty.
std::map<std::string, std::string> ParseConnInfo(const std::string &connInfo) {
  char *error = nullptr;
  PQconninfoOption *options = PQconninfoParse(connInfo.c_str(), &error);
  EXPECT_NE(options, nullptr) << (error ? error : "");
  std::map<std::string, std::string> values;
  for (PQconninfoOption *o = options; o && o->keyword; ++o)
    if (o->val)
      values[o->keyword] = o->val;
  PQconninfoFree(options);
  return values;
}

class PqDriverTest : public ::testing::Test {
protected:
  // The scratch database must exist before PointAt, which needs its name. The query is only bound,
  // not opened, so Connected() is still false when a test begins.
  void SetUp() override {
    KELM_REQUIRE_SERVER();
    db = std::make_unique<ScratchDatabase>("drv");
    PointAt(connection, db->Name());
    query.SetConnection(&connection);
  }

  // Replaces the whole SQL text with the single line. Open on a closed connection opens the
  // connection first, as the first test checks.
  void OpenQuery(const std::string &sql) {
    query.SQL() = {sql};
    query.Open();
  }

  std::unique_ptr<ScratchDatabase> db;
  TPqConnection connection;
  TPqQuery query;
};

// ---------------------------------------------------------------------------------------
// Opening and closing

TEST_F(PqDriverTest, StatementOnClosedConnectionOpensItAndCloseReopens) {
  EXPECT_FALSE(connection.Connected());
  // The alias is db, yet "DB" finds it, so field lookup ignores case.
  OpenQuery("select current_database() as db, pg_backend_pid() as pid");
  EXPECT_TRUE(connection.Connected());
  EXPECT_EQ(query.FieldByName("DB").AsString(), db->Name());
  const int firstSession = query.FieldByName("pid").AsInteger();

  // Disconnect followed by Connect must start a new backend, so the pid read afterwards differs
  // from firstSession.
  connection.Disconnect();
  EXPECT_FALSE(connection.Connected());
  connection.Connect();
  EXPECT_TRUE(connection.Connected());
  OpenQuery("select pg_backend_pid() as pid");
  EXPECT_NE(query.FieldByName("pid").AsInteger(), firstSession);
}

TEST_F(PqDriverTest, SessionSpeaksUtf8) {
  // The non-ASCII literal comes back unchanged only because the session runs in UTF8, which
  // BuildConnInfo requests (see EveryValueStaysOneValue).
  OpenQuery("select current_setting('client_encoding') as enc, 'Cập nhật' as txt");
  EXPECT_EQ(query.FieldByName("enc").AsString(), "UTF8");
  EXPECT_EQ(query.FieldByName("txt").AsString(), "Cập nhật");
}

// The statement timeout applies to sessions opened afterwards and keeps what the
// connection string's own options say.
TEST_F(PqDriverTest, StatementTimeoutIsASettingOfNewSessions) {
  // The string's own options set search_path. The expected "7s" together with "pg_catalog" shows
  // the timeout is added without dropping those options. Disconnect makes the next query open a
  // session that carries the new settings.
  connection.Settings().ConnectionString += " options='-c search_path=pg_catalog'";
  connection.Settings().StatementTimeout = 7;
  connection.Disconnect();
  OpenQuery("select current_setting('statement_timeout') as st, current_setting('search_path') as sp");
  EXPECT_EQ(query.FieldByName("st").AsString(), "7s");
  EXPECT_EQ(query.FieldByName("sp").AsString(), "pg_catalog");
}

// The lock timeout, like the statement timeout, is a setting of the sessions opened from
// then on.
TEST_F(PqDriverTest, LockTimeoutIsASettingOfNewSessions) {
  connection.Settings().StatementTimeout = 7;
  connection.Settings().LockTimeout = 3;
  connection.Disconnect();
  OpenQuery("select current_setting('statement_timeout') as st, current_setting('lock_timeout') as lt");
  EXPECT_EQ(query.FieldByName("st").AsString(), "7s");
  EXPECT_EQ(query.FieldByName("lt").AsString(), "3s");
}

// A session that the server ends is reported in the server's own words, whether it was
// ended while a statement ran, between statements or inside a transaction; the next
// statement opens a fresh session.
TEST_F(PqDriverTest, SessionEndedByTheServerReportsTheServersReason) {
  // Variant 0 terminates the backend about 300 ms into pg_sleep(10), while the statement runs.
  // Variant 1 terminates it between statements. Variant 2 terminates it inside a read-only
  // snapshot transaction. In variants 1 and 2 the killer is joined before the statement, so the
  // session is already gone when the statement runs.
  for (const int variant : {0, 1, 2}) {
    SCOPED_TRACE(variant);
    OpenQuery("select pg_backend_pid() as pid");
    const std::string pid = query.FieldByName("pid").AsString();
    query.Close();
    if (variant == 2)
      connection.StartTransaction(TPqTransactionKind::ReadOnlySnapshot);
    std::thread killer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(variant == 0 ? 300 : 0));
      testsupport::ExecOnMaintenance("select pg_terminate_backend(" + pid + ")");
    });
    if (variant != 0)
      killer.join();
    try {
      connection.ExecuteDirect(variant == 0 ? "select pg_sleep(10)" : "select 1");
      ADD_FAILURE() << "a statement on an ended session succeeded";
    } catch (const EDatabaseError &error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("terminating connection due to administrator command"), std::string::npos)
          << message;
      // The message must be the server's termination text, not a complaint about client encoding.
      EXPECT_EQ(message.find("client encoding"), std::string::npos) << message;
    }
    // Variant 0 was not joined earlier, and destroying a joinable std::thread calls
    // std::terminate, so it is joined here.
    if (killer.joinable())
      killer.join();
    // Clears the transaction that variant 2 left behind before the next session is opened.
    connection.Rollback();
    OpenQuery("select 1 as one");
    EXPECT_EQ(query.FieldByName("one").AsString(), "1");
    query.Close();
  }
}

TEST_F(PqDriverTest, FailedOpenRaisesServerReasonWithoutPassword) {
  const std::string password = "Sup3r-S3cret-pw";
  connection.Settings().Password = password;
  connection.Settings().Port = 1; // nothing listens there
  try {
    connection.Connect();
    FAIL() << "connecting to a closed port succeeded";
  } catch (const EDatabaseError &error) {
    const std::string message = error.what();
    EXPECT_FALSE(message.empty());
    // The password must not appear in the error text, even though the connection attempt carried
    // it.
    EXPECT_EQ(message.find(password), std::string::npos) << message;
  }
  EXPECT_FALSE(connection.Connected());
}

TEST_F(PqDriverTest, BadConnectionStringIsReportedWithoutItsSecrets) {
  // The unclosed bracket makes the URI malformed, so parsing fails. The error must not echo the
  // password embedded in it.
  connection.Settings().ConnectionString = "postgresql://u:Hidden-Pw-77@[::1/db";
  try {
    connection.Connect();
    FAIL() << "a malformed URI was accepted";
  } catch (const EDatabaseError &error) {
    EXPECT_EQ(std::string(error.what()).find("Hidden-Pw-77"), std::string::npos) << error.what();
  }
}

TEST(PqConnInfo, EveryValueStaysOneValue) {
  TPqConnection connection;
  connection.Settings().HostName = "db.example";
  // Each value contains quotes, backslashes or spaces that would end the value early if they were
  // copied unescaped. The parsed map must return them exactly and contain no injected host or
  // sslmode key.
  connection.Settings().Database = "x' host='evil";
  connection.Settings().User = "u\\' sslmode='disable";
  connection.Settings().Password = "p w'\\";
  const auto values = ParseConnInfo(connection.BuildConnInfo());
  EXPECT_EQ(values.at("host"), "db.example");
  EXPECT_EQ(values.at("dbname"), "x' host='evil");
  EXPECT_EQ(values.at("user"), "u\\' sslmode='disable");
  EXPECT_EQ(values.at("password"), "p w'\\");
  // client_encoding is always added, even though the settings set no encoding.
  EXPECT_EQ(values.at("client_encoding"), "UTF8");
  EXPECT_EQ(values.count("sslmode"), 0u);
}

TEST(PqConnInfo, SettingsOverrideTheConnectionString) {
  TPqConnection connection;
  // The URI supplies host, port, user and connect_timeout. The Database setting "second" replaces
  // the URI's "first", while the values not set in Settings survive.
  connection.Settings().ConnectionString = "postgresql://alice@h1:5433/first?connect_timeout=7";
  connection.Settings().Database = "second";
  const auto values = ParseConnInfo(connection.BuildConnInfo());
  EXPECT_EQ(values.at("host"), "h1");
  EXPECT_EQ(values.at("port"), "5433");
  EXPECT_EQ(values.at("user"), "alice");
  EXPECT_EQ(values.at("dbname"), "second");
  EXPECT_EQ(values.at("connect_timeout"), "7");
}

TEST_F(PqDriverTest, ConnectsThroughUriAndWithQuotedPassword) {
  const std::string role = db->Name() + "_login";
  const std::string password = "p'w \\x";
  // In SQL the literal doubles the quote, so the role's password is p'w \x, the same as the C++
  // string above. Logging in with it shows the quoted password reaches libpq intact.
  db->Exec("create role " + role + " login password 'p''w \\x'");
  struct DropRole {
    std::string role;
    // Roles belong to the whole cluster, not to the scratch database, so they are dropped through
    // the maintenance connection. The destructor runs even when an assertion fails.
    ~DropRole() { testsupport::ExecOnMaintenance("drop role if exists " + role); }
  } dropRole{role};

  TPqConnection viaUri;
  viaUri.Settings().ConnectionString =
      "postgresql://" + Env("PGHOST") + ":" + Env("PGPORT") + "/" + db->Name();
  viaUri.Settings().User = role;
  viaUri.Settings().Password = password;
  TPqQuery who;
  who.SetConnection(&viaUri);
  who.SQL() = {"select current_user as u, current_database() as d"};
  who.Open();
  EXPECT_EQ(who.FieldByName("u").AsString(), role);
  EXPECT_EQ(who.FieldByName("d").AsString(), db->Name());
}

// ---------------------------------------------------------------------------------------
// Rows and fields

TEST_F(PqDriverTest, WalksRowsAndReadsTypedFieldsByAnyCase) {
  // 4000000000 is too large for a 32-bit int. AsLargeInt returns it exactly. AsInteger returns the
  // wrapped value, which the unsigned cast turns back into 4000000000. The null column reads as 0
  // through AsInteger.
  OpenQuery("select * from (values (1, 't'::bool, 'a', 4000000000::oid, null::int),"
            " (2, false, 'b', 1, 5)) v(typ, flag, name, oid, maybe) order by typ");
  ASSERT_EQ(query.RecordCount(), 2);
  EXPECT_FALSE(query.Eof());
  EXPECT_EQ(query.FieldByName("TYP").AsInteger(), 1);
  EXPECT_TRUE(query.FieldByName("Flag").AsBoolean());
  EXPECT_EQ(query.FieldByName("NAME").AsString(), "a");
  EXPECT_EQ(query.FieldByName("OID").AsLargeInt(), 4000000000LL);
  EXPECT_EQ(static_cast<unsigned>(query.FieldByName("OID").AsInteger()), 4000000000u);
  EXPECT_TRUE(query.FieldByName("maybe").IsNull());
  EXPECT_EQ(query.FieldByName("maybe").AsInteger(), 0);

  query.Next();
  EXPECT_FALSE(query.Eof());
  EXPECT_EQ(query.FieldByName("typ").AsInteger(), 2);
  EXPECT_FALSE(query.FieldByName("flag").AsBoolean());
  EXPECT_EQ(query.FieldByName("maybe").AsInteger(), 5);

  // Next past the second row sets Eof. First then returns to row 1, so a default (not
  // forward-only) query keeps all its rows.
  query.Next();
  EXPECT_TRUE(query.Eof());
  query.First();
  EXPECT_EQ(query.FieldByName("typ").AsInteger(), 1);
  query.Close();
  EXPECT_FALSE(query.Active());
}

TEST_F(PqDriverTest, UnknownFieldAndBadConversionRaise) {
  OpenQuery("select 'x' as word");
  EXPECT_THROW(query.FieldByName("nope"), EDatabaseError);
  EXPECT_THROW(query.FieldByName("word").AsInteger(), EDatabaseError);
  EXPECT_THROW(query.FieldByName("word").AsBoolean(), EDatabaseError);
}

TEST_F(PqDriverTest, ArraysReadAsTheirElements) {
  // A null element reads as "". Quoted elements lose their escaping. The quoted string 'NULL'
  // stays text. The [0:1] bounds are ignored. An empty array and a null array both give an empty
  // vector.
  OpenQuery("select array['a', 'b c', null, 'd\"e', 'f\\g', '', '{x,y}', 'NULL']::text[] as items,"
            " '{}'::text[] as empty, null::text[] as nothing, '[0:1]={p,q}'::text[] as bounded");
  EXPECT_EQ(query.FieldByName("items").AsStringArray(),
            (std::vector<std::string>{"a", "b c", "", "d\"e", "f\\g", "", "{x,y}", "NULL"}));
  EXPECT_TRUE(query.FieldByName("empty").AsStringArray().empty());
  EXPECT_TRUE(query.FieldByName("nothing").AsStringArray().empty());
  EXPECT_EQ(query.FieldByName("bounded").AsStringArray(), (std::vector<std::string>{"p", "q"}));
}

// A snapshot sees the database as it was at its first statement, whatever other sessions
// commit meanwhile, and refuses changes.
TEST_F(PqDriverTest, ReadOnlySnapshotSeesOneStateAndChangesNothing) {
  db->Exec("create table t (x integer)");
  connection.StartTransaction(TPqTransactionKind::ReadOnlySnapshot);
  OpenQuery("select count(*) as n from pg_catalog.pg_class where relname in ('t', 'u')");
  EXPECT_EQ(query.FieldByName("n").AsInteger(), 1);
  // db->Exec runs in another session and commits table u after the snapshot's first statement, so
  // the count stays at 1. Only after Rollback does a new statement see 2.
  db->Exec("create table u (x integer)");
  OpenQuery("select count(*) as n from pg_catalog.pg_class where relname in ('t', 'u')");
  EXPECT_EQ(query.FieldByName("n").AsInteger(), 1);
  query.SQL() = {"insert into t values (1)"};
  EXPECT_THROW(query.ExecSQL(), EDatabaseError);
  connection.Rollback();
  EXPECT_FALSE(connection.InTransaction());
  OpenQuery("select count(*) as n from pg_catalog.pg_class where relname in ('t', 'u')");
  EXPECT_EQ(query.FieldByName("n").AsInteger(), 2);
}

// Inside a transaction a forward-only query walks a result larger than a batch through a
// cursor; the cursor is gone once the rows are read.
TEST_F(PqDriverTest, ForwardOnlyQueryWalksEveryRowInBatches) {
  for (const bool inTransaction : {true, false}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "auto-commit");
    if (inTransaction)
      connection.StartTransaction(TPqTransactionKind::ReadOnlySnapshot);
    query.SetForwardOnly(true);
    // 4500 rows must cross at least one batch boundary. The expected sum is 4500*4501/2 =
    // 10127250.
    OpenQuery("select n, 'row ' || n as label from generate_series(1, 4500) n");
    std::int64_t count = 0, sum = 0;
    for (; !query.Eof(); query.Next()) {
      ++count;
      sum += query.FieldByName("n").AsLargeInt();
      ASSERT_EQ(query.FieldByName("label").AsString(), "row " + std::to_string(count));
    }
    EXPECT_EQ(count, 4500);
    EXPECT_EQ(sum, 4500LL * 4501 / 2);
    EXPECT_EQ(query.FieldByName("n").AsInteger(), 4500); // the last row stays current
    // Forward-only is switched off so the pg_cursors check does not run through a cursor of its
    // own.
    query.SetForwardOnly(false);
    OpenQuery("select count(*) as open_cursors from pg_catalog.pg_cursors");
    EXPECT_EQ(query.FieldByName("open_cursors").AsInteger(), 0);
    query.Close();
    if (inTransaction)
      connection.Rollback();
  }
}

// A cursor's next batch is on its way while its rows are read: another query (and another
// cursor) in between finds the session free, and every cursor reads its own rows in order.
// A query without a cursor reads all its rows at once, however many.
TEST_F(PqDriverTest, CursorsReadInTurnEachGetTheirOwnBatches) {
  connection.StartTransaction(TPqTransactionKind::ReadOnlySnapshot);
  TPqQuery other;
  other.SetConnection(&connection);
  // other yields the negated numbers, so a row read by the wrong cursor would fail the check.
  // query has 6000 rows and other has 4000, so other reaches Eof first.
  for (TPqQuery *cursor : {&query, &other}) {
    cursor->SetForwardOnly(true);
    cursor->SQL() = {cursor == &query ? "select n from generate_series(1, 6000) n"
                                      : "select -n as n from generate_series(1, 4000) n"};
    cursor->Open();
  }
  std::int64_t expected = 1;
  for (; !query.Eof(); query.Next(), ++expected) {
    ASSERT_EQ(query.FieldByName("n").AsLargeInt(), expected);
    if (!other.Eof()) {
      ASSERT_EQ(other.FieldByName("n").AsLargeInt(), -expected);
      other.Next();
    }
    // At rows 1999, 3998 and 5997, a plain query of 2500 rows runs between cursor reads. count(*)
    // over () gives 2500 on every row.
    if (expected % 1999 == 0) {
      TPqQuery plain;
      plain.SetConnection(&connection);
      plain.SQL() = {"select count(*) over () as n from generate_series(1, 2500)"};
      plain.Open(); // no cursor: all its rows at once
      ASSERT_EQ(plain.RecordCount(), 2500);
      ASSERT_EQ(plain.FieldByName("n").AsInteger(), 2500);
    }
  }
  EXPECT_EQ(expected, 6001);
  EXPECT_TRUE(other.Eof());
  connection.Rollback();
}

// A batch that fails on its way fails whatever runs next, with the cursor's statement, and
// the transaction does not commit.
TEST_F(PqDriverTest, BatchThatFailsOnItsWayIsReported) {
  // The division fails at n = 2500. OpenQuery sits outside the try, so the rows read at open must
  // end before that row. The error then comes either from reading on or from the next statement,
  // and it names the cursor's text, not "select 1".
  const std::string failing = "select 1 / (2500 - n) as n from generate_series(1, 3000) n";
  for (const bool readOn : {true, false}) {
    SCOPED_TRACE(readOn ? "reading on" : "another statement");
    connection.StartTransaction(TPqTransactionKind::ReadOnlySnapshot);
    query.SetForwardOnly(true);
    OpenQuery(failing);
    try {
      if (readOn)
        while (!query.Eof())
          query.Next();
      else
        connection.ExecuteDirect("select 1");
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &error) {
      EXPECT_NE(std::string(error.what()).find("division by zero"), std::string::npos) << error.what();
      EXPECT_EQ(error.Statement(), failing);
    }
    // After the failure the transaction can only fail to commit, and it is no longer open
    // afterwards.
    EXPECT_THROW(connection.Commit(), EDatabaseError);
    EXPECT_FALSE(connection.InTransaction());
    query.Close();
  }
}

// The cursor is declared and read in one round trip: a text that ends in a comment or a
// semicolon still reads its rows.
TEST_F(PqDriverTest, ForwardOnlyQueryReadsTextsEndingInCommentsOrSemicolons) {
  connection.StartTransaction(TPqTransactionKind::ReadOnlySnapshot);
  query.SetForwardOnly(true);
  // A trailing line comment, a semicolon, a block comment, and semicolons inside a literal must
  // all survive being wrapped into a cursor declaration that is fetched in the same round trip.
  for (const char *text : {"select 7 as n -- the last line is a comment", "select 7 as n;", "select 7 as n\n/* c */",
                           "select 7 as n where 'x;' <> ';'"}) {
    SCOPED_TRACE(text);
    OpenQuery(text);
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldByName("n").AsInteger(), 7);
  }
  connection.Rollback();
}

// A cursor still open when its transaction ends is gone with it: closing its query later
// does not disturb the next transaction.
TEST_F(PqDriverTest, CursorOfAnEndedTransactionLeavesTheNextAlone) {
  connection.StartTransaction(TPqTransactionKind::ReadOnlySnapshot);
  query.SetForwardOnly(true);
  OpenQuery("select n from generate_series(1, 4500) n");
  // The commit ends the transaction while the cursor still holds unread rows. The Close below,
  // inside the next transaction, must not touch that transaction.
  connection.Commit();
  connection.StartTransaction(TPqTransactionKind::ReadOnlySnapshot);
  query.Close();
  query.SetForwardOnly(false);
  OpenQuery("select count(*) as open_cursors from pg_catalog.pg_cursors");
  EXPECT_EQ(query.FieldByName("open_cursors").AsInteger(), 0);
  connection.Rollback();
}

// A session is untouched while it has run nothing and its settings still open it as it is.
TEST_F(PqDriverTest, SessionIsUntouchedUntilItRunsOrItsSettingsChange) {
  EXPECT_FALSE(connection.Untouched());
  connection.Connect();
  EXPECT_TRUE(connection.Untouched());
  // Setting StatementTimeout back to 0 makes the session untouched again. Untouched therefore
  // compares the current settings with those the session was opened with, rather than noting that
  // a change happened.
  connection.Settings().StatementTimeout = 9;
  EXPECT_FALSE(connection.Untouched());
  connection.Settings().StatementTimeout = 0;
  EXPECT_TRUE(connection.Untouched());
  OpenQuery("select 1 as n");
  EXPECT_FALSE(connection.Untouched());
  connection.Disconnect();
  connection.Connect();
  connection.StartTransaction();
  EXPECT_FALSE(connection.Untouched());
  connection.Rollback();
}

TEST_F(PqDriverTest, EmptyResultIsEofAtOnceWithNullFields) {
  // No rows, so Eof is true at once. The field still exists by name and reads as null, and
  // AsString gives "".
  OpenQuery("select 1 as one where false");
  EXPECT_TRUE(query.Eof());
  EXPECT_TRUE(query.FieldByName("one").IsNull());
  EXPECT_EQ(query.FieldByName("one").AsString(), "");
}

TEST_F(PqDriverTest, StatementErrorCarriesServerTextAndStatement) {
  try {
    OpenQuery("select * from no_such_table");
    FAIL() << "the query ran";
  } catch (const EDatabaseError &error) {
    EXPECT_NE(std::string(error.what()).find("no_such_table"), std::string::npos) << error.what();
    // 42P01 is PostgreSQL's SQLSTATE for an undefined table.
    EXPECT_EQ(error.SqlState(), "42P01");
    EXPECT_EQ(error.Statement(), "select * from no_such_table");
  }
  OpenQuery("select 1 as ok"); // the session survives the error
  EXPECT_EQ(query.FieldByName("ok").AsInteger(), 1);
}

// ---------------------------------------------------------------------------------------
// Parameters

TEST_F(PqDriverTest, NamedParametersAreBoundNotSpliced) {
  // The connection is still closed here. ExecuteDirect opens it, as Open does.
  connection.ExecuteDirect("create table t(id int, name text)");
  const std::string hostile = "x'); drop table t; --";
  query.SQL() = {"insert into t(id, name) values (:ID, :name)"};
  // :ID is set through "id" and :name through "NAME", so parameter names ignore case.
  query.ParamByName("id").SetAsInteger(7);
  query.ParamByName("NAME").SetAsString(hostile);
  query.ExecSQL();

  // :Name and :name are one parameter. :tag is followed by the ::text cast, and clearing it sends
  // null. The select finding the hostile row also shows table t survived the insert.
  query.SQL() = {"select id, name, :tag::text as tag from t", "where name = :Name and id = :id"};
  query.ParamByName("name").SetAsString(hostile);
  query.ParamByName("id").SetAsInteger(7);
  query.ParamByName("tag").Clear();
  query.Open();
  ASSERT_EQ(query.RecordCount(), 1);
  EXPECT_EQ(query.FieldByName("name").AsString(), hostile);
  EXPECT_TRUE(query.FieldByName("tag").IsNull());
  EXPECT_THROW(query.ParamByName("missing"), EDatabaseError);
}

TEST_F(PqDriverTest, ParamCheckOffSendsTextUnchanged) {
  query.SetParamCheck(false);
  // With ParamCheck off, ':notparam' inside the literal is not taken as a parameter, so Params
  // stays empty. Both statements go to the server as one text.
  query.SQL() = {"create table a(x int);", "create table b(y text default ':notparam');"};
  query.ExecSQL();
  EXPECT_EQ(query.Params().Count(), 0u);
  EXPECT_EQ(db->Scalar("select count(*) from pg_tables where tablename in ('a','b')"), "2");
}

// ---------------------------------------------------------------------------------------
// Script processor

class PqScriptTest : public PqDriverTest {
protected:
  void SetUp() override {
    PqDriverTest::SetUp();
    // The base SetUp may skip the test, and then no database exists to run a script against.
    if (IsSkipped())
      return;
    script.SetConnection(&connection);
  }
  TPqScriptProcessor script;
};

TEST_F(PqScriptTest, RunsEveryStatementOfARealisticScript) {
  // Splits into four statements. The table name holds a semicolon inside quotes. The function body
  // between $$ marks has semicolons and a comment. The insert's strings and its trailing comment
  // hold semicolons. The view's terminator stands on its own line. The comment-only lines form no
  // statement. f() returns 1 and v has 2 rows, giving 3.
  script.Script() = {
      "/* Tables */",
      "CREATE TABLE \"odd;name\" (id int, note text);",
      "",
      "CREATE FUNCTION f() RETURNS int AS $$",
      "BEGIN",
      "  RETURN 1; -- inside the body",
      "END;",
      "$$ LANGUAGE plpgsql;",
      "",
      "INSERT INTO \"odd;name\" VALUES (1, 'a;b'), (2, E'it\\'s; fine'); -- trailing; comment",
      "CREATE VIEW v AS SELECT id FROM \"odd;name\"",
      ";",
      "/* last; comment */",
  };
  EXPECT_EQ(script.Statements().size(), 4u);
  script.Execute();
  EXPECT_EQ(db->Scalar("select string_agg(note, '|' order by id) from \"odd;name\""),
            "a;b|it's; fine");
  EXPECT_EQ(db->Scalar("select f() + (select count(*) from v)"), "3");
}

TEST_F(PqScriptTest, FirstFailureRaisesWithStatementAndServerText) {
  // Each statement runs on its own, so table one stays after the failure and table three is never
  // created. Both the message and Statement() show the statement without its semicolon.
  script.Script() = {"create table one(x int);", "insert into missing values (1);",
                     "create table three(x int);"};
  try {
    script.Execute();
    FAIL() << "the failing script succeeded";
  } catch (const EDatabaseError &error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("\"missing\" does not exist"), std::string::npos) << message;
    EXPECT_NE(message.find("insert into missing values (1)"), std::string::npos) << message;
    EXPECT_EQ(error.Statement(), "insert into missing values (1)");
  }
  // Statement by statement: what ran before the failure stays, nothing after it runs.
  EXPECT_EQ(db->Scalar("select count(*) from pg_tables where tablename = 'one'"), "1");
  EXPECT_EQ(db->Scalar("select count(*) from pg_tables where tablename = 'three'"), "0");
}

TEST_F(PqScriptTest, SingleTransactionIsAllOrNothing) {
  // In a single transaction, the failing third statement also undoes the create table. Removing
  // that statement with pop_back lets the rerun commit its one row.
  script.SetSingleTransaction(true);
  script.Script() = {"create table one(x int);", "insert into one values (1);",
                     "insert into one values ('not a number');"};
  EXPECT_THROW(script.Execute(), EDatabaseError);
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(db->Scalar("select count(*) from pg_tables where tablename = 'one'"), "0");

  script.Script().pop_back();
  script.Execute();
  EXPECT_EQ(db->Scalar("select count(*) from one"), "1");
}

TEST_F(PqScriptTest, EmptyScriptTouchesNothing) {
  // Only blank and comment lines remain, so there are no statements and the connection is never
  // opened.
  script.Script() = {"", "-- nothing to do;", "/* ; */"};
  script.Execute();
  EXPECT_FALSE(connection.Connected());
}

// ---------------------------------------------------------------------------------------
// Threads and notices

TEST_F(PqDriverTest, ServesWorkerThreadsOneAtATime) {
  connection.ExecuteDirect("create table hits(worker int, n int)");
  // Each worker uses its own query on the shared connection. 100 distinct (worker, n) pairs show
  // that every one of the 2 x 50 inserts ran exactly once.
  auto work = [this](int worker) {
    TPqQuery insert;
    insert.SetConnection(&connection);
    insert.SQL() = {"insert into hits values (:w, :n)"};
    for (int n = 0; n < 50; ++n) {
      insert.ParamByName("w").SetAsInteger(worker);
      insert.ParamByName("n").SetAsInteger(n);
      insert.ExecSQL();
    }
  };
  // Closed again, so the two threads race to open the session through their first statements.
  connection.Disconnect(); // the first worker statement opens it
  std::thread first(work, 1);
  std::thread second(work, 2);
  first.join();
  second.join();
  EXPECT_EQ(db->Scalar("select count(distinct (worker, n)) from hits"), "100");
}

TEST_F(PqDriverTest, ServerNoticesReachTheHandler) {
  std::vector<std::string> notices;
  connection.OnNotice = [&](const std::string &text) { notices.push_back(text); };
  // The server fills in % before sending the notice, so the handler receives "hello from server".
  connection.ExecuteDirect("do $$ begin raise notice 'hello from %', 'server'; end $$");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("hello from server"), std::string::npos);
}

TEST_F(PqDriverTest, QueryForgetsAConnectionThatGoesAway) {
  auto shortLived = std::make_unique<TPqConnection>();
  PointAt(*shortLived, db->Name());
  TPqQuery orphan;
  orphan.SetConnection(shortLived.get());
  orphan.SQL() = {"select 1 as one"};
  orphan.Open();
  // Destroying the connection must clear the query's reference to it and close the query. Open
  // then raises EDatabaseError instead of using the destroyed connection.
  shortLived.reset();
  EXPECT_EQ(orphan.Connection(), nullptr);
  EXPECT_FALSE(orphan.Active());
  EXPECT_THROW(orphan.Open(), EDatabaseError);
}

} // namespace
