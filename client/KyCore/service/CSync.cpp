/*
 * Runs a synchronisation as two passes over an ordered list of participants, one participant at a
 * time. A public entry fills the list and starts the run; step then calls each participant whose
 * state equals the current phase, and returns to the event loop when one waits for an answer.
 * Signals of the remote call object bring the answer back to that participant, and its result
 * decides whether the run moves on. Every end of a run clears the list, so anything read from the
 * current participant has to be taken before cleanup.
 */
#include "service/CSync.h"

#include <QDateTime>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/ICMPModule.h"
#include "app/CGblSiteList.h"
#include "app/ISyncPictures.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/host/Utilities.h"
#include "service/CSyncAdd.h"
#include "service/CSyncAnn.h"
#include "service/CSyncTime.h"
#include "service/CSyncVersion.h"
#include "service/ISyncTemplateLookup.h"
#include "service/SyncClock.h"

namespace ky {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDefaultWebSite = QStringLiteral("http://www.tarsel.com");
const QString kDefaultStoreSite = QStringLiteral("http://stores.tarsel.com");
constexpr qint64 kDefaultSpeed = 3072;
// The seconds of phase 2 after which the time left follows the run's own speed.
constexpr double kMeasureSeconds = 1;
// The bytes a run must have moved for its speed to be kept for the next run (twenty
// listings' worth).
constexpr qint64 kMinMeasuredBytes = 20000;

// Halves to the even neighbour, as every rounding of the engine.
qint64 roundEven(double v) {
  // NaN and infinity have no integer value, so they become 0, which the callers treat as no usable
  // speed. Otherwise 2.5 gives 2 and 3.5 gives 4.
  if (!std::isfinite(v)) return 0;
  return qint64(std::nearbyint(v));
}

QString kindOf(const ObjectRef& o) { return o ? o->typeName() : QString(); }

const AppMembers::Registration syncMember{AppMember::sync,
                                          [](CKyApp& app) -> ObjectRef { return std::make_shared<CSync>(app); }};

}  // namespace

CSync::CSync(CKyApp& app) : m_app(app), m_rpc(std::make_unique<CSysRemoteRPC>()), m_clock(std::make_shared<SyncClock>()) {
  if (const std::shared_ptr<CKyAppCfg> cfg = m_app.cfg()) m_speed = cfg->XferSpeed().value_or(int(kDefaultSpeed));
  // A stored speed of zero or less would make the time left meaningless, so the default replaces
  // it.
  if (m_speed <= 0) m_speed = kDefaultSpeed;
  m_internetReachable = [] { return InternetReachable(); };

  CSysRemoteRPC* r = m_rpc.get();
  connect(r, &CSysRemoteRPC::ResponseRPCComplete, this, &CSync::onRPCComplete);
  connect(r, &CSysRemoteRPC::ResponseGetComplete, this, &CSync::onGetComplete);
  connect(r, &CSysRemoteRPC::ResponseRPCError, this, &CSync::onRPCError);
  connect(r, &CSysRemoteRPC::ResponseGeneralError, this, &CSync::onGeneralError);
  connect(r, &CSysRemoteRPC::Activity, this, &CSync::onActivity);
  connect(r, &CSysRemoteRPC::FetchUser, this, [this](bool& Cancel, QString& USERID, QString& PASSWD, int& iTried) {
    // The arguments are references, so the listener's answer travels straight back to the call
    // object.
    emit FetchUser(Cancel, USERID, PASSWD, iTried);
    // A cancelled or unanswered prompt ends the login without any answer of the
    // call object: the run must not wait for one.
    if (Cancel || iTried != 3) {
      kyLog(QStringLiteral("CSync: the login was cancelled; the run ends"));
      // The flag covers the time until the queued call runs. Meanwhile waitsForNothing would
      // otherwise find no pending request and report an error instead of a cancelled login.
      m_loginEnding = true;
      // Queued, so that the run is not torn down while the call object is still inside its own
      // signal. With this object as context, the call is dropped if the engine is destroyed first.
      QMetaObject::invokeMethod(
          this,
          [this] {
            m_loginEnding = false;
            // The run may have ended by another way before this is reached; ending it twice would
            // send a second completion signal.
            if (m_running && !m_error) {
              m_rpc->CancelRequest();
              endCancelled(QStringLiteral("User canceled synchronization."));
            }
          },
          Qt::QueuedConnection);
    }
  });

  for (int m = 0; m < int(SyncMember::Count); ++m) {
    const SyncMember member = SyncMember(m);
    const SyncMembers::Factory& f = SyncMembers::factory(member);
    // The member's place stays null, and addParticipant later logs it and leaves it out.
    if (!f) {
      kyLog(QStringLiteral("CSync: ") + SyncMembers::name(member) + QStringLiteral(" is not available; it takes no part"));
      continue;
    }
    m_owned[size_t(m)] = f(*this);
  }
  // The picture library is made (or lightly initialised) with the engine.
  (void)m_app.ImgList();
}

