#pragma once

#include <vector>

#include "app/SitePlugInName.h"

namespace ky {

// The sites whose plug-ins the hosts load, in the catalogue's order without its
// empty places. The site catalogue (CKyApp.SiteList) implements it.
class ISitePlugInList {
 public:
  virtual ~ISitePlugInList() = default;
  virtual std::vector<SitePlugInName> SitePlugIns() const = 0;
};

}  // namespace ky
