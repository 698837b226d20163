#pragma once
// The schema object model: schema objects with their dependency links (TDbObj,
// TDependObj), the sorted per-kind object lists and the collection of one database's
// objects (TCustomObjs), the statement record of a change script (TStatement) and the
// bases of the four library components: structure, extractor, comparer and executor.
//
// Ownership: a collection owns its objects, an object owns its links, an executor owns
// its statements, a structure owns its collection. Everything else is a plain pointer
// that a removal notice (or the owner's destruction) clears.
//
// The kind classes (tables, columns, routines, ...) live in a later layer and derive from
// TDbObj. The base cascades and the collection ask them what they need through the
// virtual "kind hooks" of TDbObj, whose defaults describe an object without that trait.

#include "schema/vexComponent.h"
#include "schema/vexDBOptions.h"
#include "schema/vexMsgMngr.h"
#include "schema/vexTypes.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vex {

class TDbObj;
class TDependObj;
class TCustomObjs;
class TCustomDBStructure;
class TCustomExtract;
class TCustomKorrin;
class TCustomSQLExec;
class TStatement;

using TStringList = std::vector<std::string>;

// ---------------------------------------------------------------------------------------
// Event types. Handlers receive their arguments in this order; in/out arguments are
// references.

using TLogNextLineEvent = std::function<void(TObject *Sender, const std::string &LogText)>;
using TErrorMessageEvent = std::function<void(TObject *Sender, const std::string &ErrText)>;
using TProgressUpdateEvent = std::function<void(TObject *Sender, int Value, int MaxValue)>;
using TProgressUpdateExEvent = std::function<void(TObject *Sender, bool Detailed,
                                                  const std::string &aText, int Value, int MaxValue)>;
using TAcceptObjEvent = std::function<void(TObject *Sender, const std::string &aObjName,
                                           TDbObject aObjType, bool &Accept)>;
using TAccept_ObjEvent = std::function<void(TObject *Sender, TDbObj *aObj, bool &Accept)>;
using TStatementExecuteEvent = std::function<void(TObject *Sender, int index)>;
// The handler may put a statement of its own into the empty slot.
using TStatementCreateEvent =
    std::function<void(TObject *Sender, std::unique_ptr<TStatement> &Statement)>;
using TStatementAddEvent = std::function<void(TStatement *st, bool &Accept)>;
using TLoadScriptEvent = std::function<void(TObject *Sender, const std::string &FileName,
                                            TStringList &aScript, bool &Loaded)>;
using TAddStatementEvent = std::function<void(
    TObject *Sender, const std::string &aText, TStatType aTyp, const std::string &aObjName,
    TDbObject aObjType, TDbOperation aOperation, const std::string &aOwnName, TObject *&Statement)>;

// ---------------------------------------------------------------------------------------
// Identifier quoting

// The identifier quoted for DBTYPE. For PostgreSQL it is wrapped in double quotes (inner
// double quotes doubled) unless it is a plain lower-case identifier that is not a reserved
// word; other systems get it back unchanged.
std::string QuoteDBIdent(const std::string &Ident, TDatabaseType dbType,
                         TIBSQLServerVersionType ibServerVersion = st_InterBase_6x,
                         int ibSQLDialect = 3);

// True when WORD (any case) is one of the PostgreSQL reserved words that force quoting.
bool IsPGReservedWord(const std::string &word);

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

using TDependList = std::vector<std::unique_ptr<TDependObj>>;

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

  // --- Virtual protocol, in slot order ---------------------------------------------------
  virtual bool GetObjCreated() const;
  // Also sets the twin's flag (without calling the twin's accessor).
  virtual void SetObjCreated(bool aValue);
  virtual std::string GetCaption() const;
  virtual int GetImageIndex() const;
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
  const std::string &Description() const { return fDescription; }
  void SetDescription(const std::string &aValue) { fDescription = aValue; }
  TCustomObjs *Objs() const { return fObjs; }
  bool ObjCreated() const { return GetObjCreated(); }
  TDependList &UseIn() { return fUseIn; }
  const TDependList &UseIn() const { return fUseIn; }
  TDependList &UseOf() { return fUseOf; }
  const TDependList &UseOf() const { return fUseOf; }
  const std::string &SourceDefinition() const { return fSourceDefinition; }
  void SetSourceDefinition(const std::string &aValue) { fSourceDefinition = aValue; }
  const std::string &CurrentDefinition() const { return fCurrentDefinition; }
  void SetCurrentDefinition(const std::string &aValue) { fCurrentDefinition = aValue; }
  const std::string &Body() const { return fBody; }
  void SetBody(const std::string &aValue) { fBody = aValue; }
  const std::string &ObjName() const { return fObjName; }
  void SetObjName(const std::string &aValue) { fObjName = aValue; }
  const std::string &Schema() const { return fSchema; }
  void SetSchema(const std::string &aValue) { fSchema = aValue; }
  int ImageIndex() const { return GetImageIndex(); }
  void SetImageIndex(int aValue) { fImageIndex = aValue; }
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
  std::string SysName;   // system-generated name (a constraint without a user name)
  std::int32_t ObjID = 0; // catalog identifier
  std::string Text;      // source text as read by extraction
  std::int32_t Line = 0; // line in a source script where the object is defined
  std::string OwnUser;   // owner role
  std::string SchemaPath; // schema search path in force for the object
  bool MsQuotedIdent = false;
  bool MsAnsiNulls = false;
  bool CompExclude = false; // no part in the comparison: create and comment texts empty

