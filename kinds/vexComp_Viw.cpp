/*
 * Builds the CREATE and DROP texts of a view and drives the cascade around creating or dropping
 * it. Used views and generators are made first, triggers on the view come back with empty bodies,
 * and dependants are emptied or dropped before the view goes. Triggers on a view come from the
 * list cached by GatherViewTriggers or from a scan of a collection's triggers with IsTriggerOn.
 * TCascadeGuard holds fCreatingView for the span of CreateDependDef, so a dependency cycle cannot
 * re-enter it. Links disarmed by drops are re-armed by DoAfterCreate, and the TTblData part marks
 * every view over a table or its fields to be recreated.
 */
#include "kinds/vexComp_Viw.h"

#include "schema/vexCompObj.h"

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

// Runs a cascade step once per object even when a dependency cycle leads back to it.
struct TCascadeGuard {
  bool &flag;
  // The flag is set here and cleared in the destructor, so it also resets when the guarded scope
  // returns early or throws.
  explicit TCascadeGuard(bool &aFlag) : flag(aFlag) { flag = true; }
  ~TCascadeGuard() { flag = false; }
};

bool IsTriggerOn(const TDbObj &trg, const TDbObj &view) {
  // A resolved owner is compared by identity, so a same-named view in another collection does not
  // match.
  if (trg.GetOwnObj() != nullptr)
    return trg.GetOwnObj() == &view;
  // A trigger whose owner was not resolved is matched by its owner's name and schema.
  return trg.GetOwnName() == view.ObjName() &&
         (trg.Schema().empty() || trg.Schema() == view.Schema());
}

} // namespace

// Uses dynamic_cast, so any object derived from TViwData qualifies and anything else, or null,
// gives nullptr.
TViwData *AsView(TDbObj *obj) { return dynamic_cast<TViwData *>(obj); }

// ---------------------------------------------------------------------------------------
// TViwData

TViwData::TViwData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboView); }

TViwData::~TViwData() {
  ObjIdentFlds.clear();
  Flds.Clear();
  SetBody({});
}

std::vector<TDbObj *> TViwData::GetFieldObjs() const {
  std::vector<TDbObj *> fields;
  fields.reserve(static_cast<size_t>(Flds.Count()));
  for (const auto &fld : Flds)
    fields.push_back(fld.get());
  return fields;
}

TFldData *TViwData::AddField(std::unique_ptr<TFldData> aFld) {
  aFld->OwnObj = this;
  // The name is read before the move, since aFld is empty afterwards.
  const std::string name = aFld->ObjName();
  return Flds.Add(name, std::move(aFld));
}

void TViwData::SetReCreate(bool aValue) {
  fReCreate = aValue;
  if (TViwData *twin = AsView(RefObj()); twin != nullptr && twin->fReCreate != aValue)
    twin->fReCreate = aValue;
}

std::string TViwData::GetFlds() const {
  std::string list;
  for (int i = 0; i < Flds.Count(); ++i) {
    // Each column goes on its own line with commas between them; with no fields the result is an
    // empty string, not ().
    list += kCRLF + QuoteIdent(Flds.Strings(i));
    if (i + 1 < Flds.Count())
      list += ",";
  }
  return list.empty() ? list : "(" + list + ")";
}

std::string TViwData::Def() const {
  std::string text = std::string(Materialized ? "CREATE MATERIALIZED VIEW " : "CREATE VIEW ") + ObjFullName() +
                     FldsSeq();
  if (!Options.empty())
    text += " WITH (" + Options + ")";
  text += kCRLF + std::string(" AS ") + kCRLF + Body();
  // A materialized view ends with WITH DATA or WITH NO DATA and never gets a check option; an
  // ordinary view gets one only when CheckOption is set.
  if (Materialized)
    return text + kCRLF + (Populated ? "WITH DATA" : "WITH NO DATA");
  if (!CheckOption.empty())
    text += kCRLF + std::string("WITH ") + CheckOption + " CHECK OPTION";
  return text;
}

std::string TViwData::DropDef() const {
  // An excluded view gives no DROP text at all.
  if (CompExclude)
    return {};
  return std::string(Materialized ? "DROP MATERIALIZED VIEW " : "DROP VIEW ") + ObjFullName();
}

