/*
 * Builds the style-1 wait window, a frameless boxed window with a large spinning indicator and a
 * navy caption beside it. SetCaption fits the label to its text, and callers use CaptionWidth to
 * widen the window.
 */
#include "app/gui/PhWait1.h"

namespace kelm {

TFrmPhWait1::TFrmPhWait1()
    : lblContent(new QLabel(this)),
      ActivityIndicator1(new TActivityIndicator(this, TActivityIndicator::TIndicatorSize::Large)) {
  PrepareWaitWindow(*this, QSize(DesignWidth, DesignHeight));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);

  lblContent->setGeometry(120, 28, 141, 25);
  lblContent->setFont(WaitFont("Segoe UI", 19));
  SetTextColor(*lblContent, QColor(0, 0, 128));
  SetCaption(DefaultWaitText);

  ActivityIndicator1->move(28, 17);
  ActivityIndicator1->SetAnimate(true);
}

std::string TFrmPhWait1::Caption() const { return lblContent->text().toStdString(); }

void TFrmPhWait1::SetCaption(const std::string &text) {
  lblContent->setText(QString::fromStdString(text));
  // An empty caption measures 0 pixels, so the label is kept at least 1 pixel wide.
  lblContent->resize(std::max(CaptionWidth(), 1), lblContent->height());
  lblContent->repaint();
}

int TFrmPhWait1::CaptionWidth() const {
  return lblContent->fontMetrics().horizontalAdvance(lblContent->text());
}

} // namespace kelm
