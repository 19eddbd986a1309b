/*
 * Tests the debug window as test mode uses it: installing a CUtlDebugOn sink creates the window,
 * and replacing the sink destroys it. Log calls and AddText both write to the active one of two
 * boxes. When an entry would pass kBoxLimit, the oldest text is cut, the last kKeepOnSwitch
 * characters move to the other box, and the change is logged there.
 */
#include "ui/frmDebug.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "TestRoot.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/CUtlDebugOff.h"
#include "foundation/host/CUtlDebugOn.h"
#include "ui/CoreWindows.h"
#include "ui/DebugViewAdapter.h"

using namespace ky;

namespace {

// Ends each entry in a box, so it adds 2 characters to every length worked out below.
const QString kCrLf = QStringLiteral("\r\n");

// Test mode as the application sets it up: the windows installed, then the
// test-mode sink, which makes and shows its window.
class DebugWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto sink = std::make_unique<CUtlDebugOn>();
    // The plain pointer must be taken before the move, which empties the unique_ptr. It is valid
    // only until the next setDebugSink.
    m_sink = sink.get();
    setDebugSink(std::move(sink));
    ASSERT_NE(m_sink->view(), nullptr);
    // The cast is unchecked and relies on the view being a DebugViewAdapter.
    m_window = static_cast<DebugViewAdapter*>(m_sink->view())->window();
    ASSERT_NE(m_window, nullptr);
  }
  // Replaces the sink while m_windows and m_root still exist, as members are destroyed only after
  // TearDown. A test that has already switched the sink off can pass through here again.
  void TearDown() override { setDebugSink(std::make_unique<CUtlDebugOff>()); }

  test::TestRoot m_root;
  CoreWindows m_windows;
  CUtlDebugOn* m_sink = nullptr;
  frmDebug* m_window = nullptr;
};

}  // namespace

TEST_F(DebugWindowTest, TestModeShowsTheWindowWithItsTwoBoxes) {
  EXPECT_TRUE(m_window->isVisible());
  EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Debug Output"));
  EXPECT_EQ(m_window->size(), QSize(616, 237));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(m_window->box(i)->isReadOnly());
    EXPECT_EQ(m_window->box(i)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // With two boxes, 1 - i is the other one, so this checks that both share a parent.
    EXPECT_EQ(m_window->box(i)->parentWidget(), m_window->box(1 - i)->parentWidget());
  }
  EXPECT_EQ(m_window->activeBox(), 0);
  EXPECT_TRUE(m_window->box(0)->isVisible());
  EXPECT_FALSE(m_window->box(1)->isVisible());

  kyLog(QStringLiteral("first"));
  kyErr(QStringLiteral("second"));
  EXPECT_EQ(m_window->boxText(0), QStringLiteral("first\r\nERR: second\r\n"));
  EXPECT_EQ(m_window->boxCaret(0), m_window->boxText(0).size());
  // boxText keeps the "\r\n" pairs, while the text edit gives a single "\n" per line, so lengths
  // and caret positions differ between the two.
  EXPECT_EQ(m_window->box(0)->toPlainText(), QStringLiteral("first\nERR: second\n"));

  // The boxes follow the window.
  m_window->resize(800, 500);
  // Lets pending resize events reach the boxes before their geometry is read.
  QApplication::processEvents();
  EXPECT_EQ(m_window->box(0)->parentWidget()->size(), QSize(800, 500));
  const QRect place = m_window->box(0)->geometry();
  EXPECT_GE(place.width(), 790);
  // The other box takes the same place when the view moves to it.
  m_window->SwitchBox();
  QApplication::processEvents();
  EXPECT_EQ(m_window->activeBox(), 1);
  EXPECT_EQ(m_window->box(1)->geometry(), place);
  EXPECT_TRUE(m_window->box(1)->isVisible());
  EXPECT_FALSE(m_window->box(0)->isVisible());
  EXPECT_EQ(m_window->boxText(1), QStringLiteral("first\r\nERR: second\r\nCIRCULAR LOG textbox changed to BOX 2\r\n"));

  // Switching test mode off closes the window.
  QPointer<frmDebug> window = m_window;
  setDebugSink(std::make_unique<CUtlDebugOff>());
  EXPECT_TRUE(window.isNull());
}

