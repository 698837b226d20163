// The comparer's steps for triggers: triggers on views that go are emptied first, surplus
// ones dropped, new ones created, and changed ones replaced or made anew.

#include "compare/vexKorrin_Trg.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Trg.h"
#include "schema/vexTextHelpers.h"

#include <algorithm>

namespace vex {

namespace {

} // namespace

// Only target triggers on views that the master lacks are emptied. SetBody changes the target's
// model, so later steps see the empty body. The statement is recorded as odbEmptyDrop, apart from
// the drop that DropTriggers makes later.
void EmptyTriggers(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Target().Trg) {
    auto *trg = static_cast<TTrgData *>(obj);
    TDbObj *owner = trg->OwnObj();
    if (trg->CompExclude || trg->RefObj() != nullptr || owner == nullptr ||
        !owner->Is(TDbObjClass::Viw))
      continue;
    // Both sides go through TrimControls before the comparison; a body that is already empty gets
    // no statement.
    if (TrimControls(trg->Body()) == TrimControls(trg->EmptyBody()))
      continue;
    trg->SetBody(trg->EmptyBody());
    aKorrin.Exec().AddComment(trg->GenComment("Empty trigger body before drop..."));
    ForObj(trg, aKorrin.Exec().Add(trg->AlterDef(), stTrigger, trg->ObjName(), dboTrigger, odbEmptyDrop, ""));
  }
}

// The header comment and the separator are added once, and only when at least one surplus trigger
// that is still created is dropped.
void DropTriggers(TKorrin &aKorrin) {
  bool dropped = false;
  for (TDbObj *obj : aKorrin.Target().Trg) {
    if (obj->CompExclude || obj->RefObj() != nullptr || !obj->GetObjCreated())
      continue;
    if (!dropped)
      aKorrin.Exec().AddComment(obj->GenComment("Drop Trigger..."));
    dropped = true;
    obj->DropDependDef();
  }
  if (dropped)
    aKorrin.AddSeparator();
}

// A master trigger already created earlier in the run (GetObjCreated) is skipped here, so it is
// not made twice.
void CreateTriggers(TKorrin &aKorrin) {
  bool created = false;
  for (TDbObj *obj : aKorrin.Master().Trg) {
    if (obj->CompExclude || obj->RefObj() != nullptr || obj->GetObjCreated())
      continue;
    if (!created)
      aKorrin.Exec().AddComment(obj->GenComment("Create trigger..."));
    created = true;
    obj->CreateDependDef();
  }
  if (created)
    aKorrin.AddSeparator();
}

namespace {

// Drops and creates, or replaces, one master trigger (AlterTriggers).
void RewriteTrigger(TKorrin &aKorrin, TDbObj *aMaster, TDbObj *aTarget) {
  // EmptyDef stands for the trigger's header: when it differs, the target is dropped and the
  // master made anew through the dependency path, with nothing replaced.
  if (aTarget != nullptr && aTarget->EmptyDef() != aMaster->EmptyDef()) {
    // The header changed: the trigger is made anew.
    aTarget->DropDependDef();
    aMaster->CreateDependDef();
    return;
  }
  if (aTarget != nullptr)
    aTarget->DropDependDef();
  aMaster->DoBeforeCreate();
  // A trigger already made in this run that CanBeReplaced refuses is dropped and created; one that
  // allows it gets AlterDef; one not yet made gets Def followed by DoAfterCreate.
  if (const TTrgData *trg = AsTrg(aMaster); aMaster->GetObjCreated() && trg != nullptr && !trg->CanBeReplaced()) {
    ForObj(aMaster, aKorrin.Exec().Add(aMaster->DropDef(), stTrigger, aMaster->ObjName(), dboTrigger, odbDrop, ""));
    ForObj(aMaster, aKorrin.Exec().Add(aMaster->Def(), stTrigger, aMaster->ObjName(), dboTrigger, odbCreate, ""));
  } else if (aMaster->GetObjCreated()) {
    ForObj(aMaster, aKorrin.Exec().Add(aMaster->AlterDef(), stTrigger, aMaster->ObjName(), dboTrigger, odbCreate, ""));
  } else {
    ForObj(aMaster, aKorrin.Exec().Add(aMaster->Def(), stTrigger, aMaster->ObjName(), dboTrigger, odbCreate, ""));
    aMaster->DoAfterCreate();
  }
}

} // namespace

// With no target twin, only a trigger made earlier in the run whose CreateBody no longer matches
// Body is written again.
void AlterTriggers(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Trg) {
    auto *master = static_cast<TTrgData *>(obj);
    if (master->CompExclude)
      continue;
    TTrgData *target = AsTrg(master->RefObj());
    bool rewrite = false;
    if (target != nullptr) {
      if (target->Def() != master->Def()) {
        aKorrin.Exec().AddComment(master->GenComment("Alter exist trigger..."));
        rewrite = true;
      }
      // A target copy dropped along with what it belonged to or called is made again.
      rewrite = rewrite || master->GetRestoreBody() || !master->GetObjCreated();
    } else if (master->GetObjCreated() && master->CreateBody != master->Body()) {
      aKorrin.Exec().AddComment(master->GenComment("Alter created trigger..."));
      rewrite = true;
    }

    if (rewrite) {
      RewriteTrigger(aKorrin, master, target);
      master->SetRestoreBody(false);
      // A rewritten trigger's comment is re-added whenever it is non-empty; otherwise it is added
      // only when it differs from the target's.
      if (aKorrin.Compares(coDescription) && !master->Description().empty())
        aKorrin.AddDescription(master);
    } else if (aKorrin.Compares(coDescription) && target != nullptr &&
               target->Description() != master->Description()) {
      aKorrin.AddDescription(master);
    }
  }
}

} // namespace vex
