#pragma once
// One update run: the fixed sequence of stages that brings the target database up to the
// reference version the program carries. The run knows nothing of its front end beyond
// TRunFront, so the dialog and the command line drive the same sequence.
//
// What the run guards against:
// - Its inputs: settings that would make it wipe or misname a database are refused before
//   anything runs (SettingsRefusal); database names reach the psql scripts quoted.
// - A reference that did not come out whole: psql stops at the first error of a script and
//   fails the run; a reference without tables where the target has some is refused before
//   the schema stage. Nothing is applied to the target then.
// - A stage that fails half way: every stage that changes the target does it in one
//   transaction (the functions are dropped and made again in one, together with func.sql),
//   so a failure leaves the target as the stages before had left it, and the closing
//   message says which stages completed.
// - Its work files: made afresh for the owner only, never through a link, and removed on
//   every way out that the process controls (WorkFiles.h).

#include "app/RunFront.h"
#include "app/Settings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vex {
class TPqConnection;
}

namespace kelm {

class TWorkFileSet;

// The stages of an update run, by the line that the stage log shows when each begins.
const std::vector<std::string> &UpdateStageLines();

class TUpdateRun {
public:
  TUpdateRun(TKelmSettings settings, TRunFront &front);
  ~TUpdateRun();

  // Runs stages 1 to 14. Returns true when every stage completed (the front has then been
  // shown "Đã thực hiện xong!"). Settings that SettingsRefusal refuses end the run at once
  // with false, shown to the user, before anything is written or run. A failure shown to
  // the user ends the run with false after the closing message (which stages completed);
  // any other error is passed on to the caller after that message, once the work files are
  // removed.
  bool Execute();

  const TKelmSettings &Settings() const { return fSettings; }
  // Path of a work file of this run (in the work folder).
  std::string WorkFile(const std::string &name) const;
  // How many stages of the last Execute completed (see UpdateStageLines).
  int StagesCompleted() const { return fStagesCompleted; }

private:
  struct Connections;

  void ConfigureConnection(vex::TPqConnection &connection, const std::string &database) const;
  void WriteWorkFiles();
  void RunStages();
  // Starts stage INDEX: its line goes to the stage log.
  void BeginStage(int index);
  // Refuses a reference without tables when the target has some: its script did not run
  // through, and the schema stage would drop every table of the target.
  void CheckReferenceIsWhole();
  void RunSchemaStageBounded();
  // Writes COMMAND_LINE into the command file and runs it as a stage task.
  void RunPsqlStage(const std::string &waitText, const std::string &commandFile, const std::string &commandLine);
  void RunPsql(const std::string &commandFilePath);
  void RunTargetStatement(const std::string &waitText, const std::string &sql);
  void ExecuteOnTarget(const std::string &sql);
  // Runs SQL on the target inside a transaction that is rolled back: what it would do is
  // tried, nothing of it stays.
  void TryOnTarget(const std::string &sql);
  // The message that ends a run that did not complete: where it stopped, which stages
  // completed and which did not run.
  std::string ClosingMessage() const;
  void CloseConnections() noexcept;

  TKelmSettings fSettings;
  TRunFront &fFront;
  std::unique_ptr<Connections> fConnections;
  std::unique_ptr<TWorkFileSet> fWorkFiles; // while Execute runs
  int fStagesBegun = 0;
  int fStagesCompleted = 0;
};

} // namespace kelm