protected:
  TCustomObjs *fObjs = nullptr;
  bool fObjCreated = true;
  TDependList fUseIn; // dependants
  TDependList fUseOf; // dependencies
  std::string fSourceDefinition;
  std::string fCurrentDefinition;
  std::string fBody;
  std::string fObjName;
  std::string fSchema;
  int fImageIndex = -1;
  TDbObject fObjType = dboUnknown;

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
  // One step of DoBeforeCreate for link L to U.
  void CreateUsedObject(TDependObj &L);
  void HandleDependant(TDependObj &L);

  TDbObj *fRefObj = nullptr;
  std::string fDescription;
  bool fCreating = false; // guards the create cascade against dependency cycles
  bool fDropping = false; // guards the drop cascade against dependency cycles
};

// One dependency link; the object it names is not owned. A plain record rather than a
// schema object of its own: a large schema holds several links per key and index column,
// so a link carries no more than it needs.
class TDependObj {
public:
  explicit TDependObj(TDbObj *aObj) : Obj(aObj) {}

  // Name and kind of the linked object.
  const std::string &ObjName() const { return Obj->ObjName(); }
  TDbObject ObjType() const { return Obj->ObjType(); }
  std::string Caption() const;

  std::string ObjField;      // field of the linked object; empty for links made here
  TDbObj *Obj = nullptr;     // the linked object; never null
  bool Active = true;        // still to be handled by the running create or drop cascade
  bool Computed = false;     // link of a computed column
  TDbObj *tblObj = nullptr;  // a related table
  TDbObj *viwObj = nullptr;  // a related view
  std::int32_t PosX = 0;     // column of the reference in the source text
  std::int32_t PosY = 0;     // line of the reference in the source text
  // The server recorded this dependency (pg_depend); a link read only from a body that
  // PostgreSQL does not check when it creates the object (PL/pgSQL and other string
  // bodies) has it false and may give way when statements are ordered.
  bool Catalog = false;
};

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

// ---------------------------------------------------------------------------------------
// TObjList: one per-kind list of a collection. Entries are kept sorted by their key under
// ICU's root collation (tertiary strength, so case-sensitive; independent of the locales a
// machine has installed); keys that collate equal but differ in code units stay apart.
// A case-insensitive list compares at secondary strength. Adding a key that is present
// keeps the existing entry. The list owns its objects.
//
// Lookups by key are logarithmic; walking the list visits the objects in key order.

struct TObjListEntry {
  std::string Key;
  std::unique_ptr<TDbObj> Obj;
};

class TObjList {
  using TEntries = std::multimap<std::string, TObjListEntry>; // sort key -> entry

public:
  explicit TObjList(bool aCaseSensitive = true);
  ~TObjList();
  TObjList(const TObjList &) = delete;
  TObjList &operator=(const TObjList &) = delete;

  int Count() const { return static_cast<int>(fEntries.size()); }
  bool IsEmpty() const { return fEntries.empty(); }

  // Entry I in key order.
  const std::string &Strings(int i) const;
  TDbObj *Objects(int i) const;

  // The object listed under KEY (the first one, should re-keying have made twins); none
  // when absent.
  TDbObj *Find(const std::string &key) const;
  bool Contains(const std::string &key) const { return Find(key) != nullptr; }
  // Position of KEY in key order, -1 when absent.
  int IndexOf(const std::string &key) const;
  // Position of AOBJ, -1 when it is not listed.
  int IndexOfObject(const TDbObj *aObj) const;

  // Lists AOBJ under KEY and takes it. When KEY is present already nothing changes, the
  // object stays with the caller, and the result is false.
  bool Add(const std::string &key, std::unique_ptr<TDbObj> &aObj);
  // Removes the entry of AOBJ and hands the object back; none when it is not listed.
  std::unique_ptr<TDbObj> Extract(const TDbObj *aObj);
  // Frees every object and empties the list.
  void Clear();

  bool CaseSensitive() const { return fCaseSensitive; }
  // Changes the comparison and re-sorts (entries whose keys now collate equal are kept).
  void SetCaseSensitive(bool aValue);
  // Lists every object again under the key KEYOF gives it, and re-sorts.
  void ReKey(const std::function<std::string(const TDbObj &)> &keyOf);

