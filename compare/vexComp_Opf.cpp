/*
 * Builds the SQL for PostgreSQL operator families and their members, and runs the comparison steps
 * that create, alter and drop them. A member is identified by KeyDef, which holds its kind, number
 * and operand types, so members are found, dropped and compared by that key, while AddDef adds the
 * name and, for operators, an ordering family. CreateOperatorFamilies makes missing families
 * without members. AlterOperatorFamilies drops target members that are absent or different in the
 * master, then adds master members. DropOperatorFamilies removes target families that have no
 * master counterpart.
 */
#include "kinds/vexComp_Opf.h"

#include "compare/vexKorrin.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TOpfMember

std::string TOpfMember::KeyDef() const {
  // Example: an operator with Number 1 and operands int4, int4 gives "OPERATOR 1 (int4, int4)".
  // The name is left out, so two members that differ only in name share a key.
  return std::string(Function ? "FUNCTION " : "OPERATOR ") + std::to_string(Number) + " (" + Left + ", " +
         Right + ")";
}

std::string TOpfMember::AddDef() const {
  if (Function)
    return KeyDef() + " " + Name;
  // Example: Number 1, Name <, operands int4, int4 and no SortFamily give "OPERATOR 1 < (int4,
  // int4)". A non-empty SortFamily appends FOR ORDER BY and that family.
  return "OPERATOR " + std::to_string(Number) + " " + Name + " (" + Left + ", " + Right + ")" +
         (SortFamily.empty() ? std::string() : " FOR ORDER BY " + SortFamily);
}

// ---------------------------------------------------------------------------------------
// TOpfData

std::string TOpfData::GetObjKeyDef() const { return Schema() + "." + ObjName() + "(" + IdxMethod + ")"; }

std::string TOpfData::Def() const { return "CREATE OPERATOR FAMILY " + ObjFullName() + " USING " + IdxMethod; }

std::string TOpfData::DropDef() const { return "DROP OPERATOR FAMILY " + ObjFullName() + " USING " + IdxMethod; }

std::string TOpfData::AddMemberDef(const TOpfMember &aMember) const {
  return "ALTER OPERATOR FAMILY " + ObjFullName() + " USING " + IdxMethod + " ADD " + aMember.AddDef();
}

std::string TOpfData::DropMemberDef(const TOpfMember &aMember) const {
  // DROP names a member by its key alone, without name or ordering family.
  return "ALTER OPERATOR FAMILY " + ObjFullName() + " USING " + IdxMethod + " DROP " + aMember.KeyDef();
}

const TOpfMember *TOpfData::FindMember(const std::string &aKeyDef) const {
  // A linear search returns the first member with the given key, or nullptr when no member has it.
  for (const TOpfMember &member : Members)
    if (member.KeyDef() == aKeyDef)
      return &member;
  return nullptr;
}

void TOpfData::DoBeforeDrop() {
  // The server drops a family's classes with it; dropping them first keeps the script's
  // account of what exists right.
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    // Only classes that currently exist are dropped, and their links are deactivated so they are
    // not dropped again.
    if (link.Active && link.Obj != nullptr && link.Obj->Is(TDbObjClass::Opc) && link.Obj->GetObjCreated()) {
      link.Obj->DropDependDef();
      link.Active = false;
    }
  }
  TDbObj::DoBeforeDrop();
}

void TOpfData::DoBeforeCreate() {
  TDbObj::DoBeforeCreate();
  for (size_t i = 0; i < UseOf().size(); ++i) {
    TDependObj &link = UseOf()[i];
    // Each active operator link is created and then deactivated, so a second call creates nothing
    // more.
    if (link.Active && link.Obj != nullptr && link.Obj->Is(TDbObjClass::Opr)) {
      link.Obj->CreateDependDef();
      link.Active = false;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Comparer steps for operator families

void TKorrin::CreateOperatorFamilies() {
  for (TDbObj *family : Master().Opf)
    if (!family->CompExclude && !family->GetObjCreated())
      family->CreateDependDef();
}

void TKorrin::AlterOperatorFamilies() {
  for (TDbObj *obj : Master().Opf) {
    auto *master = static_cast<TOpfData *>(obj);
    if (master->CompExclude)
      continue;
    const auto *target = static_cast<const TOpfData *>(master->RefObj());
    // A family this run has made has no members yet; of a family in both, the target's
    // members that the master lacks or holds otherwise go first.
    auto alter = [&](const std::string &text) {
      ForObj(master, Exec().Add(text, stStatement, master->ObjName(), dboOperatorFamily, odbAlter, ""));
    };
    if (target != nullptr)
      for (const TOpfMember &member : target->Members)
        if (const TOpfMember *wanted = master->FindMember(member.KeyDef()); wanted == nullptr || !(*wanted == member))
          alter(master->DropMemberDef(member));
    bool prepared = false;
    for (const TOpfMember &member : master->Members) {
      const TOpfMember *found = target != nullptr ? target->FindMember(member.KeyDef()) : nullptr;
      if (found != nullptr && *found == member)
        continue;
      // DoBeforeCreate runs once, before the first ADD, and only when something is actually added.
      if (!prepared)
        master->DoBeforeCreate(); // the operators and routines it names
      prepared = true;
      alter(master->AddMemberDef(member));
    }
    // With no target, any non-empty master description counts as changed.
    if (Compares(coDescription) && master->Description() != (target != nullptr ? target->Description() : ""))
      AddDescription(master);
  }
}

void TKorrin::DropOperatorFamilies() {
  // Only existing target families with no master counterpart are dropped.
  for (TDbObj *family : Target().Opf)
    if (!family->CompExclude && family->RefObj() == nullptr && family->GetObjCreated())
      family->DropDependDef();
}

} // namespace vex
