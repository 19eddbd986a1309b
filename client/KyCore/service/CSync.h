#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/ISync.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "service/CSysRemoteRPC.h"
#include "service/ISyncContainer.h"
#include "service/SyncMembers.h"

namespace ky {

class CKyApp;
class CSyncAdd;
class CSyncAnn;
class CSyncTime;
class CSyncVersion;
class CUtlArray;
class SyncClock;

// The synchronisation engine: runs one synchronisation with the web service at a
// time. A run is an ordered list of participants (ISync) taken through phase 1 and
// phase 2, one request at a time, over the engine's one call object. It is driven
// by events: a start operation runs until the first participant sends a request;
// each answer, failure or cancel of the call object then advances the run by one
// step. Every run ends with SyncComplete or SyncErrorRaised, clears
// CKyApp::InSync, and leaves the engine ready for the next run.
//
// The application object makes the one engine on first use (AppMember::sync).
class CSync : public QObject, public KyObject {
  Q_OBJECT
 public:
  explicit CSync(CKyApp& app);
  ~CSync() override;

  QString typeName() const override { return QStringLiteral("CSync"); }

  // ----- public members
  // The banner participant (windows subscribe to its BannerLoaded).
  std::shared_ptr<CSyncAdd> SyncAdd();
  // Runs of the standard participants and the preferences; with the pictures; an
  // upload run of the batch containers in `items` (objects implementing ISync and
  // ISyncContainer). False when the run cannot start (one is running).
  bool SyncPrefs();
  bool SyncImages();
  bool SyncBatches(const std::shared_ptr<CUtlArray>& items, bool bImage, bool bBatch, bool bGlint);
  // A soft cancel takes effect at the next step; a hard cancel ends the run now.
  void SyncCancelSoft();
  void SyncCancelHard(bool bError);
  // True while the current participant is a batch container.
  bool SyncCanceledPoorly() const;
  // Ends the run as failed, with the advice for the current participant.
  void SyncError(const QString& errMsg);
  void SyncAddTotalBytesExpected(qint64 bytesExpected);
  void SyncAddTotalBytesXfer(qint64 bytesXfer);
  // The status text becomes currStatus followed by "...".
  void SyncSetCurrStatus(const QString& currStatus);
  bool NewMail() const;
  QString NewMailMessage() const;
  // Empties the participants and states, drops ResponseDoc, no seconds left.
  void cleanup();
  // The status text; the completions (0 to 1) and the seconds left through the arguments.
  QString GetSyncStatus(double& currComplete, double& totalComplete, qint64& timeRemaining) const;
  QString CurrentBatchListTitle() const { return m_currentBatchListTitle; }
  void setCurrentBatchListTitle(const QString& v) { m_currentBatchListTitle = v; }
  bool AskHasStore() const { return m_askHasStore; }
  void setAskHasStore(bool v) { m_askHasStore = v; }
  // A details line of the run, three blanks per indent level in front.
  void AddNotifierMessage(const QString& sMessage, int iIndent = 0);
  // One more listing uploaded in this run.
  void AddToBatchCount() { ++m_uploads; }
  void ObjectCleanup() override;
  bool ImagesDeleted() const { return m_imagesDeleted; }
  void setImagesDeleted(bool v) { m_imagesDeleted = v; }
  void Logoff();
  // A test run of the standard participants (without the version) and the
  // preferences on the server strServerName (stored); strImgName names a picture
  // file to add to the picture library first ("-1": the library stays out); the
  // containers of `items` join when given. Returns the added picture, or none.
  ObjectRef TestSync(const std::shared_ptr<CUtlArray>& items, const QString& strImgName,
                     const QString& strServerName);
  // The announcements participant (windows subscribe to its AnnouncementsLoaded).
  std::shared_ptr<CSyncAnn> SyncAnn();
  // A run of exactly these participants (objects implementing ISync), in order.
  bool SyncParticipants(const std::shared_ptr<CUtlArray>& participants);

  // ----- inside the core, for the participants
  CSysRemoteRPC& RemoteRPC() { return *m_rpc; }
  // The parsed answer of the last remote call (none after a GET).
  RpcDocument ResponseDoc() const { return m_responseDoc; }
  // The text of the last GET into memory.
  QString ResponseText() const { return m_responseText; }
  CKyApp& app() const { return m_app; }
  // The clock of runs and participants (the system clock unless one is installed).
  const SyncClock& clock() const { return *m_clock; }
  void setClock(std::shared_ptr<SyncClock> clock);
  // The connectivity test behind the advice of a failed first request.
  void setInternetReachable(std::function<bool()> test) { m_internetReachable = std::move(test); }
  // The service's public web site, named in the advice.
  // ([general] webSiteURL unless set here).
  void setWebSiteAddress(const QString& url) { m_webSite = url; }
  QString WebSiteAddress() const;
  // The store service's web site, named in the notice about a missing store
  // ([general] storeSiteURL unless set here).
  void setStoreSiteAddress(const QString& url) { m_storeSite = url; }
  QString StoreSiteAddress() const;

