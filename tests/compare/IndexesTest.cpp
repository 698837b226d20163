// Indexes: their texts and the drop, create and re-create steps.

#include "CompareFixture.h"

#include "kinds/vexComp_Idx.h"

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

// Both sides start with schema public and table t with columns a and b; each test then adds
// indexes to one or both sides and compares.
class IndexesTest : public CompareFixture {
protected:
  // The statements without the search-path switches between them.
  Lines Ddl() {
    Lines ddl;
    // rfind at position 0 matches only a prefix, so statements starting with SET SEARCH_PATH are
    // dropped and the rest keep their order.
    for (const std::string &text : Statements())
      if (text.rfind("SET SEARCH_PATH", 0) != 0)
        ddl.push_back(text);
    return ddl;
  }

  void SetUp() override {
    for (TCustomObjs *objs : {&M(), &T()}) {
      AddSchema(*objs, "public");
      AddTable(*objs, "public", "t", {{"a"}, {"b"}});
    }
  }

  // Builds an index on public.<table> from the given columns, or from body when that carries the
  // server's key text, and adds it to objs. It links the index to the table and to each listed
  // column, so the comparison sees those dependencies.
  static TIdxData *AddIndex(TCustomObjs &objs, const std::string &table, const std::string &name,
                            const TStringList &fields, bool unique = false,
                            const std::string &body = {}) {
    auto idx = std::make_unique<TIdxData>(&objs);
    idx->SetSchema("public");
    idx->TblName = table;
    idx->SetObjName(name);
    idx->Flds = fields;
    idx->Unique = unique;
    idx->SetBody(body);
    auto *added = static_cast<TIdxData *>(objs.AddObj(std::move(idx)));
    // When the table is not on that side, the index is added without links.
    if (TDbObj *tbl = objs.Tbl.Find("public." + table)) {
      objs.LinkDepend(added, tbl, "");
      for (const std::string &f : fields)
        objs.LinkDepend(added, tbl, f);
    }
    return added;
  }
};

TEST_F(IndexesTest, MissingIndexIsCreatedUnderItsGroupComment) {
  AddIndex(M(), "t", "ix", {"a", "b"}, true);
  // Compare returns the script lines with their blank separators; a create is preceded by a
  // search-path switch, while the drop in the next test is not.
  EXPECT_EQ(Compare(), (Lines{"/* Create index... */", "SET SEARCH_PATH=public;", "",
                              "CREATE UNIQUE INDEX ix ON public.t(a, b);", "", ""}));
}

TEST_F(IndexesTest, SurplusIndexIsDroppedUnderItsGroupComment) {
  AddIndex(T(), "t", "ix", {"a"});
  EXPECT_EQ(Compare(), (Lines{"/* Drop Index... */", "DROP INDEX public.ix;", "", ""}));
}

TEST_F(IndexesTest, ChangedColumnListIsDroppedAndCreated) {
  AddIndex(M(), "t", "ix", {"a", "b"});
  AddIndex(T(), "t", "ix", {"a"});
  EXPECT_EQ(Compare(), (Lines{"/* Alter index (Drop, Create)... */", "DROP INDEX public.ix;", "",
                              "SET SEARCH_PATH=public;", "", "CREATE INDEX ix ON public.t(a, b);",
                              "", ""}));
}

TEST_F(IndexesTest, EqualIndexesGiveAnEmptyScript) {
  // Same empty column list and same body on both sides, so nothing differs.
  for (TCustomObjs *objs : {&M(), &T()})
    AddIndex(*objs, "t", "ix", {"a"}, false, "USING hash (a)");
  EXPECT_EQ(Compare(), Lines{});
}

TEST_F(IndexesTest, ServerKeyTextReplacesTheColumnList) {
  // The column list is empty and the body holds the whole key, so Def writes the body where the
  // parenthesised list would go. The name with a space and capitals is quoted; public and t are
  // not.
  TIdxData *idx = AddIndex(M(), "t", "Lower B", {}, false, "USING btree (lower(b)) WHERE (a > 0)");
  EXPECT_EQ(idx->Def(), "CREATE INDEX \"Lower B\" ON public.t USING btree (lower(b)) WHERE (a > 0)");
  EXPECT_EQ(idx->DropDef(), "DROP INDEX public.\"Lower B\"");
}

TEST_F(IndexesTest, IndexDroppedWithItsColumnIsCreatedAgainOnce) {
  // Target column b changes type: its index goes first and is built again from the master.
  static_cast<TFldData *>(M().Tbl.Find("public.t")->FindFieldObj("b"))->FieldType = iftBigInt;
  AddIndex(M(), "t", "ix", {"b", "a"});
  AddIndex(T(), "t", "ix", {"b"});
  Compare();
  // The changed column forces the index out before the ALTER COLUMN, and the differing index is
  // still created only once, with columns b, a, after it.
  EXPECT_EQ(Ddl(), (Lines{"DROP INDEX public.ix", "ALTER TABLE public.t ALTER COLUMN b TYPE bigint",
                                 "CREATE INDEX ix ON public.t(b, a)"}));
}

} // namespace
} // namespace comparetest
