// The upload windows on the offscreen platform: the batch chooser over batch
// windows of the tests, the progress window over an engine of the tests and a
// clock moved by hand, and the login and account prompts.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QTimeZone>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "BatchTestSites.h"
#include "ModalScript.h"
#include "TestBatchWindow.h"
#include "TestRoot.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "service/CSyncContainer.h"
#include "shell/FormRegistry.h"
#include "shell/IBatchWindow.h"
#include "shell/IForm.h"
#include "shell/MainWindowServices.h"
#include "shell/ShellClock.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "windows/SyncRunEngine.h"
#include "windows/SyncWindowTexts.h"
#include "windows/frmAuthorize.h"
#include "windows/frmLogin.h"
#include "windows/frmSync.h"
#include "windows/frmSyncChooser.h"
#include "windows/frmSyncMessage.h"
#include "windows/frmWarning.h"
#include "TestPaths.h"

using namespace ky;

// Lets failed comparisons print the text itself. It stands in the global namespace, where QString
// lives, because GoogleTest finds it by argument-dependent lookup; inside the unnamed namespace
// below it would be missed.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using test::ModalScript;

// One message box as it was shown, kept so that a test can check the boxes after the window has
// closed.
struct Message {
  QString title, text;
  ShellMessages::Icon icon;
};

// Records the message boxes and gives their default answer.
class Messages {
 public:
  // The handler captures this object, so it has to outlive the windows that may show a box, and it
  // must not be moved.
  Messages() {
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon icon, ShellMessages::Answer def) {
      shown.push_back({title, text, icon});
      // The default answer lets the code under test carry on at once; a real box would block the
      // test.
      return def;
    });
  }
  // Removes the handler, so that a later box does not write into a destroyed list.
  ~Messages() { ShellMessages::setHandler({}); }
  std::vector<Message> shown;
};

// Installs itself as the shell's clock for as long as it lives. Time stands still until advanceMs
// moves it, so waits are measured without real seconds passing.
class TestClock : public ShellClock {
 public:
  TestClock() { install(this); }
  // Takes the clock out again, so that no pointer to the destroyed object stays behind.
  ~TestClock() override { install(nullptr); }
  QDateTime now() const override { return m_now; }
  void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

 private:
  QDateTime m_now = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
};

// An engine whose figures and events the test sets.
class FakeEngine : public SyncRunEngine {
 public:
  // Notes the call as one line, such as "batches 1 0 1" for pictures on, batches off and the last
  // flag on, and keeps the containers for the chooser tests. The answer is the one the test set in
  // accept.
  bool SyncBatches(const std::shared_ptr<CUtlArray>& c, bool bImage, bool bBatch, bool bGlint) override {
    containers = c;
    starts << QStringLiteral("batches %1 %2 %3").arg(bImage).arg(bBatch).arg(bGlint);
    running = accept;
    return accept;
  }
  bool SyncImages() override {
    starts << QStringLiteral("images");
    // Sets the running state and returns the same value: a refused start leaves the engine idle.
    return running = accept;
  }
  bool SyncPrefs() override {
    starts << QStringLiteral("prefs");
    return running = accept;
  }
  // Only counts. The run goes on until the test completes it, which is how a test decides whether
  // a soft cancel is answered in time.
  void SyncCancelSoft() override { ++soft; }
  // Ends the run as failed, as the window expects after a hard cancel. The check for a running
  // engine prevents a second completion when the run is already over.
  void SyncCancelHard(bool bError) override {
    ++hard;
    hardError = bError;
    if (running) complete(false);
  }
  bool SyncCanceledPoorly() const override { return poorly; }
  // Keeps the texts as the window gave them and adds the dots to the status handed back, so a test
  // can check the plain texts in setStatuses.
  void SyncSetCurrStatus(const QString& s) override {
    setStatuses << s;
    status = s + QStringLiteral("...");
  }
  // The first two figures are fractions from 0 to 1, for the current step and the whole run; the
  // third is the estimate in seconds.
  QString GetSyncStatus(double& c, double& t, qint64& left) const override {
    c = curr;
    t = total;
    left = secondsLeft;
    return status;
  }
  bool NewMail() const override { return newMail; }
  QString NewMailMessage() const override { return mail; }
  void Logoff() override { ++logoffs; }
  void cleanup() override { ++cleanups; }
  QString WebSiteAddress() const override { return QStringLiteral("http://site.example"); }

  // The state changes before the signal goes out, so the window's slots already find the engine
  // idle.
  void complete(bool ok) {
    running = false;
    emit SyncComplete(ok);
  }

  bool accept = true;
  bool running = false;
  bool poorly = false;
  bool newMail = false;
  QString mail;
  QString status = QStringLiteral("Uploading...");
  double curr = 0, total = 0;
  qint64 secondsLeft = 0;
  int soft = 0, hard = 0, logoffs = 0, cleanups = 0;
  // Starts as true, so that a test expecting false proves that the hard cancel was called and
  // passed false.
  bool hardError = true;
  QStringList starts, setStatuses;
  std::shared_ptr<CUtlArray> containers;
};

// One notifier page: the two texts and the flags telling which of them are shown.
struct Notice {
  QString msg, alert;
  bool showMsg, showAlert, newWindow;
};

// The progress window over the fake engine, with the count-down's waits moving the
// test clock and the notifier pages recorded.
struct SyncWindow {
  // The callbacks capture this object, so it must not be moved. They take the place of the real
  // wait, the notifier page and the update offer.
  SyncWindow() : window(&engine) {
    window.setCancelWait([this] {
      ++waits;
      // Moves the clock by exactly one step of the count-down, so five seconds pass in an instant.
      clock.advanceMs(frmSync::kCancelStepMs);
      // Runs before the events are processed and gets the number of the wait, counted from 1. What
      // a test does here falls inside the count-down.
      if (onWait) onWait(waits);
      QCoreApplication::processEvents();
    });
    // The callback's order is text, flag, text, flag; the struct holds both texts first, so the
    // values are put in another order here.
    window.setNotifierShow([this](const QString& m, bool sm, const QString& a, bool sa, bool nw) {
      notices.push_back({m, a, sm, sa, nw});
    });
    window.setUpdateOffer([this] { ++updateOffers; });
  }
  // The engine and the clock are declared before the window, so they exist when it is built and
  // are destroyed after it. The window holds a pointer to the engine.
  FakeEngine engine;
  TestClock clock;
  frmSync window;
  int waits = 0;
  int updateOffers = 0;
  std::function<void(int)> onWait;
  std::vector<Notice> notices;
};

// ----- the rules as plain functions