  // ----- state, for the windows' checks and the tests
  bool Running() const { return m_running; }
  int CurrentIndex() const { return m_index; }
  int CurrentPhase() const { return m_phase; }
  qint64 XferSpeed() const { return m_speed; }
  qint64 BytesExpected() const { return m_bytesExpected; }
  qint64 BytesXfer() const { return m_bytesXfer; }
  int UploadCount() const { return m_uploads; }
  int BatchItemCount() const { return m_batchItems; }
  // The engine's own participants (none when their module registered no factory).
  ObjectRef OwnedParticipant(SyncMember m) const { return m_owned[static_cast<size_t>(m)]; }
  std::shared_ptr<CSyncVersion> SyncVersion();
  std::shared_ptr<CSyncTime> SyncTime();

 signals:
  // The run failed; the text with its advice (the "SyncError" event).
  void SyncErrorRaised(const QString& errMsg);
  void SyncComplete(bool bOK);
  void Activity();
  void NotifierMessage(const QString& msg);
  void NotifierNotValid(const QString& msg);
  void FetchUser(bool& Cancel, QString& USERID, QString& PASSWD, int& iTried);

 private:
  struct Slot {
    std::shared_ptr<ISync> participant;
    ObjectRef object;
    int state = SYNC_PHASE1;
  };

  void addStandardParticipants(bool withVersion);
  void addParticipant(const ObjectRef& object, const QString& what);
  void addOwned(SyncMember m);
  bool beginBuild();
  void startRun();
  void step();
  void handOver(int result);
  // A participant that waits while no request of the run is on its way would hold
  // the run for good: the run ends with SyncError instead (true then).
  bool waitsForNothing();
  ISync* currentParticipant() const;
  void deliverAnswer(const char* handler);
  void transferDone();
  // Calls into a participant; an exception it lets out is logged and ends the run
  // with SyncError (false then).
  bool participantCall(const char* handler, const std::function<int()>& call, int& result);
  void endCancelled(const QString& line);
  bool checkContainers(bool images);
  void stopProcedure();
  void speedRule();
  void updateProgress(qint64 extra);
  void summaryLines();
  void endNotices(bool raiseNotValid);
  void finish(bool ok);
  QString adviceFor(const QString& errMsg) const;
  double elapsedPhase2() const;
  ISyncContainer* containerAt(int i) const;

  void onRPCComplete(const RpcDocument& doc);
  void onGetComplete(const QString& text);
  void onRPCError(const QString& code, const QString& msg);
  void onGeneralError(int code, const QString& msg);
  void onActivity(qint64 currXfer, qint64 total);

  InstanceCount mvarCount{"CSync"};
  CKyApp& m_app;
  std::unique_ptr<CSysRemoteRPC> m_rpc;
  std::shared_ptr<SyncClock> m_clock;
  std::function<bool()> m_internetReachable;
  QString m_webSite;
  QString m_storeSite;
  std::vector<Slot> m_slots;
  ObjectRef m_owned[static_cast<size_t>(SyncMember::Count)];
  std::shared_ptr<CSyncAdd> m_add;
  std::shared_ptr<CSyncAnn> m_ann;
  std::shared_ptr<CSyncVersion> m_version;
  std::shared_ptr<CSyncTime> m_time;
  int m_index = -1;
  int m_phase = SYNC_PHASE1;
  bool m_softCancel = false;
  bool m_error = false;
  bool m_running = false;
  bool m_loginEnding = false;  // a cancelled login prompt is about to end the run
  QString m_status;
  qint64 m_bytesExpected = 0;
  qint64 m_bytesXfer = 0;
  double m_currComplete = 0;
  double m_totalComplete = 0;
  qint64 m_secondsLeft = 0;
  qint64 m_phase2StartMs = 0;
  qint64 m_speed = 3072;
  int m_uploads = 0;
  int m_batchItems = 0;
  bool m_askHasStore = false;
  bool m_imagesDeleted = false;
  QString m_currentBatchListTitle;
  RpcDocument m_responseDoc;
  QString m_responseText;
};

}  // namespace ky