CSync::~CSync() {
  kyLog(QStringLiteral("CSync TERMINATE"));
  ObjectCleanup();
}

void CSync::ObjectCleanup() {
  // The slots share ownership of the participants, so they let go before the objects themselves
  // are deleted.
  m_slots.clear();
  m_responseDoc.reset();
  for (ObjectRef& o : m_owned) {
    if (o) ObjectDelete(o);
    o.reset();
  }
  // These four are made on first use, so any of them may still be null.
  for (ObjectRef o : {ObjectRef(m_add), ObjectRef(m_ann), ObjectRef(m_version), ObjectRef(m_time)})
    if (o) ObjectDelete(o);
  m_add.reset();
  m_ann.reset();
  m_version.reset();
  m_time.reset();
  if (m_rpc) {
    // Disconnecting comes before the call object's cleanup, so that no late signal from it reaches
    // participants that are already gone.
    disconnect(m_rpc.get(), nullptr, this, nullptr);
    m_rpc->ObjectCleanup();
  }
  // A run cut short here releases the application's flag but sends no completion signal.
  if (m_running) {
    m_running = false;
    m_app.setInSync(false);
  }
}

void CSync::setClock(std::shared_ptr<SyncClock> clock) { m_clock = clock ? std::move(clock) : std::make_shared<SyncClock>(); }

// Made on first use and kept, so the same object takes part in later runs. The three accessors
// below work the same way.
std::shared_ptr<CSyncAdd> CSync::SyncAdd() {
  if (!m_add) m_add = std::make_shared<CSyncAdd>();
  return m_add;
}
std::shared_ptr<CSyncAnn> CSync::SyncAnn() {
  if (!m_ann) m_ann = std::make_shared<CSyncAnn>();
  return m_ann;
}
std::shared_ptr<CSyncVersion> CSync::SyncVersion() {
  if (!m_version) m_version = std::make_shared<CSyncVersion>();
  return m_version;
}
std::shared_ptr<CSyncTime> CSync::SyncTime() {
  if (!m_time) m_time = std::make_shared<CSyncTime>();
  return m_time;
}

QString CSync::WebSiteAddress() const {
  // An address set on this object wins over the configuration, which in turn wins over the
  // built-in default.
  if (!m_webSite.isEmpty()) return m_webSite;
  const std::shared_ptr<CKyAppCfg> cfg = m_app.cfg();
  return cfg ? cfg->CfgValueWithDef(QStringLiteral("general"), QStringLiteral("webSiteURL"), kDefaultWebSite)
             : kDefaultWebSite;
}

QString CSync::StoreSiteAddress() const {
  if (!m_storeSite.isEmpty()) return m_storeSite;
  const std::shared_ptr<CKyAppCfg> cfg = m_app.cfg();
  return cfg ? cfg->CfgValueWithDef(QStringLiteral("general"), QStringLiteral("storeSiteURL"), kDefaultStoreSite)
             : kDefaultStoreSite;
}

// ----- building a run

void CSync::addParticipant(const ObjectRef& object, const QString& what) {
  if (!object) {
    kyLog(QStringLiteral("CSync: no ") + what + QStringLiteral("; it takes no part in the run"));
    return;
  }
  // An object has to implement the participant interface to join. One that does not is logged and
  // skipped, and the run goes on without it.
  std::shared_ptr<ISync> p = std::dynamic_pointer_cast<ISync>(object);
  if (!p) {
    kyErr(QStringLiteral("CSync: ") + what + QStringLiteral(" (") + object->typeName() +
          QStringLiteral(") is no synchronisation participant; it takes no part in the run"));
    return;
  }
  // Everyone starts in phase 1. The slot keeps the object beside its interface, because containers
  // and advice texts are found through the object.
  m_slots.push_back(Slot{std::move(p), object, SYNC_PHASE1});
}

void CSync::addOwned(SyncMember m) { addParticipant(m_owned[size_t(m)], SyncMembers::name(m)); }

bool CSync::beginBuild() {
  // A refused start leaves the slots and counters of the running synchronisation untouched, which
  // is why this test comes before any reset.
  if (m_running) {
    kyErr(QStringLiteral("CSync: a synchronisation is running; another cannot start"));
    return false;
  }
  m_slots.clear();
  m_responseDoc.reset();
  m_responseText.clear();
  m_batchItems = 0;
  m_rpc->setRetry(true);
  return true;
}

