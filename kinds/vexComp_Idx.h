#pragma once
// Indexes that stand on their own (not the index behind a primary key or unique
// constraint): their PostgreSQL CREATE and DROP INDEX texts and drop hook. The comparer
// steps are DropIndexes, CreateIndexes and AlterIndexes (compare/vexKorrin_Idx.h).

#include "kinds/vexComp_Tbl.h"
#include "schema/vexClasses.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vex {

class TIdxData : public TDbObj {
public:
  explicit TIdxData(TCustomObjs *aObjs);
  ~TIdxData() override;

  TDbObjClass ObjClass() const override { return TDbObjClass::Idx; }
  std::string ClassName() const override { return "TIdxData"; }
  std::string GetTblName() const override { return TblName; }
  TStringList GetFieldNames() const override { return Flds; }

  // The CREATE INDEX statement. Its key part is the column list, or, when the body holds
  // one, the server's own text from USING on (access method, expressions, sort options,
  // INCLUDE and WHERE), which a plain column list cannot carry.
  std::string Def() const override;
  // Foreign keys that lean on this unique index go first.
  void DoBeforeDrop() override;
  void DoAfterCreate() override;
  std::string DropDef() const override;

  // Frees the column objects of either list and empties both.
  void ClearFlds();
  // Each quoted column name (with " DESC" for a descending one) joined by ", ".
  std::string FieldsSeq() const;

  // The flags come first, together, so that the record carries no padding.
  // Set when this comparison created the index from the master's definition.
  bool CreatedInRun = false;
  bool Unique = false;
  // False for what a failed or interrupted concurrent build leaves: the server keeps it up
  // to date but never uses it, so it is no index the master's twin stands for.
  bool Valid = true;
  bool Desc = false;
  bool Active = true;
  bool Primary = false;
  bool FullText = false;
  bool Spatial = false;
  // The key of the partitioned table's index that this index of a partition is attached
  // to; empty for an index of its own.
  TOptionalText AttachedTo;
  bool IsAttached() const { return !AttachedTo.empty(); }

  TSharedText TblName;
  TStringList Flds;
  TStringList IncludeCols;
  TOptionalText UsingIndex;
  TOptionalText WhereCond;
  TOptionalText IndexType;
  TOptionalText Parameters;
  TOptionalText TableSpace;
  std::int32_t FillFactor = 0;
};

} // namespace vex
