// The comparer's steps for sequences: new ones are created (or completed where a serial
// column made them), changed ones altered in place so that they keep their position,
// and surplus ones dropped unless their owner column took them along.

#include "compare/vexKorrin_Gnr.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Gnr.h"
#include "kinds/vexComp_Tbl.h"

#include <algorithm>
#include <stdexcept>

namespace vex {

namespace {

// The bounds that an empty limit stands for: the extractor leaves out a minimum of 1 and
// the bigint maximum.
constexpr const char *kDefaultMinimum = "1";
constexpr const char *kBigintMaximum = "9223372036854775807";

bool Descending(const TGnrData &sequence) {
  return !sequence.IncrementBy.empty() && sequence.IncrementBy.front() == '-';
}

// The clause that gives the target the master's minimum. "NO MINVALUE" is 1 only for an
// ascending sequence.
std::string MinValueClause(const TGnrData &master) {
  if (!master.MinValue.empty())
    return " minvalue " + master.MinValue;
  return Descending(master) ? std::string(" minvalue ") + kDefaultMinimum : " no minvalue";
}

// The clause that gives the target the master's maximum. "NO MAXVALUE" is the type's
// maximum only for an ascending sequence; it also suits a target still of type integer,
// where the bigint maximum would be refused.
std::string MaxValueClause(const TGnrData &master) {
  if (!master.MaxValue().empty())
    return " maxvalue " + master.MaxValue();
  return Descending(master) ? std::string(" maxvalue ") + kBigintMaximum : " no maxvalue";
}

// The bounds a sequence has in effect: an empty limit stands for the default of its type
// and direction.
struct TSequenceRange {
  long long Min;
  long long Max;
};

long long TypeMaximum(const std::string &dataType) {
  if (dataType == "smallint")
    return 32767;
  if (dataType == "integer")
    return 2147483647;
  return 9223372036854775807LL;
}

TSequenceRange RangeOf(const TGnrData &sequence) {
  const long long typeMax = TypeMaximum(sequence.DataType);
  const long long typeMin = -typeMax - 1;
  TSequenceRange range{Descending(sequence) ? typeMin : 1, Descending(sequence) ? -1 : typeMax};
  try {
    if (!sequence.MinValue.empty())
      range.Min = std::stoll(sequence.MinValue);
    if (!sequence.MaxValue().empty())
      range.Max = std::stoll(sequence.MaxValue());
  } catch (const std::exception &) {
    // A bound that is no integer leaves the type's bound; the server will say more.
  }
  return range;
}

// " restart with" the master's start value (held inside the new range) when the target's
// current value lies outside the master's range and the restart gives out no value twice:
// it must lie beyond every value the target has given out (above them for an ascending
// sequence, below for a descending one). Otherwise nothing: the sequence keeps its
// position, and bounds that cannot hold it are refused by the server, which fails the
// script and leaves the target as it was.
std::string RestartClause(const TGnrData &master, const TGnrData &target) {
  const bool givenOut = !target.LastValue.empty();
  const std::string &currentText = givenOut ? target.LastValue : target.StartWith;
  long long current = 0;
  long long start = 0;
  try {
    current = std::stoll(currentText);
    start = master.StartWith.empty() ? 0 : std::stoll(master.StartWith);
  } catch (const std::exception &) {
    return {};
  }
  const TSequenceRange range = RangeOf(master);
  if (current >= range.Min && current <= range.Max)
    return {};
  if (master.StartWith.empty())
    start = Descending(master) ? range.Max : range.Min;
  start = std::clamp(start, range.Min, range.Max);
  if (givenOut && (Descending(target) ? start >= current : start <= current))
    return {};
  return " restart with " + std::to_string(start);
}

// True when the target's current value lies outside the master's range: the master's bounds
// cannot be set without losing the position.
bool PositionOutside(const TGnrData &master, const TGnrData &target) {
  if (target.LastValue.empty())
    return false;
  try {
    const long long current = std::stoll(target.LastValue);
    const TSequenceRange range = RangeOf(master);
    return current < range.Min || current > range.Max;
  } catch (const std::exception &) {
    return false;
  }
}

// The master's serial column that owns SEQUENCE; none when no serial column does.
TFldData *SerialOwner(const TGnrData &sequence, TCustomObjs &master) {
  if (!sequence.IsOwned())
    return nullptr;
  TDbObj *table = master.Tbl.Find(sequence.OwnerTable);
  auto *column = table ? dynamic_cast<TFldData *>(table->FindFieldObj(sequence.OwnerColumn)) : nullptr;
  return column != nullptr && column->IsSerial() ? column : nullptr;
}

// A column of the master that a serial type declares and that this script has added (in a
// new table or as a new column): adding it made the sequence it owns.
bool MadeBySerialColumn(const TGnrData &sequence, TCustomObjs &master) {
  const TFldData *column = SerialOwner(sequence, master);
  return column != nullptr && column->RefObj() == nullptr && column->GetObjCreated();
}

// The master's serial column that owns SEQUENCE, when the target has that column already:
// it is no serial column there, so its default must be set here.
TFldData *ColumnTurnedSerial(const TGnrData &sequence, TCustomObjs &master) {
  TFldData *column = SerialOwner(sequence, master);
  auto *twin = column != nullptr ? dynamic_cast<TFldData *>(column->RefObj()) : nullptr;
  return twin != nullptr && !twin->IsSerial() ? column : nullptr;
}

// A target sequence whose owning column (or its table) this script has dropped: the
// server dropped the sequence with it.
bool GoneWithOwner(const TGnrData &sequence, TCustomObjs &target) {
  if (!sequence.IsOwned())
    return false;
  TDbObj *table = target.Tbl.Find(sequence.OwnerTable);
  if (table == nullptr)
    return false;
  if (!table->GetObjCreated())
    return true;
  TDbObj *column = table->FindFieldObj(sequence.OwnerColumn);
  return column != nullptr && !column->GetObjCreated();
}

} // namespace

namespace {

// The ALTER SEQUENCE statements that make one target sequence like its master. The
// position is kept; AFRESH: the target is a sequence this script has just made, which
// has given out nothing and restarts at its (new) start.
void AlterGenerator(TKorrin &aKorrin, TGnrData *aMaster, TGnrData *aTarget, bool aFresh = false);
// A column that becomes serial gets the new sequence it owns as its default.
void FeedSerialColumn(TKorrin &aKorrin, const TGnrData &aSequence);

} // namespace

void CreateGenerators(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *obj : aKorrin.Master().Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    // Made ahead of a column default that calls it: its owner exists by now.
    if (const std::string ownedBy = sequence->TakePendingOwnedBy(); !ownedBy.empty())
      // No object of its own: sorted as the sequence's, it would move ahead of the table
      // it names. It stays where the frame puts it, after the tables.
      aKorrin.Exec().Add(ownedBy, stStatement, sequence->ObjName(), dboGenerator, odbAlter, "");
    if (sequence->CompExclude || sequence->RefObj() != nullptr || sequence->GetObjCreated())
      continue;
    // CREATE TABLE or ADD COLUMN with a serial type made this sequence already; a second
    // CREATE SEQUENCE would fail.
    if (MadeBySerialColumn(*sequence, aKorrin.Master())) {
      sequence->SetObjCreated(true);
      CompleteSerialSequence(aKorrin, *sequence, SerialOwner(*sequence, aKorrin.Master()));
      if (aKorrin.Compares(coDescription) && !sequence->Description().empty())
        aKorrin.AddDescription(sequence);
      continue;
    }
    if (!started)
      aKorrin.Exec().AddComment("/* Create sequence... */");
    started = true;
    ForObj(sequence, aKorrin.Exec().Add(sequence->CreateDef(), stStatement, sequence->ObjName(), dboGenerator, odbCreate,
               ""));
    sequence->SetObjCreated(true);
    FeedSerialColumn(aKorrin, *sequence);
    if (aKorrin.Compares(coDescription) && !sequence->Description().empty())
      aKorrin.AddDescription(sequence);
  }
  if (started)
    aKorrin.AddSeparator();
}

