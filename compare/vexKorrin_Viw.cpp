// The comparer's steps for views: surplus views are dropped, new ones created, and a
// changed view dropped and created again.

#include "compare/vexKorrin_Viw.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Viw.h"

namespace vex {

// Drops each target view that has no twin in the master (RefObj is null), is not excluded and was
// created. The group heading is written only before the first drop and the separator only after at
// least one, so a run with nothing to drop adds no text. Clearing the current definition after the
// drop leaves the object recorded as having no definition.
void DropViews(TKorrin &aKorrin) {
  bool dropped = false;
  for (TDbObj *view : aKorrin.Target().Viw) {
    if (view->CompExclude || view->RefObj() != nullptr || !view->GetObjCreated())
      continue;
    if (!dropped)
      aKorrin.AddGroupComment("Drop View...");
    dropped = true;
    view->DropDependDef();
    view->SetCurrentDefinition({});
  }
  if (dropped)
    aKorrin.AddSeparator();
}

// Creates each master view that is not excluded and not yet created, from its dependencies up
// (CreateDependDef). The description is added only when descriptions are compared and the view has
// one.
void CreateViews(TKorrin &aKorrin) {
  bool created = false;
  for (TDbObj *obj : aKorrin.Master().Viw) {
    TViwData *view = AsView(obj);
    if (view == nullptr)
      continue;
    // A view this script created already (as what another view uses, or in the first
    // pass) needs nothing more: asking again would only repeat its comment statement.
    if (view->CompExclude || view->GetObjCreated())
      continue;
    if (!created)
      aKorrin.AddGroupComment("Create Views...");
    created = true;
    view->CreateDependDef();
    view->SetReCreate(false);
    if (aKorrin.Compares(coDescription) && !view->Description().empty())
      aKorrin.AddDescription(view);
    // Giving the twin the new definition makes the two equal, so the definition test in AlterViews
    // finds no difference and does not drop and create the view a second time.
    if (TDbObj *twin = view->RefObj())
      twin->SetCurrentDefinition(view->CurrentDefinition());
  }
  if (created)
    aKorrin.AddSeparator();
}

void AlterViews(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *obj : aKorrin.Master().Viw) {
    TViwData *view = AsView(obj);
    TViwData *twin = view != nullptr ? AsView(view->RefObj()) : nullptr;
    if (twin == nullptr || view->CompExclude)
      continue;
    // A view is rebuilt when its definition differs from its twin's or when it is marked for
    // recreation; in either case it is dropped and created again, with " (recreate)" in both
    // comments for the second case.
    if (view->CurrentDefinition() != twin->CurrentDefinition() || view->ReCreate()) {
      if (!started)
        aKorrin.AddGroupComment("Alter View (Drop, Create)...");
      started = true;
      const std::string recreate = view->ReCreate() ? " (recreate)" : "";
      aKorrin.Exec().AddComment(twin->GenComment("Drop altered view: " + twin->ObjName() + recreate));
      twin->DropDependDef();
      twin->SetCurrentDefinition({});
      // The master view is marked as not created before CreateDependDef, since the drop just above
      // removed it from the database.
      view->SetObjCreated(false);
      aKorrin.Exec().AddComment(twin->GenComment("Create altered view: " + twin->ObjName() + recreate));
      view->CreateDependDef();
      twin->SetCurrentDefinition(view->CurrentDefinition());
      view->SetReCreate(false);
      if (aKorrin.Compares(coDescription)) {
        if (!view->Description().empty())
          aKorrin.AddDescription(view);
        for (const auto &fld : view->Flds)
          if (!fld->Description().empty())
            aKorrin.AddDescription(fld.get());
      }
    } else if (aKorrin.Compares(coDescription)) {
      if (view->Description() != twin->Description()) {
        aKorrin.AddDescription(view);
        aKorrin.AddSeparator();
      }
      for (const auto &fld : view->Flds) {
        TDbObj *twinFld = fld->RefObj();
        if (twinFld != nullptr && fld->Description() != twinFld->Description())
          aKorrin.AddDescription(fld.get());
      }
    }
  }
}

} // namespace vex
