/*
 * Reads a PostgreSQL catalog into the object collection of DBStructure. ExtractDatabase checks the
 * connection and structure, empties the model, opens or reuses a session as fSessionUse says,
 * takes one snapshot, runs RunKinds, and then ends the snapshot and closes the session even after
 * a failure. RunKinds first probes which catalogs exist and their oids, then reads the kinds in an
 * order that lets each reader link to objects read earlier, reporting progress and stopping on
 * request, and finally links the dependencies. The shared helpers build query fragments (owner
 * join, relation source, schema and extension filters) and loop over the rows of fQ, the one query
 * the readers share.
 */
#include "extract/vexPGDatabaseExtract.h"

#include "kinds/vexComp_Tbl.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGExtractAggregates.h"
#include "extract/vexPGExtractCasts.h"
#include "extract/vexPGExtractCollations.h"
#include "extract/vexPGExtractComments.h"
#include "extract/vexPGExtractDepend.h"
#include "extract/vexPGExtractDomains.h"
#include "extract/vexPGExtractExtensions.h"
#include "extract/vexPGExtractForeign.h"
#include "extract/vexPGExtractGrants.h"
#include "extract/vexPGExtractKeys.h"
#include "extract/vexPGExtractOperatorFamilies.h"
#include "extract/vexPGExtractOperators.h"
#include "extract/vexPGExtractPolicies.h"
#include "extract/vexPGExtractPublications.h"
#include "extract/vexPGExtractReplicaIdentity.h"
#include "extract/vexPGExtractRoutines.h"
#include "extract/vexPGExtractSchemas.h"
#include "extract/vexPGExtractSequences.h"
#include "extract/vexPGExtractStatistics.h"
#include "extract/vexPGExtractTables.h"
#include "extract/vexPGExtractTextSearch.h"
#include "extract/vexPGExtractTypeKinds.h"
#include "extract/vexPGExtractUncompared.h"
#include "extract/vexPGExtractViews.h"
#include "schema/vexCompObj.h"
#include "parser/vexPGSQLParser.h"

#include <exception>

