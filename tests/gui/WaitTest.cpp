/*
 * Tests the waiting-window helper. TWait::Create builds one of three window styles from a caption
 * and a style number. The Start functions take ownership of the waiter, run a task on another
 * thread while its window is shown, and destroy the waiter and window before returning. The
 * fixture swaps the error-box hook for one that records messages, so task failures are checked as
 * recorded text rather than dialogs. GUI state is read from the task thread through OnGui, and
 * every test shares the single QApplication that App creates once per process.
 */
#include "app/gui/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using kelm::TWait;

QApplication &App() {
  // The static pointer is set once, by the first call, and every later call returns the same
  // object.
  static QApplication *app = []() -> QApplication * {
    // Other suites of this executable may have made the one application object already.
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
      return existing;
    // Uses the offscreen platform so the tests run without a display, unless the environment has
    // already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for its whole life, so they must be statics
    // rather than locals of the lambda.
    static int argc = 1;
    static char name[] = "test_gui";
    static char *argv[] = {name, nullptr};
    return new QApplication(argc, argv); // lives as long as the process
  }();
  return *app;
}

// Runs ACTION on the user-interface thread from a task and waits for it.
template <typename Action> void OnGui(Action action) {
  // The calling thread blocks until the user-interface thread's event loop has run the action.
  // Calling this from the user-interface thread itself would deadlock, so only task code calls it.
  QMetaObject::invokeMethod(&App(), action, Qt::BlockingQueuedConnection);
}

// Sixty wide letters make the caption wider than 210 pixels, which the widening test asserts
// before it checks the size.
const std::string LongText(60, 'W');

class WaitTest : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    // The recording lambda captures this, so TearDown must put the previous hook back before the
    // fixture and its vector are destroyed.
    fPreviousBox = kelm::SetWaitErrorBox([this](const std::string &message) { fBoxes.push_back(message); });
  }
  void TearDown() override { kelm::SetWaitErrorBox(fPreviousBox); }

  // Messages recorded by the error-box hook, in order, for the current test only.
  std::vector<std::string> fBoxes;
  kelm::TErrorBoxProc fPreviousBox;
};

