#include "app/DiffRun.h"

#include "access/pqDriver.h"
#include "app/BothSides.h"
#include "app/OnlineApply.h"
#include "app/PlanReport.h"
#include "app/SchemaStage.h"
#include "app/ScratchMaster.h"

#include <fstream>
#include <mutex>
#include <ostream>
#include <utility>

namespace kelm {

namespace {

// The session's first use is the catalog read: opened with its timeouts, the extraction
// reads in it instead of opening another. A catalog read waits for a lock no longer than
// the run's lock timeout.
void Open(vex::TPqConnection &connection, const std::string &connInfo, int lockTimeout) {
  connection.Settings().ConnectionString = connInfo;
  connection.Settings().StatementTimeout = kCatalogReadSeconds;
  connection.Settings().LockTimeout = lockTimeout;
  connection.Connect();
}

// Opens both sessions at the same time: each waits on its own session's start and login.
// The master's failure is the one raised when both fail, as if they were opened in turn.
void OpenBoth(vex::TPqConnection &master, const std::string &masterConnInfo, vex::TPqConnection &target,
              const std::string &targetConnInfo, int lockTimeout) {
  RunBothSides([&] { Open(master, masterConnInfo, lockTimeout); },
               [&] { Open(target, targetConnInfo, lockTimeout); })
      .Raise();
}

} // namespace

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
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
  for (const std::string &line : check.Leftover.Script())
    leftover += line + "\n";
  return leftover;
}

// Applies PLAN in its online form: phase by phase, each step reported on PROGRESS_OUT, then
// the committed target compared with the master.
void ApplyOnlineChecked(const TDiffOptions &options, vex::TPqConnection &master, vex::TPqConnection &target,
                        const vex::TOnlinePlan &online, vex::TCmpObjSetType kinds, const TStatementFilter &filters,
                        std::ostream &progressOut) {
  if (!online.Rewrites.empty() && !options.AllowRewrite)
    throw ERewriteRefused(online.Rewrites);
  TOnlineApplyOptions applyOptions;
  applyOptions.LockTimeoutSeconds = options.LockTimeout;
  ApplyOnline(target, online, applyOptions,
              [&progressOut](const std::string &line) { progressOut << "Online: " << line << "\n" << std::flush; });
  if (!options.Verify)
    return;
  const TSelfCheck check{CompareSchemas(master, target, kinds, !options.NoFilter, {}, {}, {}, false, filters)};
  if (!check.Converged())
    throw ESelfCheckFailed(LeftoverText(check), "the online apply left differences; what it applied stays");
}

} // namespace

void RunDiff(const TDiffOptions &options, std::ostream &out, std::ostream &progressOut, bool showProgress,
             TDiffResult *result) {
  const std::string &scratchServer = options.ScratchConnInfo.empty() ? options.TargetConnInfo : options.ScratchConnInfo;
  const auto scratch = LoadScratchMaster(options.MasterSqlFiles, {scratchServer}, [&progressOut](const std::string &line) {
    progressOut << line << "\n" << std::flush;
  });
  vex::TPqConnection master, target;
  OpenBoth(master, scratch ? scratch->ConnInfo() : options.MasterConnInfo, target, options.TargetConnInfo,
           options.LockTimeout);

  TProgress progress;
  std::mutex progressLock; // both databases report from their own threads
  if (showProgress)
    progress = [&progressOut, &progressLock](const std::string &database, int value, int maxValue) {
      std::lock_guard guard(progressLock);
      progressOut << "\rExtract " << database << " " << value << "/" << maxValue << std::flush;
      if (value >= maxValue)
        progressOut << "\n";
    };
  const vex::TCmpObjSetType kinds = options.AllKinds ? vex::AllCmpObjTypes : UpdateRunKinds();
  // Warnings go where the progress goes, the standard error of the command line.
  const TWarnings warnings = [&progressOut](const std::string &line) { progressOut << line << "\n" << std::flush; };
  const TStatementFilter filters = [&options](vex::TCustomSQLExec &script) {
    ApplyObjectFilters(options.Filters, script);
  };
  vex::TChangePlan plan = CompareSchemas(master, target, kinds, !options.NoFilter, progress, {}, warnings, false, filters);
  CountRowsAtStake(target, plan);
  if (result != nullptr)
    *result = {static_cast<int>(plan.Executables().size()), HazardLines(plan)};
  for (const std::string &line : plan.Script())
    out << line << "\n";
  out << std::flush;
  progressOut << PlanSummary(plan) << std::flush;
  if (!options.PlanJsonPath.empty())
    WriteFile(options.PlanJsonPath, PlanJson(plan));
  const vex::TOnlinePlan online = options.Online ? vex::MakeOnlinePlan(plan) : vex::TOnlinePlan{};
  if (online.StepCount() > 0)
    progressOut << OnlinePlanSummary(online) << std::flush;
  if (!options.Apply)
    return;
  if (plan.LosesData() && !options.AllowDataLoss)
    throw EDataLossRefused();
  if (options.Online) {
    ApplyOnlineChecked(options, master, target, online, kinds, filters, progressOut);
    return;
  }
  if (!options.Verify) {
    ApplyScript(target, plan, options.LockTimeout);
    return;
  }
  const TSelfCheck check =
      ApplyScriptChecked(master, target, plan, options.LockTimeout, kinds, !options.NoFilter, filters);
  if (!check.Converged())
    throw ESelfCheckFailed(LeftoverText(check));
}

} // namespace kelm
