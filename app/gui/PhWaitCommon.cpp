/*
 * Supplies what the three wait windows share. Once SetAnimate(true) starts the indicator's timer,
 * each tick advances the frame counter modulo FrameCount and requests a repaint, where paintEvent
 * draws the dots with the current frame's dot brightest. PrepareWaitWindow makes a window
 * frameless, fills it in the button colour, sizes it and centres it through CenterOnScreen.
 */
#include "app/gui/PhWaitCommon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace kelm {

TActivityIndicator::TActivityIndicator(QWidget *parent, TIndicatorSize size) : QWidget(parent) {
  const int side = static_cast<int>(size);
  resize(side, side);
  fTimer.setInterval(DefaultFrameDelay);
  QObject::connect(&fTimer, &QTimer::timeout, this, [this] { NextFrame(); });
}

void TActivityIndicator::SetAnimate(bool animate) {
  if (animate)
    fTimer.start();
  else
    fTimer.stop();
}

void TActivityIndicator::NextFrame() {
  fFrame = (fFrame + 1) % FrameCount;
  update();
}

void TActivityIndicator::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double side = std::min(width(), height());
  // For a 48-pixel side the dot is 6 pixels and the circle radius 18, so the outermost dot edge at
  // 21 stays inside the half-side of 24.
  const double dot = side / 8.0;
  const double radius = side / 2.0 - dot;
  const QPointF centre(width() / 2.0, height() / 2.0);
  QColor color = palette().color(QPalette::WindowText);
  for (int i = 0; i < FrameCount; ++i) {
    // The dot of the current frame is opaque; those behind it fade out.
    const int age = (fFrame - i + FrameCount) % FrameCount;
    // Age 0 gives alpha 1.0 and age 11 gives 1 - 0.8*11/12, about 0.27, so even the oldest dot
    // stays faintly visible.
    color.setAlphaF(1.0 - 0.8 * age / FrameCount);
    painter.setBrush(color);
    // Subtracting a quarter turn puts dot 0 at the top; the dots run clockwise because screen y
    // grows downward.
    const double angle = 2.0 * M_PI * i / FrameCount - M_PI / 2.0;
    painter.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), dot / 2.0, dot / 2.0);
  }
}

void PrepareWaitWindow(QWidget &window, QSize clientSize) {
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.resize(clientSize);
  CenterOnScreen(window);
}

void CenterOnScreen(QWidget &window) {
  // Falls back to the primary screen when the window reports none; with no screen at all, the
  // window stays where it is.
  const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

QFont WaitFont(const char *family, int pixelHeight, bool bold) {
  QFont font(QString::fromUtf8(family));
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

void SetTextColor(QWidget &widget, const QColor &color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, color);
  widget.setPalette(palette);
}

} // namespace kelm
