/*
 * Turns a folder or file path into the path of a lock file, opens that file and asks for the lock
 * without waiting. Both kinds of lock go through lockExclusive and differ in what becomes of the
 * descriptor: a root's is filed under its canonical folder, a file's goes to the caller as the
 * handle that unlockFile takes back.
 */
#include "app/AppLocks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

// Root folders whose lock this process holds (canonical path -> descriptor). The
// descriptors stay open until the process ends.
QHash<QString, int>& heldRoots() {
  static QHash<QString, int> roots;
  return roots;
}

// Descriptors given out by lockFile and not yet released; unlockFile accepts no others.
QSet<int>& heldFiles() {
  static QSet<int> fds;
  return fds;
}

enum class Try { Locked, Busy, Failed };

// Sets fdOut only when the lock is taken; otherwise no descriptor stays open.
Try lockExclusive(const QString& lockPath, int& fdOut) {
  const QByteArray p = QFile::encodeName(lockPath);
  const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    kyErr(QStringLiteral("Cannot open the lock file '%1': %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
    return Try::Failed;
  }
  // flock belongs to the open file, not to the process, so a second open of the same lock file is
  // refused even here. An interrupted call is simply repeated.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved first, because close may change errno.
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return Try::Busy;
    kyErr(QStringLiteral("Cannot lock '%1': %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(e))));
    return Try::Failed;
  }
  fdOut = fd;
  return Try::Locked;
}

QString canonicalFolder(const QString& dir) {
  const QFileInfo fi(dir);
  const QString c = fi.canonicalFilePath();
  // The canonical path is empty for a folder that does not exist; the cleaned absolute path stands
  // in.
  return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

}  // namespace

QString AppLocks::rootLockPath(const QString& rootDir) { return canonicalFolder(rootDir) + QStringLiteral("/JdPro.lock"); }

AppLocks::RootLock AppLocks::lockRoot(const QString& rootDir) {
  const QString root = canonicalFolder(rootDir);
  // Without this look-up, a second call in this process would meet its own lock and answer
  // HeldElsewhere.
  if (heldRoots().contains(root)) return RootLock::Taken;
  int fd = -1;
  switch (lockExclusive(rootLockPath(root), fd)) {
    case Try::Locked:
      heldRoots().insert(root, fd);
      return RootLock::Taken;
    case Try::Busy:
      return RootLock::HeldElsewhere;
    case Try::Failed:
      break;
  }
  return RootLock::Failed;
}

QString AppLocks::fileLockPath(const QString& path) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/runtime-%1").arg(::getuid());
  dir += QStringLiteral("/jdpro-locks");
  // Different spellings must give one name: "/a/b/../c.xml" and "/a\c.xml" both become "/a/c.xml".
  // Symbolic links are not resolved.
  const QString name = QDir::cleanPath(QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).absoluteFilePath());
  const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex();
  return dir + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

bool AppLocks::lockFile(const QString& path, qintptr& handle) {
  const QString lockPath = fileLockPath(path);
  const QString dir = QFileInfo(lockPath).absolutePath();
  if (!QFileInfo(dir).isDir()) {
    if (!QDir().mkpath(dir)) {
      kyErr(QStringLiteral("Cannot create the lock folder '%1'").arg(dir));
      return false;
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  int fd = -1;
  if (lockExclusive(lockPath, fd) != Try::Locked) return false;
  heldFiles().insert(fd);
  handle = fd;
  return true;
}

bool AppLocks::unlockFile(qintptr handle) {
  const int fd = static_cast<int>(handle);
  // The comparison catches a handle that does not fit an int: 4294967299 would be cut to 3. A
  // second release fails too, as the entry is gone.
  if (handle != fd || !heldFiles().remove(fd)) return false;
  ::flock(fd, LOCK_UN);
  // The lock file itself stays: if it were deleted, two processes could hold locks on different
  // files of the same name.
  return ::close(fd) == 0;
}

}  // namespace ky
