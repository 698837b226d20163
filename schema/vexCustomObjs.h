#pragma once
// TCustomObjs: the collection of one database's objects, which owns them.

#include "schema/vexObjList.h"

namespace vex {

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
  // Records that D1OBJ uses D2OBJ. FLDNAME (when given) names a column of D2OBJ, and the
  // link goes to that column; none is made when D2OBJ has no such column.
  void LinkDepend(TDbObj *d1Obj, TDbObj *d2Obj, const std::string &FldName = {});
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
  // Text search dictionaries and configurations (schema "." name); foreign-data wrappers
  // and servers (by name), user mappings (server "." role), foreign tables (schema "." name).
  TObjList Tsd, Tsc, Fdw, Srv, Usm, Ftb;
  // Collations, casts (keyed by their types), operator families, extended statistics.
  TObjList Cll, Cst, Opf, Stx;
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
  void AddDependPair(TDbObj *d1Obj, TDbObj *d2Obj);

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

} // namespace vex
