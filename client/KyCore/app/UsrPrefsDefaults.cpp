#include "app/UsrPrefsDefaults.h"

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/KyGlobals.h"
#include "foundation/host/IAppHost.h"

namespace ky {

QString usrPrefsDefaultWeightMode() { return KyGlobals::KyAppConst().USR_SHIP_REQUIRES_WEIGHT_CALC(); }

int usrPrefsUspsSetting() {
  // Only a started application has a configuration; without one the setting is absent.
  auto* app = dynamic_cast<CKyApp*>(&appHost());
  return app ? app->cfg()->UspsApiCertified() : -1;
}

}  // namespace ky
