/*
 * Seals and opens short texts with libsodium's secretbox under one 32-byte key kept in a file.
 * protect and unprotect both go through ensureKey, which under the mutex creates the key file when
 * it is missing, reads it and caches the key in the object. The sealed bytes are the nonce, then
 * the authentication tag and ciphertext, written as base64 behind a fixed prefix, and both
 * directions must agree on that layout. Losing or replacing the key file makes earlier values
 * impossible to open.
 */
#include "foundation/host/SecretProtector.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

// unprotect returns a value that starts with anything else unchanged, so altering this text would
// make existing sealed values pass as plain ones.
constexpr char kPrefix[] = "jdpsec1:";
constexpr char kKeyFileName[] = "secrets.key";
// Ties the header's kKeySize, written there as a bare 32, to the size that libsodium reads from
// m_key.
static_assert(crypto_secretbox_KEYBYTES == 32);

// sodium_init gives 0 the first time and 1 when already done, so both count as ready. The result
// is kept, so a failure lasts for the life of the process.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
QString userDataHome() {
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  return QDir::homePath() + QStringLiteral("/.local/share");
}

// Reads errno when called, so it must run before another system call overwrites the failure being
// reported.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// where the last call stopped.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

SecretProtector& SecretProtector::forCurrentUser() {
  static SecretProtector protector(userDataHome() + QStringLiteral("/JdPro/") + QString::fromLatin1(kKeyFileName));
  return protector;
}

SecretProtector::SecretProtector(const QString& keyFilePath) : m_keyFilePath(keyFilePath) {}

// sodium_memzero is used because a plain memset just before destruction may be optimised away.
SecretProtector::~SecretProtector() { sodium_memzero(m_key.data(), m_key.size()); }

bool SecretProtector::isProtected(const QString& stored) { return stored.startsWith(QLatin1String(kPrefix)); }

QString SecretProtector::protect(const QString& plain) {
  if (!ensureKey()) {
    kyErr(QStringLiteral("SecretProtector: no key, a secret could not be protected"));
    return {};
  }
  const QByteArray message = plain.toUtf8();
  // With a 24-byte nonce and a 16-byte tag, a 5-byte text takes 45 bytes here, which become 60
  // base64 characters.
  QByteArray sealed(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(),
                    Qt::Uninitialized);
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  // A nonce must not repeat under the same key. A random one for each call also makes equal texts
  // look different once stored.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(message.constData()),
                        static_cast<unsigned long long>(message.size()), nonce, m_key.data());
  return QLatin1String(kPrefix) + QString::fromLatin1(sealed.toBase64());
}

QString SecretProtector::unprotect(const QString& stored, const QString& fieldName, bool* ok) {
  if (ok) *ok = true;
  // Comes before ensureKey, so plain values can be read even when no key is available.
  if (!isProtected(stored)) return stored;

  auto fail = [&](const QString& why) {
    if (ok) *ok = false;
    kyErr(QStringLiteral("SecretProtector: the stored value of %1 could not be read (%2)").arg(fieldName, why));
    return QString();
  };

  if (!ensureKey()) return fail(QStringLiteral("no key"));
  // sizeof counts the closing NUL as well, hence the minus 1: 8 characters are skipped.
  const QString body = stored.mid(qsizetype(sizeof(kPrefix) - 1));
  const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || body.isEmpty()) return fail(QStringLiteral("damaged value"));
  const QByteArray& sealed = *decoded;
  constexpr auto overhead = static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
  // Keeps the message size below from going negative. Exactly the overhead is valid: it is the
  // sealed empty text, so callers need *ok to tell that from a failure.
  if (sealed.size() < overhead) return fail(QStringLiteral("damaged value"));

  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
  QByteArray message(sealed.size() - overhead, Qt::Uninitialized);
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 static_cast<unsigned long long>(sealed.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                 m_key.data()) != 0)
    return fail(QStringLiteral("wrong key or damaged value"));
  QString plain = QString::fromUtf8(message);
  sodium_memzero(message.data(), static_cast<std::size_t>(message.size()));
  return plain;
}

