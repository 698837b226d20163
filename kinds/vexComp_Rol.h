#pragma once
// Roles (also logins and users of systems that tell them apart) and grants: their
// PostgreSQL CREATE, GRANT and REVOKE texts. The comparer steps that create and drop them
// are TKorrin's (CreateRoles, RevokeGrants, CreateGrants, DropRoles).
//
// The PostgreSQL extractor reads neither roles nor grants; whoever fills the lists by other
// means fills the fields below.

#include "schema/vexClasses.h"

#include <cstdint>
#include <string>

namespace vex {

// A role, login or user.
class TRolData : public TDbObj {
public:
  explicit TRolData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboRole); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Rol; }
  std::string ClassName() const override { return "TRolData"; }
  std::string GetOwnName() const override { return OwnName; }
  TUserType GetUserType() const override { return UserType; }
  std::string GetLoginName() const override { return LoginName; }

  // "Role: ", "Login: " or "User: " and the name: the three kinds share one list.
  std::string GetObjKeyDef() const override;
  // CREATE ROLE, after a comment naming the owner when one is known.
  std::string Def() const override;
  std::string CreateDef() const override { return Def(); }
  std::string DropDef() const override;

  std::string OwnName;          // owning role
  std::int32_t IsAppRole = 0;   // other systems
  std::string LoginName;        // other systems
  std::string Password;         // other systems; never written into a script
  std::string EncryptedPassword; // other systems; never written into a script
  TUserType UserType = usrRol;
};

// One grant: privileges on an object to a grantee, or membership in a role (a role grant).
// Privilege, User, GntObjName, Option and Flds come from TGrantFields; a grant given as a
// complete text keeps it in Body.
class TGntData : public TDbObj, public TGrantFields {
public:
  explicit TGntData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboGrant); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Gnt; }
  std::string ClassName() const override { return "TGntData"; }
  TGrantFields *GetGrantFields() override { return this; }
  TDbObject GetGntObjType() const override { return GntObjType; }
  TDbObject GetGntUserType() const override { return GntUserType; }

  // Two grants are the same grant exactly when they give the same text.
  std::string GetObjKeyDef() const override { return Def(); }
  // GRANT ... TO ..., or the Body of a grant without an object kind.
  std::string Def() const override;
  // REVOKE ... FROM ...
  std::string DropDef() const override;

  // " (" + the quoted column names + ")" of a column grant; empty without columns.
  std::string FldsSeq() const;

  TDbObject GntUserType = dboUnknown; // kind of grantee
  TDbObject GntObjType = dboUnknown;  // kind of granted object; dboRole for a role grant
  // Which compare flag governs the grant: coRoleGrant, coUserGrant or coObjGrant. Any
  // other value (coGrant by default) leaves the grant to no flag: it is always compared.
  TCmpObjType CmpGrantType = coGrant;

private:
  bool IsRoleGrant() const { return GntObjType == dboRole; }
  // The privileges as GRANT names them, joined by ", ".
  std::string PrivilegeList() const;
  // The grantee, with the kind word other systems need before some kinds.
  std::string Grantee() const;
  std::string DatabaseRevokeDef() const;
  std::string ObjectRevokeDef() const;
};

} // namespace vex
