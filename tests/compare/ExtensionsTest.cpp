// Extensions in the comparison: created right after the schemas (the ones they require
// first), moved, updated and described in place, dropped after everything else and before
// the schemas.

#include "CompareFixture.h"

#include "kinds/vexComp_Ext.h"

#include <algorithm>
#include <functional>

using namespace comparetest;

namespace {

using Lines = std::vector<std::string>;

class ExtensionsTest : public CompareFixture {
protected:
  // The schema goes into ExtSchema rather than SetSchema, and no description is set, so tests that
  // need one add it.
  static TExtData *AddExtension(TCustomObjs &objs, const std::string &name,
                                const std::string &schema, const std::string &version) {
    auto ext = std::make_unique<TExtData>(&objs);
    ext->SetObjName(name);
    ext->ExtSchema = schema;
    ext->Version = version;
    return static_cast<TExtData *>(objs.AddObj(std::move(ext)));
  }

  // Position of the first statement that begins with PREFIX; -1 when there is none.
  int IndexOf(const std::string &prefix) {
    const Lines texts = Statements();
    auto it = std::find_if(texts.begin(), texts.end(),
                           [&](const std::string &t) { return t.rfind(prefix, 0) == 0; });
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
  }
};

TEST_F(ExtensionsTest, KeyIsTheBareNameAndNoSchemaSwitchComesWithIt) {
  // Each entry gives the version the target server would install and its stock description, as the
  // cases below use them.
  T().AvailableExtensions["uuid-ossp"] = {"1.1", ""};
  AddSchema(M(), "ext");
  TExtData *ext = AddExtension(M(), "uuid-ossp", "ext", "1.1");
  EXPECT_EQ(ext->ObjKeyDef(), "uuid-ossp");
  Compare();
  // The name is quoted for its hyphen, and WITH SCHEMA replaces any search path.
  EXPECT_EQ(Statements(), (Lines{"CREATE SCHEMA ext",
                                 "CREATE EXTENSION IF NOT EXISTS \"uuid-ossp\" WITH SCHEMA ext"}));
}

struct VersionCase {
  const char *name;
  // Fills the target's entry for hstore, or leaves it out.
  std::function<void(TCustomObjs &target)> offer;
  std::string expected;
};

class ExtensionVersionTest : public ExtensionsTest,
                             public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ExtensionVersionTest, VersionIsNamedOnlyWhereTheTargetServerWouldInstallAnother) {
  GetParam().offer(T());
  AddExtension(M(), "hstore", "public", "1.7");
  Compare();
  EXPECT_EQ(Statements(), Lines{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionVersionTest,
    ::testing::Values(
        VersionCase{"ServerDefault",
                    [](TCustomObjs &t) { t.AvailableExtensions["hstore"] = {"1.7", ""}; },
                    "CREATE EXTENSION IF NOT EXISTS hstore WITH SCHEMA public"},
        VersionCase{"OtherDefault",
                    [](TCustomObjs &t) { t.AvailableExtensions["hstore"] = {"1.8", ""}; },
                    "CREATE EXTENSION IF NOT EXISTS hstore WITH SCHEMA public VERSION '1.7'"},
        VersionCase{"NotKnown", [](TCustomObjs &) {},
                    "CREATE EXTENSION IF NOT EXISTS hstore WITH SCHEMA public VERSION '1.7'"}),
    [](const ::testing::TestParamInfo<VersionCase> &info) { return info.param.name; });

TEST_F(ExtensionsTest, RequiredExtensionIsCreatedFirstAndDroppedLast) {
  // "a_dist" sorts before "z_cube", which it requires.
  TExtData *dist = AddExtension(M(), "a_dist", "public", "1.1");
  TExtData *cube = AddExtension(M(), "z_cube", "public", "1.5");
  // a_dist depends on z_cube, so z_cube is created first. On the target side b_dist depends on
  // y_cube and is dropped before it.
  M().LinkDepend(dist, cube, "");
  TExtData *oldDist = AddExtension(T(), "b_dist", "public", "1.1");
  TExtData *oldCube = AddExtension(T(), "y_cube", "public", "1.5");
  T().LinkDepend(oldDist, oldCube, "");
  T().AvailableExtensions["a_dist"] = {"1.1", ""};
  T().AvailableExtensions["z_cube"] = {"1.5", ""};
  Compare();
  EXPECT_EQ(Statements(), (Lines{"CREATE EXTENSION IF NOT EXISTS z_cube WITH SCHEMA public",
                                 "CREATE EXTENSION IF NOT EXISTS a_dist WITH SCHEMA public",
                                 "DROP EXTENSION b_dist", "DROP EXTENSION y_cube"}));
}

TEST_F(ExtensionsTest, CreatedBeforeTablesAndDroppedAfterThemButBeforeTheirSchema) {
  AddSchema(M(), "ext");
  AddExtension(M(), "citext", "ext", "1.6");
  AddTable(M(), "public", "account", {{"email", iftDomain, 0, false, "", "ext.citext"}});
  AddSchema(T(), "ext");
  AddSchema(T(), "gone");
  AddExtension(T(), "hstore", "gone", "1.8");
  AddTable(T(), "public", "old_account", {{"attrs", iftDomain, 0, false, "", "gone.hstore"}});
  Compare();
  const int createExt = IndexOf("CREATE EXTENSION IF NOT EXISTS citext");
  const int createTable = IndexOf("CREATE TABLE public.account");
  const int dropTable = IndexOf("DROP TABLE public.old_account");
  const int dropExt = IndexOf("DROP EXTENSION hstore");
  const int dropSchema = IndexOf("DROP SCHEMA gone");
  // A missing statement gives -1. createExt of -1 would pass the first LT falsely, so it is
  // asserted. Once dropTable is asserted, dropTable < dropExt also proves that dropExt exists.
  ASSERT_GE(createExt, 0);
  ASSERT_GE(dropTable, 0);
  EXPECT_LT(createExt, createTable);
  EXPECT_LT(dropTable, dropExt);
  EXPECT_LT(dropExt, dropSchema);
  EXPECT_TRUE(errors.empty());
}

struct AlterExtCase {
  const char *name;
  // Edits the master, the target or both before Compare runs.
  std::function<void(TExtData &master, TExtData &target)> change;
  Lines expected;
};

class ExtensionAlterTest : public ExtensionsTest,
                           public ::testing::WithParamInterface<AlterExtCase> {};

TEST_P(ExtensionAlterTest, PairGetsTheAlterStatements) {
  TExtData *m = AddExtension(M(), "citext", "public", "1.6");
  TExtData *t = AddExtension(T(), "citext", "public", "1.6");
  // The version matches both sides, so only the edits made by a case cause statements.
  T().AvailableExtensions["citext"] = {"1.6", "data type for case-insensitive character strings"};
  GetParam().change(*m, *t);
  Compare();
  EXPECT_EQ(Statements(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionAlterTest,
    ::testing::Values(
        AlterExtCase{"Same", [](TExtData &, TExtData &) {}, {}},
        AlterExtCase{"Moved", [](TExtData &m, TExtData &) { m.ExtSchema = "ext"; },
                     {"ALTER EXTENSION citext SET SCHEMA ext"}},
        AlterExtCase{"Updated", [](TExtData &, TExtData &t) { t.Version = "1.4"; },
                     {"ALTER EXTENSION citext UPDATE TO '1.6'"}},
        AlterExtCase{"MovedAndUpdated",
                     [](TExtData &m, TExtData &t) {
                       // The SET SCHEMA is expected before the UPDATE.
                       m.ExtSchema = "ext";
                       t.Version = "1.4";
                     },
                     {"ALTER EXTENSION citext SET SCHEMA ext", "ALTER EXTENSION citext UPDATE TO '1.6'"}},
        // Only a new installation moves an extension that cannot be relocated.
        AlterExtCase{"NotRelocatable",
                     [](TExtData &m, TExtData &t) {
                       m.ExtSchema = "ext";
                       // With the target marked not relocatable, the move becomes a DROP followed
                       // by a CREATE.
                       t.Relocatable = false;
                     },
                     {"DROP EXTENSION citext", "CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA ext"}}),
    [](const ::testing::TestParamInfo<AlterExtCase> &info) { return info.param.name; });

TEST_F(ExtensionsTest, CommentIsWrittenWhereCreateExtensionWouldGiveAnother) {
  // All object kinds are compared here so that descriptions are handled too.
  korrin.SetCompareObjects(AllCmpObjTypes);
  T().AvailableExtensions["citext"] = {"1.6", "data type for case-insensitive character strings"};
  T().AvailableExtensions["hstore"] = {"1.8", "data type for storing sets of (key, value) pairs"};
  AddExtension(M(), "citext", "public", "1.6")
      ->SetDescription("data type for case-insensitive character strings");
  AddExtension(M(), "hstore", "public", "1.8")->SetDescription("key/value pairs");
  AddExtension(M(), "tablefunc", "public", "1.0")->SetDescription("pivots");
  AddExtension(T(), "tablefunc", "public", "1.0")->SetDescription("tables from functions");
  Compare();
  Lines comments;
  for (const auto &st : exec.StatSeq)
    if (st->Typ == stDescription)
      comments.push_back(st->TextString());
  EXPECT_EQ(comments, (Lines{"COMMENT ON EXTENSION hstore IS 'key/value pairs'",
                             "COMMENT ON EXTENSION tablefunc IS 'pivots'"}));
}

} // namespace