namespace {

void FeedSerialColumn(TKorrin &aKorrin, const TGnrData &aSequence) {
  TFldData *column = ColumnTurnedSerial(aSequence, aKorrin.Master());
  if (column == nullptr || column->OwnObj == nullptr)
    return;
  ForObj(column, aKorrin.Exec().Add("ALTER TABLE " + column->OwnObj->ObjFullName() + " ALTER COLUMN " +
                 column->QuoteIdent(column->ObjName()) + " SET DEFAULT nextval(" +
                 QuoteLiteral(aSequence.ObjFullName(), dbPostgreSQL) + "::regclass)",
             stStatement, column->ObjName(), dboField, odbAlter, column->GetOwnName()));
}

} // namespace

void AlterGenerators(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    auto *twin = dynamic_cast<TGnrData *>(sequence->RefObj());
    if (sequence->CompExclude || twin == nullptr)
      continue;
    AlterGenerator(aKorrin, sequence, twin);
    if (aKorrin.Compares(coDescription) && sequence->Description() != twin->Description())
      aKorrin.AddDescription(sequence);
  }
}

namespace {

void AlterGenerator(TKorrin &aKorrin, TGnrData *aMaster, TGnrData *aTarget, bool aFresh) {
  const std::string prefix = "ALTER SEQUENCE " + aMaster->ObjFullName();
  auto alter = [&](const std::string &clause) {
    return ForObj(aMaster, aKorrin.Exec().Add(prefix + clause, stStatement, aMaster->ObjName(), dboGenerator, odbAlter, ""));
  };

  // A new increment, like every change below, keeps the position: the next value follows
  // the last one given out.
  if (!aMaster->IncrementBy.empty() && aMaster->IncrementBy != aTarget->IncrementBy)
    alter(" increment by " + aMaster->IncrementBy);

  // Type, both bounds and the start value in one statement: moved one at a time, the range
  // could be empty in between, and the server refuses a start value outside the bounds.
  // START only records where a RESTART without value would go; the position stays. A
  // current value outside the new range restarts the sequence only beyond every value it
  // has given out (RestartClause); a sequence made by this script (AFRESH) has given out
  // none and restarts at its start.
  std::string limits;
  if (aMaster->DataType != aTarget->DataType)
    limits += " as " + (aMaster->DataType.empty() ? std::string("bigint") : aMaster->DataType);
  if (aMaster->MinValue != aTarget->MinValue)
    limits += MinValueClause(*aMaster);
  if (aMaster->MaxValue() != aTarget->MaxValue())
    limits += MaxValueClause(*aMaster);
  const bool boundsChange = !limits.empty();
  const bool startChanges = !aMaster->StartWith.empty() && aMaster->StartWith != aTarget->StartWith;
  if (startChanges)
    limits += " start with " + aMaster->StartWith;
  if (aFresh && startChanges)
    limits += " restart";
  else if (boundsChange)
    limits += RestartClause(*aMaster, *aTarget);
  if (!limits.empty()) {
    TStatement *statement = alter(limits);
    if (boundsChange && !aFresh && PositionOutside(*aMaster, *aTarget) &&
        limits.find(" restart") == std::string::npos)
      aKorrin.AddWarning("Sequence " + aMaster->ObjFullName() + ": its current value " + aTarget->LastValue +
                     " lies outside the master's range; it is kept, so the server refuses the new bounds",
                 statement);
  }

  if (aMaster->Cycle && !aTarget->Cycle)
    alter(" cycle");
  else if (aTarget->Cycle && !aMaster->Cycle)
    alter(" no cycle");

  if (aMaster->Order && !aTarget->Order)
    alter(" order");
  else if (aTarget->Order && !aMaster->Order)
    alter(" noorder");

  if (aMaster->NoCache() && !aTarget->NoCache())
    alter(" cache 1"); // the server's way of caching nothing
  else if (!aMaster->Cache().empty() && aMaster->Cache() != aTarget->Cache())
    alter(" cache " + aMaster->Cache());

  // The owner column exists by now (the tables and columns come first); an owner that goes
  // or changes was let go before the tables changed (ReleaseSequenceOwners).
  if (aMaster->OwnedBy != aTarget->OwnedBy) {
    alter(" owned by " + (aMaster->OwnedBy.empty() ? std::string("none") : aMaster->OwnedBy));
    aTarget->OwnedBy = aMaster->OwnedBy;
    aTarget->OwnerTable = aMaster->OwnerTable;
    aTarget->OwnerColumn = aMaster->OwnerColumn;
  }
}

} // namespace