TEST(SyncRules, DurationTexts) {
  // Two units at most are shown, and from one hour on the seconds are dropped: 7325 is two hours,
  // two minutes and five seconds, and reads "2 hours, 2 minutes". Zero gives an empty text, and a
  // 1 takes the singular.
  const std::vector<std::pair<qint64, QString>> cases = {
      {3600, QStringLiteral("1 hour, 0 minutes")},   {61, QStringLiteral("1 minute, 1 second")},
      {0, QString()},                                {3720, QStringLiteral("1 hour, 2 minutes")},
      {7200, QStringLiteral("2 hours, 0 minutes")},  {1, QStringLiteral("1 second")},
      {59, QStringLiteral("59 seconds")},            {120, QStringLiteral("2 minutes, 0 seconds")},
      {7325, QStringLiteral("2 hours, 2 minutes")},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(frmSync::DurationText(n), text) << n;
}

TEST(SyncRules, AnnouncementTitlesAreCutAtTheLastBlankWithinTheirFirst79Characters) {
  // A blank at position 70 (1-based): the first 69 characters and "...".
  QString title = QString(69, QLatin1Char('a')) + QLatin1Char(' ') + QString(30, QLatin1Char('b'));
  // Guards the example itself: 69 letters, one blank and 30 letters make a title long enough to be
  // cut.
  ASSERT_EQ(title.size(), 100);
  EXPECT_EQ(frmSync::ShortTitle(title), QString(69, QLatin1Char('a')) + QStringLiteral("..."));
  // No blank: 79 characters; 82 characters or fewer stay whole.
  EXPECT_EQ(frmSync::ShortTitle(QString(100, QLatin1Char('x'))), QString(79, QLatin1Char('x')) + QStringLiteral("..."));
  // The limit is 82 because a cut title has 79 characters and three dots; cutting one of 82 would
  // not make it shorter.
  EXPECT_EQ(frmSync::ShortTitle(QString(82, QLatin1Char('x'))), QString(82, QLatin1Char('x')));
  // A blank beyond the first 79 characters does not count.
  const QString late = QString(80, QLatin1Char('c')) + QStringLiteral(" d") + QString(10, QLatin1Char('e'));
  // The title has 92 characters and its blank is the 81st, so the cut comes after 79 letters as if
  // there were no blank.
  EXPECT_EQ(frmSync::ShortTitle(late), QString(79, QLatin1Char('c')) + QStringLiteral("..."));
}

TEST(SyncRules, TheDetailsLogKeepsExactlyItsCap) {
  QString log;
  QString last;
  // Forty lines of 1000 characters, each with a line break of two, come to 40080 characters, more
  // than the log keeps.
  for (int i = 0; i < 40; ++i) {
    last = QString(1000, QChar(QLatin1Char('A' + i % 26)));
    log = frmSync::AppendToLog(log, last);
  }
  EXPECT_EQ(log.size(), frmSync::kLogCap);
  // Text is dropped from the front, so the newest line stays whole. As the size matches the cap
  // exactly, the oldest line left may be cut in the middle.
  EXPECT_TRUE(log.endsWith(last + QStringLiteral("\r\n")));
  // A line too long for the log is replaced by a note.
  const QString skipped = frmSync::AppendToLog(QString(), QString(frmSync::kLineCap + 1, QLatin1Char('z')));
  // One character above the line's cap is enough: the line is not shortened but replaced as a
  // whole.
  EXPECT_EQ(skipped, SyncWindowTexts::kLineSkipped + QStringLiteral("\r\n"));
  // The longest line that is kept pushes the older text out.
  const QString longest = frmSync::AppendToLog(QStringLiteral("a\r\n"), QString(frmSync::kLineCap, QLatin1Char('y')));
  // The longest line and its line break fill the log exactly, so nothing of the earlier "a" can
  // remain.
  EXPECT_EQ(longest.size(), frmSync::kLogCap);
  EXPECT_EQ(longest, QString(frmSync::kLineCap, QLatin1Char('y')) + QStringLiteral("\r\n"));
}

TEST(SyncRules, TheClockWarningTable) {
  struct Case {
    // Differences in seconds between the computer and the server, first when the run began and
    // then at its end. Below zero the computer is ahead, above zero it is behind.
    qint64 start, now;
    bool warns;
    bool ahead;
  };
  const std::vector<Case> cases = {
      {300, -7500, true, true},    // beyond two hours now: the computer is ahead
      {-7300, -7400, false, false},  // beyond two hours already, same direction
      {7300, -7300, true, true},   // the other direction
      {0, 7201, true, false},      // behind
      {0, 7200, false, false},     // two hours exactly do not count
      {7300, 7400, false, false},
      {-7300, 7300, true, false},
  };
  // A warning comes when the last difference is beyond 7200 seconds and the first was not already
  // beyond it in the same direction. So 7300 to 7400 is silent, while -7300 to 7300 warns.
  for (const Case& c : cases) {
    const auto w = frmSync::ClockWarning(c.start, c.now);
    EXPECT_EQ(w.has_value(), c.warns) << c.start << " -> " << c.now;
    // Without a warning there is no text to check, and reading the empty optional would be
    // undefined.
    if (!w) continue;
    // The duration is given without its sign, as "ahead of" or "behind" carries the direction.
    // Just the beginning is compared, since more text may follow.
    EXPECT_TRUE(w->startsWith(QStringLiteral("The time on your computer is ") +
                              frmSync::DurationText(std::llabs(c.now)) + QStringLiteral("\r\n") +
                              (c.ahead ? QStringLiteral("ahead of") : QStringLiteral("behind")) +
                              QStringLiteral(" the time on the server.")))
        << w->toStdString();
  }
}

TEST(SyncRules, ABannerShowsOnlyWithATextOrAPicture) {
  struct Case {
    QString html;
    bool shows;
  };
  // Blanks, a non-breaking space and a line break count as nothing to show. A link counts through
  // its text, and a picture counts without any text.
  const std::vector<Case> cases = {
      {QString(), false},
      {QStringLiteral("<html><body></body></html>"), false},
      {QStringLiteral("<html><body>&nbsp; <br></body></html>"), false},
      {QStringLiteral("<html><body><a href=\"offer.html\">Offer</a></body></html>"), true},
      {QStringLiteral("<html><body><img src=\"offer.gif\"></body></html>"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(frmSync::BannerShows(c.html), c.shows) << c.html.toStdString();
}

// ----- the progress window

class SyncWindowTest : public ::testing::Test {
 protected:
  // Starts the application's global objects on a folder of the test. A failed start ends the test
  // before its body runs.
  void SetUp() override { ASSERT_TRUE(test::startBatchTestApp(root.path())); }
  // Runs before root is destroyed, so the folder is still there while the application shuts down.
  void TearDown() override { KyGlobals::KyAppCleanup(); }
  // Asks the application at every call and keeps no copy, so the tests look at the same object as
  // the code they check.
  std::shared_ptr<CUsrPrefs> prefs() { return KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs); }
  test::TestRoot root;
};

// The first estimate above zero decides for the whole run, whatever the later ones say.
TEST_F(SyncWindowTest, OnlyTheFirstEstimateOverTenMinutesOffersToSaveDownloadTime) {
  struct Case {
    std::vector<qint64> estimates;
    bool shown;
  };
  // A 0 means no estimate yet, so {0, 601} still shows the button, while {30, 900} has been
  // decided by the 30. Exactly 600 is not over ten minutes, and {601, 5} keeps the button after
  // the time has dropped.
  const std::vector<Case> cases = {
      {{601}, true}, {{600}, false}, {{600, 2000}, false}, {{0, 601}, true}, {{601, 5}, true}, {{30, 900}, false}};
  for (const Case& c : cases) {
    SyncWindow s;
    bool shown = false;
    QString timeLeft;
    // SyncBatches does not return while the window is open, so the script is set up before the
    // call and does its work from inside the window.
    ModalScript script({[&](QWidget*) {
      for (qint64 e : c.estimates) {
        s.engine.secondsLeft = e;
        // 0.254 of the current step shows as 25%, and 0.5 of the total puts the bar at 50.
        s.engine.curr = 0.254;
        s.engine.total = 0.5;
        emit s.engine.Activity();
      }
      // Visibility has to be read while the window is open, so the value is kept here and compared
      // after the window has closed.
      shown = s.window.saveTimeButton()->isVisible();
      timeLeft = s.window.timeLeftLabel()->text();
      EXPECT_EQ(s.window.currentPercentLabel()->text(), QStringLiteral("25%"));
      EXPECT_EQ(s.window.totalBar()->value(), 50);
      EXPECT_EQ(s.window.mainButton()->text(), QStringLiteral("Cancel"));
      // Completion turns Cancel into OK, and the click after it then closes the window. In the
      // other order the click would start a cancel.
      s.engine.complete(true);
      s.window.mainButton()->click();
    }});
    EXPECT_TRUE(s.window.SyncBatches({}, true, false));
    EXPECT_EQ(shown, c.shown) << c.estimates.back();
    EXPECT_EQ(timeLeft, frmSync::DurationText(c.estimates.back()));
    // The call passes pictures on and batches off; the third figure is a flag that the window adds
    // by itself.
    EXPECT_EQ(s.engine.starts, QStringList{QStringLiteral("batches 1 0 1")});
    EXPECT_EQ(s.window.mainButton()->text(), QStringLiteral("OK"));
  }
}

TEST_F(SyncWindowTest, ASoftCancelWithoutCompletionTurnsHardAfterFiveSeconds) {
  SyncWindow s;
  Messages messages;
  s.engine.poorly = true;  // a batch upload is under way
  ModalScript script({[&](QWidget*) {
    // The first wait count past five seconds is 17: sixteen steps of 300 ms make 4.8 seconds and
    // seventeen make 5.1. Then the window cancels hard, and the fake engine answers with a failed
    // completion, which is why the button already reads OK on the next line.
    s.window.mainButton()->click();  // returns once the count-down is over
    EXPECT_EQ(s.window.mainButton()->text(), QStringLiteral("OK"));
    s.window.mainButton()->click();
  }});
  EXPECT_FALSE(s.window.SyncBatches({}, false, false));
  // One soft cancel comes first, and the hard one follows because the engine did not complete.
  EXPECT_EQ(s.engine.soft, 1);
  EXPECT_EQ(s.engine.hard, 1);
  EXPECT_FALSE(s.engine.hardError);  // a cancel, not an error
  // Five seconds in steps of 300 ms; the status counts down.
  EXPECT_EQ(s.waits, 17);
  // Guards the calls to first and last below, which need a list that isn't empty.
  ASSERT_FALSE(s.engine.setStatuses.isEmpty());
  EXPECT_EQ(s.engine.setStatuses.first(), QStringLiteral("Canceling ... 5"));
  EXPECT_EQ(s.engine.setStatuses.last(), QStringLiteral("Canceling ... 1"));
  // The listings without an answer: the seller is sent to the site first.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Warning ..."));
  EXPECT_EQ(messages.shown[0].text, SyncWindowTexts::CanceledPoorly(QStringLiteral("http://site.example")));
  // Looks for the sentence spelled out here, so a mistake in the text function is not hidden by
  // comparing the function with itself.
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("We suggest you go to http://site.example to see if")));
}

// The events are placed by the number of the wait, so they fall inside the count-down while the
// first click has not yet returned.
TEST_F(SyncWindowTest, ACompletionDuringTheCountDownEndsItAndCancelTwiceCountsDownOnce) {
  SyncWindow s;
  Messages messages;
  s.onWait = [&](int n) {
    // This click arrives inside the handling of the first. It must neither start a second
    // count-down nor send another soft cancel.
    if (n == 2) s.window.mainButton()->click();  // pressed again during the count-down
    // Six waits of 300 ms are 1.8 seconds on the test clock, well before the hard cancel at five.
    if (n == 6) s.engine.complete(false);        // within two seconds
  };
  ModalScript script({[&](QWidget*) {
    // Returns when the engine has completed; by then the button is OK, and the second click closes
    // the window.
    s.window.mainButton()->click();
    s.window.mainButton()->click();  // OK now closes
  }});
  EXPECT_FALSE(s.window.SyncBatches({}, false, false));
  EXPECT_EQ(s.window.CountDowns(), 1);
  EXPECT_EQ(s.engine.soft, 1);
  EXPECT_EQ(s.engine.hard, 0);
  // The count-down stops after the wait in which the completion came and does not run out its five
  // seconds.
  EXPECT_EQ(s.waits, 6);
  EXPECT_TRUE(messages.shown.empty());  // not interrupted in a batch upload
  // The engine is cleaned up once for the run, although the button was pressed three times.
  EXPECT_EQ(s.engine.cleanups, 1);
}

TEST_F(SyncWindowTest, TheCloseBoxWhileRunningIsACancelAndTheWindowStays) {
  SyncWindow s;
  bool visibleAfter = false;
  ModalScript script({[&](QWidget* w) {
    // Set before the window is closed, because closing starts the count-down, and the first wait
    // in it then ends the run.
    s.onWait = [&](int n) {
      if (n == 1) s.engine.complete(true);
    };
    // Comes back when the count-down is over. The window must still be open, so that the seller
    // can read how the run ended.
    w->close();
    visibleAfter = w->isVisible();
    w->close();  // not running any more: closes
  }});
  // The result is the engine's own: the run completed in full during the cancel, so the upload
  // counts as done.
  EXPECT_TRUE(s.window.SyncBatches({}, false, false));
  EXPECT_TRUE(visibleAfter);
  EXPECT_EQ(s.engine.soft, 1);
}

TEST_F(SyncWindowTest, CompletionWarnsOfTheClockAndShowsNewMailOnce) {
  auto cfg = KyGlobals::KyApp().cfg();
  // The difference before the run. The window has to take it at the start, as the value is changed
  // while the run goes on.
  cfg->setTimeDiff(300);
  SyncWindow s;
  Messages messages;
  s.engine.newMail = true;
  s.engine.mail = QStringLiteral("You have 2 new messages");
  ModalScript script({[&](QWidget*) {
    // An ordinary message goes to the details log, and a validation message goes to a notifier
    // page; the two checks at the end tell them apart.
    emit s.engine.NotifierMessage(QStringLiteral("Uploading 'Lamp'"));
    emit s.engine.NotifierNotValid(QStringLiteral("Title must be set"));
    // Must be set before the completion, at which the window compares the two differences.
    cfg->setTimeDiff(-7500);
    s.engine.complete(true);
    s.window.mainButton()->click();
  }});
  EXPECT_TRUE(s.window.SyncBatches({}, false, false));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, *frmSync::ClockWarning(300, -7500));
  // 7500 seconds are 2 hours and 5 minutes, and the minus sign makes it "ahead of".
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("2 hours, 5 minutes\r\nahead of")));
  EXPECT_EQ(messages.shown[0].icon, ShellMessages::Icon::Warning);
  // The new mail came with the validation message, so not alone at the end.
  ASSERT_EQ(s.notices.size(), 1u);
  EXPECT_EQ(s.notices[0].msg, QStringLiteral("Title must be set"));
  EXPECT_EQ(s.notices[0].alert, s.engine.mail);
  // Holds the one ordinary message with its line break; the validation message must not appear in
  // the log.
  EXPECT_EQ(s.window.Log(), QStringLiteral("Uploading 'Lamp'\r\n"));
  EXPECT_EQ(s.engine.logoffs, 1);
}

