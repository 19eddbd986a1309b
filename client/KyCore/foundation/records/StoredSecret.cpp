/*
 * Holds a secret's plain text together with the protected form it came from, so that an unchanged
 * secret goes back to the file as the same text. Reading fills the pair and writing consults and
 * renews it, so one object has to serve one value from read to write.
 */
#include "foundation/records/StoredSecret.h"

#include "foundation/records/DatSecrets.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/SecretProtector.h"

namespace ky {

QString StoredSecret::read(const QString& stored, const QString& name) {
  if (!SecretProtector::isProtected(stored)) {
    // With the pair forgotten, the next write finds no form to reuse and protects the text.
    clear();
    return stored;
  }
  bool ok = false;
  const QString plain = datSecretProtector().unprotect(stored, name, &ok);
  m_stored = stored;
  m_plain = ok ? plain : stored;  // one that does not open is held as it stands
  return m_plain;
}

QString StoredSecret::write(const QString& plain, const QString& name, bool* ok) {
  if (ok) *ok = true;
  if (plain.isEmpty()) {
    clear();
    return plain;
  }
  if (SecretProtector::isProtected(plain)) return plain;  // held as read: it did not open
  if (!m_stored.isEmpty() && plain == m_plain) return m_stored;
  const QString stored = datSecretProtector().protect(plain);
  if (!stored.isEmpty()) {
    m_plain = plain;
    m_stored = stored;
    return stored;
  }
  if (ok) *ok = false;
  // The pair is left alone here, so a later write can try again.
  kyErr(QStringLiteral("The secret of %1 could not be protected: %2")
            .arg(name, m_stored.isEmpty() ? QStringLiteral("it is not written")
                                          : QStringLiteral("the file keeps the one stored before")));
  return m_stored;
}

void StoredSecret::clear() {
  m_plain.clear();
  m_stored.clear();
}

}  // namespace ky
