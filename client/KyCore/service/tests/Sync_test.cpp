// The synchronisation engine and its own participants against the fake service:
// the two phases, the stop rules, failures and cancels, and what the banner,
// announcements, version and clock participants store. Time comes from a test
// clock that the fake service's handlers move, so nothing waits on the real clock.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ServiceTestEnv.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CGblSiteList.h"
#include "app/CUsrPrefs.h"
#include "app/CUsrSettings.h"
#include "app/ISync.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldString.h"
#include "service/CSync.h"
#include "service/CSyncAdd.h"
#include "service/CSyncAnn.h"
#include "service/ISyncContainer.h"
#include "service/ISyncTemplateLookup.h"
#include "service/SyncClock.h"

using namespace ky;
using namespace ky::test;

namespace {

// Login notices arrive with this in front of their text, and multi-line errors and notices are
// joined with it, so the expected strings below have to contain it exactly. trimmedLines() strips
// it where only the wording matters.
const QString kCrLf = QStringLiteral("\r\n");

// The engine holds this through setClock() and reads it whenever it needs the time. Time stands
// still between calls to advanceSeconds(), so speeds, remaining seconds and stored timestamps come
// out as exact numbers.
class TestClock : public SyncClock {
 public:
  qint64 nowMSecsSinceEpoch() const override { return ms; }
  // The product is cut to whole milliseconds, so 0.5 adds 500 and anything below 0.001 adds
  // nothing.
  void advanceSeconds(double s) { ms += qint64(s * 1000); }
  // The start is 19:30 UTC on a July day, which is 12:30 PM in Pacific daylight time. The clock
  // test depends on this when it expects 12:29 PM after a difference of -37 seconds.
  qint64 ms = QDateTime(QDate(2023, 7, 1), QTime(19, 30), QTimeZone::utc()).toMSecsSinceEpoch();
};

// A participant whose every step is scripted: per phase, either it answers a
// state at once or it sends a GroupMapReq for its group and answers `afterAnswer`
// when the answer comes. It records every call.
class ScriptedParticipant : public KyObject, public ISync {
 public:
  // The script for one phase. The states are given to the engine as they stand: returning the
  // phase that is running means "wait for my answer", SYNC_PHASE2 from phase 1 asks for a start in
  // phase 2, and SYNC_COMPLETE means there is no more to do. The defaults describe a participant
  // that finishes at once without a request.
  struct Phase {
    bool sends = false;
    int immediate = SYNC_COMPLETE;  // when it does not send
    int afterAnswer = SYNC_COMPLETE;
    qint64 bytesOnAnswer = 0;
    // Checked before the bytes and the onAnswer hook, so a throwing participant leaves no other
    // trace of its answer than the recorded call.
    bool throwOnAnswer = false;
    QString errorOnFailure;  // SyncHandleErr calls SyncError with this (or goes on when empty)
    int afterFailure = SYNC_COMPLETE;
    bool waitsWithoutRequest = false;  // SyncStart answers "wait" but sends nothing
  };
  explicit ScriptedParticipant(QString group) : group(std::move(group)) {}
  QString typeName() const override { return QStringLiteral("ScriptedParticipant"); }

  // Records the call first, then runs the hook, and only then picks the script, so a hook may
  // still change the phase it is called for. Returning newState after a request tells the engine
  // to wait; the other results let it move on at once.
  ESyncState SyncStart(CSync& sync, ESyncState newState) override {
    calls << QStringLiteral("start %1").arg(int(newState));
    if (onStart) onStart(sync, newState);
    const Phase& p = newState == SYNC_PHASE1 ? phase1 : phase2;
    // Returns before `current` is set and before anything is sent, which gives the engine a wait
    // that no answer can end.
    if (p.waitsWithoutRequest) return newState;
    if (!p.sends) return ESyncState(p.immediate);
    auto w = sync.RemoteRPC().GetXMLWriter();
    w->TagEmpty(u"GroupMapReq", {{u"group", group}});
    sync.RemoteRPC().startRequestRPC(w, true);
    // Set only when a request went out, because the answer and failure handlers are not told the
    // phase and use this to choose between phase1 and phase2.
    current = newState;
    return newState;
  }
  // A canceled answer is recorded differently but otherwise runs the same script. The state
  // returned then may still be SYNC_PHASE2, and it is up to the engine to end the run regardless,
  // which the cancel test relies on.
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override {
    calls << (canceled ? QStringLiteral("resp canceled") : QStringLiteral("resp"));
    const Phase& p = current == SYNC_PHASE1 ? phase1 : phase2;
    if (p.throwOnAnswer) throw std::runtime_error("the map could not be applied");
    if (p.bytesOnAnswer) sync.SyncAddTotalBytesXfer(p.bytesOnAnswer);
    if (onAnswer) onAnswer(sync);
    return ESyncState(p.afterAnswer);
  }
  // Called for a failure status instead of SyncHandleResp. SyncError is raised from inside the
  // handler and the handler still returns a state afterwards, so the engine has to cope with a run
  // that was failed before the return value reaches it.
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString&) override {
    calls << QStringLiteral("err ") + errcode;
    const Phase& p = current == SYNC_PHASE1 ? phase1 : phase2;
    if (!p.errorOnFailure.isEmpty()) sync.SyncError(p.errorOnFailure);
    return ESyncState(p.afterFailure);
  }

  // Sent as the request's group attribute, so a service handler can answer by participant. It is
  // read at the time of sending and can be changed until then.
  QString group;
  Phase phase1, phase2;
  std::function<void(CSync&)> onAnswer;             // what it does besides, on every answer
  std::function<void(CSync&, ESyncState)> onStart;  // and on every start
  ESyncState current = SYNC_NONE;
  // The protocol of the calls in order, as "start 1", "start 2", "resp", "resp canceled" or "err
  // CODE". Tests compare the whole list, so an extra or missing call fails them as well as a wrong
  // one.
  QStringList calls;
};

// A batch container as the engine sees it: one held item.
class FakeContainer : public ScriptedParticipant, public ISyncContainer {
 public:
  FakeContainer(QString listTitle, ObjectRef list, QString itemTitle, QString templateName)
      : ScriptedParticipant(QStringLiteral("batch")),
        listTitle(std::move(listTitle)), list(std::move(list)), itemTitle(std::move(itemTitle)),
        templateName(std::move(templateName)) {}
  QString typeName() const override { return QStringLiteral("CSyncContainer"); }
  int count() const override { return 1; }
  bool HasSyncItem() const override { return true; }
  QString SyncItemTitle() const override { return itemTitle; }
  QString SyncItemTemplateName() const override { return templateName; }
  ObjectRef SyncItemList() const override { return list; }
  QString SyncItemListTitle() const override { return listTitle; }
  // The result is true when there is nothing to report and false when `revalidate` holds a text,
  // which is passed out through `message`. The engine puts that text directly behind "Item
  // 'title':", so a test value starts with its own space.
  bool SyncItemNeedToRevalidate(QString& message) override {
    message = revalidate;
    return revalidate.isEmpty();
  }
  void SyncItemRaiseModified() override { ++modified; }

  QString listTitle;
  ObjectRef list;
  QString itemTitle, templateName, revalidate;
  // Counts how often the engine told the item that it was modified, so a test can tell exactly one
  // notice from none or several.
  int modified = 0;
};

