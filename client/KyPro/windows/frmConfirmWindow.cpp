/*
 * Asks a modal OK/Cancel question with a check box and returns the answer from one reusable
 * dialog. GetFormConfirmWindow hands out the instance kept in the registry, ShowMessage resets its
 * state and blocks in exec, and accept, reject or the close box set m_answer before that loop
 * ends. The check box state is tracked apart from the answer, so it can be read after Cancel too.
 */
#include "windows/frmConfirmWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/FormRegistry.h"
#include "windows/MessageWindowTexts.h"

namespace ky {

frmConfirmWindow::frmConfirmWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmConfirmWindow"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("Label1"));
  m_label->setTextFormat(Qt::PlainText);
  m_label->setWordWrap(true);
  QFont bold = m_label->font();
  bold.setBold(true);
  m_label->setFont(bold);
  layout->addWidget(m_label);
  m_check = new QCheckBox(this);
  m_check->setObjectName(QStringLiteral("ChkBox"));
  layout->addWidget(m_check);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_ok = new QPushButton(MessageWindowTexts::kOk, this);
  m_ok->setObjectName(QStringLiteral("OKButton"));
  m_ok->setAutoDefault(false);
  m_cancel = new QPushButton(MessageWindowTexts::kCancel, this);
  m_cancel->setObjectName(QStringLiteral("CancelButton"));
  m_cancel->setDefault(true);
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  connect(m_ok, &QPushButton::clicked, this, &frmConfirmWindow::accept);
  connect(m_cancel, &QPushButton::clicked, this, &frmConfirmWindow::reject);
  connect(m_check, &QCheckBox::toggled, this, [this](bool on) { m_checkValue = on; });
}

frmConfirmWindow::~frmConfirmWindow() = default;

frmConfirmWindow* frmConfirmWindow::GetFormConfirmWindow(FormRegistry& registry, QWidget* owner) {
  // A registered form of another type casts to null, so a new window is made and registered then
  // too.
  if (auto* w = qobject_cast<frmConfirmWindow*>(registry.FormOf(FormRegistry::kConfirmWindow))) return w;
  auto* w = new frmConfirmWindow(owner);
  registry.RegisterForm(FormRegistry::kConfirmWindow, w);
  return w;
}

bool frmConfirmWindow::ShowMessage(const QString& title, const QString& message, const QString& checkText,
                                   bool checkValue) {
  // The dialog is reused, so an OK from the last question must not survive into this one.
  m_answer = false;
  setWindowTitle(title);
  m_label->setText(QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  m_check->setText(checkText);
  m_check->setChecked(checkValue);
  // toggled fires only when the state changes, so the value is also stored directly.
  m_checkValue = checkValue;
  m_cancel->setFocus();
  exec();
  return m_answer;
}

void frmConfirmWindow::accept() {
  // Set before QDialog::accept, which ends the exec loop in ShowMessage.
  m_answer = true;
  m_cancel->setFocus();
  QDialog::accept();
}

void frmConfirmWindow::reject() {
  m_cancel->setFocus();
  m_answer = false;
  QDialog::reject();
}

void frmConfirmWindow::closeEvent(QCloseEvent* event) {
  // The close box answers as Cancel.
  m_answer = false;
  QDialog::closeEvent(event);
}

}  // namespace ky
