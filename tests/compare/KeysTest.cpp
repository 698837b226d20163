// Constraints: their texts, the generated-name rule, and the drop and key-pass steps.

#include "CompareFixture.h"

#include "kinds/vexComp_Ctr.h"

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

// Arguments for AddKey. Members after fields may be left out, so a primary or unique key needs
// only type, schema, table, name and columns; onDelete defaults to no action.
struct Key {
  TConstraintType type;
  std::string schema, table, name;
  TStringList fields;
  std::string refTable;
  TStringList refFields;
  std::string body;
  TUDAction onDelete = udaNoAction;
};

// Both sides start with tables p and c in public, each with an id column and one more integer
// column.
class KeysTest : public CompareFixture {
protected:
  // The statements without the search-path switches between them.
  Lines Ddl() {
    Lines ddl;
    for (const std::string &text : Statements())
      if (text.rfind("SET SEARCH_PATH", 0) != 0)
        ddl.push_back(text);
    return ddl;
  }

  void SetUp() override {
    for (TCustomObjs *objs : {&M(), &T()}) {
      AddSchema(*objs, "public");
      AddTable(*objs, "public", "p", {{"id", iftInteger, 0, true}, {"code", iftInteger}});
      AddTable(*objs, "public", "c", {{"id", iftInteger, 0, true}, {"pid", iftInteger}});
    }
  }

  // Copies k into a new constraint, calls CheckSysName and adds it. AddObj may return null, which
  // the link helper checks before linking.
  static TCtrData *AddKey(TCustomObjs &objs, const Key &k) {
    auto ctr = std::make_unique<TCtrData>(&objs);
    ctr->SetctType(k.type);
    ctr->SetSchema(k.schema);
    ctr->SetTblName(k.table);
    ctr->SetObjName(k.name);
    ctr->Flds = k.fields;
    ctr->SetRefTblName(k.refTable);
    ctr->RefFlds = k.refFields;
    ctr->SetBody(k.body);
    ctr->OnDelete = k.onDelete;
    // Runs before AddObj, so a name the server would generate is already moved from the object
    // name to SysName when the object is stored.
    ctr->CheckSysName();
    auto *added = static_cast<TCtrData *>(objs.AddObj(std::move(ctr)));
    // What extraction links: the key's table and columns, a foreign key's referenced ones.
    auto link = [&](const std::string &table, const TStringList &fields) {
      // The lookup uses k.schema for both the key's table and, for a foreign key, the referenced
      // table; a missing table leaves the key without links.
      TDbObj *tbl = objs.Tbl.Find(SchemaQualify(k.schema, table));
      if (added == nullptr || tbl == nullptr)
        return;
      objs.LinkDepend(added, tbl, "");
      for (const std::string &f : fields)
        objs.LinkDepend(added, tbl, f);
    };
    link(k.table, k.fields);
    // Only a foreign key also links its referenced table and columns.
    if (k.type == ctFKey)
      link(k.refTable, k.refFields);
    return added;
  }

  // Both sides, linking a foreign key to the key it references.
  static void Reference(TCustomObjs &objs, TDbObj *fk, TDbObj *key) { objs.LinkDepend(fk, key, ""); }
};

// Both names are the ones the server generates for these keys, so both keys are stored nameless.
const Key kPk{ctPKey, "public", "p", "p_pkey", {"id"}};
const Key kFk{ctFKey, "public", "c", "c_pid_fkey", {"pid"}, "p", {"id"}};

// A generated name survives only as SysName. Def adds the key without a CONSTRAINT clause, while
// the drop has to name it and so uses SysName.
TEST_F(KeysTest, GeneratedPrimaryKeyIsNamelessAndDroppedByItsServerName) {
  TCtrData *pk = AddKey(T(), kPk);
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(pk->ObjName(), "");
  EXPECT_EQ(pk->SysName, "p_pkey");
  EXPECT_EQ(pk->Def(), "ALTER TABLE public.p ADD PRIMARY KEY (id)");
  // The key exists on one side only, so the script is its drop and a blank line.
  EXPECT_EQ(Compare(), (Lines{"ALTER TABLE public.p DROP CONSTRAINT p_pkey;", ""}));
}

TEST_F(KeysTest, EqualKeysGiveAnEmptyScript) {
  for (TCustomObjs *objs : {&M(), &T()}) {
    AddKey(*objs, kPk);
    AddKey(*objs, kFk);
    AddKey(*objs, {ctCheck, "public", "c", "c_pid_check", {"pid"}, "", {}, "(pid > 0)"});
  }
  EXPECT_EQ(Compare(), Lines{});
}

// generated tells whether CheckSysName should take name as the server's own for this type and
// these columns.
struct SysNameCase {
  const char *label;
  TConstraintType type;
  std::string name;
  TStringList fields;
  bool generated;
};

