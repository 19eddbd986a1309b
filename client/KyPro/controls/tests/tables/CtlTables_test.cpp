/*
 * Drives the two table widgets, CtlTableNEW and CtlTable, with simulated clicks, keys, header
 * clicks and drags, and checks the selection, row order, signals and row texts that result. The
 * Grid and List fixtures build a fresh widget with fixed columns for each test, and their helpers
 * turn row and column numbers into viewport points. The grid counts rows from 1 and its added
 * columns from 2, while the list counts both from 0, so numbers cannot be moved from one half to
 * the other. Tests that need real items first start the application through AppRoot, which has to
 * outlive the items made on it.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDrag>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "controls/CtlTable.h"
#include "controls/CtlTableNEW.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/IItemIterator.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvItemFolder.h"
#include "listings/CUsrInvList.h"
#include "shell/ShellHooks.h"
#include "shell/Utilities.h"

using namespace ky;

namespace {

// Gives EXPECT_EQ a vector to compare with, because a bare brace list cannot be passed as a macro
// argument.
std::vector<int> rows(std::initializer_list<int> r) { return std::vector<int>(r); }

// Both ends are included: range(5, 7) gives 5, 6, 7. If b is below a the result is empty.
std::vector<int> range(int a, int b) {
  std::vector<int> out;
  for (int i = a; i <= b; ++i) out.push_back(i);
  return out;
}

// The batch list as the grid sees it: rows are loaded by key.
class FakeIterator : public IItemIterator {
 public:
  // Walking the list ends at once, so an item can reach the grid from here only through GetByKey.
  DatItemRef GetFirst(qint32) override { return nullptr; }
  DatItemRef GetNext(qint32) override { return nullptr; }
  // The request is noted before the lookup, so a key that is not found is recorded too and then
  // answered with null. Key 12 with lock type 1 and no field is noted as "12/1/".
  DatItemRef GetByKey(const QString& key, qint32 lockType, const QString& fld) override {
    asked << QStringLiteral("%1/%2/%3").arg(key).arg(lockType).arg(fld);
    auto it = items.find(key);
    return it == items.end() ? nullptr : it->second;
  }
  qint32 count() override { return static_cast<qint32>(items.size()); }
  std::shared_ptr<CSplitWriter> GetSplitWriter() override { return nullptr; }

  // Filled by the test itself. A row's key can be left out here on purpose, since adding a row to
  // the grid does not add it to this map.
  std::map<QString, DatItemRef> items;
  QStringList asked;
};

// The application on a fresh root with an empty site catalogue, for the tests
// that make batch and inventory items.
class AppRoot {
 public:
  // The site catalogue has to be on disk before init runs, and the folder before the file, because
  // QFile does not create missing folders. The result of init is kept in ok, since a constructor
  // cannot use the ASSERT macros; each test checks it first.
  AppRoot() {
    test::prepareAppTestEnv();
    qunsetenv("KYPRO_ROOT");
    QDir().mkpath(root.filePath(QStringLiteral("sites")));
    QFile sites(root.filePath(QStringLiteral("sites/sites5.xml")));
    if (sites.open(QIODevice::WriteOnly)) sites.write("<sites></sites>");
    // Closing writes out the buffered text, so that init finds the complete file.
    sites.close();
    QString rootPath = root.path();
    ok = KyGlobals::KyApp().init(rootPath, QStringLiteral("JdPro"), QStringLiteral("100"), false);
  }
  // The body of a destructor runs before the members are destroyed, so the application is shut
  // down while root still exists.
  ~AppRoot() { KyGlobals::KyAppCleanup(); }

  test::TestRoot root;
  bool ok = false;
};

// Makes an item without a batch list behind it. An empty fixed leaves the fixed price untouched,
// which shows in the grid's mark for the item: site "ebay" with "true" gives "ebaytrue", site
// "yahoo" without it gives just "yahoo".
std::shared_ptr<CUsrBatchItem> batchItem(const QString& key, const QString& site, const QString& fixed = QString()) {
  auto item = std::make_shared<CUsrBatchItem>();
  item->init(nullptr, key);
  item->site()->SetRawValue(site);  // as read from a batch file
  if (!fixed.isEmpty()) item->FixedPrice()->SetRawValue(fixed);
  item->ResetItemValidity();
  return item;
}

// A grid as the batch window sets it up: title, price, and the status in grid
// column 10, a companion for the title (upper-cased sort text) and the price.
class Grid : public ::testing::Test {
 protected:
  // Columns get their numbers in the order they are added, so this order is what puts the status
  // in column 10 and the companions in 11 and 12. cells() relies on the same order.
  void SetUp() override {
    grid.resize(700, 400);
    grid.AddCol(QStringLiteral("Title"));    // 2
    grid.AddCol(QStringLiteral("Price"));    // 3
    // Six fillers, c4 to c9, bring the next column added to number 10.
    for (int i = 4; i <= 9; ++i) grid.AddCol(QStringLiteral("c%1").arg(i));
    grid.AddCol(QStringLiteral("Upload status"));  // 10
    titleSort = grid.AddColSort(2);
    priceSort = grid.AddColSort(3);
  }
  // Cells for the visible columns 2..10 and the two companions.
  QStringList cells(const QString& title, const QString& price, const QString& status = QStringLiteral("waiting"),
                    const QString& titleKey = QString(), const QString& priceKey = QString()) const {
    // The first text belongs to grid column 2, so the list has 11 entries: title, price, six
    // blanks, status and the two sort texts. Without its own sort text a companion repeats the
    // visible one, and prices then sort as plain text, with "10" before "9".
    QStringList c{title, price};
    for (int i = 4; i <= 9; ++i) c << QString();
    c << status << (titleKey.isEmpty() ? title : titleKey) << (priceKey.isEmpty() ? price : priceKey);
    return c;
  }
  // Keys are "1" to "n", and each AddRow must return its own number, so the table has to be empty
  // and unsorted when this is called. An ASSERT that fails here leaves only this helper; the test
  // itself goes on.
  void fill(int n) {
    for (int i = 1; i <= n; ++i) {
      ASSERT_EQ(grid.AddRow(QString::number(i), nullptr, cells(QStringLiteral("t%1").arg(i), QString::number(i))), i);
    }
  }
  // Waits for the window to be active, not merely visible, because the grid acts on keys only
  // while it has the focus. The events are processed last so that the focus change has arrived
  // before the test goes on.
  void showGrid() {
    grid.show();
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.grid()->setFocus();
    QApplication::processEvents();
  }
  QTableView* view() const { return grid.grid(); }
  // Turns the 1-based row into the model's 0-based one and takes the title cell. The point is in
  // viewport coordinates, so the row has to be scrolled into view for a click to hit it.
  QPoint rowPoint(int row) const { return view()->visualRect(grid.model()->index(row - 1, 2)).center(); }
  // The mouse event goes to the viewport and not to the view, because that is the widget in which
  // an item view receives the mouse.
  void click(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, mods, rowPoint(row));
  }
  std::vector<int> selection() const { return grid.model()->selectedRows(); }
  QStringList keysTopDown() const {
    QStringList out;
    for (int r = 1; r <= grid.LastRowIndex(); ++r) out << grid.RowKey(r);
    return out;
  }
  // The header's centre of a grid column, in the header's viewport.
  QPoint headerPoint(int column) const {
    // The section position already allows for horizontal scrolling. Half the width is added to
    // stay clear of the section's edges, where a press would start resizing the column instead of
    // sorting.
    const QHeaderView* h = view()->horizontalHeader();
    return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
  }
  void headerClick(int column) {
    QTest::mouseClick(view()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, headerPoint(column));
  }

  CtlTableNEW grid;
  int titleSort = 0;
  int priceSort = 0;
};

TEST(GridColumns, AddColUsesTheThirdGridColumnFirstAndCompanionsAreHidden) {
  // Uses a grid of its own, because the fixture's grid already has its columns and the numbering
  // from the very first AddCol is what is checked here.
  CtlTableNEW g;
  EXPECT_EQ(g.LastColIndex(), 1);
  EXPECT_EQ(g.NumCols(), 1) << "the grid starts with three columns";
  EXPECT_EQ(g.AddCol(QStringLiteral("Title")), 2);
  EXPECT_EQ(g.NumCols(), 1) << "the first column takes the grid's third";
  EXPECT_EQ(g.AddCol(QStringLiteral("Price")), 3);
  EXPECT_EQ(g.NumCols(), 2);
  const int companion = g.AddColSort(2);
  EXPECT_EQ(companion, 4);
  EXPECT_EQ(g.LastColIndex(), 4);
  // ColWidth counts from the first added column, so grid column 4 is asked for as 2, and 0 is the
  // title. A width of zero is what hides the companion.
  EXPECT_EQ(g.ColWidth(companion - 2), 0);
  EXPECT_GT(g.ColWidth(0), 0);
  EXPECT_EQ(g.model()->companionOf(2), 4);
  // A column without a companion is its own, so sorting can use the answer without a special case.
  EXPECT_EQ(g.model()->companionOf(3), 3);
  EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("0"));
  EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("#"));
  EXPECT_EQ(g.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Title"));
  EXPECT_TRUE(g.grid()->isColumnHidden(0)) << "the identity column";
  // Headers are written only while the table has no rows.
  g.AddRow(QStringLiteral("1"), nullptr, {QStringLiteral("a")});
  // The table has a row by now, so this call must leave the header "Title" as it is.
  g.setColHeader(2, QStringLiteral("Other"));
  EXPECT_EQ(g.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Title"));
  g.setShadowColumnVisible(false);
  EXPECT_TRUE(g.grid()->isColumnHidden(1));
  g.setShadowColumnVisible(true);
  EXPECT_EQ(g.grid()->columnWidth(1), 20);
}

// Hit results have three meanings: a row number, -1 below the data rows and -2 on the header.
TEST_F(Grid, EmptyTableHitsAndDoubleClickBelowTheRows) {
  showGrid();
  EXPECT_EQ(grid.NumRows(), 0);
  EXPECT_EQ(grid.FirstRowIndex(), 0);
  EXPECT_EQ(grid.SelectedRows()->count(), 0);
  // The model has more rows than the table has data: spare rows are drawn below, so the model's
  // rowCount must not be taken for NumRows.
  EXPECT_EQ(grid.model()->rowCount(), GridTableModel::kSpareRows) << "ruled spare rows";
  const int headerH = view()->horizontalHeader()->height();
  // HitItem measures y from the top of the grid with the header included, which is why the
  // header's height is added for the second point. The mouse points below are measured in the
  // viewport, which starts under the header.
  EXPECT_EQ(grid.HitItem(30, headerH / 2.0), -2);
  EXPECT_EQ(grid.HitItem(30, headerH + 40), -1);
  QSignalSpy dbl(&grid, &CtlTableNEW::DblClick);
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 60));
  ASSERT_EQ(dbl.count(), 1);
  EXPECT_EQ(dbl.at(0).at(0).toInt(), -1);
  // With rows: on a row its number, below them -1.
  fill(3);
  // Drops the signal of the empty table, so that indexes 0 and 1 below stand for the two new
  // double clicks.
  dbl.clear();
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(2));
  // 200 pixels under row 2 is past row 3, the last one with data, and lands where the grid must
  // answer -1.
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(2) + QPoint(0, 200));
  ASSERT_EQ(dbl.count(), 2);
  EXPECT_EQ(dbl.at(0).at(0).toInt(), 2);
  EXPECT_EQ(dbl.at(1).at(0).toInt(), -1);
}

// Presses (with keys) from a fresh table of 12 rows; the selection after each step.
TEST_F(Grid, PressShiftAndControlSelectionTable) {
  // Steps of one case build on each other, and selected is the whole selection after the step, not
  // just what the step changed.
  struct Step {
    int row;
    Qt::KeyboardModifiers mods;
    std::vector<int> selected;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
  // What a Shift press keeps depends on where it falls. Inside the block the top row stays: 2 to 6
  // and a press on 4 give 2 to 4, even though 2 was pressed last. Above the block the bottom
  // stays: 4 to 8 and a press on 2 give 2 to 8. Below a block that was pressed at its top, the run
  // starts at the old bottom: 2 to 6 and a press on 8 give 6 to 8.
  const std::vector<Case> cases = {
      {"shift extends and then shrinks from the first press",
       {{5, none, rows({5})}, {10, shift, range(5, 10)}, {7, shift, range(5, 7)}}},
      {"shift upwards", {{8, none, rows({8})}, {4, shift, range(4, 8)}, {2, shift, range(2, 8)}}},
      {"shift with nothing selected selects the row", {{6, shift, rows({6})}}},
      {"ctrl adds rows", {{3, none, rows({3})}, {5, ctrl, rows({3, 5})}, {7, ctrl, rows({3, 5, 7})}}},
      {"shift from a scattered selection runs from the last pressed row",
       {{3, none, rows({3})}, {7, ctrl, rows({3, 7})}, {9, shift, range(7, 9)}}},
      {"a plain click on a row of several keeps only that row",
       {{2, none, rows({2})}, {4, shift, range(2, 4)}, {3, none, rows({3})}}},
      {"ctrl click on a selected row of several takes it out",
       {{2, none, rows({2})}, {4, shift, range(2, 4)}, {3, ctrl, rows({2, 4})}}},
      {"ctrl click on the only selected row keeps it", {{2, none, rows({2})}, {2, ctrl, rows({2})}}},
      {"shift inside a block pressed at its top keeps the top",
       {{6, none, rows({6})}, {2, shift, range(2, 6)}, {4, shift, range(2, 4)}}},
      {"shift beyond a block pressed at its top runs from its bottom",
       {{6, none, rows({6})}, {2, shift, range(2, 6)}, {8, shift, range(6, 8)}}},
      {"a plain click elsewhere replaces the selection", {{2, none, rows({2})}, {4, shift, range(2, 4)}, {9, none, rows({9})}}},
  };
  showGrid();
  fill(12);
  for (const Case& c : cases) {
    // Both resets are needed. Clearing the selection does not by itself forget the last pressed
    // row, and the case that starts with a Shift press expects row 6 alone, not a run from a row
    // of the case before.
    grid.model()->clearSelection();
    grid.model()->setLastPressed(-1);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      click(c.steps[i].row, c.steps[i].mods);
      EXPECT_EQ(selection(), c.steps[i].selected) << c.name << ", step " << i + 1;
    }
  }
}

TEST_F(Grid, PressRaisesMouseDownOnlyOnDataRowsAndClicksRaiseSelectionChanged) {
  showGrid();
  fill(3);
  QSignalSpy down(&grid, &CtlTableNEW::MouseDown);
  QSignalSpy up(&grid, &CtlTableNEW::MouseUp);
  QSignalSpy changed(&grid, &CtlTableNEW::SelectionChanged);
  click(2);
  // The point is 100 pixels under row 3, on a spare row. That click still raises MouseUp and
  // SelectionChanged, so a host that reacts to them must not assume that a row was hit.
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(3) + QPoint(0, 100));
  EXPECT_EQ(down.count(), 1) << "not for a spare row";
  EXPECT_EQ(up.count(), 2);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(down.at(0).at(0).toInt(), 1) << "left button";
  EXPECT_EQ(selection(), rows({2})) << "a press on a spare row changes nothing";
}

// Keys from a state made by clicks; the selection afterwards.
TEST_F(Grid, KeyboardSelectionTable) {
  // The clicks set up the state, then a single key is sent. An empty list of clicks means that
  // nothing is selected and no row was pressed.
  struct Case {
    const char* name;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> clicks;
    int key;
    Qt::KeyboardModifiers mods;
    std::vector<int> selected;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
  // Movement starts from the last pressed row and not from the edge of the block: after 2 and
  // Shift on 5, Down gives 6 alone. With nothing selected the key only picks the top row in view,
  // whichever way it would move, so even Shift+End gives row 1.
  const std::vector<Case> cases = {
      {"down moves", {{3, none}}, Qt::Key_Down, none, rows({4})},
      {"up moves", {{3, none}}, Qt::Key_Up, none, rows({2})},
      {"up at row 1 stays", {{1, none}}, Qt::Key_Up, none, rows({1})},
      {"down at the last row keeps it", {{8, none}}, Qt::Key_Down, none, rows({8})},
      {"down from several moves from the anchor", {{2, none}, {5, shift}}, Qt::Key_Down, none, rows({6})},
      {"home", {{5, none}}, Qt::Key_Home, none, rows({1})},
      {"end", {{5, none}}, Qt::Key_End, none, rows({8})},
      {"shift down extends", {{3, none}}, Qt::Key_Down, shift, rows({3, 4})},
      {"shift up extends", {{3, none}}, Qt::Key_Up, shift, rows({2, 3})},
      {"shift down at the last row changes nothing", {{8, none}}, Qt::Key_Down, shift, rows({8})},
      {"shift up at row 1 changes nothing", {{1, none}}, Qt::Key_Up, shift, rows({1})},
      {"shift home selects up to row 1", {{4, none}}, Qt::Key_Home, shift, range(1, 4)},
      {"shift end selects down to the last row", {{4, none}}, Qt::Key_End, shift, range(4, 8)},
      {"nothing selected: the top shown row", {}, Qt::Key_Down, none, rows({1})},
      {"nothing selected, shift: the top shown row", {}, Qt::Key_End, shift, rows({1})},
      {"ctrl+a selects all", {{2, none}}, Qt::Key_A, ctrl, range(1, 8)},
  };
  showGrid();
  fill(8);
  // Without the focus the grid ignores keys, and the cases would fail for a reason that has
  // nothing to do with selection.
  ASSERT_TRUE(grid.hasGridFocus());
  for (const Case& c : cases) {
    grid.model()->clearSelection();
    // The two cases without clicks depend on this: a pressed row left from the case before would
    // serve as a starting point.
    grid.model()->setLastPressed(-1);
    for (const auto& [row, mods] : c.clicks) click(row, mods);
    QTest::keyClick(view(), static_cast<Qt::Key>(c.key), c.mods);
    EXPECT_EQ(selection(), c.selected) << c.name;
  }
  // Shift+Down then Shift+Up returns to one row: the anchor moves back.
  grid.model()->clearSelection();
  // A plain click sets the last pressed row itself, so clearing the selection is enough
  // preparation here.
  click(3);
  QTest::keyClick(view(), Qt::Key_Down, shift);
  QTest::keyClick(view(), Qt::Key_Down, shift);
  EXPECT_EQ(selection(), range(3, 5));
  // The two steps down took the anchor from 3 to 5. This step takes it back to 4 and drops row 5,
  // so the block shrinks at the end that was growing.
  QTest::keyClick(view(), Qt::Key_Up, shift);
  EXPECT_EQ(selection(), range(3, 4)) << "the anchor steps back and its row is deselected";
}

TEST_F(Grid, KeyEventsAndMessagesOnlyWithFocus) {
  showGrid();
  fill(5);
  click(2);
  QSignalSpy changed(&grid, &CtlTableNEW::SelectionChanged);
  // keyClick sends a press and a release. The press moves the selection from 2 to 3 and the
  // release raises the signal, once for both.
  QTest::keyClick(view(), Qt::Key_Down);
  EXPECT_EQ(changed.count(), 1) << "the key-up of Down";
  QTest::keyClick(view(), Qt::Key_Home);
  EXPECT_EQ(changed.count(), 1) << "Home raises nothing";
  // A key message handed on by the host.
  grid.RunMessageAvi(0, ShellHooks::kKeyDown, Qt::Key_Down, ShellHooks::kKeyWasDown);
  // Home had left row 1 selected, so one handed-on Down leads to row 2.
  EXPECT_EQ(selection(), rows({2}));
  // With the key-up flag set the message stands for the release: it raises SelectionChanged and
  // does not move the selection, which is still on row 2 below.
  grid.RunMessageAvi(0, ShellHooks::kKeyDown, Qt::Key_Down, ShellHooks::kKeyWasDown | ShellHooks::kKeyUp);
  EXPECT_EQ(changed.count(), 2);
  grid.RunMessageAvi(0, 257, Qt::Key_Down, 0);
  EXPECT_EQ(selection(), rows({2})) << "other messages are ignored";
  // Without the focus nothing happens.
  view()->clearFocus();
  QApplication::processEvents();
  ASSERT_FALSE(grid.hasGridFocus());
  // The same message moved the selection a moment ago. Now the grid has no focus, so row 2 has to
  // stay selected.
  grid.RunMessageAvi(0, ShellHooks::kKeyDown, Qt::Key_Down, ShellHooks::kKeyWasDown);
  EXPECT_EQ(selection(), rows({2}));
}

TEST_F(Grid, HeaderClicksSortAscendingDescendingAscendingOnTheCompanion) {
  showGrid();
  // Titles sort by their companion text, prices by padded texts; "b" and "B" differ
  // (upper case first), and equal sort texts keep their order.
  const struct {
    // Key, shown title, title sort text, shown price and price sort text of a row. The padded
    // price lets a text comparison order numbers: "0009" comes before "0010", while "10" would
    // come before "9".
    const char* key;
    const char* title;
    const char* titleKey;
    const char* price;
    const char* priceKey;
  } data[] = {{"1", "pear", "b", "10", "0010"}, {"2", "apple", "B", "9", "0009"}, {"3", "fig", "a", "100", "0100"},
              {"4", "plum", "b", "9", "0009"}};
  for (const auto& d : data) {
    grid.AddRow(QString::fromLatin1(d.key), nullptr,
                cells(QString::fromLatin1(d.title), QString::fromLatin1(d.price), QStringLiteral("waiting"),
                      QString::fromLatin1(d.titleKey), QString::fromLatin1(d.priceKey)));
  }
  click(3);  // the row keyed 3 is selected and coloured: both follow it
  grid.setRowColorBack(3, QColor(Qt::green));
  // The sort texts are b, B, a, b for keys 1 to 4. Upper case comes first, giving B, a, b, b, and
  // keys 1 and 4 keep the order in which they were added.
  headerClick(2);
  EXPECT_EQ(keysTopDown(), (QStringList{"2", "3", "1", "4"})) << "ascending, stable among equal texts";
  EXPECT_EQ(grid.model()->sortOrder(), GridTableModel::kOrderAscending);
  EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("    Title"));
  EXPECT_FALSE(grid.model()->headerData(2, Qt::Horizontal, Qt::DecorationRole).isNull()) << "the sort mark";
  headerClick(2);
  // This order shows that the companion is used: the visible titles plum, pear, fig, apple would
  // give 4, 1, 3, 2. It also shows that descending is not the ascending list reversed, because the
  // equal rows 1 and 4 stay in order.
  EXPECT_EQ(keysTopDown(), (QStringList{"1", "4", "3", "2"})) << "descending";
  headerClick(2);
  EXPECT_EQ(keysTopDown(), (QStringList{"2", "3", "1", "4"})) << "ascending again";
  // Numbering still counts from the top; attributes followed their row.
  for (int r = 1; r <= 4; ++r) {
    // The number in column 1 comes from the row's position, so it reads 1 to 4 after any sort and
    // must not be used to identify a row.
    EXPECT_EQ(grid.model()->data(grid.model()->index(r - 1, 1), Qt::DisplayRole).toString(), QString::number(r));
  }
  // The row is looked up again by its key, because row numbers change with each sort: it was 3
  // when it was clicked and is 2 now.
  const int row3 = grid.RowIndex(QStringLiteral("3"));
  EXPECT_EQ(selection(), rows({row3}));
  EXPECT_EQ(grid.RowColorBack(row3), QColor(Qt::green));
  // Another header: the old mark goes, the new column sorts ascending.
  headerClick(3);
  // By padded price: 0009 for keys 2 and 4, 0010 for key 1, 0100 for key 3. The shown texts would
  // have put "10" and "100" before "9".
  EXPECT_EQ(keysTopDown(), (QStringList{"2", "4", "1", "3"}));
  EXPECT_TRUE(grid.model()->headerData(2, Qt::Horizontal, Qt::DecorationRole).isNull());
  EXPECT_FALSE(grid.model()->headerData(3, Qt::Horizontal, Qt::DecorationRole).isNull());
  EXPECT_EQ(grid.model()->sortOrder(), GridTableModel::kOrderAscending);
  // With sorting off a header click changes nothing.
  grid.setAllowSort(false);
  // The click is on the title while the table is sorted by price, so sortColumn has to stay 3 as
  // well as the order.
  headerClick(2);
  EXPECT_EQ(keysTopDown(), (QStringList{"2", "4", "1", "3"}));
  EXPECT_EQ(grid.model()->sortColumn(), 3);
}

TEST_F(Grid, AddRowIntoASortedTableReturnsTheSortedPosition) {
  showGrid();
  grid.AddRow(QStringLiteral("1"), nullptr, cells(QStringLiteral("m"), QStringLiteral("1")));
  grid.AddRow(QStringLiteral("2"), nullptr, cells(QStringLiteral("c"), QStringLiteral("1")));
  grid.AddRow(QStringLiteral("3"), nullptr, cells(QStringLiteral("x"), QStringLiteral("1")));
  // From here on AddRow returns the place the new row got, not the number of rows. With c, m, x in
  // the table, d goes to 2, a second m to 4 behind the first, and a to 1.
  headerClick(2);
  EXPECT_EQ(keysTopDown(), (QStringList{"2", "1", "3"}));
  EXPECT_EQ(grid.AddRow(QStringLiteral("4"), nullptr, cells(QStringLiteral("d"), QStringLiteral("1"))), 2);
  EXPECT_EQ(grid.AddRow(QStringLiteral("5"), nullptr, cells(QStringLiteral("m"), QStringLiteral("1"))), 4)
      << "after the equal row";
  EXPECT_EQ(grid.AddRow(QStringLiteral("6"), nullptr, cells(QStringLiteral("a"), QStringLiteral("1"))), 1);
  EXPECT_EQ(keysTopDown(), (QStringList{"6", "2", "4", "1", "5", "3"}));
  // A row without a key stays at the bottom until the next sort.
  EXPECT_EQ(grid.AddRow(QString(), nullptr, cells(QStringLiteral("b"), QStringLiteral("1"))), 7);
  EXPECT_EQ(grid.AddRow(QStringLiteral("8"), nullptr, cells(QStringLiteral("z"), QStringLiteral("1"))), 8);
  // Adding z sorted the whole table again, so the row with text b moved from 7 to 2, between a and
  // c. A row number kept from AddRow is therefore valid only until the next change.
  EXPECT_EQ(grid.RowKey(2), QString()) << "the key-less row found its place with the next re-sort";
  // Descending, and a changed sort text moves its row.
  headerClick(2);
  EXPECT_EQ(grid.RowKey(1), QStringLiteral("8"));
  // Rewriting the row changes its sort text from a to zz, which takes it from the bottom of the
  // descending order to the top, above z.
  grid.SetRowData(grid.RowIndex(QStringLiteral("6")), cells(QStringLiteral("zz"), QString()));
  EXPECT_EQ(grid.RowKey(1), QStringLiteral("6"));
  // The new row goes below its equal, so the row keyed 2 has the same number before and after the
  // insertion. The comparison thus holds in whichever order the two arguments are evaluated.
  EXPECT_EQ(grid.AddRow(QStringLiteral("9"), nullptr, cells(QStringLiteral("c"), QStringLiteral("1"))),
            grid.RowIndex(QStringLiteral("2")) + 1)
      << "descending: after the equal row";
}

TEST_F(Grid, RowsAreIntsAndFortyThousandRowsWork) {
  showGrid();
  QElapsedTimer t;
  t.start();
  // 7919 has no common factor with 40000, so i * 7919 modulo n yields each number from 0 to 39999
  // exactly once, in mixed order: i = 1 gives 007919 and i = 6 gives 007514. The largest product,
  // 316,760,000, still fits in an int.
  const int n = 40000;
  for (int i = 1; i <= n; ++i) {
    const QString title = QStringLiteral("%1").arg((i * 7919) % n, 6, 10, QLatin1Char('0'));
    ASSERT_EQ(grid.AddRow(QString::number(i), nullptr, cells(title, QString::number(i))), i);
  }
  EXPECT_EQ(grid.NumRows(), n);
  EXPECT_EQ(grid.RowIndex(QStringLiteral("40000")), 40000) << "beyond 32,767";
  EXPECT_EQ(grid.GetProxyFromTag(QStringLiteral("40000")), QStringLiteral("b,-1,40000"));
  headerClick(2);
  // With the titles being 000000 to 039999 without gaps, the first and last cells are known after
  // sorting, and the text 035000 is in row 35001.
  EXPECT_EQ(grid.model()->cell(1, 2), QStringLiteral("000000"));
  EXPECT_EQ(grid.model()->cell(n, 2), QStringLiteral("%1").arg(n - 1, 6, 10, QLatin1Char('0')));
  const int at = grid.AddRow(QStringLiteral("x"), nullptr, cells(QStringLiteral("035000"), QString()));
  EXPECT_EQ(at, 35002) << "after 000000 .. 035000";
  EXPECT_EQ(grid.RowKey(at), QStringLiteral("x"));
  QSignalSpy changed(&grid, &CtlTableNEW::SelectionChanged);
  grid.setRowSelected(5, true);
  EXPECT_EQ(changed.count(), 0) << "RowSelected raises nothing";
  // Replaces the selection, including row 5 from above. Row 50000 does not exist and is dropped
  // without an error, so two rows remain, and the signal comes once for the whole call.
  grid.SetSelectedRows({33000, 39999, 50000});
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(grid.SelectedCount(), 2);
  grid.DeleteRow(1);
  EXPECT_EQ(grid.NumRows(), n);
  // Deleting row 1 moves each row below it up by one, and the selection moves along: 33000 is now
  // 32999.
  EXPECT_EQ(grid.SelectedRows()->item(0).toLong(), 32999);
  EXPECT_LT(t.elapsed(), 20000);
}

TEST_F(Grid, AddRowReportsAnErrorAsMinusOne) {
  // A limit of two rows makes the third AddRow fail. The failure must leave nothing behind,
  // neither a row nor an entry for its key.
  grid.setMaxRows(2);
  EXPECT_EQ(grid.AddRow(QStringLiteral("1"), nullptr, cells(QStringLiteral("a"), QString())), 1);
  EXPECT_EQ(grid.AddRow(QStringLiteral("2"), nullptr, cells(QStringLiteral("b"), QString())), 2);
  EXPECT_EQ(grid.AddRow(QStringLiteral("3"), nullptr, cells(QStringLiteral("c"), QString())), -1);
  EXPECT_EQ(grid.NumRows(), 2);
  EXPECT_EQ(grid.RowIndex(QStringLiteral("3")), -1);
}

TEST_F(Grid, ProxyTextsStatusesAndTheRecordedChanges) {
  grid.AddRow(QStringLiteral("Item5"), nullptr, cells(QStringLiteral("a"), QString(), QStringLiteral("synched")));
  grid.AddRow(QStringLiteral("Item9"), nullptr, cells(QStringLiteral("b"), QString(), QStringLiteral("waiting")));
  grid.AddRow(QStringLiteral("Item17"), nullptr, cells(QStringLiteral("c"), QString(), QStringLiteral("error")));
  grid.AddRow(QString(), nullptr, cells(QStringLiteral("d"), QString(), QString()));
  struct {
    // The tag is a row number, not a key. Row 3 has the key Item17, which gives "b,-1,17"; row 4
    // has no key, so the number is left empty; text that is no number, 0 and a row past the end
    // give an empty string.
    const char* tag;
    const char* proxy;
  } proxies[] = {{"3", "b,-1,17"}, {"1", "b,-1,5"}, {"4", "b,-1,"}, {"x", ""}, {"0", ""}, {"5", ""}};
  for (const auto& p : proxies) {
    EXPECT_EQ(grid.GetProxyFromTag(QString::fromLatin1(p.tag)), QString::fromLatin1(p.proxy)) << p.tag;
  }
  // The grid takes the text before the number from the keys added. With it, both "Item5" and plain
  // "5" lead to the same row below.
  EXPECT_EQ(grid.model()->keyPrefix(), QStringLiteral("Item"));
  struct {
    const char* key;
    const char* caption;
  } statuses[] = {{"Item5", "Sent"}, {"5", "Sent"}, {"9", "Waiting"}, {"17", "Error"}, {"44", "Unknown"}};
  for (const auto& s : statuses) {
    EXPECT_EQ(grid.SyncStatus(QString::fromLatin1(s.key)), QString::fromLatin1(s.caption)) << s.key;
  }
  EXPECT_EQ(grid.model()->data(grid.model()->index(0, 10), Qt::DisplayRole).toString(), QStringLiteral("Sent"))
      << "the seller reads the caption";
  // A status change is recorded under the key's number; a rewrite without one is not.
  grid.SetRowData(2, cells(QStringLiteral("b2"), QString(), QStringLiteral("synched")));
  // Row 1 was synched already. Its title changes but its status does not, so only key 9 may appear
  // in the record.
  grid.SetRowData(1, cells(QStringLiteral("a2"), QString(), QStringLiteral("synched")));
  // This is a reference to the control's own record, not a copy, so RemoveAll below empties the
  // record in the grid.
  Dictionary& changes = grid.GetSynchedStatus();
  EXPECT_EQ(changes.Keys(), QStringList{QStringLiteral("9")});
  EXPECT_EQ(changes.item(QStringLiteral("9")).toString(), QStringLiteral("Sent"));
  changes.RemoveAll();  // the batch window's save empties the control's own record
  EXPECT_EQ(grid.GetSynchedStatus().Count(), 0);
  Dictionary all;
  // This dictionary is keyed by row number, unlike the record of changes, which is keyed by the
  // number in the key: Item17 appears here as "3". An empty status is reported as Unknown.
  grid.GetSynchedStatusAll(all);
  EXPECT_EQ(all.Keys(), (QStringList{"1", "2", "3", "4"}));
  EXPECT_EQ(all.item(QStringLiteral("3")).toString(), QStringLiteral("Error"));
  EXPECT_EQ(all.item(QStringLiteral("4")).toString(), QStringLiteral("Unknown"));
}

TEST_F(Grid, ItemsGiveTagsColoursAndMultiEditMarks) {
  // Created before the items, so it is destroyed after these local references to them are gone.
  AppRoot app;
  ASSERT_TRUE(app.ok);
  FakeIterator it;
  grid.setItemIterator(&it);
  auto ebay = batchItem(QStringLiteral("12"), QStringLiteral("ebay"), QStringLiteral("true"));
  auto yahoo = batchItem(QStringLiteral("13"), QStringLiteral("yahoo"));
  ItemValidityStructure bad;
  bad.ImagesValid = false;
  yahoo->setItemValidity(bad);
  // Only item 12 can be loaded through the iterator, although the grid gets three rows.
  it.items[QStringLiteral("12")] = ebay;
  grid.AddRow(QStringLiteral("12"), ebay, cells(QStringLiteral("a"), QString()));
  grid.AddRow(QStringLiteral("13"), yahoo, cells(QStringLiteral("b"), QString()));
  grid.AddRow(QStringLiteral("14"), nullptr, cells(QStringLiteral("c"), QString()));
  EXPECT_EQ(grid.GetMultieditStatus(1), QStringLiteral("ebaytrue"));
  EXPECT_EQ(grid.GetMultieditStatus(2), QStringLiteral("yahoo"));
  EXPECT_EQ(grid.GetMultieditStatus(3), QString());
  EXPECT_EQ(grid.RowColorBack(2), QColor(255, 255, 0)) << "an invalid item shows yellow";
  EXPECT_NE(grid.RowColorBack(1), QColor(255, 255, 0));
  EXPECT_EQ(grid.RowObject(1, IAllocItem::kTUNLOCKED), ebay);
  // A single request was recorded in the whole test so far, so neither adding the rows nor reading
  // marks and colours went through the iterator; only RowObject did.
  EXPECT_EQ(it.asked, QStringList{QStringLiteral("12/1/")});
  EXPECT_EQ(grid.RowObject(3), nullptr) << "a row without an item has no tag";
  EXPECT_EQ(grid.RowObject(9), nullptr);
  // A row added without an item gets its mark afterwards. Only the beginning is compared, which
  // leaves open what follows the site name.
  grid.SetMultieditStatus(3, batchItem(QStringLiteral("14"), QStringLiteral("ebaymotors")));
  EXPECT_TRUE(grid.GetMultieditStatus(3).startsWith(QStringLiteral("ebaymotors")));
  grid.SetMultieditStatus(3, nullptr);
  EXPECT_TRUE(grid.GetMultieditStatus(3).startsWith(QStringLiteral("ebaymotors"))) << "none is ignored";
}

TEST_F(Grid, OnlyMarkedRowsInViewArePaintedAndScrollingPaintsTheRest) {
  showGrid();
  // 300 rows cannot fit into a grid 400 pixels high, so some rows are certain to be out of view.
  fill(300);
  grid.RefreshList();
  const QColor normal = grid.model()->shownBack(1);
  EXPECT_TRUE(normal.isValid());
  EXPECT_FALSE(grid.model()->needsPaint(1));
  EXPECT_TRUE(grid.model()->needsPaint(300)) << "out of view";
  // Changing the selection or a colour only marks the row. The colour shown changes in
  // RefreshList, so a caller can change many rows and pay for one repaint.
  grid.setRowSelected(2, true);
  grid.setRowColorBack(3, QColor(Qt::red));
  EXPECT_EQ(grid.model()->shownBack(2), normal) << "painted only by the next repaint";
  grid.RefreshList();
  EXPECT_EQ(grid.model()->shownBack(2), grid.RowColorSelBack(2));
  EXPECT_EQ(grid.model()->shownBack(3), QColor(Qt::red));
  // The model's index counts from 0, so index 2 is row 3, the red one.
  EXPECT_EQ(grid.model()->data(grid.model()->index(2, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
  QApplication::processEvents();
  // The scroll value counts rows: 295 puts row 296 at the top and brings row 300 into view.
  // Scrolling alone has to paint it, since RefreshList is not called again.
  view()->verticalScrollBar()->setValue(295);
  EXPECT_FALSE(grid.model()->needsPaint(300));
  // The top row stays within the data rows.
  view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
  // 299 is row 300 at the top. The spare rows below would otherwise let the bar run on until no
  // data was in view.
  EXPECT_LE(view()->verticalScrollBar()->value(), 299);
}

TEST_F(Grid, DeleteRowAndDeleteAll) {
  fill(5);
  grid.setRowSelected(4, true);
  // Taken before anything is deleted, to compare with the identity handed out after DeleteAll.
  const qint32 lastIdentity = grid.model()->identity(5);
  grid.DeleteRow(2);
  // A row number past the end is ignored; four rows are left, not three.
  grid.DeleteRow(99);
  EXPECT_EQ(grid.NumRows(), 4);
  EXPECT_EQ(keysTopDown(), (QStringList{"1", "3", "4", "5"}));
  EXPECT_EQ(selection(), rows({3})) << "the selection went with the row keyed 4";
  EXPECT_EQ(grid.model()->data(grid.model()->index(3, 1), Qt::DisplayRole).toString(), QStringLiteral("4"));
  EXPECT_EQ(grid.model()->rowCount(), 4 + GridTableModel::kSpareRows);
  // Changes the status from waiting to synched, so that there is a recorded change for DeleteAll
  // to clear.
  grid.SetRowData(1, cells(QStringLiteral("a"), QString(), QStringLiteral("synched")));
  grid.DeleteAll();
  EXPECT_EQ(grid.NumRows(), 0);
  EXPECT_EQ(grid.FirstRowIndex(), 0);
  EXPECT_EQ(grid.GetSynchedStatus().Count(), 0);
  EXPECT_EQ(grid.RowIndex(QStringLiteral("1")), -1);
  grid.AddRow(QStringLiteral("1"), nullptr, cells(QStringLiteral("a"), QString()));
  EXPECT_GT(grid.model()->identity(1), lastIdentity) << "identities are never given twice";
  EXPECT_EQ(grid.LastColIndex(), priceSort) << "the columns stay";
}

TEST_F(Grid, DragsCarryTheHostsDataAndADraggedReleaseRaisesNothing) {
  showGrid();
  fill(4);
  click(2);
  // Plays the host: it fills in the data and the allowed effects while the signal is being raised,
  // as the drag starts with what is in them afterwards.
  QObject::connect(&grid, &CtlTableNEW::OLEStartDrag, &grid, [](QMimeData* data, qint32* allowed) {
    data->setData(QStringLiteral("application/x-test"), "b,-1,2");
    *allowed = TableEvents::kEffectCopy;
  });
  QByteArray carried;
  // Stands in for the real drag, which would run its own event loop until a button is released.
  // The action returned here is what OLECompleteDrag reports.
  grid.setDragRunner([&](QDrag& drag, Qt::DropActions) {
    carried = drag.mimeData()->data(QStringLiteral("application/x-test"));
    return Qt::CopyAction;
  });
  QSignalSpy complete(&grid, &CtlTableNEW::OLECompleteDrag);
  grid.OLEDrag();
  EXPECT_EQ(carried, QByteArray("b,-1,2"));
  ASSERT_EQ(complete.count(), 1);
  EXPECT_EQ(complete.at(0).at(0).toInt(), TableEvents::kEffectCopy);
  // A drag over the grid far from the press marks the press as a drag.
  QTest::mousePress(view()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(2));
  QMimeData data;
  QSignalSpy overs(&grid, &CtlTableNEW::OLEDragOver);
  // The events are sent straight to the viewport, because no system drag is running that would
  // deliver them.
  QDragEnterEvent enter(rowPoint(2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view()->viewport(), &enter);
  // 40 pixels away from the press is far enough for RelevantMove to take the press for a drag.
  QDragMoveEvent over(rowPoint(2) + QPoint(0, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view()->viewport(), &over);
  ASSERT_EQ(overs.count(), 2);
  EXPECT_EQ(overs.at(0).at(6).toInt(), TableEvents::kStateEnter);
  EXPECT_EQ(overs.at(1).at(6).toInt(), TableEvents::kStateOver);
  EXPECT_TRUE(grid.RelevantMove());
  QSignalSpy up(&grid, &CtlTableNEW::MouseUp);
  // Ends the press without a release from the mouse. Because it had become a drag, MouseUp stays
  // silent and row 2 stays selected.
  grid.ForceMouseUp();
  EXPECT_EQ(up.count(), 0);
  EXPECT_EQ(selection(), rows({2}));
}

// ----- the list table

class List : public ::testing::Test {
 protected:
  // Here numbers start at 0. Only the price gets a companion, column 2, so the title sorts by its
  // own text.
  void SetUp() override {
    table.resize(500, 300);
    EXPECT_EQ(table.AddCol(QStringLiteral("Title")), 0);
    EXPECT_EQ(table.AddCol(QStringLiteral("Price")), 1);
    EXPECT_EQ(table.AddColSort(1), 2);
  }
  void showTable() {
    // Being exposed is enough here, since most of these tests use the mouse; the one that sends a
    // key sets the focus itself.
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  }
  QStringList keysTopDown() const {
    QStringList out;
    // These are the keys as the model stores them, with an "i" in front, so the tests expect "i2"
    // for a row added as "2".
    for (int r = 0; r < table.NumRows(); ++r) out << table.model()->rowKey(r);
    return out;
  }
  QPoint rowPoint(int row) const { return table.list()->visualRect(table.model()->index(row, 0)).center(); }
  void click(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(table.list()->viewport(), Qt::LeftButton, mods, rowPoint(row));
  }
  void headerClick(int column) {
    const QHeaderView* h = table.list()->header();
    // At least one pixel is added, which keeps the point to the right of the section's left edge
    // even when the column is very narrow.
    const int x = h->sectionViewportPosition(column) + std::max(1, h->sectionSize(column) / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, h->height() / 2));
  }

  CtlTable table;
};

TEST_F(List, ColumnsCompanionsAndARepeatedKey) {
  EXPECT_EQ(table.NumCols(), 3);
  // The two columns refer to each other: the price names 2 as its companion, and the companion
  // names 1 as its owner.
  EXPECT_EQ(table.model()->columnTag(1), 2);
  EXPECT_EQ(table.model()->columnTag(2), 1);
  EXPECT_EQ(table.ColWidth(2), 0);
  EXPECT_EQ(table.AddRow(QStringLiteral("a"), nullptr, {QStringLiteral("Apple"), QStringLiteral("5"), QStringLiteral("005")}),
            0);
  EXPECT_EQ(table.AddRow(QStringLiteral("b"), nullptr, {QStringLiteral("Fig"), QStringLiteral("12"), QStringLiteral("012")}),
            1);
  // Unlike a new key, a repeated one returns the row that has it, and the texts passed along are
  // dropped. Changing a row takes SetRowData.
  EXPECT_EQ(table.AddRow(QStringLiteral("a"), nullptr, {QStringLiteral("Other")}), 0) << "the existing row";
  EXPECT_EQ(table.NumRows(), 2);
  EXPECT_EQ(table.model()->cell(0, 0), QStringLiteral("Apple")) << "left as it was";
  EXPECT_EQ(table.RowIndex(QStringLiteral("b")), 1);
  EXPECT_EQ(table.RowIndex(QStringLiteral("zz")), -1);
  // RowIndex takes the key as it was given, "b", while the model holds "ib".
  EXPECT_EQ(table.model()->rowKey(1), QStringLiteral("ib"));
  const QModelIndex sortCell = table.model()->index(0, 2);
  EXPECT_EQ(table.model()->data(sortCell, Qt::ForegroundRole).value<QColor>(), table.palette().color(QPalette::Base))
      << "sort texts are written in the background colour";
  EXPECT_EQ(table.model()->data(table.model()->index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("Fig"));
  table.setColCanGrow(0, true);
  // The setting has no effect on this table; the column still answers false.
  EXPECT_FALSE(table.ColCanGrow(0));
  EXPECT_EQ(table.RowItem(5), QModelIndex());
}

TEST_F(List, HeaderClicksSortStablyOnTheCompanionAndMoveTheMark) {
  showTable();
  table.AddRow(QStringLiteral("1"), nullptr, {QStringLiteral("pear"), QStringLiteral("12"), QStringLiteral("012")});
  table.AddRow(QStringLiteral("2"), nullptr, {QStringLiteral("Plum"), QStringLiteral("5"), QStringLiteral("005")});
  table.AddRow(QStringLiteral("3"), nullptr, {QStringLiteral("apple"), QStringLiteral("12"), QStringLiteral("012")});
  table.AddRow(QStringLiteral("4"), nullptr, {QStringLiteral("Fig"), QStringLiteral("100"), QStringLiteral("100")});
  // Sorts by 005, 012, 012, 100. The shown prices would give "100", "12", "12", "5", which is the
  // opposite end first.
  headerClick(1);
  EXPECT_EQ(keysTopDown(), (QStringList{"i2", "i1", "i3", "i4"})) << "by the padded text, equal ones in order";
  EXPECT_FALSE(table.model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
  headerClick(1);
  EXPECT_EQ(keysTopDown(), (QStringList{"i4", "i1", "i3", "i2"}));
  headerClick(0);
  // The title has no companion, so its own text decides: Fig, Plum, apple, pear.
  EXPECT_EQ(keysTopDown(), (QStringList{"i4", "i2", "i3", "i1"})) << "upper case first";
  EXPECT_TRUE(table.model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
  EXPECT_FALSE(table.model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
  // While sorted, a new row goes to its place; a rewrite re-sorts.
  EXPECT_EQ(table.AddRow(QStringLiteral("5"), nullptr, {QStringLiteral("banana")}), 3);
  // Row 0 is Fig, keyed 4. As zucchini it belongs behind pear, so the rewrite moves it to the end,
  // and Plum, keyed 2, becomes row 0.
  table.SetRowData(0, {QStringLiteral("zucchini")});
  EXPECT_EQ(keysTopDown().last(), QStringLiteral("i4"));
  table.setReSortIncrementally(false);
  // With incremental sorting off, Plum becomes zzz and stays in row 0 although it would now sort
  // last.
  table.SetRowData(0, {QStringLiteral("zzz")});
  EXPECT_EQ(keysTopDown().first(), QStringLiteral("i2"));
}

TEST_F(List, MouseSelectionAndDoubleClickBelowTheRows) {
  showTable();
  for (int i = 0; i < 6; ++i) table.AddRow(QString::number(i), nullptr, {QStringLiteral("r%1").arg(i)});
  click(1);
  click(4, Qt::ShiftModifier);
  EXPECT_EQ(table.selectedRowList(), range(1, 4));
  click(2, Qt::ControlModifier);
  EXPECT_EQ(table.selectedRowList(), rows({1, 3, 4}));
  click(3);
  EXPECT_EQ(table.selectedRowList(), rows({3})) << "a click on a row of several keeps only it";
  QSignalSpy down(&table, &CtlTable::MouseDown);
  // A plain press below the rows clears the selection here, whereas in the grid a press on a spare
  // row leaves it alone. Neither raises MouseDown.
  QTest::mouseClick(table.list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(5) + QPoint(0, 100));
  EXPECT_TRUE(table.selectedRowList().empty()) << "a plain press on empty space clears";
  EXPECT_EQ(down.count(), 0);
  EXPECT_EQ(table.SelectedRows()->count(), 0);
  QSignalSpy dbl(&table, &CtlTable::DblClick);
  QTest::mouseDClick(table.list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(5) + QPoint(0, 100));
  QTest::mouseDClick(table.list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(2));
  ASSERT_EQ(dbl.count(), 2);
  EXPECT_EQ(dbl.at(0).at(0).toInt(), -1);
  EXPECT_EQ(dbl.at(1).at(0).toInt(), 2);
  // Row 9 does not exist and is left out; the valid rows are still selected.
  table.SetSelectedRows({0, 5, 9});
  EXPECT_EQ(table.selectedRowList(), rows({0, 5}));
  // The list's own keys move the selection; the key-up of Down tells the host.
  table.list()->setFocus();
  QSignalSpy changed(&table, &CtlTable::SelectionChanged);
  click(2);
  // The click raised signals of its own, so they are dropped to count only what the key causes.
  changed.clear();
  QTest::keyClick(table.list(), Qt::Key_Down);
  EXPECT_EQ(table.selectedRowList(), rows({3}));
  EXPECT_EQ(changed.count(), 1);
}

// An inventory item in folder f3: the row keeps the numbers and loads the item again.
TEST(ListPayload, TheReferenceTextLoadsTheNamedInventoryItem) {
  // Declared first and so destroyed last, after the list, the items and the table that use the
  // application.
  AppRoot appRoot;
  ASSERT_TRUE(appRoot.ok);
  CKyApp& app = KyGlobals::KyApp();
  {
    auto inv = app.memberAs<CUsrInvList>(AppMember::UsrInvList);
    ASSERT_TRUE(inv);
    std::shared_ptr<CUsrInvItemFolder> folder;
    // Three folders are added so that the last one has the key f3; its number is the 3 expected in
    // the reference text.
    for (int i = 1; i <= 3; ++i) folder = inv->FolderAdd(QStringLiteral("Folder %1").arg(i), false);
    ASSERT_TRUE(folder);
    ASSERT_EQ(folder->key(), QStringLiteral("f3"));
    QString key;
    {
      std::shared_ptr<CUsrInvItem> item = inv->NewItem(folder);
      ASSERT_TRUE(item);
      item->title()->setValue(QStringLiteral("Blue vase"));
      // The item has to be stored before the test gives up its own object, because the row loads
      // it again from its numbers.
      item->CommitAdd();
      key = item->key();
      CtlTable table;
      table.AddCol(QStringLiteral("Title"));
      const int row = table.AddRow(key, item, {QStringLiteral("Blue vase")});
      // The row keeps the folder number and the number at the end of the item's key: an item key
      // ending in 1 gives "3,1", and the proxy text "i,3,1".
      const QString ref = QStringLiteral("3,") + QString::number(Utilities::TrailingNumber(key));
      EXPECT_EQ(table.RowTagText(row), ref);
      EXPECT_EQ(table.GetProxyFromTag(table.RowTagText(row)), QStringLiteral("i,") + ref);
      // Gives up the only object the test holds, so that RowObject below has to load the item and
      // cannot just return this one.
      ObjectDelete(item);
      item.reset();
      // RowObject returns the general item type, so the cast also proves that an inventory item
      // came back.
      auto loaded = std::dynamic_pointer_cast<CUsrInvItem>(table.RowObject(row, IAllocItem::kTLOCKED));
      ASSERT_TRUE(loaded);
      EXPECT_EQ(loaded->key(), key);
      EXPECT_EQ(loaded->title()->text(), QStringLiteral("Blue vase"));
      EXPECT_EQ(loaded->folderKey()->text(), QStringLiteral("f3"));
      EXPECT_EQ(table.GetObjectFromTag(QStringLiteral("3"), 0), nullptr) << "a text without the item number";
      ObjectDelete(loaded);
      // Any other object is kept itself.
      auto other = batchItem(QStringLiteral("7"), QStringLiteral("ebay"));
      const int otherRow = table.AddRow(QStringLiteral("p"), other, {QStringLiteral("profile")});
      EXPECT_EQ(table.RowObject(otherRow), other);
      EXPECT_EQ(table.RowObject(99), nullptr);
    }
  }
}

}  // namespace
