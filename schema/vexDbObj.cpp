/*
 * Base of every schema object: it names and quotes the object, builds its comparison and comment
 * texts, and writes create and drop statements for it and its dependencies into the collection's
 * executor. CreateDependDef first creates what the object uses (fUseOf, through DoBeforeCreate and
 * CreateUsedObject), then adds its own create statement. DropDependDef first handles what uses the
 * object (fUseIn, through DoBeforeDrop and HandleDependant), then adds its drop statement. A
 * link's Active flag is cleared once the link is handled, and fCreating and fDropping stop a cycle
 * from re-entering the same object. Database type, executor, options and prefix come from the
 * owning collection, with defaults when there is none.
 */
#include "schema/vexDbObj.h"

#include "schema/vexCustomSQLExec.h"
#include "schema/vexQuoting.h"
#include "schema/vexScopeExit.h"
#include "schema/vexTextHelpers.h"

#include <algorithm>

namespace vex {

using schematext::CRLF;

namespace {

// Searching on after the inserted text keeps a replacement that contains FROM from being replaced
// again.
std::string ReplaceAll(std::string text, const std::string &from, const std::string &to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TDbObj

TDbObj::TDbObj(TCustomObjs *aObjs) : fObjs(aObjs) {}

TDbObj::~TDbObj() = default;

bool TDbObj::GetObjCreated() const { return fObjCreated; }

// The base has no system name; the static string keeps the returned reference valid after the
// call.
const std::string &TDbObj::GetSysName() const {
  static const std::string none;
  return none;
}

// The flag is mirrored onto fRefObj's field directly, so that object's own SetObjCreated is not
// run.
void TDbObj::SetObjCreated(bool aValue) {
  fObjCreated = aValue;
  if (fRefObj != nullptr)
    fRefObj->fObjCreated = aValue;
}

// On PostgreSQL a field shows its bare name and any other object its quoted, schema-qualified
// name; elsewhere the name without the prefix. With an empty short name the system name stands in,
// and without one the definition.
std::string TDbObj::GetCaption() const {
  const std::string shortName = ShortObjName();
  if (!shortName.empty()) {
    if (DatabaseType() == dbPostgreSQL)
      return Is(TDbObjClass::Fld) ? ObjName() : ObjFullName();
    return shortName;
  }
  return GetSysName().empty() ? Def() : GetSysName();
}

// Example: index ix_a on table t in schema s gives s.t.ix_a, and table t in s gives s.t; the names
// are not quoted.
std::string TDbObj::GetObjKeyDef() const {
  std::string key = fObjName;
  if (Is(TDbObjClass::Idx)) {
    const std::string table = GetTblName();
    if (!table.empty())
      key = table + "." + key;
  }
  if (!fSchema.empty())
    key = fSchema + "." + key;
  return key;
}

std::string TDbObj::Def() const { return {}; }

std::string TDbObj::CompareDef() const {
  std::string text = Def();
  if (Is(TDbObjClass::Viw) && DatabaseType() == dbPostgreSQL) {
    // A view's text comes back from the server with its own line breaks and indentation;
    // only the words matter.
    text = ReplaceAll(text, CRLF, " ");
    // CRLF pairs are replaced first, so each becomes a single space; lone CR or LF then become
    // spaces too.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    // Runs of spaces collapse to one, so "a   b" becomes "a b"; tabs stay, and a single leading
    // space survives.
    std::string collapsed;
    collapsed.reserve(text.size());
    for (char c : text)
      if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' '))
        collapsed += c;
    text = collapsed;
  }
  return text;
}

// Without an executor nothing is added and the result is null; an added statement gets this object
// as Obj and the default terminator.
TStatement *TDbObj::AddStatement(const std::string &aText, TStatType aTyp,
                                 const std::string &aObjName, TDbObject aObjType,
                                 TDbOperation aOperation, const std::string &aOwnName) {
  TCustomSQLExec *exec = SQLExec();
  TStatement *st = exec ? exec->Add(aText, aTyp, aObjName, aObjType, aOperation, aOwnName, "") : nullptr;
  if (st != nullptr)
    st->Obj = this;
  return st;
}

void TDbObj::AddDescriptionOf(TDbObj *aObj) {
  if (TCustomSQLExec *exec = SQLExec())
    exec->AddDescription(aObj);
}

void TDbObj::CreateDependDef() {
  // A dependency cycle leads back here while this object's cascade is still running: the
  // outer call finishes the job.
  if (fCreating)
    return;
  // The scope exit resets the guard even when creation throws, so a later call can run again.
  fCreating = true;
  const TScopeExit reset([this] { fCreating = false; });

  // Dependencies come first, so their statements precede this object's.
  DoBeforeCreate();
  // Set before any statement is added, so each added statement records this object's schema in
  // Shema.
  if (DatabaseType() == dbPostgreSQL)
    if (TCustomSQLExec *exec = SQLExec())
      exec->SetCurrentSchema(fSchema);
  if (!GetObjCreated()) {
    // Routines and triggers are marked created only after their comments are added below.
    if (Is(TDbObjClass::Prc)) {
      AddStatement(CreateDef(), stProcedure, fObjName, dboProcedure, odbCreate, "");
    } else if (Is(TDbObjClass::Trg)) {
      AddStatement(CreateDef(), stTrigger, fObjName, dboTrigger, odbCreate, "");
      // The trigger's body is stored through SetCreateBody, and its fUseIn links are switched off
      // so later dependency handling passes them over.
      SetCreateBody(Body());
      for (auto &link : fUseIn)
        link.Active = false;
    } else {
      // Only a column passes its owner's name to the statement.
      const std::string owner = fObjType == dboField ? GetOwnName() : std::string();
      AddStatement(CreateDef(), stStatement, ObjFullName(), fObjType, odbCreate, owner);
      SetObjCreated(true);
    }
    // Only columns and routines add comments here; for a routine, its own comment and each
    // parameter's and result field's comment become separate statements when not empty.
    if (DescriptionsCompared()) {
      if (!Description().empty() && Is(TDbObjClass::Fld))
        AddDescriptionOf(this);
      if (Is(TDbObjClass::Prc)) {
        if (!Description().empty())
          AddDescriptionOf(this);
        for (TDbObj *param : GetParamObjs())
          if (!param->Description().empty())
            AddDescriptionOf(param);
        for (TDbObj *field : GetReturnObjs())
          if (!field->Description().empty())
            AddDescriptionOf(field);
      }
    }
    SetObjCreated(true);
  }
  DoAfterCreate();
}

void TDbObj::DoBeforeCreate() {
  if (Is(TDbObjClass::Fld)) {
    // The column's own table is what creates the column; it is no dependency to create.
    const std::string owner = GetOwnName();
    for (auto &link : fUseOf)
      if (link.Obj != nullptr && link.Obj->ObjName() == owner)
        link.Active = false;
  }
  // Each link goes through CreateUsedObject in order; that call creates the used object when
  // needed and may switch the link off.
  for (size_t i = 0; i < fUseOf.size(); ++i)
    CreateUsedObject(fUseOf[i]);
}

// Tries six cases in order; each may clear L.Active, and the later ones check stillMissing, so a
// link already handled, or one whose object already exists, is passed over.
void TDbObj::CreateUsedObject(TDependObj &L) {
  TDbObj *U = L.Obj;
  // Empty links and links to the object itself are ignored.
  if (U == nullptr || U == this)
    return;
  const bool isFld = Is(TDbObjClass::Fld);

  // 1. a table
  if (L.Active && U->Is(TDbObjClass::Tbl)) {
    // Example: for computed column c2 = c1*2 of table T, T is created with its computed columns
    // skipped; if c2 also uses computed column c3 of T, T is created whole.
    if (isFld && !Body().empty()) {
      // A computed column needs its table without the computed columns, unless it uses
      // another computed column of that table.
      const bool saved = U->GetSkipComputedDef();
      U->SetSkipComputedDef(true);
      for (auto &own : fUseOf) {
        TDbObj *col = own.Obj;
        if (col != nullptr && col->Is(TDbObjClass::Fld) && col->GetOwnObj() == U &&
            !col->Body().empty())
          U->SetSkipComputedDef(false);
      }
      U->CreateDependDef();
      // The table's own setting is put back, so later creations see it unchanged.
      U->SetSkipComputedDef(saved);
    } else if (!(Is(TDbObjClass::Tbl) && fObjName == U->ObjName())) {
      U->CreateDependDef();
    }
    // The table link is closed whether or not a statement was written.
    L.Active = false;
  }
  // Evaluated at each check, because the cases above may have created U or cleared the link.
  auto stillMissing = [&] { return L.Active && !U->GetObjCreated(); };
  const bool usesTableColumn = U->Is(TDbObjClass::Fld) && U->GetOwnObj() != nullptr &&
                               U->GetOwnObj()->Is(TDbObjClass::Tbl);
  // 2. a column of a table
  if (stillMissing() && usesTableColumn) {
    U->CreateDependDef();
    L.Active = false;
  }
  // 3. a trigger on a view
  if (stillMissing() && Is(TDbObjClass::Trg) && U->Is(TDbObjClass::Viw))
    U->CreateDependDef();
  // 4. a column of this very table
  if (stillMissing() && U->Is(TDbObjClass::Fld) && Is(TDbObjClass::Tbl) &&
      U->GetOwnName() == fObjName)
    L.Active = false;
  // 5. a routine
  if (stillMissing() && U->Is(TDbObjClass::Prc)) {
    TCustomObjs *target = fObjs ? fObjs->ObjsTarget() : nullptr;
    // When the target collection has a routine of this bare name, nothing is written and the link
    // stays active.
    const bool inTarget = target != nullptr && target->Prc.Contains(U->ObjName());
    if (!inTarget) {
      // PostgreSQL creates the whole routine; other systems get an empty stub, flagged through
      // SetRestoreBody and marked created.
      if (DatabaseType() == dbPostgreSQL) {
        U->CreateDependDef();
      } else {
        AddStatement(U->EmptyDef(), stProcedure, U->ObjName(), dboProcedure, odbEmptyCreate, "");
        U->SetRestoreBody(true);
        U->SetObjCreated(true);
      }
      L.Active = false;
    }
  }
  // 6. a view
  if (stillMissing() && U->Is(TDbObjClass::Viw)) {
    // A view does not create a view of its own name, but the link is closed either way.
    if (!(Is(TDbObjClass::Viw) && fObjName == U->ObjName()))
      U->CreateDependDef();
    L.Active = false;
  }
}

void TDbObj::DoAfterCreate() { SetObjCreated(true); }

void TDbObj::MarkFieldsNotCreated() {
  for (TDbObj *field : GetFieldObjs())
    field->SetObjCreated(false);
}

void TDbObj::DropDependDef() {
  // Nothing to do for an object that is not created or that is already being dropped further up
  // the call stack.
  if (!GetObjCreated() || fDropping)
    return;
  // A table or sequence the master still has is kept. The master is asked by bare name.
  if (TCustomObjs *master = fObjs ? fObjs->ObjsMaster() : nullptr) {
    if (fObjType == dboTable && master->Tbl.Contains(fObjName))
      return;
    if (fObjType == dboGenerator && master->Gnr.Contains(fObjName))
      return;
  }
  fDropping = true;
  const TScopeExit reset([this] { fDropping = false; });

  // Dependants are handled first, so their statements precede this drop.
  DoBeforeDrop();
  // Checked again because handling dependants can reach back and drop or un-create this object.
  if (GetObjCreated()) {
    // Dropping a table or view removes its columns, so the columns are only marked not created
    // instead of being dropped one by one.
    if (Is(TDbObjClass::Tbl) || Is(TDbObjClass::Viw))
      MarkFieldsNotCreated();
    // A constraint without a name is dropped under its system name.
    const std::string name =
        Is(TDbObjClass::Ctr) && fObjName.empty() ? GetSysName() : fObjName;
    const std::string owner = Is(TDbObjClass::Fld) ? GetOwnName() : std::string();
    AddStatement(DropDef(), stStatement, name, fObjType, odbDrop, owner);
    SetObjCreated(false);
  }
  DoAfterDrop();
}

void TDbObj::DoBeforeDrop() {
  for (size_t i = 0; i < fUseIn.size(); ++i)
    HandleDependant(fUseIn[i]);

  // A routine is emptied, and its own uses switched off when the body changed; then every created
  // object using it, except columns, is dropped.
  if (Is(TDbObjClass::Prc)) {
    const std::string empty = EmptyBody();
    if (Body() != empty) {
      SetBody(empty);
      for (auto &link : fUseOf)
        link.Active = false;
    }
    for (size_t i = 0; i < fUseIn.size(); ++i) {
      TDependObj &L = fUseIn[i];
      TDbObj *U = L.Obj;
      if (L.Active && U != nullptr && U->GetObjCreated() && !U->Is(TDbObjClass::Fld)) {
        U->DropDependDef();
        L.Active = false;
      }
    }
  }
}

void TDbObj::HandleDependant(TDependObj &L) {
  TDbObj *U = L.Obj;
  if (Is(TDbObjClass::Fld) && L.ObjName() == GetOwnName())
    L.Active = false; // the column's own table is not dropped for it
  if (U == nullptr)
    return;
  if (U->DropInProgress()) {
    // A cycle: U is being dropped further up the call stack and drops itself once this
    // object is gone; marking it here would lose its statement.
    L.Active = false;
    return;
  }
  // For a view the link follows the view's state: active exactly when the view exists, even if the
  // link had been switched off before.
  if (U->Is(TDbObjClass::Viw))
    L.Active = U->GetObjCreated();
  if (!L.Active)
    return;

  if (U->Is(TDbObjClass::Prc)) {
    // A routine is emptied rather than dropped.
    if (U->Body() != U->EmptyBody())
      U->AssignEmptyBody(true);
    L.Active = false;
  } else if (Is(TDbObjClass::Viw) && U->Is(TDbObjClass::Fld) && !U->Body().empty()) {
    U->DropDependDef();
    L.Active = false;
  } else if (U->Is(TDbObjClass::Viw)) {
    // Marked not created even when DropDependDef wrote nothing.
    U->DropDependDef();
    U->SetObjCreated(false);
    L.Active = false;
  } else if (U->Is(TDbObjClass::Trg)) {
    // PostgreSQL drops the trigger; other systems keep it with an empty body through an ALTER
    // statement, written only when the body is not empty already.
    if (DatabaseType() == dbPostgreSQL) {
      U->DropDependDef();
    } else if (U->Body() != U->EmptyBody()) {
      U->SetBody(U->EmptyBody());
      AddStatement(U->AlterDef(), stTrigger, U->ObjName(), dboTrigger, odbEmpty, "");
    }
    L.Active = false;
  } else if (U->Is(TDbObjClass::Gnt)) {
    U->SetObjCreated(false);
    L.Active = false;
  } else if (U->Is(TDbObjClass::Pol)) {
    // A policy goes with its own table; anything else it uses needs it gone first.
    if (U->GetOwnObj() == this)
      U->SetObjCreated(false);
    else
      U->DropDependDef();
    L.Active = false;  } else if (U->Is(TDbObjClass::Rul)) {
    // Like a policy: a rule goes with its own table; a column it uses cannot change under it.
    if (U->Schema() == Schema() && U->GetTblName() == ObjName() &&
        (Is(TDbObjClass::Tbl) || Is(TDbObjClass::Viw)))
      U->SetObjCreated(false);
    else
      U->DropDependDef();
    L.Active = false;
  }
}

void TDbObj::DoAfterDrop() { SetObjCreated(false); }

// Sets the executor's current schema even for an excluded object, whose text is empty.
std::string TDbObj::CreateDef() const {
  if (TCustomSQLExec *exec = SQLExec())
    exec->SetCurrentSchema(fSchema);
  return CompExclude ? std::string() : Def();
}

// Example: for index ix the text is a block comment naming ix and the class, CRLF, then DROP INDEX
// and the quoted name; any kind not listed returns only the comment.
std::string TDbObj::DropDef() const {
  std::string text = BlockComment("Drop: " + fObjName + " (" + ClassName() + ")") + CRLF;
  const std::string name = QuoteIdent(fObjName);
  switch (fObjType) {
  case dboFunction:
    return text + "DROP EXTERNAL FUNCTION " + name;
  case dboException:
    return text + "DROP EXCEPTION " + name;
  case dboIndex:
    return text + "DROP INDEX " + name;
  case dboDomain:
    return text + "DROP DOMAIN " + name;
  case dboField:
    // A column is dropped through its table; both names are quoted, with no schema.
    return text + "ALTER TABLE " + QuoteIdent(GetOwnName()) + " DROP " + name;
  case dboRule:
    return text + "DROP RULE " + name;
  case dboDefault:
    return text + "DROP DEFAULT " + name;
  default:
    return text;
  }
}

std::string TDbObj::AlterDef() const { return "/* Alter <...> */"; }

// The stored source text wins; Def is used only when none is stored.
std::string TDbObj::SourceDef() const {
  return SourceDefinition().empty() ? Def() : SourceDefinition();
}

std::string TDbObj::GenComment(const std::string &aComment) const { return BlockComment(aComment); }

// Without a collection the identifier comes back unquoted; without InterBase options the values of
// a new TIBServerOptions, generation 6.x and dialect 3, are used.
std::string TDbObj::QuoteIdent(const std::string &Ident) const {
  if (fObjs == nullptr)
    return Ident;
  const TIBServerOptions *ib = fObjs->IBServerOptions();
  return QuoteDBIdent(Ident, fObjs->DatabaseType(), ib ? ib->SQLServerVersion : st_InterBase_6x,
                      ib ? ib->SQLDialect : 3);
}

// An empty word means the class has no COMMENT ON form, so DescriptionDef returns empty text.
std::string TDbObj::DescriptionKindWord() const {
  switch (ObjClass()) {
  case TDbObjClass::Dmn:
    return IsPGType() ? "TYPE" : "DOMAIN";
  case TDbObjClass::Tbl:
    return "TABLE";
  case TDbObjClass::Viw:
    return IsMaterializedView() ? "MATERIALIZED VIEW" : "VIEW";
  case TDbObjClass::Ctr:
    return "CONSTRAINT";
  case TDbObjClass::Idx:
    return "INDEX";
  case TDbObjClass::Prc:
    return "FUNCTION";
  case TDbObjClass::Gnr:
    return "SEQUENCE";
  case TDbObjClass::Sch:
    return "SCHEMA";
  case TDbObjClass::Trg:
    return "TRIGGER";
  case TDbObjClass::Ext:
    return "EXTENSION";
  // A field is a COLUMN only under a table or view; under any other owner, or none, it gets no
  // word.
  case TDbObjClass::Fld: {
    const TDbObj *owner = GetOwnObj();
    return owner != nullptr && (owner->Is(TDbObjClass::Tbl) || owner->Is(TDbObjClass::Viw)) ? "COLUMN"
                                                                                             : "";
  }
  default:
    return {};
  }
}

// Example: column c of table t whose owner has schema s gives the quoted s, t and c joined by
// dots; with an empty schema the s part and its dot are left out.
std::string TDbObj::DescriptionTarget() const {
  auto schemaPart = [this](const std::string &schema) {
    return schema.empty() ? std::string() : QuoteIdent(schema) + ".";
  };
  const TDbObj *owner = GetOwnObj();
  const std::string ownerSchema = owner ? owner->Schema() : std::string();
  switch (ObjClass()) {
  case TDbObjClass::Fld:
    return schemaPart(ownerSchema) + QuoteIdent(GetOwnName()) + "." + QuoteIdent(fObjName);
  case TDbObjClass::Ctr:
    // A constraint qualifies its table with its own schema, while a trigger uses its owner's
    // schema.
    return QuoteIdent(fObjName) + " ON " + schemaPart(fSchema) + QuoteIdent(GetTblName());
  case TDbObjClass::Trg:
    return QuoteIdent(fObjName) + " ON " + schemaPart(ownerSchema) + QuoteIdent(GetOwnName());
  case TDbObjClass::Prc:
    // A routine is followed by ParamDef(true), because COMMENT ON FUNCTION names a function
    // together with its argument types.
    return schemaPart(fSchema) + QuoteIdent(fObjName) + ParamDef(true);
  default:
    return ObjFullName();
  }
}

// Empty when the object is excluded, comments are not compared, the database is not PostgreSQL or
// the class has no keyword. Example: table t commented x gives COMMENT ON TABLE, the full name, IS
// and x as a PostgreSQL literal.
std::string TDbObj::DescriptionDef() const {
  if (CompExclude || !InSet(CompareObjects(), coDescription))
    return {};
  if (DatabaseType() != dbPostgreSQL)
    return {};
  const std::string kind = DescriptionKindWord();
  if (kind.empty())
    return {};
  return "COMMENT ON " + kind + " " + DescriptionTarget() + " IS " +
         QuoteLiteral(Description(), dbPostgreSQL);
}

// True when any other created object still uses this one through an active link.
bool TDbObj::UseInActive() const {
  return std::any_of(fUseIn.begin(), fUseIn.end(), [this](const auto &L) {
    return L.Active && L.Obj != nullptr && L.Obj != this && L.Obj->GetObjCreated();
  });
}

// True when any other object this one uses through an active link is still not created.
bool TDbObj::UseOfActive() const {
  return std::any_of(fUseOf.begin(), fUseOf.end(), [this](const auto &L) {
    return L.Active && L.Obj != nullptr && L.Obj != this && !L.Obj->GetObjCreated();
  });
}

// Example: with prefix db1_ the name db1_orders gives orders; a name without the prefix is
// returned whole.
std::string TDbObj::ShortObjName() const {
  const std::string prefix = db_prefix();
  if (!prefix.empty() && fObjName.compare(0, prefix.size(), prefix) == 0)
    return fObjName.substr(prefix.size());
  return fObjName;
}

std::string TDbObj::RefObjName() const {
  TCustomObjs *linked = fObjs ? fObjs->LinkedObjs() : nullptr;
  return linked ? linked->db_prefix() + ShortObjName() : ShortObjName();
}

// Columns, and objects outside PostgreSQL or without a schema, get only their quoted name.
std::string TDbObj::ObjFullName() const {
  if (DatabaseType() != dbPostgreSQL || fSchema.empty() || Is(TDbObjClass::Fld))
    return QuoteIdent(fObjName);
  return QuoteIdent(fSchema) + "." + QuoteIdent(fObjName);
}

std::string TDbObj::db_prefix() const { return fObjs ? fObjs->db_prefix() : std::string(); }

TDatabaseType TDbObj::DatabaseType() const { return fObjs ? fObjs->DatabaseType() : dbAbstract; }

TCmpObjSetType TDbObj::CompareObjects() const {
  return fObjs ? fObjs->CompareObjects() : AllCmpObjTypes;
}

TCustomSQLExec *TDbObj::SQLExec() const { return fObjs ? fObjs->SQLExec() : nullptr; }

TIBServerOptions *TDbObj::IBserverOptions() const {
  return fObjs ? fObjs->IBServerOptions() : nullptr;
}

TUpdateDescriptionType TDbObj::UpdateDescriptionMode() const {
  // PostgreSQL keeps comments with COMMENT ON.
  return udDescribe;
}

// ---------------------------------------------------------------------------------------
// TDependObj

std::string TDependObj::Caption() const {
  // A computed link shows its name after (+/-); any other link needs Obj set, because its caption
  // comes from Obj.
  if (Computed)
    return "(+/-) " + ObjName();
  return Obj->Caption();
}

// ---------------------------------------------------------------------------------------
// TDataBaseObj

TDataBaseObj::TDataBaseObj(TCustomObjs *aObjs)
    : TDbObj(aObjs), fConnectionOptions(std::make_unique<TConnectionOptions>()),
      fIBServerOptions(std::make_unique<TIBServerOptions>()) {
  // Set in the body, so it overrides whatever type the base constructor left.
  fObjType = dboDatabase;
}

std::string TDataBaseObj::GetCaption() const {
  return fConnectionOptions->DatabaseName.empty() ? "Database" : fConnectionOptions->DatabaseName;
}

std::string TDataBaseObj::Def() const { return {}; }

} // namespace vex