// Serves two purposes: provided as the application's template list it answers which template names
// exist, and elsewhere it is merely an object with an identity that containers can name as their
// batch list.
class FakeTemplateList : public KyObject, public ISyncTemplateLookup {
 public:
  QString typeName() const override { return QStringLiteral("CUsrTemplateList"); }
  bool HasTemplate(const QString& name) const override { return names.contains(name); }
  QStringList names;
};

// Fixture for the engine taken from the application object. It feeds the engine a test clock, a
// reachability answer and login data, and collects what the engine signals into lists. Those lists
// grow over all runs of a test, so a test that starts several runs must clear the ones it looks at
// in between.
class SyncEngine : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // code below would go on with a service environment that was not set up.
    if (HasFatalFailure()) return;
    // The catalogues that a standard run reads (each takes part through its group;
    // the fake service answers their map requests without a map, so nothing changes):
    // a minimal site catalogue, counters and partners.
    writeFile(rootFile(QStringLiteral("sites/sites5.xml")), "<sites><s file='ebay.xml'/></sites>");
    writeFile(rootFile(QStringLiteral("sites/ebay.xml")),
              "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><categories><cat name=\"Coins\" value=\"253\"/>"
              "</categories></site>");
    writeFile(rootFile(QStringLiteral("counters/counters.xml")),
              "<c><counter num=\"4\" mod=\"0\"><name>Blue</name><image>blue.gif</image></counter></c>");
    writeFile(rootFile(QStringLiteral("partners/partners.xml")),
              "<p><partner name=\"paypal_accepted\"><text>PayPal</text></partner></p>");
    sync = KyGlobals::KyApp().memberAs<CSync>(AppMember::sync);
    ASSERT_TRUE(sync);
    clock = std::make_shared<TestClock>();
    sync->setClock(clock);
    // The lambda reads the member at each call, so a test can turn the network "off" between runs
    // by changing `reachable` alone.
    sync->setInternetReachable([this] { return reachable; });
    sync->setWebSiteAddress(QStringLiteral("http://site.example"));
    QObject::connect(sync.get(), &CSync::NotifierMessage, [this](const QString& m) { lines << m; });
    QObject::connect(sync.get(), &CSync::NotifierNotValid, [this](const QString& m) { notValid << m; });
    QObject::connect(sync.get(), &CSync::SyncErrorRaised, [this](const QString& m) { errors << m; });
    QObject::connect(sync.get(), &CSync::SyncComplete, [this](bool ok) { completes << ok; });
    // Stands in for the login prompt. The reference parameters are the reply: a canceled prompt
    // leaves name and password untouched. `fetches` counts both outcomes, which shows whether a
    // run asked more than once.
    QObject::connect(sync.get(), &CSync::FetchUser, [this](bool& cancel, QString& user, QString& pw, int& tried) {
      ++fetches;
      if (cancelLogin) {
        cancel = true;
        return;
      }
      user = kUser;
      pw = kPassword;
      tried = 3;
    });
  }
  void TearDown() override {
    // The fixture's own reference goes first, so it does not keep the engine alive while the base
    // class takes down the environment.
    sync.reset();
    ServiceTest::TearDown();
    for (auto& [m, factory] : replacedFactories) AppMembers::setFactory(m, factory);
    replacedFactories.clear();
  }
  // A member of the application object for this test only (the module's own
  // factory comes back afterwards).
  void provide(AppMember m, ObjectRef object) {
    replacedFactories.emplace_back(m, AppMembers::factory(m));
    AppMembers::setFactory(m, [object](CKyApp&) { return object; });
  }
  // A run ends with exactly one kind of signal: SyncComplete for finished or stopped runs,
  // SyncErrorRaised for failed ones. Looking at only one list would let the other outcome run into
  // the timeout. A result left over from an earlier run also counts, so both lists must be empty
  // before the next wait.
  bool ended() const { return !errors.isEmpty() || !completes.isEmpty(); }
  // Runs the event loop until the run ends, which is what lets the network answers arrive. The 20
  // seconds are real time and only limit how long a hanging run can hold the test; a run that
  // already ended returns at once.
  bool waitEnd() { return QTest::qWaitFor([this] { return ended(); }, 20000); }
  QStringList requestNames() const {
    QStringList n;
    // Plain GET requests such as the banner have no request name and are listed by their path, so
    // one list shows the order of both kinds.
    for (const auto& r : service->requests()) n << (r.requestName.isEmpty() ? r.path() : r.requestName);
    return n;
  }
  QStringList trimmedLines() const {
    QStringList t;
    for (const QString& l : lines) t << l.trimmed();
    return t;
  }
  std::shared_ptr<CKyAppCfg> cfg() const { return KyGlobals::KyApp().cfg(); }
  std::shared_ptr<CUsrSettings> settings() const { return KyGlobals::KyApp().memberAs<CUsrSettings>(AppMember::UsrSets); }
  std::shared_ptr<CUsrPrefs> prefs() const { return KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs); }
  // Keeps the given order, and the run visits participants in that order, so tests place the one
  // that must not be reached last.
  static std::shared_ptr<CUtlArray> arrayOf(std::initializer_list<ObjectRef> objects) {
    auto a = CUtlArray::create();
    for (const ObjectRef& o : objects) a->Add(Variant(o));
    return a;
  }

  std::shared_ptr<CSync> sync;
  std::shared_ptr<TestClock> clock;
  bool reachable = true;
  bool cancelLogin = false;
  int fetches = 0;
  std::vector<std::pair<AppMember, AppMembers::Factory>> replacedFactories;
  QStringList lines, notValid, errors;
  QList<bool> completes;
};

}  // namespace