class SysNameTest : public KeysTest, public ::testing::WithParamInterface<SysNameCase> {};

// No table t exists in the fixture, so the key gets no links; the name rule works from the texts
// alone.
TEST_P(SysNameTest, RecognisesOnlyTheNameTheServerWouldGive) {
  const SysNameCase &c = GetParam();
  TCtrData *ctr = AddKey(M(), {c.type, "public", "t", c.name, c.fields, "p", {"id"}});
  ASSERT_NE(ctr, nullptr);
  EXPECT_EQ(ctr->ObjName().empty(), c.generated);
  EXPECT_EQ(ctr->SysName.empty(), !c.generated);
}

// The expected results: a primary key is recognised only as <table>_pkey, a foreign key as <table>
// followed by each column and _fkey, a check as <table>_check on two columns but not as
// <table>_a_check on one; a unique key never, and case must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, SysNameTest,
    ::testing::Values(SysNameCase{"Pkey", ctPKey, "t_pkey", {"id"}, true},
                      SysNameCase{"PkeyOtherName", ctPKey, "pk_t", {"id"}, false},
                      SysNameCase{"Fkey", ctFKey, "t_a_b_fkey", {"a", "b"}, true},
                      SysNameCase{"FkeyWrongColumns", ctFKey, "t_a_fkey", {"a", "b"}, false},
                      SysNameCase{"TableCheck", ctCheck, "t_check", {"a", "b"}, true},
                      SysNameCase{"ColumnCheck", ctCheck, "t_a_check", {"a"}, false},
                      SysNameCase{"UniqueNeverGenerated", ctUnique, "t_a_key", {"a"}, false},
                      SysNameCase{"CaseMatters", ctPKey, "T_pkey", {"id"}, false}),
    [](const auto &info) { return std::string(info.param.label); });

// Only the delete action differs. The drop comes first with no group comment; the create comes
// later under the foreign-key group, with ON DELETE CASCADE appended.
TEST_F(KeysTest, ChangedDeleteActionDropsFirstAndCreatesInTheKeyPass) {
  AddKey(M(), {ctFKey, "public", "c", "c_pid_fkey", {"pid"}, "p", {"id"}, "", udaCascade});
  AddKey(T(), kFk);
  EXPECT_EQ(Compare(),
            (Lines{"ALTER TABLE public.c DROP CONSTRAINT c_pid_fkey;", "",
                   "/* Create Foreign Key... */", "SET SEARCH_PATH=public;", "",
                   "ALTER TABLE public.c ADD FOREIGN KEY (pid) REFERENCES public.p (id) ON DELETE CASCADE;",
                   ""}));
}

// Reference ties each foreign key to the key it relies on. The unique key must be rebuilt, so the
// unchanged foreign key is dropped ahead of it and created again after it.
TEST_F(KeysTest, ReferencedKeyGoesAfterItsForeignKeysAndComesBackBeforeThem) {
  // The key changes columns; the foreign key itself is the same on both sides.
  TCtrData *mPk = AddKey(M(), {ctUnique, "public", "p", "p_uq", {"id", "code"}});
  TCtrData *mFk = AddKey(M(), {ctFKey, "public", "c", "c_fk", {"pid"}, "p", {"id"}});
  TCtrData *tPk = AddKey(T(), {ctUnique, "public", "p", "p_uq", {"id"}});
  TCtrData *tFk = AddKey(T(), {ctFKey, "public", "c", "c_fk", {"pid"}, "p", {"id"}});
  Reference(M(), mFk, mPk);
  Reference(T(), tFk, tPk);
  Compare();
  EXPECT_EQ(Ddl(),
            (Lines{"ALTER TABLE public.c DROP CONSTRAINT c_fk", "ALTER TABLE public.p DROP CONSTRAINT p_uq",
                   "ALTER TABLE public.p ADD CONSTRAINT p_uq UNIQUE (id, code)",
                   "ALTER TABLE public.c ADD CONSTRAINT c_fk FOREIGN KEY (pid) REFERENCES public.p (id)"}));
}

// Keys are added check first and primary last, so the expected order shows the key pass sorts by
// kind, not by order of addition.
TEST_F(KeysTest, KeyPassCreatesPrimaryThenUniqueThenForeignThenChecks) {
  AddKey(M(), {ctCheck, "public", "c", "a_chk", {"pid"}, "", {}, "pid > 0"});
  AddKey(M(), kFk);
  AddKey(M(), {ctUnique, "public", "p", "b_uq", {"code"}});
  AddKey(M(), kPk);
  Compare();
  EXPECT_EQ(Ddl(), (Lines{"ALTER TABLE public.p ADD PRIMARY KEY (id)",
                                 "ALTER TABLE public.p ADD CONSTRAINT b_uq UNIQUE (code)",
                                 "ALTER TABLE public.c ADD FOREIGN KEY (pid) REFERENCES public.p (id)",
                                 "ALTER TABLE public.c ADD CONSTRAINT a_chk CHECK(pid > 0)"}));
}

