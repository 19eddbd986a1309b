#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The library's operations on texts; the exports are thin wrappers. Each gives
// the empty text on failure, and no result reaches kTextLimit characters.
namespace ky::rsa {

// Fills buf with bytes of the system's secure random source; false when it fails.
bool secureRandom(void* buf, std::size_t size);

// A probable prime of exactly size * 32 binary digits (25 rounds of the
// probable-prime test), normalised.
std::string generatePrime(long size);

// base^exponent mod modulus; the signs of base and modulus are dropped and the
// exponent's is ignored. The empty text for a zero modulus or input outside the form.
std::string RSAModPow(std::string_view base, std::string_view exponent, std::string_view modulus);

// Block length in bytes for a modulus of bitlen digits: the most whole bytes whose
// value is always below the modulus, at least 1.
std::size_t blockLength(std::size_t bitlen);

// The longest message that encryption under a modulus of bitlen digits accepts.
std::size_t maxMessageLength(std::size_t bitlen);

std::string encryptMessage(std::string_view message, std::string_view e, std::string_view n);
std::string decryptMessage(std::string_view cipher, std::string_view d, std::string_view n);

}  // namespace ky::rsa
