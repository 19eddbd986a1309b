#pragma once

// The RSA library's three plain exports. Every number is a binary-digit text: a
// sign, then binary digits, most significant first ("+0" is zero). Results are
// zero-ended texts written into the caller's buffer; the empty text on failure.
// No text that the library builds reaches 16384 characters, so a buffer of 16384
// bytes holds any result (a prime needs size * 32 + 2 bytes).

#include <stdint.h>

#define WINKYCLI_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// A random probable prime of exactly size * 32 binary digits, normalised ("+1...").
// The third argument is not used.
WINKYCLI_EXPORT void RSAGeneratePrime(char* out, int32_t size, int32_t unused);

// The lowercase hexadecimal cipher text of message under the public key (e, n).
WINKYCLI_EXPORT void RSAEncryptMessage(char* out, const char* message, const char* e, const char* n);

// The message of a cipher text made by RSAEncryptMessage, under the private key (d, n).
WINKYCLI_EXPORT void RSADecryptMessage(char* out, const char* cipher, const char* d, const char* n);

#ifdef __cplusplus
}
#endif
