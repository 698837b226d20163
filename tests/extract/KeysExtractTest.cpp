// Indexes and constraints read from the catalogs and their links.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "kinds/vexComp_Ctr.h"
#include "kinds/vexComp_Idx.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

using namespace vex;
using extracttest::ExtractRig;
using testsupport::ScratchDatabase;

namespace {

class KeysExtractTest : public ::testing::Test {
protected:
  // Each TEST_F gets a new fixture, so every test below has its own database "kx" and its own full
  // run.
  void SetUp() override {
    KELM_REQUIRE_SERVER();
    db = std::make_unique<ScratchDatabase>("kx");
    db->Exec(R"sql(
      CREATE SCHEMA ref;
      CREATE TABLE ref.head (id integer PRIMARY KEY, code text UNIQUE);
      CREATE TABLE wide (c1 int, c2 int, c3 int, c4 int, c5 int, c6 int, c7 int, c8 int, c9 int,
                         c10 int, c11 int, c12 int, c13 int, c14 int, c15 int, c16 int, c17 int,
                         flag boolean, hid integer DEFAULT 0, note text);
      CREATE INDEX wide_17 ON wide (c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14,
                                    c15, c16, c17);
      CREATE INDEX wide_expr_last ON wide (c1, lower(note));
      CREATE INDEX wide_expr_first ON wide (lower(note), c1);
      CREATE INDEX wide_hash ON wide USING hash (c2);
      ALTER TABLE wide ADD CONSTRAINT wide_hid_fkey FOREIGN KEY (hid) REFERENCES ref.head (id)
        MATCH FULL ON DELETE SET DEFAULT;
      ALTER TABLE wide ADD CONSTRAINT wide_flag CHECK (flag);
    )sql");
    rig = std::make_unique<ExtractRig>(db->ConnInfo());
    ASSERT_TRUE(rig->Run()) << (rig->errors.empty() ? "" : rig->errors[0]);
  }

  // static_cast assumes that Idx holds only TIdxData; a key that is not found still gives null.
  // Keys have the form schema.table.name, for example "public.wide.wide_17".
  TIdxData *Index(const std::string &key) { return static_cast<TIdxData *>(rig->Objs().Idx.Find(key)); }
  TCtrData *Constraint(const std::string &key) {
    return static_cast<TCtrData *>(rig->Objs().Ctr.Find(key));
  }

