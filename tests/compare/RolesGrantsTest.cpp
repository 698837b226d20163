/*
 * Tests the role and grant kinds: the CREATE and DROP texts of roles, the GRANT and REVOKE texts
 * built from a grant's fields, and the statements the comparer writes when roles or grants differ
 * between the collections reached through M() and T(). The helpers build TRolData and TGntData
 * objects and either keep them loose or move them into a collection. The free-standing structure
 * holds objects whose texts are read outside any comparison. Each comparison test first picks its
 * object kinds with korrin.SetCompareObjects and then calls Compare(), and the full output is
 * matched, so the order of the statements is part of what is checked.
 */
#include "CompareFixture.h"

#include "kinds/vexComp_Rol.h"
#include "kinds/vexComp_Viw.h"

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

// Members follow aggregate-initialisation order, so a case can give only the leading ones:
// {{gntSelect}, "orders"} keeps the table kind, grantee clerk, option 0, no columns and an unknown
// grantee kind.
struct GrantFields {
  TGrantPrivilegeSet privileges;
  std::string objName;
  TDbObject objType = dboTable;
  std::string user = "clerk";
  // A nonzero value adds WITH GRANT OPTION to an object grant and WITH ADMIN OPTION to a role
  // grant. The revoke of an object grant then becomes REVOKE GRANT OPTION FOR.
  int option = 0;
  // A non-empty column list is written in parentheses after the privileges, with each name quoted
  // only where needed, as in ("Code", qty).
  std::vector<std::string> fields;
  // dboView writes the grantee as VIEW name in both the GRANT and the REVOKE text.
  TDbObject userType = dboUnknown;
};

class RolesGrantsTest : public CompareFixture {
protected:
  // The unique_ptr is moved into AddObj, and the result is whatever pointer AddObj hands back,
  // cast back to TRolData.
  static TRolData *AddRole(TCustomObjs &objs, const std::string &name, TUserType type = usrRol,
                           const std::string &owner = "") {
    auto role = std::make_unique<TRolData>(&objs);
    role->SetObjName(name);
    role->UserType = type;
    role->OwnName = owner;
    return static_cast<TRolData *>(objs.AddObj(std::move(role)));
  }

  // Builds a grant without adding it to any list, so the returned unique_ptr stays with the
  // caller. The text tests use it to read Def, ObjKeyDef and DropDef in isolation.
  static std::unique_ptr<TGntData> MakeGrant(TCustomObjs &objs, const GrantFields &s) {
    auto grant = std::make_unique<TGntData>(&objs);
    grant->Privilege = s.privileges;
    grant->GntObjName = s.objName;
    grant->GntObjType = s.objType;
    grant->User = s.user;
    grant->Option = s.option;
    grant->Flds = s.fields;
    grant->GntUserType = s.userType;
    return grant;
  }

  // governedBy is stored as CmpGrantType, which decides under which SetCompareObjects flags the
  // grant takes part in a comparison (see EachGrantGoesOnlyWithItsFlag).
  static TGntData *AddGrant(TCustomObjs &objs, const GrantFields &s,
                            TCmpObjType governedBy = coGrant) {
    // The grant is held as unique_ptr<TDbObj>, the form the collection's AddGrant is given. The
    // cast below reaches the grant-only field.
    std::unique_ptr<TDbObj> grant = MakeGrant(objs, s);
    static_cast<TGntData *>(grant.get())->CmpGrantType = governedBy;
    return static_cast<TGntData *>(objs.AddGrant(grant));
  }

  TCustomObjs &Free() { return *freeStanding.Objs(); }

  // A collection of its own for texts: it belongs to no comparison.
  TDBStructure freeStanding;

  // The free-standing structure is switched to PostgreSQL before each test, so its texts use that
  // dialect's quoting and wording.
  void SetUp() override { freeStanding.SetDatabaseType(dbPostgreSQL); }
};

