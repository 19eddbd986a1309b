/*
 * Checks encryption and decryption through the exported functions against a second implementation
 * built on OpenSSL. The encrypt and decrypt helpers turn the exports' buffer interface into
 * strings, and the fixture makes four keys before the first test, which the tests then share
 * without changing them. The main test crosses the two implementations in both directions; the
 * others cover special byte values, unnormalised key texts, the random pad, the length limit and
 * refused input.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "IndependentRsa.h"
#include "RsaCipher.h"
#include "winkycli.h"

using ky::test::RsaKey;

namespace {

constexpr std::size_t kBuffer = 16384;

std::string encrypt(const std::string& message, const std::string& e, const std::string& n) {
  // The buffer starts without a zero byte, so the returned string ends where the library put its
  // ending zero.
  std::vector<char> out(kBuffer, 'x');
  RSAEncryptMessage(out.data(), message.c_str(), e.c_str(), n.c_str());
  return out.data();
}

std::string decrypt(const std::string& cipher, const std::string& d, const std::string& n) {
  std::vector<char> out(kBuffer, 'x');
  RSADecryptMessage(out.data(), cipher.c_str(), d.c_str(), n.c_str());
  return out.data();
}

std::string randomMessage(std::mt19937& rng, std::size_t length) {
  std::string m(length, ' ');
  // Values start at 1 because the message travels as a zero-ended text, and a zero byte would cut
  // it short. The distribution draws int since the standard does not allow it a char type.
  for (char& c : m) c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(rng));
  return m;
}

// The longest message that fits whatever the pad length, worked out from the format:
// at most 6 bytes before the message, every text below 16384 characters.
std::size_t longestMessage(std::size_t bitlen) {
  const std::size_t L = std::max<std::size_t>(1, (bitlen - 1) / 8);
  std::size_t blocks = 0;
  while (true) {
    // A whole byte of pad is added even when the blocks already end on a byte. With 511 digits, 32
    // blocks make 16352, which is divisible by 8, so the text has 16360 digits and fits; a 33rd
    // block would pass the limit.
    const std::size_t b = (blocks + 1) * bitlen;
    if (b + (8 - b % 8) >= kBuffer) break;
    ++blocks;
  }
  return blocks * L - 6;
}

// A key text without its sign, after `zeros` leading zeros. Appended rather than
// joined with operator+, which GCC 12 at -O3 reports as an overlapping copy (a false
// -Wrestrict).
std::string bareDigits(const std::string& key, std::size_t zeros) { return std::string(zeros, '0').append(key, 1); }

class CipherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys = new std::map<int, RsaKey>;
    // 511 is not a multiple of 8, so its cipher blocks do not line up with whole bytes, while 24
    // gives blocks of just 2 bytes and therefore very many of them.
    for (int bits : {24, 400, 511, 512}) (*keys)[bits] = ky::test::makeKey(bits, bits == 400 ? 257 : 65537);
  }
  static void TearDownTestSuite() {
    delete keys;
    keys = nullptr;
  }
  static const RsaKey& key(int bits) { return keys->at(bits); }

  static std::map<int, RsaKey>* keys;
};
std::map<int, RsaKey>* CipherTest::keys = nullptr;

}  // namespace

TEST_F(CipherTest, MatchesAnIndependentImplementation) {
  // The fixed seed repeats the same lengths, messages and reference pads on every run; the keys
  // are still generated afresh.
  std::mt19937 rng(20240601);
  for (int bits : {400, 511, 512, 24}) {
    const RsaKey& k = key(bits);
    const std::size_t longest = longestMessage(k.bits);
    std::vector<std::size_t> lengths = {0, 1, 499, longest};
    while (lengths.size() < 90) lengths.push_back(std::uniform_int_distribution<std::size_t>(0, longest)(rng));
    for (std::size_t len : lengths) {
      SCOPED_TRACE(testing::Message() << bits << "-digit modulus, message of " << len);
      const std::string message = randomMessage(rng, len);

      const std::string ours = encrypt(message, k.e, k.n);
      ASSERT_FALSE(ours.empty());
      // Crossing the two implementations catches a mistake that encrypt and decrypt share, which
      // the plain round trip below would not show.
      EXPECT_EQ(ky::test::referenceDecrypt(ours, k), message);
      EXPECT_EQ(decrypt(ours, k.d, k.n), message);

      const std::string theirs = ky::test::referenceEncrypt(message, k, rng);
      EXPECT_EQ(decrypt(theirs, k.d, k.n), message);

      // Blocks of exactly bitlen digits, then 1 to 8 pad bits up to a whole byte.
      const std::size_t cipherBits = ours.size() * 4;
      EXPECT_EQ(cipherBits % 8, 0u);
      const std::size_t L = ky::rsa::blockLength(k.bits);
      // The pad is shorter than any modulus used here, so the division drops it: one 400-digit
      // block with 8 pad digits gives 407 / 400 = 1.
      const std::size_t blocks = (cipherBits - 1) / k.bits;
      // The message is preceded by 1 to 6 bytes, and both bounds round up to whole blocks. A
      // 48-byte message under the 400-digit key, with L = 49, may take 1 block or 2.
      EXPECT_GE(blocks, (1 + len + L - 1) / L);
      EXPECT_LE(blocks, (6 + len + L - 1) / L);
      const std::size_t pad = cipherBits - blocks * k.bits;
      EXPECT_GE(pad, 1u);
      EXPECT_LE(pad, 8u);
    }
  }
}

TEST_F(CipherTest, EveryByteValueAndTheEmptyMessageRoundTrip) {
  std::string all;
  for (int v = 255; v >= 1; --v) all += static_cast<char>(v);
  for (int bits : {400, 512, 24}) {
    const RsaKey& k = key(bits);
    for (const std::string& m : {all, std::string(), std::string("x"), std::string(200, '\x80')}) {
      const std::string c = encrypt(m, k.e, k.n);
      ASSERT_FALSE(c.empty());
      EXPECT_EQ(decrypt(c, k.d, k.n), m) << bits;
    }
  }
}

TEST_F(CipherTest, KeyTextsNeedNoSignOrNormalForm) {
  const RsaKey& k = key(400);
  const std::string bareN = bareDigits(k.n, 3);
  const std::string bareE = bareDigits(k.e, 1);
  // Encrypting with the bare key texts and decrypting with the signed ones, then the other way
  // round, shows that leading zeros do not count towards the block size.
  const std::string c = encrypt("hello", bareE, bareN);
  EXPECT_EQ(decrypt(c, k.d, k.n), "hello");
  EXPECT_EQ(decrypt(encrypt("hello", k.e, k.n), bareDigits(k.d, 2), bareN), "hello");
}

TEST_F(CipherTest, PadIsRandom) {
  const RsaKey& k = key(400);
  std::set<std::string> seen;
  for (int i = 0; i < 30; ++i) seen.insert(encrypt("same message", k.e, k.n));
  // RSA itself maps equal blocks to equal results, so the variety has to come from the pad. The
  // bound is well under 30 because some pads may repeat.
  EXPECT_GT(seen.size(), 10u);
}

TEST_F(CipherTest, MessagesPastTheLimitGiveTheEmptyText) {
  // The 512-digit key takes less than the 511-digit one although both use 63-byte blocks: 32
  // blocks of 512 digits already reach 16384, so 31 fit, and 31 * 63 - 6 = 1947 against 32 * 63 -
  // 6 = 2010.
  const struct {
    int bits;
    std::size_t longest;
  } cases[] = {{400, 1954}, {511, 2010}, {512, 1947}};
  for (const auto& c : cases) {
    const RsaKey& k = key(c.bits);
    EXPECT_EQ(ky::rsa::maxMessageLength(k.bits), c.longest);
    const std::string fits(c.longest, 'a');
    const std::string cipher = encrypt(fits, k.e, k.n);
    ASSERT_FALSE(cipher.empty()) << c.bits;
    EXPECT_LT(cipher.size() * 4, kBuffer);
    EXPECT_EQ(decrypt(cipher, k.d, k.n), fits);
    EXPECT_EQ(encrypt(fits + "a", k.e, k.n), "") << c.bits;
    // This message has no end within the first 16384 characters, so the export refuses it while
    // reading its inputs, before any encryption.
    EXPECT_EQ(encrypt(std::string(kBuffer + 10, 'a'), k.e, k.n), "");
  }
}

TEST_F(CipherTest, BadInputGivesTheEmptyText) {
  const RsaKey& k = key(400);
  const std::string good = encrypt("abc", k.e, k.n);
  // The case of 4096 hexadecimal digits stands for 16384 binary digits, which is exactly the first
  // length that is refused.
  const struct {
    const char* what;
    std::string cipher, d, n;
  } decryptCases[] = {
      {"upper-case digits", "ABCDEF", k.d, k.n},
      {"other characters", good.substr(0, 10) + "z" + good.substr(11), k.d, k.n},
      {"zero modulus", good, k.d, "+0"},
      {"modulus outside the form", good, k.d, "+1021"},
      {"working text past the limit", std::string(4096, 'a'), k.d, k.n},
      {"empty cipher text", "", k.d, k.n},
  };
  for (const auto& c : decryptCases) EXPECT_EQ(decrypt(c.cipher, c.d, c.n), "") << c.what;

  EXPECT_EQ(encrypt("abc", k.e, "+0"), "");
  EXPECT_EQ(encrypt("abc", "+1x1", k.n), "");
  // A modulus text of 16384 characters is one longer than the export accepts as input.
  EXPECT_EQ(encrypt("abc", k.e, std::string(kBuffer, '1')), "");

  // Nothing is written past the ending zero, and missing texts are refused.
  std::vector<char> out(kBuffer, 'x');
  // The export ends the buffer before it looks at its inputs, so a refused call changes the first
  // byte and no other.
  RSAEncryptMessage(out.data(), nullptr, k.e.c_str(), k.n.c_str());
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], 'x');
  // Overwritten so that the zero checked next must come from the decrypt call.
  out[0] = 'x';
  RSADecryptMessage(out.data(), good.c_str(), nullptr, k.n.c_str());
  EXPECT_EQ(out[0], '\0');
  RSAEncryptMessage(nullptr, "abc", k.e.c_str(), k.n.c_str());  // no buffer: nothing happens

  // A cipher text of another key or a working text just below the limit: some text,
  // meaningless, and no fault.
  const RsaKey& other = key(512);
  EXPECT_NE(decrypt(good, other.d, other.n), "abc");
  // 4095 hexadecimal digits make 16380 binary digits, four below the limit, so this input is
  // really decrypted.
  EXPECT_LT(decrypt(std::string(4095, 'f'), k.d, k.n).size(), 4095u * 4 / 8);
}
