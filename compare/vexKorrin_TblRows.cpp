// Tables rebuilt with their rows. A table that becomes partitioned, stops being partitioned
// or is partitioned by another key cannot be changed in place; it is made again, and its
// rows come along in the same transaction:
//
//   1. the columns the master lacks are dropped (each its own statement: their values go);
//      the dependants of the table and of the partitions that stay in its tree go (views,
//      keys, indexes, triggers, foreign keys that reference it), partitions that the master
//      moves elsewhere are detached with their rows;
//   2. the old table is renamed out of the way, and with it the partitions of its tree whose
//      names the master's tree uses, and the sequences that go with it;
//   3. the master's table is created under its own name, then its partitions from the
//      master's definitions (tables of the target that the master makes partitions of it
//      are attached), so that rows find their partition;
//   4. INSERT INTO the new table SELECT the columns both have FROM the old one; a row that
//      no partition accepts fails the statement, and with it the script, which runs in one
//      transaction and so leaves the target as it was; the server's message names the table;
//   5. sequences keep their position: one the master keeps is given to the new column, a
//      new serial or identity column goes on after the values its old sequence gave out;
//   6. the old table, its rows copied, is dropped with its partitions and sequences.
//
// Keys, indexes, triggers, views, rules, policies, grants and comments come back from the
// master's definitions in the steps that follow, under their own names.
//
// Every statement of the rebuild is recorded as a change (odbAlter) of the table: the table
// and its rows stay, so none of them is the drop of a table that holds rows.

#include "compare/vexKorrin_TblRows.h"

#include "compare/vexHazards.h"
#include "compare/vexKorrin.h"
#include "compare/vexKorrin_Gnr.h"
#include "kinds/vexComp_Gnr.h"
#include "kinds/vexComp_Tbl.h"

#include <algorithm>
#include <cctype>

