#pragma once

#include <QtGlobal>

namespace ky {

// The whole-number conversion of the thumbnail viewer: nearest, halves to the even
// neighbour (12.5 gives 12, 3187.5 gives 3188).
qint32 thumbRound(double value);

// The measures of one cell of a thumbnail viewer, in twips, made from the picture
// box and the properties that add rows under the picture.
struct ThumbnailGeometry {
  qint32 boxWidth = 0;
  qint32 boxHeight = 0;
  qint32 margin = 0;
  qint32 selectorGap = 0;
  qint32 captionGap = 0;
  qint32 border = 0;
  qint32 cellWidth = 0;
  qint32 cellHeight = 0;
  // The side of a check box or option button, and the height of a caption.
  static constexpr qint32 kSelectorSize = 255;
  static constexpr qint32 kCaptionHeight = 255;
  static constexpr qint32 kMaxBorder = 75;

  // selectorRow: a selection type is chosen and its selector is shown.
  static ThumbnailGeometry compute(qint32 boxWidth, qint32 boxHeight, bool selectorRow, bool captions);
};

}  // namespace ky
