/*
 * Measures the difference between the local clock and the service's in a single request. Phase 1
 * only announces the expected bytes, phase 2 sends the local time in whole seconds, and
 * SyncHandleResp stores the answered delta in the configuration. Nothing is stored when the answer
 * is unreadable or the request fails; both report a sync error and end the participant.
 */
#include "service/CSyncTime.h"

#include <pugixml.hpp>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "service/CSync.h"
#include "service/SyncClock.h"

namespace ky {

ESyncState CSyncTime::SyncStart(CSync& sync, ESyncState newState) {
  if (newState == SYNC_PHASE1) {
    sync.SyncAddTotalBytesExpected(100);
    return SYNC_PHASE2;
  }
  if (newState != SYNC_PHASE2) return SYNC_COMPLETE;
  const qint64 ms = sync.clock().nowMSecsSinceEpoch();
  // Rounds down on both sides of the epoch, where plain division would round towards zero: -1500
  // ms gives -((1500 + 999) / 1000) = -2, not -1.
  const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  auto req = sync.RemoteRPC().GetXMLWriter();
  req->TagEmpty(u"TimeSynchReq", {{u"timestamp", QString::number(seconds)}});
  sync.AddNotifierMessage(QStringLiteral("Start time synchronization."), 1);
  sync.RemoteRPC().startRequestRPC(req, true);
  sync.SyncSetCurrStatus(QStringLiteral("Comparing local and remote time"));
  return SYNC_PHASE2;
}

ESyncState CSyncTime::SyncHandleResp(CSync& sync, bool canceled) {
  (void)canceled;
  const RpcDocument doc = sync.ResponseDoc();
  const pugi::xml_node resp = doc ? doc->document_element().child("TimeSynchResp") : pugi::xml_node();
  bool ok = false;
  const qint64 delta = QString::fromUtf8(resp.attribute("delta").value()).trimmed().toLongLong(&ok);
  // The value is read as 64 bits and checked against the 32-bit range, because setTimeDiff gets it
  // as an int. A missing attribute reads as empty text and leaves ok false.
  if (!resp || !ok || delta < INT32_MIN || delta > INT32_MAX) {
    // Without a readable difference the one kept stays; the run cannot go on as
    // though the clocks were compared.
    kyErr(QStringLiteral("CSyncTime: the answer holds no readable clock difference"));
    sync.AddNotifierMessage(QStringLiteral("Error on time synchronization."), 1);
    sync.SyncError(QString());
    return SYNC_COMPLETE;
  }
  if (const auto cfg = sync.app().cfg()) cfg->setTimeDiff(int(delta));
  sync.SyncAddTotalBytesXfer(100);
  sync.AddNotifierMessage(QStringLiteral("Time synchronized."), 1);
  return SYNC_COMPLETE;
}

ESyncState CSyncTime::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  (void)errcode;
  (void)errMsg;
  sync.AddNotifierMessage(QStringLiteral("Error on time synchronization."), 1);
  sync.SyncError(QString());
  return SYNC_COMPLETE;
}

}  // namespace ky
