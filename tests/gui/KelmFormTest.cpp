/*
 * Drives the update dialog offscreen under Qt, with its message box and its wait-error box
 * replaced by recorders, so that tests read what would have been shown. Each test gets a new form
 * whose run procedure simply returns true. Run swaps in the test's own procedure and clicks the
 * update button, and the run has finished by the time the click returns. The tests check the fixed
 * layout, that lines from worker threads reach the right log, that a failing stage task stops the
 * run with one error, and that the form refuses a second run and refuses to close while one is in
 * progress. The last test runs the full update against a scratch database.
 */
#include "app/gui/DialogFront.h"
#include "app/gui/Kelm.h"
#include "app/gui/Wait.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using kelm::TKelmForm;
using kelm::TMessageBoxKind;
using kelm::TRunFront;

// An existing QApplication is reused. Otherwise the offscreen platform is forced, unless the
// environment already names one, so that no display is needed. argc and argv are static because
// QApplication must be able to refer to them for as long as it lives.
QApplication &Application() {
  if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
    return *app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_gui";
  static char *argv[] = {name, nullptr};
  return *new QApplication(argc, argv); // lives as long as the process
}

std::string Text(const QPlainTextEdit *memo) { return memo->toPlainText().toStdString(); }

// The worker test relies on this single pass over pending events to see lines appended from its
// thread in the log.
void DeliverQueuedLines() { QCoreApplication::processEvents(); }

struct TBox {
  TMessageBoxKind Kind;
  std::string Text;
};

// A dialog whose update button runs the test's own procedure; every box is recorded instead
// of shown.
class KelmFormTest : public ::testing::Test {
protected:
  // Each setter returns the procedure it replaces, and that procedure is kept so TearDown can
  // restore it; otherwise later code would call lambdas that capture a destroyed fixture.
  void SetUp() override {
    Application();
    fPreviousBoxProc = kelm::SetMessageBoxProc([this](TMessageBoxKind kind, const std::string &text) {
      fBoxes.push_back({kind, text});
    });
    fPreviousWaitBox = kelm::SetWaitErrorBox([this](const std::string &text) { fTaskErrors.push_back(text); });
    // The default run procedure does nothing and reports success; tests that need work pass their
    // own through Run.
    fForm = std::make_unique<TKelmForm>(kelm::TKelmSettings{}, [](const auto &, TRunFront &) { return true; });
    fForm->show();
  }
  void TearDown() override {
    // The form is destroyed before the procedures are restored, so any box it raises while closing
    // still goes to this fixture's recorders.
    fForm.reset();
    kelm::SetMessageBoxProc(std::move(fPreviousBoxProc));
    kelm::SetWaitErrorBox(std::move(fPreviousWaitBox));
  }

  void Run(kelm::TRunProc run) {
    fForm->SetRunProc(std::move(run));
    fForm->Button1->click();
  }

  std::unique_ptr<TKelmForm> fForm;
  std::vector<TBox> fBoxes;
  std::vector<std::string> fTaskErrors;
  kelm::TMessageBoxProc fPreviousBoxProc;
  kelm::TErrorBoxProc fPreviousWaitBox;
};

