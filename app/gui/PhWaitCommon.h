#pragma once
// Pieces shared by the three wait windows: the animated activity indicator and the common
// window setup (no title bar or border icons, button-face background, centred on the screen).

#include <QTimer>
#include <QWidget>

namespace kelm {

// A small spinner: twelve dots on a circle, the brightest one moving on every frame.
class TActivityIndicator : public QWidget {
public:
  enum class TIndicatorSize { Small = 24, Medium = 32, Large = 48 };

  static constexpr int FrameCount = 12;
  static constexpr int DefaultFrameDelay = 40; // milliseconds per frame

  explicit TActivityIndicator(QWidget *parent, TIndicatorSize size = TIndicatorSize::Medium);

  bool Animate() const { return fTimer.isActive(); }
  void SetAnimate(bool animate);
  int FrameDelay() const { return fTimer.interval(); }
  void SetFrameDelay(int milliseconds) { fTimer.setInterval(milliseconds); }
  int Frame() const { return fFrame; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void NextFrame();

  QTimer fTimer;
  int fFrame = 0;
};

// The caption every wait window shows until it is given its own.
inline constexpr const char *DefaultWaitText = "Đang thực hiện...";

// Frameless top-level window of CLIENTSIZE in the button-face colour, centred on the screen.
void PrepareWaitWindow(QWidget &window, QSize clientSize);

// Moves WINDOW to the centre of its screen.
void CenterOnScreen(QWidget &window);

// A font of FAMILY, PIXELHEIGHT pixels high.
QFont WaitFont(const char *family, int pixelHeight, bool bold = false);

// Sets the text colour of WIDGET.
void SetTextColor(QWidget &widget, const QColor &color);

} // namespace kelm
