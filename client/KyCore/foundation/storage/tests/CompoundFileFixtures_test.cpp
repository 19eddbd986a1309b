// Compound files written by other programs read correctly with the engine.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include "CfbListing.h"
#include "CfbTestFormat.h"
#include "foundation/storage/CompoundFile.h"
#include "TestPaths.h"

using namespace ky;

namespace {

QString fixture(const char* name) { return ky::test::fixturesPath("/cfb/") + QLatin1String(name); }

// This is a macro and not a function because GTEST_SKIP returns from the function it is expanded
// in. It therefore has to stand directly in the test body, before the first use of a fixture; in a
// helper it would end the helper while the test ran on.
#define NEED_FIXTURES()                                                                     \
  if (!QDir(ky::test::fixturesPath("/cfb")).exists())                           \
  GTEST_SKIP() << "fixtures folder " << ky::test::fixturesPath("/cfb").toStdString() << " is absent"

}  // namespace

// The sizes sit on both sides of the format's limits: 64 bytes is a mini sector, 512 a version 3
// sector, and 4096 both a version 4 sector and the size from which a stream leaves the mini
// stream. So 4095 bytes are read through the mini FAT and 4096 through the FAT.
TEST(CompoundFileFixtures, TestStreamOnEveryBoundaryReadsItsBytes) {
  NEED_FIXTURES();
  struct Case {
    const char* file;
    qsizetype size;
  } cases[] = {{"TestStream_v3_0.cfs", 0},       {"TestStream_v3_63.cfs", 63},     {"TestStream_v3_64.cfs", 64},
               {"TestStream_v3_65.cfs", 65},     {"TestStream_v3_511.cfs", 511},   {"TestStream_v3_512.cfs", 512},
               {"TestStream_v3_513.cfs", 513},   {"TestStream_v3_4095.cfs", 4095}, {"TestStream_v3_4096.cfs", 4096},
               {"TestStream_v3_4097.cfs", 4097}, {"TestStream_v4_0.cfs", 0},       {"TestStream_v4_64.cfs", 64},
               {"TestStream_v4_4096.cfs", 4096}};
  for (const Case& c : cases) {
    // Every case runs through the same assertion lines, so the file name has to be attached to a
    // failure to tell which one broke.
    SCOPED_TRACE(c.file);
    CompoundFile f;
    ASSERT_TRUE(f.open(fixture(c.file), CompoundFile::Access::ReadOnly)) << f.errorText().toStdString();
    const QList<CompoundEntry> entries = f.root().entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("TestStream"));
    EXPECT_EQ(entries[0].kind, CompoundEntryKind::Stream);
    EXPECT_EQ(entries[0].size, quint64(c.size));
    EXPECT_EQ(f.root().openStream(QStringLiteral("TestStream")).readAll(), test::countingBytes(c.size));
    // A read that starts inside and runs past the end is cut at the end.
    if (c.size > 10) {
      // The differently cased name shows that lookup ignores case. With 63 bytes the call is
      // read(53, 100) and gives the last 10 bytes. Sizes of 10 and less stay out because a
      // negative difference would wrap to a huge unsigned offset.
      EXPECT_EQ(f.root().openStream(QStringLiteral("testSTREAM")).read(quint64(c.size - 10), 100),
                test::countingBytes(c.size).right(10));
    }
  }
}

TEST(CompoundFileFixtures, NestedStoragesListTheirElements) {
  NEED_FIXTURES();
  CompoundFile f;
  ASSERT_TRUE(f.open(fixture("MultipleStorage2.cfs"), CompoundFile::Access::ReadOnly)) << f.errorText().toStdString();
  const CompoundStorage my = f.root().openStorage(QStringLiteral("MyStorage"));
  ASSERT_TRUE(my.isValid());
  QStringList names;
  // The names have 8, 14, 14 and 15 characters. The two of equal length are ordered by their
  // letters, which puts AnotherStorage before MySecondStream.
  for (const CompoundEntry& e : my.entries()) names << e.name;
  // The format's order: shorter names first.
  EXPECT_EQ(names, (QStringList{QStringLiteral("MyStream"), QStringLiteral("AnotherStorage"),
                                QStringLiteral("MySecondStream"), QStringLiteral("Another2Storage")}));
  const CompoundStorage another = my.openStorage(QStringLiteral("AnotherStorage"));
  EXPECT_EQ(another.openStream(QStringLiteral("AnotherStream")).readAll(), QByteArray(512, '\x02'));
  EXPECT_EQ(another.openStream(QStringLiteral("Another3Stream")).size(), 0u);
  EXPECT_EQ(my.openStream(QStringLiteral("MySecondStream")).readAll(), QByteArray(336, '\x03'));
  EXPECT_EQ(my.openStream(QStringLiteral("MyStream")).readAll(), QByteArray(512, '\x01'));
  // The element exists but is a storage, so the result is an invalid handle, and the reason is
  // read from the storage handle the call was made on.
  EXPECT_FALSE(my.openStream(QStringLiteral("AnotherStorage")).isValid());
  EXPECT_EQ(my.error(), CompoundError::WrongKind);
}