  // Walking yields the objects in key order.
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TDbObj *;
    using difference_type = std::ptrdiff_t;
    using pointer = TDbObj **;
    using reference = TDbObj *;
    const_iterator() = default;
    TDbObj *operator*() const;
    const_iterator &operator++() {
      ++fIt;
      return *this;
    }
    const_iterator operator++(int) {
      auto old = *this;
      ++fIt;
      return old;
    }
    bool operator==(const const_iterator &other) const { return fIt == other.fIt; }
    bool operator!=(const const_iterator &other) const { return fIt != other.fIt; }

  private:
    friend class TObjList;
    explicit const_iterator(TEntries::const_iterator it) : fIt(it) {}
    TEntries::const_iterator fIt;
  };
  const_iterator begin() const { return const_iterator(fEntries.begin()); }
  const_iterator end() const { return const_iterator(fEntries.end()); }

  // Sort key of TEXT under this list's comparison.
  std::string SortKey(const std::string &text) const;

private:
  void BuildIndex() const;

  bool fCaseSensitive;
  TEntries fEntries;
  mutable std::vector<const TObjListEntry *> fIndex; // key order, built on demand
  mutable bool fIndexValid = false;
};

inline TDbObj *TObjList::const_iterator::operator*() const { return fIt->second.Obj.get(); }

// ---------------------------------------------------------------------------------------
// TCustomObjs: the collection of one database's objects.

class TCustomObjs : public TObject {
public:
  // Credentials a new collection's connection options start with; a host may change them.
  static inline std::string DefaultUserName = "SYSDBA";
  static inline std::string DefaultPassword = "masterkey";

  TCustomObjs();
  ~TCustomObjs() override;
  TCustomObjs(const TCustomObjs &) = delete;
  TCustomObjs &operator=(const TCustomObjs &) = delete;

  virtual std::string ClassName() const { return "TCustomObjs"; }

  // --- Virtual slots ---------------------------------------------------------------------
  virtual void Clear();
  virtual void SetSourceDefinition();
  virtual void ExtractMetadata();
  virtual void ExtractMetadata(TStringList &Script);

  // --- Filling ---------------------------------------------------------------------------
  // Adds the object to the list of its class when it passes the acceptance test, its class
  // has a list and its key is new. Returns the object when it was added. A refused object
  // is freed when FreeNotAdded, otherwise it is left in AOBJ for the caller.
  TDbObj *AddObj(std::unique_ptr<TDbObj> &aObj, bool FreeNotAdded);
  TDbObj *AddObj(std::unique_ptr<TDbObj> aObj) { return AddObj(aObj, true); }
  // Adds GNTDATA or merges it into an equal grant. Returns the grant when it was added
  // (and taken); none when it was merged (it then stays in GNTDATA with the caller).
  TDbObj *AddGrant(std::unique_ptr<TDbObj> &gntData);
  // Lists every grant again under its current key.
  void SortGrants();
  // Records that D1OBJ uses D2OBJ (FLDNAME: the referenced column of D2OBJ, if any).
  void LinkDepend(TDbObj *d1Obj, TDbObj *d2Obj, const std::string &FldName, int aPosX, int aPosY);
  // Records a dependency the server keeps in its catalog: D1OBJ uses D2OBJ, and both links
  // of the pair are marked as the server's (see TDependObj::Catalog).
  void LinkCatalogDepend(TDbObj *d1Obj, TDbObj *d2Obj);
  // Removes every link to AOBJ from the objects of the main lists.
  void RemoveDepend(TDbObj *aObj);
  void DoLogNextLine(const std::string &aText);
  int ODSMajorVersionOfTarget() const { return 0; }
  std::string DbConnectStr() const { return {}; }

