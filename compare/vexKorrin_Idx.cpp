// The comparer's steps for indexes: surplus ones are dropped, new ones created (the
// partitions' attached indexes before their partitioned tables' ones), and changed ones
// dropped and made again.

#include "compare/vexKorrin_Idx.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Idx.h"
#include "kinds/vexComp_Tbl.h"

#include <array>
#include <vector>

namespace vex {

namespace {

TIdxData &AsIdx(TDbObj *obj) { return *static_cast<TIdxData *>(obj); }

} // namespace

void DropIndexes(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Idx)
    AsIdx(obj).CreatedInRun = false;
  bool dropped = false;
  for (TDbObj *idx : aKorrin.Target().Idx) {
    if (idx->CompExclude || idx->RefObj() != nullptr || !idx->GetObjCreated())
      continue;
    // The server drops an attached index with its partitioned index or its table, and
    // refuses to drop it alone.
    if (AsIdx(idx).IsAttached())
      continue;
    if (!dropped)
      aKorrin.AddGroupComment("Drop Index...");
    idx->DropDependDef();
    dropped = true;
  }
  if (dropped)
    aKorrin.AddSeparator();
}

namespace {

bool OnPartitionedTable(const TDbObj &idx, TCustomObjs &objs) {
  const auto *tbl = dynamic_cast<const TTblData *>(objs.Tbl.Find(SchemaQualify(idx.Schema(), idx.GetTblName())));
  return tbl != nullptr && tbl->IsPartitioned();
}

// An index made on a partitioned table takes over, on each partition, a like index that
// is there already, and makes one only where none is. So the partitions' indexes that the
// master has attached are made first, from the lowest level up, then the partitioned
// tables' indexes that take them over, then the indexes of their own, which would
// otherwise be taken over in their place.
int CreateRank(const TIdxData &idx, TCustomObjs &objs) {
  const bool partitioned = OnPartitionedTable(idx, objs);
  if (idx.IsAttached())
    return partitioned ? 1 : 0;
  return partitioned ? 2 : 3;
}

// The indexes by rank, in list order within a rank; each index's rank is found once.
std::vector<TDbObj *> IndexesInCreateOrder(TCustomObjs &objs) {
  std::array<std::vector<TDbObj *>, 4> byRank;
  for (TDbObj *idx : objs.Idx)
    byRank[static_cast<std::size_t>(CreateRank(static_cast<TIdxData &>(*idx), objs))].push_back(idx);
  std::vector<TDbObj *> indexes;
  indexes.reserve(static_cast<std::size_t>(objs.Idx.Count()));
  for (const std::vector<TDbObj *> &rank : byRank)
    indexes.insert(indexes.end(), rank.begin(), rank.end());
  return indexes;
}

// True when the server makes the master's attached index IDX itself: its partitioned
// index is in the target already and stays, so a partition new to the target gets its
// index with the partition.
bool MadeWithItsPartition(const TIdxData &idx, TCustomObjs &master) {
  if (!idx.IsAttached())
    return false;
  const TDbObj *parent = master.Idx.Find(idx.AttachedTo);
  return parent != nullptr && parent->RefObj() != nullptr;
}

} // namespace

void CreateIndexes(TKorrin &aKorrin) {
  bool created = false;
  for (TDbObj *obj : IndexesInCreateOrder(aKorrin.Master())) {
    TIdxData &idx = AsIdx(obj);
    if (idx.CompExclude || (idx.RefObj() != nullptr && idx.GetObjCreated()) || MadeWithItsPartition(idx, aKorrin.Master()))
      continue;
    if (!created)
      aKorrin.AddGroupComment("Create index...");
    idx.CreateDependDef();
    if (!idx.Active)
      ForObj(&idx, aKorrin.Exec().Add("ALTER INDEX " + idx.QuoteIdent(idx.ObjName()) + " INACTIVE", stStatement,
                 idx.ObjName(), dboIndex, odbAlter, ""));
    if (aKorrin.Compares(coDescription) && !idx.Description().empty())
      aKorrin.AddDescription(&idx);
    created = true;
  }
  if (created)
    aKorrin.AddSeparator();
}

void AlterIndexes(TKorrin &aKorrin) {
  bool changed = false;
  auto openGroup = [&] {
    if (!changed)
      aKorrin.AddGroupComment("Alter index (Drop, Create)...");
    changed = true;
  };
  for (TDbObj *obj : aKorrin.Master().Idx) {
    TIdxData &master = AsIdx(obj);
    if (master.CompExclude || master.RefObj() == nullptr)
      continue;
    TIdxData &target = AsIdx(master.RefObj());
    const bool defsDiffer = master.Def() != target.Def() || master.Valid != target.Valid;
    // An index this run has just created from the master's text is what it should be.
    if (defsDiffer && !master.CreatedInRun) {
      openGroup();
      target.DropDependDef();
      master.CreateDependDef();
    } else if (!defsDiffer && master.Active != target.Active) {
      openGroup();
      ForObj(&master, aKorrin.Exec().Add("ALTER INDEX " + master.ObjFullName() + (master.Active ? " ACTIVE" : " INACTIVE"),
                 stStatement, master.ObjName(), dboIndex, odbAlter, ""));
      target.Active = master.Active;
    }
    if (aKorrin.Compares(coDescription) && master.Description() != target.Description())
      aKorrin.AddDescription(&master);
  }
  if (changed)
    aKorrin.AddSeparator();
}

} // namespace vex
