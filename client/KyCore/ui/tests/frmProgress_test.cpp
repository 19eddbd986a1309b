/*
 * Checks the small progress window: its layout, how its bar takes steps, and when it shows itself.
 * Steps reach the bar either directly through Increase() or from the application's
 * IncreaseProgress(), which a window follows only after an init() that showed it. Steps are
 * gathered as pending until they exceed ten, so the tests look at the bar's value and the pending
 * amount together.
 */
#include "ui/frmProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <gtest/gtest.h>
#include <vector>

#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/IProgressView.h"
#include "app/KyGlobals.h"
#include "ui/CoreWindows.h"

using namespace ky;

namespace {

// The tests work on the one global application, so it is cleaned up after each of them.
class ProgressWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { KyGlobals::KyAppCleanup(); }
  test::TestRoot m_root;
  CoreWindows m_windows;
};

}  // namespace

TEST_F(ProgressWindowTest, TheWindowHasItsSizeAndPartsAndSitsInTheMiddleOfTheScreen) {
  std::unique_ptr<IProgressView> view = createProgressView();
  ASSERT_NE(view, nullptr);
  auto* w = dynamic_cast<frmProgress*>(view.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), QSize(341, 57));
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Quendal Pro"));
  EXPECT_EQ(w->progress()->geometry(), QRect(8, 8, 329, 17));
  EXPECT_EQ(w->label()->geometry(), QRect(8, 32, 329, 25));
  EXPECT_EQ(w->label()->text(), QStringLiteral("Label1"));
  EXPECT_TRUE(w->label()->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(w->label()->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Centres are whole pixels, so halving odd and even sizes may put them a pixel apart in each
  // direction.
  EXPECT_LE((w->frameGeometry().center() - screen.center()).manhattanLength(), 2);
  w->setText(QStringLiteral("Loading inventory"));
  EXPECT_EQ(w->label()->text(), QStringLiteral("Loading inventory"));
}

TEST_F(ProgressWindowTest, TheBarMovesOnlyInStepsOfMoreThanTenAndStopsAtItsMaximum) {
  // One run: the bar's start and maximum, the steps given in turn, then the expected bar value and
  // the amount still pending.
  struct Case {
    int start;
    float max;
    std::vector<int> steps;
    int value;
    int pending;
  };
  // In the row starting at 95, the step of 11 would give 106, so the bar goes to 100 and 11 stays
  // pending. The next step makes that 12, and the bar stays at 100.
  const std::vector<Case> cases{
      {0, 100, {5, 5}, 0, 10},         // ten pending is not more than ten
      {0, 100, {5, 5, 5}, 15, 0},      // the third step moves it by all fifteen
      {0, 100, {11}, 11, 0},
      {80, 100, {50}, 100, 50},        // would pass the maximum: at the maximum, pending kept
      {80, 100, {20}, 100, 0},         // reaching the maximum exactly takes all
      {95, 100, {11, 1}, 100, 12},     // once past, every step keeps it at the maximum
      {0, 40.5f, {40}, 40, 0},         // a maximum of 40.5 (40 on the bar) takes 40
      {0, 40.5f, {41}, 40, 41},        // and 41 passes it
      {0, 100, {-5, 20}, 15, 0},
  };
  for (const Case& c : cases) {
    frmProgress w;
    w.setMax(c.max);
    w.progress()->setValue(c.start);
    for (int s : c.steps) w.Increase(s);
    EXPECT_EQ(w.value(), c.value) << c.start << " +" << c.steps.size() << " steps";
    EXPECT_EQ(w.pending(), c.pending) << c.start;
  }
  frmProgress w;
  w.setMax(40.5f);
  EXPECT_EQ(w.Max(), 40);  // half to even
  // Together with 40.5 this tells the rounding apart: cutting off would give 41 here, and rounding
  // halves up would have given 41 above.
  w.setMax(41.5f);
  EXPECT_EQ(w.Max(), 42);
}

TEST_F(ProgressWindowTest, InitShowsOnlyWhenForcedOrWhileStartingAndThenFollowsTheApplication) {
  CKyApp& app = KyGlobals::KyApp();
  app.setIsInitializing(false);
  frmProgress quiet;
  quiet.init(false);
  EXPECT_FALSE(quiet.isVisible());
  app.IncreaseProgress(50);
  EXPECT_EQ(quiet.value(), 0);  // not subscribed

  app.setIsInitializing(true);
  frmProgress starting;
  starting.setMax(100);
  // A value other than zero, so that the check below proves init() sets the bar back.
  starting.progress()->setValue(30);
  starting.init(false);
  EXPECT_TRUE(starting.isVisible());
  EXPECT_EQ(starting.value(), 0);
  app.IncreaseProgress(6);
  // The first 6 only waits; the second makes 12, which is more than ten and moves the bar.
  app.IncreaseProgress(6);
  EXPECT_EQ(starting.value(), 12);

  app.setIsInitializing(false);
  frmProgress forced;
  forced.init(true);
  EXPECT_TRUE(forced.isVisible());
  forced.hideWindow();
  EXPECT_FALSE(forced.isVisible());
}
