#include "shell/LeftNavBar.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <gtest/gtest.h>

#include "StartupTestSupport.h"
#include "shell/LeftNavBarGeometry.h"
#include "shell/ShellColors.h"
#include "shell/frmMainMDI.h"

using namespace ky;
using G = LeftNavBarGeometry;
using ky::test::QueuedMessageRecorder;

namespace {

TEST(NavBarGeometry, SixItemsStandAtTheirPlaces) {
  // Header height 0, one menu, the first item on top: icons 64 pixels apart from 14.
  const int W = 80, H = 500;
  const int tops[] = {14, 78, 142, 206, 270, 334};
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    const auto it = G::LayoutItem(i, 1, 1, 0, W, G::ClipY(H, 1, 1, 0), 13, 0);
    EXPECT_TRUE(it.visible);
    EXPECT_TRUE(it.complete);
    EXPECT_EQ(it.icon, QRect(W / 2 - 16, tops[i - 1], 32, 32));
    EXPECT_EQ(it.captionY, tops[i - 1] + 32);
    EXPECT_EQ(it.hit, QRect(QPoint(18, tops[i - 1] - 6), QPoint(61, tops[i - 1] + 32 + 13 + 5 - 1)));
    EXPECT_EQ(it.frame, QRect(QPoint(22, tops[i - 1] - 2), QPoint(57, tops[i - 1] + 33)));
    // The k-th icon of the cache, 32 below the top strip.
    EXPECT_EQ(it.cacheSource, G::CacheIcon(i - 1));
  }
}

TEST(NavBarGeometry, ItemsBelowTheClipLineAreCutOrHidden) {
  struct Case {
    int height, item, topItem;
    bool visible, complete, cut;
    int drawnBottom;
  };
  const Case cases[] = {
      {366, 6, 1, true, true, false, 366},   // fits exactly
      {350, 6, 1, true, false, true, 350},   // cut: its icon crosses the line
      {334, 6, 1, true, false, true, 334},   // cut to nothing but still reached
      {333, 6, 1, false, false, false, 0},   // starts below the line
      {350, 1, 2, false, true, false, 0},    // scrolled out at the top: complete
      {350, 2, 2, true, true, false, 46},    // now the first row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " item " << c.item << " top " << c.topItem);
    const auto it = G::LayoutItem(c.item, c.topItem, 1, 0, 64, c.height, 13, c.topItem - 1);
    EXPECT_EQ(it.visible, c.visible);
    EXPECT_EQ(it.complete, c.complete);
    EXPECT_EQ(it.cut, c.cut);
    if (c.visible) {
      EXPECT_EQ(it.drawnBottom, c.drawnBottom);
    }
    if (c.cut) {
      EXPECT_EQ(it.hit.bottom() + 1, c.height);
      EXPECT_EQ(it.cacheSource.height(), c.drawnBottom - it.icon.top());
    }
  }
  // With headers, a later current menu moves the items and the clip line.
  EXPECT_EQ(G::IconTop(1, 3, 20), 14 + 40);
  EXPECT_EQ(G::ClipY(400, 4, 3, 20), 380);
  EXPECT_EQ(G::HeaderTop(2, 3, 4, 400, 20), 20);
  EXPECT_EQ(G::HeaderTop(4, 3, 4, 400, 20), 380);
}

TEST(NavBarGeometry, ArrowsStandInTheRightCorners) {
  EXPECT_EQ(G::DownArrow(80, 300, 1, 0), QRect(58, 278, 16, 16));
  EXPECT_EQ(G::DownArrow(80, 300, 2, 20), QRect(58, 238, 16, 16));
  EXPECT_EQ(G::UpArrow(80, 1, 0), QRect(58, 6, 16, 16));
  EXPECT_EQ(G::UpArrow(80, 2, 20), QRect(58, 46, 16, 16));
  EXPECT_FALSE(G::UpArrow(80, 0, 0).has_value());
}

TEST(NavBarGeometry, AWideCaptionSplitsAtTheBlankNearestItsMiddle) {
  struct Case {
    const char* caption;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"Post Sale Management", "Post Sale", "Management"},
      {"Show / Hide Image Bar", "Show / Hide", "Image Bar"},
      {"Synchronize now", "Synchronize", "now"},
      {"ab cd", "ab", "cd"},          // the blank is the middle itself
      {"a bc de", "a", "bc de"},      // blanks at 2 and 5 of 7: 2 is nearer to 3
      {"ab c defg", "ab", "c defg"},  // blanks at 3 and 5 of 9, equally near to 4: the first
      {"a b", "a", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const auto parts = G::SplitCaption(QLatin1String(c.caption));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->first, QLatin1String(c.first));
    EXPECT_EQ(parts->second, QLatin1String(c.second));
  }
  EXPECT_FALSE(G::SplitCaption(QStringLiteral("Preferences")).has_value());
  EXPECT_FALSE(G::SplitCaption(QString()).has_value());
}

