#pragma once

#include <QString>

namespace ky {

// One secret that a record keeps in its file (the service password, a site
// account's password, a seller's security key) and the one rule by which every
// such value is read from its file and written back to it.
//
// Reading: a value in the protected form that opens under the current key gives
// its plain text. One that does not open (the per-user key cannot be read this run,
// another user's key, a damaged value) is held as it stands, so that writing puts
// it back unchanged and a later run with the key reads it again. A value not in the
// protected form (a file written without protection) is taken as it stands and is
// protected at the next write.
//
// Writing: the empty text stays empty, and a held protected value is written as it
// is. A plain text equal to the one last read or written keeps the protected form
// it had; any other is protected afresh. When protecting fails, the file keeps the
// protected form last read or written (nothing when there was none), never the
// plain text; the failure is logged and reported through *ok.
//
// Protection goes through datSecretProtector(). `name` says which secret it is in
// the log (a field name, never the secret).
class StoredSecret {
 public:
  // The text to hold in memory for a stored value.
  QString read(const QString& stored, const QString& name);
  // The text to write to the file for the value held in memory. *ok is false
  // when plain could not be protected.
  QString write(const QString& plain, const QString& name, bool* ok = nullptr);
  void clear();

 private:
  QString m_plain;   // the text held in memory at the last read or write
  QString m_stored;  // its protected form in the file; empty when it has none
};

}  // namespace ky
