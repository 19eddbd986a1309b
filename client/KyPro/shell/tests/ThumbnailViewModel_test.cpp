/*
 * Exercises the picture viewer's logic without a window: cell sizes, the grid and its scroll bars,
 * the records behind the pictures, and selection by mouse and keyboard. Geometry and layout are
 * checked against tables of inputs and results; the other tests build a model with a fake
 * measuring function, add numbered pictures and drive it with sizes, scrolls, clicks and keys. Two
 * numberings must be kept apart: the record index, a picture's place in storage, and the view
 * position, its place on screen. Lengths are in twips, scroll positions in 1024ths of a cell, and
 * bar values in tenths of a cell until their range is clipped.
 */
#include "shell/ThumbnailViewModel.h"

#include <QSize>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

#include "TestPicture.h"
#include "shell/ThumbnailGeometry.h"
#include "shell/ThumbnailLayout.h"

using namespace ky;
using ky::test::TestPicture;

namespace {

using Model = ThumbnailViewModel;
using Setting = std::function<void(Model&)>;

// Zeros pad the number to five digits, so keyOf(7) is p00007 and sorting keys as text gives the
// numeric order up to 99999.
QString keyOf(int i) { return QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')); }

// A model of the albums' look (as many columns as fit, 50 x 50 pixel boxes at 15
// twips a pixel, multiple selection without check boxes) whose pictures all measure
// `pixels`.
struct Viewer {
  // The measure callback takes the place of reading a file, so the paths need not exist. The
  // selection callback keeps a pointer to this object, so a Viewer has to stay where it was built;
  // a copy would count its changes in the original.
  explicit Viewer(QSize pixels = QSize(50, 50)) {
    model.measure = [pixels](const QString&) { return pixels; };
    model.setNumImagesX(-1);
    model.setImageWidthTwips(750);
    model.setImageHeightTwips(750);
    model.setSelectorType(2);
    model.setShowSelector(false);
    model.setBarExtents(255, 255);
    model.onSelectionChanged = [this] { ++changes; };
  }
  // The key is formed from the present count for each picture, so the numbering continues over
  // several calls. After a removal it can repeat: six pictures less p00001 leave a count of 5, and
  // the next key would be p00005, which is still in use.
  void add(int n) {
    for (int i = 0; i < n; ++i) {
      const QString key = keyOf(model.count());
      model.addImage(TestPicture(key, QStringLiteral("/pictures/") + key + QStringLiteral(".png")));
    }
  }
  // The record of a view position.
  qint32 at(int position) const { return model.recordAt(position); }
  QStringList keysInViewOrder() const {
    QStringList keys;
    for (int p = 0; p < model.count(); ++p) keys << model.record(at(p)).key;
    return keys;
  }
  // A record has a slot number while it is on display and a negative one otherwise.
  bool displayed(qint32 record) const { return model.record(record).slot >= 0; }

  Model model;
  int changes = 0;
};

// The albums' cells (875 twips square) beside bars 255 twips thick.
ThumbnailLayout::Input layoutInput(qint32 count, qint32 width, qint32 height, qint32 numX, qint32 numY) {
  // A positive number of images fixes that direction, -1 fits it to the room, and 0 leaves it to
  // follow from the other. The focus keeps its default unless a test sets it.
  ThumbnailLayout::Input in;
  in.count = count;
  in.width = width;
  in.height = height;
  in.numImagesX = numX;
  in.numImagesY = numY;
  in.cellWidth = 875;
  in.cellHeight = 875;
  in.hBarHeight = 255;
  in.vBarWidth = 255;
  return in;
}

}  // namespace

// ----- cell geometry

TEST(ThumbnailGeometry, ExamplesGiveTheirMarginsGapsAndBorders) {
  struct Case {
    qint32 w, h;
    bool selector, captions;
    qint32 margin, selectorGap, captionGap, border, cellW, cellH;
  };
  // The cells can be added up from the columns before them. The width is the box, one margin and
  // two borders: 750 + 25 + 2 * 50 = 875 and 5250 + 106 + 2 * 75 = 5506. A selector or a caption
  // adds its gap and 255 to the height: 875 + 12 + 255 = 1142, and in the last row 1125 + 256 + 53
  // + 255 + 80 + 255 = 2024. The gaps have their values even when their part is switched off.
  const Case cases[] = {
      {750, 750, false, false, 25, 12, 19, 50, 875, 875},
      {750, 750, true, false, 25, 12, 19, 50, 875, 1142},
      {750, 750, false, true, 25, 12, 19, 50, 875, 1149},
      // The average 3187.5 goes to the even 3188; the border stops at 75.
      {5250, 1125, true, true, 106, 53, 80, 75, 5506, 2024},
  };
  for (const Case& c : cases) {
    const ThumbnailGeometry g = ThumbnailGeometry::compute(c.w, c.h, c.selector, c.captions);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " selector " << c.selector << " captions " << c.captions);
    EXPECT_EQ(g.margin, c.margin);
    EXPECT_EQ(g.selectorGap, c.selectorGap);
    EXPECT_EQ(g.captionGap, c.captionGap);
    EXPECT_EQ(g.border, c.border);
    EXPECT_EQ(g.cellWidth, c.cellW);
    EXPECT_EQ(g.cellHeight, c.cellH);
  }
}

