// The comparer's steps for the forms of a table: persistence, storage parameters,
// partitions attached, detached and moved to other bounds with their rows, inheritance;
// and the identity and generated forms of columns.

#include "compare/vexKorrin_TblForm.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Ctr.h"
#include "kinds/vexComp_Gnr.h"
#include "kinds/vexComp_Tbl.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace vex {

namespace {

// The names of the storage parameters in "name=value, name=value".
TStringList OptionNames(const std::string &options) {
  TStringList names;
  size_t start = 0;
  while (start < options.size()) {
    size_t end = options.find(", ", start);
    if (end == std::string::npos)
      end = options.size();
    const std::string item = options.substr(start, end - start);
    names.push_back(item.substr(0, item.find('=')));
    start = end + 2;
  }
  return names;
}

// The tables that the target's foreign keys still in place reference, by the key of the
// table that references them; a table's reference to itself left out.
std::multimap<std::string, std::string> ReferencedTables(TCustomObjs &aTarget) {
  std::multimap<std::string, std::string> referenced;
  for (TDbObj *obj : aTarget.Ctr) {
    const auto *key = static_cast<const TCtrData *>(obj);
    if (key->ctType() != ctFKey || !key->GetObjCreated())
      continue;
    const std::string from = SchemaQualify(key->Schema(), key->GetTblName());
    const std::string to = SchemaQualify(key->RefSchema().empty() ? key->Schema() : key->RefSchema(), key->RefTblName());
    if (from != to)
      referenced.emplace(from, to);
  }
  return referenced;
}

// TABLES (target keys) in an order where each comes after those it must wait for: WAITS
// (a table, what it waits for). Tables of a loop keep their order.
std::vector<TTblData *> InWaitOrder(std::vector<TTblData *> aTables,
                                    const std::multimap<std::string, std::string> &aWaits) {
  std::vector<TTblData *> ordered;
  while (!aTables.empty()) {
    auto waiting = [&](const TTblData *table) {
      auto [first, last] = aWaits.equal_range(table->ObjKeyDef());
      return std::any_of(first, last, [&](const auto &wait) {
        return std::any_of(aTables.begin(), aTables.end(),
                           [&](const TTblData *other) { return other->ObjKeyDef() == wait.second; });
      });
    };
    auto next = std::find_if(aTables.begin(), aTables.end(), [&](const TTblData *t) { return !waiting(t); });
    if (next == aTables.end())
      next = aTables.begin();
    ordered.push_back(*next);
    aTables.erase(next);
  }
  return ordered;
}

// "FOR VALUES WITH (modulus M, remainder R)": M and R; none for another bound.
std::optional<std::pair<std::string, std::string>> HashBound(const std::string &bound) {
  const std::string modulus = "modulus ", remainder = ", remainder ";
  const size_t m = bound.find(modulus);
  const size_t r = bound.find(remainder);
  if (bound.rfind("FOR VALUES WITH (", 0) != 0 || m == std::string::npos || r == std::string::npos || r < m)
    return std::nullopt;
  const std::string mod = bound.substr(m + modulus.size(), r - m - modulus.size());
  const size_t end = bound.find(')', r);
  const std::string rem = bound.substr(r + remainder.size(), end - r - remainder.size());
  auto digits = [](const std::string &text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  if (!digits(mod) || !digits(rem))
    return std::nullopt;
  return std::make_pair(mod, rem);
}

// "HASH (a, b)": "a, b".
std::string HashKeyList(const std::string &key) {
  const std::string open = "HASH (";
  if (key.rfind(open, 0) != 0 || key.empty() || key.back() != ')')
    return {};
  return key.substr(open.size(), key.size() - open.size() - 1);
}

} // namespace

namespace {

// The rows of a detached partition that its new bound leaves out, to its parent.
void MoveRowsOutOfBound(TKorrin &aKorrin, TTblData &aMaster, TTblData &aTarget);

} // namespace

void AlterTableForm(TKorrin &aKorrin, TTblData &aMaster, TTblData &aTarget) {
  auto add = [&](const std::string &text) {
    ForObj(&aTarget, aKorrin.Exec().Add(text, stStatement, aTarget.ObjName(), dboTable, odbAlter, ""));
  };
  if (aMaster.Rebuilt)
    return;
  if (aMaster.PartitionOf != aTarget.PartitionOf || aMaster.PartitionBound != aTarget.PartitionBound) {
    aKorrin.DetachFromParent(aTarget);
    if (aMaster.IsPartition()) {
      if (TTblData *parent = TableOf(&aKorrin.Master(), aMaster.PartitionOf))
        parent->CreateDependDef();
      if (aTarget.ReboundFrom == aMaster.PartitionOfName)
        MoveRowsOutOfBound(aKorrin, aMaster, aTarget);
      add("ALTER TABLE " + aMaster.PartitionOfName + " ATTACH PARTITION " + aTarget.ObjFullName() +
          " " + aMaster.PartitionBound);
      aTarget.PartitionOf = aMaster.PartitionOf;
      aTarget.PartitionOfName = aMaster.PartitionOfName;
      aTarget.PartitionBound = aMaster.PartitionBound;
    }
  }
  for (size_t i = 0; i < aTarget.Parents.size(); ++i)
    if (std::find(aMaster.Parents.begin(), aMaster.Parents.end(), aTarget.Parents[i]) ==
        aMaster.Parents.end())
      add("ALTER TABLE " + aTarget.ObjFullName() + " NO INHERIT " + aTarget.ParentNames[i]);
  for (size_t i = 0; i < aMaster.Parents.size(); ++i)
    if (std::find(aTarget.Parents.begin(), aTarget.Parents.end(), aMaster.Parents[i]) ==
        aTarget.Parents.end()) {
      if (TTblData *parent = TableOf(&aKorrin.Master(), aMaster.Parents[i]))
        parent->CreateDependDef();
      add("ALTER TABLE " + aTarget.ObjFullName() + " INHERIT " + aMaster.ParentNames[i]);
    }
  aTarget.Parents = aMaster.Parents;
  aTarget.ParentNames = aMaster.ParentNames;

  // Persistence changes in AlterTableLogging, in the order the foreign keys ask for.
  if (aMaster.RelOptions != aTarget.RelOptions) {
    if (!aTarget.RelOptions.empty())
      add("ALTER TABLE " + aTarget.ObjFullName() + " RESET (" +
          JoinedWith(OptionNames(aTarget.RelOptions), ", ") + ")");
    if (!aMaster.RelOptions.empty())
      add("ALTER TABLE " + aTarget.ObjFullName() + " SET (" + aMaster.RelOptions + ")");
  }
}

void AlterTableLogging(TKorrin &aKorrin, const std::vector<TTblData *> &aMasters) {
  std::vector<TTblData *> toLogged, toUnlogged;
  for (TTblData *master : aMasters) {
    auto *target = dynamic_cast<TTblData *>(master->RefObj());
    if (target == nullptr || master->Rebuilt || master->Unlogged == target->Unlogged)
      continue;
    (master->Unlogged ? toUnlogged : toLogged).push_back(target);
  }
  if (toLogged.empty() && toUnlogged.empty())
    return;
  // A logged table may reference logged tables only: a referenced table is logged before
  // the tables that reference it, and made unlogged after them.
  const std::multimap<std::string, std::string> referenced = ReferencedTables(aKorrin.Target());
  std::multimap<std::string, std::string> referencedBy;
  for (const auto &[from, to] : referenced)
    referencedBy.emplace(to, from);
  auto add = [&](TTblData &target, const char *change) {
    ForObj(&target, aKorrin.Exec().Add("ALTER TABLE " + target.ObjFullName() + change, stStatement, target.ObjName(),
                               dboTable, odbAlter, ""));
  };
  for (TTblData *target : InWaitOrder(toUnlogged, referencedBy))
    add(*target, " SET UNLOGGED");
  for (TTblData *target : InWaitOrder(toLogged, referenced))
    add(*target, " SET LOGGED");
}

void DetachReboundPartitions(TKorrin &aKorrin) {
  // A partition whose bound changes leaves its parent before the parent's new partitions
  // come, which would overlap the old bound; it is attached again with its new bound in
  // AlterTableForm.
  for (TDbObj *obj : aKorrin.Master().Tbl) {
    auto *master = static_cast<TTblData *>(obj);
    auto *target = dynamic_cast<TTblData *>(master->RefObj());
    if (master->CompExclude || target == nullptr || master->Rebuilt || !master->IsPartition() ||
        master->PartitionOf != target->PartitionOf || master->PartitionBound == target->PartitionBound)
      continue;
    TTblData *parent = TableOf(&aKorrin.Target(), target->PartitionOf);
    if (parent == nullptr || parent->Rebuilt || !parent->GetObjCreated())
      continue;
    const std::string parentName = target->PartitionOfName;
    aKorrin.DetachFromParent(*target);
    target->ReboundFrom = parentName;
  }
}

namespace {

bool RangeOrListKey(const std::string &key) { return key.rfind("RANGE ", 0) == 0 || key.rfind("LIST ", 0) == 0; }

// The target's partitions of PARENT (its key).
std::vector<TTblData *> PartitionsOf(TCustomObjs &aObjs, const std::string &aParent) {
  std::vector<TTblData *> partitions;
  for (TDbObj *obj : aObjs.Tbl) {
    auto *table = static_cast<TTblData *>(obj);
    if (table->GetObjCreated() && table->PartitionOf == aParent)
      partitions.push_back(table);
  }
  return partitions;
}

// The columns rows are moved by: all but the generated ones, which the server computes.
std::string MovedColumns(const TTblData &aTable) {
  std::string columns;
  for (const auto &fld : aTable.Flds)
    if (!fld->IsGeneratedStored() && fld->GetObjCreated())
      columns += (columns.empty() ? "" : ", ") + fld->QuoteIdent(fld->ObjName());
  return columns;
}

} // namespace

void HoldRowsOfRepartitionedTrees(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Tbl) {
    auto *master = static_cast<TTblData *>(obj);
    auto *target = dynamic_cast<TTblData *>(master->RefObj());
    if (master->CompExclude || target == nullptr || master->Rebuilt || target->Rebuilt ||
        !target->GetObjCreated() || !RangeOrListKey(target->PartitionKey) ||
        master->PartitionKey != target->PartitionKey)
      continue;
    const std::string key = target->ObjKeyDef();
    // A partition whose bound changes, and the default partition when any partition comes
    // or changes: PostgreSQL attaches neither over rows that the new bounds put elsewhere.
    std::vector<TTblData *> leaving;
    TTblData *byDefault = nullptr;
    for (TTblData *partition : PartitionsOf(aKorrin.Target(), key)) {
      const auto *twin = dynamic_cast<const TTblData *>(partition->RefObj());
      if (twin == nullptr || twin->Rebuilt || twin->PartitionOf != master->ObjKeyDef())
        continue;
      if (twin->PartitionBound == "DEFAULT" && partition->PartitionBound == "DEFAULT")
        byDefault = partition;
      else if (twin->PartitionBound != partition->PartitionBound)
        leaving.push_back(partition);
    }
    bool newcomers = false;
    for (TDbObj *other : aKorrin.Master().Tbl) {
      const auto *partition = static_cast<const TTblData *>(other);
      const auto *twin = dynamic_cast<const TTblData *>(partition->RefObj());
      newcomers = newcomers || (!partition->CompExclude && partition->PartitionOf == master->ObjKeyDef() &&
                                (twin == nullptr || twin->PartitionOf != key));
    }
    if (byDefault != nullptr && (newcomers || !leaving.empty()))
      leaving.push_back(byDefault);
    if (leaving.empty())
      continue;

    target->HoldingTable = QuoteDBIdent(target->Schema(), dbPostgreSQL) + "." +
                           QuoteDBIdent(target->ObjName() + "_kelm_rows", dbPostgreSQL);
    target->HeldColumns = MovedColumns(*target);
    auto add = [&](TTblData &table, const std::string &text) {
      ForObj(&table, aKorrin.Exec().Add(text, stStatement, table.ObjName(), dboTable, odbAlter, ""));
    };
    // The statements count as the partitions': a change of the parent would wait for the
    // drops of its partitions that go.
    add(*leaving.front(), "CREATE TABLE " + target->HoldingTable + " (LIKE " + target->ObjFullName() + ")");
    for (TTblData *partition : leaving) {
      aKorrin.DetachFromParent(*partition);
      partition->ReboundFrom = target->ObjFullName();
      add(*partition, "WITH moved AS (DELETE FROM " + partition->ObjFullName() + " RETURNING *) INSERT INTO " +
                          target->HoldingTable + " (" + target->HeldColumns + ") SELECT " + target->HeldColumns +
                          " FROM moved");
    }
  }
}

