#include "app/gui/DialogFront.h"

#include "app/gui/Wait.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QThread>

#include <mutex>
#include <utility>

namespace kelm {

namespace {

std::mutex gBoxMutex;
TMessageBoxProc gBoxProc;

TMessageBoxProc CurrentBoxProc() {
  std::lock_guard lock(gBoxMutex);
  return gBoxProc;
}

bool OnGuiThread() {
  const auto *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Runs ACTION on the user-interface thread; a worker waits until it is done. Widgets may only
// be touched there, and a stage task may report while the user-interface thread sits in the
// wait window's event loop.
void OnGuiThreadDo(const std::function<void()> &action) {
  if (OnGuiThread() || !QCoreApplication::instance())
    action();
  else
    QMetaObject::invokeMethod(QCoreApplication::instance(), action, Qt::BlockingQueuedConnection);
}

void ShowBox(TMessageBoxKind kind, const std::string &text, QWidget *parent) {
  OnGuiThreadDo([&] {
    if (auto proc = CurrentBoxProc()) {
      proc(kind, text);
      return;
    }
    const QString title = QGuiApplication::applicationDisplayName();
    const QString message = QString::fromStdString(text);
    if (kind == TMessageBoxKind::Error)
      QMessageBox::critical(parent, title, message);
    else
      QMessageBox::information(parent, title, message);
  });
}

} // namespace

TMessageBoxProc SetMessageBoxProc(TMessageBoxProc proc) {
  std::lock_guard lock(gBoxMutex);
  return std::exchange(gBoxProc, std::move(proc));
}

void ShowMessageBox(const std::string &text, QWidget *parent) { ShowBox(TMessageBoxKind::Message, text, parent); }

void ShowErrorBox(const std::string &text, QWidget *parent) { ShowBox(TMessageBoxKind::Error, text, parent); }

TDialogFront::TDialogFront(QPlainTextEdit &stageLog, TLineSink outputSink, QWidget *boxParent)
    : fStageLog(stageLog), fOutputSink(std::move(outputSink)), fBoxParent(boxParent) {}

void TDialogFront::ClearStageLines() {
  OnGuiThreadDo([this] { fStageLog.clear(); });
}

void TDialogFront::AppendStageLine(const std::string &line) {
  OnGuiThreadDo([&] { fStageLog.appendPlainText(QString::fromStdString(line)); });
  // The stage line should be on screen before the stage's work starts.
  ProcessMessages();
}

void TDialogFront::AppendOutputLine(const std::string &line) {
  if (fOutputSink)
    fOutputSink(line);
}

void TDialogFront::ShowMessage(const std::string &text) { ShowMessageBox(text, fBoxParent); }

void TDialogFront::RunStageTask(const std::string &waitText, const std::function<void()> &task) {
  TWait::Start1(TWait::Create(waitText, 1), task);
}

void TDialogFront::ProcessMessages() {
  // Only the user-interface thread has events of the dialog to handle.
  if (OnGuiThread())
    QCoreApplication::processEvents();
}

} // namespace kelm
