/*
 * Produces routine text for PostgreSQL and other servers and runs the comparison steps that
 * create, empty, alter, restore and drop routines. TPrcData owns its parameter and result fields
 * and builds CREATE, CREATE OR REPLACE and DROP text from them, including an empty-body variant
 * that references nothing. Emptying a routine sets the restore flag on its master copy, and
 * RestoreEmptiedBodies later writes the full body back. AlterProcedures runs its passes in a fixed
 * order. Each pass compares master text with the target's recorded CurrentDefinition and updates
 * that record after every statement it emits.
 */
#include "kinds/vexComp_Prc.h"

#include "compare/vexKorrin.h"
#include "schema/vexTextHelpers.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

// What a PostgreSQL routine is switched to while something it uses is rebuilt. As PL/pgSQL
// it compiles for every signature and return type (functions, procedures, trigger
// functions, set-returning ones) and references nothing.
constexpr const char *kPGEmptyBody = "BEGIN NULL; END";
constexpr const char *kPGEmptyLanguage = "plpgsql";

std::string Trimmed(const std::string &text) {
  // Controls and spaces (every byte up to ' ') are stripped from both ends. An all-blank string
  // gives the empty string, because first is then not before last.
  auto blank = [](unsigned char c) { return c <= ' '; };
  auto first = std::find_if_not(text.begin(), text.end(), blank);
  auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

// A language name in single quotes, inner quotes doubled.
std::string QuotedLanguage(const std::string &language) {
  std::string text = "'";
  for (char c : language) {
    // Example: it's becomes 'it''s'.
    if (c == '\'')
      text += '\'';
    text += c;
  }
  return text + "'";
}

TPrcData *AsPrc(TDbObj *obj) {
  // This is a checked cast that gives null for a null pointer or for an object that is not a
  // routine.
  return obj != nullptr && obj->Is(TDbObjClass::Prc) ? static_cast<TPrcData *>(obj) : nullptr;
}

} // namespace

std::string ParamTypeText(const TFldData &aFld) {
  std::string text = aFld.FieldTypeDef();
  for (const TArrayBound &bound : aFld.Extras().ArrayBounds)
    text += "[" + (bound.Upper != 0 ? std::to_string(bound.Upper) : std::string()) + "]";
  return text;
}

std::string DollarQuoted(const std::string &body) {
  // The body ends at the first closing tag, so the tag must not occur in it, nor be
  // completed by a "$" at its end.
  auto fits = [&](const std::string &tag) { return (body + tag).find(tag) == body.size(); };
  std::string tag = "$$";
  for (int n = 0; !fits(tag); ++n)
    tag = "$body" + (n == 0 ? std::string() : std::to_string(n)) + "$";
  return tag + body + tag;
}

// ---------------------------------------------------------------------------------------
// TPrcData

TPrcData::TPrcData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboProcedure); }

TPrcData::~TPrcData() = default;

std::vector<TDbObj *> TPrcData::GetParamObjs() const {
  std::vector<TDbObj *> params;
  for (const auto &p : Params)
    params.push_back(p.get());
  return params;
}

std::vector<TDbObj *> TPrcData::GetReturnObjs() const {
  std::vector<TDbObj *> fields;
  for (const auto &f : Returns)
    fields.push_back(f.get());
  return fields;
}

TFldData *TPrcData::AddParam(std::unique_ptr<TFldData> aFld) {
  // The owner and the name are read before the pointer is moved into the collection.
  aFld->OwnObj = this;
  const std::string name = aFld->ObjName();
  return Params.Add(name, std::move(aFld));
}

TFldData *TPrcData::AddReturn(std::unique_ptr<TFldData> aFld) {
  aFld->OwnObj = this;
  const std::string name = aFld->ObjName();
  return Returns.Add(name, std::move(aFld));
}

void TPrcData::ClearParams() {
  Params.Clear();
  Returns.Clear();
}

void TPrcData::SetRestoreBody(bool aValue) {
  fRestoreBody = aValue;
  // Both copies of the master and target pair carry the same flag.
  if (TPrcData *twin = AsPrc(RefObj()))
    twin->fRestoreBody = aValue;
}

bool TPrcData::HasReturnsTable() const {
  // A result counts as a table either through the flag or when the first result field is itself of
  // table type.
  return ReturnsTable || (!Returns.IsEmpty() && Returns.Objects(0)->FieldType == iftTable);
}

