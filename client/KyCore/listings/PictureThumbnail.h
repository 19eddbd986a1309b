#pragma once

#include <QSize>
#include <QString>

namespace ky {

// The picture work of the picture libraries on Qt's image readers and writers: a
// picture is measured from its header and decoded straight at the thumbnail's size
// (a JPEG is scaled while it is decoded), its EXIF orientation honoured.
class PictureThumbnail {
 public:
  // The thumbnail's size for a picture of `full` pixels: the longer side 75; a
  // smaller picture is enlarged, a reduced one keeps each side at least 8 pixels.
  static QSize thumbnailSize(QSize full);

  // Makes the thumbnail of `picture` at `thumbnail` (written beside it and renamed
  // into place; the format follows the thumbnail's extension, PNG data where Qt has
  // no writer for it, such as GIF). A PNG file shorter than `pngThreshold` bytes is
  // refused. Gives the picture's size in `full`; false and the reason in `error`
  // when no thumbnail was made (an existing thumbnail is then left alone).
  static bool make(const QString& picture, const QString& thumbnail, int pngThreshold, QSize& full, QString& error);

  // The picture's size from its header (orientation applied); an invalid size when
  // it cannot be read.
  static QSize measure(const QString& picture);
};

}  // namespace ky
