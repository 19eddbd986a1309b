/*
 * Exercises CTooltip by itself and through the functions that fill it from the help table. The
 * first tests show that it ignores calls until create ties it to a form, and how tools are then
 * added, named, cut short and dropped. The later ones pass small windows to KyAppSetHelpTooltips
 * and SetHelpTooltips, read the texts back, and send a tooltip event to see what Qt displays. The
 * fixture gives each test its own TestRoot, whose log the last test reads.
 */
#include "ui/CTooltip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <gtest/gtest.h>

#include "TestRoot.h"
#include "app/KyGlobals.h"
#include "ui/HelpTooltips.h"

using namespace ky;

// Windows the help table knows, with their help pictures.
class frmBatchManager : public QWidget {
  Q_OBJECT
 public:
  // The form owns both labels as their parent. The test reads the tips back through the two
  // pointers, while the help table knows the labels by their object names.
  frmBatchManager() {
    pictHelp = new QLabel(this);
    pictHelp->setObjectName(QStringLiteral("pictHelp"));
    pictHelp1 = new QLabel(this);
    pictHelp1->setObjectName(QStringLiteral("pictHelp1"));
  }
  QLabel* pictHelp;
  QLabel* pictHelp1;
};

// The object name differs from the class name, yet the last test expects the log to say
// frmQuickPrefs. The window is therefore recognised by its class name, which Q_OBJECT puts into
// the meta-object.
class frmQuickPrefs : public QWidget {
  Q_OBJECT
 public:
  frmQuickPrefs() { setObjectName(QStringLiteral("something else")); }  // no help picture
};

// Has a label with a help-like name, but the window itself is not in the table, so the label alone
// earns no tip.
class frmSplash : public QWidget {
  Q_OBJECT
 public:
  frmSplash() {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("iconHelp"));
  }
};

namespace {

class TooltipTest : public ::testing::Test {
 protected:
  // GoogleTest calls this before it destroys the fixture, so the cleanup still runs with m_root in
  // place.
  void TearDown() override { KyGlobals::KyAppCleanup(); }
  test::TestRoot m_root;
};

}  // namespace

TEST_F(TooltipTest, EveryMemberWaitsForCreate) {
  CTooltip tip;
  QWidget form;
  QLabel control(&form);
  EXPECT_EQ(tip.hWnd(), 0u);
  // The control has a parent, so the missing create is the only reason left for the refusal.
  EXPECT_FALSE(tip.AddTool(&control, QStringLiteral("x")));
  EXPECT_FALSE(tip.RemoveTool(&control));
  EXPECT_EQ(tip.ToolCount(), 0);
  EXPECT_TRUE(tip.ToolText(&control).isEmpty());
  // A setter called before create has no effect on its getter: the width reads 0 rather than 350,
  // and the colour stays invalid.
  tip.setMaxTipWidth(350);
  EXPECT_EQ(tip.MaxTipWidth(), 0);
  tip.setForeColor(Qt::red);
  EXPECT_FALSE(tip.ForeColor().isValid());
  tip.DisableDisappear();
  EXPECT_EQ(tip.DelayTime(CTooltip::ttDelayShow), 0);
  tip.setMargin(CTooltip::ttMarginTop, 4);
  EXPECT_EQ(tip.Margin(CTooltip::ttMarginTop), 0);
  EXPECT_FALSE(control.toolTip().size());
}

