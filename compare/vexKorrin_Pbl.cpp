// Comparer step for publications: the missing are created, those in both altered in place, a
// target's one whose twin is gone or differs in FOR ALL TABLES dropped (and made again).

#include "compare/vexKorrin_Pbl.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Pbl.h"

namespace vex {

void AlterPublications(TKorrin &aKorrin) {
  bool started = false;
  auto startGroup = [&] {
    if (!started)
      aKorrin.AddGroupComment("Publications...");
    started = true;
  };
  for (TDbObj *obj : aKorrin.Target().Pbl) {
    const auto *twin = static_cast<const TPblData *>(obj->RefObj());
    if (obj->CompExclude || !obj->GetObjCreated() ||
        (twin != nullptr && twin->AllTables == static_cast<TPblData *>(obj)->AllTables))
      continue;
    startGroup();
    obj->DropDependDef();
  }
  for (TDbObj *obj : aKorrin.Master().Pbl) {
    auto *master = static_cast<TPblData *>(obj);
    const auto *target = static_cast<const TPblData *>(master->RefObj());
    if (master->CompExclude)
      continue;
    if (!master->GetObjCreated()) {
      startGroup();
      master->CreateDependDef();
      if (aKorrin.Compares(coDescription) && !master->Description().empty())
        aKorrin.AddDescription(master);
      continue;
    }
    auto alter = [&](const std::string &text) {
      startGroup();
      ForObj(master, aKorrin.Exec().Add(master->AlterDef(text), stStatement, master->ObjName(), dboPublication, odbAlter, ""));
    };
    if (master->OptionsDef() != target->OptionsDef())
      alter("SET (" + master->OptionsDef() + ")");
    if (master->ObjectsDef() != target->ObjectsDef()) {
      if (!master->ObjectsDef().empty()) {
        alter("SET " + master->ObjectsDef());
      } else {
        // SET takes no empty list: what the target lists goes one by one.
        std::string listed;
        for (const TPblTable &table : target->Tables)
          listed += (listed.empty() ? "TABLE " : ", TABLE ") + table.Name;
        for (const std::string &schema : target->Schemas)
          listed += (listed.empty() ? "" : ", ") + std::string("TABLES IN SCHEMA ") + schema;
        alter("DROP " + listed);
      }
    }
    if (aKorrin.Compares(coDescription) && master->Description() != target->Description())
      aKorrin.AddDescription(master);
  }
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
