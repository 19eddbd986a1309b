/*
 * Converts between the library's text forms: signed binary-digit numbers, bit strings, bytes and
 * hexadecimal. The functions build new strings and share no state. RSAPad starts from
 * RSANormalize's result, so leading zeros never count towards its width, while isBinaryNumber and
 * digitCount expect text that is already normalised.
 */
#include "RsaText.h"

namespace ky::rsa {

std::string RSANormalize(std::string_view t) {
  if (t.empty()) return "+0";
  std::string r;
  r.reserve(t.size() + 1);
  if (t.front() != '+' && t.front() != '-') r += '+';
  r.append(t);
  // The scan stops short of the last character so that one digit survives: for "+000" zeros
  // reaches 2, and erasing those leaves "+0".
  std::size_t zeros = 0;
  while (1 + zeros < r.size() - 1 && r[1 + zeros] == '0') ++zeros;
  r.erase(1, zeros);
  if (r.size() == 1) r += '0';  // a lone sign reads as zero
  return r;
}

std::string RSAPad(std::string_view t, std::size_t w) {
  std::string x = RSANormalize(t);
  const std::size_t digits = x.size() - 1;
  // Index 1 is just behind the sign, so "-1" padded to 3 digits becomes "-001".
  if (w > digits) x.insert(1, w - digits, '0');
  return x;
}

bool isBinaryNumber(std::string_view normalised) {
  if (normalised.size() < 2 || (normalised[0] != '+' && normalised[0] != '-')) return false;
  return normalised.find_first_not_of("01", 1) == std::string_view::npos;
}

std::size_t digitCount(std::string_view normalised) { return normalised.empty() ? 0 : normalised.size() - 1; }

std::string RSABytesToBits(std::string_view bytes) {
  std::string bits;
  bits.reserve(bytes.size() * 8);
  for (unsigned char v : bytes)
    for (int b = 7; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
  return bits;
}

std::string RSABitsToBytes(std::string_view bits) {
  std::string bytes;
  bytes.reserve(bits.size() / 8);
  for (std::size_t i = 0; i + 8 <= bits.size(); i += 8) {
    unsigned v = 0;
    // Shifts in one digit at a time, so "01000001" gives 65. A character other than '1' counts as
    // 0 and raises no error.
    for (std::size_t j = 0; j < 8; ++j) v = v * 2 + (bits[i + j] == '1' ? 1 : 0);
    if (v != 0) bytes += static_cast<char>(v);
  }
  return bytes;
}

std::string RSABitsToHex(std::string_view bits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bits.size() / 4);
  for (std::size_t i = 0; i + 4 <= bits.size(); i += 4) {
    unsigned v = 0;
    for (std::size_t j = 0; j < 4; ++j) v = v * 2 + (bits[i + j] == '1' ? 1 : 0);
    hex += kDigits[v];
  }
  return hex;
}

std::optional<std::string> RSAHexToBits(std::string_view hex) {
  std::string bits;
  bits.reserve(hex.size() * 4);
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else return std::nullopt;
    for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
  }
  return bits;
}

}  // namespace ky::rsa
