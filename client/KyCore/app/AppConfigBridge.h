#pragma once

#include "foundation/host/IAppConfig.h"

namespace ky {

class CKyApp;

// The foundation's view of the configuration: each call goes to the application
// object's current configuration, which the clean-up may have replaced.
class AppConfigBridge : public IAppConfig {
 public:
  explicit AppConfigBridge(CKyApp& app) : m_app(app) {}

  qint64 TimeDiff(bool* ok) const override;
  bool AutoUpNeedToUpdate() const override;
  void setAutoUpNeedToUpdate(bool value) override;
  QString AutoUpBuildNum() const override;

 private:
  CKyApp& m_app;
};

}  // namespace ky
