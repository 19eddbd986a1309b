#pragma once

#include <QtGlobal>
#include <optional>

namespace ky {

// One scroll bar of a thumbnail viewer as a layout leaves it. Bar values count in
// tenths of a cell (at most 32767 of them); the scale turns a value into a scroll
// position, which counts in 1/1024 of a cell.
struct ThumbnailBar {
  bool shown = false;
  qint32 maximum = 0;
  qint32 smallChange = 1;
  qint32 largeChange = 1;
  qint32 value = 0;
  double scale = 1.0;
  // The largest scroll position of this direction.
  qint32 maxPosition = 0;

  bool operator==(const ThumbnailBar&) const = default;
};

// The columns, rows, scroll positions and bars of a thumbnail viewer for a number of
// cells in a control of a given size (all in twips). Pure arithmetic, so that every
// rule can be checked without a window.
struct ThumbnailLayout {
  // What one layout depends on.
  struct Input {
    qint32 count = 0;
    qint32 width = 0;
    qint32 height = 0;
    // -1: as many as fit; 0: the other direction decides (see rowLayout).
    qint32 numImagesX = 4;
    qint32 numImagesY = 0;
    qint32 cellWidth = 1;
    qint32 cellHeight = 1;
    qint32 hBarHeight = 0;
    qint32 vBarWidth = 0;
    // False keeps the last columns and rows unless a count is automatic (a resize).
    bool recompute = true;
    // A view position to scroll into view.
    std::optional<qint32> focus;
  };

  static constexpr qint32 kPositionsPerCell = 1024;
  static constexpr qint32 kMinAvailable = 300;
  static constexpr qint32 kMaxBarValue = 32767;

  qint32 width = 0;
  qint32 height = 0;
  qint32 columns = 0;
  qint32 rows = 0;
  // Positions run down a column, then to the next column (NumImagesY not 0);
  // otherwise along a row, then to the next row.
  bool rowLayout = false;
  qint32 hPosition = 0;
  qint32 vPosition = 0;
  qint32 availableWidth = 0;
  qint32 availableHeight = 0;
  qint32 cellWidth = 1;
  qint32 cellHeight = 1;
  ThumbnailBar hBar;
  ThumbnailBar vBar;

  qint32 columnOf(qint32 position) const;
  qint32 rowOf(qint32 position) const;
  qint32 positionAt(qint32 row, qint32 column) const;

  // The next layout after `last` (whose scroll positions and counts it starts from).
  static ThumbnailLayout compute(const ThumbnailLayout& last, const Input& in);
  // The scroll position of a bar value.
  static qint32 positionOfValue(const ThumbnailBar& bar, qint32 value);
};

}  // namespace ky
