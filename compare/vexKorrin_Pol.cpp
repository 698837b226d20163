// Comparer steps for policies and the tables' row security: policies that differ are dropped
// and created again, row security enabled or forced as on the master's tables.

#include "compare/vexKorrin_Pol.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Pol.h"
#include "kinds/vexComp_Tbl.h"

namespace vex {

// Walks the target's policies and drops each one still present whose master twin is absent or has
// a different definition. A policy the master also holds with an identical definition is kept as
// it is. The group heading is written once, before the first drop, and the separator only when at
// least one drop was written.
void DropPolicies(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *policy : aKorrin.Target().Pol) {
    if (policy->CompExclude || !policy->GetObjCreated())
      continue;
    const TDbObj *twin = policy->RefObj();
    if (twin != nullptr && twin->Def() == policy->Def())
      continue;
    if (!started)
      aKorrin.AddGroupComment("Drop policies...");
    started = true;
    policy->DropDependDef();
  }
  if (started)
    aKorrin.AddSeparator();
}

// Brings each present master table's two row security flags into line with its target twin, with
// one ALTER TABLE per flag that differs. Take a master table with RowSecurity on and
// ForceRowSecurity off whose twin has both off: it yields only ENABLE ROW LEVEL SECURITY.
void AlterRowSecurity(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Tbl) {
    auto *table = static_cast<TTblData *>(obj);
    if (table->CompExclude || !table->GetObjCreated())
      continue;
    // A table this run created starts without row security.
    const auto *twin = dynamic_cast<const TTblData *>(table->RefObj());
    // A twin that is missing, or no longer present because the script dropped it, counts as having
    // both flags off.
    const bool enabled = twin != nullptr && twin->GetObjCreated() && twin->RowSecurity;
    const bool forced = twin != nullptr && twin->GetObjCreated() && twin->ForceRowSecurity;
    const std::string prefix = "ALTER TABLE " + table->ObjFullName();
    if (table->RowSecurity != enabled)
      aKorrin.Exec().Add(prefix + (table->RowSecurity ? " ENABLE" : " DISABLE") + " ROW LEVEL SECURITY",
                 stStatement, table->ObjName(), dboTable, odbAlter, "");
    if (table->ForceRowSecurity != forced)
      aKorrin.Exec().Add(prefix + (table->ForceRowSecurity ? " FORCE" : " NO FORCE") + " ROW LEVEL SECURITY",
                 stStatement, table->ObjName(), dboTable, odbAlter, "");
  }
}

// A master policy that is already present only has its COMMENT brought over, and only when it has
// a twin whose description differs. Every other policy is created here, together with its COMMENT
// if it has a description.
void CreatePolicies(TKorrin &aKorrin) {
  bool started = false;
  for (TDbObj *policy : aKorrin.Master().Pol) {
    if (policy->CompExclude)
      continue;
    TDbObj *twin = policy->RefObj();
    if (policy->GetObjCreated()) {
      if (aKorrin.Compares(coDescription) && twin != nullptr && twin->Description() != policy->Description())
        aKorrin.AddDescription(policy);
      continue;
    }
    if (!started)
      aKorrin.AddGroupComment("Create policies...");
    started = true;
    policy->CreateDependDef();
    if (aKorrin.Compares(coDescription) && !policy->Description().empty())
      aKorrin.AddDescription(policy);
  }
  if (started)
    aKorrin.AddSeparator();
}

} // namespace vex
