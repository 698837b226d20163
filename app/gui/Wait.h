#pragma once
// The wait window: runs one task on a worker thread while a small modal window shows what is
// going on. The caller's code does not go on until the task has ended and the window has
// closed, yet the application keeps handling its events (painting, the indicator, requests
// from the worker) meanwhile.
//
//   auto wait = TWait::Create("Đang thực hiện...", 1);
//   TWait::Start1(std::move(wait), [&] { ... });   // throws EAbort when the task failed
//
// A failing task is shown once in the error box and then surfaces in the caller as the
// silent abort (EAbort), which callers end their run on without a further message.

#include "app/RunFront.h"
#include "app/gui/PhWait1.h"
#include "app/gui/PhWait2.h"
#include "app/gui/PhWait3.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace kelm {

// A task: a parameterless procedure, usually a closure over its creator's variables.
using TWaitProc = std::function<void()>;

// Shows a failed task's message to the user; called on the user-interface thread.
using TErrorBoxProc = std::function<void(const std::string &message)>;

// Replaces the error box that failed tasks are shown in and returns the previous one. An
// empty BOX restores the standard one (a critical message box).
TErrorBoxProc SetWaitErrorBox(TErrorBoxProc box);

// The worker of one start as other parties see it: it carries a termination request that a
// long task may poll (none of the update run's tasks does).
class TWaitThread {
public:
  void Terminate() { fTerminated = true; }
  bool Terminated() const { return fTerminated; }

private:
  std::atomic<bool> fTerminated{false};
};

// The worker most recently started by any waiter, or none.
std::shared_ptr<TWaitThread> CurrentWaitThread();

// Title of every waiter's message window.
inline constexpr const char *WaitMessageWindowText = "MyWait";

// A waiter's hidden message window: an in-process endpoint that other parts of the program
// find by its title. Its one request asks CurrentWaitThread to terminate.
class TWaitMessageWindow {
public:
  explicit TWaitMessageWindow(std::string text);
  ~TWaitMessageWindow();
  TWaitMessageWindow(const TWaitMessageWindow &) = delete;
  TWaitMessageWindow &operator=(const TWaitMessageWindow &) = delete;

  const std::string &Text() const { return fText; }
  // Handles the termination request.
  void CopyData() const;

private:
  std::string fText;
};

// Sends the termination request to the newest message window titled WINDOWTEXT; safe from any
// thread. Returns false when no such window exists.
bool SendCopyData(const std::string &windowText = WaitMessageWindowText);

class TWait {
public:
  // Builds the message window and, by STYLE (1, 2 or 3), one wait window showing CONTENT;
  // any other style builds no window. Must be called on the user-interface thread.
  static std::unique_ptr<TWait> Create(const std::string &Content, int Style);

  // Closes and releases the windows and the message window.
  ~TWait();
  TWait(const TWait &) = delete;
  TWait &operator=(const TWait &) = delete;

  // Caption of window 1, empty without one.
  std::string Content() const;
  // Set the caption of window 1 (SetContent) or 3 (SetContent3); callable from any thread: a
  // worker waits until the user-interface thread has done it.
  void SetContent(const std::string &Content);
  void SetContent3(const std::string &Content);

  // Run PROCESS on a new worker thread while window 1 (Start1) or 2 (Start2) is shown modally.
  // The waiter is handed over and destroyed by the worker's final request, which closes the
  // window; the call returns when both have ended. Throws EAbort when PROCESS failed.
  static void Start1(std::unique_ptr<TWait> Wait, TWaitProc Process);
  static void Start2(std::unique_ptr<TWait> Wait, TWaitProc Process);
  // Shows window 2 for half a second.
  static void Start3(std::unique_ptr<TWait> Wait);
  // Runs three procedures one after the other behind window 3; the first failure ends it.
  static void Start6(std::unique_ptr<TWait> Wait, TWaitProc Process1, TWaitProc Process2, TWaitProc Process3);

  TFrmPhWait1 *WaitForm1() const { return FWaitForm1.get(); }
  TFrmPhWait2 *WaitForm2() const { return FWaitForm2.get(); }
  TFrmPhWait3 *WaitForm3() const { return FWaitForm3.get(); }

private:
  TWait() = default;

  // Shows WINDOW (if any) application-modal, runs PROCESS on a worker and waits in a local
  // event loop until the worker's final request has destroyed the waiter.
  static void RunModal(std::unique_ptr<TWait> wait, QWidget *window, TWaitProc process);

  std::unique_ptr<TWaitMessageWindow> FWindowHandle;
  std::unique_ptr<TFrmPhWait1> FWaitForm1;
  std::unique_ptr<TFrmPhWait2> FWaitForm2;
  std::unique_ptr<TFrmPhWait3> FWaitForm3;
};

} // namespace kelm
