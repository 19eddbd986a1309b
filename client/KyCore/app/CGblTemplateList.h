#pragma once

#include <QString>

#include "app/CatalogueFolder.h"
#include "app/CatalogueSync.h"
#include "app/ISync.h"
#include "app/ISyncFileGroupOwner.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The web service's standard listing templates: the folder "customtemplates" under
// the root (sub-folders included), kept in step with the service by the
// CUSTOMTEMPLATES group. The template engine reads the files; this object only
// keeps the folder. The folder is made when missing.
class CGblTemplateList : public KyObject, public ISync, public ISyncFileGroupOwner {
 public:
  explicit CGblTemplateList(const QString& rootDir);
  ~CGblTemplateList() override;

  QString typeName() const override { return QStringLiteral("CGblTemplateList"); }
  void ObjectCleanup() override { m_sync.ObjectCleanup(); }

  QString folder() const { return m_files.folder(); }

  // ----- the CUSTOMTEMPLATES group's files
  CatalogueFolder& files() { return m_files; }
  bool AddFile(const QString& Name, const QString& path) override { return m_files.AddFile(Name, path); }
  bool ModFile(const QString& Name, const QString& path) override { return m_files.ModFile(Name, path); }
  bool DelFile(const QString& Name) override { return m_files.DelFile(Name); }
  static const CatalogueSyncTexts& syncTexts();

  // ----- synchronisation: the run's steps go to the folder group
  ESyncState SyncStart(CSync& sync, ESyncState newState) override { return m_sync.SyncStart(sync, newState); }
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override { return m_sync.SyncHandleResp(sync, canceled); }
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override {
    return m_sync.SyncHandleErr(sync, errcode, errMsg);
  }
  // The folder group (none without the synchronisation engine).
  ISyncFileGroup* SyncGroup() const { return m_sync.group(); }

 private:
  CatalogueFolder m_files;
  CatalogueSync m_sync{m_files, *this};
  InstanceCount mvarCount{"CGblTemplateList"};
};

}  // namespace ky
