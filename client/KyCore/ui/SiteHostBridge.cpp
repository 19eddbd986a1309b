/*
 * Passes the core's site requests on to two forms. Profile defaults need no earlier call, while
 * validation relies on initValidation having made the form that Validate then uses.
 */
#include "ui/SiteHostBridge.h"

#include "foundation/base/DebugSink.h"
#include "ui/frmLoadSiteControl.h"
#include "ui/frmSiteSpecificValidation.h"

namespace ky {

// Defined here, where frmSiteSpecificValidation is a complete type: unique_ptr needs that to
// delete the form, and the header merely declares the class.
SiteHostBridge::SiteHostBridge() = default;
SiteHostBridge::~SiteHostBridge() = default;

bool SiteHostBridge::setupProfileItemSiteDefault(const std::vector<SitePlugInName>& sites,
                                                 IProfileSiteDefaults& item, QString& error) {
  frmLoadSiteControl form;
  return form.setupProfileItemSiteDefault(sites, item, error);
}

void SiteHostBridge::initValidation(const std::vector<SitePlugInName>& sites) {
  if (!m_validation) m_validation = std::make_unique<frmSiteSpecificValidation>();
  m_validation->init(sites);
}

void SiteHostBridge::Validate(const QString& sSite, std::shared_ptr<Dictionary> dicSiteData, bool& isValid,
                              ISiteNotifier* notifier, ObjectRef batchItem, const QString& categoryType) {
  // Before initValidation there is no form to ask, so the data counts as invalid and the notifier
  // is not called.
  if (!m_validation) {
    isValid = false;
    kyErr(QStringLiteral("Site ID not known"));
    return;
  }
  m_validation->Validate(sSite, std::move(dicSiteData), isValid, notifier, std::move(batchItem), categoryType);
}

}  // namespace ky
