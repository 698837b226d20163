#pragma once
// One master, many targets: the master is read once; each target is read, compared with it
// and (with Apply) changed in its own transaction, a few at a time. A target that fails stops or
// rolls back no other.

#include "app/DiffRun.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace kelm {

struct TManyTargetsOptions {
  std::vector<std::string> Targets; // libpq connection strings or URIs
  int Jobs = 2;                     // targets handled at the same time
  std::string ReportJsonPath;       // the outcomes as JSON; empty: nowhere
  std::string OutDir;               // each target's script as a file there; empty: nowhere
};

enum class TTargetOutcome { Unchanged, Differs, Applied, Refused, Failed };

struct TTargetResult {
  std::string Label; // "#N dbname on host:port": never the password
  TTargetOutcome Outcome = TTargetOutcome::Failed;
  int Statements = 0;
  std::string Reason;     // why refused or failed
  std::string ScriptPath; // where its script was kept; empty: nowhere
};

// The connection strings of a targets file: one a line; blank lines and lines beginning
// with "#" are skipped. Throws std::runtime_error when the file cannot be read.
std::vector<std::string> ReadTargetsFile(const std::string &path);

// Runs the diff of OPTIONS (its TargetConnInfo aside) against every target of MANY. The
// master is made once (with MasterSqlFiles, one scratch database on ScratchConnInfo's
// server, else on the first target's that answers) and read once, in one session, before
// any target; each target's comparison builds its own master from the rows read (a master
// that cannot be read fails every target). Writes one line per target to OUT, in the
// targets' order, and the report when asked; the master's warnings go to ERR. A failure to
// make the master raises.
std::vector<TTargetResult> RunManyTargets(const TDiffOptions &options, const TManyTargetsOptions &many,
                                          std::ostream &out, std::ostream &err);

// 0 when every target ended unchanged, differing (without Apply) or applied; 1 when any
// failed; else 3 when any was refused by the data-loss gate.
int ManyTargetsExitCode(const std::vector<TTargetResult> &results);

} // namespace kelm
