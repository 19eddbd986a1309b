/*
 * Asks for the banner page with a plain GET in phase 1 and emits the answer text together with its
 * base URL as a signal; when the request is refused, the run gets a SyncError instead.
 */
#include "service/CSyncAdd.h"

#include "app/CKyApp.h"
#include "app/CStatistics.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/NetUtilities.h"
#include "service/CSync.h"

namespace ky {

ESyncState CSyncAdd::SyncStart(CSync& sync, ESyncState newState) {
  // There is work only in phase 1, so a start in another phase reports completion at once.
  if (newState != SYNC_PHASE1) return SYNC_COMPLETE;
  sync.AddNotifierMessage(QStringLiteral("Start banner synchronization."), 1);
  QString address = BuildURL(QStringLiteral("ad"));
  // Without a statistics member the request goes out without the counters.
  if (const auto stats = sync.app().memberAs<CStatistics>(AppMember::Statistics)) address += stats->GetStatisticInfo();
  sync.RemoteRPC().startRequestGet(address, 100, QString());
  return SYNC_PHASE1;
}

ESyncState CSyncAdd::SyncHandleResp(CSync& sync, bool canceled) {
  (void)canceled;
  sync.AddNotifierMessage(QStringLiteral("Banner synchronized."), 1);
  emit BannerLoaded(sync.ResponseText(), sync.RemoteRPC().BaseURL());
  kyLog(QStringLiteral("BannerLoaded EVENT RAISED"));
  return SYNC_COMPLETE;
}

ESyncState CSyncAdd::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  (void)errcode;
  (void)errMsg;
  sync.AddNotifierMessage(QStringLiteral("Error on banner synchronization."), 1);
  sync.SyncError(QString());
  return SYNC_COMPLETE;
}

}  // namespace ky
