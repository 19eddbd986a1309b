/*
 * Collects the default options of each site for a new profile by asking the site plug-ins one
 * after another. A plug-in is first asked without a control, and a temporary control is built as
 * the fallback; either way the resulting dictionary is handed to the profile item under the site's
 * id.
 */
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
    // A plug-in that gives its defaults without a control is asked so; the others
    // through a control made for the question.
    bool answered = false;
    std::shared_ptr<Dictionary> defaults = SitePlugInHost::siteDefault(site.GUIClassName, &answered, &error);
    if (!answered) {
      QWidget* control = SitePlugInHost::createControl(site.GUIClassName, site.Id, this, &error);
      if (!control) return false;
      defaults = SitePlugInHost::siteOf(control)->GetSiteDefault();
      // The dictionary is held by a shared pointer, so it outlives the control that supplied it.
      delete control;
    }
    item.setSiteDefaults(site.Id, std::move(defaults), 0, QStringLiteral("Blank Template"));
  }
  return true;
}

}  // namespace ky
