// The extraction run against real databases of the test cluster: what an empty database
// yields, progress and log lines, failures, the stop request, and what the catalog rows
// put into tables, columns, domains and types.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Tbl.h"
#include "schema/vexComponent.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <memory>

using namespace vex;
using extracttest::ExtractRig;
using testsupport::ScratchDatabase;

namespace {

TTblData *Table(ExtractRig &rig, const std::string &key) {
  return dynamic_cast<TTblData *>(rig.Objs().GetTable(key));
}

TFldData *Column(ExtractRig &rig, const std::string &table, const std::string &column) {
  TTblData *tbl = Table(rig, table);
  // Returns null when the table is missing. Many callers dereference the result directly, so a
  // missing column fails the test at once.
  return tbl ? tbl->Flds.Find(column) : nullptr;
}

TDmnData *Domain(ExtractRig &rig, const std::string &key) {
  return dynamic_cast<TDmnData *>(rig.Objs().GetDomain(key));
}

std::vector<std::string> Keys(const TObjList &list) {
  // Keeps the list's own order, so comparing two vectors also checks the order, for example
  // {"Kế_toán", "public"}.
  std::vector<std::string> keys;
  for (int i = 0; i < list.Count(); ++i)
    keys.push_back(list.Strings(i));
  return keys;
}

TEST(ExtractRun, EmptyDatabaseYieldsItsSchemasOnly) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xempty");
  ExtractRig rig(db.ConnInfo());

  ASSERT_TRUE(rig.Run());
  EXPECT_TRUE(rig.errors.empty());
  EXPECT_EQ(Keys(rig.Objs().Sch), std::vector<std::string>{"public"});
  // With no objects created, the test expects only public among the schemas: the server's own
  // schemas are not in the result.
  EXPECT_EQ(rig.Objs().Tbl.Count(), 0);
  EXPECT_EQ(rig.Objs().Dmn.Count(), 0);
  EXPECT_EQ(rig.Objs().ExtractFrom, efDatabase);
  EXPECT_EQ(rig.Objs().DatabaseType(), dbPostgreSQL);
  EXPECT_FALSE(rig.connection->Connected()) << "the session is closed after every run";
}

// Temporary tables of other sessions live in their own "pg_temp_N" schemas, whatever N:
// none of them is part of the database's design.
TEST(ExtractRun, TemporarySchemasOfEverySessionAreLeftOut) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xtemp");
  // The sessions stay open until the test ends, so that each pg_temp_N schema and its scratch
  // table still exist while the extraction reads the catalog.
  std::vector<std::unique_ptr<pqxx::connection>> sessions;
  for (int i = 0; i < 3; ++i) {
    sessions.push_back(std::make_unique<pqxx::connection>(db.ConnInfo()));
    pqxx::nontransaction(*sessions.back()).exec("CREATE TEMPORARY TABLE scratch (id integer, note text)");
  }
  // The pattern matches temporary schemas numbered 2 to 9 or with two or more digits. At least one
  // must exist, so the test covers more than pg_temp_1.
  ASSERT_NE(db.Scalar("SELECT count(*) FROM pg_namespace WHERE nspname ~ '^pg_temp_([2-9]|[0-9]{2,})$'"), "0");
  ExtractRig rig(db.ConnInfo());
  // Removes the rig's pg_temp_* exclusion, so the temporary schemas must be left out by the
  // extractor itself.
  rig.extractor->SetExcludeObjsNames({});

  ASSERT_TRUE(rig.Run());
  EXPECT_EQ(Keys(rig.Objs().Sch), std::vector<std::string>{"public"});
  EXPECT_EQ(rig.Objs().Tbl.Count(), 0);
  EXPECT_EQ(rig.Objs().Gnr.Count(), 0);
}

