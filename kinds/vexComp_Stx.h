#pragma once
// Extended statistics objects: their CREATE STATISTICS text as the server renders it, the
// statistics target set apart (ALTER STATISTICS ... SET STATISTICS), and DROP STATISTICS.
// Like an index, a statistics object belongs to its table: it is dropped with the indexes,
// before the columns it covers go, and created after the indexes and keys. A changed one is
// dropped and created again; only a changed target is altered in place.

#include "schema/vexClasses.h"

#include <cstdint>
#include <string>

namespace vex {

class TStxData : public TDbObj {
public:
  explicit TStxData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboStatistics); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Stx; }
  std::string ClassName() const override { return "TStxData"; }
  // The table the statistics are on (its schema may differ from theirs).
  std::string GetOwnName() const override { return TableName; }
  TDbObj *GetOwnObj() const override { return Table; }
  std::string Def() const override { return Definition; }
  std::string DropDef() const override;
  std::string DescriptionKindWord() const override { return "STATISTICS"; }
  // ALTER STATISTICS ... SET STATISTICS with the target (-1: the default).
  std::string TargetDef() const;

  std::string Definition;  // pg_get_statisticsobjdef, every name qualified
  std::string TableName;   // without schema
  TDbObj *Table = nullptr; // the table (or materialized view) in the same collection
  std::int32_t Target = -1;
};

} // namespace vex