// A lower-case name with no owner gives bare statements. A name with a space is quoted, and an
// owner adds a leading comment joined to the CREATE by CR LF.
TEST_F(RolesGrantsTest, RoleTexts) {
  TRolData *plain = AddRole(Free(), "auditor");
  EXPECT_EQ(plain->Def(), "CREATE ROLE auditor");
  EXPECT_EQ(plain->CreateDef(), plain->Def());
  EXPECT_EQ(plain->DropDef(), "DROP ROLE auditor");

  TRolData *owned = AddRole(Free(), "Sales Team", usrRol, "postgres");
  EXPECT_EQ(owned->Def(), "/* Role: Sales Team, Owner: postgres */\r\nCREATE ROLE \"Sales Team\"");
  EXPECT_EQ(owned->DropDef(), "DROP ROLE \"Sales Team\"");
}

TEST_F(RolesGrantsTest, NamesInTheOwnerCommentCannotCloseOrOpenIt) {
  TRolData *role = AddRole(Free(), "x*/ DROP TABLE t; /*", usrRol, "a/*b");
  EXPECT_EQ(role->Def(), "/* Role: x* / DROP TABLE t; / *, Owner: a/ *b */\r\n"
                         "CREATE ROLE \"x*/ DROP TABLE t; /*\"");
}

// One name under three user types gives three separate entries, found by keys that begin with the
// kind, such as "Role: sam".
TEST_F(RolesGrantsTest, RolesLoginsAndUsersOfOneNameAreKeptApart) {
  AddRole(Free(), "sam", usrRol);
  AddRole(Free(), "sam", usrLgn);
  AddRole(Free(), "sam", usrUsr);
  EXPECT_EQ(Free().Rol.Count(), 3);
  EXPECT_NE(Free().Rol.Find("Role: sam"), nullptr);
  EXPECT_NE(Free().Rol.Find("Login: sam"), nullptr);
  EXPECT_NE(Free().Rol.Find("User: sam"), nullptr);
}

struct GrantCase {
  const char *name;
  GrantFields fields;
  const char *grant;
  const char *revoke;
};

TEST_F(RolesGrantsTest, GrantAndRevokeTexts) {
  // All five table privileges together are written as ALL, the same as the gntAll flag.
  const TGrantPrivilegeSet allFive{gntInsert, gntUpdate, gntDelete, gntSelect, gntReferences};
  const GrantCase cases[] = {
      {"all flag", {{gntAll}, "orders"}, "GRANT ALL ON orders TO clerk",
       "REVOKE ALL ON orders FROM clerk"},
      {"the five table privileges", {allFive, "orders"}, "GRANT ALL ON orders TO clerk",
       "REVOKE ALL ON orders FROM clerk"},
      {"four of five are listed in order",
       {{gntSelect, gntInsert, gntUpdate, gntDelete}, "orders"},
       "GRANT DELETE, INSERT, SELECT, UPDATE ON orders TO clerk",
       "REVOKE DELETE, INSERT, SELECT, UPDATE ON orders FROM clerk"},
      {"view with grant option", {{gntSelect}, "v_orders", dboView, "clerk", 1},
       "GRANT SELECT ON v_orders TO clerk WITH GRANT OPTION",
       "REVOKE GRANT OPTION FOR SELECT ON v_orders FROM clerk"},
      {"column grant", {{gntSelect, gntUpdate}, "Orders", dboTable, "clerk", 0, {"Code", "qty"}},
       "GRANT SELECT, UPDATE (\"Code\", qty) ON \"Orders\" TO clerk",
       "REVOKE SELECT, UPDATE (\"Code\", qty) ON \"Orders\" FROM clerk"},
      {"execute on a procedure", {{gntExecute}, "post_order", dboProcedure},
       "GRANT EXECUTE ON PROCEDURE post_order TO clerk",
       "REVOKE EXECUTE ON PROCEDURE post_order FROM clerk"},
      {"grantee needing quotes", {{gntSelect}, "orders", dboTable, "Night Shift"},
       "GRANT SELECT ON orders TO \"Night Shift\"", "REVOKE SELECT ON orders FROM \"Night Shift\""},
      {"grantee that is a reserved word", {{gntInsert}, "orders", dboTable, "user"},
       "GRANT INSERT ON orders TO \"user\"", "REVOKE INSERT ON orders FROM \"user\""},
      {"role grant with admin option", {{}, "Managers", dboRole, "bob", 1},
       "GRANT \"Managers\" TO bob WITH ADMIN OPTION", "REVOKE \"Managers\" FROM bob"},
      {"role grant", {{}, "staff", dboRole, "Bob"}, "GRANT staff TO \"Bob\"",
       "REVOKE staff FROM \"Bob\""},
      {"view as grantee", {{gntSelect}, "orders", dboTable, "v_sum", 0, {}, dboView},
       "GRANT SELECT ON orders TO VIEW v_sum", "REVOKE SELECT ON orders FROM VIEW v_sum"},
  };
  // Each case also checks ObjKeyDef against the GRANT text, so a grant is keyed by its own GRANT
  // statement.
  for (const GrantCase &c : cases) {
    SCOPED_TRACE(c.name);
    auto grant = MakeGrant(Free(), c.fields);
    EXPECT_EQ(grant->Def(), c.grant);
    EXPECT_EQ(grant->ObjKeyDef(), c.grant);
    EXPECT_EQ(grant->DropDef(), c.revoke);
  }
}

