#include "winkycli.h"

#include <cstring>
#include <string>

#include "RsaCipher.h"
#include "RsaText.h"

namespace {

using ky::rsa::kTextLimit;

// The length of a zero-ended input, or kTextLimit when it has no end within the limit.
std::size_t inputLength(const char* s) { return s ? strnlen(s, kTextLimit) : kTextLimit; }

bool readInput(const char* s, std::string_view& out) {
  const std::size_t n = inputLength(s);
  if (n >= kTextLimit) return false;
  out = std::string_view(s, n);
  return true;
}

// Writes result and its ending zero; the result is always below kTextLimit characters.
void writeResult(char* out, const std::string& result) {
  if (result.size() >= kTextLimit) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
}

}  // namespace

extern "C" {

void RSAGeneratePrime(char* out, int32_t size, int32_t /*unused*/) {
  if (!out) return;
  out[0] = '\0';
  writeResult(out, ky::rsa::generatePrime(size));
}

void RSAEncryptMessage(char* out, const char* message, const char* e, const char* n) {
  if (!out) return;
  out[0] = '\0';
  std::string_view m, ev, nv;
  if (!readInput(message, m) || !readInput(e, ev) || !readInput(n, nv)) return;
  writeResult(out, ky::rsa::encryptMessage(m, ev, nv));
}

void RSADecryptMessage(char* out, const char* cipher, const char* d, const char* n) {
  if (!out) return;
  out[0] = '\0';
  std::string_view c, dv, nv;
  if (!readInput(cipher, c) || !readInput(d, dv) || !readInput(n, nv)) return;
  writeResult(out, ky::rsa::decryptMessage(c, dv, nv));
}

}  // extern "C"
