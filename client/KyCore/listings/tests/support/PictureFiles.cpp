/*
 * Produces test pictures from one simple pattern, a coloured area with a white top left quarter.
 * Formats that Qt can write go through a QImage with added noise, while GIF is encoded by hand
 * from the pixel positions. The turned JPEG is made by encoding normally and then splicing an EXIF
 * segment into the finished bytes. The pictures depend only on the arguments, so repeated calls
 * draw the same pixels.
 */
#include "PictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace ky::test {
namespace {

QImage pattern(int w, int h, QColor colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  QPainter p(&img);
  // The white quarter makes the picture unsymmetrical, so a turned or mirrored copy can be told
  // from the original.
  p.fillRect(0, 0, w / 2, h / 2, Qt::white);
  p.end();
  // Some noise, so that even a small PNG is not a handful of bytes.
  quint32 seed = static_cast<quint32>(w * 7919 + h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The seed comes from the size alone and wraps at 32 bits. A pixel is changed when the top
      // four bits are zero, about one in sixteen.
      seed = seed * 1664525u + 1013904223u;
      if ((seed >> 28) == 0) img.setPixel(x, y, qRgb(static_cast<int>(seed >> 8) & 0xff, 40, 90));
    }
  return img;
}

void put16(QByteArray& b, int v) {
  b.append(static_cast<char>(v & 0xff));
  b.append(static_cast<char>((v >> 8) & 0xff));
}

// A two-colour GIF; its LZW stream sends a clear code after every two pixels, so
// every code is three bits wide.
QByteArray gifBytes(int w, int h) {
  QByteArray b("GIF89a");
  put16(b, w);
  put16(b, h);
  b.append(static_cast<char>(0x80));  // global colour table of 2 entries
  b.append('\0');
  b.append('\0');
  b.append("\xff\x00\x00\xff\xff\xff", 6);
  b.append(',');
  put16(b, 0);
  put16(b, 0);
  put16(b, w);
  put16(b, h);
  b.append('\0');
  b.append(static_cast<char>(2));  // minimum code size
  QByteArray data;
  quint32 acc = 0;
  int bits = 0;
  auto put = [&](int code) {
    // Codes are packed from the lowest bit up. The codes 4, 1, 1 give 4 + 8 + 64 = 76, so the byte
    // 0x4C goes out and one bit stays for the next code.
    acc |= static_cast<quint32>(code) << bits;
    bits += 3;
    while (bits >= 8) {
      data.append(static_cast<char>(acc & 0xff));
      acc >>= 8;
      bits -= 8;
    }
  };
  const int pixels = w * h;
  for (int i = 0; i < pixels; ++i) {
    // With a minimum code size of 2, code 4 clears the table and 5 ends the stream. Clearing often
    // keeps the table from growing to the point where codes need four bits.
    if (i % 2 == 0) put(4);
    const int x = i % w, y = i / w;
    put((x < w / 2 && y < h / 2) ? 1 : 0);
  }
  put(5);
  // The last bits rarely fill a byte, so the remainder goes out padded with zeros.
  if (bits > 0) data.append(static_cast<char>(acc & 0xff));
  // GIF data blocks carry a one-byte length, so 600 bytes become blocks of 255, 255 and 90. The
  // zero byte after the loop ends the list.
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    b.append(static_cast<char>(block.size()));
    b.append(block);
  }
  b.append('\0');
  b.append(';');
  return b;
}

bool putBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

bool writePicture(const QString& path, int w, int h, QColor colour) {
  const QString ext = QFileInfo(path).suffix().toLower();
  // The colour argument has no effect for GIF, whose table is fixed to red and white.
  if (ext == QLatin1String("gif")) return putBytes(path, gifBytes(w, h));
  QImageWriter writer(path, ext == QLatin1String("jpeg") ? QByteArray("jpg") : ext.toLatin1());
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) writer.setQuality(90);
  return writer.write(pattern(w, h, colour));
}

QByteArray pictureBytes(int w, int h, const char* format) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  pattern(w, h, QColor(200, 60, 30)).save(&buf, format, 90);
  return bytes;
}

bool writeTurnedJpeg(const QString& path, int w, int h) {
  QByteArray jpeg;
  QBuffer buf(&jpeg);
  buf.open(QIODevice::WriteOnly);
  if (!pattern(w, h, QColor(10, 90, 200)).save(&buf, "jpg", 90)) return false;
  // APP1 with a TIFF header and one IFD entry: Orientation (0x0112) = 6.
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  tiff.append("\x01\x00", 2);
  tiff.append("\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00", 12);
  tiff.append("\0\0\0\0", 4);
  QByteArray app1("\xff\xe1", 2);
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  // The segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34, stored high
  // byte first.
  const int len = static_cast<int>(payload.size()) + 2;
  app1.append(static_cast<char>(len >> 8));
  app1.append(static_cast<char>(len & 0xff));
  app1.append(payload);
  // A JPEG begins with a two-byte start marker, and the segment has to follow it directly.
  jpeg.insert(2, app1);
  return putBytes(path, jpeg);
}

}  // namespace ky::test
