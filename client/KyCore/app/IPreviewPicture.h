#pragma once

#include <QSize>

namespace ky {

// The preview size of a library picture, which decides the layout of a
// storefront item's preview (the picture library's pictures implement it).
class IPreviewPicture {
 public:
  virtual ~IPreviewPicture() = default;
  virtual QSize PreviewSize() const = 0;
};

}  // namespace ky
