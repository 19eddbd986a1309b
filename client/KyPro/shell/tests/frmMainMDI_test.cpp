#include "shell/frmMainMDI.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "StartupTestSupport.h"
#include "app/CKyAppCfg.h"

using namespace ky;
using ky::test::ClosingForm;

namespace {

class MainWindow : public ::testing::Test {
 protected:
  MainWindow() {
    ky::test::testRoot();
    m_cfg->init(m_dir.path() + QStringLiteral("/JdPro"));
  }
  QString stored(const char* attr) const { return m_cfg->WindowState(frmMainMDI::kFormName, QLatin1String(attr)); }
  void store(const char* attr, const QString& v) { m_cfg->setWindowState(frmMainMDI::kFormName, QLatin1String(attr), v); }

  QTemporaryDir m_dir;
  std::shared_ptr<CKyAppCfg> m_cfg = std::make_shared<CKyAppCfg>();
};

TEST_F(MainWindow, ANormalWindowStateGoesRoundTheConfiguration) {
  {
    frmMainMDI w(m_cfg);
    w.ShowMainWindow();  // nothing stored: maximised
    EXPECT_TRUE(w.isMaximized());
    w.showNormal();
    w.setGeometry(QRect(40, 60, 800, 500));
    w.setAlbumSize(3120);
    w.SaveWindowState();
  }
  EXPECT_EQ(stored("WindowState"), QStringLiteral("0"));
  EXPECT_EQ(stored("Left"), QStringLiteral("600"));
  EXPECT_EQ(stored("Top"), QStringLiteral("900"));
  EXPECT_EQ(stored("Width"), QStringLiteral("12000"));
  EXPECT_EQ(stored("Height"), QStringLiteral("7500"));
  EXPECT_EQ(stored("AlbumSize"), QStringLiteral("3120"));

  frmMainMDI again(m_cfg);
  again.ShowMainWindow();
  EXPECT_FALSE(again.isMaximized());
  EXPECT_EQ(again.geometry(), QRect(40, 60, 800, 500));
  EXPECT_EQ(again.albumSize(), 3120);
}

TEST_F(MainWindow, AMaximisedWindowStoresOnlyItsStateAndAlbum) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  ASSERT_TRUE(w.isMaximized());
  w.SaveWindowState();
  EXPECT_EQ(stored("WindowState"), QStringLiteral("2"));
  EXPECT_EQ(stored("Width"), QString());
  EXPECT_EQ(stored("AlbumSize"), QStringLiteral("2400"));
}

TEST_F(MainWindow, AMissingOrBrokenStoredStateLeavesTheWindowMaximised) {
  struct Case {
    const char* name;
    QString state, width;
    bool maximised;
  };
  const Case cases[] = {
      {"nothing stored", QString(), QString(), true},
      {"maximised", QStringLiteral("2"), QStringLiteral("9000"), true},
      {"normal", QStringLiteral("0"), QStringLiteral("9000"), false},
      {"minimised comes back normal", QStringLiteral("1"), QStringLiteral("9000"), false},
      {"a width that is no number", QStringLiteral("0"), QStringLiteral("wide"), true},
      {"a width that is no finite number", QStringLiteral("0"), QStringLiteral("inf"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store("WindowState", c.state);
    store("Width", c.width);
    frmMainMDI w(m_cfg);
    w.ShowMainWindow();
    EXPECT_EQ(w.isMaximized(), c.maximised);
    if (!c.maximised) {
      EXPECT_EQ(w.width(), 600);
    }
  }
}

TEST_F(MainWindow, ClosingAsksTheChildrenUnlessTheProgramItselfCloses) {
  struct Case {
    const char* name;
    frmMainMDI::CloseReason reason;
    bool unsaved;
    int asked;
    bool closes;
  };
  const Case cases[] = {
      {"user, all saved", frmMainMDI::CloseReason::User, false, 1, true},
      {"user, unsaved batch", frmMainMDI::CloseReason::User, true, 1, false},
      {"session end, unsaved batch", frmMainMDI::CloseReason::Session, true, 1, false},
      {"session end, all saved", frmMainMDI::CloseReason::Session, false, 1, true},
      {"the program's own unload", frmMainMDI::CloseReason::Program, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store("WindowState", QString());
    frmMainMDI w(m_cfg);
    w.ShowMainWindow();
    auto* child = new ClosingForm;
    child->unsaved = c.unsaved;
    w.mdiArea()->addSubWindow(child)->show();
    w.registry().RegisterForm(QStringLiteral("BatchManager.BatchListSplit1"), child);
    int closedSignals = 0;
    QObject::connect(&w, &frmMainMDI::closed, [&] { ++closedSignals; });
    EXPECT_EQ(w.requestClose(c.reason), c.closes);
    EXPECT_EQ(child->asked, c.asked);
    if (c.asked) {
      EXPECT_TRUE(child->lastAskUser);
    }
    EXPECT_EQ(closedSignals, c.closes ? 1 : 0);
    EXPECT_EQ(w.isVisible(), !c.closes);
    // The window state is stored also when the closing was cancelled.
    EXPECT_EQ(stored("WindowState"), QStringLiteral("2"));
  }
}

TEST_F(MainWindow, TheSessionsEndAsksTheChildrenSoUnsavedBatchesAreNotLost) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  ClosingForm saved, unsaved;
  unsaved.unsaved = true;
  w.registry().RegisterForm(QStringLiteral("BatchManager.a"), &saved);
  w.registry().RegisterForm(QStringLiteral("BatchManager.b"), &unsaved);
  EXPECT_FALSE(w.SessionEnding());
  EXPECT_EQ(saved.asked, 1);
  EXPECT_EQ(unsaved.asked, 1);
  EXPECT_TRUE(unsaved.lastAskUser);
  EXPECT_EQ(stored("WindowState"), QStringLiteral("2"));
  unsaved.unsaved = false;
  EXPECT_TRUE(w.SessionEnding());
}

}  // namespace
