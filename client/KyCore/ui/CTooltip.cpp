/*
 * Shows tips for a form's controls by filtering their events. AddTool installs this object as the
 * control's event filter; on a ToolTip event eventFilter looks the control up, has shownText turn
 * its text into rich text and passes that to QToolTip. create has to come first, because the
 * adding, setting and showing code checks m_created. Tools are held through weak pointers, so a
 * destroyed control leaves an empty entry that lookups and counts skip until the next AddTool
 * prunes it.
 */
#include "ui/CTooltip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPalette>
#include <QToolTip>

namespace ky {
namespace {
QString cutAtZero(const QString& s) {
  const qsizetype z = s.indexOf(QChar(0));
  return z < 0 ? s : s.left(z);
}
}  // namespace

CTooltip::CTooltip() = default;

CTooltip::~CTooltip() {
  for (const Tool& t : m_tools)
    if (t.control) t.control->removeEventFilter(this);
}

bool CTooltip::create(QWidget* oForm) {
  if (m_created) return true;
  if (!oForm) return false;
  m_form = oForm;
  m_created = true;
  return true;
}

// The identifier is the form's address, so it returns to 0 once the form is destroyed, although
// m_created stays true.
quintptr CTooltip::hWnd() const { return m_created && m_form ? reinterpret_cast<quintptr>(m_form.data()) : 0; }

void CTooltip::prune() {
  std::erase_if(m_tools, [](const Tool& t) { return !t.control; });
}

int CTooltip::find(const QWidget* oCtrl) const {
  // Testing the stored control first keeps a null oCtrl from matching an entry whose control is
  // gone.
  for (size_t i = 0; i < m_tools.size(); ++i)
    if (m_tools[i].control && m_tools[i].control.data() == oCtrl) return static_cast<int>(i);
  return -1;
}

bool CTooltip::AddTool(QWidget* oCtrl, const QString& sText) {
  if (!m_created || !oCtrl || !oCtrl->parentWidget()) return false;
  prune();
  if (find(oCtrl) >= 0) return false;
  // With two live tools the next default text is "Tool3". The number comes from the count, so it
  // can repeat after a removal.
  const QString text = sText.isEmpty() ? QStringLiteral("Tool") + QString::number(ToolCount() + 1) : sText;
  m_tools.push_back({oCtrl, text});
  oCtrl->installEventFilter(this);
  return true;
}

bool CTooltip::RemoveTool(QWidget* oCtrl) {
  if (!m_created) return false;
  const int i = find(oCtrl);
  if (i < 0) return false;
  oCtrl->removeEventFilter(this);
  m_tools.erase(m_tools.begin() + i);
  return true;
}

QColor CTooltip::BackColor() const { return m_created ? m_back : QColor(); }
void CTooltip::setBackColor(const QColor& c) {
  if (m_created) m_back = c;
}
QColor CTooltip::ForeColor() const { return m_created ? m_fore : QColor(); }
void CTooltip::setForeColor(const QColor& c) {
  if (m_created) m_fore = c;
}

qint32 CTooltip::DelayTime(qint32 dwType) const {
  // The mask maps every dwType onto one of the four slots, so no range check is needed: 6 & 3 is
  // 2, the show time.
  return m_created ? m_delays[static_cast<size_t>(dwType & ttDelayMask)] : 0;
}

void CTooltip::setDelayTime(qint32 dwType, qint32 ms) {
  if (m_created) m_delays[static_cast<size_t>(dwType & ttDelayMask)] = ms;
}

void CTooltip::DisableDisappear() {
  setDelayTime(ttDelayShow, 0x7FFF);
  setDelayTime(ttDelayInitial, 200);
  setDelayTime(ttDelayReshow, 200);
}

qint32 CTooltip::Margin(qint32 dwType) const {
  // Unlike the delay kinds, a margin kind outside 0 to 3 is refused, not wrapped.
  return m_created && dwType >= 0 && dwType < 4 ? m_margins[static_cast<size_t>(dwType)] : 0;
}

void CTooltip::setMargin(qint32 dwType, qint32 pixels) {
  if (m_created && dwType >= 0 && dwType < 4) m_margins[static_cast<size_t>(dwType)] = pixels;
}

qint16 CTooltip::MaxTipWidth() const { return m_created ? m_maxWidth : 0; }

void CTooltip::setMaxTipWidth(qint16 width) {
  if (m_created) m_maxWidth = width > 0 ? width : qint16(-1);
}

qint16 CTooltip::ToolCount() const {
  if (!m_created) return 0;
  qint16 n = 0;
  for (const Tool& t : m_tools)
    if (t.control) ++n;
  return n;
}

QString CTooltip::ToolText(QWidget* oCtrl) const {
  if (!m_created) return QString();
  const int i = find(oCtrl);
  return i < 0 ? QString() : cutAtZero(m_tools[static_cast<size_t>(i)].text);
}

void CTooltip::setToolText(QWidget* oCtrl, const QString& text) {
  if (!m_created) return;
  const int i = find(oCtrl);
  if (i >= 0) m_tools[static_cast<size_t>(i)].text = text;
}

QString CTooltip::shownText(QWidget* oCtrl) const {
  const QString text = ToolText(oCtrl);
  if (text.isEmpty()) return QString();
  // Escaping comes before the line-break tags are inserted; afterwards it would turn those tags
  // into visible text.
  QString body = text.toHtmlEscaped();
  // The CR LF pair goes first: replacing the bare LF first would leave a stray CR before each
  // break.
  body.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
  body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  const QString width = m_maxWidth > 0 ? QStringLiteral(" width=\"%1\"").arg(m_maxWidth) : QString();
  // The body is filled in last, so a "%1" inside a tip text is not taken for a placeholder.
  return QStringLiteral("<table%1 style=\"margin-left:%2px; margin-top:%3px; margin-right:%4px; "
                        "margin-bottom:%5px\"><tr><td>%6</td></tr></table>")
      .arg(width)
      .arg(m_margins[0])
      .arg(m_margins[1])
      .arg(m_margins[2])
      .arg(m_margins[3])
      .arg(body);
}

bool CTooltip::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || !m_created) return QObject::eventFilter(watched, event);
  auto* control = qobject_cast<QWidget*>(watched);
  const int i = find(control);
  if (i < 0) return QObject::eventFilter(watched, event);
  // The form's colours for its own tips; the desktop's for everyone else's.
  static const QPalette desktop = QToolTip::palette();
  // The desktop palette is copied once, at the first tip, before this code changes it. Starting
  // from that copy each time keeps one form's colours out of another's tips.
  QPalette p = desktop;
  if (m_back.isValid()) p.setColor(QPalette::ToolTipBase, m_back);
  if (m_fore.isValid()) p.setColor(QPalette::ToolTipText, m_fore);
  QToolTip::setPalette(p);
  // A show time of 0 or less becomes -1, with which Qt derives the duration from the text's
  // length.
  const int shownMs = m_delays[ttDelayShow] > 0 ? m_delays[ttDelayShow] : -1;
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shownText(control), control, QRect(), shownMs);
  // Returning true ends the event here, so the control does not handle it as well.
  return true;
}

}  // namespace ky