// Walks a whole standard run with one scripted participant in the place of the counters, so the
// order of requests, the hand-over from phase 1 to phase 2 and the end state can all be checked at
// once.
TEST_F(SyncEngine, StandardRunGoesThroughBothPhasesAndCompletes) {
  auto counters = std::make_shared<ScriptedParticipant>(QStringLiteral("COUNTERS"));
  // Sends in phase 1, then asks for phase 2 and finishes there without a request. That gives the
  // three calls "start 1", "resp", "start 2" and just one map request among the nine expected.
  counters->phase1.sends = true;
  counters->phase1.afterAnswer = SYNC_PHASE2;
  counters->phase2.immediate = SYNC_COMPLETE;
  provide(AppMember::CounterList, counters);
  QString bannerHtml, bannerBase;
  QObject::connect(sync->SyncAdd().get(), &CSyncAdd::BannerLoaded, [&](const QString& h, const QString& b) {
    bannerHtml = h;
    bannerBase = b;
  });
  service->setBanner("<html><script>alert(1)</script><a href=\"x.html\">offer</a></html>");

  ASSERT_TRUE(sync->SyncPrefs());
  EXPECT_TRUE(KyGlobals::KyApp().InSync());
  // A second run cannot start while this one is active.
  EXPECT_FALSE(sync->SyncImages());
  ASSERT_TRUE(waitEnd());

  EXPECT_EQ(completes, QList<bool>{true});
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
  EXPECT_FALSE(sync->Running());
  // Phase 1: banner, announcements (with the login), the counters' map, then the
  // maps of the standard templates, logos, graphics, saved templates, sites, item
  // specifics and partners (each one's group) and the preferences' map; phase 2:
  // version and clock.
  EXPECT_EQ(requestNames(), (QStringList{QStringLiteral("/my/client/client_redirect.x"), QStringLiteral("LoginReq"),
                                         QStringLiteral("AnnouncementsReq"), QStringLiteral("GroupMapReq"),
                                         QStringLiteral("GroupMapReq"), QStringLiteral("GroupMapReq"),
                                         QStringLiteral("GroupMapReq"), QStringLiteral("GroupMapReq"),
                                         QStringLiteral("GroupMapReq"), QStringLiteral("GroupMapReq"),
                                         QStringLiteral("GroupMapReq"), QStringLiteral("GroupMapReq"),
                                         QStringLiteral("VersionReq"), QStringLiteral("TimeSynchReq")}));
  EXPECT_EQ(counters->calls, (QStringList{QStringLiteral("start 1"), QStringLiteral("resp"), QStringLiteral("start 2")}));
  // One prompt serves the whole run; the requests after the login do not ask again.
  EXPECT_EQ(fetches, 1);
  // The banner is handed on as received, with the address its links resolve against.
  EXPECT_EQ(bannerHtml, QStringLiteral("<html><script>alert(1)</script><a href=\"x.html\">offer</a></html>"));
  EXPECT_EQ(bannerBase, service->clientUrl() + QLatin1Char('/'));
  const QStringList t = trimmedLines();
  for (const char* expected : {"Start banner synchronization.", "Banner synchronized.", "Start announcements synchronization.",
                               "Announcements synchronized.", "Start version synchronization.", "Version synchronized.",
                               "Start time synchronization.", "Time synchronized.", "Number of successful listing uploads: 0."})
    EXPECT_TRUE(t.contains(QString::fromLatin1(expected))) << expected;
  // Nothing follows the count of uploads because this run has no notices to add. The test of the
  // end notices shows what comes after it otherwise.
  EXPECT_EQ(t.last(), QStringLiteral("Number of successful listing uploads: 0."));
  double cur = 0, total = 0;
  // Starts at -1 so that the expected 0 proves the call wrote the value.
  qint64 left = -1;
  EXPECT_EQ(sync->GetSyncStatus(cur, total, left), QStringLiteral("Synchronization Complete.\rClick OK to continue."));
  // The total share is 1.0 on a completed run even though no participant here announced any
  // expected bytes, so the figure cannot be a plain division of the two byte counts.
  EXPECT_EQ(total, 1.0);
  EXPECT_EQ(left, 0);
  EXPECT_FALSE(cfg()->LatestSync().isEmpty());

  // The next run starts and completes as well.
  completes.clear();
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{true});
}

// Covers the path without any network answer: the engine has to step from one participant to the
// next, and from phase 1 to phase 2, inside the start call itself. The start still returns true
// although the run is over by then.
TEST_F(SyncEngine, ParticipantsThatNeverWaitCompleteInsideTheStartCall) {
  auto a = std::make_shared<ScriptedParticipant>(QStringLiteral("A"));
  a->phase1.immediate = SYNC_PHASE2;
  a->phase2.immediate = SYNC_COMPLETE;
  auto b = std::make_shared<ScriptedParticipant>(QStringLiteral("B"));
  b->phase1.immediate = SYNC_COMPLETE;
  auto c = std::make_shared<ScriptedParticipant>(QStringLiteral("C"));
  // A state of SYNC_NONE neither waits nor fails the run; like SYNC_COMPLETE it just keeps the
  // participant out of phase 2.
  c->phase1.immediate = SYNC_NONE;

  ASSERT_TRUE(sync->SyncParticipants(arrayOf({a, b, c})));
  // Ended before the start returned, without a single request.
  EXPECT_EQ(completes, QList<bool>{true});
  EXPECT_TRUE(service->requests().isEmpty());
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
  EXPECT_EQ(a->calls, (QStringList{QStringLiteral("start 1"), QStringLiteral("start 2")}));
  // Phase 2 visits only participants whose state is 2.
  EXPECT_EQ(b->calls, QStringList{QStringLiteral("start 1")});
  EXPECT_EQ(c->calls, QStringList{QStringLiteral("start 1")});
}

// A login status can forbid the run. That counts as a stopped run and not as a failure:
// SyncComplete(false) and a notice are signalled, and no error is raised.
TEST_F(SyncEngine, NoSyncFromTheLoginEndsTheRunBeforeTheNextParticipant) {
  service->addLoginStatus(QStringLiteral("NOSYNC"), QStringLiteral("The service is closed for maintenance."));
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{false});
  EXPECT_TRUE(errors.isEmpty());
  const QString text = kCrLf + QStringLiteral("The service is closed for maintenance.");
  EXPECT_EQ(notValid, QStringList{text});
  EXPECT_TRUE(lines.contains(text));
  // The login's answer went to the announcements participant; nothing followed it.
  EXPECT_EQ(requestNames(), (QStringList{QStringLiteral("/my/client/client_redirect.x"), QStringLiteral("LoginReq")}));
  EXPECT_EQ(service->count(QStringLiteral("AnnouncementsReq")), 0);
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
  double cur = 0, total = 0;
  qint64 left = 0;
  EXPECT_EQ(sync->GetSyncStatus(cur, total, left), QStringLiteral("Synchronization Canceled."));
}

// NOLAUNCH forbids only the uploads. The run therefore goes on until phase 2 reaches its first
// container and stops there, while NEWMAIL is merely kept for the caller and does not appear among
// the notices.
TEST_F(SyncEngine, NoLaunchStopsThePhaseTwoBeforeTheFirstContainerAndNewMailIsOffered) {
  service->addLoginStatus(QStringLiteral("NOLAUNCH"), QStringLiteral("No launches today"));
  service->addLoginStatus(QStringLiteral("NEWMAIL"), QStringLiteral("You have mail"));
  auto before = std::make_shared<ScriptedParticipant>(QStringLiteral("LOGOS"));
  // This request makes the run log in during phase 1, so both login statuses are known before
  // phase 2 begins.
  before->phase1.sends = true;
  before->phase1.afterAnswer = SYNC_PHASE2;
  auto list = std::make_shared<FakeTemplateList>();
  auto c = std::make_shared<FakeContainer>(QStringLiteral("Spring"), list, QStringLiteral("Lamp"), QString());
  c->phase1.immediate = SYNC_PHASE2;
  // Would add "start 2" to the container's calls and send a request if the engine started it in
  // phase 2; the check on its calls rules that out.
  c->phase2.sends = true;
  auto after = std::make_shared<ScriptedParticipant>(QStringLiteral("LATER"));
  // Also asks for phase 2 but comes after the container. Its single call shows that the stop ends
  // the whole phase and does not just skip the container.
  after->phase1.immediate = SYNC_PHASE2;
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({before, c, after})));
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{false});
  // Phase 1 ran through; in phase 2 the work before the container still ran.
  EXPECT_EQ(before->calls, (QStringList{QStringLiteral("start 1"), QStringLiteral("resp"), QStringLiteral("start 2")}));
  EXPECT_EQ(c->calls, QStringList{QStringLiteral("start 1")});
  EXPECT_EQ(after->calls, QStringList{QStringLiteral("start 1")});
  EXPECT_EQ(notValid, QStringList{kCrLf + QStringLiteral("No launches today")});
  EXPECT_EQ(lines.last(), kCrLf + QStringLiteral("No launches today"));
  EXPECT_TRUE(sync->NewMail());
  EXPECT_EQ(sync->NewMailMessage(), kCrLf + QStringLiteral("You have mail"));
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
}

