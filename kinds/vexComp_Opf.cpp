/*
 * Builds the PostgreSQL texts for an operator family: its CREATE and DROP, the ALTER ... ADD or
 * DROP of one loose member, and the key the family is looked up by. TOpfMember renders a member
 * two ways. KeyDef names it within its family, and AddDef gives the full text that ADD needs.
 * FindMember matches on KeyDef, so two members with the same kind, number and operand types count
 * as one. The drop hook drops the created classes that use the family first, and the create hook
 * creates the operators the family uses first; each handled link is set inactive so it is handled
 * only once.
 */
#include "kinds/vexComp_Opf.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TOpfMember

std::string TOpfMember::KeyDef() const {
  // For example, an operator with Number 1 and operands int4 and int4 gives "OPERATOR 1 (int4,
  // int4)"; DROP needs no more than this.
  return std::string(Function ? "FUNCTION " : "OPERATOR ") + std::to_string(Number) + " (" + Left + ", " +
         Right + ")";
}

std::string TOpfMember::AddDef() const {
  if (Function)
    return KeyDef() + " " + Name;
  // An operator's name goes before its operand list, and a FOR ORDER BY clause follows only when
  // SortFamily is set; a function's Name already carries its argument types.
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
  return "ALTER OPERATOR FAMILY " + ObjFullName() + " USING " + IdxMethod + " DROP " + aMember.KeyDef();
}

const TOpfMember *TOpfData::FindMember(const std::string &aKeyDef) const {
  // Linear search that returns the first member whose KeyDef is equal to the given text.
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
    // Only active links to operator classes that GetObjCreated reports are dropped here.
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
    // The base hook runs first; then each active used operator is created and its link turned off.
    if (link.Active && link.Obj != nullptr && link.Obj->Is(TDbObjClass::Opr)) {
      link.Obj->CreateDependDef();
      link.Active = false;
    }
  }
}

} // namespace vex
