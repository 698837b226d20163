// Comparer steps for extensions: created right after the schemas, moved or updated in place
// when they can be, dropped after everything that used them.
#include "compare/vexKorrin.h"

#include "kinds/vexComp_Ext.h"

namespace vex {

void TKorrin::CreateExtensions() {
  bool started = false;
  for (TDbObj *obj : Master().Ext) {
    auto *extension = AsExt(obj);
    if (extension == nullptr || extension->CompExclude || extension->GetObjCreated())
      continue;
    if (!started)
      AddGroupComment("Create Extensions...");
    started = true;
    extension->CreateDependDef();
    // CREATE EXTENSION gives the extension the comment of its control file.
    const TAvailableExtension *offered = OfferedBy(&Master(), extension->ObjName());
    const std::string given = offered != nullptr ? offered->Comment : std::string();
    if (Compares(coDescription) && extension->Description() != given)
      AddDescription(extension);
  }
  if (started)
    AddSeparator();
}

void TKorrin::AlterExtensions() {
  bool started = false;
  auto startGroup = [&] {
    if (!started)
      AddGroupComment("Alter Extensions...");
    started = true;
  };
  for (TDbObj *obj : Master().Ext) {
    auto *master = AsExt(obj);
    auto *target = master != nullptr ? AsExt(master->RefObj()) : nullptr;
    if (target == nullptr || master->CompExclude || !target->GetObjCreated())
      continue;
    if (master->ExtSchema != target->ExtSchema) {
      startGroup();
      if (target->Relocatable) {
        ForObj(master, Exec().Add(target->SetSchemaDef(master->ExtSchema), stStatement,
                                  master->ObjName(), dboExtension, odbAlter, ""));
      } else {
        // Only a new installation moves it. Should anything still use its members, the
        // server refuses the drop and the script changes nothing.
        target->DropDependDef();
        master->CreateDependDef();
        continue;
      }
    }
    if (master->Version != target->Version && !master->Version.empty()) {
      startGroup();
      ForObj(master, Exec().Add(target->UpdateDef(master->Version), stStatement, master->ObjName(),
                                dboExtension, odbAlter, ""));
    }
  }
  if (started)
    AddSeparator();
}

void TKorrin::DescribeExtensions() {
  for (TDbObj *master : Master().Ext) {
    TDbObj *target = master->RefObj();
    if (target != nullptr && target->GetObjCreated() && !master->CompExclude &&
        Compares(coDescription) &&
        master->Description() != target->Description())
      AddDescription(master);
  }
}

void TKorrin::DropExtensions() {
  bool started = false;
  for (TDbObj *obj : Target().Ext) {
    if (obj->CompExclude || obj->RefObj() != nullptr || !obj->GetObjCreated())
      continue;
    if (!started)
      AddGroupComment("Drop Extensions...");
    started = true;
    obj->DropDependDef();
  }
  if (started)
    AddSeparator();
}

} // namespace vex
