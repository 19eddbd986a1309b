/*
 * Answers each login question from the application that is started at that moment, reading its
 * configuration or its preferences. Nothing is stored here, so a changed setting shows in the next
 * call.
 */
#include "app/AppServiceLogin.h"

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/host/IAppHost.h"

namespace ky {
namespace {

// Null when the current host is not a CKyApp; the callers then answer with an empty text.
CKyApp* startedApp() { return dynamic_cast<CKyApp*>(&appHost()); }

std::shared_ptr<CUsrPrefs> prefs() {
  CKyApp* app = startedApp();
  return app ? app->memberAs<CUsrPrefs>(AppMember::UsrPrefs) : nullptr;
}

// Installed once for the whole program.
struct Installer {
  Installer() { setServiceLogin(&login); }
  ~Installer() {
    // Takes back only its own registration, so a login installed later by other code stays in
    // place.
    if (serviceLogin() == &login) setServiceLogin(nullptr);
  }
  AppServiceLogin login;
} installer;

}  // namespace

QString AppServiceLogin::ServerURL() const {
  CKyApp* app = startedApp();
  return app ? app->cfg()->ServerURL() : QString();
}

QString AppServiceLogin::UserId() const {
  auto p = prefs();
  // Both the preferences and the field may be null; either gives an empty text.
  return p && p->USERID() ? p->USERID()->Value().toString() : QString();
}

QString AppServiceLogin::UserPassword() const {
  auto p = prefs();
  return p && p->UserPasswd() ? p->UserPasswd()->Value().toString() : QString();
}

QString AppServiceLogin::LoginCodePrefix() const {
  CKyApp* app = startedApp();
  return app ? app->cfg()->LoginCodePrefix() : QString();
}

QString AppServiceLogin::LoginCodeSuffix() const {
  CKyApp* app = startedApp();
  return app ? app->cfg()->LoginCodeSuffix() : QString();
}

}  // namespace ky