TEST_F(KeysTest, WithoutForeignKeysComparedNoForeignKeyIsDroppedOrCreated) {
  AddKey(M(), {ctFKey, "public", "c", "c_pid_fkey", {"pid"}, "p", {"id"}, "", udaCascade});
  AddKey(T(), kFk);
  AddKey(M(), {ctFKey, "public", "p", "p_fk", {"code"}, "c", {"id"}});
  // The selection leaves out coForeignKey, so neither the changed foreign key nor the one on one
  // side only reaches the script, and the other kinds have nothing to do.
  korrin.SetCompareObjects(TCmpObjSetType{coTable, coPrimaryKey, coUnique, coCheck});
  EXPECT_EQ(Compare(), Lines{});
}

// Kho, Order, user and the constraint names come out quoted; public and id do not.
TEST_F(KeysTest, NamesAreQuotedAndForeignKeysReachIntoOtherSchemas) {
  for (TCustomObjs *objs : {&M(), &T()}) {
    AddSchema(*objs, "Kho");
    AddTable(*objs, "Kho", "Order", {{"user", iftInteger}});
    AddTable(*objs, "public", "user", {{"id", iftInteger}});
  }
  TCtrData *fk = AddKey(M(), {ctFKey, "Kho", "Order", "Fk-User", {"user"}, "", {}});
  // AddKey got no referenced table, so it linked nothing for one; the reference into public is set
  // afterwards.
  fk->SetRefTblName("user");
  fk->SetRefSchema("public");
  fk->RefFlds = {"id"};
  AddKey(T(), {ctCheck, "Kho", "Order", "Chk", {"user"}, "", {}, "\"user\" > 0"});
  Compare();
  EXPECT_EQ(Ddl(),
            (Lines{"ALTER TABLE \"Kho\".\"Order\" DROP CONSTRAINT \"Chk\"",
                   "ALTER TABLE \"Kho\".\"Order\" ADD CONSTRAINT \"Fk-User\" FOREIGN KEY (\"user\") "
                   "REFERENCES public.\"user\" (id)"}));
}

TEST_F(KeysTest, SameCheckNameOnTwoTablesKeepsBoth) {
  // Check and foreign-key names are only unique per table.
  EXPECT_NE(AddKey(M(), {ctCheck, "public", "p", "positive", {"id"}, "", {}, "(id > 0)"}), nullptr);
  EXPECT_NE(AddKey(M(), {ctCheck, "public", "c", "positive", {"id"}, "", {}, "(id > 0)"}), nullptr);
  // Two stored constraints show the second AddObj did not treat the repeated name as a duplicate.
  EXPECT_EQ(M().Ctr.Count(), 2);
}

// Table t is added on top of the fixture and differs only in the type of k, so the primary key on
// k is dropped before the ALTER COLUMN and added again after it.
TEST_F(KeysTest, ColumnTypeChangeDropsTheKeysOnItAndCreatesThemAgain) {
  TTblData *t = AddTable(M(), "public", "t", {{"k", iftBigInt, 0, true}});
  AddTable(T(), "public", "t", {{"k", iftInteger, 0, true}});
  AddKey(M(), {ctPKey, "public", "t", "t_pkey", {"k"}});
  AddKey(T(), {ctPKey, "public", "t", "t_pkey", {"k"}});
  ASSERT_NE(t, nullptr);
  Compare();
  EXPECT_EQ(Ddl(), (Lines{"ALTER TABLE public.t DROP CONSTRAINT t_pkey",
                                 "ALTER TABLE public.t ALTER COLUMN k TYPE bigint",
                                 "ALTER TABLE public.t ADD PRIMARY KEY (k)"}));
}

TEST_F(KeysTest, BareCheckExpressionIsParenthesised) {
  // ConstraintDef is the clause without ALTER TABLE; the expression is put in parentheses after
  // CHECK, as pid > 0 is in the key-pass test.
  TCtrData *ctr = AddKey(M(), {ctCheck, "public", "c", "flag_set", {"pid"}, "", {}, "flag"});
  EXPECT_EQ(ctr->ConstraintDef(), "CONSTRAINT flag_set CHECK(flag)");
}

TEST_F(KeysTest, ConstraintWithoutAnyNameIsDroppedAsAComment) {
  // With neither a name nor a SysName no DROP CONSTRAINT can be written, so DropDef returns the
  // add text inside a comment, ended with CR LF.
  TCtrData *ctr = AddKey(T(), {ctUnique, "public", "c", "", {"pid"}});
  ASSERT_NE(ctr, nullptr);
  EXPECT_EQ(ctr->DropDef(),
            "/* drop constraint: ALTER TABLE public.c ADD UNIQUE (pid) */\r\n");
}

} // namespace
} // namespace comparetest
