/*
 * Sends one AnnouncementsReq in phase 1, reads at most two Announce elements from the answer,
 * stores them with a local timestamp in the user settings and emits them. Where the answer has no
 * AnnouncementsResp, the settings are missing or the request failed, nothing is stored and the
 * signal carries empty texts. A canceled answer ends the participant without a signal.
 */
#include "service/CSyncAnn.h"

#include <pugixml.hpp>
#include <QDateTime>

#include "app/CKyApp.h"
#include "app/CUsrSettings.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "service/CSync.h"
#include "service/SyncClock.h"

namespace ky {
namespace {

// A missing child gives an empty string, because pugixml answers a failed lookup with a null node
// whose text is empty.
QString childText(const pugi::xml_node& n, const char* name) {
  return QString::fromUtf8(n.child(name).text().get());
}

}  // namespace

ESyncState CSyncAnn::SyncStart(CSync& sync, ESyncState newState) {
  sync.RemoteRPC().setRetry(true);
  if (newState != SYNC_PHASE1) return SYNC_NONE;
  sync.SyncAddTotalBytesExpected(100);
  auto req = sync.RemoteRPC().GetXMLWriter();
  req->TagEmpty(u"AnnouncementsReq");
  sync.AddNotifierMessage(QStringLiteral("Start announcements synchronization."), 1);
  sync.RemoteRPC().startRequestRPC(req, true);
  sync.SyncSetCurrStatus(QStringLiteral("Checking announcements"));
  return SYNC_PHASE1;
}

void CSyncAnn::loadedEmpty() {
  const QString e;
  emit AnnouncementsLoaded(e, e, e, e, e, e);
}

ESyncState CSyncAnn::SyncHandleResp(CSync& sync, bool canceled) {
  if (canceled) return SYNC_COMPLETE;
  sync.AddNotifierMessage(QStringLiteral("Announcements synchronized."), 1);
  sync.RemoteRPC().setRetry(true);
  QString title[2], details[2], exid[2];
  const RpcDocument doc = sync.ResponseDoc();
  // Without a document the null node lets the status comparison fail quietly, so no separate null
  // check is needed.
  const pugi::xml_node root = doc ? doc->document_element() : pugi::xml_node();
  if (QLatin1String(root.child("ResponseStatus").attribute("status").value()) == QLatin1String("SUCCESS")) {
    const pugi::xml_node resp = root.child("AnnouncementsResp");
    if (!resp) {
      kyErr(QStringLiteral("CSyncAnn: the answer holds no AnnouncementsResp; the announcements stay as they were"));
      loadedEmpty();
      return SYNC_COMPLETE;
    }
    int i = 0;
    // The bound of 2 matches the fixed arrays; of three Announce elements the third is ignored.
    for (pugi::xml_node a = resp.child("Announce"); a && i < 2; a = a.next_sibling("Announce"), ++i) {
      exid[i] = childText(a, "exid");
      title[i] = childText(a, "title");
      details[i] = childText(a, "details");
    }
  }
  // A slot without a title counts as empty, so its details and id go too. Slots do not move up: an
  // untitled first announcement leaves slot 1 empty and slot 2 as it is.
  for (int i = 0; i < 2; ++i)
    if (title[i].isEmpty()) details[i].clear(), exid[i].clear();
  const auto settings = sync.app().memberAs<CUsrSettings>(AppMember::UsrSets);
  if (!settings) {
    kyErr(QStringLiteral("CSyncAnn: no settings to keep the announcements in"));
    loadedEmpty();
    return SYNC_COMPLETE;
  }
  settings->setAnnTitle1(title[0]);
  settings->setAnnDetail1(details[0]);
  settings->setAnnId1(exid[0]);
  settings->setAnnTitle2(title[1]);
  settings->setAnnDetail2(details[1]);
  settings->setAnnId2(exid[1]);
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(sync.clock().nowMSecsSinceEpoch()).toLocalTime();
  settings->setAnnTimestamp(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  // A failed save is only logged, and the announcements are still emitted.
  if (!settings->Save()) kyErr(QStringLiteral("CSyncAnn: the settings could not be saved"));
  emit AnnouncementsLoaded(title[0], exid[0], details[0], title[1], exid[1], details[1]);
  kyLog(QStringLiteral("AnnouncementsLoaded EVENT RAISED"));
  return SYNC_COMPLETE;
}

ESyncState CSyncAnn::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  (void)sync;
  (void)errcode;
  (void)errMsg;
  loadedEmpty();
  return SYNC_COMPLETE;
}

}  // namespace ky