std::string TPrcData::GetObjKeyDef() const {
  // The key uses parameter types only, lower-cased, so overloads are told apart while parameter
  // names, modes and the case of type names are ignored. For example, S.f(INT4, text[]) keys as
  // S.f(int4, text[]).
  std::string key = Schema().empty() ? ObjName() : Schema() + "." + ObjName();
  key += "(";
  bool first = true;
  for (const auto &p : Params) {
    if (!first)
      key += ", ";
    key += LowerAscii(ParamTypeText(*p));
    first = false;
  }
  return key + ")";
}

std::string TPrcData::ParamDef(bool ReturnsDef) const {
  std::string list;
  for (const auto &p : Params) {
    switch (p->InOut) {
    case ioIn: list += "IN "; break;
    case ioOut: list += "OUT "; break;
    case ioInout: list += "INOUT "; break;
    case ioVariadic: list += "VARIADIC "; break;
    default: break;
    }
    if (!p->ObjName().empty())
      list += QuoteIdent(p->ObjName()) + " ";
    list += ParamTypeText(*p);
    // Defaults belong to the creating text only; DROP and ALTER name a routine without them.
    if (ReturnsDef && !p->RawDefValue().empty())
      list += " DEFAULT " + p->RawDefValue();
    // Each entry ends in a comma and CRLF, three characters that are cut from the last entry
    // below. With no parameters the list stays empty and the result is ().
    list += std::string(",") + kCRLF;
  }
  if (!list.empty())
    list.resize(list.size() - 3);
  std::string text = "(" + list + ")";
  // Only the creating form gets the RETURNS clause, so ParamDef(true) also differs when only
  // defaults or the result type change, and the comparison passes treat that as a signature
  // change.
  if (ReturnsDef)
    text += this->ReturnsDef();
  return text;
}

std::string TPrcData::ReturnsDef() const {
  // A procedure has no result clause; PostgreSQL refuses one.
  if (!Func)
    return {};
  const std::string head = std::string(kCRLF) + "RETURNS ";
  // The clause is chosen in this order: a TABLE clause built from the result fields, then the
  // literal RetValue text, then the first result field's type. The last two are preceded by SETOF
  // when RetSetOf is set.
  if (ReturnsTable && !Returns.IsEmpty()) {
    std::string columns;
    for (const auto &f : Returns) {
      if (!columns.empty())
        columns += ", ";
      columns += QuoteIdent(f->ObjName()) + " " + ParamTypeText(*f);
    }
    return head + "TABLE(" + columns + ")";
  }
  const std::string setOf = RetSetOf ? "SETOF " : "";
  if (!RetValue.empty())
    return head + setOf + RetValue;
  if (!Returns.IsEmpty())
    return head + setOf + ParamTypeText(*Returns.Objects(0));
  return {};
}

std::string TPrcData::FunctionTextWith(const std::string &body) const {
  std::string text = Func ? "FUNCTION " : "PROCEDURE ";
  text += Schema().empty() ? QuoteIdent(ObjName()) : QuoteIdent(Schema()) + "." + QuoteIdent(ObjName());
  text += ParamDef(true);
  // An empty body switches to the object-file form: AS followed by the quoted ObjFile and
  // LinkSymbol.
  if (!body.empty())
    text += std::string(kCRLF) + "AS " + DollarQuoted(body);
  else
    text += std::string(kCRLF) + "AS " + QuoteLiteral(ObjFile, dbPostgreSQL) + ", " +
            QuoteLiteral(LinkSymbol, dbPostgreSQL);
  // The empty body is PL/pgSQL whatever the routine's own language is.
  const bool emptied = DatabaseType() == dbPostgreSQL && body == EmptyBody();
  const std::string language = emptied ? std::string(kPGEmptyLanguage) : Language;
  if (!language.empty())
    text += std::string(kCRLF) + "LANGUAGE " + QuotedLanguage(language);
  if (!Volatile.empty())
    text += " " + Volatile;
  if (ProcStrict)
    text += " STRICT";
  if (SecurityDefiner)
    text += " SECURITY DEFINER";
  // RoutineOptions and SetClauses are appended as stored, with no separator added.
  return text + RoutineOptions + SetClauses;
}

std::string TPrcData::FunctionText() const { return FunctionTextWith(Body()); }

std::string TPrcData::EmptyFunctionText() const { return FunctionTextWith(EmptyBody()); }

std::string TPrcData::Def() const { return "CREATE " + FunctionText(); }

