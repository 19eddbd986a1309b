#include "foundation/base/Win1252.h"

namespace ky {
namespace {

// Unicode of the bytes 0x80 to 0x9F; 0 marks the five bytes that have no character
// (they map to the C1 control of the same number, as Windows does when decoding).
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int byteOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] == 0) return c;  // the five undefined bytes round-trip
  return -1;
}

}  // namespace

QByteArray toWin1252(const QString& text, bool* lost) {
  // Plain ASCII, by far the most common text, is its own single-byte form.
  const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
  char16_t seen = 0;
  for (qsizetype i = 0; i < text.size(); ++i) seen |= u[i];
  if (seen < 0x80) {
    QByteArray ascii(text.size(), Qt::Uninitialized);
    char* p = ascii.data();
    for (qsizetype i = 0; i < text.size(); ++i) p[i] = static_cast<char>(u[i]);
    if (lost) *lost = false;
    return ascii;
  }
  QByteArray out;
  out.reserve(text.size());
  bool anyLost = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    int b = c < 0x80 ? c : byteOf(c);
    if (b < 0) {
      b = '?';
      anyLost = true;
      // A character outside the basic plane is one "?", not two.
      if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) ++i;
    }
    out.append(static_cast<char>(b));
  }
  if (lost) *lost = anyLost;
  return out;
}

QString fromWin1252(const char* data, qsizetype size) {
  unsigned char seen = 0;
  for (qsizetype i = 0; i < size; ++i) seen |= static_cast<unsigned char>(data[i]);
  if (seen < 0x80) return QString::fromLatin1(data, size);  // ASCII: Qt's fast conversion
  QString out(size, Qt::Uninitialized);
  QChar* q = out.data();
  for (qsizetype i = 0; i < size; ++i) {
    const unsigned char b = static_cast<unsigned char>(data[i]);
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) q[i] = QChar(kHigh[b - 0x80]);
    else q[i] = QChar(b);
  }
  return out;
}

QString fromWin1252(const QByteArray& bytes) { return fromWin1252(bytes.constData(), bytes.size()); }

bool fitsWin1252(const QString& text) {
  for (QChar c : text)
    if (byteOf(c.unicode()) < 0) return false;
  return true;
}

}  // namespace ky
