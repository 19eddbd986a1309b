/*
 * Offers positioned reads and writes over either a file descriptor or a block of memory. Attaching
 * one closes whatever was attached before, so at most one of them is in use. The count of written
 * bytes runs on across attachments, since closing does not reset it.
 */
#include "foundation/storage/CompoundBacking.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ky {

CompoundBacking::~CompoundBacking() { close(); }

void CompoundBacking::attachFile(int fd) {
  close();
  m_fd = fd;
}

void CompoundBacking::attachMemory(const QByteArray& bytes) {
  close();
  m_memory = true;
  m_bytes = bytes;
}

void CompoundBacking::close() {
  if (m_fd >= 0) ::close(m_fd);  // also drops the flock
  m_fd = -1;
  m_memory = false;
  m_bytes.clear();
}

qint64 CompoundBacking::read(quint64 offset, char* buf, qint64 len) const {
  if (len <= 0) return 0;
  if (m_memory) {
    const quint64 have = quint64(m_bytes.size());
    if (offset >= have) return 0;
    // Cuts the read at the end of the block: with 100 bytes held, 50 bytes asked for at offset 80
    // give 20.
    const qint64 n = qint64(qMin<quint64>(quint64(len), have - offset));
    std::memcpy(buf, m_bytes.constData() + offset, size_t(n));
    return n;
  }
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  qint64 done = 0;
  while (done < len) {
    const ssize_t r = ::pread(m_fd, buf + done, size_t(len - done), off_t(offset + quint64(done)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // Zero means the end of the file, so the caller gets a short count and no error.
    if (r == 0) break;
    done += r;
  }
  return done;
}

bool CompoundBacking::write(quint64 offset, const char* buf, qint64 len) {
  if (len <= 0) return true;
  if (m_memory) {
    const quint64 end = offset + quint64(len);
    if (end > quint64(std::numeric_limits<int>::max())) return false;
    if (quint64(m_bytes.size()) < end) {
      const qsizetype old = m_bytes.size();
      m_bytes.resize(qsizetype(end));
      // QByteArray::resize leaves the added bytes uninitialised, so a gap between the old end and
      // the offset must be zeroed here.
      std::memset(m_bytes.data() + old, 0, size_t(qsizetype(end) - old));
    }
    std::memcpy(m_bytes.data() + offset, buf, size_t(len));
    m_written += quint64(len);
    return true;
  }
  if (m_fd < 0) {
    errno = EBADF;
    return false;
  }
  qint64 done = 0;
  while (done < len) {
    const ssize_t r = ::pwrite(m_fd, buf + done, size_t(len - done), off_t(offset + quint64(done)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += r;
  }
  // Counted only once the whole range is written; a write that fails part way adds nothing.
  m_written += quint64(len);
  return true;
}

bool CompoundBacking::sync(bool withMetadata) {
  if (m_memory) return true;
  if (m_fd < 0) return false;
  // A flush interrupted by a signal is repeated; other errors are reported to the caller.
  while ((withMetadata ? ::fsync(m_fd) : ::fdatasync(m_fd)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

quint64 CompoundBacking::size() const {
  if (m_memory) return quint64(m_bytes.size());
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
  return quint64(st.st_size);
}

}  // namespace ky
