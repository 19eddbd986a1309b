#include <gtest/gtest.h>

#include "RsaCipher.h"
#include "RsaText.h"

using namespace ky::rsa;

TEST(RsaText, Normalize) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", "+0"},       {"0", "+0"},   {"-0", "-0"},     {"+0001", "+1"}, {"1", "+1"},
               {"+000", "+0"},   {"0101", "+101"}, {"-0010", "-10"}, {"+1", "+1"},  {"-", "-0"},
               {"0000000", "+0"}, {"+100", "+100"}};
  for (const auto& c : cases) EXPECT_EQ(RSANormalize(c.in), c.out) << '"' << c.in << '"';
}

TEST(RsaText, Pad) {
  const struct {
    const char* in;
    std::size_t w;
    const char* out;
  } cases[] = {{"+101", 6, "+000101"}, {"+101", 2, "+101"}, {"+101", 3, "+101"},
               {"0011", 5, "+00011"},  {"-1", 3, "-001"},   {"", 4, "+0000"}};
  for (const auto& c : cases) EXPECT_EQ(RSAPad(c.in, c.w), c.out) << c.in << " to " << c.w;
}

TEST(RsaText, BytesAndBits) {
  EXPECT_EQ(RSABytesToBits(std::string("\x00\x01\xff\x80", 4)), "00000000000000011111111110000000");
  EXPECT_EQ(RSABytesToBits(""), "");

  const struct {
    const char* bits;
    std::string bytes;
  } cases[] = {
      {"010000010100", "A"},               // 12 digits: one byte, the last 4 dropped
      {"00000000", ""},                    // a zero byte is never appended
      {"0100000100000000010000100", "AB"},  // a zero byte in the middle is left out
      {"1111111110000000", "\xff\x80"},
      {"0101010", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RSABitsToBytes(c.bits), c.bytes) << c.bits;

  std::string all;
  for (int v = 1; v < 256; ++v) all += static_cast<char>(v);
  EXPECT_EQ(RSABitsToBytes(RSABytesToBits(all)), all);
}

TEST(RsaText, BitsAndHex) {
  const struct {
    const char* bits;
    const char* hex;
  } cases[] = {{"00011111", "1f"},
               {"0000000100100011010001010110011110001001101010111100110111101111", "0123456789abcdef"},
               {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(RSABitsToHex(c.bits), c.hex);
    EXPECT_EQ(RSAHexToBits(c.hex), std::optional<std::string>(c.bits));
  }
  EXPECT_EQ(RSABitsToHex("1111101"), "f");  // a short group at the end is dropped
  // Upper-case digits and other characters are not part of the form.
  for (const char* bad : {"1F", "0x1f", "g0", " 1"}) EXPECT_EQ(RSAHexToBits(bad), std::nullopt) << bad;
}

TEST(RsaText, ModPow) {
  const struct {
    const char* base;
    const char* exponent;
    const char* modulus;
    const char* result;
  } cases[] = {
      {"+11", "+10", "+101", "+100"},    // 3^2 mod 5 = 4
      {"-11", "+10", "+101", "+100"},    // the base's sign is dropped
      {"+11", "-10", "+101", "+100"},    // the exponent's sign is ignored
      {"11", "10", "-101", "+100"},      // the modulus's sign is dropped, no signs needed
      {"+11", "+0", "+101", "+1"},
      {"+111", "+1", "+1", "+0"},
      {"00011", "0010", "000101", "+100"},
      {"+11", "+10", "+0", ""},          // no modulus
      {"+12", "+10", "+101", ""},        // outside the form
  };
  for (const auto& c : cases)
    EXPECT_EQ(RSAModPow(c.base, c.exponent, c.modulus), c.result) << c.base << " " << c.exponent << " " << c.modulus;
}

TEST(RsaText, BlockLength) {
  const struct {
    std::size_t bitlen, bytes;
  } cases[] = {{400, 49}, {511, 63}, {512, 63}, {513, 64}, {17, 2}, {16, 1}, {9, 1}, {8, 1}, {1, 1}};
  for (const auto& c : cases) EXPECT_EQ(blockLength(c.bitlen), c.bytes) << c.bitlen;
}
