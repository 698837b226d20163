#pragma once
// Casts between types: their CREATE and DROP CAST texts. A cast is known by its source and
// target types; one whose function, method or context changed is dropped and created again.
// Casts go before the routines they use are dropped (a dropped routine drops its casts
// first) and come after the routines are in place.

#include "schema/vexClasses.h"

#include <string>

namespace vex {

class TCstData : public TDbObj {
public:
  explicit TCstData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboCast); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Cst; }
  std::string ClassName() const override { return "TCstData"; }
  // "(source AS target)"; the object's name is the same without the parentheses.
  std::string GetCaption() const override { return "(" + ObjName() + ")"; }
  std::string Def() const override;
  std::string DropDef() const override;
  std::string DescriptionKindWord() const override { return "CAST"; }
  std::string DescriptionTarget() const override { return GetCaption(); }

  // Names the cast by its types as SQL (qualified where they are not pg_catalog's).
  void SetTypes(const std::string &aSource, const std::string &aTarget);

  std::string Source, Target;
  char Method = 'f';   // f: WITH FUNCTION, b: WITHOUT FUNCTION (binary coercible), i: WITH INOUT
  char Context = 'e';  // e: explicit only, a: AS ASSIGNMENT, i: AS IMPLICIT
  std::string Function; // the function with its argument types, qualified
};

} // namespace vex
