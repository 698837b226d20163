#include "app/DiffRun.h"

#include "access/pqDriver.h"
#include "app/SchemaStage.h"

#include <ostream>

namespace kelm {

namespace {

void Open(vex::TPqConnection &connection, const std::string &connInfo) {
  connection.Settings().ConnectionString = connInfo;
  connection.Connect();
}

} // namespace

void RunDiff(const TDiffOptions &options, std::ostream &out, std::ostream &progressOut, bool showProgress) {
  vex::TPqConnection master, target;
  Open(master, options.MasterConnInfo);
  Open(target, options.TargetConnInfo);

  TProgress progress;
  if (showProgress)
    progress = [&progressOut](const std::string &database, int value, int maxValue) {
      progressOut << "\rExtract " << database << " " << value << "/" << maxValue << std::flush;
      if (value >= maxValue)
        progressOut << "\n";
    };
  const vex::TCmpObjSetType kinds = options.AllKinds ? vex::AllCmpObjTypes : UpdateRunKinds();
  // Warnings go where the progress goes, the standard error of the command line.
  const TWarnings warnings = [&progressOut](const std::string &line) { progressOut << line << "\n" << std::flush; };
  const std::vector<std::string> lines =
      CompareSchemas(master, target, kinds, !options.NoFilter, progress, {}, warnings);
  for (const std::string &line : lines)
    out << line << "\n";
  out << std::flush;
  if (options.Apply)
    ApplyScript(target, lines, options.LockTimeout);
}

} // namespace kelm