namespace vex {

namespace {

// Maximum of the progress bar; RunKinds reports steps 1 to 13 and then sets the bar to this value.
constexpr int ProgressMax = 16;

// SQLSTATE lock_not_available: a statement waited longer than lock_timeout.
constexpr const char *kPGLockNotAvailable = "55P03";

} // namespace

TPGDBExtract::TPGDBExtract(TComponent *aOwner) : TCustomExtract(aOwner) {
  fDatabaseType = dbPostgreSQL;
  fProgressMaxValue = ProgressMax;
  fProgressValue = 0;
}

TPGDBExtract::~TPGDBExtract() = default;

void TPGDBExtract::SetVEXConnection(TVEXCustomConnection *aValue) {
  SetReference(fConnection, aValue);
}

// Forgets the connection when that component is removed, so a later run reports an unassigned
// connection instead of using the removed one.
void TPGDBExtract::Notification(TComponent *aComponent, TOperation Operation) {
  if (Operation == opRemove && aComponent == fConnection)
    fConnection = nullptr;
  TCustomExtract::Notification(aComponent, Operation);
}

TCustomObjs *TPGDBExtract::Collection() const { return DBStructure()->Objs(); }

// Every query is forward-only. When a recording is active, the query is wrapped so that the
// recording also receives what it reads. Failing to create a query throws EDatabaseError, which
// ExtractDatabase catches and reports.
std::unique_ptr<TVEXQuery> TPGDBExtract::NewQuery() {
  auto q = fConnection->CreateQuery(this);
  // A connection without a driver binding makes no queries; say so instead of crashing.
  if (!q)
    throw EDatabaseError(fConnection->ClassName() + " cannot create queries: no driver binding.");
  // Rows are turned into objects one by one: inside a transaction no result is held whole.
  q->SetForwardOnly(true);
  if (fRecording != nullptr)
    return std::make_unique<TVEXRecordingQuery>(std::move(q), *fRecording);
  return q;
}

void TPGDBExtract::LogLine(const std::string &text) {
  if (fOnLogNextLine)
    fOnLogNextLine(this, text);
}

// The flag latches: once a stop request has been seen, fStopped stays true for the rest of the
// run. ExtractDatabase resets it at the start of each run.
bool TPGDBExtract::StopRequested() {
  if (GetStopRequest())
    fStopped = true;
  return fStopped;
}

// Sets the progress to K instead of adding to it, and returns false once a stop was requested. In
// chained calls such as ProgressStep(1) || ProgressStep(2), the second step runs only if the first
// did not stop.
bool TPGDBExtract::ProgressStep(int k) {
  fProgressValue = k;
  DoProgressUpdate(fProgressValue, fProgressMaxValue);
  return !StopRequested();
}

// ---------------------------------------------------------------------------------------
// The run

bool TPGDBExtract::ExtractDatabase() {
  TCustomExtract::ExtractDatabase();
  fStopped = false;
  fProgressMaxValue = ProgressMax;
  fProgressValue = 0;
  DoProgressUpdate(fProgressValue, fProgressMaxValue);

  if (!fConnection) {
    DoErrorMessage(ClassName() + ".ExtractDatabase(): Connection property not assigned.");
    return false;
  }
  if (fConnection->ConnectionType() == cnAbstract) {
    DoErrorMessage(ClassName() + ".ExtractDatabase(): ConnectionType in Connection not specified.");
    return false;
  }
  if (!DBStructure()) {
    DoErrorMessage(ClassName() + ".ExtractDatabase(): DBStructure not assigned.");
    return false;
  }

  // Every run starts from an empty model; objects left from an earlier run would otherwise be
  // compared again.
  DBStructure()->Clear();
  TCustomObjs *objs = DBStructure()->Objs();
  objs->ExtractFrom = efDatabase;
  DBStructure()->SetDatabaseType(dbPostgreSQL);
  objs->ConnectionOptions().Assign(fConnection->ConnectionOptions());

  bool ok = true;
  std::string failure;
  bool lockTimedOut = false;
  try {
    if (fRecording != nullptr)
      fRecording->Clear();
    // fQ must exist before the version probe and the readers, which all build their SQL in it.
    fQ = NewQuery();
    ProcessMessages();
    // A fresh session for every run: nothing a previous run left behind (a broken
    // connection, a changed setting) carries over. A caller's open session is kept, and so
    // is one opened for this run that has run nothing yet: it is as fresh as a new one.
    if (fSessionUse == TPGSessionUse::Fresh && !fConnection->Untouched())
      fConnection->SetConnected(false);
    // The server options are copied before connecting so the new session opens with them.
    fConnection->IBServerOptions().Assign(*objs->IBServerOptions());
    fConnection->SetConnected(true);
    // One consistent state of the whole catalog: an object changed by another session
    // while the kinds are read cannot show up half old, half new. A caller's open
    // transaction already is one.
    if (fSessionUse != TPGSessionUse::InOpenTransaction)
      fConnection->StartSnapshot();
    ProcessMessages();
    RunKinds();
    fProgressValue = ProgressMax;
    DoProgressUpdate(fProgressValue, fProgressMaxValue);
  } catch (const EDatabaseError &e) {
    failure = e.what();
    lockTimedOut = e.SqlState() == kPGLockNotAvailable;
    ok = false;
  } catch (const std::exception &e) {
    failure = e.what();
    ok = false;
  }

  // Cleanup runs whether or not the read failed. It has its own try so that an error from a broken
  // session cannot replace the failure already caught.
  try {
    if (fSessionUse != TPGSessionUse::InOpenTransaction) {
      fConnection->EndSnapshot();
      // With the snapshot gone the session may ask who held the lock it waited for.
      if (lockTimedOut)
        failure += LockHoldersText();
      if (fSessionUse == TPGSessionUse::Fresh)
        fConnection->SetConnected(false);
    }
  } catch (const std::exception &) {
    // Closing a session that is already broken has nothing left to report.
  }
  fQ.reset();
  // A run stopped on request has read part of the catalog: no model is built from that.
  if (fRecording != nullptr && ok && !fStopped)
    fRecording->Finish();
  // The error is reported after cleanup, so the lock holders found above are part of the message.
  if (!ok)
    DoErrorMessage(failure);
  return ok;
}

// Lists the other sessions holding a granted AccessExclusiveLock on a relation of the current
// database. There is one line per session, ordered by transaction start, giving pid, user,
// application, state, start time, the relations it holds (as schema.name, or the raw oid when
// pg_class has no such row) and the first 120 characters of its query. Any failure here is
// swallowed, and only the generic wording is returned.
std::string TPGDBExtract::LockHoldersText() {
  std::string holders;
  try {
    auto q = NewQuery();
    // The result is one aggregated row, so NewQuery's forward-only default is switched off here.
    q->SetForwardOnly(false);
    q->SQL() = {
        "select string_agg(format('pid %s (%s%s), %s since %s, holding %s: %s', a.pid, a.usename,",
        "         coalesce(', ' || nullif(a.application_name, ''), ''), a.state, a.xact_start::timestamp(0),",
        "         h.relations, left(a.query, 120)), E'\\n' order by a.xact_start) as holders",
        "  from (select l.pid, string_agg(coalesce((select pg_catalog.format('%I.%I', n.nspname, c.relname)",
        "                                             from pg_catalog.pg_class c",
        "                                             join pg_catalog.pg_namespace n on n.oid = c.relnamespace",
        "                                            where c.oid = l.relation), l.relation::text),",
        "                                   ', ' order by l.relation) as relations",
        "          from pg_catalog.pg_locks l",
        "         where l.granted and l.locktype = 'relation' and l.mode = 'AccessExclusiveLock'",
        "           and l.database = (select d.oid from pg_catalog.pg_database d",
        "                              where d.datname = pg_catalog.current_database())",
        "           and l.pid <> pg_catalog.pg_backend_pid()",
        "         group by l.pid) h",
        "  join pg_catalog.pg_stat_activity a on a.pid = h.pid"};
    q->Open();
    if (!q->Eof())
      holders = q->FieldByName("holders").AsString();
    q->Close();
  } catch (const std::exception &) {
    // The catalog read's own failure is the one to report; who held the lock is extra.
  }
  return "\nThe catalog read waited longer than the lock timeout for a lock held by" +
         (holders.empty() ? std::string(" a session that has ended since") : ":\n" + holders);
}

// Order matters: the version probe sets the oids and role flags that the owner and relation
// fragments use, and the extension members must be read before PGNotExtensionMember builds filters
// from them.
void TPGDBExtract::RunKinds() {
  // The kinds in the order their readers link to what was read before; bodies and queries
  // are parsed at the end (ParseBodiesAndLinkDependencies).
  fColumnNames.Clear();
  fAllColumnNamesRead = false;
  fRelationColumns.reset();
  ProbeServerVersion();
  fExtensionMembers.Read(*NewQuery());
  ExtractSchemas(*this);
  ExtractExtensions(*this);
  CountUncomparedKinds(*this, fUncompared);

  if (Wants(coDomain)) {
    LogLine("Extracting conversions...");
    ExtractConversions(*this);
    LogLine("Extracting domains...");
    ExtractDomains(*this);
    LogLine("Extracting types...");
    ExtractTypes(*this);
    LogLine("Extracting enumerations and ranges...");
    ExtractEnums(*this);
    ExtractRanges(*this);
    // Stops within a group are caught from the latched flag; between groups, ProgressStep checks
    // for them.
    if (fStopped)
      return;
    LogLine("Extracting operators...");
    ExtractOperators(*this);
    LogLine("Extracting operator classes...");
    ExtractOperatorClasses(*this);
  }
  if (!ProgressStep(1) || !ProgressStep(2))
    return;

  if (Wants(coGenerator)) {
    LogLine("Extracting sequences...");
    ExtractSequences(*this);
    if (fStopped)
      return;
  }
  if (Wants(coTable)) {
    LogLine("Extracting tables...");
    ExtractTables(*this);
    if (fStopped)
      return;
  }
  if (!ProgressStep(3))
    return;

  if (Wants(coView)) {
    LogLine("Extracting views...");
    ExtractViews(*this);
    if (fStopped)
      return;
  }
  // Columns no kind took are of relations left out (an extension's, a filtered one's).
  fRelationColumns.reset();
  if (!ProgressStep(4))
    return;
  // Triggers are linked to the routines of this run only.
  fRoutineByOid.clear();
  if (Wants(coProcedure)) {
    LogLine("Extracting functions...");
    ExtractFunctions(*this);
    if (fStopped)
      return;
  }
  if (Wants(coAggregate)) {
    LogLine("Extracting aggregates...");
    ExtractAggregates(*this);
  }
  if (!ProgressStep(5))
    return;
  if (Wants(coTrigger)) {
    LogLine("Extracting triggers...");
    ExtractTriggers(*this);
    if (fStopped)
      return;
  }
  if (Wants(coEventTrigger)) {
    LogLine("Extracting event triggers...");
    ExtractEventTriggers(*this);
  }
  if (!ProgressStep(6))
    return;
  if (Wants(coRule)) {
    LogLine("Extracting rules...");
    ExtractRules(*this);
  }
  if (!ProgressStep(6))
    return;
  if (Wants(coIndex)) {
    LogLine("Extracting indexes...");
    ExtractIndexes(*this);
  }
  if (!ProgressStep(7))
    return;
  if (Wants(coPrimaryKey)) {
    LogLine("Extracting primary keys...");
    ExtractPrimaryKeys(*this);
  }
  if (!ProgressStep(8))
    return;
  if (Wants(coUnique)) {
    LogLine("Extracting unique constraints...");
    ExtractUniqueConstraints(*this);
    ExtractExclusionConstraints(*this);
  }
  if (!ProgressStep(9))
    return;
  if (Wants(coForeignKey)) {
    LogLine("Extracting foreign keys...");
    ExtractForeignKeys(*this);
  }
  if (!ProgressStep(10))
    return;
  if (Wants(coCheck)) {
    LogLine("Extracting check constraints...");
    ExtractCheckConstraints(*this);
  }
  if (!ProgressStep(11) || !ProgressStep(12))
    return;
  // Policies and grants are linked to the objects read above, routines by their catalog
  // oid.
  if (Wants(coPolicy)) {
    LogLine("Extracting policies...");
    ExtractPolicies(*this);
  }
  // Compared with the roles whose credentials reach the servers (TKorrin::RunSteps).
  if (Wants(coRole)) {
    LogLine("Extracting foreign data...");
    ExtractForeignData(*this);
  }
  if (Wants(coObjGrant)) {
    LogLine("Extracting privileges...");
    ExtractGrants(*this);
  }
  if (Wants(coDescription)) {
    LogLine("Extracting comments...");
    ReadComments(*this);
  }
  // Read after what they link to: collations and operator families go with the types, casts
  // with the routines, extended statistics with the indexes, the replica identity with the
  // tables and publications with the roles (see the comparer's steps for why).
  if (Wants(coDomain)) {
    LogLine("Extracting collations...");
    ExtractCollations(*this);
    LogLine("Extracting operator families...");
    ExtractOperatorFamilies(*this);
    LogLine("Extracting text search dictionaries...");
    ExtractTextSearchDictionaries(*this);
    LogLine("Extracting text search configurations...");
    ExtractTextSearchConfigurations(*this);
  }
  if (Wants(coProcedure)) {
    LogLine("Extracting casts...");
    ExtractCasts(*this);
  }
  if (Wants(coIndex)) {
    LogLine("Extracting extended statistics...");
    ExtractStatistics(*this);
  }
  if (Wants(coTable)) {
    LogLine("Extracting replica identities...");
    ExtractReplicaIdentities(*this);
  }
  if (Wants(coRole)) {
    LogLine("Extracting publications...");
    ExtractPublications(*this);
  }
  if (!ProgressStep(13))
    return;

  // View and rule links come first, then parsed bodies, then keys and indexes, and finally the
  // catalog's own dependency records, which add what the parser cannot see.
  LogLine("Extracting dependencies...");
  LinkViewAndRuleDependencies(*this);
  ParseBodiesAndLinkDependencies();
  // Keys and indexes name their tables and columns directly; no body needs parsing.
  LinkKeysAndIndexes(*this);
  // What the server knows each object needs; the parser above added only what string
  // bodies name.
  LinkCatalogDependencies(*this);
  fRoutineByOid.clear();

  // Reached only when no step stopped the run. ExtractDatabase also sets the bar to its maximum
  // after a run that did not throw.
  fProgressValue = ProgressMax;
  DoProgressUpdate(fProgressValue, fProgressMaxValue);
}

// ---------------------------------------------------------------------------------------
// Version probe

void TPGDBExtract::ProbeServerVersion() {
  // Builds one UNION ALL query that returns a (typ, oid) row for each catalog found in pg_catalog.
  // Types 1 to 5 are always present. Types 6, 7 and 9 to 11 give no row when their catalog is
  // missing, and type 8 gives a row only when pg_proc has a proargmodes column. Only the last call
  // passes last = true, so the query does not end in "union all".
  const std::string fromClassAndNamespace = "from pg_catalog.pg_class c, pg_catalog.pg_namespace ns";
  const std::string inPgCatalog = "      and ns.nspname = 'pg_catalog' ";
  const std::string unionAll = "union all";

  auto &sql = fQ->SQL();
  sql.clear();
  sql.push_back("select cast(1 as integer) as typ, c.oid");
  sql.push_back(fromClassAndNamespace);
  sql.push_back("where c.relname = 'pg_class' and ns.oid = c.relnamespace");
  sql.push_back(inPgCatalog);
  sql.push_back(unionAll);
  const char *const joinedCatalogs[][2] = {{"2", "pg_type"},
                                           {"3", "pg_proc"},
                                           {"4", "pg_constraint"},
                                           {"5", "pg_namespace"}};
  for (const auto &[typ, relname] : joinedCatalogs) {
    sql.push_back(std::string("select cast(") + typ + " as integer) as typ, c.oid");
    sql.push_back(fromClassAndNamespace);
    sql.push_back(std::string("where c.relname = '") + relname + "' and ns.oid = c.relnamespace");
    sql.push_back(inPgCatalog);
    sql.push_back(unionAll);
  }
  auto addOptionalCatalog = [&](const char *typ, const char *relname, bool last) {
    sql.push_back(std::string("select cast(") + typ + " as integer) as typ, c.oid");
    sql.push_back("from pg_catalog.pg_class c");
    sql.push_back("join pg_catalog.pg_namespace ns on ns.oid = c.relnamespace");
    sql.push_back(std::string("where c.relname = '") + relname + "' and ns.nspname = 'pg_catalog' ");
    if (!last)
      sql.push_back(unionAll);
  };
  addOptionalCatalog("6", "pg_roles", false);
  addOptionalCatalog("7", "pg_user", false);
  sql.push_back("select cast(8 as integer) as typ, c.oid");
  sql.push_back("from pg_catalog.pg_class c");
  sql.push_back("join pg_catalog.pg_namespace ns on ns.oid = c.relnamespace");
  sql.push_back("join pg_catalog.pg_attribute cc on cc.attrelid = c.oid");
  sql.push_back("where c.relname = 'pg_proc' and ns.nspname = 'pg_catalog' ");
  sql.push_back("and cc.attname = 'proargmodes' ");
  sql.push_back(unionAll);
  addOptionalCatalog("9", "pg_conversion", false);
  addOptionalCatalog("10", "pg_operator", false);
  addOptionalCatalog("11", "pg_opclass", true);

  // The optional results are reset first, because a missing catalog returns no row and would
  // otherwise keep the previous run's value. The oids of the catalogs that are always present are
  // simply overwritten.
  PGRolesOID = 0;
  IsPgRoles = false;
  IsPgUser = false;
  IsPgProArgModes = false;

  fQ->Open();
  while (!fQ->Eof()) {
    const std::int64_t oid = fQ->FieldByName("OID").AsLargeInt();
    switch (fQ->FieldByName("TYP").AsInteger()) {
    case 1: PGClassOID = oid; break;
    case 2: PGTypeOID = oid; break;
    case 3: PGProcOID = oid; break;
    case 4: PGConstraintOID = oid; break;
    case 5: PGNamespaceOID = oid; break;
    case 6: PGRolesOID = oid; break;
    // For pg_user only its presence is used; no oid of it is kept.
    case 7: IsPgUser = oid != 0; break;
    case 8: IsPgProArgModes = true; break;
    case 9: PGConversionOID = oid; break;
    case 10: PGOperatorOID = oid; break;
    case 11: PGOpClassOID = oid; break;
    default: break;
    }
    fQ->Next();
  }
  fQ->Close();
  sql.clear();

  // When both role catalogs exist, pg_roles wins: clearing IsPgUser makes the owner helpers choose
  // only the pg_roles form.
  IsPgRoles = PGRolesOID != 0;
  if (IsPgRoles)
    IsPgUser = false;
}

// ---------------------------------------------------------------------------------------
// Pieces shared by the catalog queries

std::string TPGDBExtract::OwnerSelectLine() const {
  // Returns the owner column named rolname, from the table aliased "a" that OwnerJoinLine joins.
  // Both return empty when neither role catalog exists, so queries then carry no owner.
  if (IsPgRoles)
    return ", a.rolname";
  if (IsPgUser)
    return ", a.usename as rolname";
  return {};
}

std::string TPGDBExtract::OwnerJoinLine(const std::string &ownerColumn, const std::string &indent) const {
  if (IsPgRoles)
    return indent + "LEFT JOIN pg_catalog.pg_roles a on a.oid = " + ownerColumn;
  if (IsPgUser)
    return indent + "LEFT JOIN pg_catalog.pg_user a on a.usesysid = " + ownerColumn;
  return {};
}

void TPGDBExtract::AddOwnerSelect(TVEXQuery &q) const {
  if (auto line = OwnerSelectLine(); !line.empty())
    q.SQL().push_back(line);
}

void TPGDBExtract::AddOwnerJoin(TVEXQuery &q, const std::string &ownerColumn,
                                const std::string &indent) const {
  if (auto line = OwnerJoinLine(ownerColumn, indent); !line.empty())
    q.SQL().push_back(line);
}

// The FROM part for relations. The description join keeps only the relation's own comment:
// objsubid 0 or null leaves out column comments (a comment on column 3 has objsubid 3), and
// classoid equal to pg_class's oid leaves out comments of other catalogs that share the oid.
void TPGDBExtract::AddRelationSource(TVEXQuery &q) const {
  auto &sql = q.SQL();
  sql.push_back("   FROM pg_catalog.pg_class c");
  sql.push_back("   LEFT JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace");
  sql.push_back("   LEFT JOIN pg_catalog.pg_tablespace t ON t.oid = c.reltablespace");
  sql.push_back("   LEFT JOIN pg_catalog.pg_description d ON d.objoid = c.oid");
  sql.push_back("                                            and (d.objsubid = 0 or d.objsubid is null)");
  sql.push_back("                                            and d.classoid = " + std::to_string(PGClassOID));
  AddOwnerJoin(q, "c.relowner");
}

// The regular expression matches pg_temp_3 and pg_toast_temp_3 but not, for example, pg_temporary,
// because it needs digits after the last underscore.
std::string UserSchemaCondition(const std::string &ns) {
  // Every session's temporary schemas, not just the first one's.
  return ns + ".nspname not in ('information_schema', 'pg_catalog', 'pg_toast') and " + ns +
         ".nspname !~ '^pg_(toast_)?temp_[0-9]+$'";
}

// Empty text gives no parts; otherwise N separators give N + 1 parts, empty ones included: "a,,b"
// gives "a", "", "b", and "a," gives "a", "". With end at npos, substr takes the rest of the text.
std::vector<std::string> PGSplitList(const std::string &text, char separator) {
  std::vector<std::string> parts;
  if (text.empty())
    return parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos)
      return parts;
    start = end + 1;
  }
}

