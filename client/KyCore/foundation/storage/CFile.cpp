/*
 * Gives access to one file at a time through a POSIX descriptor, reading numbers as little-endian
 * and text as Windows-1252. OpenFile must succeed first; it takes a lock that lasts until the
 * descriptor is closed. Opening, closing, flushing and the property calls record their failures
 * through fail, while the byte-level reads, writes and seeks leave the stored error alone and
 * return quietly or give a fallback value. Reads, writes and seeks share the descriptor's single
 * position, so their order matters.
 */
#include "foundation/storage/CFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <limits>

#include "foundation/base/DebugSink.h"
#include "foundation/base/Win1252.h"

namespace ky {

namespace {

const QString kSource = QStringLiteral("Win32File Object");

// The operating system's words for an error number, after a line break.
QString systemSuffix(int err) {
  QString text = QString::fromLocal8Bit(std::strerror(err));
  if (text.isEmpty()) text = QStringLiteral("Unknown Error.");
  return QStringLiteral("\nError ") + QString::number(err) + QLatin1Char('\n') + text;
}

}  // namespace

CFile::~CFile() {
  if (m_fd >= 0) ::close(m_fd);
}

// Returns false in every case, so that callers can record an error and leave in one statement. A
// systemError of 0 means there is no system text to add.
bool CFile::fail(int number, const QString& description, int systemError) const {
  m_error.number = number;
  m_error.source = kSource;
  m_error.description = systemError ? description + systemSuffix(systemError) : description;
  kyErr(kSource + QStringLiteral(" error ") + QString::number(number) + QStringLiteral(": ") + m_error.description);
  return false;
}

// Success wipes the previous error, so even a call to FileName on an open file resets it.
bool CFile::requireOpen() const {
  if (m_fd < 0) return fail(kErrNotOpen, QStringLiteral("There is no open file."));
  clearError();
  return true;
}

int CFile::FileHandle() const { return requireOpen() ? m_fd : -1; }

QString CFile::FileName() const { return requireOpen() ? m_fileName : QString(); }

// False can also mean that no file is open; the stored error tells the two apart.
bool CFile::AutoFlush() const { return requireOpen() && m_autoFlush; }

bool CFile::setAutoFlush(bool value) {
  if (!requireOpen()) return false;
  m_autoFlush = value;
  return true;
}

// The members are set only after every check has passed, so a failed call leaves the object
// closed.
bool CFile::OpenFile(const QString& sFileName, Mode mode) {
  if (m_fd >= 0) {
    return fail(kErrAlreadyOpen, QStringLiteral("The file '") + m_fileName + QStringLiteral("' is already open."));
  }
  const QString failText = QStringLiteral("Error opening '") + sFileName + QStringLiteral("'.");
  if (sFileName.isEmpty()) return fail(kErrOpenFailed, failText, ENOENT);
  const QByteArray path = QFile::encodeName(sFileName);
  // The writing mode creates a missing file but does not shorten an existing one: old bytes stay
  // until they are overwritten.
  const int flags = mode == Mode::ReadOnly ? O_RDONLY : O_RDWR | O_CREAT;
  int fd;
  do {
    fd = ::open(path.constData(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(kErrOpenFailed, failText, errno);

  struct stat st {};
  // The error number is kept here because close may change errno before it is reported.
  int err = 0;
  // A directory can be opened for reading, so it has to be refused here. The lock lets several
  // readers in or one writer alone, and LOCK_NB makes a conflict fail at once instead of waiting.
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (::flock(fd, (mode == Mode::ReadOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    err = errno;  // another object holds the file
  }
  if (err) {
    ::close(fd);
    return fail(kErrOpenFailed, failText, err);
  }
  clearError();
  m_fd = fd;
  m_fileName = sFileName;
  m_fileSize = st.st_size;
  return true;
}

bool CFile::CloseFile() {
  if (!requireOpen()) return false;
  ::close(m_fd);
  m_fd = -1;
  m_fileName.clear();
  m_autoFlush = false;
  m_fileSize = 0;
  return true;
}

void CFile::WriteBytes(const QByteArray& bytes) {
  if (m_fd < 0) return;
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  // One write may take only part of the data, so the loop goes on from where it stopped.
  while (left > 0) {
    const ssize_t n = ::write(m_fd, data, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    left -= n;
  }
  if (m_autoFlush) ::fsync(m_fd);
}

bool CFile::Flush() {
  if (!requireOpen()) return false;
  ::fsync(m_fd);
  return true;
}

void CFile::SeekAbsolute(qint32 HighPos, qint32 LowPos) {
  if (m_fd < 0) return;
  // Both halves go through quint32 first. A LowPos of -1 then means 0xFFFFFFFF instead of filling
  // the upper half with ones; HighPos 1 with LowPos 0 gives 4294967296.
  const quint64 offset = (static_cast<quint64>(static_cast<quint32>(HighPos)) << 32) | static_cast<quint32>(LowPos);
  // A negative HighPos sets the top bit and ends up here, leaving the position as it was.
  if (offset > static_cast<quint64>(std::numeric_limits<off_t>::max())) return;
  ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET);
}

void CFile::SeekRelative(qint32 Offset) {
  if (m_fd < 0) return;
  ::lseek(m_fd, Offset, SEEK_CUR);
}

// Gives the number of bytes read, which is below count only at the end of the file, or -1 on an
// error or without an open file.
qsizetype CFile::readUpTo(char* out, qsizetype count) {
  if (m_fd < 0) return -1;
  qsizetype got = 0;
  while (got < count) {
    const ssize_t n = ::read(m_fd, out + got, static_cast<size_t>(count - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

// A single zero byte stands for every failure, a short read included. After a short read the
// position has still moved on.
QByteArray CFile::ReadBytes(qint32 ByteCount) {
  if (ByteCount < 1 || m_fd < 0) return QByteArray(1, '\0');
  QByteArray bytes(ByteCount, Qt::Uninitialized);
  if (readUpTo(bytes.data(), ByteCount) != ByteCount) return QByteArray(1, '\0');
  return bytes;
}

qint32 CFile::ReadLong() {
  char b[4];
  return readUpTo(b, 4) == 4 ? qFromLittleEndian<qint32>(b) : 0;
}

// Reads two bytes and keeps the sign: FF FF gives -1, not 65535.
qint32 CFile::ReadInt() {
  char b[2];
  return readUpTo(b, 2) == 2 ? qFromLittleEndian<qint16>(b) : 0;
}

// A count of 0 is valid and reads nothing; a short read drops the partial text.
QString CFile::ReadString(qint32 ByteCount) {
  if (ByteCount < 0 || m_fd < 0) return QString();
  QByteArray bytes(ByteCount, Qt::Uninitialized);
  if (readUpTo(bytes.data(), ByteCount) != ByteCount) return QString();
  return fromWin1252(bytes);
}

double CFile::ReadDouble() {
  char b[8];
  if (readUpTo(b, 8) != 8) return 0.0;
  // The byte order is settled on an integer first, then the bits are copied unchanged into the
  // double.
  const quint64 bits = qFromLittleEndian<quint64>(b);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Moving by 0 only asks for the position, which is compared with the size noted at opening. A
// closed file or a failed seek counts as the end, so a loop that waits for the end stops.
bool CFile::IsEOF() const {
  if (m_fd < 0) return true;
  const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
  return pos < 0 || pos >= m_fileSize;
}

}  // namespace ky