// The order of these calls is the order in which the participants are served in both phases.
// CSyncAdd comes first, and the callers append their own lists after the standard ones.
void CSync::addStandardParticipants(bool withVersion) {
  addParticipant(SyncAdd(), QStringLiteral("CSyncAdd"));
  addParticipant(SyncAnn(), QStringLiteral("CSyncAnn"));
  if (withVersion) addParticipant(SyncVersion(), QStringLiteral("CSyncVersion"));
  addParticipant(SyncTime(), QStringLiteral("CSyncTime"));
  addParticipant(m_app.CounterList(), QStringLiteral("CounterList"));
  addParticipant(m_app.GblTemplateList(), QStringLiteral("GblTemplateList"));
  addOwned(SyncMember::LogoList);
  addOwned(SyncMember::GraphicsList);
  addOwned(SyncMember::SyncGroupTemplates);
  addParticipant(m_app.SiteList(), QStringLiteral("SiteList"));
  addParticipant(m_app.EbayDomainList(), QStringLiteral("EbayDomainList"));
  addParticipant(m_app.PartnerList(), QStringLiteral("PartnerList"));
}

bool CSync::SyncPrefs() {
  if (!beginBuild()) return false;
  addStandardParticipants(true);
  addOwned(SyncMember::SyncGroupPrefs);
  startRun();
  return true;
}

bool CSync::SyncImages() {
  if (!beginBuild()) return false;
  addStandardParticipants(true);
  addOwned(SyncMember::SyncGroupPrefs);
  addParticipant(m_app.ImgList(), QStringLiteral("ImgList"));
  startRun();
  return true;
}

bool CSync::SyncBatches(const std::shared_ptr<CUtlArray>& items, bool bImage, bool bBatch, bool bGlint) {
  if (!beginBuild()) return false;
  addStandardParticipants(true);
  addOwned(SyncMember::SyncGroupPrefs);
  if (bImage) addParticipant(m_app.ImgList(), QStringLiteral("ImgList"));
  if (bGlint) {
    const std::shared_ptr<CKyAppCfg> cfg = m_app.cfg();
    // Asking for this list is not enough; the configuration has to allow it too.
    if (cfg && cfg->AllowSyncGlints()) addParticipant(m_app.GlintList(), QStringLiteral("GlintList"));
  }
  if (bBatch && items) {
    for (int i = 0; i < items->count(); ++i) {
      const ObjectRef o = items->item(i).toObject();
      // The sum is compared with the number of uploads at the end of the run, to tell whether the
      // whole batch went up.
      if (auto* c = dynamic_cast<ISyncContainer*>(o.get())) m_batchItems += c->count();
      addParticipant(o, QStringLiteral("batch container"));
    }
    m_currentBatchListTitle.clear();
  }
  startRun();
  return true;
}

bool CSync::SyncParticipants(const std::shared_ptr<CUtlArray>& participants) {
  if (!beginBuild()) return false;
  if (participants) {
    for (int i = 0; i < participants->count(); ++i) {
      const ObjectRef o = participants->item(i).toObject();
      if (auto* c = dynamic_cast<ISyncContainer*>(o.get())) m_batchItems += c->count();
      addParticipant(o, QStringLiteral("participant"));
    }
  }
  startRun();
  return true;
}

ObjectRef CSync::TestSync(const std::shared_ptr<CUtlArray>& items, const QString& strImgName,
                          const QString& strServerName) {
  if (!beginBuild()) return nullptr;
  addStandardParticipants(false);
  addOwned(SyncMember::SyncGroupPrefs);
  // Set before startRun, which takes the server's address from the configuration.
  if (const std::shared_ptr<CKyAppCfg> cfg = m_app.cfg()) cfg->setServerURL(strServerName);
  ObjectRef added;
  // The name has three meanings: "-1" leaves the picture library out, an empty name includes it
  // unchanged, and anything else adds that file first and returns the new object.
  if (strImgName != QLatin1String("-1")) {
    const ObjectRef lib = m_app.ImgList();
    if (!strImgName.isEmpty()) {
      if (auto* pictures = dynamic_cast<ISyncPictures*>(lib.get())) {
        bool exists = false;
        added = pictures->AddFile(strImgName, false, nullptr, false, exists);
      } else {
        kyErr(QStringLiteral("CSync.TestSync: no picture library to add '") + strImgName + QStringLiteral("' to"));
      }
    }
    addParticipant(lib, QStringLiteral("ImgList"));
  }
  if (items) {
    for (int i = 0; i < items->count(); ++i) {
      const ObjectRef o = items->item(i).toObject();
      if (auto* c = dynamic_cast<ISyncContainer*>(o.get())) m_batchItems += c->count();
      addParticipant(o, QStringLiteral("batch container"));
    }
  }
  startRun();
  return added;
}

// ----- the run

