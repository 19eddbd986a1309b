#pragma once

#include <QString>
#include <memory>

#include "foundation/base/Dictionary.h"

namespace ky {

// The per-site part of a new profile item, as the profile-defaults host fills it:
// the site's default dictionary, its counter style and its template name.
class IProfileSiteDefaults {
 public:
  virtual ~IProfileSiteDefaults() = default;
  virtual void setSiteDefaults(const QString& siteId, std::shared_ptr<Dictionary> siteSpecific, int counterStyle,
                               const QString& templateName) = 0;
};

}  // namespace ky
