#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "foundation/storage/CompoundError.h"
#include "foundation/storage/CompoundStorage.h"

namespace ky {

class CompoundFileImpl;

// One open compound file (OLE2 structured storage, format versions 3 and 4), on disk
// or in memory. The object owns the open file: the file is locked exclusively (flock)
// from opening until close() or destruction, so a second opening in this process or
// another fails with CompoundError::Locked.
//
// Changes are made in place and incrementally, and are transacted as a whole file:
// everything changed since the last commit becomes durable together at commit(),
// which writes the changed sectors to free space, syncs, writes the 512-byte header
// that switches to the new state, and syncs again. A process killed at any moment
// leaves a file that opens with the state of the last finished commit. Closing
// without a commit drops the changes since the last commit.
//
// New files are written in version 3 (512-byte sectors); version 4 files are read and
// can be changed in their own version. A damaged file is refused at opening
// (CompoundError::Damaged, with the reason in errorText()); no input makes the engine
// crash, hang or read out of bounds.
//
// Not thread-safe: one thread uses a file and its handles.
class CompoundFile {
 public:
  enum class Access { ReadWrite, ReadOnly };

  CompoundFile();
  ~CompoundFile();  // close(CloseMode::Discard)
  CompoundFile(CompoundFile&&) noexcept;
  CompoundFile& operator=(CompoundFile&&) noexcept;
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // Opens an existing compound file. Fails with NotFound, Locked, NotCompoundFile,
  // Damaged or Io; the file is then not open and error()/errorText() say why.
  bool open(const QString& path, Access access = Access::ReadWrite);
  // Creates a new empty compound file under path, replacing any file there (the old
  // file is replaced as a whole by rename, never left half written). Fails with Locked
  // when the old file is held open, or Io.
  bool create(const QString& path);
  // A new empty compound file in memory; image() gives its bytes as last committed.
  bool createInMemory();
  // Opens a copy of the bytes of a compound file in memory (read-write, nothing is
  // written back anywhere).
  bool openFromMemory(const QByteArray& bytes);

  enum class CloseMode { Discard, Commit };
  // Releases the file and its lock; every handle then answers CompoundError::Closed.
  // With CloseMode::Commit the changes are committed first (false when that fails;
  // the file is closed all the same).
  bool close(CloseMode mode = CloseMode::Discard);

  bool isOpen() const;
  bool isReadOnly() const;
  bool isInMemory() const;
  QString path() const;   // empty for a memory file
  int version() const;    // 3 or 4; 0 when closed
  int sectorSize() const; // 512 or 4096; 0 when closed

  // The root storage. An invalid handle when closed.
  CompoundStorage root() const;

  // Makes every change since the last commit durable. Nothing is written when
  // nothing changed. False (and the error) when a write or sync fails; the
  // last committed state then stays the file's state.
  bool commit();
  // True when there are changes not yet committed.
  bool hasChanges() const;

  // The bytes of a memory file as of its last commit (empty for a disk file).
  QByteArray image() const;

  // Bytes written to the file or memory since it was opened (sector and header
  // writes, counted as issued).
  quint64 bytesWritten() const;

  // The error of the last call made on this file or one of its handles.
  CompoundError error() const;
  QString errorText() const;

 private:
  std::shared_ptr<CompoundFileImpl> d;
  CompoundError m_error = CompoundError::None;  // error of open/create while there is no file
  QString m_errorText;
};

}  // namespace ky