TEST(ExtractRun, ProgressAndLogLinesOfAFullRun) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xprogress");
  db.Exec("CREATE TABLE t (id integer)");
  ExtractRig rig(db.ConnInfo());

  ASSERT_TRUE(rig.Run());
  // The last progress value equals the maximum of 16. The values 6 and 16 are each reported twice.
  EXPECT_EQ(rig.progress,
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 12, 13, 16, 16}));
  EXPECT_TRUE(std::all_of(rig.progressMax.begin(), rig.progressMax.end(),
                          [](int max) { return max == 16; }));
  // The one table shows up as a "---" line with its schema-qualified name, right after the tables
  // heading.
  EXPECT_EQ(rig.log, (std::vector<std::string>{
                         "Extracting conversions...", "Extracting domains...", "Extracting types...",
                         "Extracting enumerations and ranges...",
                         "Extracting operators...", "Extracting operator classes...",
                         "Extracting sequences...", "Extracting tables...", "---public.t",
                         "Extracting views...", "Extracting functions...", "Extracting aggregates...",
                         "Extracting triggers...", "Extracting event triggers...",
                         "Extracting rules...", "Extracting indexes...", "Extracting primary keys...",
                         "Extracting unique constraints...", "Extracting foreign keys...",
                         "Extracting check constraints...", "Extracting policies...", "Extracting foreign data...",
                         "Extracting privileges...", "Extracting comments...", "Extracting collations...",
                         "Extracting operator families...", "Extracting text search dictionaries...",
                         "Extracting text search configurations...", "Extracting casts...",
                         "Extracting extended statistics...", "Extracting replica identities...",
                         "Extracting publications...", "Extracting dependencies...",
                         "Parsing bodies...", "Linking dependencies..."}));
}

TEST(ExtractRun, KindsOutsideTheSelectionAreNotRead) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xkinds");
  db.Exec("CREATE DOMAIN d AS integer; CREATE TYPE p AS (a integer); CREATE TABLE t (x d)");
  ExtractRig rig(db.ConnInfo());
  // Only coTable is selected. With the full log off, the heading of each kind that is read is
  // still written, as the count of 1 below shows.
  rig.extractor->SetExtractObjects(TCmpObjSetType{coTable});
  rig.extractor->SetShowFullLog(false);

  ASSERT_TRUE(rig.Run());
  EXPECT_EQ(rig.Objs().Dmn.Count(), 0) << "domains and types hang on coDomain";
  EXPECT_EQ(rig.Objs().Tbl.Count(), 1);
  EXPECT_EQ(Keys(rig.Objs().Sch), std::vector<std::string>{"public"}) << "schemas are always read";
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Extracting domains..."), 0);
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Extracting tables..."), 1);
}

TEST(ExtractRun, MissingPartsAreReportedOnce) {
  // No server is needed here. Each call checks the connection, then its type, then the structure,
  // and stops at the first part that is missing with exactly one error.
  TPGDBExtract extractor;
  std::vector<std::string> errors;
  extractor.SetOnErrorMessage([&](TObject *, const std::string &text) { errors.push_back(text); });

  EXPECT_FALSE(extractor.ExtractDatabase());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "TPGDBExtract.ExtractDatabase(): Connection property not assigned.");

  // A base connection whose type was never set fails the second check.
  TVEXCustomConnection abstractConnection;
  extractor.SetVEXConnection(&abstractConnection);
  errors.clear();
  EXPECT_FALSE(extractor.ExtractDatabase());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "TPGDBExtract.ExtractDatabase(): ConnectionType in Connection not specified.");

  // This connection has a type but the extractor has no structure yet, so the third check fails.
  TVEXConnectionZEOS connection;
  extractor.SetVEXConnection(&connection);
  errors.clear();
  EXPECT_FALSE(extractor.ExtractDatabase());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "TPGDBExtract.ExtractDatabase(): DBStructure not assigned.");
  // There were three failed calls, yet the count is 1, so the manager is expected to hold only the
  // last run's error.
  EXPECT_EQ(extractor.MsgManager()->ErrCount(), 1);
}