// A failure leaves m_haveKey false, so the next call tries again. After success m_key is not
// written again until destruction, which lets callers use it once the lock is released.
bool SecretProtector::ensureKey() {
  std::lock_guard lock(m_mutex);
  if (m_haveKey) return true;
  if (!sodiumReady()) {
    kyErr(QStringLiteral("SecretProtector: the encryption library could not be started"));
    return false;
  }
  if (!QFileInfo::exists(m_keyFilePath) && !createKey()) return false;
  // The key is read from the file even right after createKey, because another process's key may be
  // the one that stayed.
  m_haveKey = loadKey();
  return m_haveKey;
}

bool SecretProtector::loadKey() {
  const QByteArray path = QFile::encodeName(m_keyFilePath);
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    kyErr(QStringLiteral("SecretProtector: cannot open the key file %1: %2").arg(m_keyFilePath, errnoText()));
    return false;
  }
  struct stat st {};
  // The spare byte reveals a file that is too long: read then returns 33 and the size check below
  // refuses it.
  unsigned char buf[kKeySize + 1];
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && st.st_size == static_cast<off_t>(kKeySize)) {
    do got = ::read(fd, buf, sizeof buf);
    while (got < 0 && errno == EINTR);
  }
  ::close(fd);
  if (got != static_cast<ssize_t>(kKeySize)) {
    sodium_memzero(buf, sizeof buf);
    kyErr(QStringLiteral("SecretProtector: the key file %1 is damaged").arg(m_keyFilePath));
    return false;
  }
  std::memcpy(m_key.data(), buf, kKeySize);
  sodium_memzero(buf, sizeof buf);
  return true;
}

// Makes the key file in one step: the key goes into a private temporary file in
// the same folder, which is then linked under the key file's name. link() never
// replaces an existing file, so of two processes racing here the first one's key
// stays and the other reads it; nobody ever sees half a key file.
bool SecretProtector::createKey() {
  const QFileInfo info(m_keyFilePath);
  const QString dir = info.absolutePath();
  if (!QFileInfo::exists(dir)) {
    // Only the parents are made here; the last folder is left to mkdir so that it gets mode 0700.
    // A failure here shows up as a failure there.
    QDir().mkpath(QFileInfo(dir).absolutePath());
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) {
      kyErr(QStringLiteral("SecretProtector: cannot make the folder %1: %2").arg(dir, errnoText()));
      return false;
    }
  }
  // mkostemp replaces the X's in place, so afterwards tmpl holds the real name that link and
  // unlink need.
  QByteArray tmpl = QFile::encodeName(dir + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    kyErr(QStringLiteral("SecretProtector: cannot write in %1: %2").arg(dir, errnoText()));
    return false;
  }
  unsigned char key[kKeySize];
  crypto_secretbox_keygen(key);
  // The data is synced before the file gets its final name, so a crash cannot leave that name on
  // unwritten contents.
  const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, key, sizeof key) && ::fsync(fd) == 0;
  sodium_memzero(key, sizeof key);
  const bool closed = ::close(fd) == 0;
  bool linked = false;
  if (written && closed) {
    // EEXIST counts as success: another process was first, this key is dropped and loadKey picks
    // up the other one.
    linked = ::link(tmpl.constData(), QFile::encodeName(m_keyFilePath).constData()) == 0 || errno == EEXIST;
    if (!linked) kyErr(QStringLiteral("SecretProtector: cannot make the key file %1: %2").arg(m_keyFilePath, errnoText()));
  } else {
    kyErr(QStringLiteral("SecretProtector: cannot write the key file in %1").arg(dir));
  }
  ::unlink(tmpl.constData());
  if (linked) {
    // Syncing the folder makes the new name itself survive a crash.
    const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  return linked;
}

}  // namespace ky