void ReturnHeldRows(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Target().Tbl) {
    auto *target = static_cast<TTblData *>(obj);
    if (target->HoldingTable.empty())
      continue;
    // The partitions that the table's form left alone (the default partition keeps its
    // bound) are attached again here; the rows go back after the last of them. The
    // statements count as that partition's: the parent's new partitions, which must be
    // there before the rows, come after every change of the parent.
    TTblData *last = nullptr;
    for (TDbObj *other : aKorrin.Target().Tbl) {
      auto *partition = static_cast<TTblData *>(other);
      if (partition->ReboundFrom != target->ObjFullName())
        continue;
      last = partition;
      const auto *twin = dynamic_cast<const TTblData *>(partition->RefObj());
      if (partition->IsPartition() || twin == nullptr)
        continue;
      ForObj(partition, aKorrin.Exec().Add("ALTER TABLE " + target->ObjFullName() + " ATTACH PARTITION " +
                                       partition->ObjFullName() + " " + twin->PartitionBound,
                                   stStatement, partition->ObjName(), dboTable, odbAlter, ""));
      partition->PartitionOf = twin->PartitionOf;
      partition->PartitionOfName = twin->PartitionOfName;
      partition->PartitionBound = twin->PartitionBound;
    }
    if (last == nullptr)
      continue;
    // A row that no partition takes fails the statement, and the change with it.
    auto add = [&](const std::string &text) {
      ForObj(last, aKorrin.Exec().Add(text, stStatement, last->ObjName(), dboTable, odbAlter, ""));
    };
    add("INSERT INTO " + target->ObjFullName() + " (" + target->HeldColumns + ") OVERRIDING SYSTEM VALUE SELECT " +
        target->HeldColumns + " FROM " + target->HoldingTable);
    add("DROP TABLE " + target->HoldingTable);
    target->HoldingTable.clear();
  }
}

