/*
 * Holds one process-wide configuration pointer and answers with a built-in fallback while it is
 * null. The pointer has no lock, so install it before other threads read it.
 */
#include "foundation/host/IAppConfig.h"

namespace ky {
namespace {

class FallbackConfig final : public IAppConfig {
 public:
  qint64 TimeDiff(bool* ok) const override {
    if (ok) *ok = true;
    return 0;
  }
  bool AutoUpNeedToUpdate() const override { return false; }
  // The value is discarded, so AutoUpNeedToUpdate() still answers false afterwards.
  void setAutoUpNeedToUpdate(bool) override {}
  QString AutoUpBuildNum() const override { return QString(); }
};

IAppConfig*& configSlot() {
  static IAppConfig* config = nullptr;
  return config;
}

}  // namespace

IAppConfig& appConfig() {
  static FallbackConfig fallback;
  IAppConfig* c = configSlot();
  return c ? *c : fallback;
}

void setAppConfig(IAppConfig* config) { configSlot() = config; }

}  // namespace ky
