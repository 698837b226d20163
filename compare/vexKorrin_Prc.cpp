// The comparer's steps for functions and procedures: routines that call or are called by
// a changed one are emptied while it changes, signatures that cannot be replaced in place
// are dropped and created anew, and emptied bodies are restored afterwards.

#include "compare/vexKorrin_Prc.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Prc.h"
#include "schema/vexTextHelpers.h"

#include <algorithm>
#include <stdexcept>

namespace vex {

namespace {

// True when at least one of the object's UseOf links is still active; an empty link list gives
// false.
bool HasActiveUseOf(const TDbObj &obj) {
  return std::any_of(obj.UseOf().begin(), obj.UseOf().end(),
                     [](const auto &link) { return link.Active; });
}

// True when some UseIn link points to a routine; links without an object are skipped.
bool UsedByRoutine(const TDbObj &obj) {
  return std::any_of(obj.UseIn().begin(), obj.UseIn().end(), [](const auto &link) {
    return link.Obj != nullptr && link.Obj->Is(TDbObjClass::Prc);
  });
}

// COMMENT statements of a routine's parameters and result columns.
void AddParamDescriptions(TKorrin &aKorrin, TDbObj *aPrc) {
  if (!aKorrin.Compares(coDescription))
    return;
  for (TDbObj *param : aPrc->GetParamObjs())
    if (!param->Description().empty())
      aKorrin.AddDescription(param);
  for (TDbObj *field : aPrc->GetReturnObjs())
    if (!field->Description().empty())
      aKorrin.AddDescription(field);
}

} // namespace

// Covers only master routines that have no target twin and are not yet present. Each is marked
// created so that later steps checking GetObjCreated treat it as existing.
void CreateProcedures(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Prc) {
    if (obj->RefObj() != nullptr || obj->GetObjCreated())
      continue;
    const std::string text = obj->CreateDef(); // switches the schema first
    ForObj(obj, aKorrin.Exec().Add(text, stProcedure, obj->ObjFullName(), dboProcedure, odbCreate, ""));
    obj->SetObjCreated(true);
  }
}

// Runs in two passes. The first empties each twinless target routine that still uses something, so
// it no longer refers to objects dropped around it. The second pass drops every non-excluded
// twinless target routine.
void DropProcedures(TKorrin &aKorrin) {
  bool emptied = false;
  for (TDbObj *obj : aKorrin.Target().Prc) {
    if (obj->RefObj() != nullptr || !HasActiveUseOf(*obj))
      continue;
    // No empty body is written when the current definition already equals the empty one, apart
    // from control characters.
    if (TrimControls(obj->CurrentDefinition()) != TrimControls(obj->EmptyDef())) {
      if (!emptied)
        aKorrin.Exec().AddComment(obj->GenComment("Alter Procedure (Before Drop)..."));
      emptied = true;
      obj->AssignEmptyBody(true);
    }
    // The links are switched off even when no emptying was needed, so HasActiveUseOf no longer
    // reports this routine.
    for (auto &link : obj->UseOf())
      link.Active = false;
  }
  if (emptied)
    aKorrin.AddSeparator();

  // The target list is read again here, so every routine reaches the drop pass only after the
  // first pass has emptied the ones that needed it.
  bool dropped = false;
  for (TDbObj *obj : aKorrin.Target().Prc) {
    if (obj->CompExclude || obj->RefObj() != nullptr)
      continue;
    if (!dropped)
      aKorrin.Exec().AddComment(obj->GenComment("Drop Procedure..."));
    dropped = true;
    obj->DropDependDef();
  }
  if (dropped)
    aKorrin.AddSeparator();
}

void RestoreProcedures(TKorrin &aKorrin) {
  // Right after the keys: bodies and signatures are brought up to date before triggers
  // are created on them. The later pass finds only what changed in between.
  AlterProcedures(aKorrin);
}

