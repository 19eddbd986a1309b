#pragma once

#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "listings/TemplateGraphicsFolder.h"

namespace ky {

// The logos of the listing templates, kept in <root>/logos. The synchronisation engine
// makes it when it is made (group "LOGOS") and keeps it as long as it lives; the
// template engine reads the folder.
class CUsrLogoList : public TemplateGraphicsFolder {
 public:
  explicit CUsrLogoList(const QString& rootDir);
  ~CUsrLogoList() override;

  QString typeName() const override { return QStringLiteral("CUsrLogoList"); }

 private:
  InstanceCount mvarCount{"CUsrLogoList"};
};

}  // namespace ky