TEST_F(SyncWindowTest, AnEngineErrorIsShownAndEndsTheRunAsFailed) {
  SyncWindow s;
  s.engine.newMail = true;
  s.engine.mail = QStringLiteral("mail");
  ModalScript script({[&](QWidget*) {
    // Set by hand and not through complete, which would also send SyncComplete. The error signal
    // alone has to end the run.
    s.engine.running = false;
    emit s.engine.SyncErrorRaised(QStringLiteral("Cannot connect"));
    EXPECT_EQ(s.window.mainButton()->text(), QStringLiteral("OK"));
    s.window.mainButton()->click();
  }});
  EXPECT_FALSE(s.window.SyncBatches({}, false, false));
  ASSERT_EQ(s.notices.size(), 1u);
  EXPECT_EQ(s.notices[0].msg, QStringLiteral("Cannot connect"));
  // The waiting mail goes out with the error on the same page, so just one page is shown.
  EXPECT_TRUE(s.notices[0].showAlert);
  // At least one log-off is required; the error path may ask for more than one.
  EXPECT_GE(s.engine.logoffs, 1);
}

TEST_F(SyncWindowTest, AnnouncementsBannerAndDetailsSwitch) {
  SyncWindow s;
  ModalScript script({[&](QWidget*) {
    EXPECT_FALSE(s.window.announcementsFrame()->isVisible());
    const QString longTitle = QString(69, QLatin1Char('a')) + QLatin1Char(' ') + QString(30, QLatin1Char('b'));
    // The signal carries three pairs of title and id. Only the first is filled, so the second
    // button must stay hidden.
    emit s.engine.AnnouncementsLoaded(longTitle, QStringLiteral("17"), QString(), QString(), QString(), QString());
    EXPECT_TRUE(s.window.announcementsFrame()->isVisible());
    EXPECT_EQ(s.window.announcementLine(0)->text(), QString(69, QLatin1Char('a')) + QStringLiteral("..."));
    // The line is cut for its width, but the tool tip keeps the title in full.
    EXPECT_EQ(s.window.announcementLine(0)->toolTip(), longTitle);
    EXPECT_TRUE(s.window.announcementButton(0)->isVisible());
    EXPECT_FALSE(s.window.announcementButton(1)->isVisible());
    // The button carries its announcement's id, here 17, behind a fixed piece of text, so that a
    // click can tell which one is meant.
    EXPECT_EQ(s.window.announcementButton(0)->property("tag").toString(), QStringLiteral("paramxxx17"));
    EXPECT_EQ(s.window.detailsButton()->text(), QStringLiteral("Details >>"));
    EXPECT_FALSE(s.window.logBox()->isVisible());
    s.window.detailsButton()->click();
    EXPECT_EQ(s.window.detailsButton()->text(), QStringLiteral("<< Details"));
    EXPECT_TRUE(s.window.logBox()->isVisible());
    s.engine.complete(true);
    s.window.mainButton()->click();
  }});
  EXPECT_TRUE(s.window.SyncBatches({}, false, false));
}

