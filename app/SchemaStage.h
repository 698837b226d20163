#pragma once
// The schema stage of an update run: extract the reference and the target database,
// compare them, save the change script without the support objects' statements as "khac.sql"
// and run it on the target in one transaction.

#include "app/RunFront.h"
#include "schema/vexTypes.h"
#include "script/vexChangePlan.h"

#include <functional>
#include <string>
#include <vector>

namespace vex {
class TPqConnection;
class TCustomSQLExec;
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

// Extracts MASTER and TARGET (KINDS only) at the same time, each on its own connection and
// thread, and compares them. With FILTER_SUPPORT_OBJECTS the debugger's support objects and
// temporary schemas are neither extracted nor scripted (see SchemaFilters.h); FILTER_STATEMENTS
// then disables what the caller leaves out. BEFORE_COMPARE
// runs between extraction and comparison; WARNINGS hears the extractions' warnings, on the
// calling thread. Returns the change plan: the script's statements as records, each with
// the hazards the comparison saw (rows not counted yet). An extraction failure, reported
// by the extractor, raises std::runtime_error: a comparison against a half-read structure
// would drop what was not read. With TARGET_IN_OPEN_SESSION the target is read inside the
// transaction open on its connection, and so sees what that transaction changed.
vex::TChangePlan CompareSchemas(vex::TPqConnection &master, vex::TPqConnection &target, vex::TCmpObjSetType kinds,
                                bool filterSupportObjects, const TProgress &progress = {},
                                const std::function<void()> &beforeCompare = {}, const TWarnings &warnings = {},
                                bool targetInOpenSession = false, const TStatementFilter &filterStatements = {});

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
// that transaction and compares it with MASTER (same KINDS, same filters). When something is
// left, the transaction is rolled back and the target stays as it was.
TSelfCheck ApplyScriptChecked(vex::TPqConnection &master, vex::TPqConnection &target, const vex::TChangePlan &plan,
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
