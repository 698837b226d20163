#pragma once
// Wait window of style 2: a bold red message filling the window, no indicator.

#include "app/gui/PhWaitCommon.h"

#include <QLabel>
#include <QWidget>

#include <string>

namespace kelm {

class TFrmPhWait2 : public QWidget {
public:
  static constexpr int DesignWidth = 340;
  static constexpr int DesignHeight = 90;

  TFrmPhWait2();

  std::string Caption() const;
  void SetCaption(const std::string &text);

  QLabel *AMessage;
};

} // namespace kelm
