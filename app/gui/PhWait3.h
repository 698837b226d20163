#pragma once
// Wait window of style 3: a slim strip with a small activity indicator and a red caption.

#include "app/gui/PhWaitCommon.h"

#include <QLabel>
#include <QWidget>

#include <string>

namespace kelm {

class TFrmPhWait3 : public QWidget {
public:
  static constexpr int DesignWidth = 266;
  static constexpr int DesignHeight = 35;

  TFrmPhWait3();

  std::string Caption() const;
  // Sets the caption, fits the label to it and repaints it at once.
  void SetCaption(const std::string &text);
  // Width of the caption in pixels, in the label's font.
  int CaptionWidth() const;

  QLabel *lblContent;
  TActivityIndicator *ActivityIndicator1;
};

} // namespace kelm
