#pragma once
// TPGDBExtract: fills a structure with the objects of a live PostgreSQL database, read from
// the system catalogs one kind at a time in a fixed order. Each kind's catalog reader is a
// function of its own that takes the run (extract/vexPGExtract<Kind>.h).
//
// A run takes its session (TPGSessionUse: by default a fresh one, closed at the end), probes
// which catalogs the server has and reads the selected kinds. An error of any
// catalog query ends the run; it is reported once and the objects read until then stay in
// the structure. A host can stop a run between kinds through the process-wide stop request.

#include "access/vexDBEngine.h"
#include "access/vexRecordedRows.h"
#include "extract/vexPGCatalogRows.h"
#include "extract/vexPGExtensionMembers.h"
#include "schema/vexClasses.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vex {

class TFldData;

// The catalog condition that keeps schema alias NS to user schemas: no system schema and
// no session's temporary or temporary-toast schema ("pg_temp_N", "pg_toast_temp_N").
std::string UserSchemaCondition(const std::string &ns);

// FirstNormalObjectId as SQL text: what initdb made has a lower oid, what users made not.
constexpr const char *kPGFirstUserOid = "16384";

// Objects of one kind that the comparison does not compare.
struct TUncompared {
  std::string Singular, Plural;
  int Count = 0;
  // "3 text search parsers"
  std::string Words() const;
};
// The parts of TEXT between SEPARATORs, empty ones among them; none for an empty TEXT. The
// queries that read a list with each row send it as one text: rows joined by chr(30),
// their fields by chr(31).
std::vector<std::string> PGSplitList(const std::string &text, char separator);

// The session a catalog read runs in.
enum class TPGSessionUse {
  // A fresh session for the run (one opened for it and not used yet counts as fresh), read
  // in a snapshot of the run's own and closed at the end.
  Fresh,
  // The session open on the connection as it is (a fresh one when none is), read in a
  // snapshot of the run's own and left open for the caller's statements that follow.
  KeepOpen,
  // The session open on the connection, inside the transaction the caller holds there (so
  // the run sees what that transaction changed); left open.
  InOpenTransaction,
};

class TPGDBExtract : public TCustomExtract {
public:
  explicit TPGDBExtract(TComponent *aOwner = nullptr);
  ~TPGDBExtract() override;

  std::string ClassName() const override { return "TPGDBExtract"; }

  // Empties the structure and refills it from the connected database. True when the run
  // ended without error (a run stopped on request counts as one without error).
  bool ExtractDatabase() override;

  TVEXCustomConnection *VEXConnection() const { return fConnection; }
  void SetVEXConnection(TVEXCustomConnection *aValue);

  // Which session a run reads in and what becomes of it (TPGSessionUse).
  TPGSessionUse SessionUse() const { return fSessionUse; }
  void SetSessionUse(TPGSessionUse aValue) { fSessionUse = aValue; }
  // When set, every row the run reads is kept there as well (access/vexRecordedRows.h); a
  // run that ends well marks the recording finished, so it can be replayed. Not owned.
  void SetRecording(TRecordedRows *aRecording) { fRecording = aRecording; }
  // The objects of the kinds no comparison compares, by kind, as the last run counted them.
  const std::vector<TUncompared> &Uncompared() const { return fUncompared; }

  // Catalog identifiers read by the version probe.
  std::int64_t PGClassOID = 0;
  std::int64_t PGTypeOID = 0;
  std::int64_t PGProcOID = 0;
  std::int64_t PGConstraintOID = 0;
  std::int64_t PGNamespaceOID = 0;
  std::int64_t PGRolesOID = 0; // 0 when the server has no pg_roles
  std::int64_t PGConversionOID = 0;
  std::int64_t PGOperatorOID = 0;
  std::int64_t PGOpClassOID = 0;
  // Where owners come from: pg_roles, else pg_user, else nowhere. Both are views that every
  // role may read; the catalogs behind them (pg_authid, pg_shadow) are for superusers only.
  bool IsPgRoles = false;
  bool IsPgUser = false;
  // pg_proc has proargmodes.
  bool IsPgProArgModes = false;