// A bar of the main window's six items.
class NavBar : public ::testing::Test {
 protected:
  NavBar() {
    bar.ReadProperties(frmMainMDI::NavBarProperties());
    bar.resize(84, 500);
    bar.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
  }
  QPoint at(int item) const { return bar.itemLayout(item).icon.center(); }

  LeftNavBar bar;
};

TEST_F(NavBar, AClickCountsOnlyWhenReleasedOverThePressedItem) {
  QSignalSpy clicks(&bar, &LeftNavBar::MenuItemClick);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, at(2));
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks[0][0].toInt(), 1);
  EXPECT_EQ(clicks[0][1].toInt(), 2);
  // Afterwards every item is drawn flat again.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(bar.itemState(i), LeftNavBar::Flat) << i;

  // Pressed on one item and released on another, or outside every item: nothing.
  QTest::mousePress(&bar, Qt::LeftButton, {}, at(1));
  EXPECT_EQ(bar.itemState(1), LeftNavBar::Sunken);
  QTest::mouseMove(&bar, at(3));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, at(3));
  QTest::mousePress(&bar, Qt::LeftButton, {}, at(1));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(2, 2));
  // Pressed outside every item (after an item was pressed before) and released on it.
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, at(1));
  // The right button does nothing.
  QTest::mouseClick(&bar, Qt::RightButton, {}, at(1));
  EXPECT_EQ(clicks.size(), 1);

  // A double click is two clicks: press, release, then the second press comes as the
  // double click and its release completes the second click.
  QTest::mousePress(&bar, Qt::LeftButton, {}, at(4));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, at(4));
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at(4), bar.mapToGlobal(at(4)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &dbl);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, at(4));
  ASSERT_EQ(clicks.size(), 3);
  EXPECT_EQ(clicks[1][1].toInt(), 4);
  EXPECT_EQ(clicks[2][1].toInt(), 4);
}

TEST_F(NavBar, TheMouseRaisesAndSinksAnItem) {
  QTest::mouseMove(&bar, at(3));
  EXPECT_EQ(bar.itemState(3), LeftNavBar::Raised);
  QTest::mouseMove(&bar, QPoint(2, 2));
  EXPECT_EQ(bar.itemState(3), LeftNavBar::Flat);
  // Leaving the bar leaves no item raised.
  QTest::mouseMove(&bar, at(3));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&bar, &leave);
  EXPECT_EQ(bar.itemState(3), LeftNavBar::Flat);
}

TEST_F(NavBar, ALowBarScrollsWithItsArrows) {
  EXPECT_FALSE(bar.downArrow().has_value());
  EXPECT_FALSE(bar.upArrow().has_value());
  bar.resize(84, 350);
  EXPECT_TRUE(bar.itemLayout(6).cut);
  ASSERT_TRUE(bar.downArrow().has_value());
  EXPECT_EQ(*bar.downArrow(), QRect(84 - 22, 350 - 22, 16, 16));
  EXPECT_FALSE(bar.upArrow().has_value());

  QSignalSpy clicks(&bar, &LeftNavBar::MenuItemClick);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.downArrow()->center());
  EXPECT_EQ(clicks.size(), 0);
  EXPECT_EQ(bar.TopMenuItem(), 2);
  EXPECT_TRUE(bar.isScrolling());
  QTRY_VERIFY_WITH_TIMEOUT(!bar.isScrolling(), 2000);
  EXPECT_FALSE(bar.itemLayout(1).visible);
  EXPECT_EQ(bar.itemLayout(2).icon.top(), 14);
  ASSERT_TRUE(bar.upArrow().has_value());
  EXPECT_EQ(*bar.upArrow(), QRect(84 - 22, 6, 16, 16));
  EXPECT_FALSE(bar.downArrow().has_value());  // the sixth now fits

  // A click on the item now at the top is item 2.
  QTest::mouseClick(&bar, Qt::LeftButton, {}, at(2));
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks[0][1].toInt(), 2);

  QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.upArrow()->center());
  QTRY_VERIFY_WITH_TIMEOUT(!bar.isScrolling(), 2000);
  EXPECT_EQ(bar.TopMenuItem(), 1);
  EXPECT_FALSE(bar.upArrow().has_value());
  EXPECT_TRUE(bar.downArrow().has_value());
}

