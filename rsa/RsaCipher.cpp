#include "RsaCipher.h"

#include <cerrno>
#include <gmp.h>
#include <memory>
#include <sys/random.h>
#include <vector>

#include "RsaText.h"

namespace ky::rsa {
namespace {

// An mpz_t that clears itself.
class Big {
 public:
  Big() { mpz_init(v); }
  ~Big() { mpz_clear(v); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  mpz_ptr get() { return v; }
  mpz_srcptr get() const { return v; }

 private:
  mpz_t v;
};

// Reads a binary-digit number; false outside the form.
bool readNumber(std::string_view text, Big& out, bool* negative = nullptr) {
  const std::string t = RSANormalize(text);
  if (!isBinaryNumber(t)) return false;
  if (negative) *negative = t[0] == '-';
  return mpz_set_str(out.get(), t.c_str() + 1, 2) == 0;
}

// The binary digits of a non-negative x, left-padded with zeros to width.
std::string digitsOf(const Big& x, std::size_t width = 0) {
  std::string s(mpz_sizeinbase(x.get(), 2) + 2, '\0');
  mpz_get_str(s.data(), 2, x.get());
  s.resize(std::char_traits<char>::length(s.c_str()));
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// The normalised binary-digit number of a non-negative x.
std::string positiveNumber(const Big& x) {
  std::string s(1, '+');
  s += digitsOf(x);
  return s;
}

// A byte of the secure source, uniform over [lo, 256) by drawing again below lo.
bool randomByteFrom(unsigned lo, unsigned char& out) {
  do {
    if (!secureRandom(&out, 1)) return false;
  } while (out < lo);
  return true;
}

constexpr std::size_t kMaxPad = 5;  // random bytes in front of the message: 0 to 5

// Binary digits of the cipher text of a padded text of plainLength bytes, pad bits included.
std::size_t cipherBits(std::size_t plainLength, std::size_t bitlen) {
  const std::size_t L = blockLength(bitlen);
  const std::size_t blocks = plainLength == 0 ? 0 : (plainLength + L - 1) / L;
  const std::size_t b = blocks * bitlen;
  return b + (8 - b % 8);
}

}  // namespace

bool secureRandom(void* buf, std::size_t size) {
  auto* p = static_cast<unsigned char*>(buf);
  while (size > 0) {
    const ssize_t n = getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string generatePrime(long size) {
  if (size <= 0 || static_cast<unsigned long>(size) * 32 + 1 >= kTextLimit) return {};
  const std::size_t bits = static_cast<std::size_t>(size) * 32;
  std::vector<unsigned char> bytes(bits / 8);
  Big candidate;
  for (;;) {
    if (!secureRandom(bytes.data(), bytes.size())) return {};
    bytes[0] |= 0x80;  // exactly `bits` digits
    mpz_import(candidate.get(), bytes.size(), 1, 1, 0, 0, bytes.data());
    if (mpz_probab_prime_p(candidate.get(), 25) != 0) break;
  }
  return positiveNumber(candidate);
}

std::string RSAModPow(std::string_view base, std::string_view exponent, std::string_view modulus) {
  Big b, x, m, r;
  if (!readNumber(base, b) || !readNumber(exponent, x) || !readNumber(modulus, m)) return {};
  mpz_abs(b.get(), b.get());
  mpz_abs(x.get(), x.get());
  mpz_abs(m.get(), m.get());
  if (mpz_sgn(m.get()) == 0) return {};
  mpz_powm(r.get(), b.get(), x.get(), m.get());
  return positiveNumber(r);
}

std::size_t blockLength(std::size_t bitlen) {
  const std::size_t L = bitlen == 0 ? 0 : (bitlen - 1) / 8;
  return L < 1 ? 1 : L;
}

std::size_t maxMessageLength(std::size_t bitlen) {
  if (bitlen == 0 || cipherBits(1 + kMaxPad, bitlen) >= kTextLimit) return 0;
  std::size_t lo = 0, hi = kTextLimit;  // lo fits, hi does not
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    (cipherBits(1 + kMaxPad + mid, bitlen) < kTextLimit ? lo : hi) = mid;
  }
  return lo;
}

std::string encryptMessage(std::string_view message, std::string_view e, std::string_view n) {
  Big exp, mod;
  if (!readNumber(e, exp) || !readNumber(n, mod)) return {};
  mpz_abs(exp.get(), exp.get());
  mpz_abs(mod.get(), mod.get());
  if (mpz_sgn(mod.get()) == 0) return {};
  const std::size_t bitlen = mpz_sizeinbase(mod.get(), 2);
  // The limit holds for every pad length, so that whether a message fits never
  // depends on the random draw.
  if (message.size() > maxMessageLength(bitlen) || message.find('\0') != std::string_view::npos) return {};

  // P: the pad length k as a digit, k random bytes from 32 to 255, the message.
  unsigned char draw = 0;
  do {
    if (!secureRandom(&draw, 1)) return {};
  } while (draw >= 252);  // 252 = 42 * 6: uniform over 0 to 5
  const std::size_t k = draw % 6;
  std::string plain(1, static_cast<char>('0' + k));
  for (std::size_t i = 0; i < k; ++i) {
    unsigned char b = 0;
    if (!randomByteFrom(32, b)) return {};
    plain += static_cast<char>(b);
  }
  plain.append(message);

  const std::size_t L = blockLength(bitlen);
  std::string bits;
  bits.reserve(cipherBits(plain.size(), bitlen));
  Big m, c;
  for (std::size_t at = 0; at < plain.size(); at += L) {
    const std::string_view block = std::string_view(plain).substr(at, L);
    mpz_import(m.get(), block.size(), 1, 1, 0, 0, block.data());
    mpz_powm(c.get(), m.get(), exp.get(), mod.get());
    bits += digitsOf(c, bitlen);
  }
  const std::size_t p = 8 - bits.size() % 8;
  unsigned char padBits = 0;
  if (!secureRandom(&padBits, 1)) return {};
  for (std::size_t i = 0; i < p; ++i) bits += ((padBits >> i) & 1) ? '1' : '0';
  return RSABitsToHex(bits);
}

std::string decryptMessage(std::string_view cipher, std::string_view d, std::string_view n) {
  if (cipher.size() * 4 >= kTextLimit) return {};
  Big exp, mod;
  if (!readNumber(d, exp) || !readNumber(n, mod)) return {};
  mpz_abs(exp.get(), exp.get());
  mpz_abs(mod.get(), mod.get());
  if (mpz_sgn(mod.get()) == 0) return {};
  const std::size_t bitlen = mpz_sizeinbase(mod.get(), 2);
  std::optional<std::string> bits = RSAHexToBits(cipher);
  if (!bits) return {};
  bits->resize(bits->size() - bits->size() % bitlen);

  std::string plain;
  Big c, m;
  std::vector<unsigned char> bytes;
  for (std::size_t at = 0; at < bits->size(); at += bitlen) {
    const std::string block = bits->substr(at, bitlen);
    mpz_set_str(c.get(), block.c_str(), 2);
    mpz_powm(m.get(), c.get(), exp.get(), mod.get());
    bytes.resize((mpz_sizeinbase(m.get(), 2) + 7) / 8);
    std::size_t count = 0;
    mpz_export(bytes.data(), &count, 1, 1, 0, 0, m.get());
    for (std::size_t i = 0; i < count; ++i)
      if (bytes[i] != 0) plain += static_cast<char>(bytes[i]);  // a zero byte would end the text
  }
  if (plain.empty()) return {};
  const int k = plain[0] - '0';
  if (k < 0 || k > static_cast<int>(kMaxPad) || static_cast<std::size_t>(k) + 1 > plain.size()) return {};
  return plain.substr(static_cast<std::size_t>(k) + 1);
}

}  // namespace ky::rsa