namespace {

void MoveRowsOutOfBound(TKorrin &aKorrin, TTblData &aMaster, TTblData &aTarget) {
  // Only a hash bound names its rows by a function the server offers; rows of another
  // bound that do not fit fail the attach, and the change with it.
  const auto bound = HashBound(aMaster.PartitionBound);
  TTblData *parent = TableOf(&aKorrin.Master(), aMaster.PartitionOf);
  const std::string keys = parent != nullptr ? HashKeyList(parent->PartitionKey) : std::string();
  if (!bound || keys.empty())
    return;
  std::string columns;
  for (const auto &fld : aTarget.Flds)
    if (!fld->IsGeneratedStored())
      columns += (columns.empty() ? "" : ", ") + fld->QuoteIdent(fld->ObjName());
  // The rows the new bound leaves out go to the parent, which routes them to the
  // partitions that the master's bounds give them.
  ForObj(&aTarget, aKorrin.Exec().Add("WITH moved AS (DELETE FROM ONLY " + aTarget.ObjFullName() +
                                  " WHERE NOT pg_catalog.satisfies_hash_partition(" +
                                  QuoteLiteral(aMaster.PartitionOfName, dbPostgreSQL) + "::pg_catalog.regclass, " + bound->first +
                                  ", " + bound->second + ", " + keys + ") RETURNING *) " +
                                  "INSERT INTO " + aMaster.PartitionOfName + " (" + columns + ") SELECT " + columns +
                                  " FROM moved",
                              stStatement, aTarget.ObjName(), dboTable, odbAlter, ""));
}

} // namespace