namespace vex {

namespace {

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '"' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// True when the partition key of ATABLE names the column ANAME (as a whole word): such a
// column cannot be dropped while the table is partitioned.
bool NamedInPartitionKey(const TTblData &aTable, const std::string &aName) {
  const std::string &key = aTable.PartitionKey;
  const std::string name = aTable.QuoteIdent(aName);
  for (size_t at = key.find(name); at != std::string::npos; at = key.find(name, at + 1)) {
    const bool startsWord = at == 0 || !IsIdentifierChar(key[at - 1]);
    const size_t end = at + name.size();
    if (startsWord && (end == key.size() || !IsIdentifierChar(key[end])))
      return true;
  }
  return false;
}

// The sequence of the table named ATABLE (SQL) that serves its column ACOLUMN (serial or
// identity), as a regclass.
std::string SerialSequenceOf(const std::string &aTable, const std::string &aColumn) {
  return "pg_catalog.pg_get_serial_sequence(" + QuoteLiteral(aTable, dbPostgreSQL) + ", " +
         QuoteLiteral(aColumn, dbPostgreSQL) + ")::pg_catalog.regclass";
}

// The master's sequence that ACOLUMN, a serial column of the master, owns.
TGnrData *OwnedSequence(TCustomObjs &aMaster, const TTblData &aTable, const TFldData &aColumn) {
  const std::string key = aTable.ObjKeyDef();
  for (TDbObj *obj : aMaster.Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    if (sequence->OwnerTable == key && sequence->OwnerColumn == aColumn.ObjName())
      return sequence;
  }
  return nullptr;
}

} // namespace

namespace {

void RebuildWithRows(TKorrin &aKorrin, TTblData &aMaster, TTblData &aTarget);
// The master's partitions of APARENT (and theirs) in the tree that ROOT's rebuild makes:
// created, or attached when the target has them as tables already.
void CreatePartitionsOf(TKorrin &aKorrin, TTblData &aParent, TTblData &aRoot);
// The comments of a table made again, and of its columns.
void DescribeRebuilt(TKorrin &aKorrin, TTblData &aMaster);

} // namespace

void RebuildRepartitioned(TKorrin &aKorrin) {
  for (TTblData *master : ChildTablesFirst(aKorrin.Master(), false)) {
    auto *target = dynamic_cast<TTblData *>(master->RefObj());
    // A partitioned table cannot be partitioned otherwise, nor can a table become one or
    // stop being one: the table is made again, with its rows. A partition of a tree rebuilt
    // before it came along with the tree.
    if (master->CompExclude || target == nullptr || master->Rebuilt || !target->GetObjCreated() ||
        master->PartitionKey == target->PartitionKey)
      continue;
    RebuildWithRows(aKorrin, *master, *target);
  }
}

namespace {

// What the copy of the rows into the rebuilt table risks: the values of a column the master
// lacks and that could not be dropped on its own, and values whose type the copy narrows.
void MarkCopyHazards(TStatement &copy, const TTblData &aMaster, const TTblData &aTarget) {
  copy.Hazards.push_back(
      TableHazard(THazardKind::Rewrite, aTarget, PlanObjectName(aTarget), "copies every row into the rebuilt table"));
  for (const auto &old : aTarget.Flds) {
    const TFldData *wanted = aMaster.Flds.Find(old->ObjName());
    if (old->CompExclude)
      continue;
    if (wanted == nullptr && old->GetObjCreated())
      copy.Hazards.push_back(TableHazard(THazardKind::DataLoss, aTarget, PlanObjectName(*old),
                                         "the rebuilt table has no such column: its values are not copied"));
    else if (wanted != nullptr && !ClassifyTypeChange(old->FullTypeText(), wanted->FullTypeText()).Lossless)
      copy.Hazards.push_back(TableHazard(THazardKind::DataLoss, aTarget, PlanObjectName(*old),
                                         "copied from " + old->FullTypeText() + " to " + wanted->FullTypeText() +
                                             ": values may be rounded, truncated or fail to convert"));
  }
}

void RebuildWithRows(TKorrin &aKorrin, TTblData &aMaster, TTblData &aTarget) {
  aKorrin.Exec().AddComment(aTarget.GenComment("Rebuild table with its rows: " + aTarget.ObjName()));
  // Recorded as changes of the table, not as its drop and create: its rows stay.
  auto add = [&](const std::string &text) {
    return ForObj(&aMaster, aKorrin.Exec().Add(text, stStatement, aMaster.ObjName(), dboTable, odbAlter, ""));
  };
  auto addSequence = [&](const std::string &text, const TDbObj &aSequence) {
    ForObj(&aMaster, aKorrin.Exec().Add(text, stStatement, aSequence.ObjName(), dboGenerator, odbAlter, ""));
  };

  aKorrin.DetachFromParent(aTarget);
  // Columns the master lacks: their values go, which their own drops say. A column of the
  // partition key, or one the table inherits, cannot be dropped: it is left out of the copy.
  for (const auto &fld : aTarget.Flds) {
    if (fld->CompExclude || !fld->GetObjCreated() || aMaster.Flds.Find(fld->ObjName()) != nullptr ||
        (fld->Inherited && !fld->Local) || NamedInPartitionKey(aTarget, fld->ObjName()))
      continue;
    fld->DropDependDef();
  }
  aTarget.ReleaseForRebuild(aTarget);

  // Out of the way: the table, the partitions of its tree whose names the master's tree
  // takes, and the sequences that go with it (the new columns' sequences may take their
  // names; their positions are read from them further down).
  const std::string aside = AsideName(aTarget.ObjName());
  const std::string asideName = SchemaQualifiedName(aTarget, aside);
  add("ALTER TABLE " + aTarget.ObjFullName() + " RENAME TO " + aTarget.QuoteIdent(aside));
  for (TTblData *partition : aTarget.CarriedPartitions)
    if (partition->RefObj() != nullptr)
      add("ALTER TABLE " + partition->ObjFullName() + " RENAME TO " + partition->QuoteIdent(AsideName(partition->ObjName())));
  const std::string key = aTarget.ObjKeyDef();
  std::vector<TGnrData *> kept;  // owned sequences the master keeps: they move to the new table
  std::vector<TGnrData *> going; // owned sequences the master lacks: they go with the old one
  for (TDbObj *obj : aKorrin.Target().Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    if (sequence->OwnerTable != key || !sequence->GetObjCreated() || sequence->CompExclude)
      continue;
    if (sequence->RefObj() != nullptr) {
      kept.push_back(sequence);
      continue;
    }
    going.push_back(sequence);
    addSequence("ALTER SEQUENCE " + sequence->ObjFullName() + " RENAME TO " +
                    sequence->QuoteIdent(AsideName(sequence->ObjName())),
                *sequence);
  }
  for (const auto &fld : aTarget.Flds)
    if (fld->Identity && !fld->Extras().IdentitySequence.empty())
      add("ALTER SEQUENCE " + fld->Extras().IdentitySequence.str() + " RENAME TO " +
          aTarget.QuoteIdent(AsideName(aTarget.ObjName() + "_" + fld->ObjName() + "_seq")));

  // The master's table. A serial column whose sequence the target has already takes that
  // sequence as its default: serial would make another one under a new name.
  std::vector<TFldData *> madeSerial; // serial columns that make their sequence here
  const std::string text = aMaster.CreateDefWith([&](const TFldData &fld) {
    if (!fld.IsSerial())
      return fld.Def();
    TGnrData *sequence = OwnedSequence(aKorrin.Master(), aMaster, fld);
    auto *twin = sequence != nullptr ? dynamic_cast<TGnrData *>(sequence->RefObj()) : nullptr;
    if (twin == nullptr || !twin->GetObjCreated()) {
      madeSerial.push_back(const_cast<TFldData *>(&fld));
      return fld.Def();
    }
    return fld.QuoteIdent(fld.ObjName()) + (fld.FieldType == iftBigSerial ? " bigint" : " integer") +
           " not null default nextval(" + QuoteLiteral(twin->ObjFullName(), dbPostgreSQL) + "::regclass)";
  });
  aMaster.SetSkipComputedDef(false);
  aMaster.DoBeforeCreate();
  add(text);
  aMaster.SetObjCreated(true);
  aMaster.DoAfterCreate();
  for (TFldData *fld : madeSerial)
    if (TGnrData *sequence = OwnedSequence(aKorrin.Master(), aMaster, *fld)) {
      sequence->SetObjCreated(true);
      CompleteSerialSequence(aKorrin, *sequence, &aMaster);
      if (aKorrin.Compares(coDescription) && !sequence->Description().empty())
        aKorrin.AddDescription(sequence);
    }
  CreatePartitionsOf(aKorrin, aMaster, aMaster);

  // The rows: the columns both tables have; a generated column computes its own values.
  std::string columns, values;
  bool overriding = false;
  for (const auto &fld : aMaster.Flds) {
    TFldData *old = aTarget.Flds.Find(fld->ObjName());
    if (old == nullptr || fld->CompExclude || fld->Computed() || fld->IsGeneratedStored())
      continue;
    const std::string separator = columns.empty() ? "" : ", ";
    columns += separator + fld->QuoteIdent(fld->ObjName());
    values += separator + CopyExpression(*old, *fld, old->QuoteIdent(old->ObjName()));
    overriding = overriding || (fld->Identity && fld->Extras().IdentityAlways);
  }
  // A plain table's INHERITS children keep their own rows.
  if (!columns.empty())
    if (TStatement *copy = add("INSERT INTO " + aMaster.ObjFullName() + " (" + columns + ")" +
                               (overriding ? " OVERRIDING SYSTEM VALUE" : "") + " SELECT " + values + " FROM " +
                               (aTarget.IsPartitioned() ? "" : "ONLY ") + asideName))
      MarkCopyHazards(*copy, aMaster, aTarget);

  // Sequences: a new serial or identity column goes on after the values that its old
  // sequence gave out.
  for (const auto &fld : aMaster.Flds) {
    TFldData *old = aTarget.Flds.Find(fld->ObjName());
    const bool fresh = fld->Identity || std::find(madeSerial.begin(), madeSerial.end(), fld.get()) != madeSerial.end();
    if (old == nullptr || !fresh)
      continue;
    std::string source;
    TDbObj *defaultSequence = old->Extras().DefaultSequence.empty() ? nullptr : aKorrin.Target().Gnr.Find(old->Extras().DefaultSequence);
    auto *called = dynamic_cast<TGnrData *>(defaultSequence);
    if (old->Identity || old->IsSerial() || (called != nullptr && called->OwnerTable == key && called->OwnerColumn == old->ObjName()))
      source = SerialSequenceOf(asideName, old->ObjName());
    else if (called != nullptr && called->GetObjCreated())
      source = RegclassOf(called->ObjFullName());
    if (!source.empty())
      add(CarryPositionStatement(SerialSequenceOf(aMaster.ObjFullName(), fld->ObjName()), source));
  }
  for (TGnrData *sequence : kept) {
    auto *twin = static_cast<TGnrData *>(sequence->RefObj());
    addSequence("ALTER SEQUENCE " + sequence->ObjFullName() + " OWNED BY " +
                    (twin->OwnedBy.empty() ? std::string("NONE") : twin->OwnedBy),
                *sequence);
    sequence->OwnedBy = twin->OwnedBy;
    sequence->OwnerTable = twin->OwnerTable;
    sequence->OwnerColumn = twin->OwnerColumn;
  }

  // odbAlter, not odbDrop: the rows are in the new table by now; what goes is the old copy
  // under its aside name, with the partitions and sequences that were only its own.
  add("DROP TABLE " + asideName);
  for (TGnrData *sequence : going)
    sequence->SetObjCreated(false);

  // What the target's table is now: the master's, with nothing on it yet.
  aMaster.Rebuilt = aTarget.Rebuilt = true;
  aTarget.RowSecurity = aTarget.ForceRowSecurity = false;
  aTarget.RowsCarrier = nullptr;
  aTarget.CarriedPartitions.clear();
  DescribeRebuilt(aKorrin, aMaster);
}

void CreatePartitionsOf(TKorrin &aKorrin, TTblData &aParent, TTblData &aRoot) {
  const std::string key = aParent.ObjKeyDef();
  for (TDbObj *obj : aKorrin.Master().Tbl) {
    auto *child = static_cast<TTblData *>(obj);
    if (child->CompExclude || child->PartitionOf != key)
      continue;
    auto *twin = dynamic_cast<TTblData *>(child->RefObj());
    const size_t before = aKorrin.Exec().StatSeq.size();
    if (!child->GetObjCreated()) {
      child->SetSkipComputedDef(false);
      child->CreateDependDef();
      child->Rebuilt = true;
      if (twin != nullptr)
        twin->Rebuilt = true;
      DescribeRebuilt(aKorrin, *child);
    } else if (twin != nullptr && (twin->PartitionOf != child->PartitionOf || twin->PartitionBound != child->PartitionBound)) {
      // A table of the target that becomes a partition of the new tree: attached before the
      // rows are copied, so that they can go there.
      aKorrin.DetachFromParent(*twin);
      aKorrin.Exec().Add("ALTER TABLE " + child->PartitionOfName + " ATTACH PARTITION " + twin->ObjFullName() + " " +
                     child->PartitionBound,
                 stStatement, twin->ObjName(), dboTable, odbAlter, "");
      twin->PartitionOf = child->PartitionOf;
      twin->PartitionOfName = child->PartitionOfName;
      twin->PartitionBound = child->PartitionBound;
    }
    // Steps of the rebuild: tied to the partition, the sort would move them behind the
    // whole rebuild of the parent it names, the copy included.
    for (size_t i = before; i < aKorrin.Exec().StatSeq.size(); ++i)
      if (aKorrin.Exec().StatSeq[i]->Typ != stComment)
        aKorrin.Exec().StatSeq[i]->Obj = &aRoot;
    CreatePartitionsOf(aKorrin, *child, aRoot);
  }
}

void DescribeRebuilt(TKorrin &aKorrin, TTblData &aMaster) {
  auto *twin = dynamic_cast<TTblData *>(aMaster.RefObj());
  if (aKorrin.Compares(coDescription)) {
    if (!aMaster.Description().empty())
      aKorrin.AddDescription(&aMaster);
    for (const auto &fld : aMaster.Flds)
      if (!fld->Description().empty())
        aKorrin.AddDescription(fld.get());
  }
  // The old table's comments went with it: the comparison of the table's own comment
  // has nothing left to do.
  if (twin != nullptr)
    twin->SetDescription(aMaster.Description());
}

} // namespace

} // namespace vex