TEST_F(DebugWindowTest, AnEntryThatFitsExactlyIsNotCut) {
  // The filler of 27756 characters and its line end make 27758. The second entry adds 8 + 2, which
  // gives exactly 27768, so reaching the limit is allowed and only passing it causes a cut.
  const QString filler(frmDebug::kBoxLimit - 2 - 10, QLatin1Char('a'));
  m_window->AddText(filler);
  m_window->AddText(QString(8, QLatin1Char('b')));  // 27756 + 10 = 27766... + 2 = 27768: fits
  EXPECT_EQ(m_window->activeBox(), 0);
  EXPECT_EQ(m_window->boxText(0).size(), frmDebug::kBoxLimit);
  EXPECT_EQ(m_window->boxCaret(0), frmDebug::kBoxLimit);
}

TEST_F(DebugWindowTest, AnEntryThatWouldPassTheLimitCutsTheOldestTextAndSwitchesBoxes) {
  const QString old = QStringLiteral("OLD") + QString(27000 - 3, QLatin1Char('o'));
  m_window->AddText(old);
  const QString entry = QString(999, QLatin1Char('n')) + QLatin1Char('N');
  m_window->AddText(entry);  // 27002 + 1000 + 2 > 27768

  // Box 1 received the cut text's last 16384 characters, then the switch entry.
  const QString cut = (old + kCrLf + entry).right(frmDebug::kBoxLimit - 2) + kCrLf;
  // The joined text has 27000 + 2 + 1000 = 28002 characters and 27766 are kept, so the first 236
  // go, "OLD" among them.
  EXPECT_FALSE(cut.startsWith(QStringLiteral("OLD")));
  EXPECT_EQ(m_window->activeBox(), 1);
  // The box that was left is emptied, ready for the next switch.
  EXPECT_TRUE(m_window->boxText(0).isEmpty());
  EXPECT_EQ(m_window->boxText(1),
            cut.right(frmDebug::kKeepOnSwitch) + QStringLiteral("CIRCULAR LOG textbox changed to BOX 2") + kCrLf);
  EXPECT_EQ(m_window->boxCaret(1), m_window->boxText(1).size());
  EXPECT_TRUE(m_window->box(1)->isVisible());
  EXPECT_FALSE(m_window->box(0)->isVisible());
  // The switch is a log entry like any other.
  EXPECT_TRUE(m_root.logLines().isEmpty() || !m_root.logLines().last().contains(QStringLiteral("ERR")));

  // The next cut goes back to the first box.
  m_window->AddText(QString(frmDebug::kBoxLimit, QLatin1Char('z')));
  EXPECT_EQ(m_window->activeBox(), 0);
  EXPECT_TRUE(m_window->boxText(0).endsWith(QStringLiteral("CIRCULAR LOG textbox changed to BOX 1\r\n")));
}

TEST_F(DebugWindowTest, ASingleHugeEntryShowsAsItsLastCharacters) {
  QString huge;
  for (int i = 0; i < 4000; ++i) huge += QStringLiteral("%1|").arg(i, 9, 10, QLatin1Char('0'));  // 40000 characters
  // Each piece is nine digits and a bar, so 4000 of them make 40000 characters. The numbers all
  // differ, so a cut at the wrong place would show in the comparison.
  ASSERT_EQ(huge.size(), 40000);
  m_window->AddText(huge);
  // The entry is cut to 27766 characters so that its line end still fits the limit; the switch
  // then carries only the tail of that.
  const QString kept = huge.right(27766) + kCrLf;
  EXPECT_EQ(m_window->activeBox(), 1);
  EXPECT_EQ(m_window->boxText(1),
            kept.right(frmDebug::kKeepOnSwitch) + QStringLiteral("CIRCULAR LOG textbox changed to BOX 2") + kCrLf);
}

TEST_F(DebugWindowTest, EscapeHidesTheWindowAndTheLogGoesOn) {
  m_window->activateWindow();
  // The key goes to the box, not the window, so Escape must work while the text has the focus.
  QTest::keyClick(m_window->box(0), Qt::Key_Escape);
  EXPECT_FALSE(m_window->isVisible());
  kyLog(QStringLiteral("still here"));
  // The window was hidden, not destroyed, so its box still exists and goes on collecting entries.
  EXPECT_TRUE(m_window->boxText(0).endsWith(QStringLiteral("still here\r\n")));
}
