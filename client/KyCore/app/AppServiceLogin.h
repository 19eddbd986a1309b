#pragma once

#include "foundation/host/IServiceLogin.h"

namespace ky {

// The signed-in web address's view of the application: the service address of the
// configuration, the login of the preferences, and the two login-code phrases,
// settings of the installation kept in the configuration file ([general]
// loginCodePrefix and loginCodeSuffix; they must equal the web service's). Installed
// for the whole program when the core is loaded; it answers empty texts while no
// application object is started.
class AppServiceLogin : public IServiceLogin {
 public:
  QString ServerURL() const override;
  QString UserId() const override;
  QString UserPassword() const override;
  QString LoginCodePrefix() const override;
  QString LoginCodeSuffix() const override;
};

}  // namespace ky
