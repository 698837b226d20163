#pragma once
// The headless front of the update run: stage lines and psql output on standard output,
// errors on standard error, stage tasks run on the calling thread.

#include "app/RunFront.h"

#include <iosfwd>
#include <mutex>

namespace kelm {

class TCliFront : public TRunFront {
public:
  TCliFront(std::ostream &out, std::ostream &err, bool showProgress);

  void ClearStageLines() override {}
  void AppendStageLine(const std::string &line) override;
  void AppendOutputLine(const std::string &line) override;
  void ShowMessage(const std::string &text) override;
  void ShowError(const std::string &text) override;
  void RunStageTask(const std::string &waitText, const std::function<void()> &task) override;
  void ShowProgress(const std::string &what, int value, int maxValue) override;

private:
  void EndProgressLine();

  std::ostream &fOut;
  std::ostream &fErr;
  bool fShowProgress;
  bool fProgressShown = false;
  std::mutex fLock;
};

} // namespace kelm
