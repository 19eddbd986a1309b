/*
 * Measures pictures and writes their thumbnails with Qt's image classes. make() reads the size
 * from the header, has thumbnailSize() work out the target, decodes at that size and writes the
 * result through a temporary file. Sizes given to callers are those of the upright picture, after
 * its orientation is applied.
 */
#include "listings/PictureThumbnail.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace ky {
namespace {

// Goes by the extension alone; whatever is neither JPEG nor BMP is written as PNG data.
QByteArray writeFormatFor(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe")) return "jpg";
  if (ext == QLatin1String("bmp")) return "bmp";
  return "png";
}

}  // namespace

// The smaller factor wins, so both sides fit in 75: 300x200 gives 0.25 and 75x50. A long strip of
// 1500x30 gives 0.05 and 75x1, which is raised to 75x8. An empty or negative size gives an invalid
// one.
QSize PictureThumbnail::thumbnailSize(QSize full) {
  const int w = full.width(), h = full.height();
  if (w <= 0 || h <= 0) return QSize();
  const double f = std::min(75.0 / h, 75.0 / w);
  int tw = static_cast<int>(std::floor(w * f));
  int th = static_cast<int>(std::floor(h * f));
  if (f < 1.0) {
    tw = std::max(tw, 8);
    th = std::max(th, 8);
  }
  return QSize(std::max(tw, 1), std::max(th, 1));
}

QSize PictureThumbnail::measure(const QString& picture) {
  QImageReader reader(picture);
  reader.setAutoTransform(true);
  QSize s = reader.size();
  // The reader gives the size as stored. The 90 degree bit is also set in a turn of 270, so this
  // one test covers both quarter turns.
  if (s.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90)) s.transpose();
  return s;
}

bool PictureThumbnail::make(const QString& picture, const QString& thumbnail, int pngThreshold, QSize& full,
                            QString& error) {
  // Reset first, so a failure before the header is read leaves an invalid size; a later failure
  // still gives the measured one.
  full = QSize();
  const QFileInfo fi(picture);
  if (fi.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0 && fi.exists() && fi.size() < pngThreshold) {
    error = QStringLiteral("the PNG file is shorter than ") + QString::number(pngThreshold) + QStringLiteral(" bytes");
    return false;
  }
  QImageReader reader(picture);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (!stored.isValid()) {
    error = QString::number(static_cast<int>(reader.error())) + QStringLiteral(" (") + reader.errorString() +
            QLatin1Char(')');
    return false;
  }
  const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
  full = turned ? stored.transposed() : stored;
  // The scaled size is in the file's own orientation; the turn comes after it.
  const QSize target = thumbnailSize(full);
  reader.setScaledSize(turned ? target.transposed() : target);
  QImage image = reader.read();
  if (image.isNull()) {
    error = QString::number(static_cast<int>(reader.error())) + QStringLiteral(" (") + reader.errorString() +
            QLatin1Char(')');
    return false;
  }
  // Covers a reader that did not deliver exactly the size asked for.
  if (image.size() != target) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QByteArray format = writeFormatFor(thumbnail);
  // JPEG has no transparency, so the alpha channel is dropped before writing.
  if (format == "jpg" && image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
  // The data goes to a temporary file that replaces the thumbnail only at commit(); returning
  // earlier leaves an existing thumbnail as it was.
  QSaveFile out(thumbnail);
  if (!out.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("the thumbnail cannot be written: ") + out.errorString();
    return false;
  }
  QImageWriter writer(&out, format);
  if (format == "jpg") writer.setQuality(85);
  if (!writer.write(image) || !out.commit()) {
    error = QStringLiteral("the thumbnail cannot be written: ") + writer.errorString();
    return false;
  }
  return true;
}

}  // namespace ky
