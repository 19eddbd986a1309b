/*
 * Makes RSA keys and encodes and decodes the cipher-text format with OpenSSL, sharing no
 * conversion code with the library. Encryption puts a digit and that many pad bytes before the
 * message, cuts the result into blocks, writes each encrypted block at the modulus's full width,
 * and adds pad bits before turning everything into hexadecimal. Decryption undoes these steps in
 * reverse order.
 */
#include "IndependentRsa.h"

#include <gtest/gtest.h>

#include <vector>

namespace ky::test {
namespace {

struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};

// prefix followed by the binary digits of b, exactly width of them (b must fit).
// The digits are appended to the prefix rather than the prefix put in front with
// operator+, which GCC 12 at -O3 reports as an overlapping copy (a false -Wrestrict).
std::string bitsOf(const BIGNUM* b, int width, std::string s = {}) {
  s.reserve(s.size() + static_cast<std::size_t>(width > 0 ? width : 0));
  // Counting down from width - 1 keeps leading zeros: 5 at width 8 gives "00000101". Decryption
  // depends on this, since it cuts the cipher text at fixed steps.
  for (int i = width - 1; i >= 0; --i) s += BN_is_bit_set(b, i) ? '1' : '0';
  return s;
}

}  // namespace

Bn newBn() { return Bn(BN_new()); }

std::string bnToDigits(const BIGNUM* b) {
  // Zero has no significant bits, so the general path would return a lone sign.
  if (BN_is_zero(b)) return "+0";
  return bitsOf(b, BN_num_bits(b), "+");
}

Bn digitsToBn(const std::string& digits) {
  Bn b = newBn();
  BN_zero(b.get());
  for (char c : digits) {
    // Skips the sign and anything else that is not a digit; "+101" then builds up 1, 2, 5.
    if (c != '0' && c != '1') continue;
    BN_lshift1(b.get(), b.get());
    if (c == '1') BN_add_word(b.get(), 1);
  }
  return b;
}

RsaKey makeKey(int bits, unsigned long e) {
  std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  Bn p = newBn(), q = newBn(), n = newBn(), p1 = newBn(), q1 = newBn(), phi = newBn(), eb = newBn(), d = newBn();
  BN_set_word(eb.get(), e);
  for (;;) {
    const int pbits = (bits + 1) / 2;
    EXPECT_EQ(BN_generate_prime_ex2(p.get(), pbits, 0, nullptr, nullptr, nullptr, ctx.get()), 1);
    EXPECT_EQ(BN_generate_prime_ex2(q.get(), bits - pbits, 0, nullptr, nullptr, nullptr, ctx.get()), 1);
    BN_mul(n.get(), p.get(), q.get(), ctx.get());
    // The product of two primes can have one digit fewer than their lengths add up to, and equal
    // primes would make the phi computed below wrong, so both cases draw again.
    if (BN_num_bits(n.get()) != bits || BN_cmp(p.get(), q.get()) == 0) continue;
    BN_sub(p1.get(), p.get(), BN_value_one());
    BN_sub(q1.get(), q.get(), BN_value_one());
    BN_mul(phi.get(), p1.get(), q1.get(), ctx.get());
    // There is no inverse when e shares a factor with phi; the loop then starts over with new
    // primes.
    if (BN_mod_inverse(d.get(), eb.get(), phi.get(), ctx.get())) break;
  }
  return RsaKey{bnToDigits(n.get()), bnToDigits(eb.get()), bnToDigits(d.get()), static_cast<std::size_t>(bits)};
}

std::string referenceEncrypt(const std::string& message, const RsaKey& key, std::mt19937& rng) {
  std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  const int bitlen = static_cast<int>(key.bits);
  // From 9 digits up, L whole bytes stay below the modulus: 400 digits give 49 bytes, or 392 bits.
  // A block at or above n would not decrypt to itself.
  const std::size_t L = std::max(1, (bitlen - 1) / 8);
  const int k = std::uniform_int_distribution<int>(0, 5)(rng);
  std::string plain(1, static_cast<char>('0' + k));
  // Pad bytes start at 32, so they never add a zero byte, which decryption could lose at the head
  // of a block.
  for (int i = 0; i < k; ++i) plain += static_cast<char>(std::uniform_int_distribution<int>(32, 255)(rng));
  plain += message;

  Bn n = digitsToBn(key.n), e = digitsToBn(key.e), m = newBn(), c = newBn();
  std::string bits;
  for (std::size_t at = 0; at < plain.size(); at += L) {
    const std::string block = plain.substr(at, L);
    BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()), m.get());
    BN_mod_exp(c.get(), m.get(), e.get(), n.get(), ctx.get());
    bits += bitsOf(c.get(), bitlen);
  }
  // Gives 1 to 8 bits, never none: 400 digits get 8, 511 get 1. The total is then whole bytes, so
  // the groups of 4 below come out even.
  const std::size_t pad = 8 - bits.size() % 8;
  for (std::size_t i = 0; i < pad; ++i) bits += (rng() & 1) ? '1' : '0';
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) hex += "0123456789abcdef"[std::stoi(bits.substr(i, 4), nullptr, 2)];
  return hex;
}

std::string referenceDecrypt(const std::string& cipher, const RsaKey& key) {
  std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  std::string bits;
  for (char h : cipher) {
    const int v = std::stoi(std::string(1, h), nullptr, 16);
    for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
  }
  // Removes the pad bits, for example 408 % 400 = 8. This relies on a modulus of more than 8
  // digits, or the pad could pass for a block.
  bits.resize(bits.size() - bits.size() % key.bits);
  Bn n = digitsToBn(key.n), d = digitsToBn(key.d), m = newBn();
  std::string plain;
  for (std::size_t at = 0; at < bits.size(); at += key.bits) {
    Bn c = digitsToBn(bits.substr(at, key.bits));
    BN_mod_exp(m.get(), c.get(), d.get(), n.get(), ctx.get());
    // The size follows from the value, so a short last block comes back without filler. A zero
    // byte at the start of a block would vanish here.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(m.get())));
    BN_bn2bin(m.get(), bytes.data());
    plain.append(bytes.begin(), bytes.end());
  }
  if (plain.empty()) return {};
  // The first character tells how many pad bytes follow it: "2abhi" gives k = 2, and the message
  // "hi" starts at index 3.
  const std::size_t k = static_cast<std::size_t>(plain[0] - '0');
  return k + 1 <= plain.size() ? plain.substr(k + 1) : std::string();
}

}  // namespace ky::test
