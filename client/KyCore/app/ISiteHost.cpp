#include "app/ISiteHost.h"

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {
ISiteHost*& hostSlot() {
  static ISiteHost* host = nullptr;
  return host;
}
}  // namespace

ISiteHost* siteHost() { return hostSlot(); }
void setSiteHost(ISiteHost* host) { hostSlot() = host; }

void ValidateSiteSpecific(const QString& sSite, std::shared_ptr<Dictionary> dicSiteData, bool& isValid,
                          ISiteNotifier* notifier, ObjectRef batchItem, const QString& categoryType) {
  if (ISiteHost* host = siteHost()) {
    // A check never changes what it checks: the plug-in fills and reads a copy, so
    // an item's stored site options stay as they are.
    auto copy = dicSiteData ? std::make_shared<Dictionary>(*dicSiteData) : std::make_shared<Dictionary>();
    host->Validate(sSite, std::move(copy), isValid, notifier, std::move(batchItem), categoryType);
    return;
  }
  isValid = false;
  kyErr(QStringLiteral("Site ID not known"));
}

}  // namespace ky
