// The comparer's steps for aggregates and event triggers: aggregates dropped along the way
// are created again, and event triggers go first and come back last.

#include "compare/vexKorrin_Agg.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Agg.h"

namespace vex {

// Of the routine list, only aggregates are taken. Each one not excluded and not yet counted as
// created at this point gets its create statement, built with what it depends on.
void RecreateAggregates(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Prc)
    if (obj->ObjType() == dboAggregate && !obj->CompExclude && !obj->GetObjCreated())
      obj->CreateDependDef();
}

namespace {

// Two event triggers match only when both their definition text and their enabled state agree, so
// a change in either one means a drop and a later create.
bool SameEventTrigger(const TEvtTrgData &a, const TEvtTrgData &b) {
  return a.Def() == b.Def() && a.Enabled == b.Enabled;
}

} // namespace

void DropEventTriggers(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *obj : aKorrin.Target().Evt) {
    auto *trigger = dynamic_cast<TEvtTrgData *>(obj);
    // Entries that are not event triggers, excluded ones and ones not present in the target are
    // passed over.
    if (trigger == nullptr || trigger->CompExclude || !trigger->GetObjCreated())
      continue;
    auto *twin = dynamic_cast<TEvtTrgData *>(trigger->RefObj());
    if (twin != nullptr && SameEventTrigger(*trigger, *twin))
      continue;
    // The group comment is written once, before the first drop, and the closing separator only if
    // anything was dropped.
    if (!started)
      aKorrin.AddGroupComment("Drop event triggers...");
    started = true;
    trigger->DropDependDef();
  }
  if (started)
    aKorrin.AddSeparator();
}

void CreateEventTriggers(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *obj : aKorrin.Master().Evt) {
    auto *trigger = dynamic_cast<TEvtTrgData *>(obj);
    if (trigger == nullptr || trigger->CompExclude)
      continue;
    // A master trigger already counted as created gets no create statement, only a comment update
    // when its twin's description differs.
    if (trigger->GetObjCreated()) {
      const TDbObj *twin = trigger->RefObj();
      if (aKorrin.Compares(coDescription) && twin != nullptr && twin->Description() != trigger->Description())
        aKorrin.AddDescription(trigger);
      continue;
    }
    if (!started)
      aKorrin.AddGroupComment("Create event triggers...");
    started = true;
    trigger->CreateDependDef();
    // The enable statement follows the create whenever EnableDef gives text.
    if (const std::string enable = trigger->EnableDef(); !enable.empty())
      aKorrin.Exec().Add(enable, stStatement, trigger->ObjName(), dboEventTrigger, odbAlter, "");
    if (aKorrin.Compares(coDescription) && !trigger->Description().empty())
      aKorrin.AddDescription(trigger);
  }
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
