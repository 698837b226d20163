#include "app/gui/Kelm.h"

#include "app/gui/DialogFront.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <exception>

// The carried style sheets live in a static library; their registration has to be pulled in
// by name, which Qt only allows outside any namespace.
static void RegisterCarriedStyles() { Q_INIT_RESOURCE(kelm); }

namespace kelm {

namespace {

constexpr int StageLogHeight = 153;
constexpr int PanelHeight = 41;
const QRect Button1Rect(527, 6, 75, 29);
const QRect Button3Rect(623, 6, 75, 29);

QString StyleResourcePath(const std::string &styleName) {
  return QStringLiteral(":/styles/") + QString::fromStdString(styleName) + QStringLiteral(".qss");
}

// Tahoma where it is installed; a similar sans-serif face elsewhere.
QFont DialogFont() {
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QPlainTextEdit *NewLogMemo(QWidget *parent, const QRect &geometry, const char *name) {
  auto *memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromLatin1(name));
  memo->setGeometry(geometry);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

QPushButton *NewButton(QWidget *parent, const QRect &geometry, const char *name, const char *caption) {
  auto *button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  return button;
}

} // namespace

bool ApplyVisualStyle(const std::string &styleName) {
  RegisterCarriedStyles();
  QFile file(StyleResourcePath(styleName));
  if (!file.open(QIODevice::ReadOnly)) {
    ShowErrorBox("Style '" + styleName + "' not found.");
    return false;
  }
  qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
  return true;
}

TKelmForm::TKelmForm(TKelmSettings settings, TRunProc run, QWidget *parent)
    : QDialog(parent), fSettings(std::move(settings)), fRun(std::move(run)) {
  setObjectName(QStringLiteral("KelmForm"));
  BuildControls();
  FormCreate();
  fFront = std::make_unique<TDialogFront>(
      *mLog2, [this](const std::string &line) { AppendOutputLine(line); }, this);
}

TKelmForm::~TKelmForm() = default;

void TKelmForm::FormCreate() {
  FAppDir = ExecutableFolder();
  // The work files go next to the program unless the settings name another folder.
  if (fSettings.WorkDir.empty())
    fSettings.WorkDir = FAppDir;
}

void TKelmForm::BuildControls() {
  // A fixed dialog frame: title and close box, no minimise, maximise or sizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8("Cập nhật máy chủ"));
  setFont(DialogFont());
  setFixedSize(DesignClientWidth, DesignClientHeight);

  const int outputTop = StageLogHeight;
  const int panelTop = DesignClientHeight - PanelHeight;
  mLog2 = NewLogMemo(this, QRect(0, 0, DesignClientWidth, StageLogHeight), "mLog2");
  mLog = NewLogMemo(this, QRect(0, outputTop, DesignClientWidth, panelTop - outputTop), "mLog");

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, panelTop, DesignClientWidth, PanelHeight);
  Button1 = NewButton(Panel1, Button1Rect, "Button1", "&Cập nhật");
  Button3 = NewButton(Panel1, Button3Rect, "Button3", "Thoát");
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

  CenterOnScreen();
}

void TKelmForm::CenterOnScreen() {
  if (const QScreen *desktop = screen())
    move(desktop->availableGeometry().center() - rect().center());
}

TRunFront &TKelmForm::Front() { return *fFront; }

void TKelmForm::SetRunning(bool running) {
  fRunning = running;
  Button1->setEnabled(!running);
  Button3->setEnabled(!running);
}

void TKelmForm::Button1Click() {
  // The run lets the application handle events (the logs must stay painted), so a second
  // press or a programmatic call could otherwise start a run inside the running one.
  if (fRunning || !fRun)
    return;
  SetRunning(true);
  try {
    fRun(fSettings, *fFront);
  } catch (const EAbort &) {
    // Shown to the user already.
  } catch (const std::exception &error) {
    ShowErrorBox(error.what(), this);
  } catch (...) {
    ShowErrorBox("Unknown error", this);
  }
  SetRunning(false);
}

void TKelmForm::Button3Click() { close(); }

void TKelmForm::AppendOutputLine(const std::string &line) {
  const QString text = QString::fromStdString(line);
  if (QThread::currentThread() != thread()) {
    // The memo belongs to the user-interface thread; the line is queued there and dropped if
    // the memo is gone by then.
    QMetaObject::invokeMethod(mLog, [memo = mLog, text] { memo->appendPlainText(text); }, Qt::QueuedConnection);
    return;
  }
  mLog->appendPlainText(text);
  QCoreApplication::processEvents();
}

void TKelmForm::closeEvent(QCloseEvent *event) {
  if (fRunning) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TKelmForm::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

} // namespace kelm
