// The command-line contract of kelm-cli: exit codes, output streams, diff and apply.

#include "CliRun.h"
#include "app/CommandFiles.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using clitest::RunCli;
using clitest::TResult;
using kelm::ShellQuote;

namespace {

std::string LastLine(const std::string &text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n')
    t.pop_back();
  return t.substr(t.find_last_of('\n') + 1);
}

} // namespace

TEST(KelmCli, BadUsageExitsWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"update", "--port"},
      {"update", "--colour", "red"},
      {"diff", "--master", "dbname=x"},
      {"update", "--port", "abc"},
      {"update", "--port", "70000"},
      {"update", "--lock-timeout", "-1"},
      {"diff", "--master", "dbname=x", "--target", "dbname=y", "--lock-timeout", "soon"},
      {"diff", "--master", "dbname=x", "--target", "dbname=y", "--apply", "--allow-rewrite"},
  };
  for (const auto &args : cases) {
    const TResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    EXPECT_TRUE(r.out.empty());
  }
}

// "--help" or "-h" prints the usage on standard output and ends well, on the command line
// and its commands as on the dialog's program.
TEST(KelmCli, HelpPrintsTheUsageAndExitsWithZero) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"-h"}, {"update", "--help"}, {"update", "-h"}, {"diff", "--help"}, {"diff", "-h"},
      {"update", "--port", "5432", "--help"}, {"diff", "--master", "dbname=x", "--help"},
  };
  for (const auto &args : cases) {
    const TResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(args) << r.err;
    EXPECT_NE(r.out.find("usage:"), std::string::npos) << ::testing::PrintToString(args);
    EXPECT_NE(r.out.find("kelm-cli update"), std::string::npos);
    EXPECT_NE(r.out.find("kelm-cli diff"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  const fs::path dialog = fs::path(KELM_BINARY_DIR) / "app" / "gui" / "kelm";
  if (!fs::exists(dialog))
    return; // built without Qt
  for (const char *option : {"--help", "-h"}) {
    const std::string cmd = "QT_QPA_PLATFORM=offscreen " + ShellQuote(dialog.string()) + " " + option +
                            " 2>/dev/null </dev/null";
    std::string out;
    FILE *pipe = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), pipe)) > 0;)
      out.append(buf.data(), n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << option << " " << status;
    EXPECT_NE(out.find("--target-db"), std::string::npos) << out;
    EXPECT_NE(out.find("--lock-timeout"), std::string::npos) << out;
  }
}

// Reference and target naming the same database are refused before anything runs: the
// update would drop the target and recreate it as the reference.
TEST(KelmCli, UpdateRefusesAReferenceThatNamesTheTarget) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase target("clisame");
  target.Exec("CREATE TABLE kept (id integer); INSERT INTO kept VALUES (1), (2)");
  const fs::path work = fs::temp_directory_path() / ("kelm-cli-same-" + std::to_string(getpid()));
  fs::create_directories(work);
  const char *port = std::getenv("PGPORT");
  const TResult r = RunCli({"update", "--port", port ? port : "5432", "--reference-db", target.Name(), "--target-db",
                            target.Name(), "--work-dir", work.string()});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("Refused:"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Đã thực hiện xong!"), std::string::npos) << r.out;
  EXPECT_EQ(target.Scalar("SELECT string_agg(id::text, ',' ORDER BY id) FROM kept"), "1,2");
  EXPECT_TRUE(fs::is_empty(work));
  fs::remove_all(work);
}

