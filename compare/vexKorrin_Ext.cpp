// Comparer steps for extensions: created right after the schemas, moved or updated in place
// when they can be, dropped after everything that used them.

#include "compare/vexKorrin_Ext.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Ext.h"

namespace vex {

void CreateExtensions(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *obj : aKorrin.Master().Ext) {
    auto *extension = AsExt(obj);
    if (extension == nullptr || extension->CompExclude || extension->GetObjCreated())
      continue;
    if (!started)
      aKorrin.AddGroupComment("Create Extensions...");
    started = true;
    extension->CreateDependDef();
    // CREATE EXTENSION gives the extension the comment of its control file.
    const TAvailableExtension *offered = OfferedBy(&aKorrin.Master(), extension->ObjName());
    const std::string given = offered != nullptr ? offered->Comment : std::string();
    if (aKorrin.Compares(coDescription) && extension->Description() != given)
      aKorrin.AddDescription(extension);
  }
  if (started)
    aKorrin.AddSeparator();
}

void AlterExtensions(TKorrin &aKorrin) {
  bool started = false;
  auto startGroup = [&] {
    if (!started)
      aKorrin.AddGroupComment("Alter Extensions...");
    started = true;
  };
  for (TDbObj *obj : aKorrin.Master().Ext) {
    auto *master = AsExt(obj);
    auto *target = master != nullptr ? AsExt(master->RefObj()) : nullptr;
    if (target == nullptr || master->CompExclude || !target->GetObjCreated())
      continue;
    if (master->ExtSchema != target->ExtSchema) {
      startGroup();
      if (target->Relocatable) {
        ForObj(master, aKorrin.Exec().Add(target->SetSchemaDef(master->ExtSchema), stStatement,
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
      ForObj(master, aKorrin.Exec().Add(target->UpdateDef(master->Version), stStatement, master->ObjName(),
                                dboExtension, odbAlter, ""));
    }
  }
  if (started)
    aKorrin.AddSeparator();
}

void DescribeExtensions(TKorrin &aKorrin) {
  for (TDbObj *master : aKorrin.Master().Ext) {
    TDbObj *target = master->RefObj();
    if (target != nullptr && target->GetObjCreated() && !master->CompExclude &&
        aKorrin.Compares(coDescription) &&
        master->Description() != target->Description())
      aKorrin.AddDescription(master);
  }
}

void DropExtensions(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *obj : aKorrin.Target().Ext) {
    if (obj->CompExclude || obj->RefObj() != nullptr || !obj->GetObjCreated())
      continue;
    if (!started)
      aKorrin.AddGroupComment("Drop Extensions...");
    started = true;
    obj->DropDependDef();
  }
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