void TKorrin::DetachFromParent(TTblData &aTarget) {
  if (!aTarget.IsPartition())
    return;
  for (const std::string &text : aTarget.DetachStatements())
    ForObj(&aTarget, Exec().Add(text, stStatement, aTarget.ObjName(), dboTable, odbAlter, ""));
  aTarget.PartitionOf.clear();
  aTarget.PartitionOfName.clear();
  aTarget.PartitionBound.clear();
}

namespace {

std::string AlterColumnPrefix(const TFldData &aTarget) {
  return "ALTER TABLE " + aTarget.OwnObj->ObjFullName() + " ALTER COLUMN " +
         aTarget.QuoteIdent(aTarget.ObjName());
}

} // namespace

bool RebuildGeneratedColumn(TKorrin &aKorrin, TTblData &aTable, TFldData &aMaster, TFldData &aTarget) {
  if (!aMaster.IsGeneratedStored() ||
      (aTarget.IsGeneratedStored() && aMaster.Extras().GeneratedAs == aTarget.Extras().GeneratedAs))
    return false;
  // A generation expression cannot be changed in place: the column is made again.
  aTarget.DropDependDef();
  aMaster.SetObjCreated(false);
  aMaster.CreateDependDef();
  aTable.SetUpdateFieldPosition(true);
  return true;
}