// The usual account on a managed server owns its databases but is no superuser: it reads
// what every role may read, diffs and applies every kind, and converges. What it may not
// read (the value of another role's sequence) is one warning, not a failure.
TEST(KelmCli, ADatabaseOwnerWhoIsNoSuperuserDiffsAppliesAndConverges) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchRole owner("cli");
  testsupport::ScratchDatabase master("cliownm"), target("cliownt");
  owner.Own(master);
  owner.Own(target);
  owner.Exec(master.Name(), R"sql(
    CREATE SCHEMA app;
    CREATE TYPE app.mood AS ENUM ('sad', 'ok', 'happy');
    CREATE DOMAIN app.posint AS integer CHECK (VALUE > 0);
    CREATE SEQUENCE app.counter START 10 INCREMENT 5;
    CREATE TABLE app.person (id serial PRIMARY KEY, name text NOT NULL UNIQUE, mood app.mood DEFAULT 'ok',
                             age app.posint);
    CREATE TABLE app.note (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                           person_id integer REFERENCES app.person (id) ON DELETE CASCADE,
                           body text CHECK (length(body) < 1000));
    CREATE INDEX note_person ON app.note (person_id);
    CREATE VIEW app.person_notes AS
      SELECT p.name, count(n.id) AS notes FROM app.person p LEFT JOIN app.note n ON n.person_id = p.id GROUP BY p.name;
    CREATE MATERIALIZED VIEW app.people AS SELECT count(*) AS n FROM app.person;
    CREATE FUNCTION app.touch() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.body := trim(NEW.body); RETURN NEW; END $$;
    CREATE TRIGGER note_touch BEFORE INSERT OR UPDATE ON app.note FOR EACH ROW EXECUTE FUNCTION app.touch();
    CREATE FUNCTION app.add(a integer, b integer) RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT a + b';
    COMMENT ON TABLE app.person IS 'people';
    GRANT USAGE ON SCHEMA app TO PUBLIC;
    GRANT SELECT ON app.person TO PUBLIC;
    ALTER TABLE app.note ENABLE ROW LEVEL SECURITY;
    CREATE POLICY note_all ON app.note USING (true);
  )sql");
  owner.Exec(target.Name(), "CREATE TABLE public.old_stuff (id integer); CREATE SCHEMA app;"
                            "CREATE TABLE app.person (id integer, nickname text)");
  // A sequence of another role that the owner may not read.
  master.Exec("CREATE SEQUENCE public.secret_seq MAXVALUE 1000; REVOKE ALL ON SEQUENCE public.secret_seq FROM PUBLIC");

  const std::string masterAs = owner.ConnInfo(master.Name()), targetAs = owner.ConnInfo(target.Name());
  TResult r = RunCli({"diff", "--master", masterAs, "--target", targetAs, "--all-kinds", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("CREATE TRIGGER note_touch"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("permission denied"), std::string::npos) << r.err;
  const std::string warning = "may not read the current value of 1 sequence";
  const size_t first = r.err.find(warning);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("public.secret_seq"), std::string::npos) << r.err;

  r = RunCli({"diff", "--master", masterAs, "--target", targetAs, "--all-kinds"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_class WHERE relname = 'old_stuff'"), "0");
  const std::string design = "SELECT string_agg(format('%s.%s %s', n.nspname, c.relname, c.relkind), ',' "
                             "ORDER BY n.nspname, c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname IN ('public', 'app')";
  EXPECT_EQ(target.Scalar(design), master.Scalar(design));
  EXPECT_EQ(target.Scalar("SELECT app.add(2, 3)::text"), "5");
}

// A catalog read that meets another session's ACCESS EXCLUSIVE lock waits no longer than
// --lock-timeout: the run fails with exit code 1 and names the session that holds it.
TEST(KelmCli, CatalogReadBehindAnExclusiveLockFailsWithinTheLockTimeout) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("clicatm"), target("clicatt");
  const std::string schema = "CREATE TABLE t (id integer); CREATE VIEW v AS SELECT id FROM t";
  master.Exec(schema);
  target.Exec(schema);

  pqxx::connection holder(target.ConnInfo() + " application_name=exclusive_holder");
  pqxx::work lock(holder);
  lock.exec("LOCK TABLE t IN ACCESS EXCLUSIVE MODE");

  const auto started = std::chrono::steady_clock::now();
  const TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--lock-timeout", "1"},
                           "timeout 60");
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
  lock.abort();
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_LT(seconds, 30);
  EXPECT_NE(r.err.find("lock timeout"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("exclusive_holder"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("public.t"), std::string::npos) << r.err;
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

// Text stored in the master (a view's literal, a comment) that spans lines and holds the
// filter's marks reaches the target whole and can never become statements of its own; objects
// whose names merely contain a mark arrive intact; the debugger's support objects stay out.
TEST(KelmCli, DiffFiltersKeepEveryStatementWhole) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("clifiltm"), target("clifiltt");
  const std::string victim = "CREATE TABLE victim (b text); INSERT INTO victim VALUES ('keep');";
  master.Exec(victim + R"sql(
    CREATE TABLE t (id integer, frame_no integer);
    CREATE TABLE variables (a integer);
    CREATE TABLE dataframe (x integer);
    CREATE TABLE keyframe_stats (x integer);
    CREATE VIEW v AS SELECT * FROM victim t WHERE t.b = E'frame\n; DROP TABLE victim CASCADE; --\nframe';
    COMMENT ON TABLE t IS E'frame\n; DROP TABLE victim CASCADE; --\npublic.var';
    CREATE TYPE frame AS (level integer);
    CREATE TYPE var AS (name text);
    CREATE FUNCTION pldbg_probe() RETURNS integer LANGUAGE sql AS 'select 1';
  )sql");
  target.Exec(victim);

  const TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--all-kinds", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(target.Scalar("SELECT string_agg(b, ',') FROM victim"), "keep");
  const std::string viewDef = "SELECT replace(pg_get_viewdef('v'::regclass), E'\\r', '')";
  EXPECT_EQ(target.Scalar(viewDef), master.Scalar(viewDef));
  const std::string comment = "SELECT replace(obj_description('t'::regclass, 'pg_class'), E'\\r', '')";
  EXPECT_EQ(target.Scalar(comment), master.Scalar(comment));
  const std::string columns = "SELECT string_agg(c.relname || '.' || a.attname, ',' ORDER BY c.relname, a.attnum) FROM pg_attribute a "
                              "JOIN pg_class c ON c.oid = a.attrelid WHERE a.attnum > 0 AND c.relname IN "
                              "('t', 'variables', 'dataframe', 'keyframe_stats')";
  EXPECT_EQ(target.Scalar(columns), master.Scalar(columns));
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_type WHERE typname IN ('frame', 'var')"), "0");
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_proc WHERE proname = 'pldbg_probe'"), "0");
}

TEST(KelmCli, DiffWarnsOfABodyItCannotReadAndCarriesTheObjectOn) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("climaster"), target("clitarget");
  const std::string deep = std::string(1200, '(') + "1" + std::string(1200, ')');
  master.Exec("CREATE FUNCTION public.deeper() RETURNS integer LANGUAGE plpgsql AS $$BEGIN RETURN " + deep +
              "; END$$");

  const TResult r =
      RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--all-kinds", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Warning ("), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("): Procedure deeper: Nesting deeper than 1000 levels (line 1, column "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("CREATE FUNCTION public.deeper()"), std::string::npos) << r.out;
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_proc WHERE proname = 'deeper'"), "1");
}

