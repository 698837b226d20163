// Statement texts of the kinds read from PostgreSQL's catalogs beyond the original set:
// enumerations and ranges, privileges, policies, aggregates and event triggers.

#include "CompareFixture.h"

#include "kinds/vexComp_Acl.h"
#include "kinds/vexComp_Agg.h"
#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Pol.h"

namespace comparetest {
namespace {

// Objects are built directly on a PostgreSQL structure and never compared; each test checks the
// texts a single object produces.
class MetadataTextsTest : public ::testing::Test {
protected:
  void SetUp() override { structure.SetDatabaseType(dbPostgreSQL); }
  TCustomObjs *Objs() { return structure.Objs(); }

  TDBStructure structure;
};

TEST_F(MetadataTextsTest, EnumerationListsItsLabelsInOrderAndQuoted) {
  TDmnData type(Objs());
  type.SetSchema("public");
  type.SetObjName("Mood");
  type.PGOptions->PGType = true;
  // TypType 'e' makes Def write an enumeration; labels keep their order and a quote inside one is
  // doubled.
  type.PGOptions->TypType = 'e';
  type.PGOptions->EnumLabels = {"sad", "it's ok", "happy"};
  // Mood is quoted for its capital letter; public is not.
  EXPECT_EQ(type.Def(), "CREATE TYPE public.\"Mood\" AS ENUM ('sad', 'it''s ok', 'happy')");
  EXPECT_EQ(type.DropDef(), "DROP TYPE public.\"Mood\"");
}

TEST_F(MetadataTextsTest, RangeWritesOnlyTheClausesItHas) {
  TDmnData type(Objs());
  type.SetSchema("public");
  type.SetObjName("floatrange");
  type.PGOptions->PGType = true;
  // The three options set here give three clauses, separated by a comma and CR LF; options not set
  // produce no clause.
  type.PGOptions->TypType = 'r';
  type.PGOptions->RangeSubtype = "double precision";
  type.PGOptions->RangeSubtypeDiff = "float8mi";
  type.PGOptions->RangeMultirange = "public.floatmultirange";
  EXPECT_EQ(type.Def(), "CREATE TYPE public.floatrange AS RANGE (\r\nSUBTYPE = double precision,\r\n"
                        "SUBTYPE_DIFF = float8mi,\r\nMULTIRANGE_TYPE_NAME = public.floatmultirange)");
}

// name labels the case; columns, when not empty, is written after each privilege; def is expected
// from both Def and ObjKeyDef.
struct AclCase {
  const char *name;
  bool defaults;
  bool revoked;
  bool grantable;
  const char *columns;
  const char *def;
  const char *dropDef;
};

class AclTexts : public MetadataTextsTest, public ::testing::WithParamInterface<AclCase> {};

TEST_P(AclTexts, GrantAndItsOpposite) {
  const AclCase &c = GetParam();
  TPGAclData acl(Objs());
  acl.DefaultPrivileges = c.defaults;
  // Default privileges use the plural kind and a FOR ROLE ... IN SCHEMA text in place of an object
  // name.
  acl.ObjectKind = c.defaults ? "TABLES" : "TABLE";
  acl.ObjectText = c.defaults ? "FOR ROLE owner IN SCHEMA app" : "app.items";
  acl.Privileges = "INSERT, SELECT";
  acl.Columns = c.columns;
  acl.Grantee = "\"Kelm Writer\"";
  acl.Grantable = c.grantable;
  acl.Revoked = c.revoked;
  EXPECT_EQ(acl.Def(), c.def);
  EXPECT_EQ(acl.DropDef(), c.dropDef);
  // The key is the statement text itself, so two entries with different texts never share a key.
  EXPECT_EQ(acl.ObjKeyDef(), c.def);
}

// Revoked swaps the two texts, so Def revokes and DropDef grants back. DropDef never carries WITH
// GRANT OPTION. A columns value of " (name)" is inserted after each privilege.
INSTANTIATE_TEST_SUITE_P(
    Cases, AclTexts,
    ::testing::Values(
        AclCase{"Granted", false, false, false, "",
                "GRANT INSERT, SELECT ON TABLE app.items TO \"Kelm Writer\"",
                "REVOKE INSERT, SELECT ON TABLE app.items FROM \"Kelm Writer\""},
        AclCase{"GrantOption", false, false, true, "",
                "GRANT INSERT, SELECT ON TABLE app.items TO \"Kelm Writer\" WITH GRANT OPTION",
                "REVOKE INSERT, SELECT ON TABLE app.items FROM \"Kelm Writer\""},
        AclCase{"BuiltInTakenAway", false, true, false, "",
                "REVOKE INSERT, SELECT ON TABLE app.items FROM \"Kelm Writer\"",
                "GRANT INSERT, SELECT ON TABLE app.items TO \"Kelm Writer\""},
        AclCase{"Columns", false, false, false, " (name)",
                "GRANT INSERT (name), SELECT (name) ON TABLE app.items TO \"Kelm Writer\"",
                "REVOKE INSERT (name), SELECT (name) ON TABLE app.items FROM \"Kelm Writer\""},
        AclCase{"DefaultPrivileges", true, false, false, "",
                "ALTER DEFAULT PRIVILEGES FOR ROLE owner IN SCHEMA app GRANT INSERT, SELECT ON TABLES TO \"Kelm Writer\"",
                "ALTER DEFAULT PRIVILEGES FOR ROLE owner IN SCHEMA app REVOKE INSERT, SELECT ON TABLES FROM \"Kelm Writer\""}),
    [](const ::testing::TestParamInfo<AclCase> &info) { return info.param.name; });

// Permissive false gives AS RESTRICTIVE, and USING and WITH CHECK add another pair of parentheses
// around texts that already have them. The key joins schema, table and policy name without quotes,
// while the statements quote them.
TEST_F(MetadataTextsTest, PolicyTextsAndComment) {
  TPolData policy(Objs());
  policy.SetSchema("public");
  policy.TableName = "Accounts";
  policy.SetObjName("own rows");
  policy.Permissive = false;
  policy.Command = "UPDATE";
  policy.Roles = "kelm_reader, PUBLIC";
  policy.Using = "(owner = CURRENT_USER)";
  policy.WithCheck = "(balance >= 0)";
  EXPECT_EQ(policy.ObjKeyDef(), "public.Accounts.own rows");
  EXPECT_EQ(policy.Def(), "CREATE POLICY \"own rows\" ON public.\"Accounts\" AS RESTRICTIVE FOR UPDATE "
                          "TO kelm_reader, PUBLIC USING ((owner = CURRENT_USER)) WITH CHECK ((balance >= 0))");
  EXPECT_EQ(policy.DropDef(), "DROP POLICY \"own rows\" ON public.\"Accounts\"");
  policy.SetDescription("mine");
  // DescriptionDef is checked only after every kind has been selected on the objects.
  Objs()->SetCompareObjects(AllCmpObjTypes);
  EXPECT_EQ(policy.DescriptionDef(), "COMMENT ON POLICY \"own rows\" ON public.\"Accounts\" IS 'mine'");
}

// Options go inside the parentheses as given, with CR LF before the closing one; the argument list
// is part of the key and of every statement.
TEST_F(MetadataTextsTest, AggregateTexts) {
  TAggData aggregate(Objs());
  aggregate.SetSchema("public");
  aggregate.SetObjName("group_concat");
  aggregate.Arguments = "text";
  aggregate.Options = "SFUNC = public._group_concat,\r\nSTYPE = text";
  EXPECT_EQ(aggregate.ObjKeyDef(), "public.group_concat(text)");
  EXPECT_EQ(aggregate.Def(),
            "CREATE AGGREGATE public.group_concat(text) (\r\nSFUNC = public._group_concat,\r\nSTYPE = text\r\n)");
  // Only the start of AlterDef is compared.
  EXPECT_EQ(aggregate.AlterDef().rfind("CREATE OR REPLACE AGGREGATE public.group_concat(text) (", 0), 0u);
  EXPECT_EQ(aggregate.DropDef(), "DROP AGGREGATE public.group_concat(text)");
  aggregate.SetDescription("joins");
  Objs()->SetCompareObjects(AllCmpObjTypes);
  EXPECT_EQ(aggregate.DescriptionDef(), "COMMENT ON AGGREGATE public.group_concat(text) IS 'joins'");
}

// Tags go into WHEN TAG IN as given. EnableDef is empty while Enabled is untouched, writes DISABLE
// for 'D' and ENABLE ALWAYS for 'A'.
TEST_F(MetadataTextsTest, EventTriggerTextsAndFiringState) {
  TEvtTrgData trigger(Objs());
  trigger.SetObjName("watch");
  trigger.Event = "ddl_command_end";
  trigger.Tags = "'CREATE TABLE', 'ALTER TABLE'";
  trigger.Function = "public.on_ddl";
  EXPECT_EQ(trigger.Def(), "CREATE EVENT TRIGGER watch ON ddl_command_end\r\n"
                           "WHEN TAG IN ('CREATE TABLE', 'ALTER TABLE')\r\nEXECUTE FUNCTION public.on_ddl()");
  EXPECT_EQ(trigger.DropDef(), "DROP EVENT TRIGGER watch");
  EXPECT_EQ(trigger.EnableDef(), "");
  trigger.Enabled = 'D';
  EXPECT_EQ(trigger.EnableDef(), "ALTER EVENT TRIGGER watch DISABLE");
  trigger.Enabled = 'A';
  EXPECT_EQ(trigger.EnableDef(), "ALTER EVENT TRIGGER watch ENABLE ALWAYS");
}

} // namespace
} // namespace comparetest
