/*
 * Computes, without painting or keeping state, the rectangles and the caption split the bar works
 * from. An item is placed by its row below the first shown one, then cut at the clip line, and its
 * drawn, hit, frame and cache rectangles all follow from that cut. The arrows are measured from
 * the surface's right edge.
 */
#include "shell/LeftNavBarGeometry.h"

namespace ky {

LeftNavBarGeometry::Item LeftNavBarGeometry::LayoutItem(int index, int topItem, int currentMenu, int headerHeight,
                                                        int width, int clipY, int captionHeight, int iconStart) {
  Item it;
  if (index < topItem) return it;  // scrolled out at the top
  it.row = index - topItem + 1;
  const int top = IconTop(it.row, currentMenu, headerHeight);
  const int left = IconLeft(width);
  it.icon = QRect(left, top, kIconSize, kIconSize);
  // The test is strict: with the clip line exactly at the icon's top the item still counts as
  // visible, cut to zero height.
  if (clipY < top) {
    it.complete = false;
    return it;
  }
  const int bottom = top + kIconSize;
  it.visible = true;
  it.cut = clipY < bottom;
  it.complete = !it.cut;
  it.drawnBottom = it.cut ? clipY : bottom;
  const int hitBottom = it.cut ? clipY : it.drawnBottom + captionHeight + 5;
  const int frameBottom = it.cut ? clipY : it.drawnBottom + 2;
  // A QRect built from two points includes both corners, hence the -1 on the exclusive right and
  // bottom.
  it.hit = QRect(QPoint(left - 6, top - 6), QPoint(left + kIconSize + 6 - 1, hitBottom - 1));
  it.frame = QRect(QPoint(left - 2, top - 2), QPoint(left + kIconSize + 2 - 1, frameBottom - 1));
  // The cache's first 32 pixels precede icon 0, so row 1 with iconStart 0 and no headers copies
  // from y 32.
  it.cacheSource = QRect(0, 2 * headerHeight + (it.row + iconStart) * kIconSize, kIconSize, it.drawnBottom - top);
  it.captionY = top + kIconSize;
  return it;
}

std::optional<QRect> LeftNavBarGeometry::UpArrow(int width, int menusAbove, int headerHeight) {
  if (menusAbove < 1) return std::nullopt;
  // 22 is the 16 pixel arrow plus a margin of 6.
  return QRect(width - 22, menusAbove * headerHeight + 6, kArrowSize, kArrowSize);
}

QRect LeftNavBarGeometry::DownArrow(int width, int height, int menusBelow, int headerHeight) {
  return QRect(width - 22, height - 22 - menusBelow * headerHeight, kArrowSize, kArrowSize);
}

std::optional<std::pair<QString, QString>> LeftNavBarGeometry::SplitCaption(const QString& caption) {
  const qsizetype half = caption.size() / 2;
  qsizetype best = -1;
  qsizetype bestDistance = half;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption.at(i) != QLatin1Char(' ')) continue;
    const qsizetype pos = i + 1;  // counted from 1, as the middle is
    const qsizetype distance = pos > half ? pos - half : half - pos;
    // The first blank is taken in any case; a later one only when it is nearer.
    if (best < 0 || distance < bestDistance) best = i;
    if (distance < bestDistance) bestDistance = distance;
  }
  if (best < 0) return std::nullopt;
  // The blank itself is dropped: "Log in now" has its middle at 5 and blanks at 4 and 7, giving
  // "Log" and "in now". A blank at either end can leave one part empty.
  return std::make_pair(caption.left(best), caption.mid(best + 1));
}

}  // namespace ky
