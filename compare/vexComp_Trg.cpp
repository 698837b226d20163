/*
 * Models a database trigger for the schema comparer, builds the SQL that creates, alters, drops or
 * temporarily empties it, and runs the trigger steps of a comparison. Every definition is
 * HeaderDef (name, timing, events, owner, constraint, REFERENCING and row or statement clauses)
 * followed by a body, so Def, EmptyDef and AlterDef differ only in the body or the verb. Emptying
 * replaces the body with one that references nothing of the application's and flags the master
 * twin with RestoreBody. AlterTriggers reads that flag to write the real body again and clears it.
 * The TKorrin steps empty or drop target triggers that have no master twin, create master triggers
 * that have no target twin, and rewrite changed pairs, queuing each statement through Exec().
 */
#include "kinds/vexComp_Trg.h"

#include "compare/vexKorrin.h"

#include <algorithm>

namespace vex {

namespace {

// Every generated clause ends with this pair, so the script's lines end in CRLF on any platform.
constexpr const char *kCRLF = "\r\n";

// What a PostgreSQL trigger is switched to while what it calls or belongs to is rebuilt:
// a built-in trigger function, so the trigger keeps its header and references nothing of
// the application's. It is replaced by the real body within the same script.
constexpr const char *kPGEmptyBody = "EXECUTE PROCEDURE pg_catalog.suppress_redundant_updates_trigger()";

std::string Trimmed(const std::string &text) {
  // Control characters count as blank, as well as the space; in an all-blank text the first kept
  // character lies past the last, so the result is empty.
  auto blank = [](unsigned char c) { return c <= ' '; };
  auto first = std::find_if_not(text.begin(), text.end(), blank);
  auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

TTrgData *AsTrg(TDbObj *obj) {
  return obj != nullptr && obj->Is(TDbObjClass::Trg) ? static_cast<TTrgData *>(obj) : nullptr;
}

// The table or view NAME of AOBJS; NAME may be a list key or a bare name in SCHEMA.
TDbObj *FindOwner(const TCustomObjs &aObjs, const std::string &schema, const std::string &name) {
  // The name is tried as given, then schema-qualified; for each key a table wins over a view.
  for (const std::string &key : {name, SchemaQualify(schema, name)}) {
    if (TDbObj *table = aObjs.Tbl.Find(key))
      return table;
    if (TDbObj *view = aObjs.Viw.Find(key))
      return view;
  }
  return nullptr;
}

} // namespace

TTrgData::TTrgData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboTrigger); }

TTrgData::~TTrgData() = default;

void TTrgData::SetOwnName(const std::string &aValue) {
  // The owner is looked up again only when the name changes or no owner was found yet, so an owner
  // listed later is picked up on the next call; with no object list the owner is cleared.
  if (aValue != fOwnName || fOwnObj == nullptr)
    fOwnObj = Objs() != nullptr ? FindOwner(*Objs(), Schema(), aValue) : nullptr;
  fOwnName = aValue;
}

void TTrgData::SetRestoreBody(bool aValue) {
  fRestoreBody = aValue;
  // The twin on the other side gets the same flag, so either object can be asked.
  if (TTrgData *twin = AsTrg(RefObj()))
    twin->fRestoreBody = aValue;
}

std::string TTrgData::GetObjKeyDef() const {
  // For example, schema public, owner orders and trigger audit give public.orders.audit; with no
  // owner the key is public.audit.
  std::string key = fOwnName.empty() ? ObjName() : fOwnName + "." + ObjName();
  return Schema().empty() ? key : Schema() + "." + key;
}

void TTrgData::Assign(const TTrgData &aTrg) {
  SetObjType(aTrg.ObjType());
  SetObjName(aTrg.ObjName());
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
  const std::string table = QuoteIdent(fOwnName);
  return Schema().empty() ? table : QuoteIdent(Schema()) + "." + table;
}

std::string TTrgData::ConstraintClauses() const {
  if (!Constraint)
    return {};
  std::string text;
  if (!ConstraintFrom.empty())
    text += "  FROM " + ConstraintFrom + kCRLF;
  // For example, Deferrable with InitiallyDeferred false gives "  DEFERRABLE INITIALLY IMMEDIATE";
  // when ConstraintFrom is set, its FROM line comes first.
  text += Deferrable ? "  DEFERRABLE" : "  NOT DEFERRABLE";
  return text + (InitiallyDeferred ? " INITIALLY DEFERRED" : " INITIALLY IMMEDIATE") + kCRLF;
}