TEST_F(SyncWindowTest, AnEmptyBannerLeavesNoBoxInTheWindow) {
  SyncWindow s;
  ModalScript script({[&](QWidget*) {
    // An address alone does not open the banner; what counts is the page's content.
    emit s.engine.BannerLoaded(QString(), QStringLiteral("http://localhost/"));
    EXPECT_FALSE(s.window.bannerView()->isVisible());
    emit s.engine.BannerLoaded(QStringLiteral("<html><body>Offer of the week</body></html>"), QString());
    EXPECT_TRUE(s.window.bannerView()->isVisible());
    // A later empty page takes the box away again.
    emit s.engine.BannerLoaded(QStringLiteral("<html><body></body></html>"), QString());
    // The same view is hidden again, so a page with text must not leave an empty box behind when
    // an empty one follows.
    EXPECT_FALSE(s.window.bannerView()->isVisible());
    s.engine.complete(true);
    s.window.mainButton()->click();
  }});
  EXPECT_TRUE(s.window.SyncBatches({}, false, false));
}

// ----- the login request

TEST_F(SyncWindowTest, TheLoginPromptFollowsTheTryStateAndTheStoredLogin) {
  struct Case {
    QString storedUser, storedPassword;
    // The try state handed in by the engine. With 2 the seller is asked although a login is
    // stored, as that login was turned down; with 0 or 1 a complete stored login is used without
    // asking.
    int tried;
    bool asked;
    QString prompt;
  };
  const std::vector<Case> cases = {
      {QString(), QString(), 0, true, SyncWindowTexts::kPleaseEnter},
      {QStringLiteral("me"), QStringLiteral("pw"), 2, true, SyncWindowTexts::kInvalidLogin},
      {QStringLiteral("me"), QString(), 0, true, SyncWindowTexts::kInvalidLogin},
      {QStringLiteral("me"), QStringLiteral("pw"), 0, false, QString()},
      {QStringLiteral("me"), QStringLiteral("pw"), 1, false, QString()},
  };
  for (const Case& c : cases) {
    // The stored login is set before the request, because the window reads it when the engine
    // asks.
    prefs()->USERID()->setValue(c.storedUser);
    prefs()->UserPasswd()->setValue(c.storedPassword);
    SyncWindow s;
    QStringList prompts;
    // Takes the place of the login window. The texts come in filled with what is stored, go back
    // changed, and true stands for OK.
    s.window.setLoginPrompt([&](const QString& prompt, QString& user, QString& password, bool&) {
      prompts << prompt;
      EXPECT_EQ(user, c.storedUser);
      EXPECT_EQ(password, c.storedPassword);
      user = QStringLiteral("typed");
      password = QStringLiteral("typed-pw");
      return true;
    });
    bool cancel = false;
    QString user, password;
    int tried = c.tried;
    // The arguments are references that the window's slot fills in. The slot runs within the emit,
    // so the answers are there on the next line, and no run has to be under way.
    emit s.engine.FetchUser(cancel, user, password, tried);
    // 3 tells the engine that the question has been answered, whether the login was typed or taken
    // from the store.
    EXPECT_EQ(tried, 3);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(prompts, c.asked ? QStringList{c.prompt} : QStringList{}) << c.tried;
    EXPECT_EQ(user, c.asked ? QStringLiteral("typed") : c.storedUser);
    // A typed user name is stored at once; without a question the stored one stays.
    EXPECT_EQ(prefs()->USERID()->text(), user);
  }
}