std::string TPrcData::AlterDef() const {
  if (TCustomSQLExec *exec = SQLExec())
    exec->SetCurrentSchema(Schema());
  return "CREATE OR REPLACE " + FunctionText();
}

std::string TPrcData::DescriptionTarget() const {
  // The routine is named by its parameters, without defaults or result clause.
  return (Schema().empty() ? std::string() : QuoteIdent(Schema()) + ".") + QuoteIdent(ObjName()) +
         ParamDef(false);
}

std::string TPrcData::DropDef() const {
  // An excluded routine yields empty drop text.
  if (CompExclude)
    return {};
  std::string name = QuoteIdent(ObjName());
  if (!Schema().empty())
    name = QuoteIdent(Schema()) + "." + name;
  return (Func ? "DROP FUNCTION " : "DROP PROCEDURE ") + name + ParamDef(false);
}

std::string TPrcData::EmptyBody() const {
  if (DatabaseType() == dbPostgreSQL)
    return kPGEmptyBody;
  // Off PostgreSQL the empty body depends on results: SUSPEND when the routine has result fields,
  // EXIT otherwise.
  return Returns.IsEmpty() ? " BEGIN EXIT; END" : " BEGIN SUSPEND; END";
}

std::string TPrcData::EmptyDef() const {
  if (CompExclude)
    return {};
  return "CREATE " + EmptyFunctionText();
}

std::string TPrcData::AlterEmptyDef() const {
  // Replacing keeps the routine (and what refers to it) in place; only the body changes.
  return "CREATE OR REPLACE " + EmptyFunctionText();
}

TPrcData *TPrcData::MasterCopy() const {
  TCustomObjs *master = Objs() != nullptr ? Objs()->ObjsMaster() : nullptr;
  if (master == nullptr)
    return nullptr;
  // On the master side a routine is its own master copy. Otherwise it is looked up by full key, so
  // an overload with other parameter types never matches.
  if (master == Objs())
    return const_cast<TPrcData *>(this);
  return AsPrc(master->Prc.Find(GetObjKeyDef()));
}

void TPrcData::AssignEmptyBody(bool GenSQL) {
  // Nothing happens for a routine that does not exist yet or is already empty, so repeated calls
  // emit one statement.
  if (!GetObjCreated() || IsEmptied())
    return;
  SetBody(EmptyBody());
  // The empty body references nothing, so none of its outgoing links count as dependencies any
  // more.
  for (auto &link : UseOf())
    link.Active = false;
  // The master copy is looked up by key: on PostgreSQL a bare name never matches, and a
  // routine that is not marked would keep the empty body for good.
  if (TPrcData *master = MasterCopy())
    master->SetRestoreBody(true);
  if (GenSQL) {
    // AlterDef now reads the empty body, so this emits CREATE OR REPLACE with it, and the recorded
    // definition becomes the emptied CREATE text.
    AddStatement(AlterDef(), stProcedure, ObjName(), dboProcedure, odbEmpty, "");
    SetCurrentDefinition(Def());
  }
}

void TPrcData::DoBeforeDrop() {
  TDbObj::DoBeforeDrop();
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    TDbObj *user = link.Obj;
    if (!link.Active || user == nullptr)
      continue;
    // A dependent column with a non-empty Body is dropped before the routine. A table link that
    // names a column resolves that column and drops it when it has a body, and the link is
    // deactivated even when nothing was dropped.
    if (user->Is(TDbObjClass::Fld) && !user->Body().empty()) {
      user->DropDependDef();
      link.Active = false;
    } else if (user->Is(TDbObjClass::Tbl) && !link.ObjField.empty()) {
      TDbObj *column = user->FindFieldObj(link.ObjField);
      if (column != nullptr && !column->Body().empty())
        column->DropDependDef();
      link.Active = false;
    }
  }
}

void TPrcData::PrepareUsedView(TDbObj &aView) {
  TCustomSQLExec *exec = SQLExec();
  if (!aView.GetObjCreated()) {
    if (exec != nullptr)
      exec->AddComment("Create view: " + aView.ObjName() + " for procedure: " + ObjName());
    aView.CreateDependDef();
  }
  TCustomObjs *masterObjs = Objs() ? Objs()->ObjsMaster() : nullptr;
  TCustomObjs *targetObjs = Objs() ? Objs()->ObjsTarget() : nullptr;
  if (masterObjs == nullptr || targetObjs == nullptr || exec == nullptr)
    return;
  TDbObj *master = masterObjs->Viw.Find(aView.ObjKeyDef());
  TDbObj *target = targetObjs->Viw.Find(aView.ObjKeyDef());
  // When both copies of the view exist and their recorded definitions differ, the view is rebuilt
  // now: the target is dropped and the master created. The target's record is then synced so later
  // steps see it as current.
  if (master == nullptr || target == nullptr ||
      master->CurrentDefinition() == target->CurrentDefinition())
    return;
  const std::string pair = aView.ObjName() + " for procedure: " + ObjName();
  exec->AddComment(GenComment("Alter view (drop/create): " + pair));
  exec->AddComment(GenComment("Alter view (drop): " + pair));
  target->DropDependDef();
  exec->AddComment(GenComment("Alter view (create): " + pair));
  master->CreateDependDef();
  target->SetCurrentDefinition(master->CurrentDefinition());
}

