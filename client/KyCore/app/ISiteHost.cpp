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
    host->Validate(sSite, std::move(dicSiteData), isValid, notifier, std::move(batchItem), categoryType);
    return;
  }
  isValid = false;
  kyErr(QStringLiteral("Site ID not known"));
}

}  // namespace ky