namespace {

// The four passes of AlterProcedures, in order.
void RebuildChangedSignatures(TKorrin &aKorrin) {
  const bool postgres = aKorrin.DatabaseType() == dbPostgreSQL;
  for (TDbObj *obj : aKorrin.Master().Prc) {
    auto *master = static_cast<TPrcData *>(obj);
    auto *target = AsPrc(master->RefObj());
    // CurrentDefinition holds what the script has made the target hold so far. A routine whose
    // target already matches, or which has no twin, is left to the later passes.
    if (target == nullptr || target->CurrentDefinition() == master->Def())
      continue;
    const bool signatureChanged = master->ParamDef(true) != target->ParamDef(true);
    // PostgreSQL replaces a routine in place only when its kind, result type and parameter
    // names and modes stay; otherwise it has to be dropped and created anew.
    if (master->Func != target->Func || (postgres && signatureChanged)) {
      // After a drop and a fresh create, the target's current definition is set to the master's.
      // The restore flag is cleared so that RestoreEmptiedBodies does not write this routine
      // again.
      target->DropDependDef();
      master->CreateDependDef();
      target->SetCurrentDefinition(master->Def());
      master->SetRestoreBody(false);
      continue;
    }
    // From here on only a changed signature of the same kind on a non-PostgreSQL database remains.
    // Its dependants are emptied now, and the routine itself is altered in AlterChangedBodies.
    if (!signatureChanged)
      continue;
    // An index is used because each link is changed in place. A caller routine whose body is
    // already empty, and users that are neither routines nor triggers, keep their links active.
    for (size_t i = 0; i < target->UseIn().size(); ++i) {
      TDependObj &link = target->UseIn()[i];
      TDbObj *user = link.Obj;
      if (!link.Active || user == nullptr)
        continue;
      if (user->Is(TDbObjClass::Prc) && user->Body() != user->EmptyBody()) {
        aKorrin.Exec().AddComment(user->GenComment(" Empty " + user->ObjName() + " for " + target->ObjName() +
                                           "(param list change) "));
        user->AssignEmptyBody(true);
        user->SetCurrentDefinition(user->Def());
        link.Active = false;
      } else if (user->Is(TDbObjClass::Trg)) {
        user->AssignEmptyBody(true);
        user->SetCurrentDefinition(user->Def());
        link.Active = false;
      }
    }
  }
}

// A target routine is handled only when its master twin has a different parameter list, the two
// current definitions differ, and some routine uses the master. For example, f(a int) becoming f(a
// int, b int) with a caller gets an empty f(a int, b int) written here. The real body follows in a
// later pass.
void EmptyForNewParamLists(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Target().Prc) {
    auto *target = static_cast<TPrcData *>(obj);
    auto *master = AsPrc(target->RefObj());
    if (master == nullptr || master->ParamDef(true) == target->ParamDef(true) ||
        master->CurrentDefinition() == target->CurrentDefinition() || !UsedByRoutine(*master))
      continue;
    aKorrin.Exec().AddComment(master->GenComment("Alter empty procedure " + master->ObjName() +
                                         " with new param-list"));
    ForObj(master, aKorrin.Exec().Add(master->AlterEmptyDef(), stProcedure, master->ObjName(), dboProcedure, odbEmpty, ""));
    target->AssignEmptyBody(false);
    target->SetCurrentDefinition("CREATE " + master->EmptyFunctionText());
    AddParamDescriptions(aKorrin, master);
  }
}