TEST_F(KelmFormTest, DialogFrame) {
  EXPECT_EQ(fForm->windowTitle().toStdString(), "Cập nhật máy chủ");
  // min equal to max means the size is fixed at 713 by 377.
  EXPECT_EQ(fForm->size(), QSize(713, 377));
  EXPECT_EQ(fForm->minimumSize(), fForm->maximumSize()) << "the dialog must not be resizable";
  EXPECT_FALSE(fForm->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(fForm->font().families().value(0), "Tahoma");
  EXPECT_EQ(fForm->font().pointSize(), 8);
  const QRect desktop = fForm->screen()->availableGeometry();
  // Window frames may shift the client area by a few pixels.
  const QPoint offset = fForm->geometry().center() - desktop.center();
  EXPECT_LE(std::abs(offset.x()), 8);
  EXPECT_LE(std::abs(offset.y()), 8);
}

TEST_F(KelmFormTest, ControlsInPlace) {
  const struct {
    QWidget *Control;
    QRect Geometry;
  } cases[] = {
      {fForm->mLog2, QRect(0, 0, 713, 153)},    {fForm->mLog, QRect(0, 153, 713, 183)},
      {fForm->Panel1, QRect(0, 336, 713, 41)},  {fForm->Button1, QRect(527, 6, 75, 29)},
      {fForm->Button3, QRect(623, 6, 75, 29)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.Control->geometry(), c.Geometry) << c.Control->objectName().toStdString();
  EXPECT_EQ(fForm->Button1->parentWidget(), fForm->Panel1);
  EXPECT_EQ(fForm->Button3->parentWidget(), fForm->Panel1);
  EXPECT_EQ(fForm->Button1->text().toStdString(), "&Cập nhật");
  EXPECT_EQ(fForm->Button3->text().toStdString(), "Thoát");
  for (const QPlainTextEdit *memo : {fForm->mLog2, fForm->mLog}) {
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  }
}

TEST_F(KelmFormTest, AppDirIsTheProgramFolderAndDefaultsTheWorkFolder) {
  // Default settings leave WorkDir to fall back to the program's folder.
  EXPECT_EQ(fForm->AppDir(), kelm::ExecutableFolder());
  EXPECT_EQ(fForm->Settings().WorkDir, fForm->AppDir());
}

TEST_F(KelmFormTest, OutputLinesFromAWorkerReachTheLowerLogInOrder) {
  // The three lines are appended from a thread other than the one that owns the form; join alone
  // does not put them in the log, the pass after it does.
  std::thread worker([this] {
    for (const char *line : {"psql: một", "psql: hai", "psql: ba"})
      fForm->AppendOutputLine(line);
  });
  worker.join();
  DeliverQueuedLines();
  EXPECT_EQ(Text(fForm->mLog), "psql: một\npsql: hai\npsql: ba");
  EXPECT_EQ(Text(fForm->mLog2), "");
}

TEST_F(KelmFormTest, StageLinesGoToTheUpperLogWhichEachRunClears) {
  // ClearStageLines clears only the upper log, so the output line from before survives.
  fForm->AppendOutputLine("from an earlier run");
  auto &front = fForm->Front();
  front.AppendStageLine("old");
  front.ClearStageLines();
  front.AppendStageLine("Tạo Database Chuan...");
  EXPECT_EQ(Text(fForm->mLog2), "Tạo Database Chuan...");
  EXPECT_EQ(Text(fForm->mLog), "from an earlier run") << "the output log is never cleared";
}

TEST_F(KelmFormTest, StageTaskRunsOnAWorkerAndItsOutputReachesTheLog) {
  // A default-constructed id stands for "not run"; the checks below show that the task ran, and
  // that it ran on a thread other than the test's.
  std::thread::id taskThread;
  bool completed = false;
  Run([&](const auto &, TRunFront &front) {
    front.RunStageTask("Đang thực hiện tạo Database chuan...", [&] {
      taskThread = std::this_thread::get_id();
      front.AppendOutputLine("CREATE DATABASE");
    });
    front.AppendStageLine("Check chuan DB....");
    front.ShowMessage("Đã thực hiện xong!");
    completed = true;
    return true;
  });
  // completed being true right after the click shows that the whole procedure, including the wait
  // for the stage task, ran inside the click.
  EXPECT_TRUE(completed);
  EXPECT_NE(taskThread, std::thread::id());
  EXPECT_NE(taskThread, std::this_thread::get_id());
  EXPECT_EQ(Text(fForm->mLog), "CREATE DATABASE");
  EXPECT_EQ(Text(fForm->mLog2), "Check chuan DB....");
  ASSERT_EQ(fBoxes.size(), 1u);
  EXPECT_EQ(fBoxes[0].Kind, TMessageBoxKind::Message);
  EXPECT_EQ(fBoxes[0].Text, "Đã thực hiện xong!");
}

TEST_F(KelmFormTest, ReportsFromAStageTaskAreShownOnTheUserInterfaceThread) {
  std::thread::id boxThread;
  // This replaces the SetUp recorder for this test only; TearDown still restores the procedure
  // saved before the test.
  kelm::SetMessageBoxProc([&](TMessageBoxKind kind, const std::string &text) {
    boxThread = std::this_thread::get_id();
    fBoxes.push_back({kind, text});
  });
  Run([](const auto &, TRunFront &front) {
    front.RunStageTask("Đang thực hiện...", [&front] {
      front.AppendStageLine("từ worker");
      front.ShowMessage("Loi: connection refused");
    });
    return true;
  });
  EXPECT_EQ(Text(fForm->mLog2), "từ worker");
  ASSERT_EQ(fBoxes.size(), 1u);
  EXPECT_EQ(fBoxes[0].Text, "Loi: connection refused");
  // ShowMessage was called from the worker, yet the box procedure ran on the test's own thread.
  EXPECT_EQ(boxThread, std::this_thread::get_id());
}

TEST_F(KelmFormTest, FailingStageTaskShowsOneErrorAndRunsNoFurtherStage) {
  bool laterStageRan = false;
  Run([&](const auto &, TRunFront &front) {
    front.AppendStageLine("Đang thực hiện Xóa Function Database Ostra...");
    front.RunStageTask("Đang thực hiện Xóa Func Database Ostra...",
                       [] { throw std::runtime_error("function drop_all_func() does not exist"); });
    laterStageRan = true;
    front.AppendStageLine("Đang thực hiện import dữ liệu chuẩn...");
    return true;
  });
  EXPECT_FALSE(laterStageRan);
  // The task's error goes only to the wait-error box, once, and the message box stays empty.
  EXPECT_EQ(fTaskErrors, std::vector<std::string>{"function drop_all_func() does not exist"});
  EXPECT_TRUE(fBoxes.empty()) << "the silent abort must not be shown a second time";
  EXPECT_EQ(Text(fForm->mLog2), "Đang thực hiện Xóa Function Database Ostra...");
  EXPECT_FALSE(fForm->Running());
  EXPECT_TRUE(fForm->Button1->isEnabled());
}

TEST_F(KelmFormTest, ErrorEscapingTheRunGoesToTheErrorBox) {
  // An exception out of the procedure itself, rather than out of a stage task, is shown as an
  // Error box, and the button is enabled again afterwards.
  Run([](const auto &, TRunFront &) -> bool { throw std::runtime_error("Cannot create file /x/chuan.sql"); });
  ASSERT_EQ(fBoxes.size(), 1u);
  EXPECT_EQ(fBoxes[0].Kind, TMessageBoxKind::Error);
  EXPECT_EQ(fBoxes[0].Text, "Cannot create file /x/chuan.sql");
  EXPECT_TRUE(fForm->Button1->isEnabled());
}

TEST_F(KelmFormTest, RunCannotBeReenteredOrClosedWhileInProgress) {
  int runs = 0;
  bool buttonsDisabled = false;
  bool stillOpen = false;
  Run([&](const auto &, TRunFront &front) {
    ++runs;
    // Both buttons are read from inside the run, while it is still in progress.
    buttonsDisabled = !fForm->Button1->isEnabled() && !fForm->Button3->isEnabled();
    // What a user could do while the run lets events through.
    fForm->Button1->click();
    fForm->Button1Click();
    fForm->Button3->click();
    fForm->close();
    // ProcessMessages lets the queued clicks and the close request be handled inside the run; runs
    // staying at 1 and stillOpen being true show that each of them was refused.
    front.ProcessMessages();
    stillOpen = fForm->isVisible();
    return true;
  });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(buttonsDisabled);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(fForm->Button1->isEnabled());
  EXPECT_TRUE(fForm->Button3->isEnabled());

  fForm->Button3->click();
  EXPECT_FALSE(fForm->isVisible()) << "once the run has ended, Thoát closes the dialog";
}

TEST_F(KelmFormTest, CarriedVisualStyle) {
  // qApp is shared by every test in the process, so the style sheet is put back at the end.
  const QString before = qApp->styleSheet();
  ASSERT_TRUE(kelm::ApplyVisualStyle("Aqua Light Slate"));
  EXPECT_TRUE(qApp->styleSheet().contains("QPushButton"));
  EXPECT_TRUE(fBoxes.empty());

  const QString applied = qApp->styleSheet();
  // An unknown style name returns false, raises one Error box, and leaves the style sheet that was
  // applied before.
  EXPECT_FALSE(kelm::ApplyVisualStyle("No Such Style"));
  ASSERT_EQ(fBoxes.size(), 1u);
  EXPECT_EQ(fBoxes[0].Kind, TMessageBoxKind::Error);
  EXPECT_EQ(qApp->styleSheet(), applied) << "a missing style leaves the look as it was";
  qApp->setStyleSheet(before);
}

// The real update through the dialog: psql's lines from the stage workers reach the lower log,
// the stage lines the upper one, and the run ends with its one message.
TEST_F(KelmFormTest, UpdateButtonRunsTheWholeUpdate) {
  KELM_REQUIRE_SERVER();
  namespace fs = std::filesystem;
  testsupport::ScratchDatabase target("varnok");
  target.Exec(testsupport::ReadFile(std::string(KELM_SOURCE_DIR) + "/app/resources/sample/varnok.sql"));
  // The process id in the folder name keeps concurrent test processes apart.
  const fs::path workDir = fs::temp_directory_path() / ("kelm dialog " + std::to_string(getpid()));
  fs::create_directories(workDir);

  kelm::TKelmSettings settings = kelm::TKelmSettings::Defaults();
  // PGPORT, when set, overrides the default port, so the run reaches the same server as the
  // scratch database.
  if (const char *port = std::getenv("PGPORT"))
    settings.Port = port;
  settings.ReferenceDb = "kt_dialog_chuan_" + std::to_string(getpid());
  settings.TargetDb = target.Name();
  settings.WorkDir = kelm::WithTrailingSlash(workDir.string());
  settings.PsqlPath = settings.FindPsql();
  // A shared_ptr built from nullptr with a deleter still calls the deleter on destruction, so the
  // reference database and the folder are removed however the test ends. form is declared later,
  // so it is destroyed before this cleanup runs.
  const std::shared_ptr<void> cleanup(nullptr, [&](void *) {
    testsupport::ExecOnMaintenance("DROP DATABASE IF EXISTS \"" + settings.ReferenceDb + "\" WITH (FORCE)");
    std::error_code ignored;
    fs::remove_all(workDir, ignored);
  });
  TKelmForm form(settings);
  form.show();
  // The window keeps handling events while the schema stage extracts and compares.
  int ticksWhileComparing = 0;
  QTimer ticker;
  // A tick counts only while the upper log ends with the 18-character check-stage line and the
  // lower log has no "Compare.." yet. Ticks arrive only if the event loop keeps running during the
  // click.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const std::string stages = Text(form.mLog2);
    if (stages.size() >= 18 && stages.compare(stages.size() - 18, 18, "Check chuan DB....") == 0 &&
        Text(form.mLog).find("Compare..") == std::string::npos)
      ++ticksWhileComparing;
  });
  ticker.start(5);
  // The click returns only when the whole update has finished; ticks are counted during that time.
  form.Button1->click();
  ticker.stop();
  EXPECT_GT(ticksWhileComparing, 0);

  EXPECT_TRUE(fTaskErrors.empty()) << ::testing::PrintToString(fTaskErrors);
  ASSERT_EQ(fBoxes.size(), 1u);
  EXPECT_EQ(fBoxes[0].Text, "Đã thực hiện xong!");
  // Six stage lines in this order, each a separate line of the upper log.
  EXPECT_EQ(Text(form.mLog2), "Tạo Database Chuan...\nCheck chuan DB....\n"
                              "Đang thực hiện Xóa Function Database Ostra...\n"
                              "Đang thực hiện import dữ liệu chuẩn...\nTạo Function....\n"
                              "Cập nhật danh mục chuẩn...");
  const std::string output = Text(form.mLog);
  EXPECT_NE(output.find("Compare.."), std::string::npos) << output;
  EXPECT_NE(output.find("CREATE FUNCTION"), std::string::npos) << "psql's own lines: " << output;
  // The run leaves khac.sql in the work folder.
  EXPECT_TRUE(fs::exists(workDir / "khac.sql"));
}

} // namespace
