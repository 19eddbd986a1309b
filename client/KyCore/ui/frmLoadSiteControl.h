#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "app/SitePlugInName.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class IProfileSiteDefaults;

// A hidden form ("Load Site Control (Not visible)", never shown) that takes each
// site's default options for a new profile from its plug-in. One per call.
class frmLoadSiteControl : public QWidget {
  Q_OBJECT
 public:
  explicit frmLoadSiteControl(QWidget* parent = nullptr);
  ~frmLoadSiteControl() override;

  // For each site but the storefront (78) and eBay Motors (87), in order: the
  // item's part for that site gets the plug-in's defaults (ISiteDefaults without a
  // control, else a control's GetSiteDefault), counter style 0
  // and the template "Blank Template". False, with the reason in `error`, at the
  // first plug-in that cannot be made; the sites before it are filled.
  bool setupProfileItemSiteDefault(const std::vector<SitePlugInName>& sites, IProfileSiteDefaults& item,
                                   QString& error);

 private:
  InstanceCount mvarCount{"frmLoadSiteControl"};
};

}  // namespace ky
