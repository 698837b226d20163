#pragma once
// Wait window of style 1: a large activity indicator and a navy caption, thin border.

#include "app/gui/PhWaitCommon.h"

#include <QFrame>
#include <QLabel>

#include <string>

namespace kelm {

class TFrmPhWait1 : public QFrame {
public:
  static constexpr int DesignWidth = 340;
  static constexpr int DesignHeight = 90;

  TFrmPhWait1();

  std::string Caption() const;
  // Sets the caption, fits the label to it and repaints it at once.
  void SetCaption(const std::string &text);
  // Width of the caption in pixels, in the label's font.
  int CaptionWidth() const;

  QLabel *lblContent;
  TActivityIndicator *ActivityIndicator1;
};

} // namespace kelm
