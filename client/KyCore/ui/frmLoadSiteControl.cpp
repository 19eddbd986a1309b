#include "ui/frmLoadSiteControl.h"

#include "app/IProfileSiteDefaults.h"
#include "app/ISite.h"
#include "app/KyGlobals.h"
#include "ui/SitePlugInHost.h"

namespace ky {

frmLoadSiteControl::frmLoadSiteControl(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Load Site Control (Not visible)"));
  setAttribute(Qt::WA_DontShowOnScreen);
}

frmLoadSiteControl::~frmLoadSiteControl() = default;

bool frmLoadSiteControl::setupProfileItemSiteDefault(const std::vector<SitePlugInName>& sites,
                                                     IProfileSiteDefaults& item, QString& error) {
  for (const SitePlugInName& site : sites) {
    if (site.Id.isEmpty() || site.num == KyGlobals::STOREFRONT_ID() || site.num == KyGlobals::EBAYMOTORS_ID())
      continue;
    QWidget* control = SitePlugInHost::createControl(site.GUIClassName, site.Id, this, &error);
    if (!control) return false;
    item.setSiteDefaults(site.Id, SitePlugInHost::siteOf(control)->GetSiteDefault(), 0,
                         QStringLiteral("Blank Template"));
    delete control;
  }
  return true;
}

}  // namespace ky