TEST_F(SyncWindowTest, TheTypedPasswordGoesToTheRequestAndIsKeptOnlyWhenRemembered) {
  QStringList log;
  // Collects what is written to the debug output, normal lines and errors alike, so that it can be
  // searched for the password.
  class Recorder : public IDebug {
   public:
    explicit Recorder(QStringList* l) : m_l(l) {}
    void log(const QString& m) override { *m_l << m; }
    void err(const QString& m) override { *m_l << m; }
    QStringList* m_l;
  };
  // The recorder writes through a pointer into the local list, so it has to be taken out again
  // before that list goes out of scope.
  setDebugSink(std::make_unique<Recorder>(&log));
  const QString typed = QStringLiteral("Typed-9vQ3mz");
  for (const bool remember : {true, false}) {
    // An empty stored login makes sure that the prompt is asked in both rounds and that the second
    // does not find the first one's password.
    prefs()->USERID()->setValue(QString());
    prefs()->UserPasswd()->setValue(QString());
    SyncWindow s;
    s.window.setLoginPrompt([&](const QString&, QString& user, QString& password, bool& keep) {
      EXPECT_TRUE(keep);  // ticked unless the seller unticks it
      user = QStringLiteral("seller");
      password = typed;
      keep = remember;
      return true;
    });
    bool cancel = false;
    QString user, password;
    int tried = 0;
    emit s.engine.FetchUser(cancel, user, password, tried);
    // The request gets the password in both rounds; the box decides only what is stored.
    EXPECT_EQ(password, typed);  // what the login request carries
    EXPECT_EQ(prefs()->USERID()->text(), QStringLiteral("seller"));
    EXPECT_EQ(prefs()->UserPasswd()->text(), remember ? typed : QString());
    // The file holds the password protected, never in the clear.
    const QByteArray file = test::fileBytes(prefs()->filePath());
    // Without this check an empty or unread file would pass the next one.
    EXPECT_FALSE(file.isEmpty());
    EXPECT_FALSE(file.contains(typed.toUtf8()));
    // A second object loads the file from disk, which proves that the protected password can be
    // read back and that what is not to be remembered has not been written.
    auto fresh = std::make_shared<CUsrPrefs>();
    ASSERT_TRUE(fresh->Load());
    EXPECT_EQ(fresh->UserPasswd()->text(), remember ? typed : QString()) << remember;
    fresh->ObjectCleanup();
  }
  // Neither round may leave the typed password in a debug line.
  for (const QString& line : log) EXPECT_FALSE(line.contains(typed)) << line.toStdString();
  setDebugSink(nullptr);
}

TEST_F(SyncWindowTest, ACancelledLoginStopsTheRunHard) {
  SyncWindow s;
  // Returning false is the seller's Cancel.
  s.window.setLoginPrompt([](const QString&, QString&, QString&, bool&) { return false; });
  prefs()->USERID()->setValue(QString());
  // The request is made inside a started run, because the cancelled login has to stop that run.
  ModalScript script({[&](QWidget*) {
    bool cancel = false;
    QString user, password;
    int tried = 0;
    emit s.engine.FetchUser(cancel, user, password, tried);
    EXPECT_TRUE(cancel);
    // Cancel also counts as an answer, so the engine does not ask again.
    EXPECT_EQ(tried, 3);
    // The window may stop the engine only after its slot has returned, so the test waits up to two
    // seconds and lets events run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.engine.hard == 1; }, 2000));
    EXPECT_FALSE(s.engine.hardError);
    // The hard cancel has completed the fake run as failed, so the button is OK by now and closes
    // the window.
    s.window.mainButton()->click();
  }});
  EXPECT_FALSE(s.window.SyncBatches({}, false, false));
}