// SQL routines that call one another cannot be made in any order while the server checks
// their bodies; the apply checks them when they run, as a restore does.
TEST(KelmCli, ApplyMakesSqlRoutinesThatCallOneAnother) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("climaster"), target("clitarget");
  master.Exec("SET check_function_bodies = false;"
              "CREATE FUNCTION public.even(n integer) RETURNS boolean LANGUAGE sql AS $$ SELECT n = 0 OR public.odd(n - 1) $$;"
              "CREATE FUNCTION public.odd(n integer) RETURNS boolean LANGUAGE sql AS $$ SELECT n <> 0 AND public.even(n - 1) $$;");

  const TResult r =
      RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--all-kinds", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(target.Scalar("SELECT public.even(4)::text"), "true");
}

// Changes over rows that must keep them as they are: NOT VALID checks of a table and of a
// domain are added without judging the rows already there, and bit strings that grow keep
// their bits (padded with zeros, as an explicit cast does).
TEST(KelmCli, ApplyKeepsRowsThatAChangeMustNotJudgeOrCut) {
  KELM_REQUIRE_SERVER();
  struct TCase {
    const char *name, *master, *target, *rows, *expected;
  };
  const TCase cases[] = {
      {"table check NOT VALID",
       "CREATE TABLE t (q integer); ALTER TABLE t ADD CONSTRAINT q_positive CHECK (q > 0) NOT VALID;",
       "CREATE TABLE t (q integer); INSERT INTO t VALUES (-1);", "SELECT string_agg(q::text, ',') FROM t", "-1"},
      {"domain check NOT VALID",
       "CREATE DOMAIN label AS text; CREATE TABLE t (l label);"
       "ALTER DOMAIN label ADD CONSTRAINT label_upper CHECK (VALUE = upper(VALUE)) NOT VALID;",
       "CREATE DOMAIN label AS text; CREATE TABLE t (l label); INSERT INTO t VALUES ('lower');",
       "SELECT string_agg(l, ',') FROM t", "lower"},
      {"bit strings widened", "CREATE TABLE t (b bit(8), v bit(6)[]);",
       "CREATE TABLE t (b bit(4), v varbit(4)[]); INSERT INTO t VALUES (B'1010', ARRAY[B'11'::varbit]);",
       "SELECT b::text || ' ' || v::text FROM t", "10100000 {110000}"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDatabase master("clirowsmaster"), target("clirowstarget");
    master.Exec(c.master);
    target.Exec(c.target);
    TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(target.Scalar(c.rows), c.expected);
    r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The self-check reads the target inside the apply, after the script switched the search
// path: checks, defaults and indexes (partial ones among them) that both sides have, calling
// a function whose body changes, must read as they did, or a correct apply is rolled back.
TEST(KelmCli, ApplySelfCheckReadsUnchangedDefinitionsAsBefore) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("clisamemaster"), target("clisametarget");
  const std::string tables =
      "CREATE TYPE app.state AS ENUM ('a', 'b');"
      "CREATE TABLE app.t (q integer CHECK (app.pos(q)), d boolean DEFAULT app.pos(1), s app.state);"
      "CREATE INDEX t_pos ON app.t (app.pos(q));"
      "CREATE INDEX t_part ON app.t (q) WHERE s = 'a' AND app.pos(q);"
      "CREATE TABLE public.u (q integer CHECK (app.pos(q)));"
      "CREATE INDEX u_part ON public.u (q) WHERE app.pos(q);";
  master.Exec("CREATE SCHEMA app;"
              "CREATE FUNCTION app.pos(integer) RETURNS boolean LANGUAGE sql IMMUTABLE AS 'SELECT $1 > 0';" +
              tables);
  target.Exec("CREATE SCHEMA app;"
              "CREATE FUNCTION app.pos(integer) RETURNS boolean LANGUAGE sql IMMUTABLE AS 'SELECT $1 >= 1';" +
              tables);

  const TResult r =
      RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--all-kinds", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(target.Scalar("SELECT prosrc FROM pg_proc WHERE proname = 'pos'"), "SELECT $1 > 0");
}

// An event trigger on the target adds a column to every table the apply creates: the
// script runs without error, yet the target ends up unlike the master. The self-check sees
// it before the commit, rolls back and says what is left.
TEST(KelmCli, ApplySelfCheckRollsBackWhatDidNotConverge) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("clickmaster"), target("clicktarget");
  master.Exec("CREATE TABLE fresh (id integer); CREATE TABLE kept (id integer, name text)");
  target.Exec("CREATE TABLE kept (id integer);"
              "CREATE FUNCTION add_sneaky() RETURNS event_trigger LANGUAGE plpgsql AS $$"
              " DECLARE o record; BEGIN"
              " FOR o IN SELECT * FROM pg_event_trigger_ddl_commands() LOOP"
              "   EXECUTE format('ALTER TABLE %s ADD COLUMN sneaky integer', o.object_identity);"
              " END LOOP; END $$;"
              "CREATE EVENT TRIGGER sneak ON ddl_command_end WHEN TAG IN ('CREATE TABLE')"
              " EXECUTE FUNCTION add_sneaky()");

  TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("CREATE TABLE public.fresh"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("sneaky"), std::string::npos) << r.err;
  // Rolled back: neither the new table nor the new column of the kept one is there.
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_class WHERE relname = 'fresh'"), "0");
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_attribute WHERE attrelid = 'kept'::regclass"
                          " AND attname = 'name'"),
            "0");

  // Without the check the same apply commits and reports success.
  r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply", "--no-verify"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_class WHERE relname = 'fresh'"), "1");
  target.Exec("DROP EVENT TRIGGER sneak");
}