TEST(ExtractRun, ConnectionWithoutDriverIsReportedNotFollowed) {
  TVEXCustomConnection bare;
  // The type is set to cnZEOS but no driver stands behind the connection. The run must end with
  // false and one error instead of using the missing driver.
  bare.SetConnectionType(cnZEOS);
  TDBStructure structure;
  TPGDBExtract extractor;
  std::vector<std::string> errors;
  extractor.SetOnErrorMessage([&](TObject *, const std::string &text) { errors.push_back(text); });
  extractor.SetVEXConnection(&bare);
  extractor.SetDBStructure(&structure);

  EXPECT_FALSE(extractor.ExtractDatabase());
  EXPECT_EQ(errors.size(), 1u);
}

// A role that is no superuser reads every kind: owners come from pg_roles, which every role
// may read (pg_authid is for superusers only), and no query calls a superuser's function.
TEST(ExtractRun, RoleThatIsNoSuperuserReadsEveryKind) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchRole reader("xreader");
  ScratchDatabase db("xrole");
  db.Exec("CREATE SCHEMA s; CREATE TABLE s.t (id serial PRIMARY KEY, note text);"
          "CREATE VIEW s.v AS SELECT id FROM s.t; CREATE FUNCTION s.f() RETURNS integer LANGUAGE sql AS 'SELECT 1';"
          "CREATE SEQUENCE s.hidden; REVOKE ALL ON SCHEMA s FROM PUBLIC");
  ExtractRig rig(reader.ConnInfo(db.Name()));
  // Every kind is selected, so every kind's query runs under this role.
  rig.extractor->SetExtractObjects(vex::AllCmpObjTypes);
  EXPECT_TRUE(rig.Run()) << ::testing::PrintToString(rig.errors);
  EXPECT_TRUE(rig.errors.empty()) << ::testing::PrintToString(rig.errors);
  vex::TDbObj *table = rig.Objs().Tbl.Find("s.t");
  ASSERT_NE(table, nullptr);
  // The owner is read through pg_roles, which a role that is no superuser may read.
  EXPECT_EQ(table->OwnUser, "postgres");
  EXPECT_NE(rig.Objs().Viw.Find("s.v"), nullptr);
  EXPECT_NE(rig.Objs().Sch.Find("s"), nullptr);
}

// Exposes the owner lines for servers that keep owners elsewhere.
class OwnerLines : public TPGDBExtract {
public:
  using TPGDBExtract::OwnerJoinLine;
  using TPGDBExtract::OwnerSelectLine;
};

// The join for pg_roles matches on oid, while the join for pg_user matches on usesysid. The
// pg_user select renames usename to rolname, so the rest of a query sees the same column either
// way. With neither flag set, both lines are empty and no owner is read. The second argument of
// OwnerJoinLine is written in front of the join.
TEST(ExtractRun, OwnerLinesFollowTheOwnerCatalog) {
  OwnerLines x;
  x.IsPgRoles = true;
  EXPECT_EQ(x.OwnerSelectLine(), ", a.rolname");
  EXPECT_EQ(x.OwnerJoinLine("c.relowner"), "LEFT JOIN pg_catalog.pg_roles a on a.oid = c.relowner");
  x.IsPgRoles = false;
  x.IsPgUser = true;
  EXPECT_EQ(x.OwnerSelectLine(), ", a.usename as rolname");
  EXPECT_EQ(x.OwnerJoinLine("ns.nspowner", "   "),
            "   LEFT JOIN pg_catalog.pg_user a on a.usesysid = ns.nspowner");
  x.IsPgUser = false;
  EXPECT_EQ(x.OwnerSelectLine(), "");
  EXPECT_EQ(x.OwnerJoinLine("t.typowner"), "");
}