std::string TTrgData::HeaderDef() const {
  std::string text = std::string(Constraint ? "CREATE CONSTRAINT TRIGGER " : "CREATE TRIGGER ") +
                     QuoteIdent(ObjName()) + kCRLF;
  if (BefAft == baBefore)
    text += "  BEFORE";
  else if (BefAft == baAfter)
    text += "  AFTER";
  else if (BefAft == baInsteadOf)
    text += "  INSTEAD OF";
  // Each event is followed by " OR ", and the last four characters are then cut, so INSERT with
  // DELETE gives "INSERT OR DELETE"; with no events nothing is cut.
  std::string events;
  if (InSet(InsUpdDel, iudInsert))
    events += "INSERT OR ";
  if (InSet(InsUpdDel, iudUpdate))
    events += UpdateOf.empty() ? "UPDATE OR " : "UPDATE OF " + UpdateOf + " OR ";
  if (InSet(InsUpdDel, iudDelete))
    events += "DELETE OR ";
  if (OnTruncate)
    events += "TRUNCATE OR ";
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
  if (ForEachRow)
    text += std::string("  FOR EACH ROW") + kCRLF;
  else if (ForEachStatement)
    text += std::string("  FOR EACH STATEMENT") + kCRLF;
  return text;
}

std::string TTrgData::Def() const { return HeaderDef() + Body(); }

std::string TTrgData::SourceDef() const {
  // The current body is copied on first use, so a later change such as emptying leaves the source
  // text unchanged.
  if (SourceBody.empty())
    SourceBody = Body();
  return HeaderDef() + SourceBody;
}

std::string TTrgData::EmptyBody() const {
  if (DatabaseType() == dbPostgreSQL)
    return kPGEmptyBody;
  // The body declares one variable and assigns it, so it touches no table or routine.
  return std::string(" AS Declare variable I integer;") + kCRLF + "BEGIN I = 0; END";
}

std::string TTrgData::EmptyDef() const { return HeaderDef() + EmptyBody(); }

std::string TTrgData::DropDef() const {
  return "DROP TRIGGER " + QuoteIdent(ObjName()) + " ON " + OwnerFullName();
}

std::string TTrgData::AlterDef() const {
  if (DatabaseType() != dbPostgreSQL)
    return "ALTER TRIGGER " + QuoteIdent(ObjName()) + kCRLF + Body();
  // PostgreSQL has no ALTER for a trigger's action; it replaces the whole definition.
  const std::string def = Def();
  const std::string create = "CREATE ";
  // Cutting the seven characters of "CREATE " keeps the rest, so a constraint trigger becomes
  // "CREATE OR REPLACE CONSTRAINT TRIGGER ...".
  return "CREATE OR REPLACE " + def.substr(create.size());
}

void TTrgData::AssignEmptyBody(bool /*GenSQL*/) {
  // Does nothing for a trigger that is not created or is already emptied, so repeated calls queue
  // no second statement.
  if (!GetObjCreated() || IsEmptied())
    return;
  if (!CanBeReplaced()) {
    // Dropped instead: the trigger phase makes it again from the master.
    DropDependDef();
    return;
  }
  // The old body's links are then switched off, because the empty body no longer uses those
  // objects. The master's trigger with the same key, or this one when this list is the master,
  // gets RestoreBody so that AlterTriggers restores the real body.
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
    // Each active link from the owning view to a created trigger of this name that is not yet
    // empty is emptied. The link is then switched off, so the trigger is not emptied twice.
    for (size_t i = 0; i < view->UseIn().size(); ++i) {
      TDependObj &link = view->UseIn()[i];
      TDbObj *user = link.Obj;
      if (!link.Active || user == nullptr || !user->Is(TDbObjClass::Trg) ||
          user->ObjName() != ObjName() || !user->GetObjCreated() ||
          user->Body() == user->EmptyBody())
        continue;
      user->AssignEmptyBody(true);
      link.Active = false;
    }
  }
  TDbObj::DoBeforeDrop();
}

// ---------------------------------------------------------------------------------------
// Comparer steps

void TKorrin::EmptyTriggers() {
  // Only target triggers that have no master twin and sit on a view are emptied here; their
  // odbEmptyDrop statement falls in the remove phase when statements are ordered.
  for (TDbObj *obj : Target().Trg) {
    auto *trg = static_cast<TTrgData *>(obj);
    TDbObj *owner = trg->OwnObj();
    if (trg->CompExclude || trg->RefObj() != nullptr || owner == nullptr ||
        !owner->Is(TDbObjClass::Viw))
      continue;
    // Bodies are compared trimmed, so a body that differs from the empty one only in surrounding
    // whitespace counts as already empty.
    if (Trimmed(trg->Body()) == Trimmed(trg->EmptyBody()))
      continue;
    trg->SetBody(trg->EmptyBody());
    Exec().AddComment(trg->GenComment("Empty trigger body before drop..."));
    ForObj(trg, Exec().Add(trg->AlterDef(), stTrigger, trg->ObjName(), dboTrigger, odbEmptyDrop, ""));
  }
}

