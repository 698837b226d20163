#pragma once
// TDbObj, the base of every schema object, and the kind classes the base cascades tell
// apart. Its dependency links are TDependObj records (schema/vexDependList.h).
//
// The kind classes (tables, columns, routines, ...) live in a later layer and derive from
// TDbObj. The base cascades and the collection ask them what they need through the
// virtual "kind hooks" of TDbObj, whose defaults describe an object without that trait.

#include "schema/vexDependList.h"
#include "schema/vexOptionalText.h"
#include "schema/vexSharedText.h"
#include "schema/vexQuoting.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// Kind classes, as the base cascades and the collection tell them apart.

enum class TDbObjClass : std::uint8_t {
  DbObj, // the base class itself, or a class this layer needs not tell apart
  Depend,
  DataBase,
  Tbl,
  Fld,
  Viw,
  Prc,
  Trg,
  Idx,
  Ctr,
  Dmn,
  Gnr,
  Sch,
  Rol,
  Gnt,
  Udf,
  Exc,
  Def,
  Rul,
  Pkg,
  Pbl,
  Opr,
  Opc,
  Cnv,
  Evt,
  Ext, // extension
  Pol, // row-level security policy
  Tsd, // text search dictionary
  Tsc, // text search configuration
  Fdw, // foreign-data wrapper
  Srv, // foreign server
  Usm, // user mapping
  Ftb, // foreign table
  Cll, // collation
  Cst, // cast
  Opf, // operator family
  Stx, // extended statistics
};

// Kind of a role object (roles, logins, users share one list).
enum TUserType : std::uint8_t {
  usrRol = 0,
  usrLgn = 1,
  usrUsr = 2,
};

// The values of a grant that the collection compares when it merges grants. A grant
// class derives from this as well as from TDbObj and returns itself from GetGrantFields.
struct TGrantFields {
  TGrantPrivilegeSet Privilege;
  std::string User;
  std::string GntObjName;
  std::int32_t Option = 0; // 1: WITH GRANT OPTION / WITH ADMIN OPTION
  TStringList Flds;        // column names of a column grant
};

// One extension that a server can install: the version CREATE EXTENSION installs when it
// names none, and the comment it gives the extension.
struct TAvailableExtension {
  std::string DefaultVersion;
  std::string Comment;
};

// ---------------------------------------------------------------------------------------
// TDbObj: the base of every schema object.

class TDbObj : public TObject {
public:
  explicit TDbObj(TCustomObjs *aObjs);
  ~TDbObj() override;
  TDbObj(const TDbObj &) = delete;
  TDbObj &operator=(const TDbObj &) = delete;

  // --- Kind hooks ----------------------------------------------------------------------
  // Which kind class this is, and its class name for messages and drop comments.
  virtual TDbObjClass ObjClass() const { return TDbObjClass::DbObj; }
  virtual std::string ClassName() const { return "TDbObj"; }
  bool Is(TDbObjClass aClass) const { return ObjClass() == aClass; }

  // Owner of a column, parameter, trigger, role or schema: its name and the object.
  virtual std::string GetOwnName() const { return {}; }
  virtual TDbObj *GetOwnObj() const { return nullptr; }
  // Table of an index, constraint or rule (without schema).
  virtual std::string GetTblName() const { return {}; }
  // Columns of a table, view or type (Flds), and the parameter and return fields of a
  // routine, in list order.
  virtual std::vector<TDbObj *> GetFieldObjs() const { return {}; }
  virtual std::vector<TDbObj *> GetParamObjs() const { return {}; }
  virtual std::vector<TDbObj *> GetReturnObjs() const { return {}; }
  // A column of Flds by name, by the field list's own rule; none when absent.
  virtual TDbObj *FindFieldObj(const std::string &aName) const { return nullptr; }
  // Table: computed columns are left out while this is set.
  virtual bool GetSkipComputedDef() const { return false; }
  virtual void SetSkipComputedDef(bool aValue) {}
  // Routine or trigger: the body that references nothing, the CREATE text with it,
  // replacing the body by it (GenSQL: also add the statement), the restore mark.
  virtual std::string EmptyBody() const { return {}; }
  virtual std::string EmptyDef() const { return {}; }
  virtual void AssignEmptyBody(bool GenSQL) {}
  virtual bool GetRestoreBody() const { return false; }
  virtual void SetRestoreBody(bool aValue) {}
  // Trigger: the body it had when this run created it.
  virtual void SetCreateBody(const std::string &aBody) {}
  // Routine: parameter list (with the returns when ReturnsDef); operator: operand list.
  virtual std::string ParamDef(bool ReturnsDef) const { return {}; }
  // Routine returning a table.
  virtual bool HasReturnsTable() const { return false; }
  // Domain object that stands for a type rather than a domain.
  virtual bool IsPGType() const { return false; }
  // A PostgreSQL materialized view (a view class that stores its rows).
  virtual bool IsMaterializedView() const { return false; }
  // Operator class: index access method.
  virtual std::string GetIdxMethod() const { return {}; }
  // Constraint: which of coPrimaryKey, coUnique, coForeignKey, coCheck it is.
  virtual TCmpObjType GetConstraintKind() const { return coCheck; }
  // Role: role, login or user.
  virtual TUserType GetUserType() const { return usrRol; }
  // Grant: the values compared when grants are merged; none for other objects.
  virtual TGrantFields *GetGrantFields() { return nullptr; }
  // What the parsers' linking reads of a kind. Index or constraint: its column names in
  // order; foreign key: the table (without schema), schema and columns it references.
  virtual TStringList GetFieldNames() const { return {}; }
  virtual std::string GetRefTblName() const { return {}; }
  virtual std::string GetRefSchema() const { return {}; }
  virtual TStringList GetRefFieldNames() const { return {}; }
  // Column: the key of the domain it is declared with; empty for a built-in type.
  virtual std::string GetDomainName() const { return {}; }
  // Grant: the kind of the granted object and of the grantee.
  virtual TDbObject GetGntObjType() const { return dboUnknown; }
  virtual TDbObject GetGntUserType() const { return dboUnknown; }
  // User: the login it belongs to.
  virtual std::string GetLoginName() const { return {}; }
  // Constraint: the name the server generated for it, kept apart from a name the user gave.
  virtual const std::string &GetSysName() const;