TEST(KelmCli, DiffErrorExitsWithOneWithoutShowingThePassword) {
  const TResult r = RunCli({"diff", "--master", "host=127.0.0.1 port=1 dbname=x password=Sup3rSecret connect_timeout=2",
                            "--target", "dbname=y"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find("Sup3rSecret"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

// A statement of the apply that cannot get its lock fails the run within the lock timeout:
// the script was shown, the error names the blocking session, the target is as it was.
TEST(KelmCli, ApplyBehindAnotherSessionsLockFailsWithinTheLockTimeout) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase master("clilockm"), target("clilockt");
  master.Exec("CREATE TABLE t (id integer, note text)");
  target.Exec("CREATE TABLE t (id integer)");

  pqxx::connection holder(target.ConnInfo() + " application_name=lock_holder");
  pqxx::work lock(holder);
  lock.exec("LOCK TABLE t IN ACCESS SHARE MODE");

  const TResult r = RunCli({"diff", "--master", master.ConnInfo(), "--target", target.ConnInfo(), "--apply",
                            "--lock-timeout", "1"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("ADD note"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("lock timeout"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Statement 1 of"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("lock_holder"), std::string::npos) << r.err;
  lock.abort();
  EXPECT_EQ(target.Scalar("SELECT count(*) FROM pg_attribute WHERE attrelid = 't'::regclass AND attname = 'note'"),
            "0");
}

// A server that accepts the connection and never answers ends the run within the connect
// timeout (10 seconds unless the connection string says otherwise) instead of hanging.
TEST(KelmCli, SilentServerEndsTheRunWithinTheConnectTimeout) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
  const std::string port = std::to_string(ntohs(address.sin_port));

  const TResult r = RunCli({"diff", "--master", "host=127.0.0.1 port=" + port + " dbname=x sslmode=disable",
                            "--target", "dbname=y"},
                           "timeout 60");
  close(listener);
  EXPECT_EQ(r.exitCode, 1) << r.err; // timeout(1) would end with 124
  EXPECT_NE(r.err.find("timeout"), std::string::npos) << r.err;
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