TEST_F(TooltipTest, ToolsAreAddedOnceAndNamedWhenTheyHaveNoText) {
  QWidget form;
  QLabel a(&form), b(&form), c(&form);
  QLabel orphan;
  CTooltip tip;
  ASSERT_TRUE(tip.create(&form));
  EXPECT_NE(tip.hWnd(), 0u);
  QWidget other;
  EXPECT_TRUE(tip.create(&other));  // the first form stays
  EXPECT_EQ(tip.hWnd(), reinterpret_cast<quintptr>(&form));

  EXPECT_TRUE(tip.AddTool(&a, QStringLiteral("first")));
  // A second add of the same control is refused and does not replace the text, which still reads
  // "first" below.
  EXPECT_FALSE(tip.AddTool(&a, QStringLiteral("again")));
  EXPECT_EQ(tip.ToolCount(), 1);
  // A control without a parent is refused, as is a null one. Neither counts as a tool, so c
  // becomes the third after a and b, and its missing text turns into "Tool3".
  EXPECT_FALSE(tip.AddTool(&orphan, QStringLiteral("no container")));
  EXPECT_FALSE(tip.AddTool(nullptr, QStringLiteral("none")));
  EXPECT_TRUE(tip.AddTool(&b, QStringLiteral("second")));
  EXPECT_TRUE(tip.AddTool(&c, QString()));
  EXPECT_EQ(tip.ToolText(&c), QStringLiteral("Tool3"));
  EXPECT_EQ(tip.ToolText(&a), QStringLiteral("first"));

  // The text ends at the first null character, so "here" is lost.
  tip.setToolText(&b, QStringLiteral("cut") + QChar(0) + QStringLiteral("here"));
  EXPECT_EQ(tip.ToolText(&b), QStringLiteral("cut"));
  EXPECT_TRUE(tip.RemoveTool(&b));
  EXPECT_FALSE(tip.RemoveTool(&b));
  EXPECT_TRUE(tip.ToolText(&b).isEmpty());
  // Setting a text does not make a control a tool: b was removed, so its text stays empty and the
  // count stays at 2.
  tip.setToolText(&b, QStringLiteral("not a tool"));
  EXPECT_TRUE(tip.ToolText(&b).isEmpty());
  EXPECT_EQ(tip.ToolCount(), 2);

  {
    // The label dies at the end of this block while the form and the tooltip live on, so the count
    // must fall from 3 to 2 without a call to RemoveTool.
    QLabel gone(&form);
    EXPECT_TRUE(tip.AddTool(&gone, QStringLiteral("brief")));
    EXPECT_EQ(tip.ToolCount(), 3);
  }
  EXPECT_EQ(tip.ToolCount(), 2);  // a control that went is no tool any more
}

TEST_F(TooltipTest, WidthColoursDelaysAndMargins) {
  QWidget form;
  CTooltip tip;
  tip.create(&form);
  // Zero is not kept as given: it reads back as -1, which differs from the 0 the getter returns
  // before create.
  tip.setMaxTipWidth(0);
  EXPECT_EQ(tip.MaxTipWidth(), -1);
  tip.setMaxTipWidth(350);
  EXPECT_EQ(tip.MaxTipWidth(), 350);
  tip.setForeColor(QColor(10, 20, 30));
  EXPECT_EQ(tip.ForeColor(), QColor(10, 20, 30));
  tip.setBackColor(QColor(255, 255, 225));
  EXPECT_EQ(tip.BackColor(), QColor(255, 255, 225));
  // The show time becomes 32767, the largest signed 16-bit number, while the initial and reshow
  // delays read 200.
  tip.DisableDisappear();
  EXPECT_EQ(tip.DelayTime(CTooltip::ttDelayShow), 32767);
  EXPECT_EQ(tip.DelayTime(CTooltip::ttDelayInitial), 200);
  EXPECT_EQ(tip.DelayTime(CTooltip::ttDelayReshow), 200);
  EXPECT_EQ(tip.DelayTime(CTooltip::ttDelayShow | 4), 32767);  // the kind is dwType AND 3
  // Each side has its own margin, so setting the right one leaves the left one at 0.
  tip.setMargin(CTooltip::ttMarginRight, 6);
  EXPECT_EQ(tip.Margin(CTooltip::ttMarginRight), 6);
  EXPECT_EQ(tip.Margin(CTooltip::ttMarginLeft), 0);
}