void CompleteSerialSequence(TKorrin &aKorrin, TGnrData &aSequence, TDbObj *aFor) {
  const TFldData *column = SerialOwner(aSequence, aKorrin.Master());
  if (column == nullptr)
    return;
  // What serial makes: a sequence of the column's type from 1 on, caching one value.
  TGnrData made(&aKorrin.Master());
  made.SetSchema(aSequence.Schema());
  made.SetObjName(aSequence.ObjName());
  const bool big = column->FieldType == iftBigSerial;
  made.DataType = big ? "" : "integer";
  made.SetMaxValue(big ? "" : "2147483647");
  made.StartWith = "1";
  made.IncrementBy = "1";
  made.SetCache("1");
  made.OwnedBy = aSequence.OwnedBy;
  made.OwnerTable = aSequence.OwnerTable;
  made.OwnerColumn = aSequence.OwnerColumn;
  const size_t before = aKorrin.Exec().StatSeq.size();
  AlterGenerator(aKorrin, &aSequence, &made, true);
  // Steps of the column's creation: sorted as the sequence's, they would move ahead of the
  // CREATE TABLE or ADD COLUMN that makes the sequence, which the column's default links.
  for (size_t i = before; i < aKorrin.Exec().StatSeq.size() && aFor != nullptr; ++i)
    if (aKorrin.Exec().StatSeq[i]->Typ != stComment)
      aKorrin.Exec().StatSeq[i]->Obj = aFor;
}

