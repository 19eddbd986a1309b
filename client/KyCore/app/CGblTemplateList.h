#pragma once

#include <QString>

#include "app/SyncedCatalogue.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The web service's standard listing templates: the folder "customtemplates" under
// the root (sub-folders included), kept in step with the service by the
// CUSTOMTEMPLATES group. The template engine reads the files; this object only
// keeps the folder. The folder is made when missing.
class CGblTemplateList : public KyObject, public SyncedCatalogue {
 public:
  explicit CGblTemplateList(const QString& rootDir);
  ~CGblTemplateList() override;

  QString typeName() const override { return QStringLiteral("CGblTemplateList"); }
  void ObjectCleanup() override { m_sync.ObjectCleanup(); }

  QString folder() const { return m_files.folder(); }

  // ----- the CUSTOMTEMPLATES group's files
  static const CatalogueSyncTexts& syncTexts();


 private:
  InstanceCount mvarCount{"CGblTemplateList"};
};

}  // namespace ky