void CSync::startRun() {
  // Everything a previous run left in the counters and flags is reset here, after the participants
  // are listed and before the first of them is called.
  m_uploads = 0;
  m_askHasStore = false;
  m_phase = SYNC_PHASE1;
  m_status = QStringLiteral("Preparing to synchronize...");
  m_bytesExpected = 0;
  m_bytesXfer = 0;
  m_currComplete = 0;
  m_totalComplete = 0;
  m_secondsLeft = 0;
  m_softCancel = false;
  m_error = false;
  m_loginEnding = false;
  m_phase2StartMs = 0;
  const std::shared_ptr<CUsrPrefs> prefs = m_app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  m_rpc->setProxy(prefs ? prefs->Proxy() : QString());
  if (const std::shared_ptr<CKyAppCfg> cfg = m_app.cfg()) m_rpc->setUrl(cfg->ServerRpcURL());
  m_rpc->InitKyStatus();
  m_imagesDeleted = false;
  // step advances the index before using it, so -1 makes it begin with slot 0.
  m_index = -1;
  m_running = true;
  // The flag is set before step, because a run can end inside that call and finish then clears it
  // again.
  m_app.setInSync(true);
  step();
}

ISyncContainer* CSync::containerAt(int i) const {
  if (i < 0 || i >= int(m_slots.size())) return nullptr;
  return dynamic_cast<ISyncContainer*>(m_slots[size_t(i)].object.get());
}

// Keeps exceptions of a participant from escaping into the event loop. False means that the call
// threw and the run has been ended; true only says that it returned, so the caller still has to
// check whether the participant itself ended the run.
bool CSync::participantCall(const char* handler, const std::function<int()>& call, int& result) {
  try {
    result = call();
    return true;
  } catch (const std::exception& e) {
    kyErr(QStringLiteral("KyCore.CSync.") + QLatin1String(handler) + QStringLiteral(" error: ") +
          QString::fromUtf8(e.what()));
    if (m_running && !m_error) SyncError(QString::fromUtf8(e.what()));
  } catch (...) {
    kyErr(QStringLiteral("KyCore.CSync.") + QLatin1String(handler) + QStringLiteral(" error"));
    if (m_running && !m_error) SyncError(QString());
  }
  return false;
}

// Looks through the containers not yet served and collects the complaints about their items in one
// message. True means that the run has been ended, and the caller has to return at once.
bool CSync::checkContainers(bool images) {
  QString message;
  ObjectRef lastList;
  bool anyList = false;
  for (int i = m_index; i < int(m_slots.size()); ++i) {
    ISyncContainer* c = containerAt(i);
    if (!c || !c->HasSyncItem()) continue;
    QString reason;
    if (images) {
      if (c->SyncItemNeedToRevalidate(reason)) continue;
    } else {
      const QString name = c->SyncItemTemplateName();
      if (name.trimmed().isEmpty()) continue;
      const auto* lookup = dynamic_cast<const ISyncTemplateLookup*>(m_app.TemplateList().get());
      // Without a template list to ask, no item is refused on this ground.
      if (!lookup || lookup->HasTemplate(name)) continue;
    }
    const ObjectRef list = c->SyncItemList();
    // The batch heading is written when the list differs from the one before. Two faulty items in
    // a row from one batch share a heading; a return to an earlier batch repeats it.
    if (!anyList || list != lastList) {
      message += QStringLiteral("Batch '") + c->SyncItemListTitle() + QStringLiteral("'") + kCrLf;
      lastList = list;
      anyList = true;
    }
    message += QStringLiteral("  Item '") + c->SyncItemTitle() + QStringLiteral("':");
    message += images ? reason : QStringLiteral(" template deleted");
    message += kCrLf;
    c->SyncItemRaiseModified();
  }
  if (message.isEmpty()) return false;
  // This empties the slots, so every title and reason has to be in the message by now.
  stopProcedure();
  AddNotifierMessage(message, 0);
  emit NotifierNotValid(message);
  AddNotifierMessage(images ? QStringLiteral("Synchronization canceled due to images errors.")
                            : QStringLiteral("Synchronization canceled due to templates errors."),
                     0);
  finish(false);
  return true;
}

