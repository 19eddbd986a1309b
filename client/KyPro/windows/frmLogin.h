#pragma once

#include <QDialog>
#include <QString>

#include "foundation/base/InstanceRegistry.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ky {

// The login prompt of a synchronisation: the service user id and password, and
// whether the password is to be remembered in the preferences. It checks nothing
// and sends nothing; the progress window decides when to ask and what to do with
// the answer.
class frmLogin : public QDialog {
  Q_OBJECT
 public:
  // The public address of the service's site, named in the link ([general] webSiteURL).
  explicit frmLogin(const QString& webSite, QWidget* parent = nullptr);
  ~frmLogin() override;

  // A non-empty prompt becomes the caption; the boxes are preset; shown modally.
  // Afterwards userId and password hold what was typed at OK (empty texts when the
  // window was cancelled or closed); true after OK.
  bool GetUser(const QString& prompt, QString& userId, QString& password);
  // Whether the seller asked to keep the password (ticked unless changed).
  bool RememberPassword() const;
  void setRememberPassword(bool v);

  QLineEdit* userBox() const { return m_user; }
  QLineEdit* passwordBox() const { return m_password; }
  QCheckBox* rememberBox() const { return m_remember; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }
  QLabel* linkLabel() const { return m_link; }

 private:
  InstanceCount mvarCount{"frmLogin"};
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
  QCheckBox* m_remember = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  QLabel* m_link = nullptr;
  bool m_okPressed = false;
  QString m_takenUser, m_takenPassword;
};

}  // namespace ky
