/*
 * Checks how the updater's command line is built and when the update offer starts it. The plain
 * tests call UpdaterCommand::build directly. The fixture tests run AskIfUpdate with services that
 * record the launch and the end of the process instead of performing them. A press queued
 * beforehand drives the window while AskIfUpdate is still running. Each test then compares the
 * messages, the launches and the number of program ends.
 */
#include "shell/frmUpdateApp.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "StartupTestSupport.h"
#include "shell/FormRegistry.h"
#include "shell/IHtmlView.h"
#include "shell/UpdaterCommand.h"

using namespace ky;
using ky::test::ClosingForm;
using ky::test::QueuedMessageRecorder;

namespace {

TEST(Updater, TheCommandIsAnArgumentVectorWithTheProxyOrADot) {
  // The fifth argument is the proxy, or a single dot when none is given, so the process id stays
  // in sixth place either way.
  struct Case {
    QString proxy;
    QString fifth;
  };
  const Case cases[] = {{QString(), QStringLiteral(".")},
                        {QStringLiteral("proxy.example.net:8080"), QStringLiteral("proxy.example.net:8080")}};
  for (const Case& c : cases) {
    // The folder is passed with a trailing slash on purpose. The program must come out as
    // /opt/jdpro/bin/JdUpd with one slash, and the first argument without the slash, while the
    // address keeps its own.
    const auto command = UpdaterCommand::build(QStringLiteral("/opt/jdpro/bin/"),
                                               QStringLiteral("https://updates.example.com/jdpro/1201/"), c.proxy, 4711);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, QStringLiteral("/opt/jdpro/bin/JdUpd"));
    const QStringList expected{QStringLiteral("/opt/jdpro/bin"),
                               QStringLiteral("JdPro"),
                               QStringLiteral("TRUE"),
                               QStringLiteral("https://updates.example.com/jdpro/1201/"),
                               c.fifth,
                               QStringLiteral("4711")};
    // Comparing whole lists checks order and count as well as the values.
    EXPECT_EQ(command->arguments, expected);
  }
}

