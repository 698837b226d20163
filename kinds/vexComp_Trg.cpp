/*
 * Builds the SQL texts of a trigger (its CREATE header from timing, events, owner, constraint,
 * transition-table and row clauses, plus DROP, replace and empty-body forms) and resolves the
 * table or view it belongs to. SetOwnName resolves the owner through FindOwner. Def, EmptyDef and
 * SourceDef all share HeaderDef and differ only in the body appended. AssignEmptyBody switches a
 * created trigger to its empty body, or drops it when it cannot be replaced, and flags the
 * master's copy so its body is restored later. DoBeforeDrop does the same emptying for same-named
 * triggers on a target view before the base drop runs.
 */
#include "kinds/vexComp_Trg.h"

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

// What a PostgreSQL trigger is switched to while what it calls or belongs to is rebuilt:
// a built-in trigger function, so the trigger keeps its header and references nothing of
// the application's. It is replaced by the real body within the same script.
constexpr const char *kPGEmptyBody = "EXECUTE PROCEDURE pg_catalog.suppress_redundant_updates_trigger()";

// The table or view NAME of AOBJS; NAME may be a list key or a bare name in SCHEMA.
TDbObj *FindOwner(const TCustomObjs &aObjs, const std::string &schema, const std::string &name) {
  // Tries NAME as given first, then qualified with SCHEMA; within each key a table wins over a
  // view with the same key.
  for (const std::string &key : {name, SchemaQualify(schema, name)}) {
    if (TDbObj *table = aObjs.Tbl.Find(key))
      return table;
    if (TDbObj *view = aObjs.Viw.Find(key))
      return view;
  }
  return nullptr;
}

} // namespace

TTrgData *AsTrg(TDbObj *obj) {
  // Checks the class tag before the static_cast, so the cast is taken only for an object that
  // reports the trigger class; any other object, or null, gives nullptr.
  return obj != nullptr && obj->Is(TDbObjClass::Trg) ? static_cast<TTrgData *>(obj) : nullptr;
}

TTrgData::TTrgData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboTrigger); }

TTrgData::~TTrgData() = default;

void TTrgData::SetOwnName(const std::string &aValue) {
  // Re-resolves when the name changes or the owner is still unresolved, so setting the same name
  // again retries a lookup that found nothing; without a collection the owner becomes null.
  if (aValue != fOwnName || fOwnObj == nullptr)
    fOwnObj = Objs() != nullptr ? FindOwner(*Objs(), Schema(), aValue) : nullptr;
  fOwnName = aValue;
}

void TTrgData::SetRestoreBody(bool aValue) {
  fRestoreBody = aValue;
  // The twin gets the same flag, so both copies report the same restore state.
  if (TTrgData *twin = AsTrg(RefObj()))
    twin->fRestoreBody = aValue;
}

std::string TTrgData::GetObjKeyDef() const {
  // Example: schema public, table t and trigger tr give public.t.tr; with no owner name the key is
  // public.tr, and with no schema it is t.tr.
  std::string key = fOwnName.empty() ? ObjName() : fOwnName + "." + ObjName();
  return Schema().empty() ? key : Schema() + "." + key;
}

void TTrgData::Assign(const TTrgData &aTrg) {
  SetObjType(aTrg.ObjType());
  SetObjName(aTrg.ObjName());
  // Goes through SetOwnName, so the owner is looked up again in this object's own collection
  // rather than copied from aTrg.
  SetOwnName(aTrg.OwnName());
  SourceBody = aTrg.SourceBody;
  Typ = aTrg.Typ;
  SetBody(aTrg.Body());
  Active = aTrg.Active;
  BefAft = aTrg.BefAft;
  InsUpdDel = aTrg.InsUpdDel;
  Position = aTrg.Position;
  SetDescription(aTrg.Description());
  Constraint = aTrg.Constraint;
  ConstraintFrom = aTrg.ConstraintFrom;
  Deferrable = aTrg.Deferrable;
  InitiallyDeferred = aTrg.InitiallyDeferred;
}

std::string TTrgData::OwnerFullName() const {
  // Schema and owner are quoted separately and joined with a dot; with no schema only the owner is
  // written.
  const std::string table = QuoteIdent(fOwnName);
  return Schema().empty() ? table : QuoteIdent(Schema()) + "." + table;
}

std::string TTrgData::ConstraintClauses() const {
  // Only a constraint trigger gets these lines; a plain trigger adds nothing between ON and
  // REFERENCING.
  if (!Constraint)
    return {};
  std::string text;
  if (!ConstraintFrom.empty())
    text += "  FROM " + ConstraintFrom + kCRLF;
  // Both deferral parts are always written for a constraint trigger, e.g. Deferrable false and
  // InitiallyDeferred false give NOT DEFERRABLE INITIALLY IMMEDIATE.
  text += Deferrable ? "  DEFERRABLE" : "  NOT DEFERRABLE";
  return text + (InitiallyDeferred ? " INITIALLY DEFERRED" : " INITIALLY IMMEDIATE") + kCRLF;
}