TEST_F(NavBar, CountsAndItemNumbersOutOfRangeAreRefused) {
  QueuedMessageRecorder messages;
  bar.setMenusMax(7);
  bar.setMenuItemsMax(11);
  bar.setMenuItemCur(7);
  EXPECT_EQ(bar.MenusMax(), 1);
  EXPECT_EQ(bar.MenuItemsMax(), 6);
  EXPECT_EQ(bar.MenuItemCur(), 1);
  ASSERT_EQ(messages.shown.size(), 3u);
  EXPECT_EQ(messages.shown[0].text, LeftNavBar::kMenusMaxText);
  EXPECT_EQ(messages.shown[1].text, LeftNavBar::kItemsMaxText);
  EXPECT_EQ(messages.shown[2].text, LeftNavBar::kItemCurText);
  // 0 and below are taken.
  bar.setMenuItemCur(0);
  EXPECT_EQ(bar.MenuItemCur(), 0);
  bar.setMenuItemCur(-2);
  EXPECT_EQ(bar.MenuItemCur(), -2);
  EXPECT_EQ(messages.shown.size(), 3u);

  // Growing names the new entries; shrinking lowers the current item.
  bar.setMenuItemCur(6);
  bar.setMenuItemsMax(8);
  bar.setMenuItemCur(8);
  EXPECT_EQ(bar.MenuItemCaption(), QStringLiteral("Item8"));
  bar.setMenuItemsMax(3);
  EXPECT_EQ(bar.MenuItemCur(), 3);
  bar.setMenusMax(2);
  bar.setMenuCur(2);
  EXPECT_EQ(bar.MenuCaption(), QStringLiteral("Menu2"));
  EXPECT_EQ(bar.MenuItemsMax(), 1);
  EXPECT_EQ(bar.MenuItemCaption(), QStringLiteral("Item"));
  bar.setMenusMax(0);
  EXPECT_EQ(bar.MenuCur(), 0);
  QSignalSpy clicks(&bar, &LeftNavBar::MenuItemClick);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(42, 30));
  EXPECT_EQ(clicks.size(), 0);
  const QImage shown = bar.grab().toImage();
  EXPECT_EQ(shown.pixelColor(42, 30), ShellColors::LinkColor());  // nothing painted
}

TEST_F(NavBar, ThePropertiesGoRoundTheirStoredForm) {
  bar.setMenuItemCur(2);
  bar.setMenuItemKey(QStringLiteral("inv"));
  bar.setMenuItemTag(QStringLiteral("t2"));
  QVariantMap bag;
  bar.WriteProperties(bag);
  EXPECT_EQ(bag.value(QStringLiteral("MenusMax")).toInt(), 1);
  EXPECT_EQ(bag.value(QStringLiteral("MenuItemsMax1")).toInt(), 6);
  EXPECT_EQ(bag.value(QStringLiteral("MenuItemCaption15")).toString(), QStringLiteral("Post Sale Management"));
  EXPECT_EQ(bag.value(QStringLiteral("MenuItemKey12")).toString(), QStringLiteral("inv"));

  LeftNavBar again;
  again.ReadProperties(bag);
  EXPECT_EQ(again.MenusMax(), 1);
  EXPECT_EQ(again.MenuCur(), 1);
  ASSERT_EQ(again.MenuItemsMax(), 6);
  again.setMenuItemCur(2);
  EXPECT_EQ(again.MenuItemCaption(), QStringLiteral("Inventory"));
  EXPECT_EQ(again.MenuItemKey(), QStringLiteral("inv"));
  EXPECT_EQ(again.MenuItemTag(), QStringLiteral("t2"));
  EXPECT_FALSE(again.MenuItemIcon().isNull());
  // Icons by address instead of pictures.
  again.setIconsStoredAsPictures(false);
  QVariantMap byAddress;
  again.WriteProperties(byAddress);
  EXPECT_FALSE(byAddress.contains(QStringLiteral("MenuItemIcon11")));
  EXPECT_TRUE(byAddress.contains(QStringLiteral("MenuItemPictureURL11")));
}

TEST_F(NavBar, TheIconsAreScaledOnceIntoTheCache) {
  QPixmap red(64, 48);
  red.fill(Qt::red);
  bar.setMenuItemCur(3);
  bar.setMenuItemIcon(red);
  const QPixmap& cache = bar.iconCache();
  EXPECT_EQ(cache.height(), G::CacheHeight(6));
  const QImage img = cache.toImage();
  const QRect third = G::CacheIcon(2);
  EXPECT_EQ(img.pixelColor(third.center()), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(third.bottomRight()), QColor(Qt::red));
  EXPECT_NE(img.pixelColor(G::CacheIcon(3).topLeft()), QColor(Qt::red));
  // What the bar shows is copied from there.
  const QImage shown = bar.grab().toImage();
  EXPECT_EQ(shown.pixelColor(bar.itemLayout(3).icon.center()), QColor(Qt::red));
}

TEST_F(NavBar, AnIconReadFromItsAddressArrives) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("green.png"));
  QPixmap green(32, 32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(path));
  bar.setMenuItemCur(4);
  bar.setMenuItemPictureURL(QUrl::fromLocalFile(path).toString());
  bar.setMenuItemCur(1);  // the current item may change meanwhile
  QTRY_COMPARE_WITH_TIMEOUT(bar.iconCache().toImage().pixelColor(G::CacheIcon(3).center()), QColor(Qt::green), 3000);
  EXPECT_EQ(bar.MenuItemCur(), 1);
  // A failed read changes nothing.
  bar.setMenuItemPictureURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.png"))).toString());
  QTest::qWait(50);
  EXPECT_NE(bar.iconCache().toImage().pixelColor(G::CacheIcon(0).center()), QColor(Qt::green));
}

}  // namespace
