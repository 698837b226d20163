#pragma once
// One update run: the fixed sequence of stages that brings the target database up to the
// reference version the program carries. The run knows nothing of its front end beyond
// TRunFront, so the dialog and the command line drive the same sequence.

#include "app/RunFront.h"
#include "app/Settings.h"

#include <string>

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
  void WriteWorkFiles();
  void RunPsqlStage(const std::string &waitText, const std::string &commandFile, const std::string &commandLine,
                    const std::function<void()> &before = {});
  void CheckChuan();
  void RunTargetStatement(const std::string &waitText, const std::string &sql);
  void RemoveWorkFiles();

  TKelmSettings fSettings;
  TRunFront &fFront;
};

} // namespace kelm