// Works on each non-excluded master routine whose target is missing or differs. It first empties
// the target copy where a routine it calls changes its parameters. It then empties the target
// copies of its callers, prepares the tables, views and routines it uses, and finally alters the
// routine itself.
void AlterChangedBodies(TKorrin &aKorrin) {
  bool opened = false;
  auto openGroup = [&](TDbObj *obj) {
    if (!opened)
      aKorrin.Exec().AddComment(obj->GenComment("Alter Procedure..."));
    opened = true;
  };
  for (TDbObj *obj : aKorrin.Master().Prc) {
    auto *master = static_cast<TPrcData *>(obj);
    auto *target = AsPrc(master->RefObj());
    if (master->CompExclude || (target != nullptr && master->Def() == target->CurrentDefinition()))
      continue;

    if (target != nullptr) {
      // Routines this one calls whose parameter lists change: empty this one first.
      for (size_t i = 0; i < target->UseOf().size(); ++i) {
        TDbObj *used = target->UseOf()[i].Obj;
        if (used == nullptr || !used->Is(TDbObjClass::Prc))
          continue;
        TDbObj *usedMaster = aKorrin.Master().Prc.Find(used->ObjKeyDef());
        TDbObj *usedTarget = aKorrin.Target().Prc.Find(used->ObjKeyDef());
        // IsEmptied keeps a routine from being emptied twice, even when several of the routines it
        // calls change.
        if (usedMaster == nullptr || usedTarget == nullptr ||
            usedMaster->ParamDef(true) == usedTarget->ParamDef(true) || target->IsEmptied())
          continue;
        openGroup(master);
        aKorrin.Exec().AddComment(usedMaster->GenComment("Params list changed into " +
                                                 usedMaster->QuoteIdent(usedMaster->ObjName()) + "... "));
        aKorrin.Exec().AddComment(target->GenComment("Empty: " + target->ObjName()));
        target->AssignEmptyBody(true);
        target->SetCurrentDefinition(target->Def());
      }
      // Routines that call this one: empty them while it changes.
      for (size_t i = 0; i < target->UseIn().size(); ++i) {
        TDbObj *user = target->UseIn()[i].Obj;
        if (user == nullptr || !user->Is(TDbObjClass::Prc))
          continue;
        auto *userTarget = AsPrc(aKorrin.Target().Prc.Find(user->ObjKeyDef()));
        // A caller listed in the target's UseIn must exist in the target's routine list; otherwise
        // the whole run stops with this error.
        if (userTarget == nullptr)
          throw std::runtime_error("Procedure not found: " + user->ObjName());
        // Callers that the master lacks are skipped; those routines are dropped by DropProcedures
        // instead.
        if (aKorrin.Master().Prc.Find(user->ObjKeyDef()) == nullptr || userTarget->IsEmptied())
          continue;
        openGroup(master);
        aKorrin.Exec().AddComment(userTarget->GenComment("empty dependent procedure body"));
        aKorrin.Exec().AddComment(userTarget->GenComment("Clear: " + userTarget->ObjName() +
                                                 " for: " + master->ObjName()));
        userTarget->AssignEmptyBody(true);
        userTarget->SetCurrentDefinition(userTarget->Def());
      }
    }

    for (size_t i = 0; i < master->UseOf().size(); ++i) {
      TDependObj &link = master->UseOf()[i];
      TDbObj *used = link.Obj;
      // Self-references and switched-off links are ignored.
      if (!link.Active || used == nullptr || used == master)
        continue;
      if ((used->Is(TDbObjClass::Viw) || used->Is(TDbObjClass::Tbl)) && !used->GetObjCreated()) {
        used->CreateDependDef();
      } else if (used->Is(TDbObjClass::Prc)) {
        TDbObj *usedTarget = aKorrin.Target().Prc.Find(used->ObjKeyDef());
        // Once the called routine is altered, its target's current definition is synced. Take two
        // callers of g whose parameters changed: the first writes ALTER g, and the second finds
        // the definitions equal and skips it.
        if (usedTarget != nullptr && used->ParamDef(true) != usedTarget->ParamDef(true) &&
            used->CurrentDefinition() != usedTarget->CurrentDefinition()) {
          openGroup(master);
          ForObj(used, aKorrin.Exec().Add(used->AlterDef(), stProcedure, used->ObjName(), dboProcedure, odbAlter, ""));
          usedTarget->SetCurrentDefinition(used->CurrentDefinition());
        }
      }
    }

    // Only routines with a twin are altered here. A twinless master only has its dependencies
    // prepared, because CreateProcedures makes it.
    if (target != nullptr && master->Def() != target->CurrentDefinition()) {
      master->DoBeforeCreate();
      openGroup(master);
      aKorrin.Exec().AddComment(master->GenComment("Alter (" + master->ObjName() + ")"));
      const std::string text = master->AlterDef(); // switches the schema first
      ForObj(master, aKorrin.Exec().Add(text, stProcedure, master->ObjName(), dboProcedure, odbAlter, ""));
      target->SetCurrentDefinition(master->Def());
      master->SetRestoreBody(false);
      master->SetObjCreated(true);
      AddParamDescriptions(aKorrin, master);
    }
  }
}

// Each master routine still flagged for restore gets its full definition written again as a
// restore, unless its target already holds exactly that. Routines without a twin are included.
void RestoreEmptiedBodies(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Prc) {
    auto *master = static_cast<TPrcData *>(obj);
    if (!master->GetRestoreBody())
      continue;
    TDbObj *target = master->RefObj();
    if (target != nullptr && target->CurrentDefinition() == master->Def())
      continue;
    aKorrin.Exec().AddComment(master->GenComment("Restore proc. body: " + master->ObjName()));
    const std::string text = master->AlterDef(); // switches the schema first
    ForObj(master, aKorrin.Exec().Add(text, stProcedure, master->ObjName(), dboProcedure, odbRestore, ""));
    if (target != nullptr)
      target->SetCurrentDefinition(master->Def());
    master->SetRestoreBody(false);
    AddParamDescriptions(aKorrin, master);
  }
}

} // namespace

// The passes run in this order because each later pass reads the current definitions and restore
// flags the earlier ones set. Restoring runs last, so any routine already given its full
// definition is not written twice.
void AlterProcedures(TKorrin &aKorrin) {
  RebuildChangedSignatures(aKorrin);
  EmptyForNewParamLists(aKorrin);
  AlterChangedBodies(aKorrin);
  RestoreEmptiedBodies(aKorrin);
}

} // namespace vex