TEST(ExtractRun, RemovedConnectionIsForgotten) {
  TPGDBExtract extractor;
  {
    TVEXConnectionZEOS connection;
    extractor.SetVEXConnection(&connection);
  }
  // The connection was destroyed at the end of the inner block. The extractor must no longer point
  // at it.
  EXPECT_EQ(extractor.VEXConnection(), nullptr);
}

TEST(ExtractRun, UnreachableDatabaseEndsWithExactlyOneError) {
  KELM_REQUIRE_SERVER();
  // The connection string is kept from a database that is dropped at the end of the block, so
  // connecting fails with the server's "does not exist" message.
  std::string connInfo;
  {
    ScratchDatabase gone("xgone");
    connInfo = gone.ConnInfo();
  } // dropped here
  ExtractRig rig(connInfo);

  EXPECT_FALSE(rig.Run());
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_NE(rig.errors[0].find("does not exist"), std::string::npos) << rig.errors[0];
  EXPECT_EQ(rig.extractor->MsgManager()->ErrCount(), 1);
  // Nothing was read: not even the schemas, which a run always reads otherwise.
  EXPECT_EQ(rig.Objs().Sch.Count(), 0);
}

TEST(ExtractRun, SessionKilledMidRunEndsTheRunWithOneError) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xkill");
  db.Exec("CREATE TABLE t (id integer)");
  ExtractRig rig(db.ConnInfo());
  // This replaces the rig's log handler, so it appends to rig.log itself. When the domains heading
  // is logged, every backend on this database is terminated from a maintenance connection, which
  // also ends the extractor's session.
  rig.extractor->SetOnLogNextLine([&](TObject *, const std::string &text) {
    rig.log.push_back(text);
    if (text == "Extracting domains...")
      testsupport::ExecOnMaintenance("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE datname = '" + db.Name() + "'");
  });

  EXPECT_FALSE(rig.Run());
  EXPECT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Extracting tables..."), 0)
      << "no kind runs after the failure";
  // The one schema read before the failure is public.
  EXPECT_EQ(rig.Objs().Sch.Count(), 1) << "what was read before the failure stays";
  EXPECT_FALSE(rig.connection->Connected());
}

TEST(ExtractRun, StopRequestEndsTheRunBetweenKinds) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xstop");
  db.Exec("CREATE TABLE a (id integer); CREATE TABLE b (id integer)");
  ExtractRig rig(db.ConnInfo());
  // SetStopRequest sets a flag shared beyond this test. It is cleared right after Run and before
  // any assertion, so a stopped flag cannot reach later tests.
  rig.extractor->SetOnProgressUpdate([&](TObject *, int value, int) {
    rig.progress.push_back(value);
    if (value == 2)
      SetStopRequest(true);
  });

  const bool ok = rig.Run();
  SetStopRequest(false);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(rig.errors.empty());
  // After the stop, progress jumps straight to the maximum of 16. No other kind is read, and the
  // run still counts as a success.
  EXPECT_EQ(rig.progress, (std::vector<int>{0, 1, 2, 16}));
  EXPECT_EQ(rig.Objs().Tbl.Count(), 0);
  EXPECT_FALSE(rig.connection->Connected());
}

TEST(ExtractRun, StopRequestAfterATableKeepsThatTableOnly) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xstop2");
  db.Exec("CREATE TABLE a (id integer); CREATE TABLE b (id integer)");
  ExtractRig rig(db.ConnInfo());
  rig.extractor->SetOnLogNextLine([&](TObject *, const std::string &text) {
    rig.log.push_back(text);
    // A "---" line is written as each table is read. Stopping at the first one shows that the stop
    // request is also checked between the objects of one kind, not only between kinds.
    if (text.rfind("---", 0) == 0)
      SetStopRequest(true);
  });

  const bool ok = rig.Run();
  SetStopRequest(false);
  EXPECT_TRUE(ok);
  EXPECT_EQ(rig.Objs().Tbl.Count(), 1);
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Extracting views..."), 0);
}

