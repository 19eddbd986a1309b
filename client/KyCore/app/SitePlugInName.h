#pragma once

#include <QString>

namespace ky {

// What a host needs of a site to load its plug-in: the site's number, its id (the
// name of the plug-in's control) and the ProgID of the plug-in (the catalogue's
// GUIClassName).
struct SitePlugInName {
  qint16 num = 0;
  QString Id;
  QString GUIClassName;
};

}  // namespace ky
