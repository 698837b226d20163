#include "compare/vexComp_Acl.h"

namespace vex {

std::string TPGAclData::Text(bool aGive) const {
  std::string text;
  if (DefaultPrivileges)
    text = "ALTER DEFAULT PRIVILEGES " + ObjectText + " ";
  const std::string on = " ON " + ObjectKind + (DefaultPrivileges ? "" : " " + ObjectText);
  if (aGive) {
    text += "GRANT " + Privileges + Columns + on + " TO " + Grantee;
    if (Grantable)
      text += " WITH GRANT OPTION";
  } else {
    // Taking back a grant that carried the grant option takes the option as well.
    text += "REVOKE " + Privileges + Columns + on + " FROM " + Grantee;
  }
  return text;
}

std::string TPGAclData::Def() const { return Text(!Revoked); }

std::string TPGAclData::DropDef() const { return Text(Revoked); }

} // namespace vex
