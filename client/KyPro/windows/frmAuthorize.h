#pragma once

#include <QDialog>
#include <QString>

#include "foundation/base/InstanceRegistry.h"

class QLineEdit;
class QPushButton;

namespace ky {

// "Change Account Information": a new service user name and password for the
// preferences window, which presets both, shows it modally and reads Canceled,
// Username and Password afterwards. OK refuses an empty user name (blanks count as
// empty) and an empty password (blanks pass).
class frmAuthorize : public QDialog {
  Q_OBJECT
 public:
  explicit frmAuthorize(QWidget* parent = nullptr);
  ~frmAuthorize() override;

  QString Username() const;
  void setUsername(const QString& v);
  QString Password() const;
  void setPassword(const QString& v);
  bool Canceled() const { return m_canceled; }
  void setCanceled(bool v) { m_canceled = v; }

  QLineEdit* userBox() const { return m_user; }
  QLineEdit* passwordBox() const { return m_password; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }

  void reject() override;

 private:
  InstanceCount mvarCount{"frmAuthorize"};
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_canceled = true;
};

}  // namespace ky
