#pragma once

#include <QColor>

namespace ky {

// The two colours the windows share.
class ShellColors {
 public:
  ShellColors() = delete;
  // The blue of the navigation bar's links and arrows.
  static QColor LinkColor() { return QColor(51, 102, 204); }
  // The light red of a button whose required inputs are missing.
  static QColor WarningColor() { return QColor(255, 192, 192); }
};

}  // namespace ky
