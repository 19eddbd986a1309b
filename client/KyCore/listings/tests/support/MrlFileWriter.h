#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace ky::test {

// Writes Mister Lister batch files for the tests, byte for byte in the layout that
// program writes: the header, then each record.
struct MrlRecord {
  qint16 shipping = 0;
  qint16 gift = -1;
  qint16 galleryMode = 3;
  QByteArray galleryUrl;
  qint16 category = 12;
  QByteArray desc = "A description";
  QByteArray title = "A title";
  QByteArray picture = "C:\\pictures\\one.jpg";
  quint64 startBid = 12345000;  // ten-thousandths: 1,234.50
  qint16 qty = 1;
  QByteArray paymentCodes = "1,3";
  QByteArray codeLetters = "DP";
  qint16 duration = 7;
  quint64 reserve = 0;
  qint16 flags[4] = {0, 0, 0, 0};
  QByteArray location = "Springfield";
  QByteArray zip = "12345";
  QByteArray country = "1";
  // An extended record: the 40 bytes after the country are not all zero.
  bool extended = false;
  QByteArray secondCategory;
  QByteArray binprice;
  bool extendedBlock = false;  // the optional block at the extended record's end
};

class MrlFileWriter {
 public:
  // `announced`: the header's number of records (the count of `records` when -1).
  static QByteArray build(const QList<MrlRecord>& records, qint16 version = 2, qint32 announced = -1);
  static QByteArray record(const MrlRecord& r, qint16 version);
  static bool write(const QString& path, const QByteArray& bytes);
};

}  // namespace ky::test