void CSync::step() {
  m_responseDoc.reset();
  m_responseText.clear();
  if (m_error || !m_running) return;
  // A soft cancel takes effect here, between two participants, so the step in progress is allowed
  // to finish.
  if (m_softCancel) {
    stopProcedure();
    endNotices(false);
    AddNotifierMessage(QStringLiteral("User canceled synchronization."), 0);
    finish(false);
    return;
  }
  for (;;) {
    ++m_index;
    if (m_index >= int(m_slots.size())) {
      // The end of the list in phase 2 is the end of the run. In phase 1 it only starts the second
      // pass.
      if (m_phase == SYNC_PHASE2) {
        m_currComplete = 1;
        m_totalComplete = 1;
        m_secondsLeft = 0;
        m_status = QStringLiteral("Synchronization Complete.\rClick OK to continue.");
        // The speed is measured before cleanup, and the summary follows it, so the log lines come
        // in the same order as on a cancelled run.
        speedRule();
        cleanup();
        summaryLines();
        endNotices(true);
        if (const std::shared_ptr<CKyAppCfg> cfg = m_app.cfg()) {
          QDate date;
          QTime time;
          // The time kept is the server's, derived from the local clock, and is stored only if it
          // can be split into a date and a time.
          if (splitDate(ServerDateAt(m_clock->nowMSecsSinceEpoch() / 1000), &date, &time))
            cfg->setLatestSync(QDateTime(date, time));
        }
        finish(true);
        return;
      }
      m_index = -1;
      m_phase = SYNC_PHASE2;
      // The clock starts with phase 2, so the preparations of phase 1 do not count in the measured
      // speed.
      m_phase2StartMs = m_clock->nowMSecsSinceEpoch();
      updateProgress(0);
      continue;
    }
    Slot& s = m_slots[size_t(m_index)];
    // A participant is served only in the phase its state names. Returning SYNC_PHASE2 during the
    // first pass brings it back in the second; a value that matches neither phase keeps it out.
    if (s.state != m_phase) continue;
    // Tested before every start, since an answer to an earlier participant may have changed it.
    if (m_rpc->IsNoSync()) {
      const QString text = m_rpc->NoSyncText();
      stopProcedure();
      emit NotifierNotValid(text);
      AddNotifierMessage(text, 0);
      finish(false);
      return;
    }
    // This refusal concerns containers only, so the other participants still complete phase 2
    // until the first container is reached.
    if (m_phase == SYNC_PHASE2 && m_rpc->IsNoLaunch() && containerAt(m_index)) {
      const QString text = m_rpc->NoLaunchText();
      stopProcedure();
      emit NotifierNotValid(text);
      AddNotifierMessage(text, 0);
      finish(false);
      return;
    }
    if (m_phase == SYNC_PHASE2) m_currComplete = 0;
    if (m_imagesDeleted) {
      // The flag is cleared first, so one deletion causes one check of the images and not one for
      // each later participant.
      m_imagesDeleted = false;
      if (checkContainers(true)) return;
    }
    if (checkContainers(false)) return;

    // The copy keeps the participant alive if its own call ends the run and clears the slots.
    const std::shared_ptr<ISync> p = s.participant;
    const int phase = m_phase;
    int result = 0;
    const bool ok = participantCall("SyncStart", [&] { return int(p->SyncStart(*this, ESyncState(phase))); }, result);
    // After a failed call or an ended run the slots may be empty, so nothing below may index them.
    if (!ok || m_error || !m_running) return;
    // Returning the current phase means that an answer is awaited. The loop stops here and
    // handOver continues it.
    if (result == phase) {
      if (waitsForNothing()) return;
      emit Activity();
      return;
    }
    m_slots[size_t(m_index)].state = result;
  }
}

void CSync::handOver(int result) {
  if (m_error || !m_running) return;
  if (m_index < 0 || m_index >= int(m_slots.size())) return;
  Slot& s = m_slots[size_t(m_index)];
  // Only a higher state moves the run on. The same state means that the participant has sent a
  // further request and waits again.
  if (result > s.state) {
    s.state = result;
    step();
  } else {
    if (waitsForNothing()) return;
    // The finished transfer stays whole on the item bar until the next one moves.
    emit Activity();
  }
}

// Without this test, a participant that waits but has no request pending would leave the run open
// forever, as no signal would arrive to continue it.
bool CSync::waitsForNothing() {
  // A login the user cancelled ends the run by itself, a moment later.
  if (m_loginEnding || m_rpc->RequestPending()) return false;
  const QString kind = kindOf(m_slots[size_t(m_index)].object);
  kyErr(QStringLiteral("CSync: ") + kind + QStringLiteral(" waits for an answer but sent no request; the run ends"));
  SyncError(QStringLiteral("The synchronization stopped: ") + kind +
            QStringLiteral(" waited for an answer to no request."));
  return true;
}

// ----- events of the call object

ISync* CSync::currentParticipant() const {
  if (!m_running || m_error || m_index < 0 || m_index >= int(m_slots.size())) return nullptr;
  return m_slots[size_t(m_index)].participant.get();
}

void CSync::onRPCComplete(const RpcDocument& doc) {
  // Stored before the participant is called and dropped again at the start of the next step, so an
  // answer does not carry over to another participant.
  m_responseDoc = doc;
  kyLog(QStringLiteral("RPC - COMPLETE"));
  transferDone();
  deliverAnswer("mvarRemoteRPC_ResponseRPCComplete");
}

void CSync::onGetComplete(const QString& text) {
  m_responseText = text;
  kyLog(QStringLiteral("GET - COMPLETE"));
  transferDone();
  deliverAnswer("mvarRemoteRPC_ResponseGetComplete");
}

