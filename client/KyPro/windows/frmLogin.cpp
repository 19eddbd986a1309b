/*
 * Asks for a user id and password in a modal dialog. The OK handler copies both boxes into the
 * taken fields and sets a flag; GetUser presets the boxes, runs the dialog and decides by that
 * flag what its caller receives. The remember box is only reported through its accessor, nothing
 * is stored here.
 */
#include "windows/frmLogin.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/KyGlobals.h"
#include "windows/SyncWindowTexts.h"

namespace ky {

frmLogin::frmLogin(const QString& webSite, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(SyncWindowTexts::kLoginCaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(SyncWindowTexts::kLoginUser, this), 0, 0);
  m_user = new QLineEdit(this);
  m_user->setObjectName(QStringLiteral("txtUserID"));
  grid->addWidget(m_user, 0, 1);
  grid->addWidget(new QLabel(SyncWindowTexts::kLoginPassword, this), 1, 0);
  m_password = new QLineEdit(this);
  m_password->setObjectName(QStringLiteral("txtPassword"));
  m_password->setEchoMode(QLineEdit::Password);
  grid->addWidget(m_password, 1, 1);
  layout->addLayout(grid);
  m_remember = new QCheckBox(SyncWindowTexts::kRememberPassword, this);
  m_remember->setObjectName(QStringLiteral("chkRemember"));
  m_remember->setChecked(true);
  layout->addWidget(m_remember);
  m_link = new QLabel(this);
  m_link->setObjectName(QStringLiteral("URLLink"));
  m_link->setTextFormat(Qt::RichText);
  // The href is a fixed word that the handler ignores. webSite affects only the visible text,
  // escaped because the label renders rich text.
  m_link->setText(QStringLiteral("<a href=\"register\">") + SyncWindowTexts::LoginLink(webSite).toHtmlEscaped() +
                  QStringLiteral("</a>"));
  m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The link opens the service's page through the signed-in browser routine, never the text as an address.
  connect(m_link, &QLabel::linkActivated, this, [] { KyGlobals::browsego(QStringLiteral("register")); });
  layout->addWidget(m_link);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_ok = new QPushButton(SyncWindowTexts::kOk, this);
  m_ok->setObjectName(QStringLiteral("cmdOK"));
  m_ok->setDefault(true);
  m_cancel = new QPushButton(SyncWindowTexts::kCancel, this);
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  connect(m_ok, &QPushButton::clicked, this, [this] {
    m_okPressed = true;
    m_takenUser = m_user->text();
    m_takenPassword = m_password->text();
    accept();
  });
  // Cancel, Escape and the close box leave the OK flag cleared.
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmLogin::~frmLogin() {
  m_password->clear();
  m_takenPassword.clear();
}

// Both references are in and out: a cancelled call overwrites the preset values with empty texts,
// so a caller that still needs them must keep a copy. An empty prompt leaves the caption as it
// stands.
bool frmLogin::GetUser(const QString& prompt, QString& userId, QString& password) {
  if (!prompt.isEmpty()) setWindowTitle(prompt);
  m_user->setText(userId);
  m_password->setText(password);
  // The same dialog can be asked again, so the answer of an earlier OK is dropped before exec().
  m_okPressed = false;
  m_takenUser.clear();
  m_takenPassword.clear();
  if (m_user->text().isEmpty())
    m_user->setFocus();
  else
    m_password->setFocus();
  exec();
  userId = m_okPressed ? m_takenUser : QString();
  password = m_okPressed ? m_takenPassword : QString();
  // Must follow the copy to the caller. The user id stays in its box, the password does not.
  m_password->clear();
  m_takenPassword.clear();
  return m_okPressed;
}

bool frmLogin::RememberPassword() const { return m_remember->isChecked(); }
void frmLogin::setRememberPassword(bool v) { m_remember->setChecked(v); }

}  // namespace ky
