// The comparer's steps for aggregates and event triggers: aggregates dropped along the way
// are created again, and event triggers go first and come back last.

#include "kinds/vexComp_Agg.h"
#include "compare/vexKorrin.h"

namespace vex {

void TKorrin::RecreateAggregates() {
  for (TDbObj *obj : Master().Prc)
    if (obj->ObjType() == dboAggregate && !obj->CompExclude && !obj->GetObjCreated())
      obj->CreateDependDef();
}

namespace {

bool SameEventTrigger(const TEvtTrgData &a, const TEvtTrgData &b) {
  return a.Def() == b.Def() && a.Enabled == b.Enabled;
}

} // namespace

void TKorrin::DropEventTriggers() {
  bool started = false;
  for (TDbObj *obj : Target().Evt) {
    auto *trigger = dynamic_cast<TEvtTrgData *>(obj);
    if (trigger == nullptr || trigger->CompExclude || !trigger->GetObjCreated())
      continue;
    auto *twin = dynamic_cast<TEvtTrgData *>(trigger->RefObj());
    if (twin != nullptr && SameEventTrigger(*trigger, *twin))
      continue;
    if (!started)
      AddGroupComment("Drop event triggers...");
    started = true;
    trigger->DropDependDef();
  }
  if (started)
    AddSeparator();
}

void TKorrin::CreateEventTriggers() {
  bool started = false;
  for (TDbObj *obj : Master().Evt) {
    auto *trigger = dynamic_cast<TEvtTrgData *>(obj);
    if (trigger == nullptr || trigger->CompExclude)
      continue;
    if (trigger->GetObjCreated()) {
      const TDbObj *twin = trigger->RefObj();
      if (Compares(coDescription) && twin != nullptr && twin->Description() != trigger->Description())
        AddDescription(trigger);
      continue;
    }
    if (!started)
      AddGroupComment("Create event triggers...");
    started = true;
    trigger->CreateDependDef();
    if (const std::string enable = trigger->EnableDef(); !enable.empty())
      Exec().Add(enable, stStatement, trigger->ObjName(), dboEventTrigger, odbAlter, "");
    if (Compares(coDescription) && !trigger->Description().empty())
      AddDescription(trigger);
  }
  if (started)
    AddSeparator();
}

} // namespace vex