TEST_F(SyncEngine, TestRunLeavesTheVersionOutAndKeepsTheServerAddress) {
  const QString server = service->clientUrl();
  // The null result does not say that the run failed to start. The outcome comes through the
  // signals as for any other run, which is why the test still waits for the end.
  EXPECT_EQ(sync->TestSync(nullptr, QStringLiteral("-1"), server), nullptr);
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{true});
  const QStringList names = requestNames();
  EXPECT_TRUE(names.contains(QStringLiteral("TimeSynchReq")));
  EXPECT_TRUE(names.contains(QStringLiteral("AnnouncementsReq")));
  EXPECT_FALSE(names.contains(QStringLiteral("VersionReq")));
  EXPECT_EQ(cfg()->ServerURL(), server);
}

// Runs one failure after another on the same engine, so each case also checks that the failure
// before it left the engine able to start again.
TEST_F(SyncEngine, FailuresEndTheRunWithTheAdviceOfTheFailingParticipant) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString expected;
  };
  const QString proxyAdvice =
      QStringLiteral("There is a problem with starting the sync process.") + kCrLf +
      QStringLiteral("Please make sure that the values entered for Proxy Host and Port under the QdPro menu entry Edit > "
                     "Preferences are correct.") +
      kCrLf + QStringLiteral("If proxy settings are correct, please check the Announcements page on the Tarsel site.");
  const QString offlineAdvice = QStringLiteral("We could not find an Internet connection.") + kCrLf +
                                QStringLiteral("Please check your Internet connection and try the sync process again.");
  // An empty `expected` stands for the two general texts: the proxy advice when the network is
  // reachable and the offline advice when it is not. The version and clock cases have a fixed text
  // of their own.
  const std::vector<Case> cases = {
      {"banner GET fails, network up",
       [this] { service->addFault(fake::FakeFault::of(fake::FakeFault::Kind::Status500, QStringLiteral("/my/client/client_redirect.x"))); },
       QString()},
      {"banner GET fails, no network",
       [this] {
         reachable = false;
         service->addFault(fake::FakeFault::of(fake::FakeFault::Kind::Status500, QStringLiteral("/my/client/client_redirect.x")));
       },
       QString()},
      {"version refused",
       [this] { service->setRpcHandler(QStringLiteral("VersionReq"), [](const fake::FakeRequest&) {
           return fake::FakeAnswer::failure(QStringLiteral("DENIED"), QStringLiteral("no"));
         }); },
       kCrLf + QStringLiteral("There is a problem with version synchronization.")},
      {"clock refused",
       [this] { service->setRpcHandler(QStringLiteral("TimeSynchReq"), [](const fake::FakeRequest&) {
           return fake::FakeAnswer::failure(QStringLiteral("DENIED"), QStringLiteral("no"));
         }); },
       kCrLf + QStringLiteral("There is a problem with time synchronization.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins by removing what the previous one arranged. A null handler takes the
    // refusal away again, so the version and clock requests get the service's default answer
    // unless this case arranges otherwise.
    service->clearFaults();
    service->setRpcHandler(QStringLiteral("VersionReq"), nullptr);
    service->setRpcHandler(QStringLiteral("TimeSynchReq"), nullptr);
    lines.clear();
    errors.clear();
    completes.clear();
    reachable = true;
    c.arrange();
    ASSERT_TRUE(sync->SyncPrefs());
    ASSERT_TRUE(waitEnd());
    // A failed run raises one error and no SyncComplete at all, so a listener must handle both
    // signals to learn of every end.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(completes.isEmpty());
    EXPECT_FALSE(KyGlobals::KyApp().InSync());
    const QString advice = c.expected.isEmpty() ? (reachable ? proxyAdvice : offlineAdvice) : QString();
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(errors.first(), c.expected);
    } else {
      // Only the end is compared, because the participant's own text in front of the advice
      // depends on how the GET failed.
      EXPECT_TRUE(errors.first().endsWith(kCrLf + advice)) << errors.first().toStdString();
    }
    EXPECT_EQ(lines.last(), QStringLiteral("Synchronization failed - ") + errors.first());
    double cur = 0, total = 0;
    qint64 left = 0;
    EXPECT_EQ(sync->GetSyncStatus(cur, total, left), QStringLiteral("Synchronization failed."));
  }
  // A failure status in phase 1 that the participant turns into SyncError.
  service->setRpcHandler(QStringLiteral("VersionReq"), nullptr);
  service->setRpcHandler(QStringLiteral("TimeSynchReq"), nullptr);
  service->setRpcHandler(QStringLiteral("GroupMapReq"), [](const fake::FakeRequest&) {
    return fake::FakeAnswer::failure(QStringLiteral("MAP_LOCKED"), QStringLiteral("locked"));
  });
  auto p = std::make_shared<ScriptedParticipant>(QStringLiteral("SITES"));
  p->phase1.sends = true;
  // With a text set, the participant fails the run from its error handler. The engine passes the
  // text on without any advice, and the participant behind it is never started.
  p->phase1.errorOnFailure = QStringLiteral("The site map is locked");
  auto after = std::make_shared<ScriptedParticipant>(QStringLiteral("LATER"));
  errors.clear();
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({p, after})));
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(errors, QStringList{QStringLiteral("The site map is locked")});
  EXPECT_EQ(p->calls, (QStringList{QStringLiteral("start 1"), QStringLiteral("err MAP_LOCKED")}));
  EXPECT_TRUE(after->calls.isEmpty());
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
}

// An exception from a participant's handler must not escape into the event loop or leave the
// engine marked as running. The engine turns its text into the run's error and releases the
// application's InSync state.
TEST_F(SyncEngine, AHandlerThatFailsEndsTheRunAndTheNextRunStarts) {
  auto p = std::make_shared<ScriptedParticipant>(QStringLiteral("PICTURES"));
  p->phase1.sends = true;
  p->phase1.throwOnAnswer = true;
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({p})));
  EXPECT_TRUE(KyGlobals::KyApp().InSync());
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(errors, QStringList{QStringLiteral("the map could not be applied")});
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
  EXPECT_FALSE(sync->Running());

  // Same group and same request as before, but without the exception. The default answer
  // SYNC_COMPLETE ends it after phase 1.
  errors.clear();
  auto q = std::make_shared<ScriptedParticipant>(QStringLiteral("PICTURES"));
  q->phase1.sends = true;
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({q})));
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{true});
  EXPECT_TRUE(errors.isEmpty());
}