TEST(ThumbnailGeometry, CellsMeasureTheSameWhateverTheOrderOfTheSettings) {
  struct Case {
    const char* name;
    std::vector<Setting> settings;
    qint32 cellW, cellH;
  };
  const auto width = [](qint32 t) { return Setting([t](Model& m) { m.setImageWidthTwips(t); }); };
  const auto height = [](qint32 t) { return Setting([t](Model& m) { m.setImageHeightTwips(t); }); };
  const auto type = [](qint32 t) { return Setting([t](Model& m) { m.setSelectorType(t); }); };
  const auto show = [](bool on) { return Setting([on](Model& m) { m.setShowSelector(on); }); };
  const auto captions = [](bool on) { return Setting([on](Model& m) { m.setAddCaptions(on); }); };
  // Room for a selector needs both settings: without a selection type the cell stays 875 high
  // although the selector is on.
  const std::vector<Case> cases{
      {"albums", {width(750), height(750), type(2), show(false)}, 875, 875},
      {"albums with check boxes", {width(750), height(750), type(2), show(true)}, 875, 1142},
      {"no selection type, selector on", {width(750), height(750), type(0), show(true)}, 875, 875},
      {"captions only", {width(750), height(750), type(2), show(false), captions(true)}, 875, 1149},
      {"counter chooser", {width(5250), height(1125), captions(true), type(1), show(true)}, 5506, 2024},
  };
  for (const Case& c : cases) {
    std::vector<size_t> order(c.settings.size());
    // next_permutation reaches every order only when it begins with the smallest, hence the
    // ascending indices. That makes 24 orders for four settings and 120 for five, each applied to
    // a new model so that nothing carries over from the order before.
    std::iota(order.begin(), order.end(), 0);
    do {
      Model model;
      for (size_t i : order) c.settings[i](model);
      SCOPED_TRACE(c.name);
      EXPECT_EQ(model.geometry().cellWidth, c.cellW);
      EXPECT_EQ(model.geometry().cellHeight, c.cellH);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(ThumbnailGeometry, EachCountSettingPicksItsLayoutAndStoresAnAutomaticCountAsMinusOne) {
  struct Case {
    std::vector<Setting> settings;
    qint32 x, y;
  };
  const auto x = [](qint32 v) { return Setting([v](Model& m) { m.setNumImagesX(v); }); };
  const auto y = [](qint32 v) { return Setting([v](Model& m) { m.setNumImagesY(v); }); };
  // Setting one count puts the other at 0, so the last setter decides the layout: y(2) followed by
  // x(5) leaves 5 and 0. A new model starts with four fixed columns.
  const std::vector<Case> cases{
      {{}, 4, 0},        {{x(3)}, 3, 0},        {{x(0)}, -1, 0},   {{x(-7)}, -1, 0},
      {{y(2)}, 0, 2},    {{x(3), y(-1)}, 0, -1}, {{y(2), x(5)}, 5, 0},
  };
  for (const Case& c : cases) {
    Model model;
    for (const Setting& s : c.settings) s(model);
    EXPECT_EQ(model.NumImagesX(), c.x);
    EXPECT_EQ(model.NumImagesY(), c.y);
  }
}

// ----- layout

TEST(ThumbnailLayout, CountsBarsAndAvailableRoom) {
  struct Case {
    const char* name;
    qint32 count, width, height, numX, numY;
    qint32 columns, rows;
    bool hBar, vBar;
    qint32 availW, availH;
  };
  // A cell takes 875 twips, so 2700 holds three, and seven pictures need a third line for the one
  // left over. Where the bar takes a column, 2700 - 255 = 2445 holds only two, which turns 100
  // pictures into 50 rows. At 200 x 200 both bars appear, and as 200 - 255 is negative, the room
  // is held at 300.
  const Case cases[] = {
      {"empty", 0, 3000, 3000, -1, 0, 0, 0, false, false, 3000, 3000},
      {"automatic rows", 7, 10000, 2700, 0, -1, 3, 3, false, false, 10000, 2700},
      {"automatic columns", 7, 2700, 10000, -1, 0, 3, 3, false, false, 2700, 10000},
      {"fixed columns beyond the pictures", 2, 10000, 10000, 4, 0, 2, 1, false, false, 10000, 10000},
      {"narrower than one cell", 5, 500, 10000, -1, 0, 1, 5, true, false, 500, 9745},
      // Both bars: the columns are counted again without the vertical bar's room.
      {"the vertical bar takes a column", 100, 2700, 2000, -1, 0, 2, 50, false, true, 2445, 2000},
      {"never below 300", 4, 200, 200, -1, 0, 1, 4, true, true, 300, 300},
      {"fixed rows in one row", 5000, 3000, 2000, 0, 1, 5000, 1, true, false, 3000, 1745},
  };
  for (const Case& c : cases) {
    const ThumbnailLayout::Input in = layoutInput(c.count, c.width, c.height, c.numX, c.numY);
    const ThumbnailLayout l = ThumbnailLayout::compute(ThumbnailLayout{}, in);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_EQ(l.hBar.shown, c.hBar);
    EXPECT_EQ(l.vBar.shown, c.vBar);
    EXPECT_EQ(l.availableWidth, c.availW);
    EXPECT_EQ(l.availableHeight, c.availH);
  }
}

TEST(ThumbnailLayout, RowLayoutRunsPositionsDownTheColumns) {
  ThumbnailLayout::Input in = layoutInput(7, 10000, 2700, 0, -1);
  ThumbnailLayout rows = ThumbnailLayout::compute(ThumbnailLayout{}, in);
  ASSERT_EQ(rows.rows, 3);
  struct Cell {
    qint32 position, column, row;
  };
  // With three rows, position = column * 3 + row: 4 is column 1, row 1, and 6 starts the third
  // column. positionAt takes the row first and has to undo columnOf and rowOf.
  for (const Cell c : {Cell{0, 0, 0}, Cell{2, 0, 2}, Cell{3, 1, 0}, Cell{4, 1, 1}, Cell{6, 2, 0}}) {
    EXPECT_EQ(rows.columnOf(c.position), c.column) << c.position;
    EXPECT_EQ(rows.rowOf(c.position), c.row) << c.position;
    EXPECT_EQ(rows.positionAt(c.row, c.column), c.position);
  }
  // The column layout of the same pictures runs along the rows.
  in.numImagesX = 3;
  // Both counts are set, because the input is a plain structure and setting one does not reset the
  // other. Now position = row * 3 + column, so 5 is in column 2, row 1; the row layout would put
  // it in column 1, row 2.
  in.numImagesY = 0;
  const ThumbnailLayout columns = ThumbnailLayout::compute(ThumbnailLayout{}, in);
  EXPECT_EQ(columns.columnOf(4), 1);
  EXPECT_EQ(columns.rowOf(4), 1);
  EXPECT_EQ(columns.columnOf(5), 2);
  EXPECT_EQ(columns.rowOf(5), 1);
}

TEST(ThumbnailLayout, BarsCountTenthsOfACellAndARangeOver32767IsClipped) {
  struct Case {
    const char* name;
    qint32 count, numY;
    qint32 maximum, smallChange, largeChange, maxPosition;
  };
  // In the first case 50 * 875 - 2000 = 41750 twips lie beyond the view. Divided by 87.5 that is
  // 477 tenths, and as a position 41750 / 875 * 1024 = 48859. A page of 2000 twips is 22.9 tenths,
  // so 23. In the second case each value covers 49965.7 / 32767 = 1.52 tenths, so a page of 3000
  // twips, 34.3 tenths, comes to 22 values.
  const Case cases[] = {
      // 100 pictures, 2 columns of 50 rows in 2000 twips: 477 tenths.
      {"within range", 100, 0, 477, 1, 23, 48859},
      // 5000 pictures in one row: 49965.7 tenths, clipped; each value spreads over
      // more positions and the small change grows to 2.
      {"clipped", 5000, 1, 32767, 2, 22, 5116489},
  };
  for (const Case& c : cases) {
    // numY tells the two arrangements apart: 0 gives automatic columns in 2700 twips with a
    // vertical bar, 1 gives a single row in 3000 twips with a horizontal bar.
    const ThumbnailLayout::Input in = layoutInput(c.count, c.numY == 0 ? 2700 : 3000, 2000, c.numY == 0 ? -1 : 0, c.numY);
    const ThumbnailLayout l = ThumbnailLayout::compute(ThumbnailLayout{}, in);
    const ThumbnailBar& bar = c.numY == 0 ? l.vBar : l.hBar;
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(bar.shown);
    EXPECT_EQ(bar.maximum, c.maximum);
    EXPECT_EQ(bar.smallChange, c.smallChange);
    EXPECT_EQ(bar.largeChange, c.largeChange);
    EXPECT_EQ(bar.maxPosition, c.maxPosition);
    // Both ends of the bar have to map exactly even when the range is clipped, or the last
    // pictures would be out of its reach.
    EXPECT_EQ(ThumbnailLayout::positionOfValue(bar, bar.maximum), c.maxPosition);
    EXPECT_EQ(ThumbnailLayout::positionOfValue(bar, 0), 0);
  }
}

TEST(ThumbnailLayout, AFocusOutsideTheViewMovesThePositionToItsColumnAndOneInsideDoesNot) {
  ThumbnailLayout::Input in = layoutInput(5000, 3000, 2000, 0, 1);
  in.focus = 100;
  const ThumbnailLayout moved = ThumbnailLayout::compute(ThumbnailLayout{}, in);
  EXPECT_EQ(moved.hPosition, 100 * 1024);
  in.focus = 102;  // 3000 twips show 3.4 cells: column 102 is in view
  // Passing in the layout just computed carries its scroll position over; an empty layout, as in
  // the first call, starts from the beginning.
  const ThumbnailLayout kept = ThumbnailLayout::compute(moved, in);
  EXPECT_EQ(kept.hPosition, 100 * 1024);
  in.focus = 4999;  // the last column: the position stops at the largest
  // 4999 * 1024 = 5118976 is more than the largest position, 5116489, because the last 3.4 cells
  // share one view.
  const ThumbnailLayout end = ThumbnailLayout::compute(kept, in);
  EXPECT_EQ(end.hPosition, end.hBar.maxPosition);
}

// ----- records, order and slots

TEST(ThumbnailViewModel, PicturesBeyondTheFirstRoomGrowTheArraysAndKeepRecordsAndOrder) {
  Viewer v;
  v.model.resize(3000, 3000);
  // Each new picture goes first, so the order is the reverse of the records.
  v.model.sorter = [](const QString&) { return 0; };
  // The first batch fills the arrays exactly and the second makes them grow. Records keep their
  // index while each addition pushes them one place back in the view, so record 0 ends at position
  // 2000.
  v.add(1001);
  EXPECT_EQ(v.model.capacity(), 1001);
  v.add(1000);
  EXPECT_GT(v.model.capacity(), 2000);
  ASSERT_EQ(v.model.count(), 2001);
  for (int i = 0; i < 2001; ++i) {
    ASSERT_EQ(v.model.record(i).key, keyOf(i));
    ASSERT_EQ(v.model.recordIndex(keyOf(i)), i);
    ASSERT_EQ(v.model.record(i).viewPosition, 2000 - i);
    ASSERT_EQ(v.at(2000 - i), i);
  }
}

TEST(ThumbnailViewModel, ASorterPlacesEachAdditionAndAGroupAtItsEnd) {
  // The host keeps its names sorted backwards.
  QStringList sortedNames;
  Viewer v;
  v.model.resize(3000, 3000);
  // The sorter reads the host's list through a reference at each call, so the list must hold a key
  // before its picture is placed; indexOf gives -1 for a missing one. That is why list() runs
  // ahead of add().
  v.model.sorter = [&sortedNames](const QString& key) { return static_cast<qint32>(sortedNames.indexOf(key)); };
  const auto list = [&sortedNames](const QStringList& keys) {
    sortedNames = keys;
    std::sort(sortedNames.begin(), sortedNames.end(), std::greater<>());
  };
  list({keyOf(0)});
  v.add(1);
  list({keyOf(0), keyOf(1)});
  v.add(1);
  list({keyOf(0), keyOf(1), keyOf(2)});
  v.add(1);
  EXPECT_EQ(v.keysInViewOrder(), (QStringList{keyOf(2), keyOf(1), keyOf(0)}));

  Viewer g;
  g.model.resize(3000, 3000);
  // The copied function still refers to the same sortedNames, so the next list() call takes effect
  // for this viewer too.
  g.model.sorter = v.model.sorter;
  list({keyOf(0), keyOf(1), keyOf(2), keyOf(3)});
  g.model.GroupStartAddImage();
  // Records are created and counted at once even inside a group, which add() relies on for
  // distinct keys; the placing and the layout wait for the end of the group.
  g.add(4);
  EXPECT_TRUE(g.model.cells().empty()) << "nothing is laid out inside a group";
  g.model.GroupEndAddImage();
  EXPECT_EQ(g.keysInViewOrder(), (QStringList{keyOf(3), keyOf(2), keyOf(1), keyOf(0)}));
  EXPECT_EQ(g.model.cells().size(), 4u);
}

TEST(ThumbnailViewModel, ASorterThatGivesOnePlaceTwiceLeavesTheGroupInTheOrderOfAddition) {
  Viewer v;
  v.model.resize(3000, 3000);
  // Three pictures all claim place 1, so the answers do not form an order. The group must fall
  // back on the order of addition and lose none of them.
  v.model.sorter = [](const QString&) { return 1; };
  v.model.GroupStartAddImage();
  v.add(3);
  v.model.GroupEndAddImage();
  EXPECT_EQ(v.keysInViewOrder(), (QStringList{keyOf(0), keyOf(1), keyOf(2)}));
}

TEST(ThumbnailViewModel, EnsureVisibleWithoutASorterDoesNothingAndWithOneScrollsToTheKey) {
  Viewer v;
  v.model.setNumImagesY(1);
  v.model.resize(3000, 2000);
  v.add(200);
  v.model.EnsureVisible(keyOf(150));
  EXPECT_EQ(v.model.lastLayout().hPosition, 0);
  // The pictures are already in place when the sorter arrives. It now serves to tell EnsureVisible
  // where a key stands: p00150 gives 150, and in a single row that cell begins at 150 * 1024.
  v.model.sorter = [](const QString& key) { return key.mid(1).toInt(); };
  v.model.EnsureVisible(keyOf(150));
  EXPECT_EQ(v.model.lastLayout().hPosition, 150 * 1024);
  EXPECT_TRUE(v.displayed(150));
}

TEST(ThumbnailViewModel, RemovingAPictureClosesTheGapAndKeepsEveryIndexTrue) {
  Viewer v;
  v.model.resize(3000, 3000);
  v.model.sorter = [](const QString&) { return 0; };  // newest first
  v.add(6);
  v.model.SetSelectedKeys({keyOf(1), keyOf(4)});
  v.model.DeleteImage(keyOf(1));
  // Removing an unknown key is allowed and changes nothing; the count below falls by one only.
  v.model.DeleteImage(QStringLiteral("absent"));
  ASSERT_EQ(v.model.count(), 5);
  EXPECT_FALSE(v.model.Exists(keyOf(1)));
  EXPECT_EQ(v.keysInViewOrder(), (QStringList{keyOf(5), keyOf(4), keyOf(3), keyOf(2), keyOf(0)}));
  EXPECT_EQ(v.model.GetSelectedKeys(), QStringList{keyOf(4)});
  // A removal can shift indices, positions and slots, so each link is followed back to its record:
  // from the key, from the view position and from the slot. All five pictures fit into 3000 x
  // 3000, so each must have a slot.
  for (int i = 0; i < v.model.count(); ++i) {
    const ThumbnailRecord& rec = v.model.record(i);
    EXPECT_EQ(v.model.recordIndex(rec.key), i);
    EXPECT_EQ(v.at(rec.viewPosition), i);
    ASSERT_GE(rec.slot, 0);
    EXPECT_EQ(v.model.displaySlots()[static_cast<size_t>(rec.slot)].record, i);
  }
}

TEST(ThumbnailViewModel, AnEmptiedViewerHidesEverySlotAndShowsNoBars) {
  // Removing the pictures one by one and all at once must end in the same state: the slots still
  // exist but are hidden, with -1 as their record, and the pool holds as many entries as there are
  // slots.
  for (bool all : {false, true}) {
    Viewer v;
    v.model.resize(2000, 2000);
    v.add(30);
    ASSERT_TRUE(v.model.lastLayout().vBar.shown);
    if (all) {
      v.model.DeleteAll();
    } else {
      for (int i = 0; i < 30; ++i) v.model.DeleteImage(keyOf(i));
    }
    EXPECT_EQ(v.model.count(), 0);
    EXPECT_TRUE(v.model.cells().empty());
    EXPECT_FALSE(v.model.lastLayout().hBar.shown);
    EXPECT_FALSE(v.model.lastLayout().vBar.shown);
    for (const ThumbnailSlot& s : v.model.displaySlots()) {
      EXPECT_EQ(s.record, -1);
      EXPECT_FALSE(s.visible);
    }
    EXPECT_EQ(v.model.pool().size(), v.model.displaySlots().size());
  }
}

TEST(ThumbnailViewModel, OnlyCellsInViewHoldSlotsAndScrollingReusesThem) {
  Viewer v;
  v.model.resize(3000, 2000);  // 3 columns, two and a bit rows in view
  v.add(5000);
  const size_t inView = v.model.cells().size();
  // 3000 - 255 = 2745 twips hold three columns, and 2000 twips show 2.3 rows, which touches three.
  EXPECT_EQ(inView, 9u);  // rows 0 to 2, the third partly
  const ThumbnailBar bar = v.model.lastLayout().vBar;
  // Steps of 7 tenths stop the view between rows. Value 28, for example, shows rows 2.8 to 5.1 and
  // so touches four rows, 12 cells, which is where the limit of inView + 3 comes from.
  for (qint32 value = 0; value <= bar.maximum; value += 7) v.model.scrollTo(false, value);
  // The steps of 7 need not land on the maximum, so the end of the bar is visited separately.
  v.model.scrollTo(false, bar.maximum);
  EXPECT_LE(v.model.displaySlots().size(), inView + 3);
  size_t shown = 0;
  for (const ThumbnailSlot& s : v.model.displaySlots()) shown += s.visible ? 1 : 0;
  EXPECT_EQ(shown, v.model.cells().size());
  // The last row is in view at the end of the bar.
  EXPECT_EQ(v.model.cells().back().record, 4999);
}

TEST(ThumbnailViewModel, OnlyPicturesThatComeIntoViewAreMeasuredAndEachOnce) {
  Viewer v;
  QStringList measured;
  v.model.measure = [&measured](const QString& path) {
    measured << path;
    return QSize(50, 50);
  };
  v.model.resize(3000, 2000);
  v.model.GroupStartAddImage();
  v.add(5000);
  EXPECT_TRUE(measured.isEmpty()) << "adding reads no file";
  v.model.GroupEndAddImage();
  EXPECT_EQ(measured.size(), 9);
  // Ten tenths are one cell, so row 3 comes into view with three new pictures: 9 + 3 = 12.
  // Scrolling back shows rows that are already measured.
  v.model.scrollTo(false, 10);  // one row down
  v.model.scrollTo(false, 0);
  EXPECT_EQ(measured.size(), 12) << "a row that comes into view is measured, one seen before is not";
  // A new picture box scales the shown pictures again.
  v.model.setImageWidthTwips(600);  // 3 columns of 3 rows beside the bar
  // The 12 from before plus the nine cells now in view, which are measured again for the new box.
  EXPECT_EQ(measured.size(), 21);
  EXPECT_EQ(v.model.record(0).displayWidth, 600);
}

TEST(ThumbnailViewModel, TheRangeClipStillReachesTheLastPicture) {
  Viewer v;
  v.model.setNumImagesY(1);
  v.model.resize(3000, 2000);
  v.model.GroupStartAddImage();
  v.add(5000);
  v.model.GroupEndAddImage();
  ASSERT_EQ(v.model.lastLayout().hBar.maximum, 32767);
  v.model.scrollTo(true, 32767);
  EXPECT_EQ(v.model.lastLayout().hPosition, v.model.lastLayout().hBar.maxPosition);
  EXPECT_EQ(v.model.cells().back().record, 4999);
  // 16384 is about half of 32767 and leads to a position of about 2498.4 cells. With 3.4 cells in
  // view, picture 2500 lies within it.
  v.model.scrollTo(true, 16384);
  EXPECT_TRUE(v.displayed(2500)) << "the middle of the bar shows the middle of the pictures";
}

TEST(ThumbnailViewModel, AdditionsKeepTheScrollPositionUnlessTheNewPictureIsToBeShown) {
  for (bool showAdded : {false, true}) {
    Viewer v;
    v.model.setShowAddedImage(showAdded);
    v.model.resize(3000, 2000);
    v.add(60);
    // Value 50 is five rows down. Picture 89 will stand in row 29, far from the rows then in view,
    // so whether it is displayed tells whether the view has moved.
    v.model.scrollTo(false, 50);
    const qint32 position = v.model.lastLayout().vPosition;
    v.add(30);
    SCOPED_TRACE(showAdded);
    if (showAdded) {
      EXPECT_TRUE(v.displayed(89));
    } else {
      EXPECT_EQ(v.model.lastLayout().vPosition, position);
      EXPECT_FALSE(v.displayed(89));
    }
  }
}

TEST(ThumbnailViewModel, PicturesAreScaledToTheBoxAndCentred) {
  struct Case {
    QSize pixels;
    bool scaleImages;
    qint32 w, h, hOffset, vOffset;
    bool scaled;
  };
  // At 15 twips a pixel, 100 x 50 pixels are 1500 x 750 twips and are halved; half of the free
  // height, (750 - 375) / 2, goes above the picture. 20 x 40 pixels are 300 x 600 twips and grow
  // by 1.25, or stay as they are with offsets of (750 - 300) / 2 = 225 and 75. With no size at all
  // both offsets point to the middle of the box, 375.
  const Case cases[] = {
      {{100, 50}, true, 750, 375, 0, 188, true},    // down to the box's width; 187.5 goes to 188
      {{20, 40}, true, 375, 750, 188, 0, true},     // up to the box's height
      {{20, 40}, false, 300, 600, 225, 75, false},  // kept: not larger than the box
      {{60, 30}, false, 750, 375, 0, 188, true},    // larger: scaled down all the same
      {{0, 0}, true, 0, 0, 375, 375, false},        // unreadable: nothing to scale
  };
  for (const Case& c : cases) {
    Viewer v(c.pixels);
    v.model.setScaleImages(c.scaleImages);
    v.model.resize(3000, 3000);
    v.add(1);
    const ThumbnailRecord& rec = v.model.record(0);
    SCOPED_TRACE(testing::Message() << c.pixels.width() << "x" << c.pixels.height() << " " << c.scaleImages);
    EXPECT_EQ(rec.displayWidth, c.w);
    EXPECT_EQ(rec.displayHeight, c.h);
    EXPECT_EQ(rec.hOffset, c.hOffset);
    EXPECT_EQ(rec.vOffset, c.vOffset);
    EXPECT_EQ(rec.scaled, c.scaled);
  }
}

TEST(ThumbnailViewModel, AnOldPictureGetsItsMarkAndTooltipOnlyWhereRedFramesAreAllowed) {
  for (bool allow : {false, true}) {
    Viewer v;
    v.model.setAllowRedShape(allow);
    // The picture is reported as old in both rounds; without the permission its record must look
    // like that of any other picture.
    v.model.addImage(TestPicture(QStringLiteral("old"), QStringLiteral("/p/old.png")), true);
    EXPECT_EQ(v.model.record(0).oldMark, allow);
    EXPECT_EQ(v.model.record(0).tooltip,
              allow ? QStringLiteral("Tip old - Image could be deleted soon!") : QStringLiteral("Tip old"));
  }
}

// ----- selection

namespace {

// The fields are given in the order position, button, ctrl, shift, so {3, 1, false, true} in the
// tables is a shift-click at position 3 and {1} is a plain click at position 1.
struct Click {
  int position;
  int button = Model::kLeftButton;
  bool ctrl = false;
  bool shift = false;
};

// A click on the picture at a view position, as the mouse gives it.
void clickAt(Viewer& v, const Click& c) {
  const qint32 record = v.at(c.position);
  // The press comes first because it alone carries the button, and the click that follows is
  // judged by it: a right click on a selected picture keeps the whole selection.
  v.model.mouseDownOnPicture(record, c.button);
  v.model.clickPicture(record, {c.ctrl, c.shift});
}

}  // namespace

TEST(ThumbnailSelection, ClicksFollowTheSelectionRules) {
  struct Case {
    const char* name;
    int type;
    bool showSelector;
    QStringList before;
    std::vector<Click> clicks;
    QStringList after;  // in the order of selection
    int changes;
  };
  const QString a = keyOf(0), b = keyOf(1), c = keyOf(2), d = keyOf(3), e = keyOf(4);
  const int right = Model::kRightButton;
  // A shift-click lists the clicked picture first and then the rest of the range in view order:
  // from b to d gives d, b, c. With no earlier click the range starts at the first picture. Each
  // click raises one event, even if the selection stays as it was, except with selection type 0,
  // which raises none.
  const std::vector<Case> cases{
      {"plain click on one of several leaves one", 2, false, {a, b, c}, {{1}}, {b}, 1},
      {"plain click on one of several ticked boxes leaves one", 2, true, {a, b, c}, {{1}}, {b}, 1},
      {"plain click on an unselected picture", 2, false, {a, b}, {{4}}, {e}, 1},
      {"right click on a selected picture keeps all", 2, false, {a, b, c}, {{1, right}}, {a, b, c}, 1},
      {"right click on a ticked picture keeps all", 2, true, {a, b, c}, {{1, right}}, {a, b, c}, 1},
      {"right click on an unselected picture selects it alone", 2, false, {a, b}, {{4, right}}, {e}, 1},
      {"first shift-click selects from the start", 2, false, {}, {{3, 1, false, true}}, {d, a, b, c}, 1},
      {"first shift-click with check boxes", 2, true, {}, {{3, 1, false, true}}, {d, a, b, c}, 1},
      {"shift-click extends from the last click", 2, false, {}, {{1}, {3, 1, false, true}}, {d, b, c}, 2},
      {"shift-click backwards", 2, false, {}, {{3}, {1, 1, false, true}}, {b, c, d}, 2},
      {"ctrl-click toggles one picture", 2, false, {a, b}, {{1, 1, true}, {3, 1, true}}, {a, d}, 2},
      {"ctrl-click toggles one check box", 2, true, {a, b}, {{1, 1, true}, {3, 1, true}}, {a, d}, 2},
      {"option buttons move the choice", 1, true, {a}, {{2}}, {c}, 1},
      {"a click on the chosen option keeps it", 1, true, {c}, {{2}}, {c}, 1},
      {"single selection without buttons", 1, false, {a}, {{3}, {4}}, {e}, 2},
      {"no selection type selects nothing", 0, true, {}, {{1}, {2, 1, true}}, {}, 0},
  };
  for (const Case& cs : cases) {
    Viewer v;
    v.model.setSelectorType(cs.type);
    v.model.setShowSelector(cs.showSelector);
    v.model.resize(5000, 5000);
    v.add(6);
    // Raises no event, so changes counts the clicks alone.
    v.model.SetSelectedKeys(cs.before);
    for (const Click& click : cs.clicks) clickAt(v, click);
    SCOPED_TRACE(cs.name);
    EXPECT_EQ(v.model.GetSelectedKeys(), cs.after);
    EXPECT_EQ(v.changes, cs.changes);
    // What the user sees: a frame, a tick or a chosen button exactly on the selection.
    for (int r = 0; r < v.model.count(); ++r) {
      const ThumbnailRecord& rec = v.model.record(r);
      // All six pictures fit into 5000 x 5000, so each has a slot whose selector can be compared.
      ASSERT_GE(rec.slot, 0);
      if (cs.showSelector && cs.type != 0) {
        EXPECT_EQ(v.model.displaySlots()[static_cast<size_t>(rec.slot)].selectorOn, cs.after.contains(rec.key)) << rec.key.toStdString();
      }
    }
    if (!cs.clicks.empty()) {
      // The current picture follows the last click even when the selection type lets nothing be
      // selected.
      EXPECT_EQ(v.model.currentKey(), v.model.record(v.at(cs.clicks.back().position)).key);
    }
  }
}

TEST(ThumbnailSelection, ArrowKeysMoveByCellsAndStopAtTheEnds) {
  struct Case {
    const char* name;
    qint32 numX, numY;
    int start;
    int key;
    Model::Modifiers mods;
    QStringList after;
  };
  const QString b = keyOf(1), c = keyOf(2), d = keyOf(3), e = keyOf(4);
  // Three columns show 0 1 2 above 3 4 5, so down from 1 gives 4. Two rows show 0 2 4 above 1 3 5,
  // so right from 1 gives 3, while down moves on to position 2 at the top of the next column. At
  // an end the selection stays where it is. The modifiers are given as ctrl, then shift.
  const std::vector<Case> cases{
      {"right", 3, 0, 1, Qt::Key_Right, {}, {c}},
      {"down a row", 3, 0, 1, Qt::Key_Down, {}, {e}},
      {"up past the first row", 3, 0, 1, Qt::Key_Up, {}, {b}},
      {"left past the first", 3, 0, 0, Qt::Key_Left, {}, {keyOf(0)}},
      {"right past the last", 3, 0, 5, Qt::Key_Right, {}, {keyOf(5)}},
      {"shift extends", 3, 0, 1, Qt::Key_Right, {false, true}, {c, b}},
      {"ctrl adds", 3, 0, 1, Qt::Key_Down, {true, false}, {b, e}},
      {"right in the row layout crosses a column", 0, 2, 1, Qt::Key_Right, {}, {d}},
      {"down in the row layout", 0, 2, 1, Qt::Key_Down, {}, {c}},
  };
  for (const Case& cs : cases) {
    Viewer v;
    if (cs.numY != 0) {
      v.model.setNumImagesY(cs.numY);
    } else {
      v.model.setNumImagesX(cs.numX);
    }
    v.model.resize(5000, 5000);
    v.add(6);
    clickAt(v, {cs.start});
    // Arrow keys return no value; a file name comes back for Enter, as the next test shows.
    EXPECT_FALSE(v.model.keyDown(cs.key, cs.mods).has_value());
    SCOPED_TRACE(cs.name);
    EXPECT_EQ(v.model.GetSelectedKeys(), cs.after);
  }
}

TEST(ThumbnailSelection, EnterGivesTheFileNameOfTheLastClickedPicture) {
  Viewer v;
  v.model.resize(5000, 5000);
  EXPECT_FALSE(v.model.keyDown(Qt::Key_Return, {}).has_value()) << "no pictures";
  v.add(4);
  // Before any click the first picture counts as current. The result is the bare file name without
  // the folder it was added with.
  EXPECT_EQ(v.model.keyDown(Qt::Key_Return, {}), std::optional<QString>(keyOf(0) + QStringLiteral(".png")));
  clickAt(v, {2});
  EXPECT_EQ(v.model.keyDown(Qt::Key_Enter, {}), std::optional<QString>(keyOf(2) + QStringLiteral(".png")));
}

TEST(ThumbnailSelection, ArrowKeysScrollTheNewPictureIntoView) {
  Viewer v;
  v.model.setNumImagesX(3);
  v.model.resize(3000, 2000);
  v.add(60);
  clickAt(v, {6});
  // Ten steps down in three columns lead from 6 to 6 + 30 = 36, which is in row 12 and well below
  // the rows first in view.
  for (int i = 0; i < 10; ++i) v.model.keyDown(Qt::Key_Down, {});
  const qint32 record = v.at(36);
  EXPECT_EQ(v.model.GetSelectedKeys(), QStringList{v.model.record(record).key});
  ASSERT_TRUE(v.displayed(record));
  EXPECT_GT(v.model.lastLayout().vPosition, 0);
}

TEST(ThumbnailSelection, SelectedKeysSurviveScrollingAndKeysOutOfViewCanBeSet) {
  Viewer v;
  v.model.resize(3000, 2000);
  v.add(300);
  // The unknown key is dropped, the others keep the order given, and the last of them becomes the
  // current one.
  v.model.SetSelectedKeys({keyOf(250), QStringLiteral("absent"), keyOf(3)});
  EXPECT_EQ(v.model.GetSelectedKeys(), (QStringList{keyOf(250), keyOf(3)}));
  EXPECT_EQ(v.model.currentKey(), keyOf(3));
  v.model.scrollTo(false, v.model.lastLayout().vBar.maximum);
  // At the end of the bar both selected pictures are out of view, so clearing has to reach records
  // that hold no slot.
  v.model.ClearSelections();
  EXPECT_TRUE(v.model.GetSelectedKeys().isEmpty());
  EXPECT_EQ(v.changes, 0) << "setting and clearing raise no selection event";
}

TEST(ThumbnailSelection, ADragFromAnUnselectedPictureSelectsItFirst) {
  Viewer v;
  v.model.resize(5000, 5000);
  v.add(4);
  v.model.SetSelectedKeys({keyOf(0), keyOf(1)});
  EXPECT_FALSE(v.model.dragFromPicture(v.at(1), {})) << "dragging not allowed";
  v.model.setAllowDrag(true);
  EXPECT_TRUE(v.model.dragFromPicture(v.at(1), {}));
  EXPECT_EQ(v.model.GetSelectedKeys(), (QStringList{keyOf(0), keyOf(1)})) << "a selected picture drags the selection";
  // The old selection is replaced before the drag starts, so the drag takes the picture under the
  // mouse and not the two selected earlier.
  EXPECT_TRUE(v.model.dragFromPicture(v.at(3), {}));
  EXPECT_EQ(v.model.GetSelectedKeys(), QStringList{keyOf(3)});
}
