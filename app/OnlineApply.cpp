#include "app/OnlineApply.h"

#include "access/pqDriver.h"
#include "app/SchemaStage.h"
#include "schema/vexStatement.h"

#include <thread>

namespace kelm {

using namespace vex;

namespace {

constexpr const char *kLockNotAvailable = "55P03";

// True when INDEX (schema-qualified, quoted as SQL writes it) exists and is invalid: what a
// failed concurrent build leaves.
bool InvalidIndexExists(TPqConnection &connection, const std::string &index) {
  TPqQuery query;
  query.SetConnection(&connection);
  query.SQL() = {"select 1 from pg_catalog.pg_index",
                 " where indexrelid = pg_catalog.to_regclass(:name) and not indisvalid"};
  query.ParamByName("name").SetAsString(index);
  query.Open();
  return !query.Eof();
}

class TOnlineRunner {
public:
  TOnlineRunner(TPqConnection &target, const TOnlinePlan &plan, const TOnlineApplyOptions &options,
                const TOnlineReport &report)
      : fTarget(target), fPlan(plan), fOptions(options), fReport(report), fCount(plan.StepCount()) {}

  void Run() {
    // Session settings, not a transaction's: they hold for every phase. An index build may
    // take as long as it takes; only the wait for a lock is short.
    fTarget.ExecuteDirect("SET statement_timeout = 0");
    fTarget.ExecuteDirect("SET check_function_bodies = false");
    fTarget.ExecuteDirect("SET lock_timeout = '" + std::to_string(std::max(fOptions.LockTimeoutSeconds, 0)) + "s'");
    int first = 1;
    for (size_t p = 0; p < fPlan.Phases.size(); ++p) {
      const TOnlinePhase &phase = fPlan.Phases[p];
      RunPhase(phase, first, p);
      first += static_cast<int>(phase.Steps.size());
    }
    // The session goes on to read the target for the check: with the settings it was
    // opened with (a catalog read that hangs ends with an error).
    fTarget.ExecuteDirect("RESET statement_timeout; RESET check_function_bodies; RESET lock_timeout");
  }

private:
  void Say(const std::string &line) {
    if (fReport)
      fReport(line);
  }
  std::string Name(const TOnlineStep &step, int number) const { return OnlineStepName(step, number, fCount); }

  // Runs PHASE (its first step has number FIRST), trying again while a lock is not granted
  // in time; reports each step's end. A failure for good reports the rest as not run and
  // throws.
  void RunPhase(const TOnlinePhase &phase, int first, size_t phaseIndex) {
    auto backOff = fOptions.FirstBackOff;
    for (int attempt = 1;; ++attempt) {
      size_t failed = 0;
      try {
        RunOnce(phase, failed);
        for (size_t i = 0; i < phase.Steps.size(); ++i)
          Say(Name(phase.Steps[i], first + static_cast<int>(i)) + ": done");
        return;
      } catch (const EDatabaseError &error) {
        const TOnlineStep &step = phase.Steps[failed];
        const std::string left = DropInvalidIndex(step);
        const bool lockTimeout = error.SqlState() == kLockNotAvailable;
        if (lockTimeout && attempt < fOptions.Attempts && fOptions.LockTimeoutSeconds > 0) {
          Say(Name(step, first + static_cast<int>(failed)) + ": lock not granted within " +
              std::to_string(fOptions.LockTimeoutSeconds) + " s; try " + std::to_string(attempt + 1) + " of " +
              std::to_string(fOptions.Attempts) + " in " + std::to_string(backOff.count()) + " ms");
          std::this_thread::sleep_for(backOff);
          backOff *= 2;
          continue;
        }
        Fail(phase, first, phaseIndex, failed, error, lockTimeout, left);
      }
    }
  }

