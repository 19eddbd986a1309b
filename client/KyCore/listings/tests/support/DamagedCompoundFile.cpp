/*
 * Damages a compound file in place by overwriting one four-byte FAT entry, after checking that the
 * entry holds the expected mark, so a file that fails a check is left unchanged.
 */
#include "DamagedCompoundFile.h"

#include <QByteArray>
#include <QFile>

namespace ky::test {

bool unmarkFatSector(const QString& file, QString* why) {
  QFile f(file);
  if (!f.open(QIODevice::ReadWrite)) {
    *why = QStringLiteral("cannot be opened");
    return false;
  }
  const QByteArray header = f.read(512);
  if (header.size() != 512) {
    *why = QStringLiteral("has no header");
    return false;
  }
  const auto le32 = [](const char* p) {
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
  };
  // The first DIFAT entry of the header names the first FAT sector.
  const quint32 fatSector = le32(header.constData() + 76);
  // A 512-byte FAT sector holds 128 four-byte entries, so the first one describes sectors 0 to 127
  // only.
  if (fatSector >= 128) {
    *why = QStringLiteral("has its FAT beyond the first 128 sectors");
    return false;
  }
  // Sector n starts after the header at 512 + n * 512. With n = 3 the entry lies at 512 + 1536 +
  // 12 = 2060.
  const qint64 entry = 512 + qint64(fatSector) * 512 + 4 * qint64(fatSector);
  if (!f.seek(entry) || f.read(4) != QByteArray("\xFD\xFF\xFF\xFF", 4)) {
    *why = QStringLiteral("has a FAT that does not mark its own sector");
    return false;
  }
  // The read moved the position on by four bytes, hence the second seek.
  if (!f.seek(entry) || f.write(QByteArray(4, '\xFF')) != 4) {
    *why = QStringLiteral("cannot be written");
    return false;
  }
  return true;
}

}  // namespace ky::test