// Returning the phase that is running means "wait", which is only valid with a request under way.
// Otherwise no event would ever move the run on, so the engine checks this after each of the three
// calls that return a state: start, answer and failure.
TEST_F(SyncEngine, AParticipantThatWaitsForNoRequestEndsTheRunInsteadOfHoldingIt) {
  // Only the group "FAILS" gets a failure status, so a single handler serves both the answer case
  // and the failure case.
  service->setRpcHandler(QStringLiteral("GroupMapReq"), [](const fake::FakeRequest& r) {
    if (r.attribute("group") == QLatin1String("FAILS"))
      return fake::FakeAnswer::failure(QStringLiteral("MAP_LOCKED"), QStringLiteral("locked"));
    return fake::FakeAnswer::success();
  });
  struct Case {
    const char* what;
    std::function<void(ScriptedParticipant&)> script;
  };
  const Case cases[] = {
      {"waits at its start", [](ScriptedParticipant& p) { p.phase1.waitsWithoutRequest = true; }},
      {"waits again after its answer",
       [](ScriptedParticipant& p) {
         p.phase1.sends = true;
         p.phase1.afterAnswer = SYNC_PHASE1;
       }},
      {"waits again after a failure status",
       [](ScriptedParticipant& p) {
         p.group = QStringLiteral("FAILS");
         p.phase1.sends = true;
         p.phase1.afterFailure = SYNC_PHASE1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    completes.clear();
    auto p = std::make_shared<ScriptedParticipant>(QStringLiteral("LOGOS"));
    c.script(*p);
    auto after = std::make_shared<ScriptedParticipant>(QStringLiteral("LATER"));
    ASSERT_TRUE(sync->SyncParticipants(arrayOf({p, after})));
    ASSERT_TRUE(waitEnd());
    EXPECT_TRUE(completes.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    // The message carries the participant's typeName(), which points a maintainer to the class
    // that broke the rule.
    EXPECT_TRUE(errors.first().contains(QStringLiteral("ScriptedParticipant waited for an answer to no request")))
        << qPrintable(errors.first());
    EXPECT_TRUE(after->calls.isEmpty());
    EXPECT_FALSE(KyGlobals::KyApp().InSync());
    EXPECT_FALSE(sync->Running());
  }
  // The engine is free for the next run.
  errors.clear();
  auto q = std::make_shared<ScriptedParticipant>(QStringLiteral("LOGOS"));
  q->phase1.sends = true;
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({q})));
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{true});
  EXPECT_TRUE(errors.isEmpty());
}

// Two runs with the same item show how the end is reported: the completed one signals its notices
// as one text and also lists them one by one, the stopped one only lists them.
TEST_F(SyncEngine, EndNoticesAndSummaryLinesOfACompletedRunAndOfAStoppedOne) {
  service->addLoginStatus(QStringLiteral("WARNING"), QStringLiteral("Mind the gap"));
  prefs()->hasStore()->setValue(Variant(false));
  // The two updated flags, here and on the site list, each call for one of the two category
  // notices. The second run below reports both again without setting them, so a run does not clear
  // them.
  prefs()->setUpdated(true);
  const auto sites = KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList);
  ASSERT_TRUE(sites);
  sites->setUpdated(true);
  sync->setStoreSiteAddress(QStringLiteral("http://stores.example"));
  const QString store =
      QStringLiteral("We notice that you are trying to add items to your Tarsel Store and do not currently have a "
                     "Store online.") +
      kCrLf + QStringLiteral("If you wish to create a Store please go to http://stores.example and create it now.") +
      kCrLf +
      QStringLiteral("The items you requested to be launched to your Store have been saved in your online inventory.") +
      kCrLf;
  const QString categories =
      QStringLiteral("Categories updated. You must restart Quendal Pro to load the new categories.");
  const QString storeCategories = QStringLiteral(
      "eBay Store categories updated. You must close and reopen all batch items for the changes to take effect.");
  const QString warning = kCrLf + QStringLiteral("Mind the gap");

  // Every item of the run uploaded, to a store the seller does not have.
  auto list = std::make_shared<FakeTemplateList>();
  auto c = std::make_shared<FakeContainer>(QStringLiteral("Spring"), list, QStringLiteral("Lamp"), QString());
  c->phase1.immediate = SYNC_PHASE2;
  c->phase2.sends = true;
  // Plays an upload from the answer handler: it asks for the store notice, names the batch and
  // counts one item. The container's count() is 1, so one upload completes batch 'Spring' and
  // earns its "uploaded" line.
  c->onAnswer = [](CSync& s) {
    s.setAskHasStore(true);
    s.setCurrentBatchListTitle(QStringLiteral("Spring"));
    s.AddToBatchCount();
  };
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({c})));
  ASSERT_TRUE(waitEnd());
  ASSERT_EQ(completes, QList<bool>{true});
  // The notices are joined with a line break behind each one. The store text already ends in a
  // break of its own, so a blank line follows it, and the warning brings one in front as login
  // texts do.
  EXPECT_EQ(notValid, QStringList{store + kCrLf + categories + kCrLf + storeCategories + kCrLf + warning + kCrLf});
  EXPECT_EQ(lines, (QStringList{QStringLiteral("  Batch 'Spring' uploaded."), QStringLiteral("Listings synchronized."),
                                QStringLiteral("Number of successful listing uploads: 1."), store, categories,
                                storeCategories, warning}));

  // A stopped run: the notices are among the details lines, but nothing asks the
  // seller to read them; with fewer uploads than items no batch counts as uploaded.
  completes.clear();
  notValid.clear();
  lines.clear();
  // Forces a new login in the second run. The warning comes with the login's answer, so it is
  // delivered again.
  sync->Logoff();
  auto c2 = std::make_shared<FakeContainer>(QStringLiteral("Spring"), list, QStringLiteral("Lamp"), QString());
  c2->phase1.immediate = SYNC_PHASE2;
  c2->phase2.sends = true;
  // Names the batch but counts nothing, so 0 of 1 items gives no "uploaded" line, and the soft
  // cancel ends the run after this answer. The store notice is missing too, because the request
  // for it in the first run does not carry over.
  c2->onAnswer = [](CSync& s) {
    s.setCurrentBatchListTitle(QStringLiteral("Spring"));
    s.SyncCancelSoft();
  };
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({c2})));
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{false});
  EXPECT_TRUE(notValid.isEmpty());
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Number of successful listing uploads: 0."), categories, storeCategories,
                                warning, QStringLiteral("User canceled synchronization.")}));
}

// Each case moves a chosen number of bytes in a chosen time during phase 2 and looks at what the
// configuration holds afterwards. A rejected measurement must leave the earlier 3072 in place.
TEST_F(SyncEngine, TransferSpeedIsStoredOnlyAsTheRuleSays) {
  struct Case {
    double seconds;
    qint64 bytes;
    bool stored;
  };
  // A speed is kept from twenty thousand bytes on: a run that moved less over a long
  // time measured its waits, and its speed would make the next run's estimate hours.
  const Case cases[] = {{5, 20000, true},   {5, 15000, false},     {12, 36000, true},
                        {11, 5000, false},  {600, 19000, false},   {0.5, 100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 s, %2 bytes").arg(c.seconds).arg(c.bytes).toStdString());
    // Set anew for every case, so a speed stored by one case cannot pass for the untouched value
    // in the next.
    cfg()->setXferSpeed(3072);
    completes.clear();
    // The answer takes c.seconds of the test clock.
    service->setRpcHandler(QStringLiteral("GroupMapReq"), [this, c](const fake::FakeRequest&) {
      clock->advanceSeconds(c.seconds);
      return fake::FakeAnswer::success();
    });
    auto p = std::make_shared<ScriptedParticipant>(QStringLiteral("LOGOS"));
    // Passing phase 1 without a request puts all the test clock's time and all the bytes into
    // phase 2.
    p->phase1.immediate = SYNC_PHASE2;
    p->phase2.sends = true;
    p->phase2.bytesOnAnswer = c.bytes;
    ASSERT_TRUE(sync->SyncParticipants(arrayOf({p})));
    ASSERT_TRUE(waitEnd());
    ASSERT_EQ(completes, QList<bool>{true});
    const qint64 speed = qint64(std::nearbyint(double(c.bytes) / c.seconds));
    EXPECT_EQ(cfg()->XferSpeed().value_or(-1), c.stored ? speed : 3072);
    if (c.stored) {
      EXPECT_EQ(sync->XferSpeed(), speed);
    }
  }
  // Phase 1 time never counts.
  cfg()->setXferSpeed(3072);
  completes.clear();
  service->setRpcHandler(QStringLiteral("GroupMapReq"), [this](const fake::FakeRequest&) {
    clock->advanceSeconds(20);
    return fake::FakeAnswer::success();
  });
  auto p = std::make_shared<ScriptedParticipant>(QStringLiteral("LOGOS"));
  p->phase1.sends = true;
  // 900000 bytes in 20 seconds would be 45000 bytes/s and well over the limit, so only the phase
  // can be the reason that 3072 stays.
  p->phase1.bytesOnAnswer = 900000;
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({p})));
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(cfg()->XferSpeed().value_or(-1), 3072);
}

