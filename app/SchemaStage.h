#pragma once
// The schema stage of an update run: extract the reference and the target database,
// compare them, save the change script without the support objects' statements as "khac.sql"
// and run it on the target in one transaction.

#include "app/RunFront.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexTypes.h"
#include "script/vexChangePlan.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vex {
class TPqConnection;
class TCustomSQLExec;
class TRecordedRows;
} // namespace vex

namespace kelm {

// The kinds the update run compares (and so extracts).
vex::TCmpObjSetType UpdateRunKinds();

// The other sessions of the connection's database that hold table locks inside an open
// transaction, one line each (pid, user, application, since when); empty when there are
// none. Their query texts are left out: they may hold literals (a password among them).
std::string LockHolders(vex::TPqConnection &connection);

// The longest a catalog read of CompareSchemas may take, in seconds: its sessions run with
// this statement timeout. A session opened with it and not used since is read as it is;
// any other is opened anew.
inline constexpr int kCatalogReadSeconds = 300;

// Extraction progress of DATABASE: VALUE of MAX_VALUE. Called from the extraction
// threads, one per database, at the same time.
using TProgress = std::function<void(const std::string &database, int value, int maxValue)>;

// Receives each warning of an extraction as one line (a view query or routine body the
// parser could not read, with its place).
using TWarnings = std::function<void(const std::string &line)>;

// Disables the statements of a comparison's script that the caller leaves out (it may
// raise instead); runs after the support objects' filter, while the statements still
// name their objects.
using TStatementFilter = std::function<void(vex::TCustomSQLExec &script)>;

// The master's catalog as one read of it left it: its rows, kept in memory. A comparison
// builds its own structure of the master from them (the comparison marks the objects of
// both structures as it goes, so no two comparisons share one), on any thread, without a
// session, as the database stood in the read's snapshot.
struct TMasterRows {
  std::shared_ptr<const vex::TRecordedRows> Rows;
  std::string Database; // the master's name, for messages
};

// The master of a comparison: its database, read in a fresh session (with KEEP, the rows
// read are kept there for later comparisons), or the rows an earlier read kept.
struct TMasterSide {
  // Not explicit: wherever a master is wanted, its database or its kept rows serve.
  TMasterSide(vex::TPqConnection &connection, TMasterRows *keep = nullptr);
  TMasterSide(const TMasterRows &rows);
  std::string DatabaseName() const;

  vex::TPqConnection *Connection = nullptr;
  TMasterRows *Keep = nullptr;
  const TMasterRows *Rows = nullptr;
};

// Reads MASTER (KINDS only, filtered as CompareSchemas filters) once, in a fresh session,
// and keeps its rows; its warnings go to WARNINGS. A failed read raises std::runtime_error.
TMasterRows ReadMasterRows(vex::TPqConnection &master, vex::TCmpObjSetType kinds, bool filterSupportObjects,
                           const TWarnings &warnings = {});

// Extracts MASTER and TARGET (KINDS only) at the same time, each on its own connection and
// thread, and compares them. With FILTER_SUPPORT_OBJECTS the debugger's support objects and
// temporary schemas are neither extracted nor scripted (see SchemaFilters.h); FILTER_STATEMENTS
// then disables what the caller leaves out. BEFORE_COMPARE
// runs between extraction and comparison; WARNINGS hears the extractions' warnings, on the
// calling thread (a master built from kept rows was heard when they were read). Returns the
// change plan: the script's statements as records, each with the hazards the comparison saw
// (rows not counted yet). An extraction failure, reported by the extractor, raises
// std::runtime_error: a comparison against a half-read structure would drop what was not
// read. TARGET_SESSION says which session of TARGET the read takes (InOpenTransaction: the
// read sees what the transaction open there changed; KeepOpen: the session stays open for
// the statements that follow).
vex::TChangePlan CompareSchemas(const TMasterSide &master, vex::TPqConnection &target, vex::TCmpObjSetType kinds,
                                bool filterSupportObjects, const TProgress &progress = {},
                                const std::function<void()> &beforeCompare = {}, const TWarnings &warnings = {},
                                vex::TPGSessionUse targetSession = vex::TPGSessionUse::Fresh,
                                const TStatementFilter &filterStatements = {});

// Runs the statements of PLAN on TARGET one by one in one transaction, each as exactly one
// statement; raises on the first failing one (naming its number in the plan, its object and
// its text), leaving the target as it was. A statement that waits longer than
// LOCK_TIMEOUT_SECONDS for a lock (0: no limit) fails, and the error names the sessions that
// hold table locks.
void ApplyScript(vex::TPqConnection &target, const vex::TChangePlan &plan, int lockTimeoutSeconds);

// The plan a second comparison writes: what an applied change script left undone.
struct TSelfCheck {
  vex::TChangePlan Leftover;
  bool Converged() const;
};

// Runs PLAN on TARGET like ApplyScript and, before committing, extracts TARGET again inside
// that transaction, in its session, and compares it with MASTER, the rows an earlier read
// kept (same KINDS, same filters; the master is built from them while the statements run).
// When something is left, the transaction is rolled back and the target stays as it was.
TSelfCheck ApplyScriptChecked(const TMasterRows &master, vex::TPqConnection &target, const vex::TChangePlan &plan,
                              int lockTimeoutSeconds, vex::TCmpObjSetType kinds, bool filterSupportObjects,
                              const TStatementFilter &filterStatements = {});

struct TSchemaStageResult {
  vex::TChangePlan Plan;                // the filtered change plan as applied
  std::vector<std::string> ScriptLines; // khac.sql as saved: the hazards, then the script
};

// Runs the stage with REFERENCE as master and TARGET as target; KHAC_PATH receives the
// filtered script. Reports through FRONT as the update run does; a failure already shown
// ends with EAbort. What the applied script leaves undone is logged as a warning. ONLINE
// applies the script in its online form, each step's end logged; a script that rewrites a
// table then fails the stage before anything is applied.
TSchemaStageResult RunSchemaStage(vex::TPqConnection &reference, vex::TPqConnection &target,
                                  const std::string &khacPath, int lockTimeoutSeconds, TRunFront &front,
                                  bool online = false);

} // namespace kelm