// With no object kind, DropDef revokes only the database-level privileges. SELECT is left out of
// the REVOKE, while CREATE TABLE and DUMP TRANSACTION stay.
TEST_F(RolesGrantsTest, GrantWithoutObjectKindRevokesDatabasePrivileges) {
  auto grant = MakeGrant(Free(), {{gntCreateTable, gntDumpTransaction, gntSelect}, "", dboUnknown,
                                  "Night Shift"});
  EXPECT_EQ(grant->DropDef(), "REVOKE CREATE TABLE, DUMP TRANSACTION FROM \"Night Shift\"");
}

TEST_F(RolesGrantsTest, GrantGivenAsTextIsWrittenAsIs) {
  auto grant = MakeGrant(Free(), {{gntConnect}, "", dboUnknown});
  // While GntObjType is dboUnknown, the set body is returned by Def exactly as given.
  grant->SetBody("GRANT CONNECT ON DATABASE varnok TO clerk");
  EXPECT_EQ(grant->Def(), "GRANT CONNECT ON DATABASE varnok TO clerk");
  // With an object kind the fields win over the text.
  grant->GntObjType = dboTable;
  grant->GntObjName = "orders";
  EXPECT_EQ(grant->Def(), "GRANT CONNECT ON orders TO clerk");
}

// Every kind is turned on but all lists are empty, so the script is empty and no error is
// recorded.
TEST_F(RolesGrantsTest, EmptyListsAddNothing) {
  korrin.SetCompareObjects(AllCmpObjTypes);
  EXPECT_TRUE(Compare().empty());
  EXPECT_TRUE(errors.empty());
}

// Creations go in the order roles, logins, users, and drops in the reverse order users, logins,
// roles. "kept" is on both sides and writes nothing. Each group is a header comment, the statement
// and two empty lines.
TEST_F(RolesGrantsTest, RolesAreCreatedByKindAndDroppedInReverse) {
  AddRole(M(), "reader");
  AddRole(M(), "loader", usrLgn);
  AddRole(M(), "ann", usrUsr);
  AddRole(M(), "kept");
  AddRole(T(), "kept");
  AddRole(T(), "old_role");
  AddRole(T(), "old_user", usrUsr);
  AddRole(T(), "Old Login", usrLgn);
  korrin.SetCompareObjects({coRole});
  EXPECT_EQ(Compare(), (Lines{"/* Creating roles */", "CREATE ROLE reader;", "", "",
                              "/* Creating logins */", "CREATE ROLE loader;", "", "",
                              "/* Creating users */", "CREATE ROLE ann;", "", "",
                              "/* Dropping users */", "DROP ROLE old_user;", "", "",
                              "/* Dropping logins */", "DROP ROLE \"Old Login\";", "", "",
                              "/* Dropping roles */", "DROP ROLE old_role;", "", ""}));
}

// Without coRole, roles found on only one side write nothing, even though grant kinds are on.
TEST_F(RolesGrantsTest, RolesAreLeftAloneWithoutTheRoleFlag) {
  AddRole(M(), "reader");
  AddRole(T(), "old_role");
  korrin.SetCompareObjects({coTable, coObjGrant});
  EXPECT_TRUE(Compare().empty());
}

