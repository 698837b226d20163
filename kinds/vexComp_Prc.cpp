/*
 * Builds the DDL of routines (functions and procedures) and manages emptying a routine's body. An
 * emptied routine is switched to a stub body while something it uses is rebuilt, and its master
 * copy is marked so the real body is restored later. FunctionTextWith composes the name, the
 * parameters, the result clause, the body and the options; Def, AlterDef, EmptyDef and
 * AlterEmptyDef put CREATE or CREATE OR REPLACE in front of it. The routine owns its parameter and
 * result fields, and its key uses the lower-cased parameter types. Before a drop, computed fields
 * that use the routine are dropped; before a create, the views it uses are created, or rebuilt
 * from the master when they differ.
 */
#include "kinds/vexComp_Prc.h"

#include "schema/vexTextHelpers.h"

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

// What a PostgreSQL routine is switched to while something it uses is rebuilt. As PL/pgSQL
// it compiles for every signature and return type (functions, procedures, trigger
// functions, set-returning ones) and references nothing.
constexpr const char *kPGEmptyBody = "BEGIN NULL; END";
constexpr const char *kPGEmptyLanguage = "plpgsql";

// A language name in single quotes, inner quotes doubled.
std::string QuotedLanguage(const std::string &language) {
  // For example, plpgsql gives 'plpgsql', and a name containing a quote has that quote doubled.
  std::string text = "'";
  for (char c : language) {
    if (c == '\'')
      text += '\'';
    text += c;
  }
  return text + "'";
}

} // namespace

TPrcData *AsPrc(TDbObj *obj) {
  // Returns null for a null object or for anything that is not a routine.
  return obj != nullptr && obj->Is(TDbObjClass::Prc) ? static_cast<TPrcData *>(obj) : nullptr;
}

std::string ParamTypeText(const TFldData &aFld) {
  // Each array bound adds a bracket pair, empty when Upper is zero, so int4 with bounds 3 and 0
  // gives "int4[3][]".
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
  // The tags tried in order are $$, $body$, $body1$, $body2$ and so on, until one fits.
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
  // Sets the owner before the field is moved into the list, which is keyed by the field's name.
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
  // The flag is mirrored onto the referenced twin when that twin is a routine.
  fRestoreBody = aValue;
  if (TPrcData *twin = AsPrc(RefObj()))
    twin->fRestoreBody = aValue;
}

bool TPrcData::HasReturnsTable() const {
  // True when the flag is set, or when the first result column's type is a table.
  return ReturnsTable || (!Returns.IsEmpty() && Returns.Objects(0)->FieldType == iftTable);
}

std::string TPrcData::GetObjKeyDef() const {
  // Modes, names and defaults stay out of the key, and types are lower-cased, so public.f(INTEGER,
  // text) keys as "public.f(integer, text)".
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
    // Any other mode writes no keyword.
    default: break;
    }
    if (!p->ObjName().empty())
      list += QuoteIdent(p->ObjName()) + " ";
    list += ParamTypeText(*p);
    // Defaults belong to the creating text only; DROP and ALTER name a routine without them.
    if (ReturnsDef && !p->RawDefValue().empty())
      list += " DEFAULT " + p->RawDefValue();
    list += std::string(",") + kCRLF;
  }
  // Strips the final ",\r\n", which is three characters.
  if (!list.empty())
    list.resize(list.size() - 3);
  std::string text = "(" + list + ")";
  // The member function is called through this because the parameter of the same name hides it.
  if (ReturnsDef)
    text += this->ReturnsDef();
  return text;
}

std::string TPrcData::ReturnsDef() const {
  // A procedure has no result clause; PostgreSQL refuses one.
  if (!Func)
    return {};
  const std::string head = std::string(kCRLF) + "RETURNS ";
  // The TABLE form is used only when the flag is set and there are result columns; otherwise SETOF
  // with RetValue, then the first result column's type, and failing both no clause at all.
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
  // An empty body gives the object-file form: the file and the link symbol as two quoted literals.
  if (!body.empty())
    text += std::string(kCRLF) + "AS " + DollarQuoted(body);
  else
    text += std::string(kCRLF) + "AS " + QuoteLiteral(ObjFile, dbPostgreSQL) + ", " +
            QuoteLiteral(LinkSymbol, dbPostgreSQL);
  // The empty body is PL/pgSQL whatever the routine's own language is.
  const bool emptied = DatabaseType() == dbPostgreSQL && body == EmptyBody();
  // An emptied routine is recognised by comparing its body text with EmptyBody.
  const std::string language = emptied ? std::string(kPGEmptyLanguage) : Language;
  if (!language.empty())
    text += std::string(kCRLF) + "LANGUAGE " + QuotedLanguage(language);
  if (!Volatile.empty())
    text += " " + Volatile;
  if (ProcStrict)
    text += " STRICT";
  if (SecurityDefiner)
    text += " SECURITY DEFINER";
  return text + RoutineOptions + SetClauses;
}

