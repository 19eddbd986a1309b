/*
 * Turns a text into a key-scrambled byte record with a length header, and back. build converts the
 * text to Windows-1252, XORs it with the key, closes it with '=' and puts the header in front.
 * read goes the other way: body cuts the record by its header and unscramble restores the text, so
 * both sides need the same key.
 */
#include "foundation/SysStreamRecord.h"

#include "foundation/StorageScrambleKey.h"
#include "foundation/Win1252.h"

namespace ky {
namespace {

// XOR undoes itself, so this one routine both scrambles and restores; a short key repeats, and an
// empty one leaves the bytes unchanged.
void xorWithKey(QByteArray& bytes, const QByteArray& key) {
  const qsizetype n = key.size();
  if (n == 0) return;
  char* p = bytes.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) p[i] = static_cast<char>(p[i] ^ key[i % n]);
}

}  // namespace

QByteArray SysStreamRecord::scramble(const QString& text) { return scramble(text, StorageScrambleKey::value()); }

QByteArray SysStreamRecord::scramble(const QString& text, const QByteArray& key) {
  QByteArray bytes = toWin1252(text);
  xorWithKey(bytes, key);
  bytes.append('=');
  return bytes;
}

bool SysStreamRecord::unscramble(const QByteArray& body, QString* text) {
  return unscramble(body, StorageScrambleKey::value(), text);
}

bool SysStreamRecord::unscramble(const QByteArray& body, const QByteArray& key, QString* text) {
  // Even an empty text has a one-byte body, the '=' alone, so an empty body gives false while "="
  // gives true and an empty text.
  if (body.isEmpty()) return false;
  QByteArray bytes = body.left(body.size() - 1);
  xorWithKey(bytes, key);
  if (text) *text = fromWin1252(bytes);
  return true;
}

QByteArray SysStreamRecord::header(qint64 bodyLength) {
  QByteArray h(kHeaderSize, '\0');
  h[0] = static_cast<char>(0x08);
  // The low byte goes before the middle one: 74565 (0x012345) is written as 08 01 45 23 and read
  // back as 1 * 65536 + 35 * 256 + 69.
  h[1] = static_cast<char>((bodyLength >> 16) & 0xFF);
  h[2] = static_cast<char>(bodyLength & 0xFF);
  h[3] = static_cast<char>((bodyLength >> 8) & 0xFF);
  return h;
}

qint64 SysStreamRecord::headerLength(const QByteArray& header) {
  if (header.size() < kHeaderSize) return 0;
  int c = static_cast<unsigned char>(header[0]);
  if (c > 7) c -= 8;
  const qint64 high = (c & 0x0F) + (c & 0xF0) / 2;
  const auto b = [&header](int i) { return static_cast<qint64>(static_cast<unsigned char>(header[i])); };
  return high * (qint64{1} << 23) + b(1) * 65536 + b(3) * 256 + b(2);
}

bool SysStreamRecord::build(const QString& text, QByteArray* record, QString* error) {
  const QByteArray body = scramble(text);
  if (body.size() > kMaxBody) {
    if (error)
      *error = QStringLiteral("The text of %1 bytes is too long for a stream record (at most %2 bytes)")
                   .arg(body.size() - 1)
                   .arg(kMaxBody - 1);
    return false;
  }
  if (record) {
    record->clear();
    record->reserve(kHeaderSize + body.size());
    record->append(header(body.size()));
    record->append(body);
  }
  return true;
}

QByteArray SysStreamRecord::body(const QByteArray& bytes) {
  if (bytes.size() < kHeaderSize) return {};
  const qint64 length = headerLength(bytes.left(kHeaderSize));
  const qint64 available = bytes.size() - kHeaderSize;
  // A record cut short yields the bytes it has; bytes past the stated length are ignored.
  return bytes.mid(kHeaderSize, static_cast<qsizetype>(std::min(length, available)));
}

bool SysStreamRecord::read(const QByteArray& bytes, QString* text) { return unscramble(body(bytes), text); }

}  // namespace ky