// Reads the figures while the run waits for its answer in phase 2. Nothing turns the event loop
// before waitEnd(), so the pending answer cannot end the run between the steps, and only the calls
// made here change the clock and the byte count.
TEST_F(SyncEngine, ProgressFiguresUseTheKeptSpeedForTheFirstSecondThenTheMeasuredOne) {
  cfg()->setXferSpeed(3072);
  auto p = std::make_shared<ScriptedParticipant>(QStringLiteral("LOGOS"));
  p->onStart = [](CSync& s, ESyncState phase) {
    // The expected amount has to be announced in phase 1; it is the 10000 that every share and
    // remaining time below is based on.
    if (phase == SYNC_PHASE1) s.SyncAddTotalBytesExpected(10000);
  };
  p->phase1.immediate = SYNC_PHASE2;
  p->phase2.sends = true;
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({p})));
  ASSERT_TRUE(sync->Running());
  double cur = -1, total = -1;
  qint64 left = -1;
  // Phase 2 has just begun: 2000 of 10000 bytes at the kept 3072 bytes/s.
  sync->SyncAddTotalBytesXfer(2000);
  (void)sync->GetSyncStatus(cur, total, left);
  EXPECT_DOUBLE_EQ(total, 0.2);
  EXPECT_EQ(left, 3);  // 8000 / 3072 = 2.6
  // Half a second in, the kept speed still stands.
  clock->advanceSeconds(0.5);
  // Adding zero bytes leaves the count at 2000 but gives the engine a call at the new clock time.
  sync->SyncAddTotalBytesXfer(0);
  (void)sync->GetSyncStatus(cur, total, left);
  EXPECT_EQ(left, 3);
  // One second into phase 2 the run's own speed counts: 2000 bytes in 1 s.
  clock->advanceSeconds(0.5);
  sync->SyncAddTotalBytesXfer(0);
  (void)sync->GetSyncStatus(cur, total, left);
  EXPECT_EQ(left, 4);  // 8000 / 2000
  // Ten seconds in: 4000 bytes in 10 s.
  clock->advanceSeconds(9);
  sync->SyncAddTotalBytesXfer(2000);
  (void)sync->GetSyncStatus(cur, total, left);
  EXPECT_DOUBLE_EQ(total, 0.4);
  EXPECT_EQ(left, 15);  // 6000 / 400
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{true});
  // 4000 bytes are too few to be kept.
  EXPECT_EQ(cfg()->XferSpeed().value_or(-1), 3072);
  // The measured 400 bytes/s served the display only. With the run over, the engine's own value is
  // back at the kept speed as well.
  EXPECT_EQ(sync->XferSpeed(), 3072);
}

// The version handler looks at the configuration in the middle of the run, just before the clock
// request is due, to show that the old difference stands until the service has sent a new one.
TEST_F(SyncEngine, ClockDifferenceIsStoredWhenTheAnswerArrives) {
  cfg()->setTimeDiff(5);
  int diffWhenVersionAsked = -1;
  qint64 timestampSent = 0;
  service->setRpcHandler(QStringLiteral("VersionReq"), [&](const fake::FakeRequest&) {
    // Any value other than the 5 set above would mean that the difference was changed too early,
    // and -1 that none was stored.
    diffWhenVersionAsked = cfg()->TimeDiff().value_or(-1);
    return fake::FakeAnswer::success("<VersionResp><Build>XXXX</Build></VersionResp>");
  });
  service->setRpcHandler(QStringLiteral("TimeSynchReq"), [&](const fake::FakeRequest& r) {
    timestampSent = r.attribute("timestamp").toLongLong();
    return fake::FakeAnswer::success("<TimeSynchResp delta=\"-37\"/>");
  });
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  ASSERT_EQ(completes, QList<bool>{true});
  EXPECT_EQ(diffWhenVersionAsked, 5);
  // The request carries whole seconds of the engine's clock without the stored difference of 5,
  // since the service works out the new difference from it.
  EXPECT_EQ(timestampSent, clock->ms / 1000);
  EXPECT_EQ(cfg()->TimeDiff().value_or(0), -37);
  // The last run's time is the service's clock (Pacific daylight time, with the difference).
  EXPECT_EQ(cfg()->LatestSync(), QStringLiteral("     (last synchronization Jul 1 2023 @ 12:29 PM Pacific Time)"));

  // An answer without a readable difference keeps the one stored and fails the run.
  completes.clear();
  // The request itself succeeds here, but the delta attribute is missing. Treating that as zero
  // would overwrite a good value, so the participant fails the run and -37 stays.
  service->setRpcHandler(QStringLiteral("TimeSynchReq"), [](const fake::FakeRequest&) {
    return fake::FakeAnswer::success("<TimeSynchResp/>");
  });
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(errors, QStringList{kCrLf + QStringLiteral("There is a problem with time synchronization.")});
  EXPECT_EQ(cfg()->TimeDiff().value_or(0), -37);
}

