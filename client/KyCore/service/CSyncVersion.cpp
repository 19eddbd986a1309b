/*
 * Asks the service for the current build and, when that build is newer, fetches the page
 * describing it. Up to two requests run one after the other in phase 2, and both answers arrive at
 * SyncHandleResp; m_downloadStarted tells whether versionAnswer or downloadEnded handles them. The
 * address, folder and build from the first answer stay in members until the download ends. The
 * configuration is marked as needing an update only once the page lies in its final place.
 */
#include "service/CSyncVersion.h"

#include <pugixml.hpp>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/host/Utilities.h"
#include "service/CSync.h"

namespace ky {

ESyncState CSyncVersion::SyncStart(CSync& sync, ESyncState newState) {
  if (newState == SYNC_PHASE1) {
    // A flag left from an earlier run would make the next version answer pass for the end of a
    // download.
    m_downloadStarted = false;
    sync.SyncAddTotalBytesExpected(100);
    return SYNC_PHASE2;
  }
  if (newState != SYNC_PHASE2) return SYNC_COMPLETE;
  auto req = sync.RemoteRPC().GetXMLWriter();
  req->TagEmpty(u"VersionReq");
  sync.AddNotifierMessage(QStringLiteral("Start version synchronization."), 1);
  sync.RemoteRPC().startRequestRPC(req, true);
  sync.SyncSetCurrStatus(QStringLiteral("Checking QdPro version"));
  return SYNC_PHASE2;
}

ESyncState CSyncVersion::SyncHandleResp(CSync& sync, bool canceled) {
  if (m_downloadStarted) return downloadEnded(sync);
  if (canceled) return SYNC_COMPLETE;
  return versionAnswer(sync);
}

ESyncState CSyncVersion::versionAnswer(CSync& sync) {
  const RpcDocument doc = sync.ResponseDoc();
  const pugi::xml_node resp = doc ? doc->document_element().child("VersionResp") : pugi::xml_node();
  if (!resp) {
    // An answer without its element would clear the update data and the
    // payment partners; it is treated as a failure instead.
    kyErr(QStringLiteral("CSyncVersion: the answer holds no VersionResp"));
    sync.AddNotifierMessage(QStringLiteral("Error on version synchronization."), 1);
    sync.SyncError(QString());
    return SYNC_COMPLETE;
  }
  auto text = [&resp](const char* name) { return QString::fromUtf8(resp.child(name).text().get()); };
  m_benefitsURL = text("BenefitsURL");
  m_dir = text("Dir");
  m_build = text("Build");
  // A missing element keeps the stored partners, while an element that is present but empty
  // replaces them with an empty text.
  if (resp.child("Payment_partners")) {
    const QString partners = text("Payment_partners");
    if (const auto prefs = sync.app().memberAs<CUsrPrefs>(AppMember::UsrPrefs)) {
      // The preferences are saved only when the text differs, so an unchanged answer causes no
      // write.
      if (prefs->extraPay()->Value().toString() != partners) {
        prefs->extraPay()->setValue(Variant(partners));
        if (!prefs->Save()) kyErr(QStringLiteral("CSyncVersion: the preferences could not be saved"));
      }
    }
  }
  kyLog(QStringLiteral("benefits = '") + m_benefitsURL + QLatin1Char('\''));
  kyLog(QStringLiteral("dir = '") + m_dir + QLatin1Char('\''));
  kyLog(QStringLiteral("build = '") + m_build + QLatin1Char('\''));
  // Set before the build is compared, so it stays set even when no download follows; the next
  // phase 1 clears it.
  m_downloadStarted = true;
  const std::shared_ptr<CKyAppCfg> cfg = sync.app().cfg();
  if (cfg && VersionIsNewer(m_build)) {
    const QString address = cfg->getFullURL(m_benefitsURL);
    // The page goes to a temporary file first, and downloadEnded moves it over the old one.
    m_tempFile = sync.app().GetTempFilePath(QStringLiteral("benefits"));
    sync.AddNotifierMessage(QStringLiteral("Get benefits file."), 1);
    sync.RemoteRPC().startRequestGet(address, 0, m_tempFile);
    sync.SyncAddTotalBytesXfer(100);
    return SYNC_PHASE2;
  }
  // No newer build: the folder and build are recorded at once, and an update mark from an earlier
  // run is taken back.
  if (cfg) {
    cfg->setAutoUpBaseURL(m_dir);
    cfg->setAutoUpBuildNum(m_build);
    cfg->setAutoUpNeedToUpdate(false);
  }
  sync.AddNotifierMessage(QStringLiteral("Version synchronized."), 1);
  sync.SyncAddTotalBytesXfer(100);
  return SYNC_COMPLETE;
}

// Moves the downloaded page into place and then records the folder, the build and the update mark.
// If the page is missing or cannot be moved, these three settings keep their earlier values.
ESyncState CSyncVersion::downloadEnded(CSync& sync) {
  m_downloadStarted = false;
  const std::shared_ptr<CKyAppCfg> cfg = sync.app().cfg();
  if (cfg && !m_tempFile.isEmpty() && QFileInfo(m_tempFile).isFile()) {
    const QString target = cfg->AutoUpBenefitsFile();
    // One rename replaces the old page, so that a failure leaves the old one whole.
    if (!target.isEmpty() &&
        std::rename(QFile::encodeName(m_tempFile).constData(), QFile::encodeName(target).constData()) == 0) {
      cfg->setAutoUpBaseURL(m_dir);
      cfg->setAutoUpBuildNum(m_build);
      cfg->setAutoUpNeedToUpdate(true);
    } else {
      kyErr(QStringLiteral("CSyncVersion: the benefits page could not be moved to ") + target);
      QFile::remove(m_tempFile);
    }
  }
  // The name is forgotten so that a later SyncHandleErr does not try to remove a file already
  // dealt with.
  m_tempFile.clear();
  sync.AddNotifierMessage(QStringLiteral("Benefits file downloaded."), 1);
  return SYNC_COMPLETE;
}

ESyncState CSyncVersion::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  (void)errcode;
  (void)errMsg;
  // An error can arrive during the download, so what may lie in the temporary file is removed
  // along with its name.
  if (!m_tempFile.isEmpty()) QFile::remove(m_tempFile);
  m_tempFile.clear();
  m_downloadStarted = false;
  sync.AddNotifierMessage(QStringLiteral("Error on version synchronization."), 1);
  sync.SyncError(QString());
  return SYNC_COMPLETE;
}

}  // namespace ky