  // --- For the kinds' readers ------------------------------------------------------------
  // Each kind's reader (vexPGExtract<Kind>.h) is a function of its own that takes the run:
  // the query it fills and runs, the probe's findings above, the objects read so far and
  // the pieces the catalog queries share.

  // Shared pieces of the catalog queries:
  // ", a.rolname" or ", a.usename as rolname", or nothing when no owner catalog is in use.
  std::string OwnerSelectLine() const;
  // The owner join on OWNERCOLUMN with INDENT in front, or nothing.
  std::string OwnerJoinLine(const std::string &ownerColumn, const std::string &indent = "") const;
  // The owner lines above, added to Q's statement when there is one.
  void AddOwnerSelect(TVEXQuery &q) const;
  void AddOwnerJoin(TVEXQuery &q, const std::string &ownerColumn, const std::string &indent = "") const;
  // Lines that keep the system schemas out, for the namespace alias NS.
  void AddSystemSchemaFilter(TVEXQuery &q, const std::string &ns, const std::string &firstWord) const;
  // The FROM part shared by the table and view queries: the relation (alias c) with its
  // namespace n, tablespace t, own description d and owner.
  void AddRelationSource(TVEXQuery &q) const;

  // The row loop shared by the kinds:
  enum class TRowLoop { ToEnd, StopOnRequest };
  // Opens the query in fQ, hands each row to READROW, then closes and empties the query.
  // The host gets its messages after every row; with StopOnRequest the loop ends at the
  // stop request.
  void ForEachRow(const std::function<void()> &readRow, TRowLoop loop = TRowLoop::ToEnd);
  // Runs BODY with an empty search path, under which the server writes every name in the
  // definitions it renders with its schema; the session's own path is restored afterwards,
  // also when BODY fails.
  void WithQualifyingSearchPath(const std::function<void()> &body);

  // The columns of a catalog row that name an object; a null column is not read.
  struct TPGIdentityColumns {
    const char *Name = nullptr;
    const char *Schema = nullptr;
    const char *Description = nullptr;
    // The owner comes from the owner join's ROLNAME when the query has one (OwnerJoined
    // and an owner catalog in use), otherwise from this column of the query itself.
    const char *Owner = nullptr;
    bool OwnerJoined = true;
  };
  // Name, schema, owner and description of OBJ from the current row of fQ.
  void ReadIdentity(TDbObj &obj, const TPGIdentityColumns &columns);
  // Adds OBJ to the structure, naming it first in the full log by LOGNAME, or by its full
  // name. The object as added, or null when the structure refused it.
  TDbObj *AddLogged(std::unique_ptr<TDbObj> obj, const std::string &logName);
  TDbObj *AddLogged(std::unique_ptr<TDbObj> obj);
  // Every object read is named in the log: a full log was asked for and someone listens.
  // Naming costs a definition per key, so it is only made then.
  bool LogsEveryObject() const;

  // The objects extensions bring, read at the start of every run.
  TPGExtensionMembers fExtensionMembers;
  // The condition that keeps the members of extensions out of a catalog query: OIDCOLUMN is
  // the oid of a row of the catalog table CATALOG of pg_catalog ("pg_class", "pg_proc",
  // "pg_type", ...). Every catalog reader applies it to the objects it reads (and to the
  // table of an object that hangs on a table).
  std::string PGNotExtensionMember(const std::string &catalog, const std::string &oidColumn) const;
  // That condition as a line of Q's statement, after FIRSTWORD ("and" or "where").
  void PGAddExtensionMemberFilter(TVEXQuery &q, const std::string &catalog, const std::string &oidColumn,
                                  const std::string &firstWord = "and") const;

