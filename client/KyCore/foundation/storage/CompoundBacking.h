#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace ky {

// The bytes under a compound file: an open file descriptor or a block of memory.
// Reads past the end come back short; writes past the end extend.
class CompoundBacking {
 public:
  CompoundBacking() = default;
  ~CompoundBacking();
  CompoundBacking(const CompoundBacking&) = delete;
  CompoundBacking& operator=(const CompoundBacking&) = delete;

  void attachFile(int fd);  // takes ownership of fd
  void attachMemory(const QByteArray& bytes);
  void close();

  bool isFile() const { return m_fd >= 0; }
  bool isOpen() const { return m_fd >= 0 || m_memory; }
  int fd() const { return m_fd; }

  // Bytes read (fewer at the end of the data), or -1 with errno set.
  qint64 read(quint64 offset, char* buf, qint64 len) const;
  bool write(quint64 offset, const char* buf, qint64 len);
  // Flushes the data to the disk; `withMetadata` also flushes what only a full fsync
  // writes out.
  bool sync(bool withMetadata = false);
  quint64 size() const;
  const QByteArray& memory() const { return m_bytes; }
  quint64 bytesWritten() const { return m_written; }

 private:
  int m_fd = -1;
  bool m_memory = false;
  QByteArray m_bytes;
  quint64 m_written = 0;
};

}  // namespace ky