TEST(Updater, ABaseAddressThatIsNotHttpsWithoutBlanksIsRefused) {
  // Each entry breaks the rule in its own way: empty, plain http, a blank, a tab, a line break
  // followed by an option, no host, another scheme, no scheme, and a leading dash.
  const QString refused[] = {QString(),
                             QStringLiteral("http://updates.example.com/"),
                             QStringLiteral("https://updates.example.com/a b/"),
                             QStringLiteral("https://updates.example.com/\t"),
                             QStringLiteral("https://updates.example.com/x\n--evil"),
                             QStringLiteral("https:///nohost"),
                             QStringLiteral("file:///etc/passwd"),
                             QStringLiteral("updates.example.com"),
                             QStringLiteral("-https://updates.example.com/")};
  for (const QString& url : refused) {
    QString error;
    EXPECT_FALSE(UpdaterCommand::build(QStringLiteral("/opt"), url, QString(), 1, &error)) << url.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  // A port and a query are accepted, which shows that the check does not simply refuse everything.
  EXPECT_TRUE(UpdaterCommand::IsUsableBaseUrl(QStringLiteral("https://updates.example.com:8443/x?y=1")));
}

// The offer with recording services: the launcher and the end of the process are recorded.
class Offer : public ::testing::Test {
 protected:
  Offer() {
    QFile f(m_dir.path() + QStringLiteral("/Benefits.html"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><h1>New in build 1201</h1><script>document.write('ran')</script></body></html>");
    f.close();
    // The registry is given the address of m_child. Members are destroyed in reverse order, so the
    // registry goes before the form it refers to.
    m_registry.RegisterForm(QStringLiteral("BatchManager.a"), &m_child);
    services.registry = &m_registry;
    services.benefitsFile = f.fileName();
    services.installFolder = QStringLiteral("/opt/jdpro/bin");
    services.baseUrl = QStringLiteral("https://updates.example.com/1201/");
    services.processId = 99;
    // The launch is recorded before the result is returned, so an attempt that fails also adds an
    // entry to started.
    services.startDetached = [this](const QString& program, const QStringList& args) {
      started.push_back(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
      return launcherWorks;
    };
    services.endProcess = [this] { ++ends; };
  }
  // Shows the offer and presses `button` ("start", then "cancel" if still open).
  void askAndPress(frmUpdateApp& offer, bool checkUnsaved, bool askBefore, bool pressStart) {
    // The press is queued before AskIfUpdate is called and runs once the window's event loop
    // turns. With the offer as context object, Qt drops a press that is still waiting when the
    // offer is destroyed.
    QTimer::singleShot(0, &offer, [&offer, pressStart, this] {
      // The page text is read before any button is pressed, while the window is still up.
      shownWithPage = offer.benefitsView()->plainText();
      windowShown = true;
      if (pressStart) offer.startButton()->click();
      // Without this, an offer that stays open after Start would keep AskIfUpdate waiting and hang
      // the test.
      if (offer.isVisible()) offer.cancelButton()->click();
    });
    offer.AskIfUpdate(checkUnsaved, askBefore);
  }

  QTemporaryDir m_dir;
  ClosingForm m_child;
  FormRegistry m_registry;
  QueuedMessageRecorder messages;
  frmUpdateApp::Services services;
  std::vector<QString> started;
  // The answer of the recorded launcher; false plays an updater that could not be started.
  bool launcherWorks = true;
  int ends = 0;
  bool windowShown = false;
  QString shownWithPage;
};

TEST_F(Offer, UpdateApplicationWithUnsavedWorkGivesTheShortWarningAndNoWindow) {
  m_child.unsaved = true;
  frmUpdateApp offer(services);
  // With askBefore set, the unsaved work is found before the window opens, so the requested press
  // on Start has nothing to act on.
  askAndPress(offer, true, true, true);
  EXPECT_FALSE(windowShown);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, frmUpdateApp::kShortWarning);
  EXPECT_EQ(messages.shown[0].icon, ShellMessages::Icon::Warning);
  EXPECT_FALSE(m_child.lastAskUser);  // the windows are asked without asking the user
  EXPECT_TRUE(started.empty());
}

TEST_F(Offer, TheOfferAfterASynchronisationWarnsOnlyWhenStartIsPressedWithUnsavedWork) {
  m_child.unsaved = true;
  frmUpdateApp offer(services);
  // Here askBefore is false, so the window opens despite the unsaved work and the check waits for
  // the press on Start.
  askAndPress(offer, true, false, true);
  EXPECT_TRUE(windowShown);
  EXPECT_TRUE(shownWithPage.contains(QStringLiteral("New in build 1201")));
  // The script's source contains this word too, so the check would also fail if the view printed
  // the script as text.
  EXPECT_FALSE(shownWithPage.contains(QStringLiteral("ran")));  // no script ran
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, frmUpdateApp::kLongWarning);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(ends, 0);
}

TEST_F(Offer, StartingTheUpdateStartsTheUpdaterAndEndsTheProgram) {
  struct Case {
    const char* name;
    bool checkUnsaved, askBefore, unsaved;
  };
  // The start-up offer never asks the windows (nothing is open yet).
  const Case cases[] = {{"start-up", false, false, true}, {"after a synchronisation", true, false, false},
                        {"from the menu", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the records are cleared for each of them; otherwise the
    // second case would count two launches.
    started.clear();
    ends = 0;
    // The start-up case has unsaved work and must still launch, because its check is switched off.
    m_child.unsaved = c.unsaved;
    m_child.asked = 0;
    frmUpdateApp offer(services);
    askAndPress(offer, c.checkUnsaved, c.askBefore, true);
    ASSERT_EQ(started.size(), 1u);
    // The fixture sets no proxy, hence the dot in fifth place, and 99 is the process id from the
    // constructor.
    EXPECT_EQ(started[0], QStringLiteral("/opt/jdpro/bin/JdUpd /opt/jdpro/bin JdPro TRUE "
                                         "https://updates.example.com/1201/ . 99"));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(messages.shown.empty());
    if (!c.checkUnsaved) {
      EXPECT_EQ(m_child.asked, 0);
    }
  }
}

TEST_F(Offer, AnUnusableBaseAddressOrLauncherStartsNothingAndKeepsTheProgram) {
  struct Case {
    QString url;
    bool launcher;
    size_t launches;
  };
  // The first two addresses are refused before the launcher is called, so no launch is recorded.
  // The third is usable and the launcher itself fails, which leaves one recorded attempt.
  const Case cases[] = {{QStringLiteral("http://updates.example.com/"), true, 0},
                        {QStringLiteral("https://updates.example.com/ -x"), true, 0},
                        {QStringLiteral("https://updates.example.com/"), false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    services.baseUrl = c.url;
    launcherWorks = c.launcher;
    started.clear();
    messages.shown.clear();
    frmUpdateApp offer(services);
    askAndPress(offer, false, false, true);
    EXPECT_EQ(started.size(), c.launches);
    // The count is not reset between the cases, because it has to stay zero through all of them.
    EXPECT_EQ(ends, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, ShellMessages::Icon::Critical);
  }
}

TEST_F(Offer, AMissingBenefitsFileShowsAnEmptyPageAndCancelGoesOn) {
  services.benefitsFile = m_dir.path() + QStringLiteral("/none.html");
  frmUpdateApp offer(services);
  // Start is not pressed, so the helper goes straight to Cancel.
  askAndPress(offer, false, false, false);
  EXPECT_TRUE(windowShown);
  EXPECT_TRUE(shownWithPage.isEmpty());
  EXPECT_TRUE(started.empty());
}

}  // namespace
