/*
 * Derives the spacing and the full cell size of a thumbnail from its picture box, with the gaps
 * growing with the mean of the two sides.
 */
#include "shell/ThumbnailGeometry.h"

#include <algorithm>
#include <cmath>

namespace ky {

qint32 thumbRound(double value) { return static_cast<qint32>(std::nearbyint(value)); }

ThumbnailGeometry ThumbnailGeometry::compute(qint32 boxWidth, qint32 boxHeight, bool selectorRow, bool captions) {
  ThumbnailGeometry g;
  g.boxWidth = boxWidth;
  g.boxHeight = boxHeight;
  // A box of 2400 by 1800 averages 2100: margin 70, selector gap 35, caption gap 52 (52.5 goes to
  // even), border 75 instead of 140, so the cell is 2620 wide.
  const qint32 average = thumbRound((boxWidth + boxHeight) / 2.0);
  g.margin = thumbRound(average / 30.0);
  g.selectorGap = thumbRound(average / 60.0);
  g.captionGap = thumbRound(average / 40.0);
  g.border = std::min(thumbRound(average / 15.0), kMaxBorder);
  g.cellWidth = boxWidth + g.margin + 2 * g.border;
  g.cellHeight = boxHeight + g.margin + 2 * g.border;
  if (selectorRow) g.cellHeight += g.selectorGap + kSelectorSize;
  if (captions) g.cellHeight += g.captionGap + kCaptionHeight;
  // A stored picture box of nothing must not leave a cell of nothing to divide by.
  g.cellWidth = std::max(g.cellWidth, 1);
  g.cellHeight = std::max(g.cellHeight, 1);
  return g;
}

}  // namespace ky