void ReleaseSequenceOwners(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    auto *twin = dynamic_cast<TGnrData *>(sequence->RefObj());
    if (sequence->CompExclude || twin == nullptr || !twin->GetObjCreated() || twin->OwnedBy.empty() ||
        twin->OwnedBy == sequence->OwnedBy)
      continue;
    // A sequence the master keeps goes with its owner column when that column or its table
    // is dropped: it is let go before the tables change, and AlterGenerator gives it the
    // master's owner once the columns are in place. No object of its own: tied to the
    // sequence, the drop of a column whose default calls it would be sorted first.
    aKorrin.Exec().Add("ALTER SEQUENCE " + twin->ObjFullName() + " OWNED BY NONE", stStatement, twin->ObjName(),
               dboGenerator, odbAlter, "");
    twin->OwnedBy.clear();
    twin->OwnerTable.clear();
    twin->OwnerColumn.clear();
  }
}

void DropGenerators(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *obj : aKorrin.Target().Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    if (sequence->CompExclude || sequence->RefObj() != nullptr || !sequence->GetObjCreated())
      continue;
    if (GoneWithOwner(*sequence, aKorrin.Target())) {
      sequence->SetObjCreated(false);
      continue;
    }
    if (!started)
      aKorrin.Exec().AddComment("/* Drop sequence... */");
    started = true;
    sequence->DropDependDef();
  }
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