// FIRSTWORD (such as "where" or "and") lets the filter start a clause or continue one. Schema
// names beginning with pldbg_ or plpgsql_ are also left out.
void TPGDBExtract::AddSystemSchemaFilter(TVEXQuery &q, const std::string &ns,
                                         const std::string &firstWord) const {
  auto &sql = q.SQL();
  sql.push_back(firstWord + " " + UserSchemaCondition(ns));
  sql.push_back("and left(" + ns + ".nspname, 6)<>'pldbg_'");
  sql.push_back("and left(" + ns + ".nspname, 8)<>'plpgsql_'");
}

std::string TPGDBExtract::PGNotExtensionMember(const std::string &catalog, const std::string &oidColumn) const {
  return fExtensionMembers.NotMemberCondition(catalog, oidColumn);
}

void TPGDBExtract::PGAddExtensionMemberFilter(TVEXQuery &q, const std::string &catalog,
                                              const std::string &oidColumn, const std::string &firstWord) const {
  q.SQL().push_back(firstWord + " " + PGNotExtensionMember(catalog, oidColumn));
}

// ---------------------------------------------------------------------------------------
// Pieces shared by the row loops

void TPGDBExtract::ForEachRow(const std::function<void()> &readRow, TRowLoop loop) {
  fQ->Open();
  while (!fQ->Eof()) {
    readRow();
    ProcessMessages();
    if (loop == TRowLoop::StopOnRequest && StopRequested())
      break;
    fQ->Next();
  }
  fQ->Close();
  fQ->SQL().clear();
}

