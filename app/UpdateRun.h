#pragma once
// One update run: the fixed sequence of stages that brings the target database up to the
// reference version the program carries. The run knows nothing of its front end beyond
// TRunFront, so the dialog and the command line drive the same sequence.

#include "app/RunFront.h"
#include "app/Settings.h"

#include <functional>
#include <memory>
#include <string>

namespace vex {
class TPqConnection;
}

namespace kelm {

class TUpdateRun {
public:
  TUpdateRun(TKelmSettings settings, TRunFront &front);
  ~TUpdateRun();

  // Runs stages 1 to 14. Returns true when every stage completed (the front has then been
  // shown "Đã thực hiện xong!"). A failure already shown to the user ends the run with
  // false; any other error is passed on to the caller after the work files are removed.
  bool Execute();

  const TKelmSettings &Settings() const { return fSettings; }
  // Path of a work file of this run (in the work folder).
  std::string WorkFile(const std::string &name) const;

private:
  struct Connections;

  void ConfigureConnection(vex::TPqConnection &connection, const std::string &database) const;
  void WriteWorkFiles();
  void RunStages();
  // Writes COMMAND_LINE into the command file and runs it as a stage task, after BEFORE.
  void RunPsqlStage(const std::string &waitText, const std::string &commandFile, const std::string &commandLine,
                    const std::function<void()> &before = {});
  void RunPsql(const std::string &commandFilePath);
  void RunTargetStatement(const std::string &waitText, const std::string &sql);
  void ExecuteOnTarget(const std::string &sql);
  void CloseConnections() noexcept;
  void RemoveWorkFiles();

  TKelmSettings fSettings;
  TRunFront &fFront;
  std::unique_ptr<Connections> fConnections;
};

} // namespace kelm
