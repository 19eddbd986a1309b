#include "windows/NextUploadDateEdit.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace ky {

NextUploadDateEdit::NextUploadDateEdit(QWidget* parent) : QDateEdit(parent) {
  setCalendarPopup(true);
  setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
}

void NextUploadDateEdit::setNextUpload(bool on) {
  if (on == m_nextUpload) return;
  m_nextUpload = on;
  // The date is chosen in the calendar while the box reads "Next Upload".
  lineEdit()->setReadOnly(on);
  // The text is rewritten when the value changes: a step away and back, unseen.
  const QSignalBlocker quiet(this);
  const QDateTime value = dateTime();
  setDateTime(date() < maximumDate() ? value.addDays(1) : value.addDays(-1));
  setDateTime(value);
}

QString NextUploadDateEdit::textFromDateTime(const QDateTime& dateTime) const {
  return m_nextUpload ? NextUploadText() : QDateEdit::textFromDateTime(dateTime);
}

QDateTime NextUploadDateEdit::dateTimeFromText(const QString& text) const {
  return m_nextUpload && text == NextUploadText() ? dateTime() : QDateEdit::dateTimeFromText(text);
}

QValidator::State NextUploadDateEdit::validate(QString& input, int& pos) const {
  if (m_nextUpload && input == NextUploadText()) return QValidator::Acceptable;
  return QDateEdit::validate(input, pos);
}

}  // namespace ky
