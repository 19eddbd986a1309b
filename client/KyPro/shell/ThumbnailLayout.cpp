/*
 * Works out the grid of a thumbnail viewer, then which scroll bars it needs, then how far it is
 * scrolled. The order matters: a bar takes room from the other direction, so the counts may be
 * made a second time before the free space is final. Scroll positions carry over from the last
 * layout and are capped to the new content, and the bar values are derived from them last.
 */
#include "shell/ThumbnailLayout.h"

#include <algorithm>

#include "shell/ThumbnailGeometry.h"

namespace ky {

namespace {

// The scroll position of one direction: capped to the largest one, then moved so that
// the focused column (or row) is inside the view when it is not already.
qint32 scrollPosition(qint32 position, qint32 content, qint32 available, qint32 cell, std::optional<qint32> focusCell,
                      qint32& maxPosition) {
  constexpr qint32 perCell = ThumbnailLayout::kPositionsPerCell;
  // With 20000 of content, 9000 available and cells of 2000, the largest position is 5.5 cells,
  // which is 5632.
  maxPosition = std::max(0, thumbRound(static_cast<double>(content - available) / cell * perCell));
  position = std::min(position, maxPosition);
  if (focusCell) {
    const qint64 start = static_cast<qint64>(*focusCell) * perCell;
    const qint32 inView = thumbRound(static_cast<double>(available) / cell * perCell);
    // A focused cell that is cut off at either end becomes the first one in view, or as near to
    // that as the largest position allows.
    if (start < position || position + inView < start + perCell) {
      position = static_cast<qint32>(std::min<qint64>(start, maxPosition));
    }
  }
  return std::max(position, 0);
}

// Range, steps, scale and value of a shown bar.
ThumbnailBar configureBar(qint32 content, qint32 available, qint32 cell, qint32 position, qint32 maxPosition) {
  constexpr qint32 top = ThumbnailLayout::kMaxBarValue;
  ThumbnailBar bar;
  bar.shown = true;
  bar.maxPosition = maxPosition;
  // The overhang in tenths of a cell: 11000 over cells of 2000 gives 55. It can be zero or
  // negative, because the available space has a lower limit that may exceed the real one.
  const double range = static_cast<double>(content - available) / cell * 10.0;
  if (range < 0.01) {
    bar.maximum = 1;
    bar.smallChange = 1;
    bar.largeChange = thumbRound(10.0 * available / cell);
  } else {
    // A range under half a tenth still gives a bar of one step.
    bar.maximum = std::max(1, thumbRound(std::min(range, static_cast<double>(top))));
    // Past 32767 tenths one bar step stands for several: a range of 100000 gives a small change of
    // 3, and the large change shrinks in the same ratio.
    bar.smallChange = thumbRound(range / bar.maximum);
    bar.largeChange = thumbRound(10.0 * available / cell * bar.maximum / range);
  }
  bar.smallChange = std::clamp(bar.smallChange, 1, top);
  bar.largeChange = std::clamp(bar.largeChange, 1, top);
  // With nothing to scroll the scale stays 1, since the next line divides by it. In the example
  // above it is 5632 / 55 = 102.4.
  bar.scale = maxPosition == 0 ? 1.0 : static_cast<double>(maxPosition) / bar.maximum;
  bar.value = thumbRound(position / bar.scale);
  return bar;
}

}  // namespace

// Inverse of positionAt together with rowOf. With 3 rows in row layout, position 7 is column 2,
// row 1, and 1 + 2 * 3 gives 7 again. An empty grid answers 0.
qint32 ThumbnailLayout::columnOf(qint32 position) const {
  if (rowLayout) return rows > 0 ? position / rows : 0;
  return columns > 0 ? position % columns : 0;
}

qint32 ThumbnailLayout::rowOf(qint32 position) const {
  if (rowLayout) return rows > 0 ? position % rows : 0;
  return columns > 0 ? position / columns : 0;
}

qint32 ThumbnailLayout::positionAt(qint32 row, qint32 column) const {
  return rowLayout ? row + column * rows : column + row * columns;
}

qint32 ThumbnailLayout::positionOfValue(const ThumbnailBar& bar, qint32 value) { return thumbRound(value * bar.scale); }

ThumbnailLayout ThumbnailLayout::compute(const ThumbnailLayout& last, const Input& in) {
  ThumbnailLayout l;
  l.width = in.width;
  l.height = in.height;
  l.cellWidth = std::max(in.cellWidth, 1);
  l.cellHeight = std::max(in.cellHeight, 1);
  l.rowLayout = in.numImagesY != 0;
  l.hPosition = last.hPosition;
  l.vPosition = last.vPosition;
  const qint32 n = in.count;
  const qint32 cw = l.cellWidth;
  const qint32 ch = l.cellHeight;
  bool hNeed = false;
  bool vNeed = false;
  if (n > 0) {
    const bool rowsAuto = in.numImagesY == -1;
    const bool columnsAuto = in.numImagesX == -1;
    const auto wide = [&](qint32 columns) { return static_cast<qint64>(columns) * cw; };
    const auto high = [&](qint32 rows) { return static_cast<qint64>(rows) * ch; };
    // A plain resize keeps the grid; automatic counts depend on the size and are made again.
    if (!in.recompute && !rowsAuto && !columnsAuto && last.columns > 0 && last.rows > 0) {
      l.columns = last.columns;
      l.rows = last.rows;
    } else if (l.rowLayout) {
      // A stored count of 0 in both directions still gives one row.
      l.rows = rowsAuto ? std::max(1, in.height / ch) : std::min(n, std::max(1, in.numImagesY));
      // Division rounded up: 10 pictures in 4 rows need 9 / 4 + 1 = 3 columns.
      l.columns = (n - 1) / l.rows + 1;
    } else {
      l.columns = columnsAuto ? std::max(1, in.width / cw) : std::min(n, std::max(1, in.numImagesX));
      l.rows = (n - 1) / l.columns + 1;
    }
    hNeed = in.width < wide(l.columns);
    vNeed = in.height < high(l.rows);
    // The first bar may cover space the other direction was using, and so call for the second bar
    // as well.
    if (hNeed && !vNeed) {
      vNeed = high(l.rows) > in.height - in.hBarHeight;
    } else if (vNeed && !hNeed) {
      hNeed = wide(l.columns) > in.width - in.vBarWidth;
    }
    if (hNeed && vNeed) {
      // An automatic count can give way instead. With height 6000, cells of 2000 and a bar of 255,
      // 3 rows fit until the horizontal bar leaves 5745; 2 rows then fit and the vertical bar goes
      // away.
      if (l.rowLayout && rowsAuto && l.rows > 1) {
        l.rows = std::max(1, (in.height - in.hBarHeight) / ch);
        l.columns = (n - 1) / l.rows + 1;
        vNeed = high(l.rows) > in.height - in.hBarHeight;
      } else if (!l.rowLayout && columnsAuto && l.columns > 1) {
        l.columns = std::max(1, (in.width - in.vBarWidth) / cw);
        l.rows = (n - 1) / l.columns + 1;
        hNeed = wide(l.columns) > in.width - in.vBarWidth;
      }
    }
  }
  // The lower limit keeps the space positive when the control is smaller than its bars.
  l.availableWidth = std::max(in.width - (vNeed ? in.vBarWidth : 0), kMinAvailable);
  l.availableHeight = std::max(in.height - (hNeed ? in.hBarHeight : 0), kMinAvailable);
  const qint32 contentWidth = l.columns * cw;
  const qint32 contentHeight = l.rows * ch;

  if (l.columns > 0 && l.rows > 0) {
    std::optional<qint32> focusColumn;
    std::optional<qint32> focusRow;
    if (in.focus && *in.focus >= 0) {
      focusColumn = l.columnOf(*in.focus);
      focusRow = l.rowOf(*in.focus);
    }
    qint32 maxH = 0;
    qint32 maxV = 0;
    // A direction without a bar goes back to the start, so no cells stay scrolled out of reach.
    l.hPosition = hNeed ? scrollPosition(l.hPosition, contentWidth, l.availableWidth, cw, focusColumn, maxH) : 0;
    l.vPosition = vNeed ? scrollPosition(l.vPosition, contentHeight, l.availableHeight, ch, focusRow, maxV) : 0;
    if (hNeed) l.hBar = configureBar(contentWidth, l.availableWidth, cw, l.hPosition, maxH);
    if (vNeed) l.vBar = configureBar(contentHeight, l.availableHeight, ch, l.vPosition, maxV);
  }
  return l;
}

}  // namespace ky