  std::unique_ptr<ScratchDatabase> db;
  std::unique_ptr<ExtractRig> rig;
};

TEST_F(KeysExtractTest, IndexKeysHoldEveryColumnAndStopAtTheFirstExpression) {
  ASSERT_NE(Index("public.wide.wide_17"), nullptr);
  EXPECT_EQ(Index("public.wide.wide_17")->Flds.size(), 17u);
  EXPECT_EQ(Index("public.wide.wide_17")->Body(), "");
  ASSERT_NE(Index("public.wide.wide_expr_last"), nullptr);
  // The column list stops at the first expression: wide_expr_last keeps c1 and loses lower(note).
  // The full text stays in the body.
  EXPECT_EQ(Index("public.wide.wide_expr_last")->Flds, TStringList{"c1"});
  EXPECT_EQ(Index("public.wide.wide_expr_last")->Body(), "USING btree (c1, lower(note))");
  ASSERT_NE(Index("public.wide.wide_expr_first"), nullptr);
  EXPECT_TRUE(Index("public.wide.wide_expr_first")->Flds.empty());
}

TEST_F(KeysExtractTest, AccessMethodIsKeptExceptForBtree) {
  ASSERT_NE(Index("public.wide.wide_hash"), nullptr);
  EXPECT_EQ(Index("public.wide.wide_hash")->IndexType, "hash");
  // The btree access method is the default, so it is left empty.
  EXPECT_EQ(Index("public.wide.wide_17")->IndexType, "");
}

TEST_F(KeysExtractTest, ConstraintIndexesAreReadAsTheirConstraintsOnly) {
  // The server builds these two indexes for the primary key and the unique constraint. They must
  // appear only in Ctr, not in Idx.
  EXPECT_EQ(Index("ref.head.head_pkey"), nullptr);
  EXPECT_EQ(Index("ref.head.head_code_key"), nullptr);
  TCtrData *unique = Constraint("ref.head.head_code_key");
  ASSERT_NE(unique, nullptr);
  EXPECT_EQ(unique->ctType(), ctUnique);
  EXPECT_EQ(unique->Def(), "ALTER TABLE ref.head ADD CONSTRAINT head_code_key UNIQUE (code)");
}

TEST_F(KeysExtractTest, ForeignKeyKeepsActionsMatchAndTheReferencedSchema) {
  TCtrData *fk = nullptr;
  for (TDbObj *obj : rig->Objs().Ctr)
    if (obj->GetSysName() == "wide_hid_fkey")
      fk = static_cast<TCtrData *>(obj);
  ASSERT_NE(fk, nullptr) << "a generated name makes the key nameless";
  EXPECT_EQ(fk->OnDelete, udaDefault);
  EXPECT_EQ(fk->OnUpdate, udaNoAction);
  EXPECT_EQ(fk->Match, maFull);
  // The definition leaves out ON UPDATE NO ACTION, which is the default, and has no CONSTRAINT
  // name.
  EXPECT_EQ(fk->Def(), "ALTER TABLE public.wide ADD FOREIGN KEY (hid) REFERENCES ref.head (id) "
                       "MATCH FULL ON DELETE SET DEFAULT");
  // Linked to the key it references, so that key is never dropped before it.
  TDbObj *pk = nullptr;
  for (TDbObj *obj : rig->Objs().Ctr)
    if (obj->GetSysName() == "head_pkey")
      pk = obj;
  ASSERT_NE(pk, nullptr);
  bool linked = false;
  for (const auto &link : fk->UseOf())
    linked = linked || link.Obj == pk;
  EXPECT_TRUE(linked);
}

TEST_F(KeysExtractTest, CheckBodyIsTheServerExpression) {
  TCtrData *check = Constraint("public.wide.wide_flag");
  ASSERT_NE(check, nullptr);
  // The body is the server's expression without the CHECK keyword or parentheses. The definition
  // writes "CHECK(flag)" with no space, unlike "UNIQUE (code)" above.
  EXPECT_EQ(check->Body(), "flag");
  EXPECT_EQ(check->Def(), "ALTER TABLE public.wide ADD CONSTRAINT wide_flag CHECK(flag)");
}

// An index whose server text says more than its plain column list keeps that text as its
// body, whatever made it so; a plain one has none. Each index here is checked against the
// server's own rendering, whichever way the extractor learned that it is plain.
TEST(IndexBodies, MatchTheServerRenderingForEveryKindOfColumnAndOption) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("kxi");
  db.Exec(R"sql(
    CREATE DOMAIN d_int AS integer;
    CREATE TYPE mood AS ENUM ('a', 'b');
    CREATE TABLE t (i int, v varchar(10), tx text, b char(3), n numeric, c cidr, nm name,
                    di d_int, m mood, a int[], r int4range, ts timestamptz, p point,
                    vc varchar COLLATE "C");
    CREATE INDEX plain_int ON t (i);
    CREATE INDEX plain_varchar ON t (v);
    CREATE INDEX plain_pair ON t (tx, ts);
    CREATE INDEX plain_char ON t (b);
    CREATE INDEX plain_cidr ON t (c);
    CREATE INDEX plain_name ON t (nm);
    CREATE INDEX plain_own_collation ON t (vc);
    CREATE INDEX on_domain ON t (di);
    CREATE INDEX on_enum ON t (m);
    CREATE INDEX on_array ON t (a);
    CREATE INDEX on_range ON t (r);
    CREATE INDEX varchar_pattern ON t (v varchar_pattern_ops);
    CREATE INDEX text_pattern ON t (tx text_pattern_ops);
    CREATE INDEX other_collation ON t (tx COLLATE "C");
    CREATE INDEX default_collation ON t (vc COLLATE "default");
    CREATE INDEX descending ON t (i DESC);
    CREATE INDEX nulls_first ON t (n NULLS FIRST);
    CREATE INDEX with_include ON t (i) INCLUDE (v);
    CREATE INDEX partial ON t (i) WHERE i > 0;
    CREATE INDEX fill ON t (i) WITH (fillfactor = 70);
    CREATE UNIQUE INDEX nulls_not_distinct ON t (i) NULLS NOT DISTINCT;
    CREATE INDEX spatial ON t USING gist (p);
  )sql");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  pqxx::connection connection(db.ConnInfo());
  pqxx::work read(connection);
  // The second column is pg_get_indexdef with its prefix cut off. The cut is the length of "CREATE
  // INDEX name ON public.t " plus 1, and 7 more for "UNIQUE " on a unique index, so the text
  // starts at "USING". The third column is the text a plain btree column list would render. For
  // example, plain_int gives "USING btree (i)" in both columns, so its body must be empty. The
  // descending index gives "USING btree (i DESC)", so that text must be its body.
  const pqxx::result rows = read.exec(R"sql(
    SELECT c.relname, substr(pg_get_indexdef(c.oid),
                             length('CREATE INDEX ' || quote_ident(c.relname) || ' ON public.t ') + 1
                             + CASE WHEN i.indisunique THEN 7 ELSE 0 END),
           'USING btree (' || (SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY k.n)
                                 FROM unnest(i.indkey::int2[]) WITH ORDINALITY k(attnum, n)
                                 JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum) || ')'
      FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid
     WHERE i.indrelid = 'public.t'::regclass)sql");
  // The table t has no keys, so it has exactly the 22 indexes created above.
  ASSERT_EQ(rows.size(), 22u);
  for (const auto &row : rows) {
    const std::string name = row[0].as<std::string>();
    const std::string rendered = row[1].as<std::string>();
    const std::string plain = row[2].as<std::string>();
    auto *idx = static_cast<TIdxData *>(rig.Objs().Idx.Find("public.t." + name));
    ASSERT_NE(idx, nullptr) << name;
    EXPECT_EQ(idx->Body(), rendered == plain ? std::string() : rendered) << name;
  }
}

