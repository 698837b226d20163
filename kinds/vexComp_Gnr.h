#pragma once
// Sequences: their CREATE, DROP and ALTER texts. A changed sequence is altered in place,
// never dropped and created again, so its current value (data, not structure) survives.
// The comparer routines that turn differences into statements are TKorrin's
// (CreateGenerators, AlterGenerators, AlterGenerator, DropGenerators).

#include "schema/vexClasses.h"

#include <cstdint>
#include <string>

namespace vex {

class TGnrData : public TDbObj {
public:
  explicit TGnrData(TCustomObjs *aObjs);

  TDbObjClass ObjClass() const override { return TDbObjClass::Gnr; }
  std::string ClassName() const override { return "TGnrData"; }
  // The CREATE SEQUENCE text, on one line.
  std::string Def() const override;
  // Creates the sequence ahead of the column whose default calls it. Its OWNED BY, which
  // names that column, waits for CreateOwnedByPending.
  void CreateBeforeOwner();
  // The ALTER SEQUENCE ... OWNED BY held back by CreateBeforeOwner; empty when none is.
  std::string TakePendingOwnedBy();
  std::string DropDef() const override;
  // Sequences take no parameters on PostgreSQL.
  std::string ParamDef(bool ReturnsDef) const override { return {}; }

  const std::string &MaxValue() const { return fMaxValue; }
  // 27 nines mean "no maximum": the value is cleared and NoMaxValue set.
  void SetMaxValue(const std::string &aValue);
  const std::string &Cache() const { return fCache; }
  // "0" means "no cache": the value is cleared and NoCache set.
  void SetCache(const std::string &aValue);
  bool NoCache() const { return fNoCache; }
  void SetNoCache(bool aValue);

  // The column that owns the sequence, as "schema.table" and column name; empty for a
  // sequence of its own. A serial column creates the sequence it owns by itself.
  bool IsOwned() const { return !OwnerColumn.empty(); }

  std::int32_t Value = 0; // not used on PostgreSQL
  // The AS type ("integer", "smallint"); empty for bigint, the server's default.
  std::string DataType;
  // The value the sequence last gave out; empty when it has given out none (or may not be
  // read). Data, not structure: it only decides whether changed bounds need a restart.
  std::string LastValue;
  std::string MinValue;
  std::string StartWith;
  std::string IncrementBy;
  std::string OwnedBy; // owning column text, written after OWNED BY
  bool NoMinValue = true;
  bool NoMaxValue = true;
  bool Order = false;
  bool Cycle = false;
  bool Temporary = false;
  std::string OwnerTable;  // key of the owning table: schema "." table
  std::string OwnerColumn; // name of the owning column

private:
  std::string DefWith(bool withOwner) const;

  bool fOwnedByPending = false;
  std::string fMaxValue;
  std::string fCache = "20";
  bool fNoCache = false;
};

// A name for an object moved out of the way of the object that takes its name (a table
// rebuilt with its rows, a sequence an identity replaces): ANAME with a suffix, cut to the
// server's 63 bytes at a character boundary.
std::string AsideName(const std::string &aName);
// ANAME in the schema of AOBJ, each part quoted as AOBJ quotes.
std::string SchemaQualifiedName(const TDbObj &aObj, const std::string &aName);
// The sequence named ANAME (an SQL name, quoted as needed) as a regclass value.
std::string RegclassOf(const std::string &aName);
// The statement that moves the sequence ANEWSEQ to the position of AOLDSEQ (both regclass
// expressions): the next value of ANEWSEQ follows the last one AOLDSEQ gave out. It does
// nothing when AOLDSEQ has given out none: ANEWSEQ then keeps its own start.
std::string CarryPositionStatement(const std::string &aNewSeq, const std::string &aOldSeq);

} // namespace vex
