#pragma once
// Operator families: CREATE and DROP OPERATOR FAMILY, and the family's loose members (the
// operators and support functions that belong to the family but to none of its classes),
// added and dropped one by one with ALTER OPERATOR FAMILY. A family is known by its schema,
// name and access method; its classes name it in their FAMILY clause (vexComp_Opr). A new
// family comes before its classes, its loose members after them; a family goes after its
// classes are dropped.

#include "schema/vexClasses.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vex {

// An operator or support function of a family that no class of it holds.
struct TOpfMember {
  bool Function = false;  // a support function, else an operator
  std::int32_t Number = 0; // strategy or support number
  std::string Left, Right; // the operand types it is registered for
  // The operator's name (qualified unless pg_catalog's), or the function with its argument
  // types.
  std::string Name;
  std::string SortFamily; // an ordering operator's family (FOR ORDER BY), qualified

  // "OPERATOR n (left, right)": what the member is known by in its family.
  std::string KeyDef() const;
  // What ALTER OPERATOR FAMILY ... ADD names.
  std::string AddDef() const;
  bool operator==(const TOpfMember &other) const { return AddDef() == other.AddDef(); }
};

class TOpfData : public TDbObj {
public:
  explicit TOpfData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboOperatorFamily); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Opf; }
  std::string ClassName() const override { return "TOpfData"; }
  std::string GetIdxMethod() const override { return IdxMethod; }
  // schema "." name "(" access method ")", unquoted.
  std::string GetObjKeyDef() const override;
  std::string Def() const override;
  std::string DropDef() const override;
  // Classes of the family go first.
  void DoBeforeDrop() override;
  // The operators and routines its loose members name come first.
  void DoBeforeCreate() override;
  std::string DescriptionKindWord() const override { return "OPERATOR FAMILY"; }
  std::string DescriptionTarget() const override { return ObjFullName() + " USING " + IdxMethod; }

  // ALTER OPERATOR FAMILY ... ADD or DROP of one member.
  std::string AddMemberDef(const TOpfMember &aMember) const;
  std::string DropMemberDef(const TOpfMember &aMember) const;
  // The member known by KEYDEF; none when the family has no such member.
  const TOpfMember *FindMember(const std::string &aKeyDef) const;

  std::string IdxMethod;
  std::vector<TOpfMember> Members; // loose members only
};

} // namespace vex
