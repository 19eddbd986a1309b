#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/ISync.h"
#include "app/ISyncFileGroup.h"

namespace ky {

class CatalogueFolder;
class ISyncFileGroupOwner;

// A downloaded catalogue's part in synchronisation: its folder group (made with the
// arguments of its CatalogueSyncTexts: no upload, no slices, a map of its own) and
// the run's steps, which the catalogue's ISync forwards here. Each step gives the
// run its status and detail lines in the catalogue's words and hands the step to
// the group; while a run is active the folder's handlers write their lines into
// the run's detail log. The group's file events go to `owner` (the catalogue).
class CatalogueSync {
 public:
  CatalogueSync(CatalogueFolder& files, ISyncFileGroupOwner& owner);
  ~CatalogueSync();

  // Makes the group and reads its map; without the synchronisation engine in the
  // program there is no group, and every step answers that nothing is to be done.
  void init();
  void setIgnoreActions(bool on);
  ISyncFileGroup* group() const { return m_group.get(); }
  // Called with false when a run starts comparing, and at its end with whether it
  // changed files of the catalogue (the site catalogue's Updated).
  void setUpdatedHandler(std::function<void(bool)> handler) { m_updated = std::move(handler); }

  ESyncState SyncStart(CSync& sync, ESyncState newState);
  ESyncState SyncHandleResp(CSync& sync, bool canceled);
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg);
  void ObjectCleanup();

 private:
  void message(CSync& sync, const char* text, int indent = 0);
  void finished(CSync& sync, bool transferred);
  void attach(CSync& sync);
  void detach();

  CatalogueFolder& m_files;
  ISyncFileGroupOwner& m_owner;
  std::unique_ptr<ISyncFileGroup> m_group;
  std::function<void(bool)> m_updated;
  ESyncState m_state = SYNC_NONE;
};

}  // namespace ky
