#pragma once
// The update dialog: two logs and one button that runs the whole update.

#include "app/RunFront.h"
#include "app/Settings.h"
#include "app/UpdateRun.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCloseEvent;
class QKeyEvent;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kelm {

class TDialogFront;

// Runs one update with SETTINGS through FRONT; true when every stage completed.
using TRunProc = std::function<bool(const TKelmSettings &settings, TRunFront &front)>;

// The real update run.
inline bool RunUpdate(const TKelmSettings &settings, TRunFront &front) {
  TUpdateRun run(settings, front);
  return run.Execute();
}

// Name of the visual style the program carries.
inline constexpr const char *VisualStyleName = "Aqua Light Slate";

// Applies the carried style sheet STYLENAME to the application. When the program does not
// carry it, an error box says so and the default look stays; returns false then.
bool ApplyVisualStyle(const std::string &styleName = VisualStyleName);

class TKelmForm : public QDialog {
public:
  static constexpr int DesignClientWidth = 713;
  static constexpr int DesignClientHeight = 377;

  // RUN is what the update button starts; tests put their own in place of the real run.
  explicit TKelmForm(TKelmSettings settings = TKelmSettings::Defaults(), TRunProc run = RunUpdate,
                     QWidget *parent = nullptr);
  ~TKelmForm() override;

  // Runs one update; ignored while one is in progress.
  void Button1Click();
  // Closes the dialog, which ends the program (unless an update is in progress).
  void Button3Click();
  // Appends LINE to mLog. Safe from any thread: a worker's line is handed to the
  // user-interface thread.
  void AppendOutputLine(const std::string &line);

  bool Running() const { return fRunning; }
  const std::string &AppDir() const { return FAppDir; }
  const TKelmSettings &Settings() const { return fSettings; }
  TRunFront &Front();
  void SetRunProc(TRunProc run) { fRun = std::move(run); }

  // Child widgets, owned by the dialog through Qt's parent chain.
  QPlainTextEdit *mLog2 = nullptr;
  QPlainTextEdit *mLog = nullptr;
  QWidget *Panel1 = nullptr;
  QPushButton *Button1 = nullptr;
  QPushButton *Button3 = nullptr;

protected:
  // A close while an update runs is ignored: the run still uses the dialog.
  void closeEvent(QCloseEvent *event) override;
  // The dialog has no cancel button: Escape does not close it.
  void keyPressEvent(QKeyEvent *event) override;

private:
  void FormCreate();
  void BuildControls();
  void CenterOnScreen();
  void SetRunning(bool running);

  std::string FAppDir;
  TKelmSettings fSettings;
  TRunProc fRun;
  std::unique_ptr<TDialogFront> fFront;
  bool fRunning = false;
};

} // namespace kelm
