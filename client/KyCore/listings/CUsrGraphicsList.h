#pragma once

#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "listings/TemplateGraphicsFolder.h"

namespace ky {

// The graphics of the listing templates, kept in <root>/graphics and its sub-folders (a
// name from the service may name sub-folders: "buttons/next.gif"). The synchronisation engine
// makes it when it is made (group "GRAPHICS") and keeps it as long as it lives; the
// template engine reads the folder.
class CUsrGraphicsList : public TemplateGraphicsFolder {
 public:
  explicit CUsrGraphicsList(const QString& rootDir);
  ~CUsrGraphicsList() override;

  QString typeName() const override { return QStringLiteral("CUsrGraphicsList"); }

 private:
  InstanceCount mvarCount{"CUsrGraphicsList"};
};

}  // namespace ky
