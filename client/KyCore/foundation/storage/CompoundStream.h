#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "foundation/storage/CompoundError.h"

namespace ky {

class CompoundFileImpl;

// A handle on one stream of an open compound file. Cheap to copy; invalid (every call
// fails with CompoundError::Closed) once its file is closed or the stream destroyed.
// Reads and writes address the stream by byte offset; a write past the end extends
// the stream (a gap reads as zero bytes). Changes are part of the file's next commit.
class CompoundStream {
 public:
  CompoundStream() = default;

  bool isValid() const;
  QString name() const;
  quint64 size() const;  // 0 for an invalid handle

  // Reads up to len bytes at offset into buf; the number read (0 at or past the end),
  // -1 on error.
  qint64 read(quint64 offset, char* buf, qint64 len) const;
  QByteArray read(quint64 offset, qint64 len) const;
  QByteArray readAll() const;

  // Writes len bytes at offset; false on error (the stream is then unchanged as far
  // as the caller can tell: what was written before the error stays uncommitted).
  bool write(quint64 offset, const char* data, qint64 len) const;
  bool write(quint64 offset, const QByteArray& data) const;
  // Makes the stream exactly size bytes long (new bytes are zero).
  bool setSize(quint64 size) const;
  // Replaces the whole contents: setSize(data.size()) and write(0, data).
  bool writeAll(const QByteArray& data) const;

  CompoundError error() const;
  QString errorText() const;

 private:
  friend class CompoundFileImpl;
  CompoundStream(std::shared_ptr<CompoundFileImpl> file, quint32 id, quint32 generation)
      : d(std::move(file)), m_id(id), m_generation(generation) {}

  std::shared_ptr<CompoundFileImpl> d;
  quint32 m_id = 0;
  quint32 m_generation = 0;
};

}  // namespace ky
