/*
 * Styles a plain label as a link and keeps caption, destination and colour in fields beside the
 * QLabel state, so each setter updates both.
 */
#include "URLLink.h"

#include <QMouseEvent>

namespace ky::ebay {

URLLink::URLLink(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("lblURL"));
  setCursor(Qt::PointingHandCursor);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(p);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  // Keeps a caption with markup characters from being drawn as rich text.
  setTextFormat(Qt::PlainText);
}

URLLink::~URLLink() = default;

void URLLink::setText(const QString& text) {
  m_text = text;
  QLabel::setText(text);
  adjustSize();
}

void URLLink::setDEST(const QString& dest) {
  m_dest = dest;
  updateToolTip();
}

void URLLink::setShowToolTip(bool show) {
  m_showToolTip = show;
  updateToolTip();
}

void URLLink::setBackGroundColor(const QColor& colour) {
  m_back = colour;
  QPalette p = palette();
  p.setColor(QPalette::Window, colour);
  setPalette(p);
  // An invalid colour, such as the initial QColor, turns the fill off again.
  setAutoFillBackground(colour.isValid());
}

void URLLink::setFontSize(qreal points) {
  QFont f = font();
  f.setPointSizeF(points);
  setFont(f);
  adjustSize();
}

void URLLink::updateToolTip() { setToolTip(m_showToolTip ? m_dest : QString()); }

void URLLink::mousePressEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) emit Click();
  // Accepting ends the press here, so the parent widget does not get it too.
  event->accept();
}

}  // namespace ky::ebay
