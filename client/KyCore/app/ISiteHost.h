#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "app/SitePlugInName.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/KyObject.h"

namespace ky {

class IProfileSiteDefaults;
class ISiteNotifier;

// The core's way to the hidden hosts of site plug-ins, which live in the windows
// library (the plug-ins are controls). The windows library installs one; without
// it no plug-in can be loaded: the profile defaults fail with a message and every
// validation is not valid.
class ISiteHost {
 public:
  virtual ~ISiteHost() = default;

  // Fills a new profile item's per-site defaults from the plug-in of every site
  // given but the storefront and eBay Motors, each on a hidden form made for this
  // call. False (with `error`) when a plug-in could not be created; the sites
  // before it are filled.
  virtual bool setupProfileItemSiteDefault(const std::vector<SitePlugInName>& sites, IProfileSiteDefaults& item,
                                           QString& error) = 0;
  // Loads one plug-in per site but the storefront onto the one validation form of
  // the process; they stay loaded for the rest of the run.
  virtual void initValidation(const std::vector<SitePlugInName>& sites) = 0;
  // Checks a site dictionary with the plug-in of site `sSite`.
  virtual void Validate(const QString& sSite, std::shared_ptr<Dictionary> dicSiteData, bool& isValid,
                        ISiteNotifier* notifier, ObjectRef batchItem, const QString& categoryType) = 0;
};

// The installed host, or nullptr. Not owned.
ISiteHost* siteHost();
void setSiteHost(ISiteHost* host);

// The batch item's site-specific check: forwards to the validation form of the
// process, on a copy of the dictionary (the item's own stays unchanged). Without
// a host the site is not known: not valid, "Site ID not known".
void ValidateSiteSpecific(const QString& sSite, std::shared_ptr<Dictionary> dicSiteData, bool& isValid,
                          ISiteNotifier* notifier, ObjectRef batchItem, const QString& categoryType);

}  // namespace ky
