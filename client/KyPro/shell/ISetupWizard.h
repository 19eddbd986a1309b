#pragma once

#include <QString>

namespace ky {

// The first-run set-up wizard as start-up uses it: it is given the service's two
// addresses, runs until its window is hidden, and hands back the service user name
// and password the user chose (empty when abandoned). Its members may throw; start-up
// then goes on without it.
class ISetupWizard {
 public:
  struct UserStructure {
    QString username;
    QString password;
  };

  virtual ~ISetupWizard() = default;
  virtual void setServerURL(const QString& url) = 0;
  virtual void setTestServerURL(const QString& url) = 0;
  // Shows the wizard modally; returns when its window is hidden.
  virtual void InitWizard() = 0;
  virtual UserStructure UserData() const = 0;
  virtual void DestroyWizard() = 0;
};

}  // namespace ky
