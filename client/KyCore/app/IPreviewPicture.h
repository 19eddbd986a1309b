#pragma once

#include <QSize>
#include <QString>

namespace ky {

// What the listing preview reads of a library picture: its preview size (which also
// decides the layout of a storefront item's preview), the full-size file and its
// width (the picture library's pictures implement it).
class IPreviewPicture {
 public:
  virtual ~IPreviewPicture() = default;
  virtual QSize PreviewSize() const = 0;
  // The full path of the full-size picture file.
  virtual QString OrigImagePath() const { return QString(); }
  // The width of the full-size picture in pixels.
  virtual int FullWidth() const { return 0; }
};

}  // namespace ky
