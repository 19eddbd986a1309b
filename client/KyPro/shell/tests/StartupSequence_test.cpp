/*
 * Checks the whole program start-up without real services, dialogs or long waits. A fixture hands
 * the sequence callbacks that count calls, record arguments and return answers set by the test; a
 * test then runs a start to its end and reads what was recorded. Time comes from a clock moved by
 * hand, while short real waits let the splash's polling run. The recorded login is shared by the
 * callback that stores it and the one that asks whether it is missing, so a wizard's result
 * carries over into later runs of the same test.
 */
#include "shell/StartupSequence.h"

#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "StartupTestSupport.h"
#include "app/CKyAppCfg.h"
#include "shell/ISetupWizard.h"
#include "shell/frmMainMDI.h"
#include "shell/frmSplash.h"

using namespace ky;
using ky::test::ManualClock;
using ky::test::QueuedMessageRecorder;

namespace {

// Plays the wizard without a window. The server URL goes out through a pointer to a string owned
// by the test, which can still be read when the wizard object is gone. UserData returns its login
// even after InitWizard has thrown, so a sequence that went on regardless would be noticed.
class FakeWizard : public ISetupWizard {
 public:
  FakeWizard(UserStructure user, bool throws, QString* serverSeen) : m_user(std::move(user)), m_throws(throws), m_server(serverSeen) {}
  void setServerURL(const QString& url) override { *m_server = url; }
  void setTestServerURL(const QString&) override {}
  void InitWizard() override {
    if (m_throws) throw std::runtime_error("the wizard's window failed");
  }
  UserStructure UserData() const override { return m_user; }
  void DestroyWizard() override {}

 private:
  UserStructure m_user;
  bool m_throws;
  QString* m_server;
};

// One start-up with recording services.
class Startup : public ::testing::Test {
 protected:
  Startup() {
    ky::test::testRoot();
    // Members are built before this body runs, so main already holds the configuration object when
    // it is initialised here. The file name lies in a temporary folder that goes away with the
    // fixture.
    m_cfg->init(m_dir.path() + QStringLiteral("/JdPro"));
    services.cfg = m_cfg;
    services.loadCatalogues = [this] { ++catalogueLoads; };
    // One missing half counts as no login. Both strings start empty, so a test that sets neither
    // begins as a first run.
    services.prefsEmpty = [this] { return user.isEmpty() || password.isEmpty(); };
    services.setLogin = [this](const QString& u, const QString& p) {
      user = u;
      password = p;
    };
    services.makeWizard = [this]() -> std::unique_ptr<ISetupWizard> {
      // Counted before the availability check, so a request that yields no wizard counts too.
      ++wizardRuns;
      if (!wizardAvailable) return nullptr;
      return std::make_unique<FakeWizard>(wizardUser, wizardThrows, &wizardServer);
    };
    services.askStartupSync = [this]() -> std::optional<bool> {
      ++syncPrompts;
      return promptAnswer;
    };
    services.doSync = [this](bool images, bool batches) { syncs.push_back({images, batches}); };
    services.openBatchFile = [this](const QString& path) { opened.push_back(path); };
    services.newBatch = [this] { ++newBatches; };
  }

  // Starts and moves the clock by `startupMs` at once, then on until the end.
  void runToEnd(const QString& commandLine = QString()) {
    sequence = std::make_unique<StartupSequence>(main, splash, services);
    sequence->start(commandLine);
    for (int i = 0; i < 40 && !sequence->isFinished(); ++i) {
      clock.advance(1000);
      QTest::qWait(frmSplash::kPollMs + 20);
    }
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_TRUE(sequence->isFinished());
  }

  QTemporaryDir m_dir;
  std::shared_ptr<CKyAppCfg> m_cfg = std::make_shared<CKyAppCfg>();
  ManualClock clock;
  QueuedMessageRecorder messages;
  // The order of these members matters: main is built from m_cfg, and sequence, which is given
  // main and splash, is declared after them and so destroyed before them.
  frmMainMDI main{m_cfg};
  frmSplash splash;
  StartupSequence::Services services;
  std::unique_ptr<StartupSequence> sequence;