  // --- Properties ------------------------------------------------------------------------
  TCustomDBStructure *DBStructure() const { return fDBStructure; }
  void SetDBStructure(TCustomDBStructure *aValue) { fDBStructure = aValue; }
  // The other collection of a comparison; not owned.
  TCustomObjs *LinkedObjs() const { return fLinkedObjs; }
  void SetLinkedObjs(TCustomObjs *aValue) { fLinkedObjs = aValue; }
  const std::string &TermString() const { return fTermString; }
  void SetTermString(const std::string &aValue) { fTermString = aValue; }
  TCmpObjSetType CompareObjects() const { return fCompareObjects; }
  void SetCompareObjects(TCmpObjSetType aValue) { fCompareObjects = aValue; }
  TConnectionOptions &ConnectionOptions() { return *fConnectionOptions; }
  const TConnectionOptions &ConnectionOptions() const { return *fConnectionOptions; }
  TIBServerOptions *IBServerOptions() const { return fIBServerOptions.get(); }
  TMSSQLServerOptions *MSSQLServerOptions() const { return fMSSQLServerOptions.get(); }
  TMySQLServerOptions *MySQLServerOptions() const { return fMySQLServerOptions.get(); }
  TASAServerOptions *ASAServerOptions() const { return fASAServerOptions.get(); }
  TASEServerOptions *ASEServerOptions() const { return fASEServerOptions.get(); }
  TOracleServerOptions *OracleServerOptions() const { return fOracleServerOptions.get(); }
  TPGSQLServerOptions *PGSQLServerOptions() const { return fPGSQLServerOptions.get(); }
  TDB2ServerOptions *DB2ServerOptions() const { return fDB2ServerOptions.get(); }
  TDatabaseType DatabaseType() const { return fDatabaseType; }
  // Also sets the lists' case rule for the system.
  void SetDatabaseType(TDatabaseType aValue);
  TCompareRoleType CompareRole() const { return fCompareRole; }
  void SetCompareRole(TCompareRoleType aValue) { fCompareRole = aValue; }
  TCustomSQLExec *SQLExec() const { return fSQLExec; }
  void SetSQLExec(TCustomSQLExec *aValue) { fSQLExec = aValue; }
  const TLogNextLineEvent &OnLogNextLine() const { return fOnLogNextLine; }
  void SetOnLogNextLine(TLogNextLineEvent aValue) { fOnLogNextLine = std::move(aValue); }
  TIdentQuoteType IdentQuote() const { return fIdentQuote; }
  void SetIdentQuote(TIdentQuoteType aValue) { fIdentQuote = aValue; }
  const TAccept_ObjEvent &OnAccept_Obj() const { return fOnAccept_Obj; }
  void SetOnAccept_Obj(TAccept_ObjEvent aValue) { fOnAccept_Obj = std::move(aValue); }

  // This collection when it is the master (target), else the linked one.
  TCustomObjs *ObjsMaster() const;
  TCustomObjs *ObjsTarget() const;
  std::string db_prefix() const;

  // --- Per-kind lists --------------------------------------------------------------------
  // Every list, in declaration order.
  std::vector<TObjList *> AllLists();
  TObjList Sch, Dmn, Udf, Trg, Prc, Tbl, Exc, Gnr, Idx, Viw, Rol, Gnt, Ctr, Prk, Frk, Unq, Chk,
      Ref, Cdf, Rul, Def, Pkg, Pbl, Opr, Opc, Cnv, Evt, Pol;
  // Extensions, keyed by name: an extension belongs to the database, not to a schema.
  TObjList Ext;
  // What the server of this database offers to CREATE EXTENSION, by extension name; filled
  // by extraction from a live database, empty otherwise.
  std::map<std::string, TAvailableExtension> AvailableExtensions;

  TStringList MetaData; // the script written by ExtractMetadata
  std::string CurrentSchema;
  std::string CurrentSchemaPath;
  std::string DBDescription;
  TExtractFromType ExtractFrom = efUnknown;

protected:
  // The acceptance test of AddObj.
  bool CanAddObj(TDbObj *aObj);
  // The list that holds objects of AOBJ's class; none for a class without a list.
  TObjList *ListFor(const TDbObj &aObj);
  void AddDependPair(TDbObj *d1Obj, TDbObj *d2Obj, int aPosX, int aPosY);

  TCustomDBStructure *fDBStructure = nullptr;
  TCustomObjs *fLinkedObjs = nullptr;
  std::string fTermString = ";";
  TCmpObjSetType fCompareObjects = AllCmpObjTypes;
  std::unique_ptr<TConnectionOptions> fConnectionOptions;
  std::unique_ptr<TIBServerOptions> fIBServerOptions;
  std::unique_ptr<TMSSQLServerOptions> fMSSQLServerOptions;
  std::unique_ptr<TMySQLServerOptions> fMySQLServerOptions;
  std::unique_ptr<TASAServerOptions> fASAServerOptions;
  std::unique_ptr<TASEServerOptions> fASEServerOptions;
  std::unique_ptr<TOracleServerOptions> fOracleServerOptions;
  std::unique_ptr<TPGSQLServerOptions> fPGSQLServerOptions;
  std::unique_ptr<TDB2ServerOptions> fDB2ServerOptions;
  TDatabaseType fDatabaseType = dbAbstract;
  TCompareRoleType fCompareRole = crUnknownRole;
  TCustomSQLExec *fSQLExec = nullptr;
  TLogNextLineEvent fOnLogNextLine;
  TIdentQuoteType fIdentQuote = iqAutoQuote;
  TAccept_ObjEvent fOnAccept_Obj;
};

// ---------------------------------------------------------------------------------------
// TStatement: one statement of a change script.

class TStatement : public TObject {
public:
  explicit TStatement(TCustomSQLExec *aSQLExec) : fSQLExec(aSQLExec) {}

  TCustomSQLExec *SQLExec() const { return fSQLExec; }
  // Object name and what is done to it; for a column "table (column): alter"; the first
  // line of the text when that gives nothing.
  std::string Caption() const;
  // The lines joined by CR LF.
  std::string TextString() const;

