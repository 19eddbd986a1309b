#pragma once

#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class IServiceKeySource;

// The two RSA keys of the core: the web service's public key (from the
// configuration) and the client's own key pair, made afresh by init on every
// start. All keys are binary-digit numbers. The client's keys are empty until a
// generation succeeds; nothing is kept on disk.
class CRSA : public KyObject {
 public:
  // Reads the service's public key from keys (none when it is null or its texts
  // are not binary-digit numbers).
  explicit CRSA(const IServiceKeySource* keys = nullptr);

  QString typeName() const override { return QStringLiteral("CRSA"); }

  // Lowercase hexadecimal of the binary digits of s, 4 at a time from the start
  // (a shorter last group stands for its own value); n is not used. The empty text
  // when s holds anything other than binary digits.
  QString RSAbitsstr2hex(const QString& s, int n = 0) const;
  // Makes the client's key pair; false after an error (logged, keys empty).
  bool init();

  QString SecretKeyN() const { return m_secretN; }
  QString SecretKeyE() const { return m_secretE; }
  QString SecretKeyD() const { return m_secretD; }
  QString PublicKeyN() const { return m_publicN; }
  QString PublicKeyE() const { return m_publicE; }

  // A key text in the login request's form: sign dropped, zeros in front up to a
  // multiple of 4 digits, then lowercase hexadecimal. Empty for empty or bad input.
  QString RSAConvertBinary2hexa(const QString& s) const;
  // The reverse: 4 binary digits per hexadecimal digit, leading zeros removed, no
  // sign. Empty for empty or bad input.
  QString RSAConvertHexa2Binary(const QString& s) const;

 private:
  QString m_secretN, m_secretE, m_secretD;
  QString m_publicN, m_publicE;
  InstanceCount mvarCount{"CRSA"};
};

}  // namespace ky
