#pragma once
// Row-level security policies: their CREATE and DROP POLICY texts. A policy is keyed by its
// schema, table and name; one whose definition changed is dropped (before what it uses is
// dropped) and created again (after what it uses exists). The comparer steps are TKorrin's
// (DropPolicies, AlterRowSecurity, CreatePolicies).

#include "schema/vexClasses.h"

#include <string>

namespace vex {

class TPolData : public TDbObj {
public:
  explicit TPolData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboPolicy); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Pol; }
  std::string ClassName() const override { return "TPolData"; }
  std::string GetOwnName() const override { return TableName; }
  TDbObj *GetOwnObj() const override { return Table; }
  std::string GetTblName() const override { return TableName; }

  // schema "." table "." name
  std::string GetObjKeyDef() const override;
  std::string Def() const override;
  std::string DropDef() const override;
  std::string DescriptionKindWord() const override { return "POLICY"; }
  std::string DescriptionTarget() const override;

  std::string TableName;     // without schema; the policy's schema is the table's
  TDbObj *Table = nullptr;   // the table in the same collection
  std::string Command = "ALL"; // ALL, SELECT, INSERT, UPDATE, DELETE
  bool Permissive = true;
  std::string Roles = "PUBLIC"; // quoted role names joined by ", "
  std::string Using;         // the USING expression, without parentheses
  std::string WithCheck;     // the WITH CHECK expression

private:
  std::string TableFullName() const;
};

} // namespace vex