  TStringList Text; // one entry per line
  TStatType Typ = stStatement;
  std::int32_t Line = 0; // first line in the rendered script (set when renumbered)
  std::int32_t Len = 0;  // number of lines of Text when added
  bool Disabled = false;
  TDbObject ObjType = dboUnknown;
  TDbOperation Operation = odbUnknown;
  std::string ObjName;
  std::string OwnName;
  // The object the statement creates, changes or drops (of the master or the target);
  // none for comments and for statements of the run itself. Not owned.
  TDbObj *Obj = nullptr;
  // The schema set as search path when the statement was added.
  std::string Shema;
  std::string Description;
  bool Select = false;
  std::string ErrMsg;
  std::string Term;

private:
  TCustomSQLExec *fSQLExec;
};

// ST (when there is one) concerns AOBJ; returns ST.
inline TStatement *ForObj(TDbObj *aObj, TStatement *st) {
  if (st != nullptr)
    st->Obj = aObj;
  return st;
}

// Splits TEXT into lines at CR LF, LF and CR; a final line break adds no empty line.
TStringList SplitLines(const std::string &text);
// Splits TEXT into lines at CR LF only: the script's own line breaks. A lone LF or CR
// belongs to a text the server keeps (a routine body, a string literal) and stays inside
// its line, so that joining the lines again gives the text byte for byte.
TStringList SplitScriptLines(const std::string &text);
// The lines joined by CR LF.
std::string JoinLines(const TStringList &lines);

// ---------------------------------------------------------------------------------------
// TCustomDBStructure: holds one collection of schema objects.

class TCustomDBStructure : public TComponent {
public:
  explicit TCustomDBStructure(TComponent *aOwner = nullptr) : TComponent(aOwner) {}
  ~TCustomDBStructure() override;

  std::string ClassName() const override { return "TCustomDBStructure"; }

  // Empties the collection and the name prefix.
  virtual void Clear();

  TCustomObjs *Objs() const { return fObjs.get(); }
  TCustomExtract *Extractor() const { return fExtractor; }
  const std::string &db_prefix() const { return fdb_prefix; }
  void Setdb_prefix(const std::string &aValue) { fdb_prefix = aValue; }
  TDatabaseType DatabaseType() const;
  void SetDatabaseType(TDatabaseType aValue);

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

  std::unique_ptr<TCustomObjs> fObjs;
  TCustomExtract *fExtractor = nullptr;
  std::string fdb_prefix;

private:
  friend class TCustomExtract; // the extractor attaches and detaches itself
};

// ---------------------------------------------------------------------------------------
// TCustomExtract: fills a structure from a database or a script.

class TCustomExtract : public TComponent {
public:
  explicit TCustomExtract(TComponent *aOwner = nullptr);
  ~TCustomExtract() override;

  std::string ClassName() const override { return "TCustomExtract"; }

  // --- Virtual slots ---------------------------------------------------------------------
  virtual void SetOnProgressUpdate(TProgressUpdateEvent aValue);
  virtual void SetOnErrorMessage(TErrorMessageEvent aValue);
  virtual void SetOnLogNextLine(TLogNextLineEvent aValue);
  // Attaches this extractor to the structure (and detaches it from the previous one).
  virtual void SetDBStructure(TCustomDBStructure *aValue);
  virtual TCmpObjSetType GetExtractObjects() const { return fExtractObjects; }
  virtual void DoProgressUpdate(int Value, int MaxValue);
  virtual void DoProgressUpdateEx(bool Detailed, const std::string &aText, int Value, int MaxValue);
  virtual TMsgManager *GetMsgManager() const { return fMsgMngr.get(); }
  virtual void DoDebugMessage(const std::string &aText);
  // Reports an error: the event when assigned, else a message box; then the log.
  virtual void DoErrorMessage(const std::string &ErrMsg);
  virtual bool ExtractDatabase();

  // --- Acceptance ------------------------------------------------------------------------
  // Whether an object of that name and kind is taken (name lists, db_prefix, OnAcceptObj).
  bool AcceptObj(const std::string &aObjName, TDbObject aObjType);
  // The collection's last word on an object; installed as its OnAccept_Obj.
  void AcceptDbObj(TObject *Sender, TDbObj *aObj, bool &Accept);
  // Whether PATTERN (a name with one "*" or "%" at its start or end) matches ANAME.
  static bool MatchObjName(const std::string &pattern, const std::string &aName);
  // Adds AOBJ to the structure's collection when it is accepted; otherwise frees it.
  // Returns the object when it was added.
  TDbObj *AddObj(std::unique_ptr<TDbObj> aObj);

