/*
 * Asks for a user name and a password and accepts once both are filled in. OK checks the name,
 * then the password; a missing one brings a message and leaves the dialog open. Leaving through OK
 * clears m_canceled just before accept, while every rejection sets it, so the caller reads the
 * outcome from Canceled after the display ends.
 */
#include "windows/frmAuthorize.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ShellMessages.h"
#include "windows/SyncWindowTexts.h"

namespace ky {

frmAuthorize::frmAuthorize(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmAuthorize"));
  setWindowTitle(SyncWindowTexts::kAuthorizeCaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* frame = new QGroupBox(SyncWindowTexts::kAccountFrame, this);
  auto* form = new QFormLayout(frame);
  form->setLabelAlignment(Qt::AlignRight);
  m_user = new QLineEdit(frame);
  m_user->setObjectName(QStringLiteral("txtUsername"));
  m_password = new QLineEdit(frame);
  m_password->setObjectName(QStringLiteral("txtPassword"));
  m_password->setEchoMode(QLineEdit::Password);
  form->addRow(SyncWindowTexts::kUsername, m_user);
  form->addRow(SyncWindowTexts::kPassword, m_password);
  layout->addWidget(frame);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_ok = new QPushButton(SyncWindowTexts::kOk, this);
  m_ok->setObjectName(QStringLiteral("cmdOK"));
  m_ok->setDefault(true);
  m_cancel = new QPushButton(SyncWindowTexts::kCancel, this);
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  // Keeps OK the default button even when the focus moves to Cancel.
  m_cancel->setAutoDefault(false);
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  connect(m_ok, &QPushButton::clicked, this, [this] {
    // Trimming serves the check alone: "   " is refused, but " joe " passes and Username returns
    // it with its blanks.
    if (m_user->text().trimmed().isEmpty()) {
      ShellMessages::ask(QStringLiteral("QdPro"), SyncWindowTexts::kUsernameEmpty, ShellMessages::Buttons::Ok,
                         ShellMessages::Icon::Critical, ShellMessages::Answer::Ok);
      return;
    }
    if (m_password->text().isEmpty()) {
      ShellMessages::ask(QStringLiteral("QdPro"), SyncWindowTexts::kPasswordEmpty, ShellMessages::Buttons::Ok,
                         ShellMessages::Icon::Critical, ShellMessages::Answer::Ok);
      return;
    }
    m_canceled = false;
    accept();
  });
  connect(m_cancel, &QPushButton::clicked, this, &frmAuthorize::reject);
}

// The boxes are child widgets, deleted later by the base destructor, so the password box can still
// be emptied here.
frmAuthorize::~frmAuthorize() { m_password->clear(); }

QString frmAuthorize::Username() const { return m_user->text(); }
void frmAuthorize::setUsername(const QString& v) { m_user->setText(v); }
QString frmAuthorize::Password() const { return m_password->text(); }
void frmAuthorize::setPassword(const QString& v) { m_password->setText(v); }

// Cancel and Escape both end here, so the flag is set again even if an earlier display was
// accepted.
void frmAuthorize::reject() {
  m_canceled = true;
  QDialog::reject();
}

}  // namespace ky