std::vector<TDbObj *> TViwData::TriggersIn(TCustomObjs *aObjs) const {
  if (aObjs == nullptr)
    return {};
  // The cached list serves only this view's own collection once gathered; any other collection is
  // scanned again.
  if (aObjs == Objs() && TriggersGathered)
    return Triggers;
  std::vector<TDbObj *> found;
  for (TDbObj *trg : aObjs->Trg)
    if (IsTriggerOn(*trg, *this))
      found.push_back(trg);
  return found;
}

void TViwData::CreateDependDef() {
  // Returns when the view is already created, or when a cycle has led back here while it is being
  // created.
  if (GetObjCreated() || fCreatingView)
    return;
  TCascadeGuard guard(fCreatingView);

  // Used views and generators come first, then the view itself, then its triggers in empty form,
  // and last the re-arming of links.
  DoBeforeCreate();
  TCustomSQLExec *exec = SQLExec();
  if (exec != nullptr) {
    exec->SetCurrentSchema(Schema());
    exec->AddComment(GenComment("Create view: " + ObjName() + " (ViwData.CreateDependDef)"));
  }
  AddStatement(CreateDef(), stStatement, ObjName(), dboView, odbCreate, "");
  SetObjCreated(true);
  CreateTriggersEmpty();
  DoAfterCreate();
}

void TViwData::CreateTriggersEmpty() {
  // A trigger on the view comes back empty here and gets its body again in the trigger
  // phase, once whatever its body uses exists.
  TCustomObjs *master = Objs() != nullptr ? Objs()->ObjsMaster() : nullptr;
  // Triggers come from the master collection; those already created are left alone.
  for (TDbObj *trg : TriggersIn(master)) {
    if (trg->GetObjCreated())
      continue;
    const std::string empty = trg->EmptyDef();
    AddStatement(empty, stTrigger, trg->ObjName(), dboTrigger, odbEmptyCreate, "");
    // Flags the body for restoring in the trigger phase, and records the empty text as the twin's
    // current definition so later comparisons start from what was created.
    trg->SetRestoreBody(true);
    trg->SetObjCreated(true);
    if (TDbObj *twin = trg->RefObj())
      twin->SetCurrentDefinition(empty);
  }
}

void TViwData::DoBeforeCreate() {
  TDbObj::DoBeforeCreate();
  for (size_t i = 0; i < UseOf().size(); ++i) {
    TDependObj &link = UseOf()[i];
    TDbObj *used = link.Obj;
    // Self-links are skipped, so a view never creates itself through its own dependency list.
    if (used == nullptr || used == this)
      continue;
    if (used->Is(TDbObjClass::Viw)) {
      if (!used->GetObjCreated()) {
        if (TCustomSQLExec *exec = SQLExec())
          exec->AddComment("Create view: " + used->ObjName() + " for view: " + ObjName());
        used->CreateDependDef();
      }
      // Runs for every used view, whether created now or before, and rebuilds it when master and
      // target definitions differ.
      CreateUsedViewAgain(used);
    } else if (used->Is(TDbObjClass::Gnr) && !used->GetObjCreated()) {
      used->CreateDependDef();
    }
  }
}

void TViwData::CreateUsedViewAgain(TDbObj *aUsed) {
  // The used view is looked up by its bare name; with schema-qualified keys this finds
  // nothing, and the view phases rebuild a changed used view instead.
  TCustomObjs *masterObjs = Objs() != nullptr ? Objs()->ObjsMaster() : nullptr;
  TCustomObjs *targetObjs = Objs() != nullptr ? Objs()->ObjsTarget() : nullptr;
  if (masterObjs == nullptr || targetObjs == nullptr)
    return;
  TDbObj *master = masterObjs->Viw.Find(aUsed->ObjName());
  TDbObj *target = targetObjs->Viw.Find(aUsed->ObjName());
  // Nothing is rebuilt unless both sides have the view and their current definitions differ.
  if (master == nullptr || target == nullptr ||
      master->CurrentDefinition() == target->CurrentDefinition())
    return;
  TCustomSQLExec *exec = SQLExec();
  const std::string forThis = aUsed->ObjName() + " for view: " + ObjName();
  if (exec != nullptr) {
    exec->AddComment(GenComment("Alter view (drop/create): " + forThis));
    exec->AddComment(GenComment("Alter view (drop): " + forThis));
  }
  target->DropDependDef();
  if (exec != nullptr)
    exec->AddComment(GenComment("Alter view (create): " + forThis));
  master->CreateDependDef();
  // Records the target as matching the master afterwards, so another caller does not rebuild the
  // same view again.
  target->SetCurrentDefinition(master->CurrentDefinition());
}

