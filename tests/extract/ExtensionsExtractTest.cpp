// Extensions read from the catalog, and no member of an extension read as an object of its
// own by any kind.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "kinds/vexComp_Ext.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vex;
using extracttest::ExtractRig;
using testsupport::ScratchDatabase;

namespace {

TExtData *FindExt(const ExtractRig &rig, const std::string &name) {
  return dynamic_cast<TExtData *>(rig.Objs().Ext.Find(name));
}

// True when at least one dependency link of ext points at an object named name. Links whose Obj is
// null are skipped, and an extension with no links gives false.
bool Requires(const TExtData &ext, const std::string &name) {
  return std::any_of(ext.UseOf().begin(), ext.UseOf().end(),
                     [&](const auto &link) { return link.Obj && link.Obj->ObjName() == name; });
}

TEST(ExtractExtensions, NameSchemaVersionRequirementsAndWhatTheServerOffers) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xext");
  // The citext extension goes into the ext schema and carries a comment. The hstore extension is
  // pinned at version 1.7. The CASCADE on earthdistance makes the server install cube as well,
  // because earthdistance needs cube.
  db.Exec("CREATE SCHEMA ext;"
          "CREATE EXTENSION citext WITH SCHEMA ext;"
          "CREATE EXTENSION hstore VERSION '1.7';"
          "CREATE EXTENSION earthdistance CASCADE;"
          "COMMENT ON EXTENSION citext IS 'mine';");
  ExtractRig rig(db.ConnInfo());
  // The failure message reads errors[0] only when errors has an entry, so a failed run with no
  // messages does not index an empty vector.
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  TExtData *citext = FindExt(rig, "citext");
  ASSERT_NE(citext, nullptr);
  EXPECT_EQ(citext->ExtSchema, "ext");
  EXPECT_EQ(citext->Schema(), "") << "an extension is no object of the schema it installs into";
  EXPECT_EQ(citext->Description(), "mine");
  EXPECT_TRUE(citext->Relocatable);

  TExtData *hstore = FindExt(rig, "hstore");
  ASSERT_NE(hstore, nullptr);
  EXPECT_EQ(hstore->Version, "1.7");
  // CREATE EXTENSION with no schema installs into the first schema on the search path, which is
  // public in a fresh database.
  EXPECT_EQ(hstore->ExtSchema, "public");
  const auto &offered = rig.Objs().AvailableExtensions;
  // Checked with count before at(), because at() on a missing key throws instead of failing the
  // assertion.
  ASSERT_TRUE(offered.count("hstore"));
  EXPECT_NE(offered.at("hstore").DefaultVersion, "");
  EXPECT_NE(offered.at("hstore").Comment, "");

  TExtData *earth = FindExt(rig, "earthdistance");
  ASSERT_NE(earth, nullptr);
  // The cube extension was never named in a CREATE EXTENSION; it exists only through CASCADE, so
  // the link to it must come from the catalog's dependency rows.
  EXPECT_TRUE(Requires(*earth, "cube"));
  // Every PostgreSQL database has plpgsql installed, although no statement here created it.
  ASSERT_NE(FindExt(rig, "plpgsql"), nullptr) << "every extension is read";
}

