#pragma once

#include <QImage>
#include <QString>

namespace ky {

// What the album and chooser controls show of a picture-like object: a picture of
// the picture or Glintline library, a hit counter, a listing template. No behaviour
// of its own.
class IImage {
 public:
  virtual ~IImage() = default;

  virtual QString key() const = 0;
  virtual QString caption() const = 0;
  virtual QString tooltip() const = 0;
  // The picture to show; a null image when there is none.
  virtual QImage Picture() const = 0;
  virtual QString PicturePath() const = 0;
  virtual QString PictureCategory() const = 0;
};

}  // namespace ky
