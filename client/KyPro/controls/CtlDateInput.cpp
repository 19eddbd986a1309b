/*
 * Keeps a tick box and a date box in step around m_hasDate, which decides whether date() gives a
 * date. User changes arrive through the two connected signals; setDate and clearDate raise
 * m_setting so that their own changes to the boxes are not announced as the seller's.
 */
#include "controls/CtlDateInput.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

namespace ky {
namespace {

// Stands in the date box while there is no date: below any date a seller can pick,
// shown as the box's special text.
const QDate kNoDate(1752, 9, 14);
const QDate kFirstDate(1752, 9, 15);
const QDate kLastDate(9999, 12, 31);

}  // namespace

CtlDateInput::CtlDateInput(QWidget* parent) : QWidget(parent), m_check(new QCheckBox(this)), m_edit(new QDateEdit(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(m_check);
  row->addWidget(m_edit, 1);
  m_check->setToolTip(tr("Has a date"));
  m_edit->setCalendarPopup(true);
  m_edit->setDisplayFormat(QStringLiteral("M/d/yyyy"));
  connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
    if (m_setting) return;
    if (on) setDate(QDate::currentDate());
    else clearDate();
    emit dateChanged();
  });
  connect(m_edit, &QDateEdit::dateChanged, this, [this] {
    if (!m_setting && m_hasDate) emit dateChanged();
  });
  clearDate();
}

QDate CtlDateInput::date() const { return m_hasDate ? m_edit->date() : QDate(); }

// An invalid date becomes today before the limits apply; the latest limit is tested last.
QDate CtlDateInput::clamp(const QDate& d) const {
  QDate out = d.isValid() ? d : QDate::currentDate();
  if (m_earliest.isValid() && out < m_earliest) out = m_earliest;
  if (m_latest.isValid() && out > m_latest) out = m_latest;
  return out;
}

void CtlDateInput::applyRange() {
  m_edit->setDateRange(m_earliest.isValid() ? m_earliest : kFirstDate, m_latest.isValid() ? m_latest : kLastDate);
}

void CtlDateInput::setDate(const QDate& d) {
  m_setting = true;
  m_hasDate = true;
  m_check->setChecked(true);
  // The box shows its special text whenever it stands on its minimum, so without this the earliest
  // allowed date would read "no date".
  m_edit->setSpecialValueText(QString());
  applyRange();
  m_edit->setDate(clamp(d));
  m_edit->setEnabled(true);
  m_setting = false;
}

void CtlDateInput::clearDate() {
  m_setting = true;
  m_hasDate = false;
  m_check->setChecked(false);
  // The range has to reach down to kNoDate before that date is set, or the box would move it up to
  // the old minimum.
  m_edit->setDateRange(kNoDate, kLastDate);
  m_edit->setSpecialValueText(tr("no date"));
  m_edit->setDate(kNoDate);
  m_edit->setEnabled(false);
  m_setting = false;
}

void CtlDateInput::setRange(const QDate& earliest, const QDate& latest) {
  m_earliest = earliest;
  m_latest = latest;
  // Without a date the limits are only stored; the next setDate applies them.
  if (m_hasDate) setDate(m_edit->date());
}

}  // namespace ky