TEST_F(SyncWindowTest, TheLoginWindowAsTheSellerSeesIt) {
  // An empty prompt keeps the caption; OK hands back what was typed.
  {
    frmLogin login(QStringLiteral("http://site.example"));
    // The login window blocks in GetUser, so its boxes are checked and filled from the script.
    ModalScript script({[&](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), QStringLiteral("Please login:"));
      EXPECT_EQ(login.userBox()->text(), QStringLiteral("me"));
      EXPECT_EQ(login.passwordBox()->echoMode(), QLineEdit::Password);
      EXPECT_EQ(login.linkLabel()->text().contains(QStringLiteral("New user or forgot your password?  Go to http://site.example")), true);
      login.passwordBox()->setText(QStringLiteral("secret"));
      login.okButton()->click();
    }});
    // The user name goes in as the suggestion and comes back as the answer; the password starts
    // empty and is typed in the script.
    QString user = QStringLiteral("me"), password;
    EXPECT_TRUE(login.GetUser(QString(), user, password));
    EXPECT_EQ(user, QStringLiteral("me"));
    EXPECT_EQ(password, QStringLiteral("secret"));
  }
  // The prompt as caption; the close box answers like Cancel, with empty texts.
  {
    frmLogin login(QStringLiteral("http://site.example"));
    ModalScript script({[&](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), SyncWindowTexts::kInvalidLogin);
      w->close();
    }});
    QString user = QStringLiteral("me"), password = QStringLiteral("old");
    EXPECT_FALSE(login.GetUser(SyncWindowTexts::kInvalidLogin, user, password));
    // Both texts come back empty, although "me" and "old" were passed in, so a caller can't
    // mistake them for an answer.
    EXPECT_TRUE(user.isEmpty());
    EXPECT_TRUE(password.isEmpty());
  }
}

// An answer without a password is not stored as a login, so the next request has to bring up the
// prompt again.
TEST_F(SyncWindowTest, TheLoginDialogComesAgainWhileTheAnswerLeavesThePasswordEmpty) {
  prefs()->USERID()->setValue(QStringLiteral("me"));
  prefs()->UserPasswd()->setValue(QString());
  SyncWindow s;
  int asked = 0;
  s.window.setLoginPrompt([&](const QString&, QString&, QString& password, bool&) {
    ++asked;
    // The first answer leaves the password empty and the second gives one. The user name is not
    // touched and stays the stored "me".
    password = asked == 1 ? QString() : QStringLiteral("given");
    return true;
  });
  // The call object's loop: asked again with try state 0 while an answer is empty.
  QString user, password;
  int tried = 0;
  // Three rounds are an upper bound that keeps a mistake from looping for ever; the second round
  // is expected to end it.
  for (int round = 0; round < 3; ++round) {
    bool cancel = false;
    user.clear();
    password.clear();
    emit s.engine.FetchUser(cancel, user, password, tried);
    ASSERT_FALSE(cancel);
    // An answer counts when the state is 3 and both texts are filled. Otherwise the state goes
    // back to 0, and the next round asks afresh.
    if (tried == 3 && !user.isEmpty() && !password.isEmpty()) break;
    tried = 0;
  }
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(password, QStringLiteral("given"));
}

// ----- the account prompts

TEST_F(SyncWindowTest, ChangeAccountInformationRefusesAnEmptyUserName) {
  Messages messages;
  frmAuthorize dlg;
  // The dialog counts as cancelled from the start, so closing it without a valid OK needs no
  // handling of its own.
  EXPECT_TRUE(dlg.Canceled());
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Change Account Information"));
  // A user name of blanks is refused as empty, while a password of blanks is accepted further
  // down.
  dlg.setUsername(QStringLiteral("   "));
  dlg.setPassword(QStringLiteral("pw"));
  // Presses OK three times in one opening: without a user name, without a password, and with both.
  // After each refusal the dialog must still be open for the correction.
  ModalScript script({[&](QWidget*) {
                        dlg.okButton()->click();
                        EXPECT_TRUE(dlg.isVisible());
                        dlg.setUsername(QStringLiteral("me"));
                        dlg.setPassword(QString());
                        dlg.okButton()->click();
                        EXPECT_TRUE(dlg.isVisible());
                        dlg.setPassword(QStringLiteral("   "));  // blanks pass
                        dlg.okButton()->click();
                      }});
  dlg.exec();
  EXPECT_FALSE(dlg.Canceled());
  EXPECT_EQ(dlg.Password(), QStringLiteral("   "));
  // Two refusals, one box each; the third press shows none.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("Your username is empty. Please complete the username."));
  EXPECT_EQ(messages.shown[1].text, QStringLiteral("Your password is empty. Please complete the password."));
  EXPECT_EQ(messages.shown[0].icon, ShellMessages::Icon::Critical);
}

TEST_F(SyncWindowTest, DoNotShowThisAgainIsWrittenAtOnce) {
  auto cfg = KyGlobals::KyApp().cfg();
  EXPECT_TRUE(cfg->ShowSyncMessage());
  {
    frmSyncMessage dlg(cfg);
    ModalScript script({[&](QWidget*) {
      // The setting is read back while the dialog is still open, which proves that the click
      // itself writes it and not the closing.
      dlg.notShowBox()->click();
      EXPECT_FALSE(cfg->ShowSyncMessage());
      dlg.notShowBox()->click();
      EXPECT_TRUE(cfg->ShowSyncMessage());
      dlg.yesButton()->click();
    }});
    dlg.exec();
    EXPECT_TRUE(dlg.DoSync());
  }
  {
    frmSyncMessage dlg(cfg);
    ModalScript script({[&](QWidget*) {
      // Ticking the box and answering No are independent: the run is declined, and the setting
      // stays off after the dialog has gone.
      dlg.notShowBox()->click();
      dlg.noButton()->click();
    }});
    dlg.exec();
    EXPECT_FALSE(dlg.DoSync());
    EXPECT_FALSE(cfg->ShowSyncMessage());
  }
  // A new dialog takes the box's state from the setting left behind by the last one.
  frmSyncMessage again(cfg);
  EXPECT_TRUE(again.notShowBox()->isChecked());
}

// ----- the chooser, over batch windows of the tests

