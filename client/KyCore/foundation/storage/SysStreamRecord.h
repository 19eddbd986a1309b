#pragma once

#include <QByteArray>
#include <QString>

namespace ky {

// The byte form in which compound-file and memory storages keep a stream's text:
//
//   byte 0   0x08 (marker bit 3; high part of the length, 0 for every body we write)
//   byte 1   bits 16..23 of L
//   byte 2   bits 0..7 of L
//   byte 3   bits 8..15 of L
//   4..      the body: the text in Windows-1252, every byte XORed with the storage
//            key (byte i with key byte i mod 12), followed by one "="
//
// L counts the body's bytes including the "=". The reader takes L as
// H * 2^23 + byte1 * 2^16 + byte3 * 2^8 + byte2, where H comes from byte 0 (less 8
// when above 7; bits 0-2 stay, bits 4-7 become bits 3-6). Because byte 1 already
// carries bit 23, bodies of 2^23 bytes or more have no unambiguous header: the
// writer refuses them.
class SysStreamRecord {
 public:
  static constexpr int kHeaderSize = 4;
  // The longest body (text bytes plus the "=") a record can carry.
  static constexpr qint64 kMaxBody = (qint64{1} << 23) - 1;

  // The single-byte form of text scrambled with the key in force, followed by "=".
  static QByteArray scramble(const QString& text);
  // Drops the body's last byte, whatever it is, and unscrambles the rest.
  // An empty body cannot be unscrambled: false.
  static bool unscramble(const QByteArray& body, QString* text);

  // The 4 header bytes for a body of `bodyLength` bytes (below 2^23).
  static QByteArray header(qint64 bodyLength);
  // The body length that a header states, by the reading rule above.
  static qint64 headerLength(const QByteArray& header);

  // Header and body of text; false with a message in *error when the body would be
  // 2^23 bytes or longer.
  static bool build(const QString& text, QByteArray* record, QString* error);
  // The body that the record `bytes` holds: the L bytes after the header, or the rest
  // of the bytes when L reaches past their end; empty when there is no header.
  static QByteArray body(const QByteArray& bytes);

  // The text of a whole record (body, then unscramble); false when it has no body.
  static bool read(const QByteArray& bytes, QString* text);
};

}  // namespace ky
