/*
 * Checks a site's data by passing it through that site's own plug-in control, which stays hidden.
 * init builds the controls and stores them by site id; Validate looks one up, loads the dictionary
 * into it and has it read back, so init has to run first for a site to be known.
 */
#include "ui/frmSiteSpecificValidation.h"

#include <exception>

#include "app/ISite.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "ui/SitePlugInHost.h"

namespace ky {

frmSiteSpecificValidation::frmSiteSpecificValidation(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Site Specific Validation (Not Visible)"));
  setAttribute(Qt::WA_DontShowOnScreen);
}

frmSiteSpecificValidation::~frmSiteSpecificValidation() = default;

void frmSiteSpecificValidation::init(const std::vector<SitePlugInName>& sites) {
  for (const SitePlugInName& site : sites) {
    if (site.Id.isEmpty() || site.num == KyGlobals::STOREFRONT_ID()) continue;
    // A control destroyed in the meantime leaves a null QPointer here, so its site is built again.
    if (m_sites.value(site.Id)) continue;  // loaded by an earlier call
    QWidget* control = SitePlugInHost::createControl(site.GUIClassName, site.Id, this);
    if (!control) {
      kyErr(QStringLiteral("frmSiteSpecificValidation-init: the plug-in of site ") + site.Id +
            QStringLiteral(" (") + site.GUIClassName + QStringLiteral(") could not be created"));
      return;
    }
    m_sites.insert(site.Id, control);
  }
}

void frmSiteSpecificValidation::Validate(const QString& sSite, std::shared_ptr<Dictionary> dicSiteData,
                                         bool& isValid, ISiteNotifier* notifier, ObjectRef batchItem,
                                         const QString& categoryType) {
  // An id that was not loaded gives a null control, and siteOf then returns no site.
  ISite* site = SitePlugInHost::siteOf(m_sites.value(sSite));
  if (!site) {
    isValid = false;
    kyErr(QStringLiteral("Site ID not known"));
    return;
  }
  // Exceptions from plug-in code end here and go to the log instead of reaching the caller.
  try {
    site->init(std::move(dicSiteData), std::move(batchItem), categoryType);
    site->FillForm();
    site->ReadForm(isValid, notifier);
  } catch (const std::exception& e) {
    kyErr(QStringLiteral("frmSiteSpecificValidation-Validate: ") + QString::fromLocal8Bit(e.what()));
  } catch (...) {
    kyErr(QStringLiteral("frmSiteSpecificValidation-Validate: unknown error"));
  }
}

}  // namespace ky
