/*
 * Builds the style-2 wait window: a bold red centred message with no indicator, laid out to fill
 * whatever size the window is later given.
 */
#include "app/gui/PhWait2.h"

#include <QVBoxLayout>

namespace kelm {

TFrmPhWait2::TFrmPhWait2() : AMessage(new QLabel(this)) {
  PrepareWaitWindow(*this, QSize(DesignWidth, DesignHeight));
  AMessage->setAlignment(Qt::AlignCenter);
  AMessage->setFont(WaitFont("Segoe UI", 16, true));
  SetTextColor(*AMessage, QColor(255, 0, 0));
  // The message panel always fills the window, whatever size it is given.
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // With no constraint, the layout does not force the label's size hint on the window, so a later
  // resize from outside stands.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->addWidget(AMessage);
}

std::string TFrmPhWait2::Caption() const { return AMessage->text().toStdString(); }

void TFrmPhWait2::SetCaption(const std::string &text) {
  AMessage->setText(QString::fromStdString(text));
  AMessage->repaint();
}

} // namespace kelm
