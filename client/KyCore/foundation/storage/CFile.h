#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// One binary file read and written through the operating system: little-endian
// whole numbers, doubles, fixed-length single-byte (Windows-1252) strings and byte
// runs at the current position.
//
// Members that fail towards their caller (opening, closing, flushing and the
// properties of a closed file) return false or a neutral value and leave the error
// in LastError(), with the source "Win32File Object", and in the log. The read,
// write and seek members and IsEOF never fail: they give their neutral result.
//
// A file is held without sharing: while one object holds it for reading and
// writing no other (in this or another process using the same locks) can open it;
// files opened read-only can be shared by several readers.
class CFile : public KyObject {
 public:
  enum class Mode {
    ReadWrite,  // reading and writing; the file is created when it does not exist
    ReadOnly,   // reading only; a missing file is an error and nothing is created
  };

  struct Error {
    int number = 0;  // 0: no error
    QString source;
    QString description;
  };
  static constexpr int kErrAlreadyOpen = 45601;
  static constexpr int kErrOpenFailed = 45602;
  static constexpr int kErrNotOpen = 45603;

  CFile() = default;
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  QString typeName() const override { return QStringLiteral("CFile"); }

  // The open descriptor; -1 and kErrNotOpen when none.
  int FileHandle() const;
  // The open file's name; empty and kErrNotOpen when none.
  QString FileName() const;
  bool IsOpen() const { return m_fd >= 0; }
  // When set, every WriteBytes is followed by Flush. kErrNotOpen when no file is open.
  bool AutoFlush() const;
  bool setAutoFlush(bool value);

  // Opens the file and measures its size. kErrAlreadyOpen while a file is open,
  // kErrOpenFailed when it cannot be opened (missing in ReadOnly mode, held by
  // another object, no permission).
  bool OpenFile(const QString& sFileName, Mode mode = Mode::ReadWrite);
  // kErrNotOpen when no file is open.
  bool CloseFile();
  // Writes all bytes at the current position; then Flush when AutoFlush is set.
  void WriteBytes(const QByteArray& bytes);
  // Writes the file's buffers to the disk. kErrNotOpen when no file is open.
  bool Flush();

  // Moves to the offset HighPos * 2^32 + LowPos (both taken unsigned) from the start.
  void SeekAbsolute(qint32 HighPos, qint32 LowPos);
  // Moves by Offset from the current position.
  void SeekRelative(qint32 Offset);

  // ByteCount bytes; a single 0 byte when fewer were read, ByteCount is below 1 or
  // on any error.
  QByteArray ReadBytes(qint32 ByteCount);
  // Little-endian signed 32 and 16 bits; 0 on a short read or any error.
  qint32 ReadLong();
  qint32 ReadInt();
  // ByteCount bytes of single-byte text; empty on a short read or any error.
  QString ReadString(qint32 ByteCount);
  // A little-endian IEEE 754 double; 0 on a short read or any error.
  double ReadDouble();
  // True when the position is at or past the size measured at opening, when no
  // file is open and on any error.
  bool IsEOF() const;

  // The error of the last member that failed towards its caller; number 0 after a
  // success of such a member.
  const Error& LastError() const { return m_error; }

 private:
  bool fail(int number, const QString& description, int systemError = 0) const;
  // True with the error cleared while a file is open; else false with kErrNotOpen.
  bool requireOpen() const;
  void clearError() const { m_error = Error{}; }
  // Reads up to count bytes at the position; the count read, or -1 on an error.
  qsizetype readUpTo(char* out, qsizetype count);

  InstanceCount mvarCount{"CFile"};
  int m_fd = -1;
  QString m_fileName;
  bool m_autoFlush = false;
  qint64 m_fileSize = 0;
  mutable Error m_error;
};

}  // namespace ky