void TPrcData::DoBeforeCreate() {
  TDbObj::DoBeforeCreate();
  for (size_t i = 0; i < UseOf().size(); ++i) {
    TDbObj *used = UseOf()[i].Obj;
    // Views the routine uses are created or rebuilt before it, and a self-reference is skipped.
    if (used != nullptr && used != this && used->Is(TDbObjClass::Viw))
      PrepareUsedView(*used);
  }
}

// ---------------------------------------------------------------------------------------
// Comparer steps

namespace {

bool HasActiveUseOf(const TDbObj &obj) {
  return std::any_of(obj.UseOf().begin(), obj.UseOf().end(),
                     [](const auto &link) { return link.Active; });
}

bool UsedByRoutine(const TDbObj &obj) {
  return std::any_of(obj.UseIn().begin(), obj.UseIn().end(), [](const auto &link) {
    return link.Obj != nullptr && link.Obj->Is(TDbObjClass::Prc);
  });
}

} // namespace

void TKorrin::AddParamDescriptions(TDbObj *aPrc) {
  if (!Compares(coDescription))
    return;
  for (TDbObj *param : aPrc->GetParamObjs())
    if (!param->Description().empty())
      AddDescription(param);
  for (TDbObj *field : aPrc->GetReturnObjs())
    if (!field->Description().empty())
      AddDescription(field);
}

void TKorrin::CreateProcedures() {
  for (TDbObj *obj : Master().Prc) {
    if (obj->RefObj() != nullptr || obj->GetObjCreated())
      continue;
    const std::string text = obj->CreateDef(); // switches the schema first
    ForObj(obj, Exec().Add(text, stProcedure, obj->ObjFullName(), dboProcedure, odbCreate, ""));
    // Marking it created makes GetObjCreated checks later in the run, such as the one in
    // AssignEmptyBody, treat it as existing.
    obj->SetObjCreated(true);
  }
}

void TKorrin::DropProcedures() {
  bool emptied = false;
  for (TDbObj *obj : Target().Prc) {
    // First pass: a target routine with no master counterpart that still references something is
    // emptied, unless its trimmed current definition already equals the empty text. Its links are
    // cleared in both cases.
    if (obj->RefObj() != nullptr || !HasActiveUseOf(*obj))
      continue;
    if (Trimmed(obj->CurrentDefinition()) != Trimmed(obj->EmptyDef())) {
      if (!emptied)
        Exec().AddComment(obj->GenComment("Alter Procedure (Before Drop)..."));
      emptied = true;
      obj->AssignEmptyBody(true);
    }
    for (auto &link : obj->UseOf())
      link.Active = false;
  }
  if (emptied)
    AddSeparator();

  bool dropped = false;
  // The second pass drops every non-excluded target routine without a master counterpart,
  // including those just emptied.
  for (TDbObj *obj : Target().Prc) {
    if (obj->CompExclude || obj->RefObj() != nullptr)
      continue;
    if (!dropped)
      Exec().AddComment(obj->GenComment("Drop Procedure..."));
    dropped = true;
    obj->DropDependDef();
  }
  if (dropped)
    AddSeparator();
}

void TKorrin::RestoreProcedures() {
  // Right after the keys: bodies and signatures are brought up to date before triggers
  // are created on them. The later pass finds only what changed in between.
  AlterProcedures();
}

