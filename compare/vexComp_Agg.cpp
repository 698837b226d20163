/*
 * Builds the SQL texts for aggregates and event triggers and the TKorrin steps that change them.
 * Event triggers of the target that exist and have no master twin, or whose twin differs in
 * definition or enable state, are dropped. Master event triggers not yet created are then created,
 * each with an enable statement when one applies. Master aggregates not yet created are recreated,
 * and an aggregate given an empty body drops what depends on it. Each step writes its group
 * comment only before its first statement, and a separator only if it wrote something.
 */
#include "kinds/vexComp_Agg.h"

#include "compare/vexKorrin.h"

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

} // namespace

// ---------------------------------------------------------------------------------------
// TAggData

std::string TAggData::GetObjKeyDef() const {
  // The key carries the argument list so that overloads stay apart, and it leaves out the schema
  // when there is none, e.g. "s.sum2(integer)".
  return (Schema().empty() ? ObjName() : Schema() + "." + ObjName()) + "(" + Arguments + ")";
}

std::string TAggData::Def() const {
  return "CREATE AGGREGATE " + QuoteIdent(Schema()) + "." + QuoteIdent(ObjName()) + ParamDef(false) +
         " (" + kCRLF + Options + kCRLF + ")";
}

std::string TAggData::AlterDef() const {
  if (TCustomSQLExec *exec = SQLExec())
    exec->SetCurrentSchema(Schema());
  // The schema goes to the executor first, when there is one. The text is Def with "CREATE " cut
  // off, so "CREATE AGGREGATE s.a(...)" becomes "CREATE OR REPLACE AGGREGATE s.a(...)".
  return "CREATE OR REPLACE " + Def().substr(std::string("CREATE ").size());
}

std::string TAggData::DropDef() const {
  return "DROP AGGREGATE " + QuoteIdent(Schema()) + "." + QuoteIdent(ObjName()) + ParamDef(false);
}

void TAggData::AssignEmptyBody(bool GenSQL) {
  if (GenSQL)
    DropDependDef();
}

// ---------------------------------------------------------------------------------------
// TEvtTrgData

std::string TEvtTrgData::Def() const {
  std::string text = "CREATE EVENT TRIGGER " + QuoteIdent(ObjName()) + " ON " + Event;
  if (!Tags.empty())
    text += std::string(kCRLF) + "WHEN TAG IN (" + Tags + ")";
  return text + kCRLF + "EXECUTE FUNCTION " + Function + "()";
}

std::string TEvtTrgData::DropDef() const { return "DROP EVENT TRIGGER " + QuoteIdent(ObjName()); }

std::string TEvtTrgData::EnableDef() const {
  const std::string prefix = "ALTER EVENT TRIGGER " + QuoteIdent(ObjName());
  // Any other state gives an empty string, which CreateEventTriggers takes as nothing to add.
  switch (Enabled) {
  case 'D': return prefix + " DISABLE";
  case 'R': return prefix + " ENABLE REPLICA";
  case 'A': return prefix + " ENABLE ALWAYS";
  default: return {};
  }
}

// ---------------------------------------------------------------------------------------
// Comparer steps

void TKorrin::RecreateAggregates() {
  for (TDbObj *obj : Master().Prc)
    if (obj->ObjType() == dboAggregate && !obj->CompExclude && !obj->GetObjCreated())
      obj->CreateDependDef();
}

namespace {

bool SameEventTrigger(const TEvtTrgData &a, const TEvtTrgData &b) {
  // Def does not include the enable state, so it is compared on its own.
  return a.Def() == b.Def() && a.Enabled == b.Enabled;
}

} // namespace

void TKorrin::DropEventTriggers() {
  bool started = false;
  for (TDbObj *obj : Target().Evt) {
    auto *trigger = dynamic_cast<TEvtTrgData *>(obj);
    if (trigger == nullptr || trigger->CompExclude || !trigger->GetObjCreated())
      continue;
    // A trigger with no twin falls through to the drop, as does one whose twin differs.
    auto *twin = dynamic_cast<TEvtTrgData *>(trigger->RefObj());
    if (twin != nullptr && SameEventTrigger(*trigger, *twin))
      continue;
    if (!started)
      AddGroupComment("Drop event triggers...");
    started = true;
    trigger->DropDependDef();
  }
  if (started)
    AddSeparator();
}

void TKorrin::CreateEventTriggers() {
  bool started = false;
  for (TDbObj *obj : Master().Evt) {
    auto *trigger = dynamic_cast<TEvtTrgData *>(obj);
    if (trigger == nullptr || trigger->CompExclude)
      continue;
    // An existing trigger is not recreated; only a changed description is written.
    if (trigger->GetObjCreated()) {
      const TDbObj *twin = trigger->RefObj();
      if (Compares(coDescription) && twin != nullptr && twin->Description() != trigger->Description())
        AddDescription(trigger);
      continue;
    }
    if (!started)
      AddGroupComment("Create event triggers...");
    started = true;
    trigger->CreateDependDef();
    if (const std::string enable = trigger->EnableDef(); !enable.empty())
      Exec().Add(enable, stStatement, trigger->ObjName(), dboEventTrigger, odbAlter, "");
    if (Compares(coDescription) && !trigger->Description().empty())
      AddDescription(trigger);
  }
  if (started)
    AddSeparator();
}

} // namespace vex
