#pragma once
// The dialog's side of an update run: stage lines go to the upper memo, output lines to the
// lower one, long stages run behind a wait window, and messages appear in message boxes.

#include "app/RunFront.h"

#include <functional>
#include <string>

class QPlainTextEdit;
class QWidget;

namespace kelm {

enum class TMessageBoxKind { Message, Error };

// Shows one message box and returns when the user has confirmed it.
using TMessageBoxProc = std::function<void(TMessageBoxKind kind, const std::string &text)>;

// Replaces how the dialog shows its message boxes (tests count them instead of blocking on
// them) and returns the previous replacement. An empty PROC restores the real boxes.
TMessageBoxProc SetMessageBoxProc(TMessageBoxProc proc);

// A plain message box with the application's title.
void ShowMessageBox(const std::string &text, QWidget *parent = nullptr);
// The application's standard error box: the message of an error that ended an action.
void ShowErrorBox(const std::string &text, QWidget *parent = nullptr);

class TDialogFront : public TRunFront {
public:
  using TLineSink = std::function<void(const std::string &line)>;

  // STAGELOG receives the stage lines; OUTPUTSINK the output lines (it must be safe from a
  // worker thread). BOXPARENT centres the message boxes. The widgets are named, not owned.
  TDialogFront(QPlainTextEdit &stageLog, TLineSink outputSink, QWidget *boxParent);

  void ClearStageLines() override;
  void AppendStageLine(const std::string &line) override;
  void AppendOutputLine(const std::string &line) override;
  void ShowMessage(const std::string &text) override;
  // A style-1 wait window over a worker thread; a failed task has been shown by the wait
  // window once and surfaces here as EAbort.
  void RunStageTask(const std::string &waitText, const std::function<void()> &task) override;
  void ProcessMessages() override;

private:
  QPlainTextEdit &fStageLog;
  TLineSink fOutputSink;
  QWidget *fBoxParent;
};

} // namespace kelm
