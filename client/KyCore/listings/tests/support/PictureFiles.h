#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

namespace ky::test {

// Picture files for the picture library's tests and bench.
// Writes a picture of w x h pixels in the format of the path's extension (JPEG, PNG,
// BMP through Qt; GIF by a small encoder of its own, Qt has no GIF writer).
bool writePicture(const QString& path, int w, int h, QColor colour = QColor(200, 60, 30));
// The file of such a picture in a format Qt writes ("PNG", "JPG"), as a web server
// would send it.
QByteArray pictureBytes(int w, int h, const char* format);
// A JPEG whose pixels are w x h but whose EXIF orientation says "turned by 90°".
bool writeTurnedJpeg(const QString& path, int w, int h);

}  // namespace ky::test