class ChooserTest : public SyncWindowTest {
 protected:
  // The main window's upload over the windows, through the chooser and a progress
  // window on the fake engine; the steps answer the chooser and its warnings, and
  // a last step ends the run and closes the progress window once it shows.
  bool upload(const std::vector<test::TestBatchWindow*>& windows, std::vector<ModalScript::Step> steps) {
    frmMainMDI main(KyGlobals::KyApp().cfg());
    // The main window finds the batches through its registry, so the test windows are entered
    // there with their lists.
    for (auto* w : windows) main.registry().AddFormBatchManager(w, w->list.get());
    MainWindowServices services;
    // The progress window is made only when the main window asks for the upload. If the chooser or
    // a warning is cancelled, this is not called, and started keeps its false.
    services.syncBatches = [&](const QList<ObjectRef>& lists, bool withImages, bool withBatches) {
      sync = std::make_unique<SyncWindow>();
      const bool ok = sync->window.SyncBatches(lists, withImages, withBatches);
      // The containers and the started flag are taken over after the run, so that they can be
      // checked when upload has returned.
      containers = sync->engine.containers;
      started = !sync->engine.starts.isEmpty();
      return ok;
    };
    main.setServices(services);
    // Added behind the caller's steps, so it meets the window that follows the chooser and its
    // warnings. It uses sync, which exists once the progress window shows.
    steps.push_back([this](QWidget* w) {
      progressShown = qobject_cast<frmSync*>(w) != nullptr;
      // Ends the run first; the button then reads OK, and the click closes the window and lets
      // DoSync return.
      sync->engine.complete(true);
      sync->window.mainButton()->click();
    });
    ModalScript script(std::move(steps));
    const bool ok = main.DoSync(true, true);
    // Keeps the names of the windows the script met, after the script itself has gone.
    shown = script.shown;
    return ok;
  }
  // Gives an empty list both for a run without containers and for no run at all, so tests that
  // need the difference look at started as well.
  std::vector<std::shared_ptr<CSyncContainer>> containerList() const {
    std::vector<std::shared_ptr<CSyncContainer>> out;
    if (containers)
      for (const Variant& v : *containers) out.push_back(v.objectAs<CSyncContainer>());
    return out;
  }
  static ModalScript::Step pressUpload() {
    return [](QWidget* w) {
      auto* chooser = qobject_cast<frmSyncChooser*>(w);
      ASSERT_TRUE(chooser);
      chooser->uploadButton()->click();
    };
  }
  // Makes a step for one warning: it keeps the text for later checks and then presses Continue or
  // Cancel. One such step is needed for each warning expected.
  ModalScript::Step answerWarning(bool cont) {
    return [this, cont](QWidget* w) {
      auto* warning = qobject_cast<frmWarning*>(w);
      ASSERT_TRUE(warning);
      warnings << warning->textLabel()->text();
      (cont ? warning->continueButton() : warning->cancelButton())->click();
    };
  }
  // Members and not locals, so that the engine and the window can still be looked at after upload
  // has returned.
  std::unique_ptr<SyncWindow> sync;
  std::shared_ptr<CUtlArray> containers;
  bool started = false;
  bool progressShown = false;
  QStringList shown;
  QStringList warnings;
};

TEST_F(ChooserTest, EveryBatchWithListingsSentBeforeIsWarnedAboutWithItsCount) {
  test::TestBatchWindow spring(QStringLiteral("Spring"), 3), empty(QStringLiteral("Empty"), 0),
      summer(QStringLiteral("Summer"), 2), fresh(QStringLiteral("Fresh"), 1);
  // Two listings sent and one failed: the warning has to name 2 and 1 and leave out the kind with
  // a count of 0.
  spring.states = {CUsrBatchItem::kStatusSent, CUsrBatchItem::kStatusSent, CUsrBatchItem::kStatusError};
  summer.states = {CUsrBatchItem::kStatusSent, CUsrBatchItem::kStatusSent};  // every listing sent
  int boxes = 0;
  QStringList captions;
  // The steps must match the order of the windows: the chooser, the warning for Spring, the one
  // for Summer, and then the progress window. Fresh was not sent before and asks nothing.
  EXPECT_TRUE(upload({&spring, &empty, &summer, &fresh},
                     {[&](QWidget* w) {
                        auto* chooser = qobject_cast<frmSyncChooser*>(w);
                        ASSERT_TRUE(chooser);
                        EXPECT_EQ(w->windowTitle(), QStringLiteral("Select Batches ..."));
                        boxes = int(chooser->boxes().size());
                        for (auto* b : chooser->boxes()) {
                          captions << b->text();
                          EXPECT_TRUE(b->isChecked());
                        }
                        chooser->uploadButton()->click();
                      },
                      answerWarning(true), answerWarning(true)}));
  EXPECT_EQ(boxes, 3);  // the empty batch gets no box
  EXPECT_EQ(captions, (QStringList{spring.list->title(), summer.list->title(), fresh.list->title()}));
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_EQ(warnings[0], SyncWindowTexts::ResendWarning(spring.list->title(), 2, 0, 1));
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("contains 2 listings that were previously uploaded (synched) and 1 "
                                                  "listing whose upload failed (error)")));
  EXPECT_EQ(warnings[1], SyncWindowTexts::ResendWarning(summer.list->title(), 2, 0, 0));
  EXPECT_TRUE(progressShown);
  const auto c = containerList();
  ASSERT_EQ(c.size(), 3u);
  // The containers keep the order of the windows, with the empty batch left out, so Spring is the
  // first.
  EXPECT_EQ(c[0]->SyncItemList(), spring.list);
  EXPECT_TRUE(c[0]->ResendConfirmed());
  EXPECT_TRUE(c[1]->ResendConfirmed());  // the seller's word for the batch sent in full
  // Nobody was asked about this batch, so it carries no consent to send listings again.
  EXPECT_FALSE(c[2]->ResendConfirmed());
  EXPECT_EQ(c[2]->count(), 1);
}

// Cancel at the first warning ends the whole choice: B is not asked about, and A is not sent
// either.
TEST_F(ChooserTest, CancelAtAWarningUploadsNothing) {
  test::TestBatchWindow a(QStringLiteral("A"), 1), b(QStringLiteral("B"), 1);
  a.states = {CUsrBatchItem::kStatusSent};
  b.states = {CUsrBatchItem::kStatusUnknown};
  EXPECT_FALSE(upload({&a, &b}, {pressUpload(), answerWarning(false)}));
  EXPECT_EQ(warnings.size(), 1);
  EXPECT_FALSE(started);
  EXPECT_FALSE(progressShown);
}

TEST_F(ChooserTest, UntickedBatchesAreNotUploadedAndEmptyBatchesShowNoChooser) {
  test::TestBatchWindow a(QStringLiteral("A"), 2), b(QStringLiteral("B"), 1);
  EXPECT_TRUE(upload({&a, &b}, {[](QWidget* w) {
                       auto* chooser = qobject_cast<frmSyncChooser*>(w);
                       ASSERT_TRUE(chooser);
                       // The boxes start ticked, so one click on each takes them all away.
                       for (auto* box : chooser->boxes()) box->click();
                       chooser->uploadButton()->click();
                     }}));
  // The run starts even with nothing chosen; it then has no batch containers to send.
  EXPECT_TRUE(started);
  EXPECT_TRUE(containerList().empty());

  test::TestBatchWindow none(QStringLiteral("None"), 0);
  EXPECT_TRUE(upload({&none}, {}));
  // The first window to appear is the progress window, so neither the chooser nor a warning was
  // opened for the empty batch.
  EXPECT_EQ(shown, QStringList{QStringLiteral("frmSync")});  // straight to the run
  EXPECT_TRUE(containerList().empty());
}

