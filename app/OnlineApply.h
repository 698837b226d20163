#pragma once
// The online apply: a change plan run in its online form (script/vexOnlinePlan.h) on a
// target whose writers go on meanwhile.
//
// Each phase commits on its own: a quick phase is one transaction, a slow step runs alone
// outside any. Every statement waits for a lock no longer than the lock timeout; one that
// times out is tried again a few times, further apart each time, since the session in its
// way is usually gone a moment later. A concurrent build that fails leaves its index
// behind, invalid, and the server goes on maintaining it on every write: it is dropped
// before the run goes on or stops. What the phases before a failure did stays; running
// the same diff again plans what is left.

#include "script/vexOnlinePlan.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace vex {
class TPqConnection;
}

namespace kelm {

struct TOnlineApplyOptions {
  int LockTimeoutSeconds = 5; // 0: no limit, and so no retry
  int Attempts = 4;           // tries of a step whose lock was not granted in time
  std::chrono::milliseconds FirstBackOff{500}; // the wait before the second try, doubled after
};

// Receives one line per step as it ends ("done", "failed: ...", "not run"), and the
// retries and clean-ups on the way.
using TOnlineReport = std::function<void(const std::string &line)>;

// A step of the online apply failed; the message names it, says why and what is left.
class EOnlineStepFailed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Runs PLAN on TARGET phase by phase. Throws EOnlineStepFailed at the first step that fails
// for good; the steps after it are not run. A lock not granted in time names the sessions
// that hold locks in the target's database.
void ApplyOnline(vex::TPqConnection &target, const vex::TOnlinePlan &plan, const TOnlineApplyOptions &options,
                 const TOnlineReport &report);

} // namespace kelm
