// Views and rules read from a real database: their fields, and the links of views to what
// they read.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "kinds/vexComp_Rul.h"
#include "kinds/vexComp_Viw.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vex;
using extracttest::ExtractRig;
using extracttest::Uses;
using testsupport::ScratchDatabase;

namespace {

// The reverse of Uses: looks for user among the links recorded on used, matching objects by
// pointer.
bool UsedBy(const TDbObj &used, const TDbObj *user) {
  return std::any_of(used.UseIn().begin(), used.UseIn().end(),
                     [&](const auto &link) { return link.Obj == user; });
}

// gtest builds a new fixture for each test, so each test gets its own scratch database and its own
// extraction run.
class ViewsExtract : public ::testing::Test {
protected:
  void SetUp() override {
    KELM_REQUIRE_SERVER();
    db = std::make_unique<ScratchDatabase>("vwx");
    db->Exec(R"sql(
      create schema other;
      create table public.t (id integer, name text, unused integer);
      create sequence public.s;
      create view public.v1 as select id, name, nextval('public.s') as n from public.t;
      create view other."V 2" ("Name") as select name from public.v1;
      comment on view public.v1 is 'first';
      create rule r_del as on delete to public.t where old.id < 0 do instead nothing;
    )sql");
    rig = std::make_unique<ExtractRig>(db->ConnInfo());
    // The generator kind is included, so that public.s is among the objects for the nextval link
    // checked below.
    rig->extractor->SetExtractObjects({coTable, coView, coRule, coGenerator});
    // A fatal failure in SetUp stops gtest from running the test body, so the tests can rely on
    // the run having succeeded.
    ASSERT_TRUE(rig->Run()) << (rig->errors.empty() ? "" : rig->errors[0]);
  }

  // Gives nullptr when the key is missing or the object found is not a view.
  TViwData *View(const std::string &key) { return dynamic_cast<TViwData *>(rig->Objs().GetView(key)); }

  std::unique_ptr<ScratchDatabase> db;
  std::unique_ptr<ExtractRig> rig;
};

TEST_F(ViewsExtract, ViewFieldsAndQualifiedBody) {
  TViwData *v1 = View("public.v1");
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(v1->Description(), "first");
  ASSERT_EQ(v1->Flds.Count(), 3);
  // Index 2 is the third field, the alias n given to the nextval call.
  EXPECT_EQ(v1->Flds.Strings(2), "n");
  // Every name in the query carries its schema, and the text has no final ";".
  EXPECT_NE(v1->Body().find("FROM public.t"), std::string::npos) << v1->Body();
  // rfind with position 0 matches only at the start, so this checks that the body begins with
  // SELECT and has no leading space.
  EXPECT_EQ(v1->Body().rfind("SELECT", 0), 0u) << v1->Body();
  EXPECT_NE(v1->Body().back(), ';');

  TViwData *v2 = View("other.V 2");
  ASSERT_NE(v2, nullptr);
  // Def quotes the column alias "Name" and the schema-qualified view name, joins the parts with
  // \r\n, and appends the body unchanged.
  EXPECT_EQ(v2->Def(), "CREATE VIEW other.\"V 2\"(\r\n\"Name\")\r\n AS \r\n" + v2->Body());
  EXPECT_NE(v2->Body().find("FROM public.v1"), std::string::npos) << v2->Body();
}

TEST_F(ViewsExtract, ViewsAreLinkedToWhatTheyRead) {
  TViwData *v1 = View("public.v1");
  TViwData *v2 = View("other.V 2");
  TDbObj *table = rig->Objs().GetTable("public.t");
  ASSERT_TRUE(v1 && v2 && table);
  EXPECT_TRUE(UsedBy(*table, v1));
  EXPECT_TRUE(Uses(*v1, table->FindFieldObj("id")));
  EXPECT_TRUE(Uses(*v1, table->FindFieldObj("name")));
  // Only the columns the query reads are linked, so the unused column of the same table is not.
  EXPECT_FALSE(Uses(*v1, table->FindFieldObj("unused")));
  EXPECT_TRUE(Uses(*v1, rig->Objs().GetGenerator("public.s")));
  // v2 reads v1, so v1 records v2 among its users.
  EXPECT_TRUE(UsedBy(*v1, v2));
}

TEST_F(ViewsExtract, RuleFieldsFromTheCatalog) {
  auto *rule = dynamic_cast<TRulData *>(rig->Objs().Rul.Find("public.r_del"));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->Event, iudDelete);
  EXPECT_EQ(rule->TblName, "t");
  // The rule was written without parentheses; the condition keeps the ones the server adds.
  EXPECT_EQ(rule->Cond, "(old.id < 0)");
  EXPECT_EQ(rule->Action, "INSTEAD");
  EXPECT_TRUE(rule->Nothing);
  // Def qualifies the table with its schema and ends with \r\n.
  EXPECT_EQ(rule->Def(), "CREATE RULE r_del AS ON DELETE TO public.t WHERE (old.id < 0) DO INSTEAD NOTHING\r\n");
  EXPECT_TRUE(Uses(*rule, rig->Objs().GetTable("public.t")));
}

} // namespace
