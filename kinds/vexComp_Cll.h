#pragma once
// Collations: their CREATE and DROP COLLATION texts. A collation has no ALTER that changes
// what it is; one whose definition changed is made again, the target's columns that use it
// passing through the database's default collation meanwhile (AlterCollations). New
// collations come before the tables, domains and indexes that use them; those that go are
// dropped near the end, after the columns have left them.

#include "schema/vexClasses.h"

#include <string>

namespace vex {

class TCllData : public TDbObj {
public:
  explicit TCllData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboCollation); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Cll; }
  std::string ClassName() const override { return "TCllData"; }
  // CREATE COLLATION with the provider, the locale (or LC_COLLATE and LC_CTYPE), whether it
  // is deterministic and the ICU rules, as the server keeps them.
  std::string Def() const override;
  std::string DropDef() const override;
  // Indexes and constraints that name the collation go first (they come back with their
  // tables' other indexes); views are dropped by the base.
  void DoBeforeDrop() override;
  std::string DescriptionKindWord() const override { return "COLLATION"; }

  std::string Provider = "libc"; // libc, icu or builtin
  bool Deterministic = true;
  std::string Locale;            // the ICU or builtin locale; a libc one when both below agree
  std::string Collate, Ctype;    // libc's LC_COLLATE and LC_CTYPE
  std::string Rules;             // ICU tailoring rules
};

} // namespace vex
