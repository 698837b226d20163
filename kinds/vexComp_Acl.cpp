#include "kinds/vexComp_Acl.h"

#include <algorithm>
#include <vector>

namespace vex {

namespace {

std::vector<std::string> SplitList(const std::string &aList) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < aList.size()) {
    const size_t comma = aList.find(", ", start);
    items.push_back(aList.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos)
      break;
    start = comma + 2;
  }
  return items;
}

bool SharesAny(const std::vector<std::string> &a, const std::vector<std::string> &b) {
  for (const std::string &item : a)
    if (std::find(b.begin(), b.end(), item) != b.end())
      return true;
  return false;
}

const TPGAclData *AsAcl(const TDbObj *aObj) { return dynamic_cast<const TPGAclData *>(aObj); }

} // namespace

std::string TPGAclData::PrivilegeClause() const {
  if (Columns.empty())
    return Privileges;
  // Each privilege names its columns: a column list after the last privilege only would
  // leave the others on the whole table.
  std::string text;
  for (const std::string &privilege : SplitList(Privileges))
    text += (text.empty() ? "" : ", ") + privilege + Columns;
  return text;
}

bool TPGAclData::TakesBackOnTable() const {
  return !DefaultPrivileges && Columns.empty() && !Revoked;
}

void ForgetColumnGrantsTakenWith(const TDbObj &aRevoked, const TObjList &aTargetGrants) {
  const TPGAclData *revoked = AsAcl(&aRevoked);
  if (revoked == nullptr || !revoked->TakesBackOnTable())
    return;
  const std::vector<std::string> privileges = SplitList(revoked->Privileges);
  for (TDbObj *obj : aTargetGrants) {
    const TPGAclData *grant = AsAcl(obj);
    if (grant == nullptr || grant->Columns.empty() || grant->Revoked || !grant->GetObjCreated() ||
        grant->ObjectText != revoked->ObjectText || grant->Grantee != revoked->Grantee ||
        grant->RefObj() == nullptr || !SharesAny(SplitList(grant->Privileges), privileges))
      continue;
    // The master's twin is given again; a grant without one is still taken back by its
    // own statement, which then finds less to take.
    obj->SetObjCreated(false);
  }
}

std::string TPGAclData::Text(bool aGive) const {
  std::string text;
  if (DefaultPrivileges)
    text = "ALTER DEFAULT PRIVILEGES " + ObjectText + " ";
  const std::string on = " ON " + ObjectKind + (DefaultPrivileges ? "" : " " + ObjectText);
  if (aGive) {
    text += "GRANT " + PrivilegeClause() + on + " TO " + Grantee;
    if (Grantable)
      text += " WITH GRANT OPTION";
  } else {
    // Taking back a grant that carried the grant option takes the option as well.
    text += "REVOKE " + PrivilegeClause() + on + " FROM " + Grantee;
  }
  return text;
}

std::string TPGAclData::Def() const { return Text(!Revoked); }

std::string TPGAclData::DropDef() const { return Text(Revoked); }

} // namespace vex