// Keys and indexes name their columns by number; a run that reads no tables still has to
// find the names.
TEST_F(KeysExtractTest, KeysReadWithoutTheirTablesNameTheSameColumns) {
  ExtractRig keysOnly(db->ConnInfo());
  // Only indexes and keys are selected, so no table is read, and the column names must come from
  // elsewhere.
  keysOnly.extractor->SetExtractObjects({coIndex, coPrimaryKey, coForeignKey, coUnique, coCheck});
  ASSERT_TRUE(keysOnly.Run()) << (keysOnly.errors.empty() ? "" : keysOnly.errors[0]);
  EXPECT_TRUE(keysOnly.Objs().Tbl.IsEmpty());

  ASSERT_EQ(keysOnly.Objs().Idx.Count(), rig->Objs().Idx.Count());
  for (int i = 0; i < rig->Objs().Idx.Count(); ++i) {
    const std::string &key = rig->Objs().Idx.Strings(i);
    auto *other = static_cast<TIdxData *>(keysOnly.Objs().Idx.Find(key));
    ASSERT_NE(other, nullptr) << key;
    // The result must match the full run's result for the same key.
    EXPECT_EQ(other->Flds, Index(key)->Flds) << key;
  }
  ASSERT_EQ(keysOnly.Objs().Ctr.Count(), rig->Objs().Ctr.Count());
  for (int i = 0; i < rig->Objs().Ctr.Count(); ++i) {
    const std::string &key = rig->Objs().Ctr.Strings(i);
    auto *other = static_cast<TCtrData *>(keysOnly.Objs().Ctr.Find(key));
    ASSERT_NE(other, nullptr) << key;
    // Key, unique and foreign key definitions list their columns.
    EXPECT_EQ(other->Def(), Constraint(key)->Def()) << key;
    EXPECT_EQ(other->Flds, Constraint(key)->Flds) << key;
  }
}

} // namespace