  // --- Properties ------------------------------------------------------------------------
  TDatabaseType DatabaseType() const { return fDatabaseType; }
  bool ShowFullLog() const { return fShowFullLog; }
  void SetShowFullLog(bool aValue) { fShowFullLog = aValue; }
  TCustomDBStructure *DBStructure() const { return fStructure; }
  TCmpObjSetType ExtractObjects() const { return GetExtractObjects(); }
  void SetExtractObjects(TCmpObjSetType aValue) { fExtractObjects = aValue; }
  TMsgManager *MsgManager() const { return GetMsgManager(); }
  const TStringList &IncludeObjsNames() const { return fInclObjsNames; }
  // Takes a copy of the list's text trimmed of surrounding blanks.
  void SetIncludeObjsNames(const TStringList &aValue);
  const TStringList &ExcludeObjsNames() const { return fExclObjsNames; }
  void SetExcludeObjsNames(const TStringList &aValue);
  const TProgressUpdateEvent &OnProgressUpdate() const { return fOnProgressUpdate; }
  const TProgressUpdateExEvent &OnProgressUpdateEx() const { return fOnProgressUpdateEx; }
  void SetOnProgressUpdateEx(TProgressUpdateExEvent aValue) { fOnProgressUpdateEx = std::move(aValue); }
  const TLogNextLineEvent &OnLogNextLine() const { return fOnLogNextLine; }
  const TErrorMessageEvent &OnErrorMessage() const { return fOnErrorMessage; }
  const TLogNextLineEvent &OnDebugMessage() const { return fOnDebugMessage; }
  void SetOnDebugMessage(TLogNextLineEvent aValue) { fOnDebugMessage = std::move(aValue); }
  const TAcceptObjEvent &OnAcceptObj() const { return fOnAcceptObj; }
  void SetOnAcceptObj(TAcceptObjEvent aValue) { fOnAcceptObj = std::move(aValue); }
  const TAccept_ObjEvent &OnAccept_Obj() const { return fOnAccept_Obj; }
  void SetOnAccept_Obj(TAccept_ObjEvent aValue) { fOnAccept_Obj = std::move(aValue); }

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

  TProgressUpdateEvent fOnProgressUpdate;
  TProgressUpdateExEvent fOnProgressUpdateEx;
  TLogNextLineEvent fOnLogNextLine;
  TErrorMessageEvent fOnErrorMessage;
  TLogNextLineEvent fOnDebugMessage;
  int fProgressMaxValue = 0;
  int fProgressValue = 0;
  bool fShowFullLog = true;
  TCustomDBStructure *fStructure = nullptr;
  TDatabaseType fDatabaseType = dbAbstract;
  TCmpObjSetType fExtractObjects = AllCmpObjTypes;
  std::unique_ptr<TMsgManager> fMsgMngr;
  TStringList fInclObjsNames;
  TStringList fExclObjsNames;
  TAcceptObjEvent fOnAcceptObj;
  TAccept_ObjEvent fOnAccept_Obj;

private:
  // Detaches from the current structure, if it is attached to this extractor.
  void DetachStructure();
};

// ---------------------------------------------------------------------------------------
// TCustomSQLExec: holds the change script as statements and runs it.

class TCustomSQLExec : public TComponent {
public:
  explicit TCustomSQLExec(TComponent *aOwner = nullptr);
  ~TCustomSQLExec() override;

  std::string ClassName() const override { return "TCustomSQLExec"; }

  // --- Virtual slots ---------------------------------------------------------------------
  virtual void DoLogNextLine(const std::string &aText);
  virtual void DoProgressUpdate(int Value, int MaxValue);
  // Reports an error (event, else message box) and counts it.
  virtual void DoErrorMessage(const std::string &aText);
  virtual bool GetShowFullLog() const { return fShowFullLog; }
  virtual void DoStatementAdd(TStatement *st, bool &Accept);
  virtual void DoBeforeStatementExecute(int index);
  virtual void DoAfterStatementExecute(int index);
  // A new statement: the OnStatementCreate handler's, else one of this executor.
  virtual std::unique_ptr<TStatement> NewStatement();
  virtual void SetCurrentSchema(const std::string &aValue) { fCurrentSchema = aValue; }
  virtual bool ConnectToDatabase() { return false; }
  virtual void DisconnectFromDatabase() {}
  virtual void ExecuteIxStatement(int index) {}
  virtual void ExecuteStatement(TStatement *st) {}
  virtual void LoadFromFile(const std::string &aFileName);
  // Reads the stream (byte-order mark, else UTF-8, else Windows-1252) and loads its lines;
  // no stream loads an empty script.
  virtual void LoadFromStream(std::istream *aStream);
  virtual void LoadScript(const TStringList &aScript) {}
  // Appends a statement; none when the text is empty (and it is no comment) or the
  // OnStatementAdd handler refused it. An empty ATERM selects the system's terminator.
  virtual TStatement *Add(const std::string &aText, TStatType aTyp, const std::string &aObjName,
                          TDbObject aObjType, TDbOperation aOperation,
                          const std::string &aOwnName, const std::string &aTerm = std::string());
  virtual TStatement *AddComment(const std::string &Comment) { return nullptr; }
  virtual void AddReConnect() {}
  virtual void ParseConnect(const std::string &Str) {}
  // Frees every statement; Line 0; IsUpdateScript false.
  virtual void Clear();
  virtual void Delete(int index);
  virtual void Add_Commit() {}
  // Appends the comment statement of an object; none when it has no comment text.
  virtual TStatement *AddDescription(TDbObj *dbObj);
  virtual void GetScript(TStringList &sList, bool LineReNumber) {}
  virtual bool ExecuteScript();

