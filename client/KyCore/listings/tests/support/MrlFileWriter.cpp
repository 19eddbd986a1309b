/*
 * Builds batch files in memory as little-endian numbers and length-prefixed texts, then writes
 * them to disk in a separate step, so a test can alter the bytes in between. The version given to
 * build goes into the header and also decides the layout of some texts in each record, so a record
 * made on its own needs the same version as its header.
 */
#include "MrlFileWriter.h"

#include <QFile>
#include <QtEndian>

namespace ky::test {
namespace {

void put16(QByteArray& b, qint16 v) {
  char bytes[2];
  qToLittleEndian(v, bytes);
  b.append(bytes, 2);
}
void put32(QByteArray& b, qint32 v) {
  char bytes[4];
  qToLittleEndian(v, bytes);
  b.append(bytes, 4);
}
void put64(QByteArray& b, quint64 v) {
  char bytes[8];
  qToLittleEndian(v, bytes);
  b.append(bytes, 8);
}
void longText(QByteArray& b, const QByteArray& t) {
  put32(b, qint32(t.size()));
  b += t;
}
// A 32-bit length, in version 3 four more bytes, then the text.
void text3(QByteArray& b, const QByteArray& t, qint16 version) {
  put32(b, qint32(t.size()));
  // The filler is not zero, so a reader that fails to skip it gets a wrong text instead of an
  // empty one.
  if (version == 3) b += QByteArray(4, '\x7f');
  b += t;
}

}  // namespace

QByteArray MrlFileWriter::record(const MrlRecord& r, qint16 version) {
  QByteArray b;
  b += QByteArray(8, '\x11');
  put16(b, r.shipping);
  put16(b, r.gift);
  put16(b, r.galleryMode);
  longText(b, r.galleryUrl);
  put16(b, r.category);
  // This length has 16 bits and is separated from its text by six filler bytes. Keep descriptions
  // to 32767 bytes.
  put16(b, qint16(r.desc.size()));
  b += QByteArray(6, '\x22');
  b += r.desc;
  text3(b, r.title, version);
  longText(b, r.picture);
  put64(b, r.startBid);
  put16(b, r.qty);
  longText(b, r.paymentCodes);
  longText(b, r.codeLetters);
  put16(b, r.duration);
  put64(b, r.reserve);
  for (qint16 f : r.flags) put16(b, f);
  text3(b, r.location, version);
  text3(b, r.zip, version);
  longText(b, r.country);
  if (!r.extended) {
    // Forty zero bytes mark a plain record. An extended one starts with the length 1 of "x", so
    // its bytes there are not all zero.
    b += QByteArray(40, '\0');
    return b;
  }
  // Three pairs of texts; the first of each pair is written, the second left empty.
  for (int i = 0; i < 3; ++i) {
    longText(b, "x");
    put32(b, 0);
  }
  longText(b, r.secondCategory);
  longText(b, "skipped");
  longText(b, r.binprice);
  if (!r.extendedBlock) {
    put32(b, 0);
  } else {
    put32(b, 3);
    b += "abc";
    put16(b, 1);
    put16(b, 2);
    b += "12345678";
    put16(b, 3);
    longText(b, "long");
    for (int i = 0; i < 4; ++i) {
      // Both numbers come before the two text bytes, unlike the pairs above, where the text
      // directly follows its own length.
      put32(b, 2);
      put32(b, 0);
      b += "zz";
    }
  }
  return b;
}

QByteArray MrlFileWriter::build(const QList<MrlRecord>& records, qint16 version, qint32 announced) {
  QByteArray b(35, 'M');
  // Zero is written as given; only a negative number stands for the real count.
  put32(b, announced < 0 ? qint32(records.size()) : announced);
  put16(b, version);
  for (const MrlRecord& r : records) b += record(r, version);
  return b;
}

bool MrlFileWriter::write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

}  // namespace ky::test
