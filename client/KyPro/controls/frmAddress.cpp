/*
 * Collects a postal address in a modal dialog and hands it back as lines of text. Ask runs the
 * dialog: showEvent clears m_confirmed, accept sets it, and IsOK then combines that flag with a
 * look at the fields. Cancel leaves the flag false, so a caller should read GetAddressAsString
 * only once Ask or IsOK has returned true. The fields are not cleared between showings, so the
 * same object opens again with its earlier text.
 */
#include "controls/frmAddress.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/Utilities.h"

namespace ky {

QStringList frmAddress::StateCodes() {
  return QStringLiteral(
             "AA AE AK AL AP AR AS AZ CA CO CT DC DE FL FM GA GU HI IA ID IL IN KS KY LA MA MD ME MH MI MN MO MP MS "
             "MT NC ND NE NH NJ NM NV NY OH OK OR PA PR PW RI SC SD TN TX UT VA VI VT WA WI WV WY")
      .split(QLatin1Char(' '));
}

frmAddress::frmAddress(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAddress"));
  setWindowTitle(QStringLiteral("Contact Information"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto box = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  m_name = box("txtName");
  m_address = box("txtAddress");
  m_city = box("txtCity");
  m_zip = box("txtZIP");
  m_state = new QComboBox(this);
  m_state->setObjectName(QStringLiteral("cboState"));
  m_state->addItems(StateCodes());
  // Starts with no state chosen, since currentText would otherwise be "AA" and IsOK would count an
  // untouched form as filled.
  m_state->setCurrentIndex(-1);
  form->addRow(QStringLiteral("Name:"), m_name);
  form->addRow(QStringLiteral("Address:"), m_address);
  form->addRow(QStringLiteral("City:"), m_city);
  form->addRow(QStringLiteral("State:"), m_state);
  form->addRow(QStringLiteral("ZIP Code:"), m_zip);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_ok->setObjectName(QStringLiteral("cmdOK"));
  m_ok->setDefault(true);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  connect(m_ok, &QPushButton::clicked, this, &frmAddress::accept);
  connect(m_cancel, &QPushButton::clicked, this, &frmAddress::reject);
}

frmAddress::~frmAddress() = default;

void frmAddress::showEvent(QShowEvent* event) {
  m_confirmed = false;
  QDialog::showEvent(event);
}

void frmAddress::accept() {
  m_confirmed = true;
  QDialog::accept();
}

QString frmAddress::GetAddressAsString() const {
  const QString crlf = QStringLiteral("\r\n");
  // An empty field still yields its CR LF, so the text has five lines at fixed positions: with
  // only the city "Reno" filled in, two blank lines come before it and two after.
  return m_name->text() + crlf + m_address->text() + crlf + m_city->text() + crlf + m_state->currentText() + crlf +
         m_zip->text() + crlf;
}

bool frmAddress::IsOK() const {
  if (!m_confirmed) return false;
  for (const QString& v : {m_name->text(), m_address->text(), m_city->text(), m_state->currentText(), m_zip->text()})
    if (!Utilities::IsBlank(v)) return true;
  return false;
}

bool frmAddress::Ask() {
  exec();
  return IsOK();
}

}  // namespace ky
