#pragma once

#include <QString>
#include <array>
#include <mutex>

namespace ky {

// Protection of the secrets that the program keeps in its files (the service
// password, the site account passwords, a seller's security key). A protected
// value is authenticated encryption under a per-user key, written as a
// recognisable prefix followed by base64 text. The key lives outside the program's
// root folder, in the user's data folder ($XDG_DATA_HOME/JdPro, by default
// ~/.local/share/JdPro), readable by the user only; it is made on first use.
//
// Neither the secrets nor the key are ever written to the log.
class SecretProtector {
 public:
  // The protector of the current user's key file.
  static SecretProtector& forCurrentUser();
  // A protector with its own key file (made on first use when missing).
  explicit SecretProtector(const QString& keyFilePath);
  ~SecretProtector();

  SecretProtector(const SecretProtector&) = delete;
  SecretProtector& operator=(const SecretProtector&) = delete;

  // The stored form of plain: the prefix, then base64 of a fresh nonce and the
  // sealed text. The empty text when no key is available (logged).
  QString protect(const QString& plain);
  // The plain text of a stored value. A value without the prefix is taken as it
  // stands. A wrong key or a damaged value gives the empty text, *ok false and a
  // log entry that names fieldName.
  QString unprotect(const QString& stored, const QString& fieldName, bool* ok = nullptr);
  // True when stored is in the protected form (begins with the prefix).
  static bool isProtected(const QString& stored);

 private:
  bool ensureKey();
  bool loadKey();
  bool createKey();

  static constexpr std::size_t kKeySize = 32;

  QString m_keyFilePath;
  std::mutex m_mutex;
  bool m_haveKey = false;
  std::array<unsigned char, kKeySize> m_key{};
};

}  // namespace ky
