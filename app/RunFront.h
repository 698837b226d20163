#pragma once
// What an update run needs of its front end. The dialog and the command line each
// implement it, so both show the same stage lines and psql output.

#include <exception>
#include <functional>
#include <string>

namespace kelm {

// The silent abort: a failure that has already been shown to the user and ends the run
// without a further message.
class EAbort : public std::exception {
public:
  const char *what() const noexcept override { return "Operation aborted"; }
};

class TRunFront {
public:
  virtual ~TRunFront() = default;

  // The stage log (the dialog's upper memo).
  virtual void ClearStageLines() = 0;
  virtual void AppendStageLine(const std::string &line) = 0;

  // The output log (the dialog's lower memo): psql's lines and "Compare..".
  // May be called from a stage task's worker thread.
  virtual void AppendOutputLine(const std::string &line) = 0;

  // A message the user must see (a message box in the dialog).
  virtual void ShowMessage(const std::string &text) = 0;
  // A warning or error the user must see; the dialog shows it like any message.
  virtual void ShowError(const std::string &text) { ShowMessage(text); }

  // Runs TASK as one stage behind a wait text and returns when it has ended. A failure
  // is shown to the user once, then EAbort is thrown.
  virtual void RunStageTask(const std::string &waitText, const std::function<void()> &task) = 0;

  // Extraction progress (VALUE of MAX_VALUE), for fronts that show it. Called from the
  // extraction threads, one per database, at the same time.
  virtual void ShowProgress(const std::string &what, int value, int maxValue) {}

  // Lets the front handle pending events during long work on its own thread.
  virtual void ProcessMessages() {}
};

} // namespace kelm