TEST(ExtractTables, ColumnsFromTheCatalog) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xcols");
  db.Exec(R"sql(
    CREATE SCHEMA s1;
    CREATE DOMAIN s1.pos AS integer;
    CREATE TABLE t (
      id serial,
      big bigserial,
      small smallint DEFAULT nextval('t_id_seq'),
      name varchar(30) NOT NULL DEFAULT '',
      price numeric(12,2),
      dropped integer,
      grid integer[][],
      created timestamptz DEFAULT now(),
      note text DEFAULT 'x',
      p s1.pos,
      "Mixed" char(3));
    ALTER TABLE t DROP COLUMN dropped;
    COMMENT ON TABLE t IS 'line one
line two';
    COMMENT ON COLUMN t.name IS 'the name';
  )sql");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  TTblData *t = Table(rig, "public.t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Schema(), "public");
  EXPECT_EQ(t->OwnUser, "postgres");
  EXPECT_EQ(t->Description(), "line one\nline two") << "kept byte for byte";
  std::vector<std::string> names;
  for (const auto &fld : t->Flds)
    names.push_back(fld->ObjName());
  // The dropped column is missing from the list, although the catalog still keeps a row for it.
  // The columns come in their table order.
  EXPECT_EQ(names, (std::vector<std::string>{"id", "big", "small", "name", "price", "grid",
                                             "created", "note", "p", "Mixed"}));

  TFldData *id = Column(rig, "public.t", "id");
  // The serial column's nextval default names its own sequence. It is read as a serial type with
  // no default.
  EXPECT_EQ(id->FieldType, iftSerial);
  EXPECT_TRUE(id->RawDefValue().empty());
  EXPECT_FALSE(id->Nullable);
  EXPECT_EQ(id->GetOwnName(), "t");
  EXPECT_EQ(id->OwnObj, t);
  EXPECT_EQ(Column(rig, "public.t", "big")->FieldType, iftBigSerial);
  TFldData *small = Column(rig, "public.t", "small");
  EXPECT_EQ(small->FieldType, iftSmallInt);
  // Not the column's own sequence: the default stays, qualified.
  EXPECT_EQ(small->RawDefValue(), "nextval('public.t_id_seq'::regclass)");
  EXPECT_EQ(small->Extras().DefaultSequence, "public.t_id_seq");

  TFldData *name = Column(rig, "public.t", "name");
  EXPECT_EQ(name->FieldType, iftVarchar);
  EXPECT_EQ(name->CharLength, 30);
  // Defaults are kept exactly as the server renders them, casts included.
  EXPECT_EQ(name->RawDefValue(), "''::character varying");
  EXPECT_EQ(name->TypeText, "character varying(30)");
  EXPECT_FALSE(name->Nullable);
  EXPECT_EQ(name->Description(), "the name");

  TFldData *price = Column(rig, "public.t", "price");
  EXPECT_EQ(price->FieldType, iftNumeric);
  EXPECT_EQ(price->Precision, 12);
  EXPECT_EQ(price->Scale, 2);
  EXPECT_TRUE(price->Nullable);

  TFldData *grid = Column(rig, "public.t", "grid");
  EXPECT_EQ(grid->FieldType, iftInteger);
  EXPECT_EQ(grid->Extras().ArrayBounds.size(), 1u) << "the catalog writes one [] whatever the dimensions";

  EXPECT_EQ(Column(rig, "public.t", "created")->RawDefValue(), "now()");
  EXPECT_EQ(Column(rig, "public.t", "created")->TypeText, "timestamp with time zone");
  // The type text of an array column has no brackets; the dimensions are kept apart in
  // ArrayBounds.
  EXPECT_EQ(grid->TypeText, "integer");
  // A column with a domain type gets the domain's schema-qualified name as its type text.
  EXPECT_EQ(Column(rig, "public.t", "p")->TypeText, "s1.pos");
  EXPECT_EQ(Column(rig, "public.t", "Mixed")->TypeText, "character(3)");
  EXPECT_EQ(Column(rig, "public.t", "note")->RawDefValue(), "'x'::text");

  TFldData *p = Column(rig, "public.t", "p");
  EXPECT_EQ(p->FieldType, iftDomain);
  EXPECT_EQ(p->Extras().DomainSchema, "s1");
  EXPECT_EQ(p->Extras().DomainName, "pos");

  TFldData *mixed = Column(rig, "public.t", "Mixed");
  EXPECT_EQ(mixed->FieldType, iftChar);
  EXPECT_EQ(mixed->CharLength, 3);
}