// Runs BODY with an empty search path, so that format_type qualifies every type outside
// pg_catalog. The saved path is restored after success and after failure; on failure an error from
// the restore is dropped and the original error is rethrown.
void TPGDBExtract::WithQualifyingSearchPath(const std::function<void()> &body) {
  const std::string savedPath = SetSearchPath("");
  try {
    body();
  } catch (...) {
    fQ->SQL().clear();
    try {
      SetSearchPath(savedPath);
    } catch (...) {
      // The catalog error is the one worth reporting.
    }
    throw;
  }
  SetSearchPath(savedPath);
}

void TPGDBExtract::ReadIdentity(TDbObj &obj, const TPGIdentityColumns &columns) {
  obj.SetObjName(fQ->FieldByName(columns.Name).AsString());
  if (columns.Schema != nullptr)
    obj.SetSchema(fQ->FieldByName(columns.Schema).AsString());
  // The joined ROLNAME column exists only when the query added the owner join and a role catalog
  // was found; otherwise the row's own owner column is used, if one was named.
  const bool ownerFromJoin = columns.OwnerJoined && (IsPgRoles || IsPgUser);
  if (ownerFromJoin)
    obj.OwnUser = fQ->FieldByName("ROLNAME").AsString();
  else if (columns.Owner != nullptr)
    obj.OwnUser = fQ->FieldByName(columns.Owner).AsString();
  if (columns.Description != nullptr)
    obj.SetDescription(fQ->FieldByName(columns.Description).AsString());
}

// Logging each object is done only for a full log with a log handler attached.
bool TPGDBExtract::LogsEveryObject() const { return ShowFullLog() && fOnLogNextLine; }

TDbObj *TPGDBExtract::AddLogged(std::unique_ptr<TDbObj> obj, const std::string &logName) {
  if (LogsEveryObject())
    LogLine("---" + logName);
  return AddObj(std::move(obj));
}

TDbObj *TPGDBExtract::AddLogged(std::unique_ptr<TDbObj> obj) {
  // The full name is built only when it will be logged, and before obj is moved into the other
  // overload.
  const std::string fullName = LogsEveryObject() ? obj->ObjFullName() : std::string();
  return AddLogged(std::move(obj), fullName);
}

} // namespace vex
