#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "foundation/base/InstanceRegistry.h"

class QPlainTextEdit;
class QStackedWidget;

namespace ky {

// The "Debug Output" window of test mode: two read-only text boxes at the same
// place, one shown. Entries go to the shown box, which never holds more than
// kBoxLimit characters: an entry that would take it past that cuts the oldest text,
// and the view then moves to the other box with the last kKeepOnSwitch characters.
// Escape hides the window; the log goes on.
class frmDebug : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBoxLimit = 27768;
  static constexpr int kKeepOnSwitch = 16384;

  explicit frmDebug(QWidget* parent = nullptr);
  ~frmDebug() override;

  void AddText(const QString& text);
  void SwitchBox();

  int activeBox() const { return m_active; }
  // A box's text (entries end in CR LF) and caret position.
  QString boxText(int index) const { return m_boxes[index].text; }
  int boxCaret(int index) const { return m_boxes[index].caret; }
  QPlainTextEdit* box(int index) const { return m_boxes[index].edit; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Box {
    QString text;
    int caret = 0;
    QPlainTextEdit* edit = nullptr;
  };
  void showBox(int index);

  InstanceCount mvarCount{"frmDebug"};
  std::array<Box, 2> m_boxes;
  QStackedWidget* m_stack = nullptr;
  int m_active = 0;
};

}  // namespace ky
