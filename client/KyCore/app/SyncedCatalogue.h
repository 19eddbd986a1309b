#pragma once

#include <QString>
#include <functional>

#include "app/CatalogueFolder.h"
#include "app/CatalogueSync.h"
#include "app/ISync.h"
#include "app/ISyncFileGroupOwner.h"

namespace ky {

struct CatalogueSyncTexts;

// What every downloaded catalogue shares: its folder (with the handlers of the
// group's file events) and its part in synchronisation, to which its ISync steps
// go. A catalogue that must hear of a stored or deleted file overrides the file
// handlers and calls these first.
class SyncedCatalogue : public ISync, public ISyncFileGroupOwner {
 public:
  CatalogueFolder& files() { return m_files; }
  const CatalogueFolder& files() const { return m_files; }

  // ----- the group's files
  bool AddFile(const QString& Name, const QString& path) override { return m_files.AddFile(Name, path); }
  bool ModFile(const QString& Name, const QString& path) override { return m_files.ModFile(Name, path); }
  bool DelFile(const QString& Name) override { return m_files.DelFile(Name); }

  // ----- synchronisation: the run's steps go to the folder group
  ESyncState SyncStart(CSync& sync, ESyncState newState) override { return m_sync.SyncStart(sync, newState); }
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override { return m_sync.SyncHandleResp(sync, canceled); }
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override {
    return m_sync.SyncHandleErr(sync, errcode, errMsg);
  }
  // The folder group (none without the synchronisation engine).
  ISyncFileGroup* SyncGroup() const { return m_sync.group(); }

 protected:
  SyncedCatalogue(const QString& folder, const CatalogueSyncTexts& texts) : m_files(folder, texts) {}
  ~SyncedCatalogue() override = default;

  // Makes the group, then reads the catalogue's files (when given) with the group's
  // actions ignored, so the first reading records no change for the service.
  void initSync(const std::function<void()>& firstRead = {}) {
    m_sync.init();
    if (!firstRead) return;
    m_sync.setIgnoreActions(true);
    firstRead();
    m_sync.setIgnoreActions(false);
  }

  CatalogueFolder m_files;
  CatalogueSync m_sync{m_files, *this};
};

}  // namespace ky