TEST(ExtractTables, ManyTablesEachGetTheirOwnColumns) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xmany");
  // There are 50 tables public.t1 to public.t50, plus other.t1, which shares a name with public.t1
  // in another schema. That makes 51 tables. Each table's columns must land on that table alone,
  // keyed by schema and name.
  db.Exec(R"sql(
    DO $$ BEGIN
      FOR i IN 1..50 LOOP
        EXECUTE format('CREATE TABLE t%s (k%s integer, v%s text)', i, i, i);
      END LOOP;
    END $$;
    CREATE SCHEMA other;
    CREATE TABLE other.t1 (only_here date);
  )sql");
  ExtractRig rig(db.ConnInfo());
  rig.extractor->SetShowFullLog(false);
  ASSERT_TRUE(rig.Run());

  EXPECT_EQ(rig.Objs().Tbl.Count(), 51);
  for (int i = 1; i <= 50; ++i) {
    TTblData *t = Table(rig, "public.t" + std::to_string(i));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Flds.Count(), 2);
    EXPECT_EQ(t->Flds.Strings(0), "k" + std::to_string(i));
    EXPECT_EQ(t->Flds.Strings(1), "v" + std::to_string(i));
  }
  TTblData *other = Table(rig, "other.t1");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->Flds.Count(), 1);
  EXPECT_EQ(other->Flds.Strings(0), "only_here");
}

TEST(ExtractDomains, DomainsWithTheirChecks) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xdmn");
  db.Exec(R"sql(
    CREATE SCHEMA ref;
    CREATE DOMAIN ref.amount AS numeric(14,2) NOT NULL;
    CREATE DOMAIN code AS varchar(12) CONSTRAINT code_first CHECK (VALUE <> '');
    ALTER DOMAIN code ADD CONSTRAINT code_second CHECK (length(VALUE) > 1) NOT VALID;
    CREATE DOMAIN tags AS text[];
    CREATE DOMAIN ref.positive AS ref.amount CHECK (VALUE > 0);
    COMMENT ON DOMAIN code IS 'a code';
  )sql");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  TDmnData *amount = Domain(rig, "ref.amount");
  ASSERT_NE(amount, nullptr);
  EXPECT_FALSE(amount->PGOptions->PGType);
  EXPECT_EQ(amount->Schema(), "ref");
  EXPECT_EQ(amount->OwnUser, "postgres");
  EXPECT_EQ(amount->Data().FieldType, iftNumeric);
  EXPECT_EQ(amount->Data().Precision, 14);
  EXPECT_EQ(amount->Data().Scale, 2);
  // The NOT NULL of the domain shows up as Nullable false, not as a check, so Checks stays empty.
  EXPECT_FALSE(amount->Data().Nullable);
  EXPECT_TRUE(amount->Checks.empty());

  TDmnData *code = Domain(rig, "public.code");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->Data().FieldType, iftVarchar);
  EXPECT_EQ(code->Data().CharLength, 12);
  EXPECT_TRUE(code->Data().Nullable);
  // The checks come in this order, with the server's rendering of each expression, and NOT VALID
  // is kept on the second one.
  EXPECT_EQ(code->Checks, (std::vector<TDomainCheck>{
                             {"code_first", "CHECK (((VALUE)::text <> ''::text))"},
                             {"code_second", "CHECK ((length((VALUE)::text) > 1)) NOT VALID"}}));
  EXPECT_NE(code->Def().find("CONSTRAINT code_first CHECK"), std::string::npos) << code->Def();
  EXPECT_EQ(code->Def().find("code_second"), std::string::npos) << "a NOT VALID check is added after CREATE DOMAIN";
  EXPECT_EQ(code->Description(), "a code");

  TDmnData *tags = Domain(rig, "public.tags");
  ASSERT_NE(tags, nullptr);
  EXPECT_EQ(tags->Data().FieldType, iftText);
  EXPECT_EQ(tags->Data().Extras().ArrayBounds.size(), 1u);

  TDmnData *positive = Domain(rig, "ref.positive");
  ASSERT_NE(positive, nullptr);
  // The base type of ref.positive is itself a domain, so it is recorded as iftDomain with that
  // domain's schema and name.
  EXPECT_EQ(positive->Data().FieldType, iftDomain);
  EXPECT_EQ(positive->Data().Extras().DomainSchema, "ref");
  EXPECT_EQ(positive->Data().Extras().DomainName, "amount");
  // This check was given no name, so it carries the one the server generated.
  EXPECT_EQ(positive->Checks, (std::vector<TDomainCheck>{
                                 {"positive_check", "CHECK (((VALUE)::numeric > (0)::numeric))"}}));
}

