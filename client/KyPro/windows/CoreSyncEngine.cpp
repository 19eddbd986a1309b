/*
 * Presents a CSync object through the SyncRunEngine interface. Calls are forwarded unchanged, and
 * the signals of the sync object and of its two helpers are passed on by signal-to-signal
 * connections made once, in the constructor. The shared pointer taken there keeps the CSync alive
 * as long as the adapter, so the forwarding methods use it without a check.
 */
#include "windows/CoreSyncEngine.h"

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "service/CSync.h"
#include "service/CSyncAdd.h"
#include "service/CSyncAnn.h"

namespace ky {

// sync must not be empty, because it is dereferenced at once. The move leaves the parameter empty,
// so the body works through m_sync.
CoreSyncEngine::CoreSyncEngine(std::shared_ptr<CSync> sync) : m_sync(std::move(sync)) {
  CSync* s = m_sync.get();
  connect(s, &CSync::Activity, this, &SyncRunEngine::Activity);
  connect(s, &CSync::NotifierMessage, this, &SyncRunEngine::NotifierMessage);
  connect(s, &CSync::NotifierNotValid, this, &SyncRunEngine::NotifierNotValid);
  connect(s, &CSync::FetchUser, this, &SyncRunEngine::FetchUser, Qt::DirectConnection);
  connect(s, &CSync::SyncErrorRaised, this, &SyncRunEngine::SyncErrorRaised);
  connect(s, &CSync::SyncComplete, this, &SyncRunEngine::SyncComplete);
  // Either helper may be null; its signal is then not connected and the rest works as usual.
  if (const auto add = s->SyncAdd()) connect(add.get(), &CSyncAdd::BannerLoaded, this, &SyncRunEngine::BannerLoaded);
  if (const auto ann = s->SyncAnn())
    connect(ann.get(), &CSyncAnn::AnnouncementsLoaded, this, &SyncRunEngine::AnnouncementsLoaded);
}

CoreSyncEngine::~CoreSyncEngine() = default;

std::unique_ptr<CoreSyncEngine> CoreSyncEngine::fromApp() {
  auto sync = KyGlobals::KyApp().memberAs<CSync>(AppMember::sync);
  // Turning an empty pointer away here is what lets the constructor dereference its argument.
  if (!sync) return nullptr;
  return std::make_unique<CoreSyncEngine>(std::move(sync));
}

bool CoreSyncEngine::SyncBatches(const std::shared_ptr<CUtlArray>& containers, bool bImage, bool bBatch,
                                 bool bGlint) {
  return m_sync->SyncBatches(containers, bImage, bBatch, bGlint);
}
bool CoreSyncEngine::SyncImages() { return m_sync->SyncImages(); }
bool CoreSyncEngine::SyncPrefs() { return m_sync->SyncPrefs(); }
void CoreSyncEngine::SyncCancelSoft() { m_sync->SyncCancelSoft(); }
void CoreSyncEngine::SyncCancelHard(bool bError) { m_sync->SyncCancelHard(bError); }
bool CoreSyncEngine::SyncCanceledPoorly() const { return m_sync->SyncCanceledPoorly(); }
void CoreSyncEngine::SyncSetCurrStatus(const QString& status) { m_sync->SyncSetCurrStatus(status); }
// The three references go straight on, so what CSync writes into them reaches the caller.
QString CoreSyncEngine::GetSyncStatus(double& currComplete, double& totalComplete, qint64& timeRemaining) const {
  return m_sync->GetSyncStatus(currComplete, totalComplete, timeRemaining);
}
bool CoreSyncEngine::NewMail() const { return m_sync->NewMail(); }
QString CoreSyncEngine::NewMailMessage() const { return m_sync->NewMailMessage(); }
void CoreSyncEngine::Logoff() { m_sync->Logoff(); }
void CoreSyncEngine::cleanup() { m_sync->cleanup(); }
QString CoreSyncEngine::WebSiteAddress() const { return m_sync->WebSiteAddress(); }

}  // namespace ky