  // --- Non-virtual -----------------------------------------------------------------------
  int IndexOf(const TStatement *st) const;
  void SelectAll(bool aSelect);
  // An error (reported and logged) or a warning (log line and log) about AOBJ.
  void DoMsgErr(const std::string &aText, TObject *aObj);
  void DoMsgWrn(const std::string &aText, TObject *aObj);

  // --- Properties ------------------------------------------------------------------------
  TMsgManager *MsgManager() const { return fMsgMngr.get(); }
  bool BreakOnError() const { return fBreakOnError; }
  void SetBreakOnError(bool aValue) { fBreakOnError = aValue; }
  TDatabaseType DatabaseType() const { return fDatabaseType; }
  bool ShowFullLog() const { return GetShowFullLog(); }
  void SetShowFullLog(bool aValue) { fShowFullLog = aValue; }
  bool IsUpdateScript() const { return fIsUpdate; }
  void SetIsUpdateScript(bool aValue) { fIsUpdate = aValue; }
  int StatementsCount() const { return static_cast<int>(StatSeq.size()); }
  TStatement *GetStatement(int ix) const;
  // Replaces the statement at IX (the old one is freed).
  void SetStatement(int ix, std::unique_ptr<TStatement> aStatement);
  bool AutoDDL() const { return fAutoDDL; }
  void SetAutoDDL(bool aValue) { fAutoDDL = aValue; }
  int Errors() const { return fErrors; }
  void SetErrors(int aValue) { fErrors = aValue; }
  TvexEncode Encode() const { return fEncode; }
  void SetEncode(TvexEncode aValue) { fEncode = aValue; }
  const std::string &CurrentSchema() const { return fCurrentSchema; }
  const std::string &ScriptFileName() const { return fScriptFileName; }

  const TLogNextLineEvent &OnLogNextLine() const { return fOnLogNextLine; }
  void SetOnLogNextLine(TLogNextLineEvent aValue) { fOnLogNextLine = std::move(aValue); }
  const TProgressUpdateEvent &OnProgressUpdate() const { return fOnProgressUpdate; }
  void SetOnProgressUpdate(TProgressUpdateEvent aValue) { fOnProgressUpdate = std::move(aValue); }
  const TErrorMessageEvent &OnErrorMessage() const { return fOnErrorMessage; }
  void SetOnErrorMessage(TErrorMessageEvent aValue) { fOnErrorMessage = std::move(aValue); }
  const TStatementExecuteEvent &OnBeforeStatementExecute() const { return fOnBeforeStatementExecute; }
  void SetOnBeforeStatementExecute(TStatementExecuteEvent aValue) {
    fOnBeforeStatementExecute = std::move(aValue);
  }
  const TStatementExecuteEvent &OnAfterStatementExecute() const { return fOnAfterStatementExecute; }
  void SetOnAfterStatementExecute(TStatementExecuteEvent aValue) {
    fOnAfterStatementExecute = std::move(aValue);
  }
  const TStatementCreateEvent &OnStatementCreate() const { return fOnStatementCreate; }
  void SetOnStatementCreate(TStatementCreateEvent aValue) { fOnStatementCreate = std::move(aValue); }
  const TStatementAddEvent &OnStatementAdd() const { return fOnStatementAdd; }
  void SetOnStatementAdd(TStatementAddEvent aValue) { fOnStatementAdd = std::move(aValue); }
  const TLoadScriptEvent &OnLoadScript() const { return fOnLoadScript; }
  void SetOnLoadScript(TLoadScriptEvent aValue) { fOnLoadScript = std::move(aValue); }

  // The statements in script order; owned.
  std::vector<std::unique_ptr<TStatement>> StatSeq;
  // Number of script lines so far: each accepted statement's lines plus one separator.
  int Line = 0;

protected:
  std::string fCurrentSchema;
  std::string fScriptFileName;
  bool fIsUpdate = false;
  bool fBreakOnError = false;
  TLogNextLineEvent fOnLogNextLine;
  TProgressUpdateEvent fOnProgressUpdate;
  TErrorMessageEvent fOnErrorMessage;
  TStatementExecuteEvent fOnBeforeStatementExecute;
  TStatementExecuteEvent fOnAfterStatementExecute;
  TStatementCreateEvent fOnStatementCreate;
  TStatementAddEvent fOnStatementAdd;
  bool fAutoDDL = true;
  int fErrors = 0;
  TDatabaseType fDatabaseType = dbAbstract;
  bool fShowFullLog = false;
  std::unique_ptr<TMsgManager> fMsgMngr;
  TLoadScriptEvent fOnLoadScript;
  TvexEncode fEncode = encDefault;
};

