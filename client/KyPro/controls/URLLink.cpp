/*
 * Shows a clickable caption by wrapping a QLabel and watching its mouse events through an event
 * filter. Text, destination and tooltip setting live in members; the label shows what is derived
 * from them. The setters update both and raise the changed flag, which ReadProperties lowers again
 * once a stored set is loaded. The background is a copy of the parent's colour, so it is taken
 * anew at construction, after loading and on a change of parent.
 */
#include "controls/URLLink.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"

namespace ky {

URLLink::URLLink(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("URLLink"));
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("lblLink"));
  QFont f = m_label->font();
  f.setUnderline(true);
  m_label->setFont(f);
  setForeColor(QApplication::palette().color(QPalette::Highlight));
  m_label->setCursor(Qt::PointingHandCursor);
  m_label->installEventFilter(this);
  // The members are set directly rather than through setText, so a new link does not count as
  // changed.
  m_text = kDefaultText;
  m_dest = kDefaultDest;
  m_label->setText(m_text);
  m_label->adjustSize();
  takeParentBackground();
}

URLLink::~URLLink() = default;

void URLLink::setText(const QString& text) {
  m_text = text;
  m_label->setText(text);
  m_label->move(0, 0);
  m_label->adjustSize();
  m_changed = true;
}

void URLLink::setDEST(const QString& dest) {
  m_dest = dest;
  updateToolTip();
  m_changed = true;
}

void URLLink::setShowToolTip(bool on) {
  m_showToolTip = on;
  updateToolTip();
  m_changed = true;
}

// An empty string removes the tooltip, so one call serves both switching it off and following a
// new destination.
void URLLink::updateToolTip() { m_label->setToolTip(m_showToolTip ? m_dest : QString()); }

void URLLink::setFontSize(double points) {
  // Qt needs a point size above zero; other values leave the font as it is.
  if (points <= 0) return;
  QFont f = m_label->font();
  f.setPointSizeF(points);
  m_label->setFont(f);
  m_label->adjustSize();
}

QColor URLLink::foreColor() const { return m_label->palette().color(QPalette::WindowText); }

void URLLink::setForeColor(const QColor& colour) {
  // The label has a palette of its own, so a colour set on the parent widget alone would not reach
  // it.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_label)}) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
  }
}

void URLLink::setBackGroundColor(const QColor& colour) {
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_label)}) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // Without this Qt would not paint the Window colour behind a plain child widget.
    w->setAutoFillBackground(true);
  }
}

// Enabling concerns the inner label, whose state the click handler tests; the outer widget's own
// state is untouched.
bool URLLink::Enabled() const { return m_label->isEnabled(); }
void URLLink::setEnabled(bool on) { m_label->setEnabled(on); }

void URLLink::takeParentBackground() {
  if (QWidget* p = parentWidget()) setBackGroundColor(p->palette().color(QPalette::Window));
}

void URLLink::ReadProperties(const Dictionary& bag) {
  try {
    // All three values are read before any is applied, so an exception on the way leads to the
    // full set of defaults, not a mixture.
    const QString text = bag.item(QStringLiteral("Text"), Variant(kDefaultText)).toString();
    const QString dest = bag.item(QStringLiteral("DEST"), Variant(kDefaultDest)).toString();
    bool ok = true;
    const bool tip = bag.item(QStringLiteral("ShowToolTip"), Variant(false)).toBool(&ok) && ok;
    setText(text);
    m_dest = dest;
    m_showToolTip = tip;
  } catch (...) {
    setText(kDefaultText);
    m_dest = kDefaultDest;
    m_showToolTip = false;
  }
  updateToolTip();
  takeParentBackground();
  // This must come last, because setText above raises the flag.
  m_changed = false;
}

void URLLink::WriteProperties(Dictionary& bag) const {
  bag.setItem(QStringLiteral("Text"), Variant(m_text));
  bag.setItem(QStringLiteral("DEST"), Variant(m_dest));
  bag.setItem(QStringLiteral("ShowToolTip"), Variant(m_showToolTip));
}

bool URLLink::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_label && event->type() == QEvent::MouseButtonPress) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_label->isEnabled()) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      try {
        KyGlobals::browsego(m_dest);
      } catch (...) {
        kyErr(QStringLiteral("URLLink: the link could not be opened"));
      }
      QApplication::restoreOverrideCursor();
    }
    // A press of any button is consumed, even on a disabled label, so it goes no further.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void URLLink::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange) takeParentBackground();
}

}  // namespace ky