// Every kind's reader leaves members out: the contrib extensions' own functions, types,
// operators, operator classes and families and casts, and user objects made members
// afterwards with ALTER EXTENSION ... ADD (tables with their indexes, keys, triggers, rules
// and statistics, views, sequences, domains, types, conversions, collations, schemas).
// Objects named "mine_*" stay.
TEST(ExtractExtensions, NoMemberIsAnObjectOfItsOwn) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xmem");
  // The member_* objects are made members of hstore with ALTER EXTENSION ADD. The mine_* objects
  // only use what the extensions provide: citext, hstore, uuid_generate_v4 from uuid-ossp,
  // gin_trgm_ops from pg_trgm, and a gist index on an integer through btree_gist. They depend on
  // members without being members.
  db.Exec(R"sql(
    CREATE EXTENSION pg_trgm; CREATE EXTENSION citext; CREATE EXTENSION "uuid-ossp";
    CREATE EXTENSION hstore; CREATE EXTENSION btree_gist; CREATE EXTENSION tablefunc;
    CREATE SCHEMA member_schema;
    CREATE SCHEMA mine_schema;
    CREATE FUNCTION member_fn() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$;
    CREATE TABLE member_tbl (id integer PRIMARY KEY, code text UNIQUE, ref integer
      REFERENCES member_tbl (id), CHECK (id > 0));
    CREATE INDEX member_idx ON member_tbl (code);
    CREATE TRIGGER member_trg BEFORE INSERT ON member_tbl FOR EACH ROW EXECUTE FUNCTION member_fn();
    CREATE RULE member_rul AS ON DELETE TO member_tbl DO INSTEAD NOTHING;
    CREATE VIEW member_viw AS SELECT id FROM member_tbl;
    CREATE SEQUENCE member_seq;
    CREATE DOMAIN member_dmn AS integer CHECK (VALUE > 0);
    CREATE TYPE member_typ AS (a integer);
    CREATE CONVERSION member_cnv FOR 'LATIN1' TO 'UTF8' FROM iso8859_1_to_utf8;
    CREATE COLLATION member_coll (provider = libc, locale = 'C');
    CREATE STATISTICS member_stx ON id, code FROM member_tbl;
    ALTER EXTENSION hstore ADD SCHEMA member_schema;
    ALTER EXTENSION hstore ADD FUNCTION member_fn();
    ALTER EXTENSION hstore ADD TABLE member_tbl;
    ALTER EXTENSION hstore ADD VIEW member_viw;
    ALTER EXTENSION hstore ADD SEQUENCE member_seq;
    ALTER EXTENSION hstore ADD DOMAIN member_dmn;
    ALTER EXTENSION hstore ADD TYPE member_typ;
    ALTER EXTENSION hstore ADD CONVERSION member_cnv;
    ALTER EXTENSION hstore ADD COLLATION member_coll;
    CREATE TEXT SEARCH DICTIONARY member_tsd (TEMPLATE = simple);
    CREATE TEXT SEARCH CONFIGURATION member_tsc (PARSER = default);
    ALTER EXTENSION hstore ADD TEXT SEARCH DICTIONARY member_tsd;
    ALTER EXTENSION hstore ADD TEXT SEARCH CONFIGURATION member_tsc;
    CREATE TABLE mine_tbl (id integer PRIMARY KEY, email citext, tags hstore,
      token uuid DEFAULT uuid_generate_v4());
    CREATE INDEX mine_trgm ON mine_tbl USING gin ((email::text) gin_trgm_ops);
    CREATE INDEX mine_gist ON mine_tbl USING gist (id);
    CREATE VIEW mine_viw AS SELECT id, tags -> 'a' AS a FROM mine_tbl;
    CREATE FUNCTION mine_fn(e citext) RETURNS text LANGUAGE sql AS $$ SELECT e::text $$;
    CREATE DOMAIN mine_dmn AS citext;
    CREATE COLLATION mine_coll (provider = libc, locale = 'C');
    CREATE STATISTICS mine_stx ON id, email FROM mine_tbl;
    CREATE TEXT SEARCH DICTIONARY mine_tsd (TEMPLATE = simple);
    CREATE TEXT SEARCH CONFIGURATION mine_tsc (PARSER = default);
  )sql");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  const TObjs &objs = rig.Objs();
  // Each case holds a reference to one of the lists in objs. The cases array lives only inside
  // this test, so the references stay valid while they are used.
  struct TListCase {
    const char *kind;
    const TObjList &list;
    int mine; // objects of the user's own
  };
  // The counts follow from the mine_* statements. There are 2 indexes, mine_trgm and mine_gist.
  // There is 1 constraint, the primary key of mine_tbl. There is no sequence, because mine_tbl
  // uses uuid_generate_v4 and not serial. Every key, trigger and rule on member_tbl must be
  // missing.
  const TListCase cases[] = {
      {"routines", objs.Prc, 1},  {"domains and types", objs.Dmn, 1}, {"tables", objs.Tbl, 1},
      {"views", objs.Viw, 1},     {"sequences", objs.Gnr, 0},        {"triggers", objs.Trg, 0},
      {"rules", objs.Rul, 0},     {"operators", objs.Opr, 0},        {"operator classes", objs.Opc, 0},
      {"conversions", objs.Cnv, 0}, {"indexes", objs.Idx, 2},
      {"constraints", objs.Ctr, 1}, {"collations", objs.Cll, 1},
      {"casts", objs.Cst, 0},     {"operator families", objs.Opf, 0}, {"statistics", objs.Stx, 1},
      {"text search dictionaries", objs.Tsd, 1}, {"text search configurations", objs.Tsc, 1},
  };
  for (const TListCase &c : cases) {
    std::vector<std::string> names;
    // A constraint is told by its table: a key with the server's own name has none here.
    for (TDbObj *obj : c.list)
      names.push_back(obj->Is(TDbObjClass::Ctr) ? obj->GetTblName() : obj->ObjName());
    // The count is compared first, and the collected names are printed, so a failure shows which
    // objects got in.
    EXPECT_EQ(static_cast<int>(names.size()), c.mine) << c.kind << ": " << ::testing::PrintToString(names);
    for (const std::string &name : names)
      EXPECT_EQ(name.rfind("mine_", 0), 0u) << c.kind << " holds the member " << name;
  }
  // Schemas are not in the cases table, so they are checked here. The schema that is a member of
  // hstore must be missing, and the user's own schema must stay.
  EXPECT_EQ(objs.Sch.Find("member_schema"), nullptr);
  EXPECT_NE(objs.Sch.Find("mine_schema"), nullptr);
}

} // namespace