// ---------------------------------------------------------------------------------------
// TCustomKorrin: compares a master structure with a target structure.

class TCustomKorrin : public TComponent, public TDatabaseOptionSet<TIBComparerOptions> {
public:
  explicit TCustomKorrin(TComponent *aOwner = nullptr);
  ~TCustomKorrin() override;

  std::string ClassName() const override { return "TCustomKorrin"; }

  // --- Virtual slots ---------------------------------------------------------------------
  virtual bool ExtractDatabases() { return false; }
  virtual void CompareDatabases() {}
  virtual void ExtractAndCompareDatabases();

  // --- Non-virtual -----------------------------------------------------------------------
  void DoLogNextLine(const std::string &LogLine);
  void DoErrorMessage(const std::string &aText);
  std::string QuoteIdent(const std::string &Ident) const;
  // The executor statements go to: the assigned one, else the internal one.
  TCustomSQLExec *ActiveSQLExec() const;

  // --- Properties ------------------------------------------------------------------------
  const TErrorMessageEvent &OnErrorMessage() const { return fOnErrorMessage; }
  void SetOnErrorMessage(TErrorMessageEvent aValue) { fOnErrorMessage = std::move(aValue); }
  const TProgressUpdateEvent &OnProgressUpdate() const { return fOnProgressUpdate; }
  void SetOnProgressUpdate(TProgressUpdateEvent aValue) { fOnProgressUpdate = std::move(aValue); }
  const TLogNextLineEvent &OnLogNextLine() const { return fOnLogNextLine; }
  void SetOnLogNextLine(TLogNextLineEvent aValue) { fOnLogNextLine = std::move(aValue); }
  bool ShowFullLog() const { return fShowFullLog; }
  // Also sets it on the extractors of both structures.
  void SetShowFullLog(bool aValue);
  TCustomSQLExec *SQLExec() const { return fSQLExec; }
  void SetSQLExec(TCustomSQLExec *aValue);
  // The master and the target structure's collections; none without the structure.
  TCustomObjs *MObjs() const;
  TCustomObjs *TObjs() const;
  TStringList &WrnScript() { return fWrnScript; }
  TDatabaseType DatabaseType() const { return fDatabaseType; }
  void SetDatabaseType(TDatabaseType aValue) { fDatabaseType = aValue; }
  TCmpObjSetType CompareObjects() const { return fCompareObjects; }
  void SetCompareObjects(TCmpObjSetType aValue) { fCompareObjects = aValue; }
  TCustomDBStructure *DBStructureMaster() const { return fDBMaster; }
  void SetDBStructureMaster(TCustomDBStructure *aValue);
  TCustomDBStructure *DBStructureTarget() const { return fDBTarget; }
  void SetDBStructureTarget(TCustomDBStructure *aValue);
  TCustomExtract *ExtractorMaster() const { return fExtractorMaster; }
  void SetExtractorMaster(TCustomExtract *aValue);
  TCustomExtract *ExtractorTarget() const { return fExtractorTarget; }
  void SetExtractorTarget(TCustomExtract *aValue);
  bool AllowExtractMaster() const { return fAllowExtractMaster; }
  void SetAllowExtractMaster(bool aValue) { fAllowExtractMaster = aValue; }
  bool AllowExtractTarget() const { return fAllowExtractTarget; }
  void SetAllowExtractTarget(bool aValue) { fAllowExtractTarget = aValue; }
  bool AllowCompare() const { return fAllowCompare; }
  void SetAllowCompare(bool aValue) { fAllowCompare = aValue; }
  TvexEncode Encode() const { return fEncode; }
  void SetEncode(TvexEncode aValue) { fEncode = aValue; }

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;
  // Gives both collections their roles and links them once both structures are set.
  void LinkStructures();
  void SetStructure(TCustomDBStructure *&aSlot, TCustomDBStructure *aValue, TCompareRoleType aRole);

  TLogNextLineEvent fOnLogNextLine;
  TProgressUpdateEvent fOnProgressUpdate;
  TErrorMessageEvent fOnErrorMessage;
  int fProgressMaxValue = 0;
  int fProgressValue = 0;
  // Created by subclasses when no executor is assigned.
  std::unique_ptr<TCustomSQLExec> fInternalSQLExec;
  TCustomSQLExec *fSQLExec = nullptr;
  TDatabaseType fDatabaseType = dbAbstract;
  TCmpObjSetType fCompareObjects = AllCmpObjTypes;
  TCustomDBStructure *fDBMaster = nullptr;
  TCustomDBStructure *fDBTarget = nullptr;
  bool fShowFullLog = true;
  TStringList fWrnScript;
  TCustomExtract *fExtractorMaster = nullptr;
  TCustomExtract *fExtractorTarget = nullptr;
  bool fAllowExtractMaster = true;
  bool fAllowExtractTarget = true;
  bool fAllowCompare = true;
  TvexEncode fEncode = encDefault;
};

} // namespace vex