// A transfer whose answer arrived is complete, whatever its byte counts reached (the
// request's estimate counts header lines that the counts never do).
void CSync::transferDone() {
  if (!m_running || m_phase != SYNC_PHASE2) return;
  // Only the current item is marked complete. The total moves when the participant reports its
  // bytes through SyncAddTotalBytesXfer.
  m_currComplete = 1;
  emit Activity();
}

void CSync::deliverAnswer(const char* handler) {
  ISync* p = currentParticipant();
  if (!p) {
    kyLog(QStringLiteral("CSync: an answer arrived outside a run; it is dropped"));
    return;
  }
  // The participant learns of a soft cancel with its answer. The run itself still ends in step,
  // once the participant has moved on.
  const bool canceled = m_softCancel;
  int result = 0;
  if (!participantCall(handler, [&] { return int(p->SyncHandleResp(*this, canceled)); }, result)) return;
  handOver(result);
}

// An error reported by the server goes to the participant, which may recover by returning a higher
// state. Failures of the transfer itself end the run in onGeneralError instead.
void CSync::onRPCError(const QString& code, const QString& msg) {
  kyLog(QStringLiteral("RPC - ERROR"));
  ISync* p = currentParticipant();
  if (!p) return;
  int result = 0;
  if (!participantCall("mvarRemoteRPC_ResponseRPCError", [&] { return int(p->SyncHandleErr(*this, code, msg)); },
                       result))
    return;
  handOver(result);
}

void CSync::onGeneralError(int code, const QString& msg) {
  kyErr(QStringLiteral("RPC ERROR: code=") + QString::number(code) + QStringLiteral(" msg='") + msg +
        QStringLiteral("'"));
  if (!m_running || m_error) return;
  SyncError(msg);
}

void CSync::onActivity(qint64 currXfer, qint64 total) {
  if (!m_running) return;
  if (m_phase == SYNC_PHASE2) {
    if (total != 0) {
      // The count can pass the estimate, so it is cut to keep the fraction at 1 or below. 3000 of
      // 4000 bytes gives 0.75.
      const qint64 cur = std::min(currXfer, total);
      m_currComplete = double(cur) / double(total);
      updateProgress(cur);
    } else {
      m_currComplete = 0;
    }
  }
  emit Activity();
}

// ----- progress, speed, ends

double CSync::elapsedPhase2() const {
  // The negative result means that there is nothing to measure yet. It fails the minimum time
  // tests in both callers, so neither divides by it.
  if (m_phase != SYNC_PHASE2 || m_phase2StartMs == 0) return -1;
  return double(m_clock->nowMSecsSinceEpoch() - m_phase2StartMs) / 1000.0;
}

void CSync::updateProgress(qint64 extra) {
  // The bytes of the transfer under way count for display only; m_bytesXfer grows when they are
  // reported as done. With 6000 done, 2000 under way, 20000 expected and 4 seconds elapsed, the
  // total is 0.4, the speed 2000 and the time left 6 seconds.
  const qint64 done = std::min(m_bytesXfer + extra, m_bytesExpected);
  m_totalComplete = m_bytesExpected > 0 ? double(std::max<qint64>(done, 0)) / double(m_bytesExpected) : 0;
  const double elapsed = elapsedPhase2();
  qint64 speed = m_speed;
  // The run's own pace, as soon as there is a second of it: the kept speed is only
  // the last run's, and a run of other objects moves at another pace.
  if (elapsed >= kMeasureSeconds) {
    speed = roundEven(double(done) / elapsed);
    // Nothing moved so far gives a speed of 0, and the kept speed then stands in to avoid a
    // division by zero.
    if (speed <= 0) speed = m_speed;
  }
  kyLog(QStringLiteral("Current speed = ") + QString::number(speed) + QStringLiteral(" bytes/sec"));
  m_secondsLeft = speed > 0 ? std::max<qint64>(0, roundEven(double(m_bytesExpected - done) / double(speed))) : 0;
}

void CSync::speedRule() {
  if (m_phase != SYNC_PHASE2) return;
  const double elapsed = elapsedPhase2();
  // Written as a negation so that -1, the value for no measurement, leaves here as well.
  if (!(elapsed > 1)) return;
  const qint64 speed = roundEven(double(m_bytesXfer) / elapsed);
  // A run that moved little measured its waits, not the line: its speed is not kept.
  if (m_bytesXfer >= kMinMeasuredBytes && speed > 0) {
    m_speed = speed;
    // The configuration takes an int, so a larger speed is cut to fit.
    if (const std::shared_ptr<CKyAppCfg> cfg = m_app.cfg()) cfg->setXferSpeed(int(std::min<qint64>(speed, INT32_MAX)));
    kyLog(QStringLiteral("Saving xfer speed of ") + QString::number(speed) + QStringLiteral(" bytes/sec"));
  }
}

