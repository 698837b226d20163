// Comparer steps for roles and grants: roles are created by kind (roles, logins, users) and
// dropped the other way round; grants that differ are taken back and given again.

#include "compare/vexKorrin_Rol.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Acl.h"
#include "kinds/vexComp_Rol.h"
#include "schema/vexQuoting.h"

#include <array>

namespace vex {

namespace {

// Whether the compare flags let the grant through: a grant governed by a flag only when
// that flag is compared.
bool PassesGrantFilter(const TDbObj &obj, TCmpObjSetType compared) {
  const auto &grant = static_cast<const TGntData &>(obj);
  switch (grant.CmpGrantType) {
  case coRoleGrant:
  case coUserGrant:
  case coObjGrant:
    return InSet(compared, grant.CmpGrantType);
  default:
    return true;
  }
}

struct TRoleGroup {
  TUserType type;
  const char *createComment;
  const char *dropComment;
};

// Created roles first, logins, then users; dropped the other way round.
constexpr std::array<TRoleGroup, 3> kRoleGroups{{
    {usrRol, "/* Creating roles */", "/* Dropping roles */"},
    {usrLgn, "/* Creating logins */", "/* Dropping logins */"},
    {usrUsr, "/* Creating users */", "/* Dropping users */"},
}};

} // namespace

void CreateRoles(TKorrin &aKorrin) {
  for (const TRoleGroup &group : kRoleGroups) {
    bool started = false;
    for (TDbObj *role : aKorrin.Master().Rol) {
      if (role->CompExclude || role->GetUserType() != group.type)
        continue;
      if (role->RefObj() != nullptr && role->RefObj()->GetObjCreated())
        continue;
      if (!started)
        aKorrin.Exec().AddComment(group.createComment);
      started = true;
      role->CreateDependDef();
    }
    if (started)
      aKorrin.AddSeparator();
  }
  if (!aKorrin.Compares(coDescription))
    return;
  for (TDbObj *role : aKorrin.Master().Rol) {
    const TDbObj *twin = role->RefObj();
    const std::string twinDescription = twin != nullptr ? twin->Description() : std::string();
    if (!role->CompExclude && role->Description() != twinDescription)
      aKorrin.AddDescription(role);
  }
}

void RevokeGrants(TKorrin &aKorrin) {
  for (TDbObj *grant : aKorrin.Target().Gnt) {
    if (grant->CompExclude || !PassesGrantFilter(*grant, aKorrin.CompareObjects()) ||
        !grant->GetObjCreated())
      continue;
    const TDbObj *twin = grant->RefObj();
    const std::string def = grant->Def();
    if (twin != nullptr && twin->Def() == def)
      continue;
    aKorrin.Exec().AddComment("/* DROP: -- " + CommentSafe(def) + " */");
    ForObj(grant, aKorrin.Exec().Add(grant->DropDef(), stStatement, def, dboGrant, odbDrop, ""));
    // Gone from the target: a master twin is given again by the grant step.
    grant->SetObjCreated(false);
    ForgetColumnGrantsTakenWith(*grant, aKorrin.Target().Gnt);
  }
}

void CreateGrants(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *grant : aKorrin.Master().Gnt) {
    if (grant->CompExclude || !PassesGrantFilter(*grant, aKorrin.CompareObjects()))
      continue;
    if (grant->RefObj() != nullptr && grant->GetObjCreated())
      continue;
    if (!started)
      aKorrin.Exec().AddComment("/* Create(Add) Crant */");
    started = true;
    ForObj(grant, aKorrin.Exec().Add(grant->CreateDef(), stStatement, grant->Def(), dboGrant, odbCreate, ""));
    grant->SetObjCreated(true);
  }
  if (started)
    aKorrin.AddSeparator();
}

void DropRoles(TKorrin &aKorrin) {
  for (auto group = kRoleGroups.rbegin(); group != kRoleGroups.rend(); ++group) {
    bool started = false;
    for (TDbObj *role : aKorrin.Target().Rol) {
      if (role->CompExclude || role->GetUserType() != group->type || role->RefObj() != nullptr ||
          !role->GetObjCreated())
        continue;
      if (!started)
        aKorrin.Exec().AddComment(group->dropComment);
      started = true;
      role->DropDependDef();
    }
    if (started)
      aKorrin.AddSeparator();
  }
}

} // namespace vex
