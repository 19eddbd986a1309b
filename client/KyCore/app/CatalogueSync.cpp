/*
 * Runs a catalogue through the two phases of synchronisation by passing each step to the file
 * group and adding the catalogue's messages. init must come first, since without a group the steps
 * report completion at once. SyncStart connects the folder's messages to the run, and the step
 * that ends the run disconnects them. The folder's counters then decide which closing message is
 * shown.
 */
#include "app/CatalogueSync.h"

#include "app/CatalogueFolder.h"
#include "app/ISyncFileGroupOwner.h"
#include "foundation/base/DebugSink.h"

namespace ky {

CatalogueSync::CatalogueSync(CatalogueFolder& files, ISyncFileGroupOwner& owner) : m_files(files), m_owner(owner) {}

// The folder is only referenced here, so its callbacks must be cleared before the group they point
// to is destroyed.
CatalogueSync::~CatalogueSync() { detach(); }

void CatalogueSync::init() {
  const CatalogueSyncTexts& t = m_files.texts();
  m_group = ISyncFileGroup::create(m_owner);
  if (!m_group) {
    kyLog(QStringLiteral("The ") + QString::fromLatin1(t.groupName) +
          QStringLiteral(" group is not made: the program has no synchronisation engine"));
    return;
  }
  m_group->init(QString::fromLatin1(t.groupName), QString::fromLatin1(t.groupTag), QString::fromLatin1(t.groupItemTag),
                t.chunkSize, m_files.folder(), t.allowRecurse, false, false, true, nullptr);
}

void CatalogueSync::setIgnoreActions(bool on) {
  if (m_group) m_group->setIgnoreActions(on);
}

void CatalogueSync::ObjectCleanup() {
  // The order matters: the callbacks hold a plain pointer to the group.
  detach();
  m_group.reset();
}

void CatalogueSync::message(CSync& sync, const char* text, int indent) {
  if (m_group) m_group->AddNotifierMessage(sync, QString::fromLatin1(text), indent);
}

void CatalogueSync::attach(CSync& sync) {
  // Both pointers are captured without ownership, so they are valid only until detach. The caller
  // must have checked that the group exists.
  ISyncFileGroup* g = m_group.get();
  CSync* run = &sync;
  m_files.setNotices([g, run](const QString& text, int indent) { g->AddNotifierMessage(*run, text, indent); },
                     [g, run](const QString& status) { g->SyncSetCurrStatus(*run, status); });
}

void CatalogueSync::detach() { m_files.setNotices({}, {}); }

ESyncState CatalogueSync::SyncStart(CSync& sync, ESyncState newState) {
  if (!m_group) return SYNC_COMPLETE;
  const CatalogueSyncTexts& t = m_files.texts();
  // SyncHandleResp needs this to know which phase was answered.
  m_state = newState;
  attach(sync);
  if (newState == SYNC_PHASE1) {
    m_group->SyncSetCurrStatus(sync, QString::fromLatin1(t.statusPhase1));
    message(sync, t.phase1Start);
    // The counters are reset in phase 1 only, so they cover both phases of the run.
    m_files.resetCounts();
    if (m_updated) m_updated(false);
  } else if (newState == SYNC_PHASE2) {
    message(sync, t.phase2Start);
  }
  const ESyncState r = m_group->SyncStart(sync, newState);
  if (r == SYNC_COMPLETE) {
    message(sync, t.nothingToDo);
    detach();
  }
  return r;
}

ESyncState CatalogueSync::SyncHandleResp(CSync& sync, bool canceled) {
  if (!m_group) return SYNC_COMPLETE;
  const CatalogueSyncTexts& t = m_files.texts();
  const ESyncState r = m_group->SyncHandleResp(sync, canceled);
  // A cancelled step gets no closing message and no updated call, but still detaches when the
  // group reports completion.
  if (!canceled) {
    if (m_state == SYNC_PHASE1 && r == SYNC_PHASE2) message(sync, t.compared);
    else if (r == SYNC_COMPLETE) finished(sync, m_state == SYNC_PHASE2);
  }
  if (r == SYNC_COMPLETE) detach();
  return r;
}

// The end of a run's comparison or transfers: the catalogue is updated only when
// files changed, and a download that failed is never reported as an update.
void CatalogueSync::finished(CSync& sync, bool transferred) {
  const CatalogueSyncTexts& t = m_files.texts();
  const bool changed = m_files.changedFiles() > 0;
  // Failure takes precedence in the log: with three files stored and one failed, the error text
  // appears, while the handler still gets true because files did change.
  if (m_group->DownloadFailed() || m_files.failedFiles() > 0) message(sync, t.error);
  else if (changed) message(sync, t.updated);
  else if (!transferred) message(sync, t.identical);
  if (m_updated) m_updated(changed);
}

ESyncState CatalogueSync::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  if (!m_group) return SYNC_COMPLETE;
  message(sync, m_files.texts().error);
  // The group goes before detach, so lines the folder writes during this call still reach the
  // run's log.
  const ESyncState r = m_group->SyncHandleErr(sync, errcode, errMsg);
  detach();
  return r;
}

}  // namespace ky
