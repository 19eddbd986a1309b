#pragma once

#include <QString>

#include "ui/SitePlugInHost.h"

namespace ky {

// The plug-in host's test hook, built into the tests only: the tests' plug-in
// folder and the fake plug-ins' ProgIDs. The allow-list and folder checks stay.
class SitePlugInHostTestAccess {
 public:
  static void setFolder(const QString& folder) { SitePlugInHost::setTestFolder(folder); }
  static void allow(const QString& progId, const QString& fileBase) {
    SitePlugInHost::addTestPlugIn({progId, fileBase});
  }
  static void reset() { SitePlugInHost::resetTestState(); }
};

}  // namespace ky
