#pragma once
// Privileges of PostgreSQL objects as the catalogs hold them (access control lists), and
// the default privileges that roles give to objects they will create.
//
// An object's privileges are read as their difference from what the server gives an
// object of that kind and owner by itself: privileges granted beyond that, and privileges
// of the built-in set that were taken away. Each difference for one grantee is one grant
// object whose text is its key, so two databases agree exactly where their texts do; a
// grant is undone by its opposite statement. Roles are only named, never created.

#include "kinds/vexComp_Rol.h"

#include <string>

namespace vex {

class TPGAclData : public TGntData {
public:
  explicit TPGAclData(TCustomObjs *aObjs) : TGntData(aObjs) {
    CmpGrantType = coObjGrant;
  }

  std::string ClassName() const override { return "TPGAclData"; }
  // GRANT ... TO ..., or REVOKE ... FROM ... for a built-in privilege taken away.
  std::string Def() const override;
  std::string CreateDef() const override { return Def(); }
  // The statement that undoes Def.
  std::string DropDef() const override;

  // What the statements name: the object kind word ("TABLE", "SEQUENCE", "SCHEMA",
  // "FUNCTION", "PROCEDURE", "TYPE", "DOMAIN") and the object as written after it
  // (qualified, a routine with its argument types), or for default privileges the
  // "FOR ROLE ... [IN SCHEMA ...]" part and the plural kind word ("TABLES", ...).
  std::string ObjectKind;
  std::string ObjectText;
  std::string Columns;    // " (a, b)" for privileges on columns
  std::string Privileges; // "INSERT, SELECT"
  std::string Grantee;    // the quoted role name, or PUBLIC
  bool Grantable = false; // WITH GRANT OPTION
  bool Revoked = false;   // a built-in privilege taken away
  bool DefaultPrivileges = false;

  // Whether undoing this grant takes privileges back on a whole table (or other object):
  // the server then takes them back on each of its columns too.
  bool TakesBackOnTable() const;

private:
  // The privileges, each followed by the column list of a grant on columns.
  std::string PrivilegeClause() const;
  std::string Text(bool aGive) const;
};

// After AREVOKED was taken back from the target: the column grants of ATARGETGRANTS that
// the server took back with it, to the same grantee on the same table, are no longer
// there, so their master twins are given again.
void ForgetColumnGrantsTakenWith(const TDbObj &aRevoked, const TObjList &aTargetGrants);

} // namespace vex
