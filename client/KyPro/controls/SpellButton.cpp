/*
 * Runs a spell check on the attached text box when its button is clicked and reports the outcome.
 * Two tool buttons lie on the same spot with one shown at a time, and both lead to Check(). The
 * checker is requested once, at construction, so a factory installed later does not reach an
 * existing button. Check() reads the text, starts the checker, turns its result code into a
 * message or silence, and gives the focus back to the box.
 */
#include "controls/SpellButton.h"

#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include "controls/ISpellChecker.h"
#include "foundation/base/DebugSink.h"
#include "shell/ShellMessages.h"

namespace ky {
namespace {

// The button's picture: "ABC" over a tick in the button's colour.
QIcon spellIcon(const QColor& colour) {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = p.font();
  f.setPixelSize(8);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, 20, 10), Qt::AlignCenter, QStringLiteral("ABC"));
  p.setPen(QPen(colour, 2.5));
  p.drawLine(QPointF(4, 14), QPointF(8, 18));
  p.drawLine(QPointF(8, 18), QPointF(17, 10));
  return QIcon(pm);
}

// While a check runs: whatever happens inside, the button is not left busy.
class SpellingScope {
 public:
  // Keeps a reference to the flag, which must therefore outlive the scope; the destructor clears
  // it on early returns and exceptions too.
  explicit SpellingScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~SpellingScope() { m_flag = false; }
  SpellingScope(const SpellingScope&) = delete;
  SpellingScope& operator=(const SpellingScope&) = delete;

 private:
  bool& m_flag;
};

void tell(const QString& text) {
  ShellMessages::ask(QStringLiteral("QdPro"), text, ShellMessages::Buttons::Ok, ShellMessages::Icon::Information,
                     ShellMessages::Answer::Ok);
}

}  // namespace

SpellButton::SpellButton(QWidget* parent) : QWidget(parent), m_checker(ISpellChecker::create()) {
  setObjectName(QStringLiteral("SpellButton"));
  setFixedSize(24, 24);  // 360 by 360 twips
  auto make = [this](const char* name, const QColor& colour) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setIcon(spellIcon(colour));
    b->setToolTip(QStringLiteral("Check Spelling"));
    b->setGeometry(0, 0, 24, 24);
    connect(b, &QToolButton::clicked, this, &SpellButton::Check);
    return b;
  };
  m_green = make("cmdGreen", QColor(0, 150, 0));
  m_red_button = make("cmdRed", QColor(200, 0, 0));
  setRed(false);
}

SpellButton::~SpellButton() = default;

void SpellButton::setRed(bool red) {
  m_red = red;
  m_red_button->setVisible(red);
  m_green->setVisible(!red);
}

QString SpellButton::windowText() const {
  if (auto* l = qobject_cast<QLineEdit*>(m_window)) return l->text();
  if (auto* t = qobject_cast<QTextEdit*>(m_window)) return t->toPlainText();
  if (auto* p = qobject_cast<QPlainTextEdit*>(m_window)) return p->toPlainText();
  // Another kind of widget, or none, reads as empty, so Check() does not start the checker on it.
  return QString();
}

void SpellButton::Check() {
  // The checker runs its own dialog, during which another click could arrive; the flag makes that
  // second call return at once.
  if (!m_window || m_spelling) return;
  const SpellingScope scope(m_spelling);
  setRed(false);
  try {
    // An empty box keeps this -1 and so gets the no-errors message without needing a checker.
    qint32 result = -1;
    if (!windowText().isEmpty()) {
      if (!m_checker) {
        tell(kNoChecker);
        m_window->setFocus();
        return;
      }
      m_checker->setWindow(m_window);
      result = m_checker->Start();
    }
    // Cancelling (-17) shows nothing. A result of 0 gives the message only when no word was
    // replaced, so a check that changed two words ends silently.
    if (result < 0 && result != ISpellChecker::kCancelled) {
      tell(kNoErrors);
    } else if (result == 0 && m_checker && m_checker->WordsReplacedCount() == 0) {
      tell(kNoErrors);
    }
  } catch (...) {
    kyErr(QStringLiteral("SpellButton: the spell check failed"));
  }
  // Also reached after a caught exception, so a failed check still returns the focus.
  if (m_window) m_window->setFocus();
}

}  // namespace ky
