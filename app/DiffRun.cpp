/*
 * Drives one comparison run: it opens the sessions, builds a change plan, prints it with its
 * summaries, and optionally applies it. The master side comes from supplied rows, or from a
 * session on a scratch database loaded from SQL files, or else from the master connection string;
 * the two sessions open in parallel. Applying is gated by the data-loss and rewrite refusals and
 * goes online or as one script. With Verify, it then rereads the target and throws
 * ESelfCheckFailed, carrying the leftover script, when differences remain.
 */
#include "app/DiffRun.h"

#include "access/pqDriver.h"
#include "app/BothSides.h"
#include "app/OnlineApply.h"
#include "app/PlanReport.h"
#include "app/SchemaStage.h"
#include "app/ScratchMaster.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <utility>

namespace kelm {

namespace {

// Opens both sessions at the same time: each waits on its own session's start and login.
// The master's failure is the one raised when both fail, as if they were opened in turn.
void OpenBoth(vex::TPqConnection &master, const std::string &masterConnInfo, vex::TPqConnection &target,
              const std::string &targetConnInfo, int lockTimeout) {
  // The target opens on the worker thread, and an exception from either side is rethrown only
  // after both have finished.
  RunBothSides([&] { OpenForCatalogRead(master, masterConnInfo, lockTimeout); },
               [&] { OpenForCatalogRead(target, targetConnInfo, lockTimeout); })
      .Raise();
}

} // namespace

void OpenForCatalogRead(vex::TPqConnection &connection, const std::string &connInfo, int lockTimeout) {
  connection.Settings().ConnectionString = connInfo;
  // The statement timeout is the fixed catalog-read limit, while the lock timeout comes from the
  // caller.
  connection.Settings().StatementTimeout = kCatalogReadSeconds;
  connection.Settings().LockTimeout = lockTimeout;
  connection.Connect();
}

vex::TCmpObjSetType DiffKinds(const TDiffOptions &options) {
  // AllKinds widens the comparison to every object type; otherwise only the kinds an update run
  // handles are compared.
  return options.AllKinds ? vex::AllCmpObjTypes : UpdateRunKinds();
}

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  // The stream is checked after close, so a failure while flushing the buffered text is also
  // reported.
  if (!file)
    throw std::runtime_error("Cannot write file " + path);
}

EDataLossRefused::EDataLossRefused()
    : EApplyRefused("the plan loses data (see the hazards above); nothing was applied. "
                    "Run with --allow-data-loss to apply it",
                    "data_loss") {}

namespace {

std::string StatementList(const std::vector<int> &statements) {
  std::string list;
  for (int number : statements)
    list += (list.empty() ? "" : ", ") + std::to_string(number);
  return list;
}

} // namespace

ERewriteRefused::ERewriteRefused(const std::vector<int> &statements)
    : EApplyRefused("the plan rewrites a table (statement" + std::string(statements.size() > 1 ? "s " : " ") +
                        StatementList(statements) +
                        "), which has no online form: the rewrite holds ACCESS EXCLUSIVE on the table for as long "
                        "as it takes; nothing was applied. Run with --allow-rewrite to apply it",
                    "rewrite") {}

ESelfCheckFailed::ESelfCheckFailed(std::string leftover, const std::string &message)
    : std::runtime_error(message), fLeftover(std::move(leftover)) {}

namespace {

std::string LeftoverText(const TSelfCheck &check) {
  std::string leftover;
  // One line per leftover statement, each ended by a line break.
  for (const std::string &line : check.Leftover.Script())
    leftover += line + "\n";
  return leftover;
}

// Applies PLAN in its online form: phase by phase, each step reported on PROGRESS_OUT, then
// the committed target, read in the apply's session, compared with the master.
void ApplyOnlineChecked(const TDiffOptions &options, const TMasterSide &master, vex::TPqConnection &target,
                        const vex::TOnlinePlan &online, vex::TCmpObjSetType kinds, const TStatementFilter &filters,
                        std::ostream &progressOut) {
  // The refusal comes before any step is applied, so a refused plan changes nothing.
  if (!online.Rewrites.empty() && !options.AllowRewrite)
    throw ERewriteRefused(online.Rewrites);
  TOnlineApplyOptions applyOptions;
  applyOptions.LockTimeoutSeconds = options.LockTimeout;
  ApplyOnline(target, online, applyOptions,
              [&progressOut](const std::string &line) { progressOut << "Online: " << line << "\n" << std::flush; });
  if (!options.Verify)
    return;
  // The check reuses the apply's target session (KeepOpen) and passes empty callbacks, so it
  // reports no progress or warnings.
  const TSelfCheck check{
      CompareSchemas(master, target, kinds, !options.NoFilter, {}, {}, {}, vex::TPGSessionUse::KeepOpen, filters)};
  if (!check.Converged())
    throw ESelfCheckFailed(LeftoverText(check), "the online apply left differences; what it applied stays");
}

} // namespace

