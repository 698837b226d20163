// The comparer's steps for rules: new rules are created, changed ones replaced in place,
// and surplus ones dropped unless their table or view took them along.

#include "compare/vexKorrin_Rul.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Rul.h"

namespace vex {

namespace {

// The rule's table (or view) in the rule's own collection; none when it is not listed.
TDbObj *RuleTable(TCustomObjs &aObjs, const TRulData &aRule) {
  const std::string key = SchemaQualify(aRule.Schema(), aRule.TblName);
  if (TDbObj *table = aObjs.Tbl.Find(key))
    return table;
  return aObjs.Viw.Find(key);
}

} // namespace

void CreateRules(TKorrin &aKorrin) {
  if (!aKorrin.Compares(coRule))
    return;
  bool created = false;
  for (TDbObj *rule : aKorrin.Master().Rul) {
    // A rule dropped on the way (a column it uses changed type) comes back here too.
    if (rule->GetObjCreated())
      continue;
    if (!created)
      aKorrin.AddGroupComment("Create Rule...");
    created = true;
    rule->CreateDependDef();
  }
  if (created)
    aKorrin.AddSeparator();
}

void AlterRules(TKorrin &aKorrin) {
  bool altered = false;
  for (TDbObj *rule : aKorrin.Master().Rul) {
    TDbObj *target = aKorrin.Target().Rul.Find(rule->ObjKeyDef());
    if (target == nullptr || target->Def() == rule->Def())
      continue;
    if (!altered)
      aKorrin.Exec().AddComment(target->GenComment("Alter Rule..."));
    altered = true;
    // Replaced in place: the rule's table keeps it throughout.
    const std::string create = rule->Def();
    ForObj(rule, aKorrin.Exec().Add("CREATE OR REPLACE " + create.substr(std::string("CREATE ").size()), stStatement,
                            rule->ObjName(), dboRule, odbAlter, rule->GetTblName()));
    rule->SetObjCreated(true);
  }
  if (altered)
    aKorrin.AddSeparator();
}

void DropRules(TKorrin &aKorrin) {
  bool dropped = false;
  for (TDbObj *obj : aKorrin.Target().Rul) {
    auto *rule = static_cast<TRulData *>(obj);
    if (aKorrin.Master().Rul.Contains(rule->ObjKeyDef()) || !rule->GetObjCreated())
      continue;
    // A rule went with its table or view when this script dropped that: naming the
    // missing table in DROP RULE would fail the script.
    TDbObj *table = RuleTable(aKorrin.Target(), *rule);
    if (table != nullptr && !table->GetObjCreated()) {
      rule->SetObjCreated(false);
      continue;
    }
    if (!dropped)
      aKorrin.AddGroupComment("Drop Rule...");
    dropped = true;
    rule->DropDependDef();
  }
  if (dropped)
    aKorrin.AddSeparator();
}

} // namespace vex
