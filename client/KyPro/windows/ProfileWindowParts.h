#pragma once

#include <QString>

class QFrame;
class QPushButton;
class QWidget;

namespace ky {

class CtlTable;
class frmMainMDI;

// What the profile windows build alike: their buttons, the help icon pair, and the
// rules of their list tables (the main window's Tables pop-up on a right click,
// nothing taken from a drop).
class ProfileWindowParts {
 public:
  // A window's measures (twips) count its title bar and borders; its client area
  // is this much lower.
  static constexpr int kWindowFrame = 400;

  static QPushButton* button(const QString& text, const char* name, QWidget* parent);
  // The bordered 24 by 24 pixel frame "imgDownBound" with the 16 by 16 help icon
  // "iconHelp" in it, at (left, top) pixels of parent.
  static QFrame* helpIconPair(QWidget* parent, int left, int top);
  static void tableRules(CtlTable* table, frmMainMDI* main);
};

}  // namespace ky
