#pragma once
// Extracts two databases, compares them and prints the change script and its plan;
// optionally applies it to the target in one transaction.

#include "app/ObjectFilters.h"
#include "schema/vexTypes.h"

#include <iosfwd>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

namespace vex {
class TPqConnection;
}

namespace kelm {

struct TMasterRows;

struct TDiffOptions {
  std::string MasterConnInfo; // libpq connection string or URI
  // Instead of MasterConnInfo: SQL files loaded in order into a scratch database made on
  // the server of ScratchConnInfo (empty: the target's) and dropped at the end.
  std::vector<std::string> MasterSqlFiles;
  std::string ScratchConnInfo;
  std::string TargetConnInfo;
  bool AllKinds = false;      // compare every kind, not only the update run's
  bool NoFilter = false;      // keep the support objects that the schema stage's filters leave out
  bool Apply = false;         // run the script on the target in one transaction
  int LockTimeout = 5;        // seconds a statement of the apply may wait for a lock (0: no limit)
  // With Apply: compare again inside the apply's transaction and roll back when anything
  // is left.
  bool Verify = true;
  // With Apply: run a plan that loses data too; without it such a plan is refused.
  bool AllowDataLoss = false;
  // With Apply: run the plan in its online form (script/vexOnlinePlan.h), phase by phase,
  // each statement waiting for a lock no longer than LockTimeout and tried again a few
  // times; the self-check then compares the committed target.
  bool Online = false;
  // With Online: run a statement that rewrites a table as it stands; without it such a
  // plan is refused.
  bool AllowRewrite = false;
  std::string PlanJsonPath; // where the plan goes as JSON; empty: nowhere
  TObjectFilters Filters;   // what the user leaves out of the comparison
};

// The apply's self-check found differences left; the target was rolled back (the online
// apply: what it applied stays, as MESSAGE says).
class ESelfCheckFailed : public std::runtime_error {
public:
  explicit ESelfCheckFailed(std::string leftover,
                            const std::string &message = "the applied script left differences; the target was "
                                                         "rolled back");
  // The statements a second comparison writes.
  const std::string &Leftover() const { return fLeftover; }

private:
  std::string fLeftover;
};

// A gate refused the plan: nothing was applied.
class EApplyRefused : public std::runtime_error {
public:
  // HAZARD: the kind word of the hazards that made the gate refuse ("data_loss", ...).
  EApplyRefused(const std::string &message, std::string hazard)
      : std::runtime_error(message), fHazard(std::move(hazard)) {}
  const std::string &Hazard() const { return fHazard; }

private:
  std::string fHazard;
};

// The plan loses data and the caller did not allow it.
class EDataLossRefused : public EApplyRefused {
public:
  EDataLossRefused();
};

// The online apply was asked for, the plan rewrites a table (which has no online form) and
// the caller did not allow it.
class ERewriteRefused : public EApplyRefused {
public:
  explicit ERewriteRefused(const std::vector<int> &statements);
};

// Opens CONNECTION on CONN_INFO for a catalog read: the session runs with the catalog
// read's statement timeout, and waits for a lock no longer than LOCK_TIMEOUT seconds. The
// read takes this session instead of opening another.
void OpenForCatalogRead(vex::TPqConnection &connection, const std::string &connInfo, int lockTimeout);

// The kinds a diff with OPTIONS compares.
vex::TCmpObjSetType DiffKinds(const TDiffOptions &options);

// Writes TEXT to the file at PATH, replacing what was there; throws std::runtime_error when
// it cannot.
void WriteFile(const std::string &path, const std::string &text);

// What a diff found, filled in as soon as the plan is known (so also when the apply fails).
struct TDiffResult {
  int Statements = 0;                // the plan's statements that run
  std::vector<std::string> Hazards;  // one line per hazard
};

// Writes the change script to OUT and the plan's summary (statements by kind, hazards with
// their rows) to PROGRESS; with Apply it then runs the script on the target, so a failing
// apply still leaves the script shown. PROGRESS also receives the progress (when
// SHOWPROGRESS) and every warning of the extractions. Throws std::runtime_error (or
// vex::EDatabaseError, EOnlineStepFailed) on failure, EDataLossRefused when the plan loses
// data without AllowDataLoss, ERewriteRefused when an online apply would rewrite a table
// without AllowRewrite, ESelfCheckFailed when the applied script left differences behind.
// RESULT, when given, receives what the plan holds. With MASTER_ROWS (a read of the master
// with the same kinds and filters) the master is built from them instead of read, and
// MasterConnInfo and MasterSqlFiles are not looked at. The master is read at most once, the
// target in one session: that session also runs the apply and reads the target again for
// the self-check, and the check builds the master from the rows of the first read.
void RunDiff(const TDiffOptions &options, std::ostream &out, std::ostream &progress, bool showProgress,
             TDiffResult *result = nullptr, const TMasterRows *masterRows = nullptr);

} // namespace kelm
