// The comparer's steps for triggers: triggers on views that go are emptied first, surplus
// ones dropped, new ones created, and changed ones replaced or made anew.

#include "kinds/vexComp_Trg.h"
#include "compare/vexKorrin.h"
#include "schema/vexTextHelpers.h"

#include <algorithm>

namespace vex {

namespace {

} // namespace

void TKorrin::EmptyTriggers() {
  for (TDbObj *obj : Target().Trg) {
    auto *trg = static_cast<TTrgData *>(obj);
    TDbObj *owner = trg->OwnObj();
    if (trg->CompExclude || trg->RefObj() != nullptr || owner == nullptr ||
        !owner->Is(TDbObjClass::Viw))
      continue;
    if (TrimControls(trg->Body()) == TrimControls(trg->EmptyBody()))
      continue;
    trg->SetBody(trg->EmptyBody());
    Exec().AddComment(trg->GenComment("Empty trigger body before drop..."));
    ForObj(trg, Exec().Add(trg->AlterDef(), stTrigger, trg->ObjName(), dboTrigger, odbEmptyDrop, ""));
  }
}

void TKorrin::DropTriggers() {
  bool dropped = false;
  for (TDbObj *obj : Target().Trg) {
    if (obj->CompExclude || obj->RefObj() != nullptr || !obj->GetObjCreated())
      continue;
    if (!dropped)
      Exec().AddComment(obj->GenComment("Drop Trigger..."));
    dropped = true;
    obj->DropDependDef();
  }
  if (dropped)
    AddSeparator();
}

void TKorrin::CreateTriggers() {
  bool created = false;
  for (TDbObj *obj : Master().Trg) {
    if (obj->CompExclude || obj->RefObj() != nullptr || obj->GetObjCreated())
      continue;
    if (!created)
      Exec().AddComment(obj->GenComment("Create trigger..."));
    created = true;
    obj->CreateDependDef();
  }
  if (created)
    AddSeparator();
}

void TKorrin::RewriteTrigger(TDbObj *aMaster, TDbObj *aTarget) {
  if (aTarget != nullptr && aTarget->EmptyDef() != aMaster->EmptyDef()) {
    // The header changed: the trigger is made anew.
    aTarget->DropDependDef();
    aMaster->CreateDependDef();
    return;
  }
  if (aTarget != nullptr)
    aTarget->DropDependDef();
  aMaster->DoBeforeCreate();
  if (const TTrgData *trg = AsTrg(aMaster); aMaster->GetObjCreated() && trg != nullptr && !trg->CanBeReplaced()) {
    ForObj(aMaster, Exec().Add(aMaster->DropDef(), stTrigger, aMaster->ObjName(), dboTrigger, odbDrop, ""));
    ForObj(aMaster, Exec().Add(aMaster->Def(), stTrigger, aMaster->ObjName(), dboTrigger, odbCreate, ""));
  } else if (aMaster->GetObjCreated()) {
    ForObj(aMaster, Exec().Add(aMaster->AlterDef(), stTrigger, aMaster->ObjName(), dboTrigger, odbCreate, ""));
  } else {
    ForObj(aMaster, Exec().Add(aMaster->Def(), stTrigger, aMaster->ObjName(), dboTrigger, odbCreate, ""));
    aMaster->DoAfterCreate();
  }
}

void TKorrin::AlterTriggers() {
  for (TDbObj *obj : Master().Trg) {
    auto *master = static_cast<TTrgData *>(obj);
    if (master->CompExclude)
      continue;
    TTrgData *target = AsTrg(master->RefObj());
    bool rewrite = false;
    if (target != nullptr) {
      if (target->Def() != master->Def()) {
        Exec().AddComment(master->GenComment("Alter exist trigger..."));
        rewrite = true;
      }
      // A target copy dropped along with what it belonged to or called is made again.
      rewrite = rewrite || master->GetRestoreBody() || !master->GetObjCreated();
    } else if (master->GetObjCreated() && master->CreateBody != master->Body()) {
      Exec().AddComment(master->GenComment("Alter created trigger..."));
      rewrite = true;
    }

    if (rewrite) {
      RewriteTrigger(master, target);
      master->SetRestoreBody(false);
      if (Compares(coDescription) && !master->Description().empty())
        AddDescription(master);
    } else if (Compares(coDescription) && target != nullptr &&
               target->Description() != master->Description()) {
      AddDescription(master);
    }
  }
}

} // namespace vex
