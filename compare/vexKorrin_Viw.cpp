// The comparer's steps for views: surplus views are dropped, new ones created, and a
// changed view dropped and created again.

#include "kinds/vexComp_Viw.h"
#include "compare/vexKorrin.h"

namespace vex {

void TKorrin::DropViews() {
  bool dropped = false;
  for (TDbObj *view : Target().Viw) {
    if (view->CompExclude || view->RefObj() != nullptr || !view->GetObjCreated())
      continue;
    if (!dropped)
      AddGroupComment("Drop View...");
    dropped = true;
    view->DropDependDef();
    view->SetCurrentDefinition({});
  }
  if (dropped)
    AddSeparator();
}

void TKorrin::CreateViews() {
  bool created = false;
  for (TDbObj *obj : Master().Viw) {
    TViwData *view = AsView(obj);
    if (view == nullptr)
      continue;
    // A view this script created already (as what another view uses, or in the first
    // pass) needs nothing more: asking again would only repeat its comment statement.
    if (view->CompExclude || view->GetObjCreated())
      continue;
    if (!created)
      AddGroupComment("Create Views...");
    created = true;
    view->CreateDependDef();
    view->SetReCreate(false);
    if (Compares(coDescription) && !view->Description().empty())
      AddDescription(view);
    if (TDbObj *twin = view->RefObj())
      twin->SetCurrentDefinition(view->CurrentDefinition());
  }
  if (created)
    AddSeparator();
}

void TKorrin::AlterViews() {
  bool started = false;
  for (TDbObj *obj : Master().Viw) {
    TViwData *view = AsView(obj);
    TViwData *twin = view != nullptr ? AsView(view->RefObj()) : nullptr;
    if (twin == nullptr || view->CompExclude)
      continue;
    if (view->CurrentDefinition() != twin->CurrentDefinition() || view->ReCreate()) {
      if (!started)
        AddGroupComment("Alter View (Drop, Create)...");
      started = true;
      const std::string recreate = view->ReCreate() ? " (recreate)" : "";
      Exec().AddComment(twin->GenComment("Drop altered view: " + twin->ObjName() + recreate));
      twin->DropDependDef();
      twin->SetCurrentDefinition({});
      view->SetObjCreated(false);
      Exec().AddComment(twin->GenComment("Create altered view: " + twin->ObjName() + recreate));
      view->CreateDependDef();
      twin->SetCurrentDefinition(view->CurrentDefinition());
      view->SetReCreate(false);
      if (Compares(coDescription)) {
        if (!view->Description().empty())
          AddDescription(view);
        for (const auto &fld : view->Flds)
          if (!fld->Description().empty())
            AddDescription(fld.get());
      }
    } else if (Compares(coDescription)) {
      if (view->Description() != twin->Description()) {
        AddDescription(view);
        AddSeparator();
      }
      for (const auto &fld : view->Flds) {
        TDbObj *twinFld = fld->RefObj();
        if (twinFld != nullptr && fld->Description() != twinFld->Description())
          AddDescription(fld.get());
      }
    }
  }
}

} // namespace vex
