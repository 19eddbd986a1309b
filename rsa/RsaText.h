#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text forms that cross the library's exports: binary-digit numbers (a sign,
// then binary digits, most significant first), bit strings (8 digits per byte)
// and lowercase hexadecimal.
namespace ky::rsa {

// Every text the library builds stays below this many characters.
inline constexpr std::size_t kTextLimit = 16384;

// The normalised number: a sign ("+" when missing), no leading zeros (one digit
// stays); the empty text is "+0" and a "-0" keeps its sign.
std::string RSANormalize(std::string_view t);
// t normalised, with zeros after the sign until it has w digits (a longer number
// is returned as it is).
std::string RSAPad(std::string_view t, std::size_t w);
// True when t (normalised) is a sign followed by binary digits only.
bool isBinaryNumber(std::string_view normalised);
// The number of binary digits of a normalised number (its length less the sign).
std::size_t digitCount(std::string_view normalised);

// 8 binary digits per byte, most significant bit first.
std::string RSABytesToBits(std::string_view bytes);
// One byte per full group of 8 digits; digits left over at the end are dropped,
// and so is any byte of value 0 (a zero byte would end the text).
std::string RSABitsToBytes(std::string_view bits);
// One lowercase hexadecimal digit per group of 4 binary digits; a shorter group
// left over at the end is dropped.
std::string RSABitsToHex(std::string_view bits);
// 4 binary digits per hexadecimal digit "0" to "9", "a" to "f"; nothing for any
// other character.
std::optional<std::string> RSAHexToBits(std::string_view hex);

}  // namespace ky::rsa