void DropColumnForm(TKorrin &aKorrin, TTblData &aTable, TFldData &aMaster, TFldData &aTarget) {
  auto add = [&](const std::string &change) {
    ForObj(&aMaster, aKorrin.Exec().Add(AlterColumnPrefix(aTarget) + change, stStatement, aMaster.ObjName(), dboField,
               odbAlter, aTable.ObjName()));
  };
  // A generated column that becomes a plain one keeps its values.
  if (aTarget.IsGeneratedStored() && !aMaster.IsGeneratedStored()) {
    add(" DROP EXPRESSION");
    aTarget.Generated = 0;
    aTarget.EditExtras().GeneratedAs.clear();
  }
  // Before its nullability or default changes: an identity column keeps NOT NULL and has
  // no default.
  if (aTarget.Identity && (!aMaster.Identity || aMaster.Extras().IdentitySequence != aTarget.Extras().IdentitySequence)) {
    // Its place in the frame is the right one: before the new sequence that may take the
    // identity's sequence name. Tied to the column, the dependency order would move it
    // behind that sequence's create, which the column's new default waits for.
    aKorrin.Exec().Add(AlterColumnPrefix(aTarget) + " DROP IDENTITY", stStatement, aMaster.ObjName(), dboField, odbAlter,
               aTable.ObjName());
    aTarget.Identity = false;
    aTarget.EditExtras().IdentityOptions.clear();
    aTarget.EditExtras().IdentitySequence.clear();
  }
}

void AlterColumnForm(TKorrin &aKorrin, TTblData &aTable, TFldData &aMaster, TFldData &aTarget) {
  if (SameColumnForm(aMaster, aTarget) || !aMaster.Identity)
    return;
  auto add = [&](const std::string &change) {
    ForObj(&aMaster, aKorrin.Exec().Add(AlterColumnPrefix(aTarget) + change, stStatement, aMaster.ObjName(), dboField,
               odbAlter, aTable.ObjName()));
  };
  if (!aTarget.Identity) {
    aKorrin.AddIdentity(aTable, aMaster, aTarget);
    return;
  }
  const TFldExtras &master = aMaster.Extras();
  const TFldExtras &target = aTarget.Extras();
  if (master.IdentityAlways != target.IdentityAlways)
    add(" SET " + aMaster.IdentityKindText());
  if (master.IdentityOptions != target.IdentityOptions)
    ForObj(&aMaster, aKorrin.Exec().Add("ALTER SEQUENCE " + master.IdentitySequence + " " + master.IdentityOptions,
               stStatement, aMaster.ObjName(), dboField, odbAlter, aTable.ObjName()));
}

void TKorrin::AddIdentity(TTblData &aTable, TFldData &aMaster, TFldData &aTarget) {
  // Every statement is a step of the column's change and counts as the column's: tied to
  // the old sequence, the dependency order would move its rename and drop away from the
  // identity that takes its name and its position.
  auto add = [&](const std::string &text) {
    ForObj(&aMaster, Exec().Add(text, stStatement, aMaster.ObjName(), dboField, odbAlter, aTable.ObjName()));
  };
  const std::string column = AlterColumnPrefix(aTarget);
  // A serial column's default reads its sequence; it goes before the column gets its own.
  // Any other default was dropped with the column's other changes.
  if (aTarget.IsSerial())
    add(column + " DROP DEFAULT");
  // The sequences the column owns and the master lacks go with the change. Renamed out of
  // the way first: the identity's sequence usually takes the same name.
  std::string source; // the sequence the column's values came from, as a regclass
  std::vector<std::string> asides;
  for (TDbObj *obj : Target().Gnr) {
    auto *sequence = static_cast<TGnrData *>(obj);
    if (sequence->OwnerTable != aTable.ObjKeyDef() || sequence->OwnerColumn != aTarget.ObjName() ||
        sequence->RefObj() != nullptr || !sequence->GetObjCreated() || sequence->CompExclude)
      continue;
    sequence->DoBeforeDrop();
    const std::string aside = AsideName(sequence->ObjName());
    add("ALTER SEQUENCE " + sequence->ObjFullName() + " RENAME TO " + sequence->QuoteIdent(aside));
    asides.push_back(SchemaQualifiedName(*sequence, aside));
    if (source.empty())
      source = RegclassOf(asides.back());
    sequence->SetObjCreated(false);
  }
  // A default that called a sequence of its own: the values came from there.
  if (source.empty() && !aTarget.Extras().DefaultSequence.empty())
    if (TDbObj *sequence = Target().Gnr.Find(aTarget.Extras().DefaultSequence); sequence != nullptr && sequence->GetObjCreated())
      source = RegclassOf(sequence->ObjFullName());
  add(column + " ADD " + aMaster.GenerationClause());
  // The identity goes on after the values the column holds, not from its start again.
  const std::string &identity = aMaster.Extras().IdentitySequence;
  if (!source.empty() && !identity.empty())
    add(CarryPositionStatement(RegclassOf(identity), source));
  // Its position lives on in the identity: the drop loses nothing, and is recorded as the
  // column's change rather than as the drop of a sequence.
  for (const std::string &aside : asides)
    add("DROP SEQUENCE " + aside);
}

} // namespace vex