void TKorrin::RebuildChangedSignatures() {
  const bool postgres = fDatabaseType == dbPostgreSQL;
  for (TDbObj *obj : Master().Prc) {
    auto *master = static_cast<TPrcData *>(obj);
    auto *target = AsPrc(master->RefObj());
    // Routines whose recorded target text already matches the master are done; a routine with no
    // target is created by another step.
    if (target == nullptr || target->CurrentDefinition() == master->Def())
      continue;
    // ParamDef(true) includes defaults and the RETURNS clause, so a changed default or result type
    // also counts here.
    const bool signatureChanged = master->ParamDef(true) != target->ParamDef(true);
    // PostgreSQL replaces a routine in place only when its kind, result type and parameter
    // names and modes stay; otherwise it has to be dropped and created anew.
    if (master->Func != target->Func || (postgres && signatureChanged)) {
      target->DropDependDef();
      master->CreateDependDef();
      target->SetCurrentDefinition(master->Def());
      // The newly created routine already has its full body, so no restore is needed.
      master->SetRestoreBody(false);
      continue;
    }
    // Off PostgreSQL with no signature change only the body differs, and AlterChangedBodies
    // handles that.
    if (!signatureChanged)
      continue;
    // Off PostgreSQL the routine is later replaced in place with its new parameter list. Calling
    // routines that still have a body, and triggers that use it, are emptied now and their links
    // deactivated.
    for (size_t i = 0; i < target->UseIn().size(); ++i) {
      TDependObj &link = target->UseIn()[i];
      TDbObj *user = link.Obj;
      if (!link.Active || user == nullptr)
        continue;
      if (user->Is(TDbObjClass::Prc) && user->Body() != user->EmptyBody()) {
        Exec().AddComment(user->GenComment(" Empty " + user->ObjName() + " for " + target->ObjName() +
                                           "(param list change) "));
        user->AssignEmptyBody(true);
        user->SetCurrentDefinition(user->Def());
        link.Active = false;
      } else if (user->Is(TDbObjClass::Trg)) {
        user->AssignEmptyBody(true);
        user->SetCurrentDefinition(user->Def());
        link.Active = false;
      }
    }
  }
}

void TKorrin::EmptyForNewParamLists() {
  for (TDbObj *obj : Target().Prc) {
    auto *target = static_cast<TPrcData *>(obj);
    auto *master = AsPrc(target->RefObj());
    // Only target routines whose master has a different signature and definition, and is used by
    // some routine, get the interim version.
    if (master == nullptr || master->ParamDef(true) == target->ParamDef(true) ||
        master->CurrentDefinition() == target->CurrentDefinition() || !UsedByRoutine(*master))
      continue;
    Exec().AddComment(master->GenComment("Alter empty procedure " + master->ObjName() +
                                         " with new param-list"));
    // This emits the master's signature with an empty body, so callers can then be compiled
    // against the new parameter list.
    ForObj(master, Exec().Add(master->AlterEmptyDef(), stProcedure, master->ObjName(), dboProcedure, odbEmpty, ""));
    // No SQL is needed because the statement was just added. This call marks the target emptied,
    // flags the master for restore, and the next line records the empty text.
    target->AssignEmptyBody(false);
    target->SetCurrentDefinition("CREATE " + master->EmptyFunctionText());
    AddParamDescriptions(master);
  }
}

