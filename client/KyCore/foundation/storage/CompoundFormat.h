#pragma once

#include <QtGlobal>

namespace ky::cfb {

// The compound-file format's fixed numbers and its little-endian fields, shared by the
// files of CompoundFileImpl.

inline constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr int kHeaderDifat = 109;
inline constexpr quint64 kMaxV3Stream = 0x80000000ull;  // the format's limit for 512-byte sectors
inline constexpr quint64 kMaxSectors = 0x7FFFFFF0ull;   // far below the special sector numbers
inline constexpr quint32 kMiniShift = 6;
inline constexpr quint32 kMiniSize = 64;

inline quint16 get16(const char* p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }
inline quint32 get32(const char* p) {
  return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
         (quint32(quint8(p[3])) << 24);
}
inline quint64 get64(const char* p) { return quint64(get32(p)) | (quint64(get32(p + 4)) << 32); }
inline void put16(char* p, quint16 v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}
inline void put32(char* p, quint32 v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
inline void put64(char* p, quint64 v) {
  put32(p, quint32(v));
  put32(p + 4, quint32(v >> 32));
}

// Without overflow: a version 4 file may hold any 64-bit size.
inline quint64 ceilDiv(quint64 a, quint64 b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace ky::cfb