TEST_F(WaitTest, Style1Window) {
  auto wait = TWait::Create("Đang thực hiện tạo Database chuan...", 1);
  const auto *form = wait->WaitForm1();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(wait->WaitForm2(), nullptr);
  EXPECT_EQ(wait->WaitForm3(), nullptr);
  EXPECT_EQ(wait->Content(), "Đang thực hiện tạo Database chuan...");
  EXPECT_EQ(form->lblContent->pos(), QPoint(120, 28));
  EXPECT_EQ(form->lblContent->font().pixelSize(), 19);
  EXPECT_EQ(form->lblContent->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(form->ActivityIndicator1->geometry(), QRect(28, 17, 48, 48));
  EXPECT_TRUE(form->ActivityIndicator1->Animate());
  EXPECT_EQ(form->ActivityIndicator1->FrameDelay(), 40);
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(form->isVisible());
}

// Style 2 sizes itself from the caption: height 30, width equal to the caption's text advance in
// the application font plus 120.
TEST_F(WaitTest, Style2Window) {
  auto wait = TWait::Create("Xin chờ", 2);
  auto *form = wait->WaitForm2();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(wait->WaitForm1(), nullptr);
  EXPECT_EQ(form->Caption(), "Xin chờ");
  EXPECT_EQ(form->height(), 30);
  EXPECT_EQ(form->width(), QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromUtf8("Xin chờ")) + 120);
  // Child geometry is only laid out once the window is shown, so the label rectangle is checked
  // after show().
  form->show(); // lays the window out
  EXPECT_EQ(form->AMessage->geometry(), form->rect());
  EXPECT_TRUE(form->AMessage->font().bold());
  EXPECT_EQ(form->AMessage->font().pixelSize(), 16);
  EXPECT_EQ(form->AMessage->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(wait->Content(), ""); // there is no window 1
}

TEST_F(WaitTest, Style3Window) {
  auto wait = TWait::Create("x", 3);
  const auto *form = wait->WaitForm3();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->size(), QSize(266, 35));
  EXPECT_EQ(form->Caption(), "x");
  EXPECT_EQ(form->lblContent->pos(), QPoint(72, 2));
  EXPECT_EQ(form->lblContent->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(form->ActivityIndicator1->geometry(), QRect(20, 0, 32, 32));
  EXPECT_TRUE(form->ActivityIndicator1->Animate());
}

// Only style numbers 1 to 3 build a window; 4 gives a waiter with none.
TEST_F(WaitTest, OtherStyleBuildsNoWindow) {
  auto wait = TWait::Create("x", 4);
  EXPECT_EQ(wait->WaitForm1(), nullptr);
  EXPECT_EQ(wait->WaitForm2(), nullptr);
  EXPECT_EQ(wait->WaitForm3(), nullptr);
}

// Captions up to 210 pixels wide keep the design sizes: 340 by 90 for style 1 and 266 by 35 for
// style 3.
TEST_F(WaitTest, ShortCaptionKeepsTheDesignWidth) {
  EXPECT_EQ(TWait::Create("ok", 1)->WaitForm1()->size(), QSize(340, 90));
  EXPECT_EQ(TWait::Create("ok", 3)->WaitForm3()->size(), QSize(266, 35));
}

// Past 210 pixels the width becomes the caption width plus 130 and the height stays fixed. A
// 300-pixel caption, for example, gives 430 by 90 in style 1.
TEST_F(WaitTest, WideCaptionWidensTheWindow) {
  auto wait1 = TWait::Create(LongText, 1);
  const int width1 = wait1->WaitForm1()->CaptionWidth();
  ASSERT_GT(width1, 210);
  EXPECT_EQ(wait1->WaitForm1()->size(), QSize(width1 + 130, 90));

  auto wait3 = TWait::Create(LongText, 3);
  const int width3 = wait3->WaitForm3()->CaptionWidth();
  ASSERT_GT(width3, 210);
  EXPECT_EQ(wait3->WaitForm3()->size(), QSize(width3 + 130, 35));
}

TEST_F(WaitTest, TaskThatEndsAtOnceShowsAndClosesTheWindow) {
  auto wait = TWait::Create("x", 1);
  // QPointer turns null when the widget is deleted, so the test can see that the window was
  // destroyed after ownership moved into Start1.
  QPointer<QWidget> form = wait->WaitForm1();
  bool visibleDuringTask = false;
  std::thread::id taskThread;
  TWait::Start1(std::move(wait), [&] {
    taskThread = std::this_thread::get_id();
    // Visibility and modality are read on the user-interface thread while the task is still
    // running.
    OnGui([&] { visibleDuringTask = form && form->isVisible() && form->isModal(); });
  });
  EXPECT_TRUE(visibleDuringTask);
  EXPECT_NE(taskThread, std::this_thread::get_id());
  EXPECT_TRUE(form.isNull()) << "the waiter and its window are destroyed by the end of the start";
  EXPECT_TRUE(fBoxes.empty());
}

// One failure scenario: name becomes the test name, task is what the worker runs, and boxes lists
// the messages the hook must record.
struct FailureCase {
  const char *name;
  std::function<void()> task;
  std::vector<std::string> boxes;
};

class WaitFailureTest : public WaitTest, public ::testing::WithParamInterface<FailureCase> {};

// Any failure of the task leaves Start1 by throwing EAbort. A std::exception shows its message
// once, any other thrown value shows "Unknown error", and an EAbort thrown by the task shows
// nothing.
TEST_P(WaitFailureTest, FailureIsShownOnceThenSilentAbort) {
  auto wait = TWait::Create("x", 1);
  QPointer<QWidget> form = wait->WaitForm1();
  bool codeAfterStartRan = false;
  EXPECT_THROW(
      {
        TWait::Start1(std::move(wait), GetParam().task);
        codeAfterStartRan = true;
      },
      kelm::EAbort);
  EXPECT_FALSE(codeAfterStartRan);
  EXPECT_EQ(fBoxes, GetParam().boxes);
  EXPECT_TRUE(form.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, WaitFailureTest,
    ::testing::Values(FailureCase{"Error", [] { throw std::runtime_error("boom"); }, {"boom"}},
                      FailureCase{"NonStandardError", [] { throw 42; }, {"Unknown error"}},
                      FailureCase{"AlreadyShownAbort", [] { throw kelm::EAbort(); }, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// SetContent is called on the worker thread; the new text must be readable there at once and must
// already be on window 1's label when the GUI thread next runs.
TEST_F(WaitTest, SetContentFromTheWorker) {
  auto wait = TWait::Create("first", 1);
  TWait *waiter = wait.get();
  std::string seenByWorker, seenByGui;
  TWait::Start1(std::move(wait), [&] {
    waiter->SetContent("second");
    seenByWorker = waiter->Content();
    OnGui([&] { seenByGui = waiter->WaitForm1()->lblContent->text().toStdString(); });
  });
  EXPECT_EQ(seenByWorker, "second");
  EXPECT_EQ(seenByGui, "second");
}

TEST_F(WaitTest, SetContent3FromTheWorkerOfStart6) {
  auto wait = TWait::Create("first", 3);
  TWait *waiter = wait.get();
  std::vector<std::string> captions;
  auto step = [&](const std::string &caption) {
    // caption is copied because the step parameter ends when step returns. waiter and captions are
    // the test's own locals and outlive Start6, so references are enough.
    return [&, caption] {
      waiter->SetContent3(caption);
      OnGui([&] { captions.push_back(waiter->WaitForm3()->Caption()); });
    };
  };
  // Start6 runs the three steps in order, so the captions are expected to come back in that same
  // order.
  TWait::Start6(std::move(wait), step("one"), step("two"), step("three"));
  EXPECT_EQ(captions, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(WaitTest, ApplicationStaysResponsiveDuringTheTask) {
  std::atomic<bool> timerFired{false};
  auto wait = TWait::Create("x", 1);
  TWait::Start1(std::move(wait), [&] {
    // The timer has to be created on the user-interface thread. The worker then spins until it
    // fires, so this test would hang if the event loop stopped running during the task.
    QMetaObject::invokeMethod(&App(), [&] { QTimer::singleShot(0, [&] { timerFired = true; }); });
    while (!timerFired)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  EXPECT_TRUE(timerFired);
}

// A "MyWait" message reaches the active waiter and sets Terminated on the current worker, but the
// task is not stopped and still runs to its end. Once Start1 returns, nothing receives the
// message.
TEST_F(WaitTest, MyWaitRequestTerminatesOnlyTheCurrentWorker) {
  bool terminatedBefore = true, delivered = false, terminatedAfter = false;
  bool ranToTheEnd = false;
  auto wait = TWait::Create("x", 1);
  TWait::Start1(std::move(wait), [&] {
    terminatedBefore = kelm::CurrentWaitThread()->Terminated();
    delivered = kelm::SendCopyData("MyWait");
    terminatedAfter = kelm::CurrentWaitThread()->Terminated();
    ranToTheEnd = true;
  });
  EXPECT_FALSE(terminatedBefore);
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(terminatedAfter);
  EXPECT_TRUE(ranToTheEnd);
  EXPECT_TRUE(fBoxes.empty());
  EXPECT_FALSE(kelm::SendCopyData("MyWait")) << "no waiter is left to receive it";
  EXPECT_FALSE(kelm::SendCopyData("OtherWindow"));
}

// Start3 takes a style-2 waiter, shows its window and returns with the waiter and window
// destroyed.
TEST_F(WaitTest, Start3ShowsWindow2AndReturns) {
  auto wait = TWait::Create("Xin chờ", 2);
  QPointer<QWidget> form = wait->WaitForm2();
  TWait::Start3(std::move(wait));
  EXPECT_TRUE(form.isNull());
}

// Start2 is given a style-1 waiter, which has no window of the kind Start2 shows, and the task
// must still run.
TEST_F(WaitTest, StartWithoutItsWindowStillRunsTheTask) {
  bool ran = false;
  TWait::Start2(TWait::Create("x", 1), [&] { ran = true; });
  EXPECT_TRUE(ran);
}

} // namespace