TEST_F(ChooserTest, CancelInTheChooserClearsTheFullPictureSyncAndUploadsNothing) {
  test::TestBatchWindow a(QStringLiteral("A"), 1);
  // Set beforehand, as the test is about Cancel taking this request back; otherwise it would still
  // hold for the next upload.
  KyGlobals::KyApp().setForceFullImagesSync(true);
  EXPECT_FALSE(upload({&a}, {[](QWidget* w) {
                        auto* chooser = qobject_cast<frmSyncChooser*>(w);
                        ASSERT_TRUE(chooser);
                        chooser->cancelButton()->click();
                      }}));
  EXPECT_FALSE(KyGlobals::KyApp().ForceFullImagesSync());
  EXPECT_FALSE(started);
}

TEST_F(ChooserTest, AnInvalidBatchIsUploadedByDefault) {
  test::TestBatchWindow a(QStringLiteral("A"), 1);
  auto item = std::dynamic_pointer_cast<CUsrBatchItem>(a.list->GetFirst(IAllocItem::kTNOPRESERVE));
  ASSERT_TRUE(item);
  // An empty title is what makes the listing invalid; the change is committed so that the upload
  // sees it.
  item->title()->SetRawValue(QString());
  item->CommitModify();
  // Without the setting (the default) the batch goes, and its items fail in the run.
  EXPECT_TRUE(upload({&a}, {pressUpload()}));
  EXPECT_EQ(containerList().size(), 1u);
}

TEST_F(ChooserTest, AnInvalidBatchStopsTheChoiceWithValidateBeforeSync) {
  // Switches on the check before the upload, which is off unless set. The value is written as
  // text, as the configuration holds it.
  KyGlobals::KyApp().cfg()->setCfgValue(QStringLiteral("general"), QStringLiteral("ValidateBeforeSync"),
                                        QStringLiteral("True"));
  test::TestBatchWindow a(QStringLiteral("A"), 1);
  auto item = std::dynamic_pointer_cast<CUsrBatchItem>(a.list->GetFirst(IAllocItem::kTNOPRESERVE));
  ASSERT_TRUE(item);
  item->title()->SetRawValue(QString());
  item->CommitModify();
  Messages messages;
  // Just the chooser's step is given: the invalid batch is reported in a message box, which the
  // recorder answers, and no progress window follows.
  EXPECT_FALSE(upload({&a}, {pressUpload()}));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Cannot sync batch"));
  EXPECT_EQ(messages.shown[0].text, SyncWindowTexts::InvalidBatch(a.list->title()));
  // The validator's progress display must be switched off again, also when the check ends in a
  // refusal.
  EXPECT_FALSE(KyGlobals::KyApp().ValidatorProgressBar());
}

TEST_F(ChooserTest, FourteenBatchesScroll) {
  std::vector<std::unique_ptr<test::TestBatchWindow>> owned;
  QList<ObjectRef> lists;
  for (int i = 0; i < 14; ++i) {
    // The windows are kept in a vector, so that they and their lists live as long as the chooser
    // works with them.
    owned.push_back(std::make_unique<test::TestBatchWindow>(QStringLiteral("B%1").arg(i), 1));
    lists << owned.back()->list;
  }
  frmSyncChooser chooser;
  std::vector<int> tops;
  int maximum = -1, frameHeight = 0, page = 0, single = 0;
  ModalScript script({[&](QWidget*) {
    // Widgets are placed in pixels, while the expected figures are in twips, so the position is
    // converted back.
    for (auto* b : chooser.boxes()) tops.push_back(b->y() * frmSyncChooser::kTwipsPerPixel);
    maximum = chooser.scrollBar()->maximum();
    page = chooser.scrollBar()->pageStep();
    single = chooser.scrollBar()->singleStep();
    frameHeight = chooser.frameHeight();
    chooser.scrollBar()->setValue(600);
    // The scroll bar counts in twips, and the frame moves up by the same distance in pixels, hence
    // the minus sign.
    EXPECT_EQ(chooser.frame()->y(), -600 / frmSyncChooser::kTwipsPerPixel);
    chooser.cancelButton()->click();
  }});
  EXPECT_FALSE(chooser.pickBatches(lists, std::make_shared<CUtlArray>()));
  ASSERT_EQ(tops.size(), 14u);
  // The boxes stand 300 twips apart below a margin of 90: the first at 90, the second at 390, the
  // last at 3990.
  for (size_t k = 0; k < tops.size(); ++k) EXPECT_EQ(tops[k], int(k) * 300 + 90);
  // The last box's top at 3990, its height of 300 and a lower margin of 90 make 4380.
  EXPECT_EQ(frameHeight, 13 * 300 + 90 + 300 + 90);
  // Only the part of the frame that doesn't fit the panel can be scrolled, so at the maximum the
  // lower edges meet.
  EXPECT_EQ(maximum, frameHeight - frmSyncChooser::kPanelHeight);
  // A page moves by one whole box and a single step by a tenth of one.
  EXPECT_EQ(page, 300);
  EXPECT_EQ(single, 30);
}

// The picture for a person to look at: the progress window in the middle of an upload.
TEST_F(SyncWindowTest, ScreenshotOfTheProgressWindowMidRun) {
  SyncWindow s;
  ModalScript script({[&](QWidget* w) {
    // The window reads these figures from the engine when Activity is sent, so they are all set
    // before the signal.
    s.engine.status = QStringLiteral("Uploading 'Brass table lamp, 1920s' (2 of 3)...");
    s.engine.curr = 0.4;
    s.engine.total = 0.62;
    s.engine.secondsLeft = 75;
    emit s.engine.Activity();
    emit s.engine.AnnouncementsLoaded(QStringLiteral("New listing templates are available for spring"),
                                      QStringLiteral("41"), QString(), QString(), QString(), QString());
    for (const char* line : {"Downloading preferences ...", "Uploading batch 'Spring sale' ...",
                             "   'Brass table lamp' sent"})
      emit s.engine.NotifierMessage(QString::fromLatin1(line));
    s.window.detailsButton()->click();
    // Lets the opened log be laid out and painted before the window is grabbed.
    QCoreApplication::processEvents();
    const QString dir = ky::test::binaryPath("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/frmSync-progress.png")));
    // 75 seconds are one minute and 15 seconds; the checks follow the picture and make sure that
    // it shows the figures set above.
    EXPECT_EQ(s.window.timeLeftLabel()->text(), QStringLiteral("1 minute, 15 seconds"));
    EXPECT_EQ(s.window.totalPercentLabel()->text(), QStringLiteral("62%"));
    // The run has to be completed before the click, which would otherwise cancel it and start the
    // count-down.
    s.engine.complete(true);
    s.window.mainButton()->click();
  }});
  EXPECT_TRUE(s.window.SyncBatches({}, true, false));
}

}  // namespace