  QString user, password;
  bool wizardAvailable = true, wizardThrows = false;
  ISetupWizard::UserStructure wizardUser{QStringLiteral("seller7"), QStringLiteral("s3cret")};
  QString wizardServer;
  std::optional<bool> promptAnswer = false;
  int catalogueLoads = 0, wizardRuns = 0, syncPrompts = 0, newBatches = 0;
  std::vector<std::pair<bool, bool>> syncs;
  std::vector<QString> opened;
};

TEST_F(Startup, TheSplashStaysForItsMinimumTimeWithoutBlocking) {
  user = QStringLiteral("seller7");
  password = QStringLiteral("pw");
  struct Case {
    qint64 startupMs;       // time spent before start-up reaches the splash's end
    qint64 moreMs;          // time after that in which it must still be up
    bool finishedAfterMore;
  };
  // A start of one second keeps the splash to five; one of eight closes it at once.
  const Case cases[] = {{1000, 3000, false}, {1000, 4000, true}, {8000, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startupMs + c.moreMs);
    // Moving the clock inside the catalogue load imitates a slow start. 1000 + 3000 = 4000 is
    // short of the five seconds, while 1000 + 4000 = 5000 reaches them exactly and already closes
    // the splash.
    services.loadCatalogues = [&] { clock.advance(c.startupMs); };
    StartupSequence timed(main, splash, services);
    timed.start(QString());
    EXPECT_TRUE(main.isVisible());  // the main window opens behind the splash
    clock.advance(c.moreMs);
    QTest::qWait(frmSplash::kPollMs + 50);
    EXPECT_EQ(timed.isFinished(), c.finishedAfterMore);
    EXPECT_EQ(splash.isVisible(), !c.finishedAfterMore);
    // Ends the case that is still waiting as well, because main and splash are shared and the next
    // case has to begin with a closed splash.
    clock.advance(10000);
    QTest::qWait(frmSplash::kPollMs + 50);
    EXPECT_TRUE(timed.isFinished());
    EXPECT_FALSE(splash.isVisible());
  }
}

TEST_F(Startup, AFirstRunWithTheWizardCompletedAsksOnceAndSkipsTheSyncPrompt) {
  messages.answers = {ShellMessages::Answer::No};
  runToEnd();
  EXPECT_EQ(wizardRuns, 1);
  EXPECT_EQ(wizardServer, m_cfg->SecureServerURL());
  EXPECT_EQ(user, QStringLiteral("seller7"));
  EXPECT_EQ(password, QStringLiteral("s3cret"));
  ASSERT_EQ(messages.count(StartupSequence::kPrefsQuestion), 1);
  EXPECT_EQ(messages.shown[0].title, StartupSequence::kPrefsTitle);
  EXPECT_EQ(messages.shown[0].defaultAnswer, ShellMessages::Answer::No);
  // No: preferences without pictures and without batches.
  ASSERT_EQ(syncs.size(), 1u);
  EXPECT_EQ(syncs[0], std::make_pair(false, false));
  EXPECT_EQ(syncPrompts, 0);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(newBatches, 1);
}

TEST_F(Startup, AFirstRunThatGetsNoLoginAsksNothingAndShowsTheSyncPrompt) {
  struct Case {
    const char* name;
    bool available, throws;
    ISetupWizard::UserStructure user;
    int noWizardMessages;
  };
  // The failing wizard carries a complete login. If that were stored after the exception, the
  // preferences question would appear in place of the sync prompt.
  const Case cases[] = {
      {"no wizard in this build", false, false, {}, 1},
      {"wizard abandoned", true, false, {QString(), QString()}, 0},
      {"wizard without password", true, false, {QStringLiteral("seller7"), QString()}, 0},
      {"wizard failing", true, true, {QStringLiteral("seller7"), QStringLiteral("pw")}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture keeps its state between cases. An empty login makes the next start a first run
    // again, and the lists must be empty for the exact counts below.
    user.clear();
    password.clear();
    messages.shown.clear();
    syncs.clear();
    syncPrompts = 0;
    wizardAvailable = c.available;
    wizardThrows = c.throws;
    wizardUser = c.user;
    promptAnswer = true;
    runToEnd();
    EXPECT_EQ(messages.count(StartupSequence::kNoWizard), c.noWizardMessages);
    EXPECT_EQ(messages.count(StartupSequence::kPrefsQuestion), 0);
    EXPECT_EQ(syncPrompts, 1);
    ASSERT_EQ(syncs.size(), 1u);  // the prompt's yes: pictures and batches
    EXPECT_EQ(syncs[0], std::make_pair(true, true));
    EXPECT_TRUE(main.isVisible());
  }
}

TEST_F(Startup, ALaterStartOffersASynchronisationOnlyWhenConfigured) {
  user = QStringLiteral("seller7");
  password = QStringLiteral("pw");
  struct Case {
    bool showSyncMessage;
    std::optional<bool> answer;
    int prompts;
    size_t syncs;
  };
  // An empty answer acts like a no: one prompt, no synchronisation. In the last case a yes is
  // ready but nobody asks for it, so both counts stay 0.
  const Case cases[] = {{true, true, 1, 1}, {true, false, 1, 0}, {true, std::nullopt, 1, 0}, {false, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.showSyncMessage);
    m_cfg->setShowSyncMessage(c.showSyncMessage);
    promptAnswer = c.answer;
    syncPrompts = 0;
    syncs.clear();
    runToEnd();
    EXPECT_EQ(wizardRuns, 0);
    EXPECT_EQ(syncPrompts, c.prompts);
    EXPECT_EQ(syncs.size(), c.syncs);
    // Nothing clears this list between the cases, so it covers all starts so far.
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST_F(Startup, TheEndOfStartUpSetsTheCaptionClearsTheFirstTimeFlagAndOpensTheBatch) {
  user = QStringLiteral("seller7");
  password = QStringLiteral("pw");
  EXPECT_TRUE(m_cfg->FirstTime());
  runToEnd();
  EXPECT_EQ(main.windowTitle(), QStringLiteral("Quendal Pro"));
  EXPECT_FALSE(m_cfg->FirstTime());
  EXPECT_EQ(newBatches, 1);
  EXPECT_TRUE(opened.empty());

  // The second run uses the same fixture, so the counts below are totals: the one new batch is
  // from the first run, and the two catalogue loads are one from each. Once a synchronisation time
  // is stored the caption gains its suffix, with 14:05 written as 2:05 PM.
  m_cfg->setLatestSync(QDateTime(QDate(2026, 3, 1), QTime(14, 5), Qt::UTC));
  runToEnd(QStringLiteral("/home/seller/My Batches/spring.kyb"));
  EXPECT_EQ(main.windowTitle(), QStringLiteral("Quendal Pro     (last synchronization Mar 1 2026 @ 2:05 PM Pacific Time)"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QStringLiteral("/home/seller/My Batches/spring.kyb"));
  EXPECT_EQ(newBatches, 1);
  EXPECT_EQ(catalogueLoads, 2);
}

TEST(StartupCommandLine, IsOnePathWithOnePairOfEnclosingQuotesRemoved) {
  struct Case {
    QStringList args;
    QString path;
  };
  // A pair is removed once only, so doubled quotes leave the inner pair in place. A quote at one
  // end stays, and so does a lone quote, although it is the first and last character at once. Two
  // quotes leave an empty string, which QString treats as equal to a null one.
  const Case cases[] = {
      {{}, QString()},
      {{QStringLiteral("/b/spring.kyb")}, QStringLiteral("/b/spring.kyb")},
      {{QStringLiteral("\"/b/My Batches/spring.kyb\"")}, QStringLiteral("/b/My Batches/spring.kyb")},
      // A launcher that split an unquoted path with blanks: the parts are one path.
      {{QStringLiteral("/b/My"), QStringLiteral("Batches/spring.kyb")}, QStringLiteral("/b/My Batches/spring.kyb")},
      {{QStringLiteral("\"\"/b/x.kyb\"\"")}, QStringLiteral("\"/b/x.kyb\"")},
      {{QStringLiteral("\"/b/x.kyb")}, QStringLiteral("\"/b/x.kyb")},
      {{QStringLiteral("\"")}, QStringLiteral("\"")},
      {{QStringLiteral("\"\"")}, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(StartupSequence::BatchPathFromArguments(c.args), c.path);
  }
}

}  // namespace
