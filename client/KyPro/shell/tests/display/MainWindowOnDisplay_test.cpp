// The program on a real display (Xvfb): it starts on a fresh root folder, shows its
// main window, and leaves screenshots in the build folder for a person to look at.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QTimer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "StartupTestSupport.h"
#include "shell/ProgramStart.h"
#include "shell/StartupSequence.h"
#include "app/CKyAppCfg.h"
#include "shell/LeftNavBar.h"
#include "shell/frmMainMDI.h"
#include "TestPaths.h"

using namespace ky;

namespace {

QString screenshotPath(const char* name) {
  const QString dir = ky::test::binaryPath("/screenshots");
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + QLatin1String(name);
}

TEST(OnDisplay, JdProStartsOnAFreshRootAndShowsItsMainWindow) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QTemporaryDir dir;
  qputenv("KYPRO_ROOT", QFile::encodeName(dir.path() + QStringLiteral("/root")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
  ky::test::QueuedMessageRecorder messages;
  // The core's own message boxes are real ones here: a watcher reads and closes them
  // as a user would, so that none of them holds the start-up.
  QStringList coreMessages;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      coreMessages << box->text();
      box->accept();
    }
  });
  watcher.start(200);

  bool started = false, visible = false;
  QString title;
  QImage shot;
  ProgramStart::Options options;
  options.onStarted = [&](frmMainMDI& main) {
    started = true;
    QTest::qWait(300);  // let the window manager-less display paint it
    visible = main.isVisible() && main.mdiArea()->isVisible();
    title = main.windowTitle();
    shot = main.grab().toImage();
    main.requestClose(frmMainMDI::CloseReason::Program);
  };
  const int rc = ProgramStart::run(*qobject_cast<QApplication*>(QCoreApplication::instance()), options);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(coreMessages.isEmpty()) << coreMessages.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(started);
  EXPECT_TRUE(visible);
  EXPECT_EQ(title, QStringLiteral("Quendal Pro"));  // never synchronised yet
  // A fresh root is a first run: the missing wizard is reported once.
  EXPECT_EQ(messages.count(StartupSequence::kNoWizard), 1);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(shot.width(), 300);
  EXPECT_TRUE(shot.save(screenshotPath("jdpro-main-window.png")));
  EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/root/JdPro.ini")));
}

TEST(OnDisplay, TheJdProProgramRunsOnAFreshRootUntilItIsEnded) {
  QTemporaryDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KYPRO_ROOT"), dir.path() + QStringLiteral("/root"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(ky::test::binaryPath("/client/KyPro/JdPro"), {});
  ASSERT_TRUE(program.waitForStarted(10000));
  // Past the splash's five seconds: the first run's message over the main window.
  EXPECT_FALSE(program.waitForFinished(8000)) << program.readAllStandardError().toStdString();
  EXPECT_EQ(program.state(), QProcess::Running);
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  EXPECT_TRUE(screen.save(screenshotPath("jdpro-fresh-start.png")));
  program.terminate();
  EXPECT_TRUE(program.waitForFinished(10000));
}

TEST(OnDisplay, TheMainWindowShowsItsNavigationBarToolbarAndImageBar) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QTemporaryDir dir;
  auto cfg = std::make_shared<CKyAppCfg>();
  cfg->init(dir.path() + QStringLiteral("/JdPro"));
  cfg->setWindowState(frmMainMDI::kFormName, QStringLiteral("WindowState"), QStringLiteral("0"));
  cfg->setWindowState(frmMainMDI::kFormName, QStringLiteral("Width"), QStringLiteral("15000"));
  cfg->setWindowState(frmMainMDI::kFormName, QStringLiteral("Height"), QStringLiteral("10500"));
  frmMainMDI main(cfg);
  main.ShowMainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // The pointer over the second item raises it, as a user sees it.
  LeftNavBar* bar = main.navBar();
  QTest::mouseMove(bar, bar->itemLayout(2).icon.center());
  QTest::qWait(300);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->itemLayout(6).visible);
  const QImage shot = main.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(screenshotPath("jdpro-main-window-navbar.png")));
  main.requestClose(frmMainMDI::CloseReason::Program);
}

}  // namespace