// Progress is not recomputed here, so the new total shows with the next update.
void CSync::SyncAddTotalBytesExpected(qint64 bytesExpected) { m_bytesExpected += bytesExpected; }

void CSync::SyncAddTotalBytesXfer(qint64 bytesXfer) {
  m_bytesXfer += bytesXfer;
  updateProgress(0);
}

void CSync::SyncSetCurrStatus(const QString& currStatus) { m_status = currStatus + QStringLiteral("..."); }

QString CSync::GetSyncStatus(double& currComplete, double& totalComplete, qint64& timeRemaining) const {
  currComplete = m_currComplete;
  totalComplete = m_totalComplete;
  timeRemaining = m_secondsLeft;
  return m_status;
}

bool CSync::NewMail() const { return m_rpc && m_rpc->IsNewMail(); }
QString CSync::NewMailMessage() const { return m_rpc ? m_rpc->NewMailText() : QString(); }
void CSync::Logoff() {
  if (m_rpc) m_rpc->Logoff();
}

void CSync::cleanup() {
  m_slots.clear();
  m_responseDoc.reset();
  m_secondsLeft = 0;
}

void CSync::AddNotifierMessage(const QString& sMessage, int iIndent) {
  QString prefix;
  for (int i = iIndent; i > 0; --i) prefix += QStringLiteral("   ");
  emit NotifierMessage(prefix + sMessage);
}

// Does the common part of a cancelled end but leaves the run marked as running. Each caller has to
// add its own message and then call finish.
void CSync::stopProcedure() {
  m_secondsLeft = 0;
  m_status = QStringLiteral("Synchronization Canceled.");
  speedRule();
  cleanup();
  summaryLines();
}

void CSync::summaryLines() {
  // The batch counts as uploaded only if every counted item went up. With 4 of 5 uploaded, just
  // the number is reported.
  if (!m_currentBatchListTitle.isEmpty() && m_uploads > 0 && m_uploads == m_batchItems) {
    AddNotifierMessage(QStringLiteral("  Batch '") + m_currentBatchListTitle + QStringLiteral("' uploaded."), 0);
    AddNotifierMessage(QStringLiteral("Listings synchronized."), 0);
  }
  AddNotifierMessage(QStringLiteral("Number of successful listing uploads: ") + QString::number(m_uploads) +
                         QStringLiteral("."),
                     0);
}

void CSync::endNotices(bool raiseNotValid) {
  QStringList notices;
  const std::shared_ptr<CUsrPrefs> prefs = m_app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  if (prefs && m_askHasStore && !prefs->hasStore()->Value().toBool())
    notices << QStringLiteral("We notice that you are trying to add items to your Tarsel Store and do not currently "
                              "have a Store online.") +
                   kCrLf + QStringLiteral("If you wish to create a Store please go to ") + StoreSiteAddress() +
                   QStringLiteral(" and create it now.") + kCrLf +
                   QStringLiteral("The items you requested to be launched to your Store have been saved in your "
                                  "online inventory.") +
                   kCrLf;
  if (const auto sites = m_app.memberAs<CGblSiteList>(AppMember::SiteList); sites && sites->Updated())
    notices << QStringLiteral("Categories updated. You must restart Quendal Pro to load the new categories.");
  if (prefs && prefs->Updated())
    notices << QStringLiteral(
        "eBay Store categories updated. You must close and reopen all batch items for the changes to take effect.");
  if (m_rpc && m_rpc->IsWarning()) notices << m_rpc->WarningText();
  QString message;
  for (const QString& n : notices) {
    // Each notice goes to the log in any case. The joined text is raised as one signal only when
    // the caller asks for it, which is after a successful run.
    AddNotifierMessage(n, 0);
    message += n + kCrLf;
  }
  if (raiseNotValid && !message.isEmpty()) emit NotifierNotValid(message);
}

void CSync::finish(bool ok) {
  // Both flags are cleared before the signal, so that a listener can start the next run from
  // inside it.
  m_running = false;
  m_app.setInSync(false);
  emit SyncComplete(ok);
}

// Cancelling the request is left to the caller and has to come first.
void CSync::endCancelled(const QString& line) {
  m_status = QStringLiteral("Synchronization Canceled.");
  speedRule();
  cleanup();
  summaryLines();
  endNotices(false);
  AddNotifierMessage(line, 0);
  finish(false);
}

