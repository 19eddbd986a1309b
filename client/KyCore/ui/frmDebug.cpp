/*
 * Shows a running log in a bounded amount of text by alternating between two boxes. Each Box keeps
 * its own full string with CR LF line ends next to the edit widget that displays it; lengths and
 * limits are measured on that string, not on the widget. AddText appends to the active box, and
 * when it has to cut, it calls SwitchBox, which carries the tail across and empties the old box.
 */
#include "ui/frmDebug.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "foundation/base/DebugSink.h"
#include "ui/Twips.h"

namespace ky {
namespace {
// Line breaks for display are a single LF, so the widget's text is shorter than the stored one and
// positions in the two do not match.
QString shown(const QString& text) {
  QString s = text;
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s;
}
}  // namespace

frmDebug::frmDebug(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmDebug"));
  setWindowTitle(QStringLiteral("Debug Output"));
  m_stack = new QStackedWidget(this);
  for (int i = 0; i < 2; ++i) {
    auto* edit = new QPlainTextEdit(m_stack);
    edit->setObjectName(QStringLiteral("Text1_%1").arg(i));
    edit->setReadOnly(true);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setTabChangesFocus(true);
    m_stack->addWidget(edit);
    m_boxes[static_cast<size_t>(i)].edit = edit;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_stack);
  // The boxes (9240 x 3555 twips) fill the window; they follow it when it is resized.
  resize(twips(9240), twips(3555));
  showBox(0);
}

frmDebug::~frmDebug() = default;

void frmDebug::showBox(int index) {
  m_active = index;
  m_stack->setCurrentIndex(index);
  // The window passes its keyboard focus to the visible box, so this has to follow each switch.
  setFocusProxy(m_boxes[static_cast<size_t>(index)].edit);
}

// The limit includes the closing CR LF, hence kBoxLimit - 2. With 27000 characters stored, an
// entry of 1000 would make 28002; the last 27766 of the joined 28000 are kept, the CR LF brings
// them to 27768, and the 234 oldest are gone. An entry too long by itself replaces the whole text
// with its own end.
void frmDebug::AddText(const QString& text) {
  Box& b = m_boxes[static_cast<size_t>(m_active)];
  const QString crlf = QStringLiteral("\r\n");
  bool cut = false;
  if (text.size() + 2 > kBoxLimit) {
    b.text = text.right(kBoxLimit - 2) + crlf;
    cut = true;
  } else if (b.text.size() + text.size() + 2 > kBoxLimit) {
    b.text = (b.text + text).right(kBoxLimit - 2) + crlf;
    cut = true;
  }
  if (cut) {
    b.caret = kBoxLimit;
    b.edit->setPlainText(shown(b.text));
  } else {
    b.text += text + crlf;
    b.caret = static_cast<int>(b.text.size());
    // Inserting at the end spares setting the whole text again for an ordinary entry. textCursor
    // returns a copy, so it has to be set back.
    QTextCursor c = b.edit->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(shown(text + crlf));
    b.edit->setTextCursor(c);
  }
  b.edit->moveCursor(QTextCursor::End);
  b.edit->ensureCursorVisible();
  if (cut) SwitchBox();
}

void frmDebug::SwitchBox() {
  const int other = 1 - m_active;
  Box& from = m_boxes[static_cast<size_t>(m_active)];
  Box& to = m_boxes[static_cast<size_t>(other)];
  // The tail must be copied before `from` is cleared below. It is cut by length alone, so the new
  // box may start in the middle of a line.
  to.text = from.text.right(kKeepOnSwitch);
  to.caret = static_cast<int>(to.text.size());
  to.edit->setPlainText(shown(to.text));
  to.edit->moveCursor(QTextCursor::End);
  from.text.clear();
  from.caret = 0;
  from.edit->clear();
  showBox(other);
  // Logged after the switch is complete, so that if the sink feeds this window the line lands in
  // the new box.
  kyLog(QStringLiteral("CIRCULAR LOG textbox changed to BOX ") + QString::number(other + 1));
}

void frmDebug::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace ky