void TViwData::DoAfterCreate() {
  TDbObj::DoAfterCreate();
  // A drop disarmed the links of the views and domains over this one; re-arm them so that
  // a later drop of this view reaches them again.
  for (auto &link : UseIn()) {
    TDbObj *user = link.Obj;
    // Only view and domain users are re-armed: both this view's link to the user and the user's
    // back link to this view.
    if (user == nullptr || !(user->Is(TDbObjClass::Viw) || user->Is(TDbObjClass::Dmn)))
      continue;
    link.Active = true;
    for (auto &back : user->UseOf())
      if (back.Obj == this)
        back.Active = true;
  }
}

void TViwData::DoBeforeDrop() {
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    TDbObj *user = link.Obj;
    // A self-link is disarmed first, so the view never empties or drops itself through it.
    if (user == this)
      link.Active = false;
    if (!link.Active || user == nullptr)
      continue;
    // Triggers and procedures using the view are switched to empty bodies, while constraints and
    // indexes are dropped.
    if (user->Is(TDbObjClass::Trg)) {
      user->AssignEmptyBody(true);
      link.Active = false;
    } else if (user->Is(TDbObjClass::Prc)) {
      user->AssignEmptyBody(true);
      link.Active = false;
    } else if (user->Is(TDbObjClass::Ctr) || user->Is(TDbObjClass::Idx)) {
      // An index of a materialized view goes with it and is made again with it.
      user->DropDependDef();
      link.Active = false;
    }
  }
  TCustomObjs *target = Objs() != nullptr ? Objs()->ObjsTarget() : nullptr;
  // Triggers owned by the view in the target that are still created are dropped explicitly before
  // the base drop.
  for (TDbObj *trg : TriggersIn(target))
    if (trg->GetObjCreated())
      trg->DropDependDef();
  TDbObj::DoBeforeDrop();
}

void TViwData::DoAfterDrop() {
  TDbObj::DoAfterDrop();
  // The privileges on the view went with it: the grant phase gives them again.
  TCustomObjs *master = Objs() != nullptr ? Objs()->ObjsMaster() : nullptr;
  if (master == nullptr)
    return;
  // Grants whose GntObjName equals the view's ObjName are marked not created, so the grant phase
  // issues them again.
  for (TDbObj *grant : master->Gnt)
    if (TGrantFields *fields = grant->GetGrantFields(); fields != nullptr && fields->GntObjName == ObjName())
      grant->SetObjCreated(false);
}

void GatherViewTriggers(TCustomObjs &aObjs) {
  for (TDbObj *obj : aObjs.Viw) {
    if (TViwData *view = AsView(obj)) {
      // Every view's list is cleared and flagged as gathered first, so a view without triggers
      // reports an empty cached list instead of scanning.
      view->Triggers.clear();
      view->TriggersGathered = true;
    }
  }
  for (TDbObj *trg : aObjs.Trg) {
    TViwData *view = AsView(trg->GetOwnObj());
    // An unresolved owner is looked up among the views by its schema-qualified name.
    if (view == nullptr && !trg->GetOwnName().empty())
      view = AsView(aObjs.Viw.Find(SchemaQualify(trg->Schema(), trg->GetOwnName())));
    // A view from another collection does not get the trigger, which keeps each cache within its
    // own collection.
    if (view != nullptr && view->Objs() == &aObjs)
      view->Triggers.push_back(trg);
  }
}

// ---------------------------------------------------------------------------------------
// TTblData: the views over a table

void TTblData::SetViewsReCreateFlag() {
  auto mark = [](const TDependList &links) {
    for (const auto &link : links)
      if (TViwData *view = AsView(link.Obj))
        view->SetReCreate(true);
  };
  // Marks views that use the table itself and views that use any of its fields; SetReCreate also
  // marks each view's twin.
  mark(UseIn());
  for (const auto &fld : Flds)
    mark(fld->UseIn());
}

} // namespace vex