void TKorrin::AlterChangedBodies() {
  bool opened = false;
  auto openGroup = [&](TDbObj *obj) {
    if (!opened)
      Exec().AddComment(obj->GenComment("Alter Procedure..."));
    opened = true;
  };
  for (TDbObj *obj : Master().Prc) {
    auto *master = static_cast<TPrcData *>(obj);
    auto *target = AsPrc(master->RefObj());
    // Excluded routines and those whose target already matches are skipped. A new routine with no
    // target still gets its dependencies made below, but no ALTER.
    if (master->CompExclude || (target != nullptr && master->Def() == target->CurrentDefinition()))
      continue;

    if (target != nullptr) {
      // Routines this one calls whose parameter lists change: empty this one first.
      for (size_t i = 0; i < target->UseOf().size(); ++i) {
        TDbObj *used = target->UseOf()[i].Obj;
        if (used == nullptr || !used->Is(TDbObjClass::Prc))
          continue;
        TDbObj *usedMaster = Master().Prc.Find(used->ObjKeyDef());
        TDbObj *usedTarget = Target().Prc.Find(used->ObjKeyDef());
        // Because IsEmptied is part of the condition, the target is emptied at most once, however
        // many callees changed.
        if (usedMaster == nullptr || usedTarget == nullptr ||
            usedMaster->ParamDef(true) == usedTarget->ParamDef(true) || target->IsEmptied())
          continue;
        openGroup(master);
        Exec().AddComment(usedMaster->GenComment("Params list changed into " +
                                                 usedMaster->QuoteIdent(usedMaster->ObjName()) + "... "));
        Exec().AddComment(target->GenComment("Empty: " + target->ObjName()));
        target->AssignEmptyBody(true);
        target->SetCurrentDefinition(target->Def());
      }
      // Routines that call this one: empty them while it changes.
      for (size_t i = 0; i < target->UseIn().size(); ++i) {
        TDbObj *user = target->UseIn()[i].Obj;
        if (user == nullptr || !user->Is(TDbObjClass::Prc))
          continue;
        auto *userTarget = AsPrc(Target().Prc.Find(user->ObjKeyDef()));
        // A caller seen from the target side must be in the target list; otherwise the run stops
        // with an exception.
        if (userTarget == nullptr)
          throw std::runtime_error("Procedure not found: " + user->ObjName());
        // Callers with no master copy, or already emptied, are skipped.
        if (Master().Prc.Find(user->ObjKeyDef()) == nullptr || userTarget->IsEmptied())
          continue;
        openGroup(master);
        Exec().AddComment(userTarget->GenComment("empty dependent procedure body"));
        Exec().AddComment(userTarget->GenComment("Clear: " + userTarget->ObjName() +
                                                 " for: " + master->ObjName()));
        userTarget->AssignEmptyBody(true);
        userTarget->SetCurrentDefinition(userTarget->Def());
      }
    }

    for (size_t i = 0; i < master->UseOf().size(); ++i) {
      TDependObj &link = master->UseOf()[i];
      TDbObj *used = link.Obj;
      if (!link.Active || used == nullptr || used == master)
        continue;
      // Views and tables the new text needs are created first if they are missing.
      if ((used->Is(TDbObjClass::Viw) || used->Is(TDbObjClass::Tbl)) && !used->GetObjCreated()) {
        used->CreateDependDef();
      } else if (used->Is(TDbObjClass::Prc)) {
        TDbObj *usedTarget = Target().Prc.Find(used->ObjKeyDef());
        // Callees whose signature and definition both differ are replaced before this routine, so
        // its new body compiles against their new parameter lists.
        if (usedTarget != nullptr && used->ParamDef(true) != usedTarget->ParamDef(true) &&
            used->CurrentDefinition() != usedTarget->CurrentDefinition()) {
          openGroup(master);
          ForObj(used, Exec().Add(used->AlterDef(), stProcedure, used->ObjName(), dboProcedure, odbAlter, ""));
          usedTarget->SetCurrentDefinition(used->CurrentDefinition());
        }
      }
    }

    // The target's record may just have become the emptied text, which still differs from the
    // master, so the routine is replaced here.
    if (target != nullptr && master->Def() != target->CurrentDefinition()) {
      master->DoBeforeCreate();
      openGroup(master);
      Exec().AddComment(master->GenComment("Alter (" + master->ObjName() + ")"));
      const std::string text = master->AlterDef(); // switches the schema first
      ForObj(master, Exec().Add(text, stProcedure, master->ObjName(), dboProcedure, odbAlter, ""));
      target->SetCurrentDefinition(master->Def());
      // The full body is written here, so no later restore is needed.
      master->SetRestoreBody(false);
      master->SetObjCreated(true);
      AddParamDescriptions(master);
    }
  }
}

void TKorrin::RestoreEmptiedBodies() {
  for (TDbObj *obj : Master().Prc) {
    auto *master = static_cast<TPrcData *>(obj);
    if (!master->GetRestoreBody())
      continue;
    TDbObj *target = master->RefObj();
    // Skipped when the target's recorded text already equals the master's, for example after
    // AlterChangedBodies replaced it.
    if (target != nullptr && target->CurrentDefinition() == master->Def())
      continue;
    Exec().AddComment(master->GenComment("Restore proc. body: " + master->ObjName()));
    const std::string text = master->AlterDef(); // switches the schema first
    ForObj(master, Exec().Add(text, stProcedure, master->ObjName(), dboProcedure, odbRestore, ""));
    if (target != nullptr)
      target->SetCurrentDefinition(master->Def());
    master->SetRestoreBody(false);
    AddParamDescriptions(master);
  }
}

// The order matters: signatures change first, callers are emptied for new parameter lists, bodies
// are altered, and emptied bodies are restored last, when everything they call is in its final
// form.
void TKorrin::AlterProcedures() {
  RebuildChangedSignatures();
  EmptyForNewParamLists();
  AlterChangedBodies();
  RestoreEmptiedBodies();
}

} // namespace vex