// orders is granted the same on both sides and is skipped. For lines, SELECT versus INSERT, SELECT
// differ, so the old grant is revoked before the new one is given.
TEST_F(RolesGrantsTest, GrantsAreRevokedThenGiven) {
  AddGrant(M(), {{gntSelect}, "orders"});
  AddGrant(M(), {{gntSelect, gntInsert}, "lines"});
  AddGrant(T(), {{gntSelect}, "orders"});
  AddGrant(T(), {{gntSelect}, "lines"});
  korrin.SetCompareObjects({coObjGrant});
  EXPECT_EQ(Compare(), (Lines{"/* DROP: -- GRANT SELECT ON lines TO clerk */",
                              "REVOKE SELECT ON lines FROM clerk;", "",
                              "/* Create(Add) Crant */", "GRANT INSERT, SELECT ON lines TO clerk;",
                              "", ""}));
  // Entries 1 and 3 carry the GRANT text, which is the key, as ObjName, with drop and create
  // operations. For the revoke step this is still the GRANT text, not the REVOKE text.
  ASSERT_EQ(exec.StatSeq.size(), 5u);
  EXPECT_EQ(exec.StatSeq[1]->ObjName, "GRANT SELECT ON lines TO clerk");
  EXPECT_EQ(exec.StatSeq[1]->ObjType, dboGrant);
  EXPECT_EQ(exec.StatSeq[1]->Operation, odbDrop);
  EXPECT_EQ(exec.StatSeq[3]->ObjName, "GRANT INSERT, SELECT ON lines TO clerk");
  EXPECT_EQ(exec.StatSeq[3]->Operation, odbCreate);
}

// The auditor grant keeps the default coGrant. The cases show it is given under coRoleGrant,
// coObjGrant and coUserGrant, but not under coGrant alone.
TEST_F(RolesGrantsTest, EachGrantGoesOnlyWithItsFlag) {
  AddGrant(M(), {{}, "staff", dboRole, "bob"}, coRoleGrant);
  AddGrant(M(), {{gntSelect}, "orders"}, coObjGrant);
  AddGrant(M(), {{gntUpdate}, "orders", dboTable, "auditor"}); // governed by no flag
  AddGrant(T(), {{gntDelete}, "orders"}, coObjGrant);
  AddGrant(T(), {{}, "admins", dboRole, "bob"}, coRoleGrant);

  struct FilterCase {
    TCmpObjSetType flags;
    Lines statements;
  };
  const FilterCase cases[] = {
      {{coRoleGrant},
       {"REVOKE admins FROM bob", "GRANT staff TO bob", "GRANT UPDATE ON orders TO auditor"}},
      {{coObjGrant},
       {"REVOKE DELETE ON orders FROM clerk", "GRANT SELECT ON orders TO clerk",
        "GRANT UPDATE ON orders TO auditor"}},
      {{coUserGrant}, {"GRANT UPDATE ON orders TO auditor"}},
      {{coGrant}, {}},
  };
  for (const FilterCase &c : cases) {
    // The flag mask names each case in a failure trace.
    SCOPED_TRACE(c.flags.ToMask());
    korrin.SetCompareObjects(c.flags);
    Compare();
    EXPECT_EQ(Statements(), c.statements);
  }
}

// The view's body differs, so the view is dropped and created again. Its SELECT grant, though
// equal on both sides, is given again afterwards, while the equal table grant on orders writes
// nothing.
TEST_F(RolesGrantsTest, GrantsOnARebuiltViewAreGivenAgain) {
  // The same view and two grants are built on each side, and only the view body differs.
  for (auto [objs, body] : {std::pair{&M(), "SELECT 2"}, std::pair{&T(), "SELECT 1"}}) {
    auto view = std::make_unique<TViwData>(objs);
    view->SetSchema("public");
    view->SetObjName("v_orders");
    view->SetBody(body);
    objs->AddObj(std::move(view));
    AddGrant(*objs, {{gntSelect}, "v_orders", dboView});
    AddGrant(*objs, {{gntSelect}, "orders"});
  }
  korrin.SetCompareObjects({coView, coObjGrant});
  Compare();
  EXPECT_EQ(Statements(),
            (Lines{"DROP VIEW public.v_orders", "SET SEARCH_PATH=public",
                   "CREATE VIEW public.v_orders\r\n AS \r\nSELECT 2",
                   "GRANT SELECT ON v_orders TO clerk"}));
}

} // namespace
} // namespace comparetest