void TKorrin::DropTriggers() {
  bool dropped = false;
  for (TDbObj *obj : Target().Trg) {
    if (obj->CompExclude || obj->RefObj() != nullptr || !obj->GetObjCreated())
      continue;
    // The heading comment is written once, before the first drop, and the separator is added only
    // when something was dropped.
    if (!dropped)
      Exec().AddComment(obj->GenComment("Drop Trigger..."));
    dropped = true;
    obj->DropDependDef();
  }
  if (dropped)
    AddSeparator();
}

void TKorrin::CreateTriggers() {
  bool created = false;
  for (TDbObj *obj : Master().Trg) {
    // Only master triggers with no target twin that are not yet created are made here; twinned
    // triggers are left to AlterTriggers.
    if (obj->CompExclude || obj->RefObj() != nullptr || obj->GetObjCreated())
      continue;
    if (!created)
      Exec().AddComment(obj->GenComment("Create trigger..."));
    created = true;
    obj->CreateDependDef();
  }
  if (created)
    AddSeparator();
}

void TKorrin::RewriteTrigger(TDbObj *aMaster, TDbObj *aTarget) {
  // EmptyDef is the header plus a fixed empty body, so this compares headers. When they differ,
  // the target copy is dropped and the master is created in full.
  if (aTarget != nullptr && aTarget->EmptyDef() != aMaster->EmptyDef()) {
    // The header changed: the trigger is made anew.
    aTarget->DropDependDef();
    aMaster->CreateDependDef();
    return;
  }
  if (aTarget != nullptr)
    aTarget->DropDependDef();
  aMaster->DoBeforeCreate();
  // A created trigger that cannot be replaced is dropped and created again, a replaceable one gets
  // AlterDef, and one not yet created gets Def followed by DoAfterCreate.
  if (const TTrgData *trg = AsTrg(aMaster); aMaster->GetObjCreated() && trg != nullptr && !trg->CanBeReplaced()) {
    ForObj(aMaster, Exec().Add(aMaster->DropDef(), stTrigger, aMaster->ObjName(), dboTrigger, odbDrop, ""));
    ForObj(aMaster, Exec().Add(aMaster->Def(), stTrigger, aMaster->ObjName(), dboTrigger, odbCreate, ""));
  } else if (aMaster->GetObjCreated()) {
    ForObj(aMaster, Exec().Add(aMaster->AlterDef(), stTrigger, aMaster->ObjName(), dboTrigger, odbCreate, ""));
  } else {
    ForObj(aMaster, Exec().Add(aMaster->Def(), stTrigger, aMaster->ObjName(), dboTrigger, odbCreate, ""));
    aMaster->DoAfterCreate();
  }
}

void TKorrin::AlterTriggers() {
  for (TDbObj *obj : Master().Trg) {
    auto *master = static_cast<TTrgData *>(obj);
    if (master->CompExclude)
      continue;
    TTrgData *target = AsTrg(master->RefObj());
    bool rewrite = false;
    // With a twin, the trigger is rewritten when the definitions differ, when its body is flagged
    // for restore, or when the master is not created. With no twin, it is rewritten only when a
    // created master's CreateBody differs from its body.
    if (target != nullptr) {
      if (target->Def() != master->Def()) {
        Exec().AddComment(master->GenComment("Alter exist trigger..."));
        rewrite = true;
      }
      // A target copy dropped along with what it belonged to or called is made again.
      rewrite = rewrite || master->GetRestoreBody() || !master->GetObjCreated();
    } else if (master->GetObjCreated() && master->CreateBody != master->Body()) {
      Exec().AddComment(master->GenComment("Alter created trigger..."));
      rewrite = true;
    }

    if (rewrite) {
      RewriteTrigger(master, target);
      // Clearing the flag also clears it on the target twin, through SetRestoreBody.
      master->SetRestoreBody(false);
      // After a rewrite, any non-empty description is written again; without a rewrite, it is
      // written only when it differs from the twin's.
      if (Compares(coDescription) && !master->Description().empty())
        AddDescription(master);
    } else if (Compares(coDescription) && target != nullptr &&
               target->Description() != master->Description()) {
      AddDescription(master);
    }
  }
}

} // namespace vex
