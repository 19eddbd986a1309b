/*
 * Packs commands for sending and unpacks gzip answers, as two independent static calls on zlib.
 * Both hand their result back through a reference argument and tell failure by the return value.
 */
#include "service/RemoteCompression.h"

#include <zlib.h>
#include <cmath>

namespace ky {

bool RemoteCompression::compressCommand(const QByteArray& bytes, QByteArray& base64Out) {
  const double len = double(bytes.size());
  // For 1000 bytes this gives 1000 + 10 + 12 = 1022. The variable goes in as the room available
  // and comes back as the length used, to which the buffer is then cut.
  uLongf size = uLongf(std::lround(len + len * 0.01 + 12));
  QByteArray buffer(qsizetype(size), '\0');
  const int rc = ::compress(reinterpret_cast<Bytef*>(buffer.data()), &size,
                            reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()));
  if (rc != Z_OK) return false;
  buffer.truncate(qsizetype(size));
  base64Out = buffer.toBase64();
  return true;
}

bool RemoteCompression::inflateGzip(const QByteArray& body, QByteArray& out, QString& reason, qint64 cap) {
  out.clear();
  z_stream zs{};
  // 16 + MAX_WBITS: a gzip wrapper, whose CRC-32 and length zlib checks at the end.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
    reason = QStringLiteral("the decompressor could not be set up");
    return false;
  }
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
  zs.avail_in = uInt(body.size());
  constexpr qsizetype kChunk = 256 * 1024;
  int rc = Z_OK;
  while (rc == Z_OK) {
    const qsizetype done = out.size();
    // Tested before growing, so out can pass cap by one chunk at most, however far the data would
    // expand.
    if (done > cap) break;
    out.resize(done + kChunk);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + done);
    zs.avail_out = uInt(kChunk);
    rc = ::inflate(&zs, Z_NO_FLUSH);
    // Cuts off the part of the chunk inflate left unused; the next round appends at out.size(), so
    // a gap would otherwise stay in the data.
    out.resize(done + kChunk - qsizetype(zs.avail_out));
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // the data ended early
  }
  const qsizetype leftOver = qsizetype(zs.avail_in);
  const QString zlibMessage = QString::fromLatin1(zs.msg ? zs.msg : "");
  inflateEnd(&zs);
  // Comes before the test for success, so a complete stream that is too large is refused as well.
  if (out.size() > cap) {
    reason = QStringLiteral("the answer inflates to more than %1 bytes").arg(cap);
  } else if (rc == Z_STREAM_END && leftOver == 0) {
    return true;
  } else if (rc == Z_STREAM_END) {
    reason = QStringLiteral("%1 bytes follow the compressed data").arg(leftOver);
  } else if (rc == Z_DATA_ERROR) {
    reason = QStringLiteral("the data is damaged or fails its check (%1)").arg(zlibMessage);
  } else {
    reason = QStringLiteral("the compressed data ends early");
  }
  out.clear();
  return false;
}

}  // namespace ky