  // The names of the columns the column queries read, for the keys, indexes and catalog
  // dependencies that name columns by number; emptied once the dependencies are linked.
  TPGColumnNames fColumnNames;
  // The names of the key columns whose numbers the array field NUMBERSFIELD of the current
  // row holds, up to the first that is no column (an expression).
  TStringList KeyColumnNames(std::int64_t relationOid, const std::string &numbersField);
  // The columns of every relation of the compared kinds (composite types, tables, views),
  // read by one column query when a kind first needs them; each kind takes its own.
  TPGColumnsByRelation &RelationColumns();
  // Schema and name of a user type from the row's fields; empty for a pg_catalog type.
  static std::pair<std::string, std::string> UserTypeOf(TVEXQuery &q, const char *schemaField,
                                                        const char *nameField);
  static std::pair<std::string, std::string> UserTypeOf(const TField &schemaField, const TField &nameField);
  // Takes the columns of the relation RELATIONOID out of COLUMNS as columns of OWNER; none
  // when it has no entry.
  std::vector<std::unique_ptr<TFldData>> TakeColumnsOf(TPGColumnsByRelation &columns,
                                                       std::int64_t relationOid, TDbObj &owner);
  // Makes a column from ROW; its owner is set when a relation takes it.
  std::unique_ptr<TFldData> MakeColumn(const TPGColumnRow &row) const;

  // Progress, the stop request and the log:
  // Progress step K (against fProgressMaxValue); false when the run is to stop.
  bool ProgressStep(int k);
  // The stop request, remembered for the rest of the run once seen.
  bool StopRequested();
  void LogLine(const std::string &text);
  bool Wants(TCmpObjType kind) const { return InSet(ExtractObjects(), kind); }
  TCustomObjs *Collection() const;
  std::unique_ptr<TVEXQuery> NewQuery();

  // The query the catalog readers fill and run; the row loop above opens and empties it.
  std::unique_ptr<TVEXQuery> fQ;
  // The routines of the running extraction by catalog oid, for linking triggers and the
  // catalog's dependencies.
  std::unordered_map<std::int64_t, TDbObj *> fRoutineByOid;
  // Sets the session's search path to APATH and returns the one it had.
  std::string SetSearchPath(const std::string &aPath);
  // True when the catalog table TABLE of pg_catalog has the column COLUMN.
  bool CatalogHasColumn(const std::string &table, const std::string &column);

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

  // --- The run ---------------------------------------------------------------------------
  // The kinds in their fixed order, with progress steps and the stop request between them;
  // each kind's reader is a function of its own (vexPGExtract<Kind>.h).
  virtual void RunKinds();
  void ProbeServerVersion();
  // The objects of the kinds no comparison compares, as the last run counted them.
  std::vector<TUncompared> fUncompared;
  // The sessions of this database that hold a table in ACCESS EXCLUSIVE mode, as lines
  // following a lock timeout's message; read after the run's snapshot has ended.
  std::string LockHoldersText();
  // The DDL parser reads routine bodies and view queries for what they use, and adds the
  // links of types, conversions and operators to their functions (vexPGExtractParse.cpp).
  virtual void ParseBodiesAndLinkDependencies();
  // The parser's messages as warnings of this extraction, one per object, each also a log
  // line "Warning: ...".
  void ReportParseWarnings(const TMsgManager &parserMessages);

  // Set once ReadRemainingColumnNames has read the column names of every relation.
  bool fAllColumnNamesRead = false;
  // The column names of every relation no column query of this run read: the keys of a
  // run that leaves tables or views out still name their columns.
  void ReadRemainingColumnNames();
  // The column query for every relation of kind RELKIND outside the system schemas,
  // grouped by relation.
  TPGColumnsByRelation ReadColumns(const std::string &relkinds);
  // What RelationColumns read, until the kinds that take columns are done.
  std::optional<TPGColumnsByRelation> fRelationColumns;

  TVEXCustomConnection *fConnection = nullptr;
  bool fStopped = false;
  TPGSessionUse fSessionUse = TPGSessionUse::Fresh;
  TRecordedRows *fRecording = nullptr;
};

} // namespace vex