TEST(CompoundFileFixtures, EveryReadableFixtureListsAsOlefileListsIt) {
  NEED_FIXTURES();
  if (!test::haveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  const QStringList files = QDir(ky::test::fixturesPath("/cfb")).entryList(QDir::Files);
  int compared = 0;
  for (const QString& name : files) {
    // Opening this one is expected to fail, which LoopingFatChainIsReportedAtOnce checks, so it
    // would stop the loop at the ASSERT below.
    if (name.startsWith(QLatin1String("FatChainLoop"))) continue;
    SCOPED_TRACE(name.toStdString());
    const QString path = ky::test::fixturesPath("/cfb/") + name;
    CompoundFile f;
    ASSERT_TRUE(f.open(path, CompoundFile::Access::ReadOnly)) << f.errorText().toStdString();
    bool ok = false;
    QString why;
    const QStringList expected = test::olefileListing(path, &ok, &why);
    // Checked before the comparison, so that a failure of the outside tool is reported with its
    // own reason and not as a difference in the listing.
    ASSERT_TRUE(ok) << why.toStdString();
    // Joining the lines into one string makes the order of elements count and lets googletest
    // print the differing lines.
    EXPECT_EQ(test::engineListing(f).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    ++compared;
  }
  // An empty folder would pass through the loop without checking anything; this turns that into a
  // failure.
  EXPECT_GT(compared, 0);
}

TEST(CompoundFileFixtures, LibreOfficeDocumentHoldsItsStreams) {
  NEED_FIXTURES();
  CompoundFile f;
  ASSERT_TRUE(f.open(fixture("LibreOfficeBlankSample.doc"), CompoundFile::Access::ReadOnly)) << f.errorText().toStdString();
  const CompoundStream word = f.root().openStream(QStringLiteral("WordDocument"));
  ASSERT_TRUE(word.isValid());
  // The Word binary format's file information block starts with its identifier 0xA5EC.
  const QByteArray head = word.read(0, 2);
  // The identifier is stored low byte first, so 0xA5EC appears in the file as EC followed by A5.
  EXPECT_EQ(head, QByteArray("\xEC\xA5", 2));
  EXPECT_EQ(f.root().elementKind(QStringLiteral("1Table")), CompoundEntryKind::Stream);
  // The name of this property set stream begins with the control character U+0005, which is part
  // of the name and has to be given in the lookup.
  EXPECT_EQ(f.root().elementKind(QString(QChar(5)) + QStringLiteral("SummaryInformation")), CompoundEntryKind::Stream);
}

TEST(CompoundFileFixtures, LoopingFatChainIsReportedAtOnce) {
  NEED_FIXTURES();
  // Following a looping chain without a check would never end. The limit further down is far above
  // what a small file needs, so it catches slow detection without depending on the speed of the
  // machine. It covers the opening by path, not the one from memory.
  QElapsedTimer t;
  t.start();
  CompoundFile f;
  EXPECT_FALSE(f.open(fixture("FatChainLoop_v3.cfs"), CompoundFile::Access::ReadOnly));
  EXPECT_EQ(f.error(), CompoundError::Damaged);
  EXPECT_FALSE(f.errorText().isEmpty());
  EXPECT_FALSE(f.isOpen());
  EXPECT_LT(t.elapsed(), 5000);
  // Through memory it is refused the same way.
  QFile in(fixture("FatChainLoop_v3.cfs"));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.openFromMemory(in.readAll()));
  EXPECT_EQ(f.error(), CompoundError::Damaged);
}
