/*
 * Opens, creates and closes compound files and hands the work on them to a shared CompoundFileImpl
 * in d. The opening calls drop the current file first, build a new engine and put it in d only
 * once it has succeeded. While d is set, errors come from the engine; otherwise m_error and
 * m_errorText answer. Disk files are held by a flock on their descriptor, and create builds the
 * new file beside the old one and renames it into place.
 */
#include "foundation/storage/CompoundFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "foundation/storage/CompoundFileImpl.h"
#include "foundation/base/DebugSink.h"

namespace ky {

namespace {

// Has to be called before another system call can change errno.
QString sysText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Lock without waiting; Locked when someone else holds a lock that excludes it. A file
// open for writing is held exclusively; readers only share it with other readers.
CompoundError lockFd(int fd, bool shared = false) {
  // A signal may interrupt flock, so EINTR tries again; EWOULDBLOCK means the lock is held
  // elsewhere.
  while (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? CompoundError::Locked : CompoundError::Io;
  }
  return CompoundError::None;
}

// A rename is only sure to survive a power loss once the folder itself is synced. This is best
// effort: failures are not reported.
void syncFolderOf(const QString& path) {
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

CompoundFile::CompoundFile() = default;
CompoundFile::~CompoundFile() { close(CloseMode::Discard); }
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile& CompoundFile::operator=(CompoundFile&& other) noexcept {
  if (this != &other) {
    close(CloseMode::Discard);
    d = std::move(other.d);
    m_error = other.m_error;
    m_errorText = std::move(other.m_errorText);
  }
  return *this;
}

bool CompoundFile::open(const QString& path, Access access) {
  close(CloseMode::Discard);
  // close() copies the old engine's error into these members, so the reset comes after it.
  m_error = CompoundError::None;
  m_errorText.clear();
  const bool ro = access == Access::ReadOnly;
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), (ro ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    m_error = errno == ENOENT ? CompoundError::NotFound : CompoundError::Io;
    m_errorText = path + QStringLiteral(": ") + sysText();
    return false;
  }
  if (const CompoundError e = lockFd(fd, ro); e != CompoundError::None) {
    ::close(fd);
    m_error = e;
    m_errorText = path;
    return false;
  }
  auto impl = std::make_shared<CompoundFileImpl>();
  if (!impl->openFd(fd, path, ro)) {
    m_error = impl->error();
    m_errorText = path + QStringLiteral(": ") + impl->errorText();
    kyErr(QStringLiteral("Compound file '%1' cannot be opened: %2").arg(path, impl->errorText()));
    return false;
  }
  d = std::move(impl);
  return true;
}

bool CompoundFile::create(const QString& path) {
  close(CloseMode::Discard);
  m_error = CompoundError::None;
  m_errorText.clear();
  const QByteArray name = QFile::encodeName(path);

  // An old file under that name must not be in use; it is replaced as a whole.
  mode_t mode = 0;
  int oldFd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (oldFd >= 0) {
    struct stat st {};
    if (::fstat(oldFd, &st) == 0) mode = st.st_mode & 07777;
    // The lock is taken even though only the old file's mode is needed, so that a file in use is
    // refused and not replaced.
    if (const CompoundError e = lockFd(oldFd); e != CompoundError::None) {
      ::close(oldFd);
      m_error = e;
      m_errorText = path;
      return false;
    }
  } else {
    // umask can only be read by setting it, hence the second call to put it back. A mask of 022
    // gives mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // The temporary name sits in the same folder, because rename replaces a file atomically only
  // within one file system. mkstemp writes the chosen name into tmpl.
  QByteArray tmpl = name + ".tmpXXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    if (oldFd >= 0) ::close(oldFd);
    m_error = CompoundError::Io;
    m_errorText = path + QStringLiteral(": ") + sysText();
    return false;
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fchmod(fd, mode);
  lockFd(fd);  // a new name nobody else knows: this cannot be refused
  auto impl = std::make_shared<CompoundFileImpl>();
  const bool written = impl->createOnFd(fd, path);
  // A flock belongs to the open file and not to its name, so the lock taken on the temporary file
  // carries over to path.
  if (!written || ::rename(tmpl.constData(), name.constData()) != 0) {
    m_error = written ? CompoundError::Io : impl->error();
    m_errorText = path + QStringLiteral(": ") + (written ? sysText() : impl->errorText());
    impl->close();
    ::unlink(tmpl.constData());
    if (oldFd >= 0) ::close(oldFd);
    return false;
  }
  syncFolderOf(path);
  // Kept open until now so that the old file's lock covers the rename.
  if (oldFd >= 0) ::close(oldFd);
  d = std::move(impl);
  return true;
}

bool CompoundFile::createInMemory() {
  close(CloseMode::Discard);
  m_error = CompoundError::None;
  m_errorText.clear();
  auto impl = std::make_shared<CompoundFileImpl>();
  if (!impl->createMemory()) {
    m_error = impl->error();
    m_errorText = impl->errorText();
    return false;
  }
  d = std::move(impl);
  return true;
}

bool CompoundFile::openFromMemory(const QByteArray& bytes) {
  close(CloseMode::Discard);
  m_error = CompoundError::None;
  m_errorText.clear();
  auto impl = std::make_shared<CompoundFileImpl>();
  if (!impl->openMemory(bytes)) {
    m_error = impl->error();
    m_errorText = impl->errorText();
    return false;
  }
  d = std::move(impl);
  return true;
}

// Handles are given a shared pointer to the engine, so dropping d alone might not release the
// file; d->close() does that explicitly. The error is copied before d goes, so error() still
// answers afterwards.
bool CompoundFile::close(CloseMode mode) {
  if (!d) return true;
  bool ok = true;
  if (mode == CloseMode::Commit) {
    d->clearError();
    ok = d->commit();
  }
  m_error = d->error();
  m_errorText = d->errorText();
  d->close();
  d.reset();
  return ok;
}

bool CompoundFile::isOpen() const { return d && d->isOpen(); }
bool CompoundFile::isReadOnly() const { return d && d->readOnly(); }
bool CompoundFile::isInMemory() const { return d && d->inMemory(); }
QString CompoundFile::path() const { return d ? d->path() : QString(); }
int CompoundFile::version() const { return d ? d->version() : 0; }
int CompoundFile::sectorSize() const { return d ? d->sectorSize() : 0; }

CompoundStorage CompoundFile::root() const { return d ? d->rootHandle() : CompoundStorage(); }

bool CompoundFile::commit() {
  if (!d) {
    m_error = CompoundError::Closed;
    m_errorText.clear();
    return false;
  }
  // Keeps an earlier call's error from being reported for this commit.
  d->clearError();
  return d->commit();
}

bool CompoundFile::hasChanges() const { return d && d->hasChanges(); }
QByteArray CompoundFile::image() const { return d ? d->image() : QByteArray(); }
quint64 CompoundFile::bytesWritten() const { return d ? d->bytesWritten() : 0; }
CompoundError CompoundFile::error() const { return d ? d->error() : m_error; }

QString CompoundFile::errorText() const {
  if (d) return d->errorText();
  if (m_error == CompoundError::None) return QString();
  // The text for the code comes first, with the path or reason after it when there is one.
  return m_errorText.isEmpty() ? compoundErrorText(m_error) : compoundErrorText(m_error) + QStringLiteral(": ") + m_errorText;
}

}  // namespace ky
