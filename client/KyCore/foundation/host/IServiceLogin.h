#pragma once

#include <QString>

namespace ky {

// What the signed-in web address needs from the application above the foundation:
// the service's client base address, the seller's service login and the two phrases
// of the login code. The phrases are a setting of the installation, shared with the
// web service; they are never built into the program and never written to the log.
// The application core installs its implementation at start-up; until then there is
// none and no signed-in address can be built.
class IServiceLogin {
 public:
  virtual ~IServiceLogin() = default;

  virtual QString ServerURL() const = 0;
  virtual QString UserId() const = 0;
  virtual QString UserPassword() const = 0;
  // The phrase placed before the user id (first) and after the password (second).
  virtual QString LoginCodePrefix() const = 0;
  virtual QString LoginCodeSuffix() const = 0;
};

// The installed provider, or nullptr.
IServiceLogin* serviceLogin();
// Installs a provider (not owned; it must outlive its use). nullptr removes it.
void setServiceLogin(IServiceLogin* login);

}  // namespace ky