  // One try of PHASE; FAILED receives the index of the step that raised.
  void RunOnce(const TOnlinePhase &phase, size_t &failed) {
    if (!phase.Transaction) {
      failed = 0;
      fTarget.ExecuteOne(phase.Steps.front().Sql);
      return;
    }
    fTarget.StartTransaction();
    try {
      for (failed = 0; failed < phase.Steps.size(); ++failed)
        fTarget.ExecuteOne(phase.Steps[failed].Sql);
      failed = phase.Steps.size() - 1;
      fTarget.Commit();
    } catch (...) {
      if (fTarget.InTransaction())
        fTarget.Rollback();
      throw;
    }
  }

  // After a failed concurrent build: drops the invalid index it left, trying again while
  // the drop waits for a lock. Returns what could not be dropped ("" when nothing is left).
  std::string DropInvalidIndex(const TOnlineStep &step) {
    if (step.BuiltIndex.empty())
      return {};
    auto backOff = fOptions.FirstBackOff;
    for (int attempt = 1;; ++attempt) {
      try {
        if (!InvalidIndexExists(fTarget, step.BuiltIndex))
          return {};
        fTarget.ExecuteOne("DROP INDEX CONCURRENTLY IF EXISTS " + step.BuiltIndex);
        Say("dropped the invalid index " + step.BuiltIndex + " that the failed build left");
        return {};
      } catch (const EDatabaseError &error) {
        if (error.SqlState() != kLockNotAvailable || attempt >= fOptions.Attempts)
          return "the invalid index " + step.BuiltIndex + " could not be dropped (" + error.what() +
                 "); drop it with DROP INDEX CONCURRENTLY " + step.BuiltIndex;
        std::this_thread::sleep_for(backOff);
        backOff *= 2;
      }
    }
  }

  [[noreturn]] void Fail(const TOnlinePhase &phase, int first, size_t phaseIndex, size_t failed,
                         const EDatabaseError &error, bool lockTimeout, const std::string &left) {
    const int failedNumber = first + static_cast<int>(failed);
    const TOnlineStep &step = phase.Steps[failed];
    // The server may quote the statement back: a secret of it is left out of the message.
    const std::string reason =
        step.Source != nullptr ? vex::WithoutSecrets(error.what(), step.Source->Secrets) : std::string(error.what());
    std::string message = "the online apply stopped at " + Name(step, failedNumber) + ":\n" + reason;
    if (lockTimeout) {
      const std::string holders = Captured([&] { return LockHolders(fTarget); });
      message += "\nThe lock was not granted in " + std::to_string(fOptions.Attempts) + " tries; " +
                 (holders.empty() ? std::string("the sessions in the way have ended since")
                                  : "sessions holding locks:\n" + holders);
    }
    Say(Name(step, failedNumber) + ": failed");
    int number = first;
    if (phase.Transaction)
      for (size_t i = 0; i < phase.Steps.size(); ++i, ++number)
        if (i != failed)
          Say(Name(phase.Steps[i], number) + ": not run (its transaction was rolled back)");
    number = first + static_cast<int>(phase.Steps.size());
    for (size_t p = phaseIndex + 1; p < fPlan.Phases.size(); ++p)
      for (const TOnlineStep &later : fPlan.Phases[p].Steps)
        Say(Name(later, number++) + ": not run");
    message += "\n" + (first > 2   ? "Steps 1 to " + std::to_string(first - 1) + " are done and stay"
                       : first == 2 ? std::string("Step 1 is done and stays")
                                    : std::string("Nothing was changed"));
    if (!left.empty())
      message += "; " + left;
    message += ". Running the diff again plans what is left.";
    throw EOnlineStepFailed(message);
  }

  // What FN returns, or "" when it fails: naming the sessions in the way is a courtesy that
  // must not hide the failure itself.
  template <typename F> static std::string Captured(F fn) {
    try {
      return fn();
    } catch (const std::exception &) {
      return {};
    }
  }

  TPqConnection &fTarget;
  const TOnlinePlan &fPlan;
  const TOnlineApplyOptions &fOptions;
  const TOnlineReport &fReport;
  const int fCount;
};

} // namespace

void ApplyOnline(TPqConnection &target, const TOnlinePlan &plan, const TOnlineApplyOptions &options,
                 const TOnlineReport &report) {
  TOnlineRunner(target, plan, options, report).Run();
}

} // namespace kelm
