#pragma once
// Operators and operator classes: their CREATE and DROP texts. Neither is altered in
// place: a changed one is dropped in the target and created from the master. The comparer
// routines are TKorrin's (CreateOperators, AlterOperators, DropOperators and the same for
// operator classes).

#include "schema/vexClasses.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vex {

// An operator. Its identity includes its operand types, so overloads are distinct objects.
class TOprData : public TDbObj {
public:
  explicit TOprData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboOperator); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Opr; }
  std::string ClassName() const override { return "TOprData"; }
  std::string GetCaption() const override { return GetObjKeyDef(); }
  // schema "." name " " operand list, unquoted.
  std::string GetObjKeyDef() const override;
  std::string Def() const override;
  std::string DropDef() const override;
  // "(" left or NONE ", " right or NONE ")".
  std::string ParamDef(bool ReturnsDef = false) const override;
  // Operator classes built on the operator go first.
  void DoBeforeDrop() override;

  std::string Proc; // implementing function (bare name)
  std::string LeftArg, RightArg;
  std::string Commutator, Negator;
  std::string Restrict, Join;
  bool Hashes = false;
  bool Merges = false;
  std::string Sort1, Sort2, LtCmp, GtCmp;
};

class TOpcData;

// One operator of an operator class.
class TOpcOprData : public TObject {
public:
  explicit TOpcOprData(TOpcData *aOwner) : fOwner(aOwner) {}

  // "OPERATOR " number " " name and operand list.
  std::string Def() const;
  // Empty without operand types, else " (" left or NONE ", " right or NONE ")".
  std::string ParamDef() const;
  std::string ObjKeyDef() const;
  TOpcData *Owner() const { return fOwner; }

  std::int32_t Number = 0; // strategy number
  std::string ObjName;     // operator name
  std::string lArg, rArg;  // operand type names
  bool ReCheck = false;    // not written

private:
  TOpcData *fOwner;
};

// One support function of an operator class.
class TOpcFncData : public TObject {
public:
  explicit TOpcFncData(TOpcData *aOwner) : fOwner(aOwner) {}

  // "FUNCTION " number " " quoted name and argument list.
  std::string Def() const;
  // "(" argument types joined by ", " ")".
  std::string ParamDef() const;
  std::string ObjKeyDef() const;
  TOpcData *Owner() const { return fOwner; }

  std::int32_t Number = 0; // support number
  std::string ObjName;     // function name
  TStringList Params;      // argument type names

private:
  TOpcData *fOwner;
};

// An operator class of an index access method.
class TOpcData : public TDbObj {
public:
  explicit TOpcData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboOperatorClass); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Opc; }
  std::string ClassName() const override { return "TOpcData"; }
  std::string GetIdxMethod() const override { return IdxMethod; }
  std::string GetCaption() const override { return GetObjKeyDef(); }
  // name "(" access method ")", without schema and unquoted.
  std::string GetObjKeyDef() const override;
  std::string Def() const override;
  std::string DropDef() const override;
  // The operators and the family of this collection that the class uses go first.
  void DoBeforeCreate() override;
  void DoBeforeDrop() override;

  TOpcOprData *AddOpr() { return Opr.emplace_back(std::make_unique<TOpcOprData>(this)).get(); }
  TOpcFncData *AddFnc() { return Fnc.emplace_back(std::make_unique<TOpcFncData>(this)).get(); }

  bool DefOpClass = false; // the default class for its type
  std::string ForType;     // the indexed data type
  std::string IdxMethod;   // access method, e.g. btree
  std::vector<std::unique_ptr<TOpcOprData>> Opr;
  std::vector<std::unique_ptr<TOpcFncData>> Fnc;
  std::string Storage; // empty when not given
  // The operator family the class belongs to (FAMILY); empty when not known.
  std::string FamilySchema, Family;
};

} // namespace vex