TEST_F(TooltipTest, TheHelpTipsOfAKnownWindowCarryTheTableTexts) {
  frmBatchManager form;
  CTooltip tip;
  // The test does not call create itself, so this call has to tie the tooltip to the form as well
  // as set the width and the show time checked below.
  ASSERT_TRUE(KyAppSetHelpTooltips(&form, tip));
  EXPECT_EQ(tip.ToolCount(), 2);
  EXPECT_EQ(tip.MaxTipWidth(), 350);
  EXPECT_EQ(tip.DelayTime(CTooltip::ttDelayShow), 32767);
  EXPECT_EQ(tip.ToolText(form.pictHelp),
            QStringLiteral("Batch Listing Manager\r\n\r\n"
                           "Contains all items that will be uploaded to the selected auction venues at your next "
                           "sync.  To create a new listing select New Listing or double click in the Batch summary "
                           "list.  To confirm the successful upload of each item, check the Upload Status after "
                           "uploading the batch.  To AutoSave the batch after each listing, open the Preferences "
                           "window and check Enable batch AutoSave."));
  const QString second = tip.ToolText(form.pictHelp1);
  EXPECT_TRUE(second.startsWith(QStringLiteral(
      "Batch Converter - Record Validation\r\n\r\nIf your records are highlighted, double-click on each item to "
      "open it.")));
  EXPECT_EQ(second.count(QStringLiteral("\r\n\r\n")), 4);  // after the title and between four paragraphs
  EXPECT_TRUE(second.endsWith(
      QStringLiteral("\r\n\r\nSelect the Finish button to convert this data to a new Quendal Pro Batch.")));

  // What the user sees when resting the mouse on the picture.
  form.show();
  // Sending the event straight to the label avoids waiting for Qt's hover delay. The event carries
  // the same point twice, in label and in screen coordinates.
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), form.pictHelp->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(form.pictHelp, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  // Rich text treats line ends as plain white space, so each "\r\n" must arrive as a br tag. The
  // width of 350 set on the tooltip appears in the markup too.
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Batch Listing Manager<br><br>Contains all items")));
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("width=\"350\"")));
  // QToolTip is shared by the whole application, so a tip left open could be seen by later tests.
  QToolTip::hideText();
}

TEST_F(TooltipTest, TheStoreTipNamesTheWebSite) {
  // Without this flag the test would pass when the table has no iconHelp4 entry, because the
  // expectations in the loop would not run.
  bool found = false;
  for (const HelpTip& t : helpTips(QStringLiteral("https://www.example.test"))) {
    if (t.control != QLatin1String("iconHelp4")) continue;
    found = true;
    EXPECT_EQ(t.form, QStringLiteral("frmBatchItemEdit"));
    EXPECT_EQ(helpTipText(t),
              QStringLiteral("Add as fixed price listing to your Tarsel Store\r\n\r\nIn order to sell items at your "
                             "Tarsel store, go to https://www.example.test to create store categories, then "
                             "synchronize Quendal Pro and restart; a \"Make available in Store\" option will be "
                             "added to the drop-down."));
  }
  EXPECT_TRUE(found);
}

TEST_F(TooltipTest, AWindowOutsideTheTableGetsNoTipsAndAMissingControlIsAnError) {
  frmSplash splash;
  CTooltip tip;
  // A window missing from the table counts as success, and the tooltip still gets its width of
  // 350.
  EXPECT_TRUE(SetHelpTooltips(&splash, tip));
  EXPECT_EQ(tip.ToolCount(), 0);
  EXPECT_EQ(tip.MaxTipWidth(), 350);

  frmQuickPrefs prefs;
  CTooltip tip2;
  // Here the table does know the window but finds no control for its tip, so the call returns
  // false and writes the names of both to the log.
  EXPECT_FALSE(SetHelpTooltips(&prefs, tip2));
  EXPECT_TRUE(m_root.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("frmQuickPrefs has no control pictHelp1")));
}

#include "Tooltips_test.moc"
