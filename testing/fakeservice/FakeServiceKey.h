#pragma once

#include <QString>

namespace ky::fake {

// The fake service's own RSA key pair, made with the RSA library's primes: the
// public half goes into the client's configuration as the service key, the private
// half reads what the client encrypted for the service. Numbers are binary digits
// without sign, as the configuration holds them.
class FakeServiceKey {
 public:
  // One key pair per process, made on first use (two 256-digit primes).
  static const FakeServiceKey& shared();

  // A fresh key pair; empty texts when the RSA library gave no prime.
  static FakeServiceKey generate();

  QString N() const { return m_n; }
  QString E() const { return m_e; }
  QString D() const { return m_d; }
  bool isValid() const { return !m_n.isEmpty(); }

  // The plain text of a cipher text (lower-case hexadecimal) that the client made
  // with this key's public half; empty when it does not decrypt.
  QString decrypt(const QString& hexCipher) const;
  // The cipher text of a message under a public key of binary digits (the
  // client's key from its login), as the service would send it.
  static QString encryptFor(const QString& message, const QString& n, const QString& e);

 private:
  QString m_n, m_e, m_d;
};

}  // namespace ky::fake