  // --- Virtual protocol, in slot order ---------------------------------------------------
  virtual bool GetObjCreated() const;
  // Also sets the twin's flag (without calling the twin's accessor).
  virtual void SetObjCreated(bool aValue);
  virtual std::string GetCaption() const;
  virtual std::string GetObjKeyDef() const;
  virtual std::string Def() const;
  virtual std::string CompareDef() const;
  // Creates the object in the script after what it uses.
  virtual void CreateDependDef();
  // Drops the object from the script after what uses it.
  virtual void DropDependDef();
  virtual void DoBeforeDrop();
  virtual void DoAfterDrop();
  virtual void DoBeforeCreate();
  virtual void DoAfterCreate();
  virtual std::string CreateDef() const;
  virtual std::string DropDef() const;
  virtual std::string AlterDef() const;
  virtual std::string SourceDef() const;
  virtual std::string GenComment(const std::string &aComment) const;
  virtual std::string QuoteIdent(const std::string &Ident) const;
  virtual std::string DescriptionDef() const;

  // --- Links -----------------------------------------------------------------------------
  // True when a still active link names a dependant that exists (UseIn) or a dependency
  // that does not exist yet (UseOf), other than this object itself.
  bool UseInActive() const;
  bool UseOfActive() const;

  // --- Properties ------------------------------------------------------------------------
  TDbObj *RefObj() const { return fRefObj; }
  void SetRefObj(TDbObj *aObj) { fRefObj = aObj; }
  const std::string &Description() const { return SeldomText(&TSeldomTexts::Description); }
  void SetDescription(const std::string &aValue) { SetSeldomText(&TSeldomTexts::Description, aValue); }
  TCustomObjs *Objs() const { return fObjs; }
  bool ObjCreated() const { return GetObjCreated(); }
  TDependList &UseIn() { return fUseIn; }
  const TDependList &UseIn() const { return fUseIn; }
  TDependList &UseOf() { return fUseOf; }
  const TDependList &UseOf() const { return fUseOf; }
  const std::string &SourceDefinition() const { return SeldomText(&TSeldomTexts::Source); }
  void SetSourceDefinition(const std::string &aValue) { SetSeldomText(&TSeldomTexts::Source, aValue); }
  const std::string &CurrentDefinition() const { return SeldomText(&TSeldomTexts::Current); }
  void SetCurrentDefinition(const std::string &aValue) { SetSeldomText(&TSeldomTexts::Current, aValue); }
  const std::string &Body() const { return SeldomText(&TSeldomTexts::Body); }
  void SetBody(const std::string &aValue) { SetSeldomText(&TSeldomTexts::Body, aValue); }
  // The definition text of a routine, trigger or rule as extraction read it.
  const std::string &ExtractedText() const { return SeldomText(&TSeldomTexts::Extracted); }
  void SetExtractedText(const std::string &aValue) { SetSeldomText(&TSeldomTexts::Extracted, aValue); }
  const std::string &ObjName() const { return fObjName; }
  void SetObjName(const std::string &aValue) { fObjName = aValue; }
  const std::string &Schema() const { return fSchema; }
  void SetSchema(const std::string &aValue) { fSchema = aValue; }
  TDbObject ObjType() const { return fObjType; }
  void SetObjType(TDbObject aValue) { fObjType = aValue; }