std::string TPrcData::FunctionText() const { return FunctionTextWith(Body()); }

std::string TPrcData::EmptyFunctionText() const { return FunctionTextWith(EmptyBody()); }

std::string TPrcData::Def() const { return "CREATE " + FunctionText(); }

std::string TPrcData::AlterDef() const {
  // As a side effect, the executor's current schema is set to the routine's schema before the text
  // is returned.
  if (TCustomSQLExec *exec = SQLExec())
    exec->SetCurrentSchema(Schema());
  return "CREATE OR REPLACE " + FunctionText();
}

std::string TPrcData::DescriptionTarget() const {
  return (Schema().empty() ? std::string() : QuoteIdent(Schema()) + ".") + QuoteIdent(ObjName()) +
         ParamDef(false);
}

std::string TPrcData::DropDef() const {
  // An excluded routine yields an empty statement.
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
  // On other servers the stub uses EXIT for a routine without result columns and SUSPEND for one
  // with them.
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
  // Null without a collection or a master; the routine itself when it already belongs to the
  // master; otherwise a lookup by key.
  TCustomObjs *master = Objs() != nullptr ? Objs()->ObjsMaster() : nullptr;
  if (master == nullptr)
    return nullptr;
  if (master == Objs())
    return const_cast<TPrcData *>(this);
  return AsPrc(master->Prc.Find(GetObjKeyDef()));
}

void TPrcData::AssignEmptyBody(bool GenSQL) {
  // Only a created routine that is not already emptied is changed, so a second call does nothing.
  if (!GetObjCreated() || IsEmptied())
    return;
  SetBody(EmptyBody());
  // Every uses-of link is turned off, so what the stub no longer references is not handled for it.
  for (auto &link : UseOf())
    link.Active = false;
  // The master copy is looked up by key: on PostgreSQL a bare name never matches, and a
  // routine that is not marked would keep the empty body for good.
  if (TPrcData *master = MasterCopy())
    master->SetRestoreBody(true);
  // The statement is CREATE OR REPLACE with the stub body, and Def is then recorded as the current
  // definition.
  if (GenSQL) {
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
    // Only fields that carry a body, such as computed ones using this routine, are dropped first.
    if (user->Is(TDbObjClass::Fld) && !user->Body().empty()) {
      user->DropDependDef();
      link.Active = false;
    }
  }
}

void TPrcData::PrepareUsedView(TDbObj &aView) {
  TCustomSQLExec *exec = SQLExec();
  // A view that GetObjCreated does not report as created is created before the routine.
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
  // Nothing more is done when either copy is missing or both copies have the same current
  // definition.
  if (master == nullptr || target == nullptr ||
      master->CurrentDefinition() == target->CurrentDefinition())
    return;
  const std::string pair = aView.ObjName() + " for procedure: " + ObjName();
  exec->AddComment(GenComment("Alter view (drop/create): " + pair));
  exec->AddComment(GenComment("Alter view (drop): " + pair));
  // The target's view is dropped and the master's created; copying the definition across stops the
  // next routine from rebuilding it again.
  target->DropDependDef();
  exec->AddComment(GenComment("Alter view (create): " + pair));
  master->CreateDependDef();
  target->SetCurrentDefinition(master->CurrentDefinition());
}

void TPrcData::DoBeforeCreate() {
  TDbObj::DoBeforeCreate();
  for (size_t i = 0; i < UseOf().size(); ++i) {
    TDbObj *used = UseOf()[i].Obj;
    // Only views are prepared here, and the routine itself is skipped.
    if (used != nullptr && used != this && used->Is(TDbObjClass::Viw))
      PrepareUsedView(*used);
  }
}

} // namespace vex