TEST(ExtractTypes, CompositeTypesWithTheirAttributes) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xtyp");
  db.Exec(R"sql(
    CREATE SCHEMA geo;
    CREATE TYPE geo.pair AS (a integer, b numeric(12,2), "Label" varchar(20));
    CREATE TYPE mood AS ENUM ('sad', 'ok');
    CREATE TABLE t (x integer);
  )sql");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run());

  EXPECT_EQ(Keys(rig.Objs().Dmn), (std::vector<std::string>{"geo.pair", "public.mood"}))
      << "the row types of tables are not read; enumerations are types of their own";
  TDmnData *pair = Domain(rig, "geo.pair");
  ASSERT_NE(pair, nullptr);
  // PGType is true for the composite type and false for the domain above, which tells the two
  // apart in the same list.
  EXPECT_TRUE(pair->PGOptions->PGType);
  EXPECT_EQ(pair->OwnUser, "postgres");
  const auto &flds = pair->PGOptions->Flds;
  ASSERT_EQ(flds.Count(), 3);
  EXPECT_EQ(flds.Strings(0), "a");
  EXPECT_EQ(flds.Objects(1)->FieldType, iftNumeric);
  EXPECT_EQ(flds.Objects(1)->Precision, 12);
  EXPECT_EQ(flds.Strings(2), "Label");
  EXPECT_EQ(flds.Objects(2)->CharLength, 20);
  EXPECT_EQ(flds.Objects(2)->OwnObj, pair);
  // The log line for a type carries its bare name, "---pair", unlike the schema-qualified line for
  // a table.
  EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), "---pair"), rig.log.end());
}

TEST(ExtractSchemas, SchemasWithOwnerAndComment) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xsch");
  db.Exec(R"sql(
    CREATE SCHEMA "Kế_toán";
    COMMENT ON SCHEMA "Kế_toán" IS 'sổ sách';
  )sql");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run());

  // The quoted schema name is not ASCII. Its name and comment must come back byte for byte.
  EXPECT_EQ(Keys(rig.Objs().Sch), (std::vector<std::string>{"Kế_toán", "public"}));
  TDbObj *sch = rig.Objs().GetSchema("Kế_toán");
  ASSERT_NE(sch, nullptr);
  EXPECT_EQ(sch->Description(), "sổ sách");
  EXPECT_EQ(sch->OwnUser, "postgres");
}

} // namespace