void RunDiff(const TDiffOptions &options, std::ostream &out, std::ostream &progressOut, bool showProgress,
             TDiffResult *result, const TMasterRows *masterRows) {
  // One session per side for the whole run: the master's rows, read once, also serve the
  // self-check; the target's session, kept open after its read, counts the rows at stake,
  // runs the apply and reads the target again for the check.
  const bool selfCheck = options.Apply && options.Verify;
  std::unique_ptr<TScratchMaster> scratch;
  vex::TPqConnection master, target;
  TMasterRows kept;
  // With rows supplied, no master session is opened; only the target's is.
  if (masterRows != nullptr) {
    OpenForCatalogRead(target, options.TargetConnInfo, options.LockTimeout);
  } else {
    // The scratch database is placed on ScratchConnInfo's server when that is given, and otherwise
    // on the target's.
    const std::string &scratchServer =
        options.ScratchConnInfo.empty() ? options.TargetConnInfo : options.ScratchConnInfo;
    scratch = LoadScratchMaster(options.MasterSqlFiles, {scratchServer}, [&progressOut](const std::string &line) {
      progressOut << line << "\n" << std::flush;
    });
    OpenBoth(master, scratch ? scratch->ConnInfo() : options.MasterConnInfo, target, options.TargetConnInfo,
             options.LockTimeout);
  }
  const TMasterSide masterSide =
      masterRows != nullptr ? TMasterSide(*masterRows) : TMasterSide(master, selfCheck ? &kept : nullptr);
  const TMasterRows &checkMaster = masterRows != nullptr ? *masterRows : kept;

  TProgress progress;
  std::mutex progressLock; // both databases report from their own threads
  if (showProgress)
    progress = [&progressOut, &progressLock](const std::string &database, int value, int maxValue) {
      std::lock_guard guard(progressLock);
      // The leading \r returns to the line start, so each count overwrites the last one; a line
      // break follows only at the final count.
      progressOut << "\rExtract " << database << " " << value << "/" << maxValue << std::flush;
      if (value >= maxValue)
        progressOut << "\n";
    };
  const vex::TCmpObjSetType kinds = DiffKinds(options);
  // Warnings go where the progress goes, the standard error of the command line.
  const TWarnings warnings = [&progressOut](const std::string &line) { progressOut << line << "\n" << std::flush; };
  const TStatementFilter filters = [&options](vex::TCustomSQLExec &script) {
    ApplyObjectFilters(options.Filters, script);
  };
  vex::TChangePlan plan = CompareSchemas(masterSide, target, kinds, !options.NoFilter, progress, {}, warnings,
                                         vex::TPGSessionUse::KeepOpen, filters);
  CountRowsAtStake(target, plan);
  // The result records the number of executable statements and the hazard lines, even when nothing
  // is applied.
  if (result != nullptr)
    *result = {static_cast<int>(plan.Executables().size()), HazardLines(plan)};
  for (const std::string &line : plan.Script())
    out << line << "\n";
  out << std::flush;
  progressOut << PlanSummary(plan) << std::flush;
  if (!options.PlanJsonPath.empty())
    WriteFile(options.PlanJsonPath, PlanJson(plan));
  // The online plan is built before the Apply check, so its summary also shows on a run that
  // applies nothing.
  const vex::TOnlinePlan online = options.Online ? vex::MakeOnlinePlan(plan) : vex::TOnlinePlan{};
  if (online.StepCount() > 0)
    progressOut << OnlinePlanSummary(online) << std::flush;
  if (!options.Apply)
    return;
  // Data loss is refused before either apply path, online or script.
  if (plan.LosesData() && !options.AllowDataLoss)
    throw EDataLossRefused();
  if (options.Online) {
    ApplyOnlineChecked(options, checkMaster, target, online, kinds, filters, progressOut);
    return;
  }
  if (!options.Verify) {
    ApplyScript(target, plan, options.LockTimeout);
    return;
  }
  // The check compares against checkMaster, the rows kept from the first read, rather than reading
  // the master again.
  const TSelfCheck check =
      ApplyScriptChecked(checkMaster, target, plan, options.LockTimeout, kinds, !options.NoFilter, filters);
  if (!check.Converged())
    throw ESelfCheckFailed(LeftoverText(check));
}

} // namespace kelm
