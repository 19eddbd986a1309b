#pragma once

#include <QString>

#include "app/CatalogueFolder.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The web service's standard listing templates: the folder "customtemplates" under
// the root (sub-folders included), kept in step with the service by the
// CUSTOMTEMPLATES group. The template engine reads the files; this object only
// keeps the folder. The folder is made when missing.
class CGblTemplateList : public KyObject {
 public:
  explicit CGblTemplateList(const QString& rootDir);
  ~CGblTemplateList() override;

  QString typeName() const override { return QStringLiteral("CGblTemplateList"); }
  void ObjectCleanup() override {}

  QString folder() const { return m_files.folder(); }

  // ----- the CUSTOMTEMPLATES group's files
  CatalogueFolder& files() { return m_files; }
  bool AddFile(const QString& Name, const QString& path) { return m_files.AddFile(Name, path); }
  bool ModFile(const QString& Name, const QString& path) { return m_files.ModFile(Name, path); }
  bool DelFile(const QString& Name) { return m_files.DelFile(Name); }
  static const CatalogueSyncTexts& syncTexts();

 private:
  CatalogueFolder m_files;
  InstanceCount mvarCount{"CGblTemplateList"};
};

}  // namespace ky
