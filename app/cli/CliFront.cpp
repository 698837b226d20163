/*
 * Sends stage lines, output and messages to the out stream and errors to the err stream, with an
 * optional progress counter redrawn in place on err. One mutex serialises every write. Each writer
 * first ends a pending counter line, so new text starts on its own line.
 */
#include "app/cli/CliFront.h"

#include <ostream>

namespace kelm {

TCliFront::TCliFront(std::ostream &out, std::ostream &err, bool showProgress)
    : fOut(out), fErr(err), fShowProgress(showProgress) {}

// Called only with fLock held. It writes the newline that the carriage-return counter never
// writes.
void TCliFront::EndProgressLine() {
  if (fProgressShown) {
    fErr << "\n";
    fProgressShown = false;
  }
}

void TCliFront::AppendStageLine(const std::string &line) {
  std::lock_guard lock(fLock);
  EndProgressLine();
  fOut << line << std::endl;
}

void TCliFront::AppendOutputLine(const std::string &line) {
  std::lock_guard lock(fLock);
  EndProgressLine();
  fOut << line << std::endl;
}

void TCliFront::ShowMessage(const std::string &text) {
  std::lock_guard lock(fLock);
  EndProgressLine();
  fOut << text << std::endl;
}

void TCliFront::ShowError(const std::string &text) {
  std::lock_guard lock(fLock);
  EndProgressLine();
  fErr << text << std::endl;
}

// Runs the task on the calling thread. Any other exception is printed once and becomes EAbort, so
// callers know it has already been reported.
void TCliFront::RunStageTask(const std::string &waitText, const std::function<void()> &task) {
  try {
    task();
  } catch (const EAbort &) {
    throw;
  } catch (const std::exception &e) {
    ShowError(std::string("Error: ") + e.what());
    throw EAbort();
  }
}

void TCliFront::ShowProgress(const std::string &what, int value, int maxValue) {
  if (!fShowProgress)
    return;
  std::lock_guard lock(fLock);
  // "\r" returns to the start of the line, so each call overwrites the previous count.
  fErr << "\r" << what << " " << value << "/" << maxValue << std::flush;
  fProgressShown = true;
}

} // namespace kelm