QString CSync::adviceFor(const QString& errMsg) const {
  // The advice depends on the current slot, so it has to be asked for before cleanup; afterwards
  // the result is empty.
  if (m_index < 0 || m_index >= int(m_slots.size())) return QString();
  const Slot& s = m_slots[size_t(m_index)];
  const QString kind = kindOf(s.object);
  if (kind == QLatin1String("CSyncAdd")) {
    // The connection is tested only for this participant, and no test function at all counts as
    // connected.
    const bool reachable = m_internetReachable ? m_internetReachable() : true;
    if (reachable)
      return QStringLiteral("There is a problem with starting the sync process.") + kCrLf +
             QStringLiteral("Please make sure that the values entered for Proxy Host and Port under the QdPro menu "
                            "entry Edit > Preferences are correct.") +
             kCrLf +
             QStringLiteral("If proxy settings are correct, please check the Announcements page on the Tarsel site.");
    return QStringLiteral("We could not find an Internet connection.") + kCrLf +
           QStringLiteral("Please check your Internet connection and try the sync process again.");
  }
  if (kind == QLatin1String("CSyncVersion")) return QStringLiteral("There is a problem with version synchronization.");
  if (kind == QLatin1String("CSyncTime")) return QStringLiteral("There is a problem with time synchronization.");
  if (kind == QLatin1String("CSyncGroupPrefs"))
    return QStringLiteral("There is a problem with preferences synchronization.") + kCrLf +
           QStringLiteral("Please go to ") + WebSiteAddress() + QStringLiteral(" and check your preferences.");
  if (kind == QLatin1String("CUsrImgList")) {
    const auto* pictures = dynamic_cast<const ISyncPictures*>(s.object.get());
    const QString dir = pictures ? pictures->ImageDirPath() : QString();
    return QStringLiteral("There is a problem with images synchronization.") + kCrLf +
           QStringLiteral("Please check the sync log, visible after clicking the Details button, to see which image "
                          "file halted the sync process, then go to ") +
           WebSiteAddress() + QStringLiteral(" and check the status of the image.") + kCrLf +
           QStringLiteral("If its upload failed (which might be due to excessive size, invalid format, or corrupted "
                          "data), please remove the image from the QdPro Image Bar. If this is not possible, use "
                          "Windows Explorer to go to the \"") +
           dir + QStringLiteral("\" folder on your hard disk, delete the file manually and restart QdPro.");
  }
  if (const auto* c = dynamic_cast<const ISyncContainer*>(s.object.get()); c && c->HasSyncItem()) {
    const QString title = c->SyncItemTitle();
    // A message that already names the item between spaces needs no further hint. With the title
    // Brass lamp, "Item Brass lamp failed" is left as it is.
    if (errMsg.contains(QLatin1Char(' ') + title + QLatin1Char(' '))) return QString();
    return QStringLiteral("There is a problem with the batch item titled '") + title + QStringLiteral("'.") + kCrLf +
           QStringLiteral("Please go to ") + WebSiteAddress() + QStringLiteral(" and check the status of the listing.");
  }
  return QString();
}

void CSync::SyncError(const QString& errMsgIn) {
  if (!m_running) {
    kyErr(QStringLiteral("CSync.SyncError outside a run: ") + errMsgIn);
    return;
  }
  if (m_error) return;  // the run has ended already
  // Set before the request is cancelled, so signals raised by that are ignored and a nested error
  // returns above.
  m_error = true;
  QString errMsg = errMsgIn;
  // Taken while the slots still exist, since cleanup below removes the participant it describes.
  const QString advice = adviceFor(errMsg);
  if (!advice.isEmpty()) errMsg += kCrLf + advice;
  // No further answer of this run may reach a participant.
  if (m_rpc) m_rpc->CancelRequest();
  cleanup();
  m_status = QStringLiteral("Synchronization failed.");
  // Reached only when neither the caller nor the advice supplied a text, so the listener gets a
  // readable message.
  if (errMsg.isEmpty()) errMsg = QStringLiteral("Server returned error");
  summaryLines();
  endNotices(false);
  AddNotifierMessage(QStringLiteral("Synchronization failed - ") + errMsg, 0);
  m_running = false;
  m_app.setInSync(false);
  // A failed run reports through this signal and not through SyncComplete, so a listener has to
  // handle both to notice every end.
  emit SyncErrorRaised(errMsg);
}

void CSync::SyncCancelSoft() {
  // Only a request to stop; step acts on it when the current participant is done.
  if (m_running) m_softCancel = true;
}

// Ends the run at once and drops the pending request, without waiting for the participant. The
// argument changes only the last log line, and the completion signal carries false either way.
void CSync::SyncCancelHard(bool bError) {
  if (!m_running) return;
  m_status = QStringLiteral("Synchronization Canceled.");
  speedRule();
  if (m_rpc) m_rpc->CancelRequest();
  cleanup();
  summaryLines();
  endNotices(false);
  AddNotifierMessage(bError ? QStringLiteral("Synchronization failed.") : QStringLiteral("User canceled synchronization."),
                     0);
  finish(false);
}

bool CSync::SyncCanceledPoorly() const {
  // Once a run has cleared its slots the answer is false, so this has to be asked while the run is
  // still going.
  if (m_index < 0 || m_index >= int(m_slots.size())) return false;
  return containerAt(m_index) != nullptr;
}

}  // namespace ky
