/*
 * Converts between text and the stored record. Writing goes through appendBody, which encodes,
 * scrambles and closes the body, and build then puts the header in front; reading takes the length
 * from the header, cuts out the body and unscrambles it. XOR undoes itself, so both directions
 * share xorWithKey and depend on the same key being in force.
 */
#include "foundation/storage/SysStreamRecord.h"

#include "foundation/storage/StorageScrambleKey.h"
#include "foundation/base/Win1252.h"

#include <utility>

namespace ky {
namespace {

// XORs the bytes with the key in force, which is always StorageScrambleKey::kLength
// letters (the setting refuses anything else).
void xorWithKey(char* p, qsizetype size) {
  const QByteArray key = StorageScrambleKey::value();
  constexpr qsizetype n = StorageScrambleKey::kLength;
  Q_ASSERT(key.size() == n);
  if (size <= 0) return;
  // The key repeated 16 times: a block that is a whole number of keys and of 16-byte
  // steps, so the loop below runs in wide steps.
  constexpr qsizetype len = 16 * n;
  char block[len];
  for (qsizetype j = 0; j < len; ++j) block[j] = key[j % n];
  qsizetype i = 0;
  for (; i + len <= size; i += len)
    for (qsizetype j = 0; j < len; ++j) p[i + j] = static_cast<char>(p[i + j] ^ block[j]);
  // i is a multiple of 192 here and so of the key's 12, which lets the rest start again at key
  // letter 0: 200 bytes are one block and then 8 bytes with letters 0 to 7.
  for (qsizetype j = 0; i + j < size; ++j) p[i + j] = static_cast<char>(p[i + j] ^ block[j]);
}

// Appends the scrambled single-byte form of text and the closing "=" to out.
void appendBody(QByteArray& out, const QString& text) {
  // Key letter 0 belongs to the first text byte, so bytes already in out, such as build's 4 header
  // bytes, are skipped.
  const qsizetype start = out.size();
  out.append(toWin1252(text));
  xorWithKey(out.data() + start, out.size() - start);
  out.append('=');
}

}  // namespace

QByteArray SysStreamRecord::scramble(const QString& text) {
  QByteArray body;
  body.reserve(text.size() + 1);
  appendBody(body, text);
  return body;
}

bool SysStreamRecord::unscramble(const QByteArray& body, QString* text) {
  if (body.isEmpty()) return false;
  // A body of just "=" passes and gives an empty text, so a stored empty text differs from a
  // missing body.
  QByteArray bytes = body.left(body.size() - 1);
  xorWithKey(bytes.data(), bytes.size());
  if (text) {
    *text = fromWin1252(bytes);
  }
  return true;
}

QByteArray SysStreamRecord::header(qint64 bodyLength) {
  QByteArray h(kHeaderSize, '\0');
  h[0] = static_cast<char>(0x08);
  // A length of 5001 is 0x1389 and gives 08 00 89 13: the low byte comes before the middle one.
  h[1] = static_cast<char>((bodyLength >> 16) & 0xFF);
  h[2] = static_cast<char>(bodyLength & 0xFF);
  h[3] = static_cast<char>((bodyLength >> 8) & 0xFF);
  return h;
}

qint64 SysStreamRecord::headerLength(const QByteArray& header) {
  if (header.size() < kHeaderSize) return 0;
  int c = static_cast<unsigned char>(header[0]);
  if (c > 7) c -= 8;
  // A byte 0 of 0x19 has become 0x11 and gives 1 + 8 = 9; the usual 0x08 gives 0.
  const qint64 high = (c & 0x0F) + (c & 0xF0) / 2;
  const auto b = [&header](int i) { return static_cast<qint64>(static_cast<unsigned char>(header[i])); };
  return high * (qint64{1} << 23) + b(1) * 65536 + b(3) * 256 + b(2);
}

bool SysStreamRecord::build(const QString& text, QByteArray* record, QString* error) {
  QByteArray out;
  out.reserve(kHeaderSize + text.size() + 1);
  // Room for the header, filled in below once the encoded length is known.
  out.resize(kHeaderSize);
  appendBody(out, text);
  const qint64 length = out.size() - kHeaderSize;
  if (length > kMaxBody) {
    if (error)
      *error = QStringLiteral("The text of %1 bytes is too long for a stream record (at most %2 bytes)")
                   .arg(length - 1)
                   .arg(kMaxBody - 1);
    return false;
  }
  const QByteArray h = header(length);
  std::copy(h.constBegin(), h.constEnd(), out.begin());
  if (record) *record = std::move(out);
  return true;
}

QByteArray SysStreamRecord::body(const QByteArray& bytes) {
  if (bytes.size() < kHeaderSize) return {};
  const qint64 length = headerLength(bytes.left(kHeaderSize));
  const qint64 available = bytes.size() - kHeaderSize;
  return bytes.mid(kHeaderSize, static_cast<qsizetype>(std::min(length, available)));
}

bool SysStreamRecord::read(const QByteArray& bytes, QString* text) { return unscramble(body(bytes), text); }

}  // namespace ky
