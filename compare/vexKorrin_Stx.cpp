// Comparer steps for extended statistics: those that differ are dropped and created again,
// a changed statistics target is altered in place.

#include "compare/vexKorrin_Stx.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Stx.h"

#include <unordered_set>

namespace vex {

// Statistics are dropped when the master has none of that name, or when the master's twin has a
// different definition text. Excluded statistics and those already marked as not created are
// skipped. The group comment goes before the first drop, and the separator is written only if
// something was dropped.
void DropStatistics(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *statistics : aKorrin.Target().Stx) {
    if (statistics->CompExclude || !statistics->GetObjCreated())
      continue;
    const TDbObj *twin = statistics->RefObj();
    // Equal definitions keep the statistics. A change of target alone never makes the definitions
    // differ, because CreateStatistics alters the target in place.
    if (twin != nullptr && twin->Def() == statistics->Def())
      continue;
    if (!started)
      aKorrin.AddGroupComment("Drop statistics...");
    started = true;
    statistics->DropDependDef();
  }
  if (started)
    aKorrin.AddSeparator();
}

void CreateStatistics(TKorrin &aKorrin) {
  // A table this run made again (its partitioning changed) lost its statistics.
  const std::unordered_set<const TDbObj *> created = aKorrin.CreatedInScript();
  bool started = false;
  for (TDbObj *obj : aKorrin.Master().Stx) {
    auto *statistics = static_cast<TStxData *>(obj);
    if (statistics->CompExclude)
      continue;
    const auto *twin = static_cast<const TStxData *>(statistics->RefObj());
    // The statistics still stands on the server: it has a twin, DropStatistics left it created,
    // and its table was not made again in this script. Only its target and its description can
    // change.
    if (twin != nullptr && statistics->GetObjCreated() && !created.count(statistics->Table)) {
      if (statistics->Target != twin->Target)
        ForObj(statistics, aKorrin.Exec().Add(statistics->TargetDef(), stStatement, statistics->ObjName(), dboStatistics,
                                      odbAlter, statistics->TableName));
      if (aKorrin.Compares(coDescription) && twin->Description() != statistics->Description())
        aKorrin.AddDescription(statistics);
      continue;
    }
    if (!started)
      aKorrin.AddGroupComment("Create statistics...");
    started = true;
    // In every case that reaches this point the statistics is absent from the server: it has no
    // twin, it was dropped, or its table was made again. Its flag records that before it is
    // created.
    statistics->SetObjCreated(false);
    statistics->CreateDependDef();
    // A new statistics gets the target statement only when its Target is not -1.
    if (statistics->Target != -1)
      ForObj(statistics, aKorrin.Exec().Add(statistics->TargetDef(), stStatement, statistics->ObjName(), dboStatistics,
                                    odbAlter, statistics->TableName));
    if (aKorrin.Compares(coDescription) && !statistics->Description().empty())
      aKorrin.AddDescription(statistics);
  }
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
