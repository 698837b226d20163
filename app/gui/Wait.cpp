#include "app/gui/Wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelm {

namespace {

// A caption wider than this (plus the room of the indicator) widens windows 1 and 3.
constexpr int WidenThreshold = 340;
constexpr int CaptionMargin = 130;
// Window 2 is sized to its message plus this margin, 30 pixels high.
constexpr int MessageMargin = 120;
constexpr int MessageHeight = 30;

std::mutex gStateMutex;
TErrorBoxProc gErrorBox;
std::shared_ptr<TWaitThread> gCurrentWaitThread;
// Message windows by age; guarded by their own lock, taken before gStateMutex.
std::mutex gWindowsMutex;
std::vector<const TWaitMessageWindow *> gMessageWindows;

void StandardErrorBox(const std::string &message) {
  QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), QString::fromStdString(message));
}

TErrorBoxProc ErrorBox() {
  std::lock_guard lock(gStateMutex);
  return gErrorBox ? gErrorBox : TErrorBoxProc(StandardErrorBox);
}

void SetCurrentWaitThread(std::shared_ptr<TWaitThread> thread) {
  std::lock_guard lock(gStateMutex);
  gCurrentWaitThread = std::move(thread);
}

bool OnGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

void RequireGuiThread() {
  if (!OnGuiThread())
    throw std::logic_error("wait windows need a running application and its user-interface thread");
}

// Runs ACTION on the thread of CONTEXT; a caller on another thread waits until it is done.
void RunOnThreadOf(QObject &context, const std::function<void()> &action) {
  if (QThread::currentThread() == context.thread())
    action();
  else
    QMetaObject::invokeMethod(&context, [&action] { action(); }, Qt::BlockingQueuedConnection);
}

// Shows MESSAGE in the error box on the user-interface thread and waits until it is confirmed.
void ShowTaskError(QObject &guiContext, const std::string &message) {
  RunOnThreadOf(guiContext, [&message] {
    try {
      ErrorBox()(message);
    } catch (...) {
      // An error box that fails itself must not take the event loop down with it.
    }
  });
}

// Runs PROCESS on the worker. Returns false when it failed; the failure has then been shown
// once, except for the silent abort, which means it was shown already.
bool RunTask(const TWaitProc &process, QObject &guiContext) {
  try {
    if (process)
      process();
    return true;
  } catch (const EAbort &) {
    return false;
  } catch (const std::exception &error) {
    ShowTaskError(guiContext, error.what());
    return false;
  } catch (...) {
    // Whatever the task threw, the run must not go on as if it had succeeded.
    ShowTaskError(guiContext, "Unknown error");
    return false;
  }
}

template <typename Form> void WidenToCaption(Form &form) {
  const int width = form.CaptionWidth();
  if (width + CaptionMargin > WidenThreshold) {
    form.resize(width + CaptionMargin, form.height());
    CenterOnScreen(form);
  }
}

// Window 2 lies over the application's main window, as wide as its message there.
void PlaceOverMainWindow(TFrmPhWait2 &form, const std::string &content) {
  const QWidget *mainWindow = QApplication::activeWindow();
  const QFontMetrics metrics = mainWindow ? mainWindow->fontMetrics() : QFontMetrics(QApplication::font());
  form.resize(metrics.horizontalAdvance(QString::fromStdString(content)) + MessageMargin, MessageHeight);
  if (mainWindow)
    form.move(mainWindow->pos());
  else
    CenterOnScreen(form);
}

} // namespace

TErrorBoxProc SetWaitErrorBox(TErrorBoxProc box) {
  std::lock_guard lock(gStateMutex);
  return std::exchange(gErrorBox, std::move(box));
}

std::shared_ptr<TWaitThread> CurrentWaitThread() {
  std::lock_guard lock(gStateMutex);
  return gCurrentWaitThread;
}

TWaitMessageWindow::TWaitMessageWindow(std::string text) : fText(std::move(text)) {
  std::lock_guard lock(gWindowsMutex);
  gMessageWindows.push_back(this);
}

TWaitMessageWindow::~TWaitMessageWindow() {
  std::lock_guard lock(gWindowsMutex);
  std::erase(gMessageWindows, this);
}

