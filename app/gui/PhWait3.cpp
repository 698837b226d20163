/*
 * Builds the style-3 wait window, a slim strip with a medium spinner at the left and a red
 * caption. SetCaption fits the caption to its text, and CaptionWidth measures it so the window can
 * be widened.
 */
#include "app/gui/PhWait3.h"

namespace kelm {

TFrmPhWait3::TFrmPhWait3() : lblContent(new QLabel(this)), ActivityIndicator1(new TActivityIndicator(this)) {
  PrepareWaitWindow(*this, QSize(DesignWidth, DesignHeight));

  lblContent->setGeometry(72, 2, 141, 25);
  lblContent->setFont(WaitFont("Segoe UI", 19));
  SetTextColor(*lblContent, QColor(255, 0, 0));
  SetCaption(DefaultWaitText);

  ActivityIndicator1->move(20, 0);
  ActivityIndicator1->SetAnimate(true);
}

std::string TFrmPhWait3::Caption() const { return lblContent->text().toStdString(); }

void TFrmPhWait3::SetCaption(const std::string &text) {
  lblContent->setText(QString::fromStdString(text));
  // An empty caption measures 0 pixels, so the label stays at least 1 pixel wide.
  lblContent->resize(std::max(CaptionWidth(), 1), lblContent->height());
  lblContent->repaint();
}

int TFrmPhWait3::CaptionWidth() const {
  return lblContent->fontMetrics().horizontalAdvance(lblContent->text());
}

} // namespace kelm