std::string TTrgData::HeaderDef() const {
  std::string text = std::string(Constraint ? "CREATE CONSTRAINT TRIGGER " : "CREATE TRIGGER ") +
                     QuoteIdent(ObjName()) + kCRLF;
  // baUnknown, baResolve and baFor write no timing word, so the line starts directly with the
  // events.
  if (BefAft == baBefore)
    text += "  BEFORE";
  else if (BefAft == baAfter)
    text += "  AFTER";
  else if (BefAft == baInsteadOf)
    text += "  INSTEAD OF";
  std::string events;
  if (InSet(InsUpdDel, iudInsert))
    events += "INSERT OR ";
  if (InSet(InsUpdDel, iudUpdate))
    events += UpdateOf.empty() ? "UPDATE OR " : "UPDATE OF " + UpdateOf + " OR ";
  if (InSet(InsUpdDel, iudDelete))
    events += "DELETE OR ";
  if (OnTruncate)
    events += "TRUNCATE OR ";
  // Each event ends in " OR ", which is 4 characters, so one cut turns "INSERT OR UPDATE OR " into
  // "INSERT OR UPDATE"; with no events the string is empty and nothing is cut.
  if (events.size() >= 4)
    events.resize(events.size() - 4);
  text += " " + events + kCRLF;
  text += "  ON " + OwnerFullName() + kCRLF;
  text += ConstraintClauses();
  if (!RefOldTbl.empty() || !RefNewTbl.empty()) {
    text += "  REFERENCING";
    if (!RefOldTbl.empty())
      text += " OLD TABLE AS " + QuoteIdent(RefOldTbl);
    if (!RefNewTbl.empty())
      text += " NEW TABLE AS " + QuoteIdent(RefNewTbl);
    text += kCRLF;
  }
  // ForEachRow wins when both flags are set; with neither set, no row clause is written.
  if (ForEachRow)
    text += std::string("  FOR EACH ROW") + kCRLF;
  else if (ForEachStatement)
    text += std::string("  FOR EACH STATEMENT") + kCRLF;
  return text;
}

std::string TTrgData::Def() const { return HeaderDef() + Body(); }

std::string TTrgData::SourceDef() const {
  // SourceBody is mutable so this const method can cache Body on first use; later changes to Body
  // do not reach SourceDef until SourceBody is cleared.
  if (SourceBody.empty())
    SourceBody = Body();
  return HeaderDef() + SourceBody;
}

std::string TTrgData::EmptyBody() const {
  if (DatabaseType() == dbPostgreSQL)
    return kPGEmptyBody;
  // Other servers get a body that declares and assigns a local variable and does nothing else.
  return std::string(" AS Declare variable I integer;") + kCRLF + "BEGIN I = 0; END";
}

std::string TTrgData::EmptyDef() const { return HeaderDef() + EmptyBody(); }

std::string TTrgData::DropDef() const {
  return "DROP TRIGGER " + QuoteIdent(ObjName()) + " ON " + OwnerFullName();
}

std::string TTrgData::AlterDef() const {
  // Outside PostgreSQL the statement is ALTER TRIGGER with the name, followed by the body alone
  // and without the header.
  if (DatabaseType() != dbPostgreSQL)
    return "ALTER TRIGGER " + QuoteIdent(ObjName()) + kCRLF + Body();
  // PostgreSQL has no ALTER for a trigger's action; it replaces the whole definition.
  const std::string def = Def();
  // Cuts the leading "CREATE " that HeaderDef always writes, turning it into CREATE OR REPLACE
  // TRIGGER followed by the rest of the definition.
  const std::string create = "CREATE ";
  return "CREATE OR REPLACE " + def.substr(create.size());
}

void TTrgData::AssignEmptyBody(bool /*GenSQL*/) {
  // Returns for a trigger not created in this run or one already holding the empty body, so
  // repeated calls add no second statement.
  if (!GetObjCreated() || IsEmptied())
    return;
  if (!CanBeReplaced()) {
    // Dropped instead: the trigger phase makes it again from the master.
    DropDependDef();
    return;
  }
  // The body is switched before AlterDef is built, so the emitted statement carries the empty
  // body; the master's copy is then flagged for restoring.
  SetBody(EmptyBody());
  for (auto &link : UseOf())
    link.Active = false;
  // Looked up by key: a bare name never matches a PostgreSQL list key.
  if (TCustomObjs *master = Objs() != nullptr ? Objs()->ObjsMaster() : nullptr)
    if (TTrgData *masterTrg = AsTrg(master == Objs() ? this : master->Trg.Find(GetObjKeyDef())))
      masterTrg->SetRestoreBody(true);
  if (GetObjCreated())
    AddStatement(AlterDef(), stTrigger, ObjName(), dboTrigger, odbAlter, "");
}

void TTrgData::DoBeforeDrop() {
  TCustomObjs *target = Objs() != nullptr ? Objs()->ObjsTarget() : nullptr;
  TDbObj *view = nullptr;
  if (target != nullptr)
    if (TDbObj *owner = FindOwner(*target, Schema(), fOwnName); owner && owner->Is(TDbObjClass::Viw))
      view = owner;
  if (view != nullptr) {
    for (size_t i = 0; i < view->UseIn().size(); ++i) {
      TDependObj &link = view->UseIn()[i];
      TDbObj *user = link.Obj;
      // Keeps only active links to created triggers with this trigger's name whose body is not yet
      // empty.
      if (!link.Active || user == nullptr || !user->Is(TDbObjClass::Trg) ||
          user->ObjName() != ObjName() || !user->GetObjCreated() ||
          user->Body() == user->EmptyBody())
        continue;
      // Empties rather than drops, then disarms the link so the same user is not handled again.
      user->AssignEmptyBody(true);
      link.Active = false;
    }
  }
  TDbObj::DoBeforeDrop();
}

} // namespace vex