// Three runs in a row with two, one and no usable announcements show what is stored, what is
// emptied and what is only signalled.
TEST_F(SyncEngine, AnnouncementsLandInTheSettingsAsReceived) {
  script(QStringLiteral("rpc/AnnouncementsReq.xml"),
         "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><AnnouncementsResp>"
         "<Announce><exid>a-1</exid><title>First</title><details>&lt;b onclick=\"x()\"&gt;One&lt;/b&gt;</details></Announce>"
         "<Announce><exid>a-2</exid><title>Second</title><details>Two</details></Announce>"
         "<Announce><exid>a-3</exid><title>Third</title><details>Three</details></Announce>"
         "</AnnouncementsResp></KyClientResponse>");
  QStringList loaded;
  QObject::connect(sync->SyncAnn().get(), &CSyncAnn::AnnouncementsLoaded,
                   [&](const QString& t1, const QString& l1, const QString& d1, const QString& t2, const QString& l2,
                       const QString& d2) { loaded = {t1, l1, d1, t2, l2, d2}; });
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  ASSERT_EQ(completes, QList<bool>{true});
  EXPECT_EQ(loaded, (QStringList{QStringLiteral("First"), QStringLiteral("a-1"), QStringLiteral("<b onclick=\"x()\">One</b>"),
                                 QStringLiteral("Second"), QStringLiteral("a-2"), QStringLiteral("Two")}));
  // Saved: a fresh read of settings.dat finds them.
  CUsrSettings fresh;
  ASSERT_TRUE(fresh.Load());
  EXPECT_EQ(fresh.AnnTitle1(), QStringLiteral("First"));
  EXPECT_EQ(fresh.AnnDetail1(), QStringLiteral("<b onclick=\"x()\">One</b>"));
  EXPECT_EQ(fresh.AnnId1(), QStringLiteral("a-1"));
  EXPECT_EQ(fresh.AnnTitle2(), QStringLiteral("Second"));
  EXPECT_EQ(fresh.AnnId2(), QStringLiteral("a-2"));
  // Taken from the test clock but written in local time, so the expected text is built the same
  // way and does not depend on the time zone of the machine.
  EXPECT_EQ(fresh.AnnTimestamp(),
            QDateTime::fromMSecsSinceEpoch(clock->ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

  // One announcement: the second is stored empty. A failed request empties only
  // what is shown, and the run goes on.
  script(QStringLiteral("rpc/AnnouncementsReq.xml"),
         "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><AnnouncementsResp>"
         "<Announce><exid>b-1</exid><title>Only</title><details>D</details></Announce>"
         "</AnnouncementsResp></KyClientResponse>");
  completes.clear();
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(settings()->AnnTitle1(), QStringLiteral("Only"));
  // The second place still held "Second" from the first run, so an empty value proves that it was
  // cleared and not just left alone.
  EXPECT_EQ(settings()->AnnTitle2(), QString());
  EXPECT_EQ(settings()->AnnDetail2(), QString());
  EXPECT_EQ(settings()->AnnId2(), QString());

  script(QStringLiteral("rpc/AnnouncementsReq.xml"),
         "<KyClientResponse><ResponseStatus status=\"FAILED\" failCode=\"BUSY\">busy</ResponseStatus></KyClientResponse>");
  completes.clear();
  loaded.clear();
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{true});
  // The signal is still sent on a failure, with six empty texts, so the display is cleared. The
  // stored announcement survives, as the next check shows.
  EXPECT_EQ(loaded, QStringList(6, QString()));
  EXPECT_EQ(settings()->AnnTitle1(), QStringLiteral("Only"));
}

// Two runs with different version answers: the first offers an update and new partners, the second
// neither. What the second leaves undone is checked through missing requests and a missing file.
TEST_F(SyncEngine, VersionAnswersLandInConfigurationAndPreferences) {
  // A newer build: the page is fetched and kept as received, the update is due.
  const QByteArray page = "<html><script>run()</script>New build</html>";
  script(QStringLiteral("get/my/client/benefits/b1300.html"), page);
  service->setRpcHandler(QStringLiteral("VersionReq"), [](const fake::FakeRequest&) {
    return fake::FakeAnswer::success("<VersionResp><BenefitsURL>benefits/b1300.html</BenefitsURL><Dir>up/1300</Dir>"
                                     "<Build>1300</Build><Payment_partners>00000001</Payment_partners></VersionResp>");
  });
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  ASSERT_EQ(completes, QList<bool>{true});
  EXPECT_TRUE(cfg()->AutoUpNeedToUpdate());
  EXPECT_EQ(cfg()->AutoUpBuildNum(), QStringLiteral("1300"));
  // Only the end is checked, because the service's own address in front differs from run to run.
  EXPECT_TRUE(cfg()->AutoUpBaseURL().endsWith(QStringLiteral("up/1300")));
  QFile benefits(cfg()->AutoUpBenefitsFile());
  ASSERT_TRUE(benefits.open(QIODevice::ReadOnly)) << cfg()->AutoUpBenefitsFile().toStdString();
  EXPECT_EQ(benefits.readAll(), page);
  EXPECT_TRUE(trimmedLines().contains(QStringLiteral("Benefits file downloaded.")));
  EXPECT_EQ(prefs()->extraPay()->Value().toString(), QStringLiteral("00000001"));
  {
    // Loads the preferences from the file again, which shows that the changed partners text was
    // saved and not only set in memory.
    CUsrPrefs fresh;
    ASSERT_TRUE(fresh.Load());
    EXPECT_EQ(fresh.extraPay()->Value().toString(), QStringLiteral("00000001"));
  }

  // "XXXX" is never newer: no page, no update due.
  service->clearRequests();
  completes.clear();
  service->setRpcHandler(QStringLiteral("VersionReq"), [](const fake::FakeRequest&) {
    return fake::FakeAnswer::success("<VersionResp><BenefitsURL>benefits/b1300.html</BenefitsURL><Dir>d</Dir>"
                                     "<Build>XXXX</Build><Payment_partners>00000001</Payment_partners></VersionResp>");
  });
  const QString prefsFile = cfg()->DataDir() + QStringLiteral("/prefs.dat");
  // With the file deleted beforehand, any save during the run would create it again. Its absence
  // at the end is therefore proof that nothing was written.
  QFile::remove(prefsFile);
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  ASSERT_EQ(completes, QList<bool>{true});
  EXPECT_FALSE(cfg()->AutoUpNeedToUpdate());
  // The build text is stored even though it calls for no update; whether an update is due is kept
  // separately.
  EXPECT_EQ(cfg()->AutoUpBuildNum(), QStringLiteral("XXXX"));
  for (const auto& r : service->requests()) EXPECT_FALSE(r.path().contains(QStringLiteral("benefits")));
  // The same partners text does not save the preferences again.
  EXPECT_FALSE(QFileInfo::exists(prefsFile));
}

// Three ways to cancel on one engine: softly during a request, hard during a request that gets no
// answer, and at the login prompt. Each has to end with SyncComplete(false) and leave the engine
// ready for the next run.
TEST_F(SyncEngine, CancelsEndTheRunCleanly) {
  // Soft: the participant that receives the pending answer is told, nothing after it starts.
  auto p = std::make_shared<ScriptedParticipant>(QStringLiteral("A"));
  p->phase1.sends = true;
  p->phase1.afterAnswer = SYNC_PHASE2;
  auto later = std::make_shared<ScriptedParticipant>(QStringLiteral("B"));
  // Cancels from inside the service's handler, so the request is certain to be under way. The run
  // then waits for this answer, hands it over marked as canceled and ignores that the participant
  // asks for phase 2.
  service->setRpcHandler(QStringLiteral("GroupMapReq"), [this](const fake::FakeRequest&) {
    sync->SyncCancelSoft();
    return fake::FakeAnswer::success();
  });
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({p, later})));
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{false});
  EXPECT_EQ(p->calls, (QStringList{QStringLiteral("start 1"), QStringLiteral("resp canceled")}));
  EXPECT_TRUE(later->calls.isEmpty());
  EXPECT_EQ(lines.last(), QStringLiteral("User canceled synchronization."));
  EXPECT_FALSE(KyGlobals::KyApp().InSync());

  // Hard, while the service never answers: ends at once; the late answer reaches nobody.
  completes.clear();
  lines.clear();
  service->setRpcHandler(QStringLiteral("GroupMapReq"), nullptr);
  service->addFault(fake::FakeFault::of(fake::FakeFault::Kind::Stall, QStringLiteral("GroupMapReq"), 1));
  auto q = std::make_shared<ScriptedParticipant>(QStringLiteral("A"));
  q->phase1.sends = true;
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({q})));
  // Counts over the whole test: the first request belongs to the soft cancel above, so two means
  // that the stalled one has reached the service.
  ASSERT_TRUE(QTest::qWaitFor([this] { return service->count(QStringLiteral("GroupMapReq")) >= 2; }, 20000));
  EXPECT_TRUE(completes.isEmpty());
  sync->SyncCancelHard(false);
  // Checked without waiting, because a hard cancel signals the end inside the call and does not
  // depend on an answer.
  EXPECT_EQ(completes, QList<bool>{false});
  EXPECT_EQ(lines.last(), QStringLiteral("User canceled synchronization."));
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
  // Gives the event loop a short real time in which a late answer or a second end signal could
  // still show up.
  QTest::qWait(50);
  EXPECT_EQ(q->calls, QStringList{QStringLiteral("start 1")});

  // A login prompt the user cancels ends the run too, instead of leaving it waiting.
  completes.clear();
  // While logged in the run would not prompt at all, so the login has to be dropped for the cancel
  // to be asked for.
  sync->Logoff();
  cancelLogin = true;
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{false});
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
  cancelLogin = false;
  completes.clear();
  ASSERT_TRUE(sync->SyncPrefs());
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(completes, QList<bool>{true});
}