  // Derived names (read-only).
  std::string ShortObjName() const;
  std::string RefObjName() const;
  std::string ObjFullName() const;
  std::string Caption() const { return GetCaption(); }
  std::string ObjKeyDef() const { return GetObjKeyDef(); }
  std::string db_prefix() const;
  TDatabaseType DatabaseType() const;
  TCmpObjSetType CompareObjects() const;
  TCustomSQLExec *SQLExec() const;
  TIBServerOptions *IBserverOptions() const;
  TUpdateDescriptionType UpdateDescriptionMode() const;

  // A cascade of this object is running further up the call stack.
  bool CreateInProgress() const { return fCreating; }
  bool DropInProgress() const { return fDropping; }

  // --- Public fields ---------------------------------------------------------------------
  TSharedText OwnUser;     // owner role
  std::int32_t ObjID = 0; // catalog identifier
  // The flags are bits beside the identifier, so that the object carries no padding.
  bool CompExclude : 1 = false; // no part in the comparison: create and comment texts empty

private:
  bool fCreating : 1 = false; // guards the create cascade against dependency cycles
  bool fDropping : 1 = false; // guards the drop cascade against dependency cycles

protected:
  bool fObjCreated : 1 = true;
  TDbObject fObjType = dboUnknown;
  TCustomObjs *fObjs = nullptr;
  TDependList fUseIn; // dependants
  TDependList fUseOf; // dependencies
  // The texts most objects lack: the definitions, body and extracted text of views,
  // routines, triggers and rules (and a computed column's expression), and the comment.
  // They share one block, made when one of them is first set, so that the hundreds of
  // thousands of columns and keys of a large schema pay one pointer for them.
  struct TSeldomTexts {
    TOptionalText Source;
    TOptionalText Current;
    TOptionalText Body;
    TOptionalText Extracted;
    TOptionalText Description;
  };
  std::unique_ptr<TSeldomTexts> fSeldom;
  std::string fObjName;
  TSharedText fSchema;

  // Adds a statement through the collection's executor; none without one.
  TStatement *AddStatement(const std::string &aText, TStatType aTyp, const std::string &aObjName,
                           TDbObject aObjType, TDbOperation aOperation,
                           const std::string &aOwnName);
  void AddDescriptionOf(TDbObj *aObj);
  bool DescriptionsCompared() const { return InSet(CompareObjects(), coDescription); }
  // The columns of a table or view marked as not existing.
  void MarkFieldsNotCreated();
  // Target of COMMENT ON for the kind; empty kind word when the kind has no comment. A kind
  // class whose comment names it otherwise says so.
  virtual std::string DescriptionKindWord() const;
  virtual std::string DescriptionTarget() const;

private:
  // One text of the seldom block: empty while there is no block; setting an empty text
  // makes none.
  const std::string &SeldomText(TOptionalText TSeldomTexts::*aText) const {
    static const std::string none;
    return fSeldom != nullptr ? (*fSeldom.*aText).str() : none;
  }
  void SetSeldomText(TOptionalText TSeldomTexts::*aText, const std::string &aValue) {
    if (fSeldom == nullptr && aValue.empty())
      return;
    if (fSeldom == nullptr)
      fSeldom = std::make_unique<TSeldomTexts>();
    (*fSeldom).*aText = aValue;
  }

  // One step of DoBeforeCreate for link L to U.
  void CreateUsedObject(TDependObj &L);
  void HandleDependant(TDependObj &L);

  TDbObj *fRefObj = nullptr;
};

inline const std::string &TDependObj::ObjName() const { return Obj->ObjName(); }
inline TDbObject TDependObj::ObjType() const { return Obj->ObjType(); }

// The schema object that stands for the database itself.
class TDataBaseObj : public TDbObj {
public:
  explicit TDataBaseObj(TCustomObjs *aObjs);

  TDbObjClass ObjClass() const override { return TDbObjClass::DataBase; }
  std::string ClassName() const override { return "TDataBaseObj"; }
  std::string GetCaption() const override;
  std::string Def() const override;

  TConnectionOptions &ConnectionOptions() { return *fConnectionOptions; }
  const TConnectionOptions &ConnectionOptions() const { return *fConnectionOptions; }
  TIBServerOptions &IBServerOptions() { return *fIBServerOptions; }

private:
  std::unique_ptr<TConnectionOptions> fConnectionOptions;
  std::unique_ptr<TIBServerOptions> fIBServerOptions;
};

} // namespace vex
