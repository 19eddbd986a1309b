#pragma once

#include <openssl/bn.h>

#include <memory>
#include <random>
#include <string>

// RSA keys and the library's cipher-text format done with OpenSSL's big numbers,
// written from the format alone: the check the library is measured against.
namespace ky::test {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn newBn();
// Binary-digit text ("+" and digits) of a non-negative b.
std::string bnToDigits(const BIGNUM* b);
// b from a binary-digit text (optional sign, digits); the sign is dropped.
Bn digitsToBn(const std::string& digits);

struct RsaKey {
  std::string n, e, d;  // binary-digit texts
  std::size_t bits = 0;
};

// A key whose modulus has exactly `bits` binary digits and public exponent e.
RsaKey makeKey(int bits, unsigned long e);

// The cipher text of message under (e, n) in the library's format, with pad drawn from rng.
std::string referenceEncrypt(const std::string& message, const RsaKey& key, std::mt19937& rng);
// The message of a cipher text in the library's format, under (d, n).
std::string referenceDecrypt(const std::string& cipher, const RsaKey& key);

}  // namespace ky::test
