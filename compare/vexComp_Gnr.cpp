#include "compare/vexComp_Gnr.h"

#include "compare/vexComp_Tbl.h"
#include "compare/vexKorrin.h"

#include <algorithm>
#include <stdexcept>

namespace vex {

namespace {

constexpr const char *kNoMaximum = "999999999999999999999999999";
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
// current value lies outside the master's range; nothing otherwise.
std::string RestartClause(const TGnrData &master, const TGnrData &target) {
  const std::string &currentText = target.LastValue.empty() ? target.StartWith : target.LastValue;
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
  return " restart with " + std::to_string(start);
}

// A column of the master that a serial type declares and that this script has added (in a
// new table or as a new column): adding it made the sequence it owns.
bool MadeBySerialColumn(const TGnrData &sequence, TCustomObjs &master) {
  if (!sequence.IsOwned())
    return false;
  TDbObj *table = master.Tbl.Find(sequence.OwnerTable);
  auto *column = table ? dynamic_cast<TFldData *>(table->FindFieldObj(sequence.OwnerColumn)) : nullptr;
  if (column == nullptr)
    return false;
  const bool serial = column->FieldType == iftSerial || column->FieldType == iftBigSerial;
  return serial && column->RefObj() == nullptr && column->GetObjCreated();
}

// The master's serial column that owns SEQUENCE, when the target has that column already:
// it is no serial column there, so its default must be set here.
TFldData *ColumnTurnedSerial(const TGnrData &sequence, TCustomObjs &master) {
  if (!sequence.IsOwned())
    return nullptr;
  TDbObj *table = master.Tbl.Find(sequence.OwnerTable);
  auto *column = table ? dynamic_cast<TFldData *>(table->FindFieldObj(sequence.OwnerColumn)) : nullptr;
  auto *twin = column != nullptr ? dynamic_cast<TFldData *>(column->RefObj()) : nullptr;
  return twin != nullptr && column->IsSerial() && !twin->IsSerial() ? column : nullptr;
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

// ---------------------------------------------------------------------------------------
// TGnrData

TGnrData::TGnrData(TCustomObjs *aObjs) : TDbObj(aObjs) {
  SetObjType(dboGenerator);
  Order = false;
  Cycle = false;
  SetNoCache(false);
  SetCache("20");
  MinValue.clear();
  NoMinValue = true;
  SetMaxValue("");
  NoMaxValue = true;
}

void TGnrData::SetMaxValue(const std::string &aValue) {
  if (aValue == kNoMaximum) {
    fMaxValue.clear();
    NoMaxValue = true;
  } else {
    fMaxValue = aValue;
  }
}

void TGnrData::SetCache(const std::string &aValue) {
  if (aValue == "0") {
    fCache.clear();
    fNoCache = true;
  } else {
    fCache = aValue;
  }
}

void TGnrData::SetNoCache(bool aValue) {
  fNoCache = aValue;
  if (aValue)
    fCache.clear();
}

std::string TGnrData::Def() const { return DefWith(true); }

void TGnrData::CreateBeforeOwner() {
  if (GetObjCreated())
    return;
  AddStatement(DefWith(false), stStatement, ObjName(), dboGenerator, odbCreate, "");
  SetObjCreated(true);
  fOwnedByPending = !OwnedBy.empty();
}

std::string TGnrData::TakePendingOwnedBy() {
  if (!fOwnedByPending)
    return {};
  fOwnedByPending = false;
  return "ALTER SEQUENCE " + ObjFullName() + " OWNED BY " + OwnedBy;
}

std::string TGnrData::DefWith(bool withOwner) const {
  std::string text = "CREATE ";
  if (Temporary)
    text += "TEMPORARY ";
  text += "SEQUENCE " + ObjFullName();
  if (!DataType.empty())
    text += " AS " + DataType;
  auto clause = [&text](const char *keyword, const std::string &value) {
    if (!value.empty())
      text += keyword + value;
  };
  clause(" INCREMENT BY ", IncrementBy);
  clause(" MINVALUE ", MinValue);
  clause(" MAXVALUE ", fMaxValue);
  clause(" START WITH ", StartWith);
  clause(" CACHE ", fCache);
  if (Cycle)
    text += " CYCLE";
  if (withOwner)
    clause(" OWNED BY ", OwnedBy);
  return text;
}

std::string TGnrData::DropDef() const { return "DROP SEQUENCE " + ObjFullName(); }

// ---------------------------------------------------------------------------------------
// Comparer steps for sequences

void TKorrin::CreateGenerators() {
  bool started = false;
  for (TDbObj *obj : Master().Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    // Made ahead of a column default that calls it: its owner exists by now.
    if (const std::string ownedBy = sequence->TakePendingOwnedBy(); !ownedBy.empty())
      // No object of its own: sorted as the sequence's, it would move ahead of the table
      // it names. It stays where the frame puts it, after the tables.
      Exec().Add(ownedBy, stStatement, sequence->ObjName(), dboGenerator, odbAlter, "");
    if (sequence->CompExclude || sequence->RefObj() != nullptr || sequence->GetObjCreated())
      continue;
    // CREATE TABLE or ADD COLUMN with a serial type made this sequence already; a second
    // CREATE SEQUENCE would fail.
    if (MadeBySerialColumn(*sequence, Master())) {
      sequence->SetObjCreated(true);
      continue;
    }
    if (!started)
      Exec().AddComment("/* Create sequence... */");
    started = true;
    ForObj(sequence, Exec().Add(sequence->CreateDef(), stStatement, sequence->ObjName(), dboGenerator, odbCreate,
               ""));
    sequence->SetObjCreated(true);
    FeedSerialColumn(*sequence);
    if (Compares(coDescription) && !sequence->Description().empty())
      AddDescription(sequence);
  }
  if (started)
    AddSeparator();
}

void TKorrin::FeedSerialColumn(const TGnrData &aSequence) {
  TFldData *column = ColumnTurnedSerial(aSequence, Master());
  if (column == nullptr || column->OwnObj == nullptr)
    return;
  ForObj(column, Exec().Add("ALTER TABLE " + column->OwnObj->ObjFullName() + " ALTER COLUMN " +
                 column->QuoteIdent(column->ObjName()) + " SET DEFAULT nextval(" +
                 QuoteLiteral(aSequence.ObjFullName(), dbPostgreSQL) + "::regclass)",
             stStatement, column->ObjName(), dboField, odbAlter, column->GetOwnName()));
}

void TKorrin::AlterGenerators() {
  for (TDbObj *obj : Master().Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    auto *twin = dynamic_cast<TGnrData *>(sequence->RefObj());
    if (sequence->CompExclude || twin == nullptr)
      continue;
    AlterGenerator(sequence, twin);
    if (Compares(coDescription) && sequence->Description() != twin->Description())
      AddDescription(sequence);
  }
}

void TKorrin::AlterGenerator(TGnrData *aMaster, TGnrData *aTarget) {
  const std::string prefix = "ALTER SEQUENCE " + aMaster->ObjFullName();
  auto alter = [&](const std::string &clause) {
    ForObj(aMaster, Exec().Add(prefix + clause, stStatement, aMaster->ObjName(), dboGenerator, odbAlter, ""));
  };

  if (!aMaster->IncrementBy.empty() && aMaster->IncrementBy != aTarget->IncrementBy)
    alter(" increment by " + aMaster->IncrementBy);

  // Type and both bounds in one statement: moved one at a time, the range could be empty
  // in between. The server also refuses bounds that leave the start value or the current
  // value outside, so the master's start value comes along when it differs, and a
  // current value outside the new range restarts the sequence.
  std::string limits;
  if (aMaster->DataType != aTarget->DataType)
    limits += " as " + (aMaster->DataType.empty() ? std::string("bigint") : aMaster->DataType);
  if (aMaster->MinValue != aTarget->MinValue)
    limits += MinValueClause(*aMaster);
  if (aMaster->MaxValue() != aTarget->MaxValue())
    limits += MaxValueClause(*aMaster);
  if (!limits.empty() && !aMaster->StartWith.empty() && aMaster->StartWith != aTarget->StartWith)
    limits += " start with " + aMaster->StartWith;
  if (!limits.empty())
    limits += RestartClause(*aMaster, *aTarget);
  if (!limits.empty())
    alter(limits);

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
}

void TKorrin::DropGenerators() {
  bool started = false;
  for (TDbObj *obj : Target().Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    if (sequence->CompExclude || sequence->RefObj() != nullptr || !sequence->GetObjCreated())
      continue;
    if (GoneWithOwner(*sequence, Target())) {
      sequence->SetObjCreated(false);
      continue;
    }
    if (!started)
      Exec().AddComment("/* Drop sequence... */");
    started = true;
    sequence->DropDependDef();
  }
  if (started)
    AddSeparator();
}

} // namespace vex
