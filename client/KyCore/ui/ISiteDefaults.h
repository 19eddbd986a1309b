#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "foundation/base/Dictionary.h"

namespace ky {

// A second, optional interface of a site plug-in's root object: the site's default
// options for a new profile, given without making a control. The profile-defaults
// host asks it first (SitePlugInHost::siteDefault); a plug-in without it is asked
// through a control's ISite::GetSiteDefault.
class ISiteDefaults {
 public:
  virtual ~ISiteDefaults() = default;

  // A new dictionary of the defaults for `progId`; nullptr for a ProgID it does not make.
  virtual std::shared_ptr<Dictionary> siteDefault(const QString& progId) = 0;
};

}  // namespace ky

#define KY_SITE_DEFAULTS_IID "net.quendal.JdPro.ISiteDefaults/1"
Q_DECLARE_INTERFACE(ky::ISiteDefaults, KY_SITE_DEFAULTS_IID)