void TWaitMessageWindow::CopyData() const {
  if (auto thread = CurrentWaitThread())
    thread->Terminate();
}

bool SendCopyData(const std::string &windowText) {
  // The window is handled under the registry's lock, so it cannot go away meanwhile.
  std::lock_guard lock(gWindowsMutex);
  const auto found = std::find_if(gMessageWindows.rbegin(), gMessageWindows.rend(),
                                  [&](const TWaitMessageWindow *window) { return window->Text() == windowText; });
  if (found == gMessageWindows.rend())
    return false;
  (*found)->CopyData();
  return true;
}

std::unique_ptr<TWait> TWait::Create(const std::string &Content, int Style) {
  RequireGuiThread();
  std::unique_ptr<TWait> wait(new TWait());
  wait->FWindowHandle = std::make_unique<TWaitMessageWindow>(WaitMessageWindowText);
  switch (Style) {
  case 1:
    wait->FWaitForm1 = std::make_unique<TFrmPhWait1>();
    wait->SetContent(Content);
    WidenToCaption(*wait->FWaitForm1);
    break;
  case 2:
    wait->FWaitForm2 = std::make_unique<TFrmPhWait2>();
    wait->FWaitForm2->SetCaption(Content);
    PlaceOverMainWindow(*wait->FWaitForm2, Content);
    break;
  case 3:
    wait->FWaitForm3 = std::make_unique<TFrmPhWait3>();
    wait->SetContent3(Content);
    WidenToCaption(*wait->FWaitForm3);
    break;
  default:
    break;
  }
  return wait;
}

TWait::~TWait() = default;

std::string TWait::Content() const {
  if (!FWaitForm1)
    return {};
  std::string caption;
  RunOnThreadOf(*FWaitForm1, [&] { caption = FWaitForm1->Caption(); });
  return caption;
}

void TWait::SetContent(const std::string &Content) {
  if (FWaitForm1)
    RunOnThreadOf(*FWaitForm1, [&] { FWaitForm1->SetCaption(Content); });
}

void TWait::SetContent3(const std::string &Content) {
  if (FWaitForm3)
    RunOnThreadOf(*FWaitForm3, [&] { FWaitForm3->SetCaption(Content); });
}

void TWait::Start1(std::unique_ptr<TWait> Wait, TWaitProc Process) {
  QWidget *window = Wait ? Wait->FWaitForm1.get() : nullptr;
  RunModal(std::move(Wait), window, std::move(Process));
}

void TWait::Start2(std::unique_ptr<TWait> Wait, TWaitProc Process) {
  QWidget *window = Wait ? Wait->FWaitForm2.get() : nullptr;
  RunModal(std::move(Wait), window, std::move(Process));
}

void TWait::Start3(std::unique_ptr<TWait> Wait) {
  QWidget *window = Wait ? Wait->FWaitForm2.get() : nullptr;
  RunModal(std::move(Wait), window, [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); });
}

void TWait::Start6(std::unique_ptr<TWait> Wait, TWaitProc Process1, TWaitProc Process2, TWaitProc Process3) {
  QWidget *window = Wait ? Wait->FWaitForm3.get() : nullptr;
  RunModal(std::move(Wait), window, [=] {
    for (const auto &process : {Process1, Process2, Process3})
      if (process)
        process();
  });
}

void TWait::RunModal(std::unique_ptr<TWait> wait, QWidget *window, TWaitProc process) {
  RequireGuiThread();
  SetCurrentWaitThread(std::make_shared<TWaitThread>());

  QEventLoop loop;
  bool failed = false; // written by the worker before its final request, read after the loop
  if (window) {
    // Only the worker's final request ends the wait: the window offers no way to close it.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
  }

  std::thread worker([&] {
    failed = !RunTask(process, loop);
    // The final request: on the user-interface thread, release the task (its captures may
    // belong to that thread), destroy the waiter, which closes its window, and end the loop.
    QMetaObject::invokeMethod(
        &loop,
        [&] {
          process = nullptr;
          wait.reset();
          loop.quit();
        },
        Qt::BlockingQueuedConnection);
  });
  loop.exec();
  worker.join(); // it has nothing left to do but return
  if (failed)
    throw EAbort();
}

} // namespace kelm
