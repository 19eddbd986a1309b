// The binary file wrapper.
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

#include "TestRoot.h"
#include "foundation/storage/CFile.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {
namespace {

// Takes ints so that values such as 0xFF can be listed without a cast; each is cut to its low
// byte.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(static_cast<char>(v));
  return b;
}

// f closes at the return, so the content is written out before a test opens the path. A failed
// ASSERT leaves this helper alone, and the calling test runs on.
void writeFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(content);
}

// A file that cannot be opened reads as empty, so a comparison with an expected empty content
// would not notice it.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The 25 bytes are laid out in the order of the reads: a 2-byte int, two 4-byte longs, an 8-byte
// double, 4 text bytes and 3 spare ones. Both modes must read them alike, and a read that lacks
// bytes must give 0, an empty string or one zero byte.
TEST(CFile, ReadsLittleEndianValuesAndShortReadsGiveNeutralResults) {
  test::TestRoot root;
  const QString path = root.filePath(QStringLiteral("values.bin"));
  QByteArray content = bytes({0xFE, 0xFF, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  content += bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F});  // 1.5
  content += QByteArray("Caf\xE9", 4);                                 // single-byte text
  content += bytes({0x80, 'x', 'y'});
  writeFile(path, content);

  for (CFile::Mode mode : {CFile::Mode::ReadWrite, CFile::Mode::ReadOnly}) {
    CFile f;
    ASSERT_TRUE(f.OpenFile(path, mode));
    EXPECT_FALSE(f.IsEOF());
    EXPECT_EQ(f.ReadInt(), -2);
    EXPECT_EQ(f.ReadLong(), 1);
    EXPECT_EQ(f.ReadLong(), -1);
    EXPECT_DOUBLE_EQ(f.ReadDouble(), 1.5);
    EXPECT_EQ(f.ReadString(4), QStringLiteral("Café"));
    EXPECT_EQ(f.ReadString(5), QString()) << "only 3 bytes left";
    EXPECT_TRUE(f.IsEOF()) << "the short read still moved the position";
    // The short read stopped at the end, offset 25, not at 27, so three back is the 0x80 at offset
    // 22.
    f.SeekRelative(-3);
    EXPECT_EQ(f.ReadString(1), QStringLiteral("€"));  // 0x80 in Windows-1252
    EXPECT_EQ(f.ReadBytes(2), QByteArray("xy"));
    EXPECT_EQ(f.ReadLong(), 0);
    EXPECT_EQ(f.ReadInt(), 0);
    EXPECT_EQ(f.ReadDouble(), 0.0);
    EXPECT_EQ(f.ReadBytes(1), QByteArray(1, '\0'));
    // The high 32 bits of the offset come first, then the low ones: this is offset 2, where the
    // long 1 begins.
    f.SeekAbsolute(0, 2);
    EXPECT_EQ(f.ReadBytes(4), bytes({0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(f.ReadBytes(0), QByteArray(1, '\0'));
    EXPECT_EQ(f.ReadBytes(-1), QByteArray(1, '\0'));
    EXPECT_EQ(f.ReadString(-1), QString());
    EXPECT_EQ(f.ReadString(0), QString());
    f.SeekAbsolute(1, 0);  // 4 GiB: past the end
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.ReadLong(), 0);
    EXPECT_TRUE(f.CloseFile());
  }
}

// IsEOF compares the position with the size taken at opening, which writes do not raise; a new
// opening measures again.
TEST(CFile, WritesAndAppendsAndTheSizeIsTheOneAtOpening) {
  test::TestRoot root;
  const QString path = root.filePath(QStringLiteral("out.bin"));
  {
    CFile f;
    ASSERT_TRUE(f.OpenFile(path));
    EXPECT_TRUE(f.IsEOF()) << "a new file is empty";
    EXPECT_TRUE(f.setAutoFlush(true));
    f.WriteBytes(QByteArray("hello"));
    EXPECT_EQ(readFile(path), QByteArray("hello")) << "flushed at once";
    EXPECT_TRUE(f.IsEOF()) << "past the size measured at opening";
    f.SeekAbsolute(0, 0);
    EXPECT_TRUE(f.IsEOF()) << "that size was 0";
    f.WriteBytes(QByteArray("J"));
    EXPECT_TRUE(f.Flush());
    EXPECT_TRUE(f.CloseFile());
  }
  EXPECT_EQ(readFile(path), QByteArray("Jello"));
  {
    // Appending: seek to the end and write; the old bytes stay.
    CFile f;
    ASSERT_TRUE(f.OpenFile(path));
    EXPECT_FALSE(f.AutoFlush()) << "the flag starts clear";
    f.SeekAbsolute(0, 5);
    EXPECT_TRUE(f.IsEOF());
    f.WriteBytes(bytes({0x01, 0x02}));
    // An empty write must not move the position, or the step back by 2 would miss the start of the
    // bytes 01 02.
    f.WriteBytes(QByteArray());
    f.SeekRelative(-2);
    // Both bytes lie beyond the measured size of 5, yet they are read: that size decides IsEOF,
    // not what a read returns.
    EXPECT_EQ(f.ReadInt(), 0x0201);
  }  // closed by destruction
  EXPECT_EQ(readFile(path), QByteArray("Jello\x01\x02"));
}

// One object goes through both opens: the failed one must leave it closed and reusable, and the
// successful one must end with error number 0.
TEST(CFile, MissingFileIsCreatedOnlyForReadWrite) {
  test::TestRoot root;
  const QString path = root.filePath(QStringLiteral("missing.bin"));
  CFile f;
  EXPECT_FALSE(f.OpenFile(path, CFile::Mode::ReadOnly));
  EXPECT_EQ(f.LastError().number, CFile::kErrOpenFailed);
  EXPECT_EQ(f.LastError().source, QLatin1String("Win32File Object"));
  EXPECT_TRUE(
      f.LastError().description.startsWith(QStringLiteral("Error opening '") + path + QStringLiteral("'.\nError ")))
      << f.LastError().description.toStdString();
  EXPECT_FALSE(QFileInfo::exists(path)) << "reading must not create the file";
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.FileHandle(), -1) << "the failed open left no handle";

  ASSERT_TRUE(f.OpenFile(path));
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_TRUE(f.IsEOF());
  EXPECT_EQ(f.FileName(), path);
  EXPECT_GE(f.FileHandle(), 0);
  EXPECT_EQ(f.LastError().number, 0);
}

// Misuse shows as a false or neutral result, in many cases with an error number in LastError; a
// refused second open must leave the first file open.
TEST(CFile, ErrorsTowardsTheCaller) {
  test::TestRoot root;
  const QString path = root.filePath(QStringLiteral("held.bin"));
  writeFile(path, "abc");

  CFile closed;
  EXPECT_EQ(closed.FileHandle(), -1);
  EXPECT_EQ(closed.LastError().number, CFile::kErrNotOpen);
  EXPECT_EQ(closed.LastError().description, QLatin1String("There is no open file."));
  struct Member {
    const char* name;
    std::function<void(CFile&)> call;
  } members[] = {
      {"FileName", [](CFile& f) { EXPECT_EQ(f.FileName(), QString()); }},
      {"AutoFlush", [](CFile& f) { EXPECT_FALSE(f.AutoFlush()); }},
      {"setAutoFlush", [](CFile& f) { EXPECT_FALSE(f.setAutoFlush(true)); }},
      {"CloseFile", [](CFile& f) { EXPECT_FALSE(f.CloseFile()); }},
      {"Flush", [](CFile& f) { EXPECT_FALSE(f.Flush()); }},
  };
  for (const Member& m : members) {
    // A fresh object for each member, so an error number left by the one before cannot pass the
    // check.
    CFile f;
    m.call(f);
    EXPECT_EQ(f.LastError().number, CFile::kErrNotOpen) << m.name;
  }
  // The quiet members on a closed file.
  closed.WriteBytes(QByteArray("x"));
  closed.SeekAbsolute(0, 1);
  closed.SeekRelative(1);
  EXPECT_EQ(closed.ReadLong(), 0);
  EXPECT_EQ(closed.ReadBytes(3), QByteArray(1, '\0'));
  EXPECT_EQ(closed.ReadString(1), QString());
  EXPECT_TRUE(closed.IsEOF());

  CFile a;
  ASSERT_TRUE(a.OpenFile(path));
  // Refused before the new path is touched, so other.bin must not come into being.
  EXPECT_FALSE(a.OpenFile(root.filePath(QStringLiteral("other.bin"))));
  EXPECT_EQ(a.LastError().number, CFile::kErrAlreadyOpen);
  EXPECT_TRUE(
      a.LastError().description.startsWith(QStringLiteral("The file '") + path + QStringLiteral("' is already open.")));
  EXPECT_EQ(a.FileName(), path) << "the open file stays";
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("other.bin"))));

  // No sharing while one object holds the file for writing.
  CFile b;
  EXPECT_FALSE(b.OpenFile(path));
  EXPECT_EQ(b.LastError().number, CFile::kErrOpenFailed);
  EXPECT_FALSE(b.OpenFile(path, CFile::Mode::ReadOnly));
  // a has to let go first; after that b and c can hold the file together.
  EXPECT_TRUE(a.CloseFile());
  EXPECT_TRUE(b.OpenFile(path, CFile::Mode::ReadOnly));
  CFile c;
  EXPECT_TRUE(c.OpenFile(path, CFile::Mode::ReadOnly)) << "readers share";
  EXPECT_FALSE(a.OpenFile(path)) << "but keep a writer out";

  // A read-only file is not written.
  b.WriteBytes(QByteArray("zzz"));
  EXPECT_EQ(readFile(path), QByteArray("abc"));

  CFile dir;
  EXPECT_FALSE(dir.OpenFile(root.path(), CFile::Mode::ReadOnly));
  EXPECT_EQ(dir.LastError().number, CFile::kErrOpenFailed);
  EXPECT_FALSE(dir.OpenFile(QString()));
  EXPECT_FALSE(root.logLines().isEmpty()) << "errors are logged";
}

// Compares with the count taken before, as other live objects may already be counted; the inner
// block ends f's life before the last check.
TEST(CFile, CountsItsInstances) {
  const qint64 before = getNoOfAliveInstances(QStringLiteral("CFile"));
  {
    CFile f;
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CFile")), before + 1);
  }
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CFile")), before);
}

}  // namespace
}  // namespace ky
