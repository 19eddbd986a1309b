/*
 * Makes an RSA key pair from two library primes with GMP arithmetic, and wraps the library's
 * text-based encryption and decryption. Keys travel as unsigned binary digits, and each library
 * call writes into a zero-filled buffer read up to its first NUL.
 */
#include "FakeServiceKey.h"

#include <gmpxx.h>
#include <QByteArray>
#include <string>

#include "winkycli.h"

namespace ky::fake {
namespace {

constexpr int kBuffer = 16384;

// A prime of 256 binary digits from the RSA library, without its sign.
std::string prime() {
  std::string out(kBuffer, '\0');
  RSAGeneratePrime(out.data(), 8, 0);
  out.resize(out.find('\0'));
  // GMP's parser rejects a leading plus, so the sign must go before generate() reads the digits.
  if (!out.empty() && (out[0] == '+' || out[0] == '-')) out.erase(0, 1);
  return out;
}

QString digits(const mpz_class& v) { return QString::fromStdString(v.get_str(2)); }

}  // namespace

FakeServiceKey FakeServiceKey::generate() {
  FakeServiceKey key;
  const std::string p = prime(), q = prime();
  // Equal primes would make the phi formula below wrong; the key returned here stays empty, so
  // isValid() is false.
  if (p.empty() || q.empty() || p == q) return key;
  const mpz_class P(p, 2), Q(q, 2);
  const mpz_class n = P * Q;
  const mpz_class phi = (P - 1) * (Q - 1);
  // phi is even, so only an odd e can have an inverse: if 65537 has none, 65539 is tried next.
  mpz_class e = 65537, d;
  while (mpz_invert(d.get_mpz_t(), e.get_mpz_t(), phi.get_mpz_t()) == 0) e += 2;
  key.m_n = digits(n);
  key.m_e = digits(e);
  key.m_d = digits(d);
  return key;
}

const FakeServiceKey& FakeServiceKey::shared() {
  static const FakeServiceKey key = generate();
  return key;
}

QString FakeServiceKey::decrypt(const QString& hexCipher) const {
  QByteArray out(kBuffer, '\0');
  RSADecryptMessage(out.data(), hexCipher.toLatin1().constData(), ("+" + m_d).toLatin1().constData(),
                    ("+" + m_n).toLatin1().constData());
  return QString::fromLatin1(out.constData());
}

QString FakeServiceKey::encryptFor(const QString& message, const QString& n, const QString& e) {
  QByteArray out(kBuffer, '\0');
  RSAEncryptMessage(out.data(), message.toLatin1().constData(), e.toLatin1().constData(), n.toLatin1().constData());
  return QString::fromLatin1(out.constData());
}

}  // namespace ky::fake
