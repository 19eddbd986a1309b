#pragma once

#include <QByteArray>
#include <QString>

namespace ky {

// The two compressions of the web service's exchange, both through zlib:
// - a large command goes as a zlib stream (RFC 1950) encoded in Base64, announced
//   with the header lines the service expects (which name gzip);
// - a compressed answer is a gzip member (RFC 1952), inflated here with its CRC-32
//   and length checked.
class RemoteCompression {
 public:
  RemoteCompression() = delete;

  // Answers larger than this after inflating are refused.
  static constexpr qint64 kMaxInflatedAnswer = qint64(64) * 1024 * 1024;

  // zlib `compress` of the bytes into a buffer of len + len * 0.01 + 12 bytes, then
  // Base64 (RFC 4648 alphabet, "=" padding, no line breaks). False (out untouched)
  // when zlib does not give 0.
  static bool compressCommand(const QByteArray& bytes, QByteArray& base64Out);

  // Inflates one gzip member. False with a reason when the data does not inflate,
  // fails its CRC-32 or length check, is followed by further bytes, or inflates to
  // more than `cap` bytes.
  static bool inflateGzip(const QByteArray& body, QByteArray& out, QString& reason, qint64 cap = kMaxInflatedAnswer);
};

}  // namespace ky