// Covers two checks that protect uploads: templates are looked up before any participant starts,
// and pictures are asked about once a participant reports that some were deleted.
TEST_F(SyncEngine, UploadRunStopsOnDeletedTemplatesAndPictures) {
  auto templates = std::make_shared<FakeTemplateList>();
  templates->names << QStringLiteral("Classic");
  provide(AppMember::TemplateList, templates);
  auto listA = std::make_shared<FakeTemplateList>();  // any object stands for a batch list
  auto listB = std::make_shared<FakeTemplateList>();
  // "Gone" and "Gone2" are missing from the template list while "Classic" is in it. The two bad
  // items share a batch, so they come under a single heading, and batch 'Autumn' with its valid
  // item is not mentioned.
  auto c1 = std::make_shared<FakeContainer>(QStringLiteral("Spring"), listA, QStringLiteral("Lamp"), QStringLiteral("Gone"));
  auto c2 = std::make_shared<FakeContainer>(QStringLiteral("Spring"), listA, QStringLiteral("Vase"), QStringLiteral("Gone2"));
  auto c3 = std::make_shared<FakeContainer>(QStringLiteral("Autumn"), listB, QStringLiteral("Desk"), QStringLiteral("Classic"));
  ASSERT_TRUE(sync->SyncBatches(arrayOf({c1, c2, c3}), false, true, false));
  // Stopped before any participant started, so within the start.
  EXPECT_EQ(completes, QList<bool>{false});
  EXPECT_TRUE(service->requests().isEmpty());
  const QString message = QStringLiteral("Batch 'Spring'") + kCrLf + QStringLiteral("  Item 'Lamp': template deleted") +
                          kCrLf + QStringLiteral("  Item 'Vase': template deleted") + kCrLf;
  EXPECT_EQ(notValid, QStringList{message});
  EXPECT_EQ(lines.last(), QStringLiteral("Synchronization canceled due to templates errors."));
  // Only the item with the deleted template is told that it was modified; the valid one stays
  // untouched.
  EXPECT_EQ(c1->modified, 1);
  EXPECT_EQ(c3->modified, 0);
  EXPECT_FALSE(KyGlobals::KyApp().InSync());

  // Pictures deleted during the run: the containers still to run are asked.
  completes.clear();
  notValid.clear();
  // Gives both items an existing template, so that only the deleted picture can stop the next run.
  c1->templateName = c2->templateName = QStringLiteral("Classic");
  c2->revalidate = QStringLiteral(" picture 'p.jpg' was deleted");
  // Replaces the scripted start altogether: it reports deleted pictures and never waits. Because
  // of that the whole run ends inside the start call and can be checked without waitEnd().
  struct Deleter : ScriptedParticipant {
    using ScriptedParticipant::ScriptedParticipant;
    ESyncState SyncStart(CSync& sync, ESyncState s) override {
      sync.setImagesDeleted(true);
      return s == SYNC_PHASE1 ? SYNC_PHASE2 : SYNC_COMPLETE;
    }
  };
  auto d = std::make_shared<Deleter>(QStringLiteral("IMAGES"));
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({d, c1, c2})));
  EXPECT_EQ(completes, QList<bool>{false});
  EXPECT_EQ(notValid, QStringList{QStringLiteral("Batch 'Spring'") + kCrLf +
                                  QStringLiteral("  Item 'Vase': picture 'p.jpg' was deleted") + kCrLf});
  EXPECT_EQ(lines.last(), QStringLiteral("Synchronization canceled due to images errors."));
  // The first container has no complaint of its own, yet it is not started either. All containers
  // still to run are asked before any of them begins, so one bad item keeps the whole batch from
  // being uploaded in part.
  EXPECT_TRUE(c1->calls.isEmpty());
}

// When a container fails in phase 2, the engine adds the item's title and a hint to check the
// listing, so the seller knows which item to look for. It leaves the text alone if the title
// already appears in it.
TEST_F(SyncEngine, BatchItemFailureNamesTheItemUnlessTheMessageDoes) {
  auto list = std::make_shared<FakeTemplateList>();
  auto c = std::make_shared<FakeContainer>(QStringLiteral("Spring"), list, QStringLiteral("Lamp"), QString());
  c->phase1.immediate = SYNC_PHASE2;
  c->phase2.sends = true;
  c->phase2.errorOnFailure = QStringLiteral("Submission refused");
  service->setRpcHandler(QStringLiteral("GroupMapReq"), [](const fake::FakeRequest&) {
    return fake::FakeAnswer::failure(QStringLiteral("REFUSED"), QStringLiteral("no"));
  });
  bool poorly = false;
  // Remembers whether the state was true at any Activity signal, because it may change again later
  // in the run. The check comes right after the start, while the container's phase 2 request is
  // still open.
  QObject::connect(sync.get(), &CSync::Activity, [&] { poorly = poorly || sync->SyncCanceledPoorly(); });
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({c})));
  EXPECT_TRUE(poorly);
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(errors, QStringList{QStringLiteral("Submission refused") + kCrLf +
                                QStringLiteral("There is a problem with the batch item titled 'Lamp'.") + kCrLf +
                                QStringLiteral("Please go to http://site.example and check the status of the listing.")});
  errors.clear();
  auto c2 = std::make_shared<FakeContainer>(QStringLiteral("Spring"), list, QStringLiteral("Lamp"), QString());
  c2->phase1.immediate = SYNC_PHASE2;
  c2->phase2.sends = true;
  // Contains "Lamp", the item's title, so the error must come out unchanged. The first text did
  // not, and got the two extra lines with the site address from SetUp.
  c2->phase2.errorOnFailure = QStringLiteral("Item Lamp was refused");
  ASSERT_TRUE(sync->SyncParticipants(arrayOf({c2})));
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(errors, QStringList{QStringLiteral("Item Lamp was refused")});
}
