// Files the engine writes read identically with libgsf and python3-olefile, and files
// libgsf writes read correctly with the engine.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CfbListing.h"
#include "CfbTestFormat.h"
#include "foundation/storage/CompoundFile.h"

using namespace ky;

namespace {

// A file with sub-storages, small and large streams, a non-ASCII name, and the traces
// of deletes, renames and rewrites over several commits.
void writeMixedFile(const QString& path) {
  // The ASSERT macros return from the enclosing function, which is why this helper returns void. A
  // failure in here ends the helper, and the calling test goes on.
  CompoundFile f;
  ASSERT_TRUE(f.create(path)) << f.errorText().toStdString();
  CompoundStorage root = f.root();
  ASSERT_TRUE(root.createStream(QStringLiteral("items.xml")).write(0, QByteArray("<items/>")));
  // The lengths run from 0 to 5723 bytes. Up to i = 42 (4074 bytes) a stream belongs in the mini
  // stream, from i = 43 (4171 bytes) in regular sectors, so both kinds of storage are filled.
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(root.createStream(QStringLiteral("%1.xml").arg(i)).write(0, test::countingBytes(i * 97, i)));
  CompoundStorage inv = root.createStorage(QStringLiteral("inv"));
  CompoundStorage deep = inv.createStorage(QStringLiteral("7")).createStorage(QStringLiteral("deeper"));
  ASSERT_TRUE(deep.createStream(QStringLiteral("large.bin")).write(0, test::countingBytes(300000, 5)));
  ASSERT_TRUE(inv.createStream(QStringLiteral("Größe")).write(0, QByteArray("umlaut")));
  ASSERT_TRUE(f.commit());
  // This removes 0, 3, 6 up to 57. The renames below take 1, 7, 13 up to 55, none of which is
  // divisible by 3, so each of their sources still exists.
  for (int i = 0; i < 60; i += 3) ASSERT_TRUE(root.destroyElement(QStringLiteral("%1.xml").arg(i)));
  for (int i = 1; i < 60; i += 6) ASSERT_TRUE(root.renameElement(QStringLiteral("%1.xml").arg(i), QStringLiteral("r%1.xml").arg(i)));
  // 2.xml is touched by neither loop, so it still has its 194 bytes. Replacing them with 5000
  // moves the stream over the 4096-byte limit, and the next line takes large.bin the other way,
  // from 300000 bytes down to 1000.
  ASSERT_TRUE(root.createStream(QStringLiteral("2.xml"), true).write(0, test::countingBytes(5000, 9)));
  ASSERT_TRUE(deep.openStream(QStringLiteral("large.bin")).setSize(1000));
  ASSERT_TRUE(inv.createStorage(QStringLiteral("empty")).isValid());
  // The storage is committed before it is destroyed, so the last commit has to remove something
  // that is already in the file and not just forget a pending change.
  ASSERT_TRUE(root.createStorage(QStringLiteral("gone")).createStream(QStringLiteral("x")).write(0, QByteArray(9000, 'g')));
  ASSERT_TRUE(f.commit());
  ASSERT_TRUE(root.destroyElement(QStringLiteral("gone")));
  ASSERT_TRUE(f.close(CompoundFile::CloseMode::Commit));
}

// `gsf list` cannot tell an empty storage from an empty stream and shows it as an
// empty file; the engine's listing is put the same way before comparing.
QString asGsfSeesIt(const QStringList& listing) {
  QStringList out;
  for (const QString& l : listing) {
    // A listing line has four fields separated by tabs, and the path is the last of them.
    const QString path = l.section(QLatin1Char('\t'), 3);
    // The tab in front ties the match to the start of a path and the slash to a whole name. For
    // "inv" a line with "inv/7" counts as a child, while for "inv/empty" nothing matches and its
    // "d" line is rewritten as an "f" line.
    const bool hasChildren = !listing.filter(QLatin1Char('\t') + path + QLatin1Char('/')).isEmpty();
    if (l.startsWith(QLatin1Char('d')) && !hasChildren)
      out << QStringLiteral("f\t0\tda39a3ee5e6b4b0d3255bfef95601890afd80709\t") + path;
    else
      out << l;
  }
  return out.join(QLatin1Char('\n'));
}

}  // namespace

TEST(CompoundFileInterop, EngineFilesListAndReadTheSameWithOlefileAndLibgsf) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("mixed.cfs"));
  writeMixedFile(path);
  CompoundFile f;
  ASSERT_TRUE(f.open(path, CompoundFile::Access::ReadOnly));
  const QStringList ours = test::engineListing(f);
  // The listing is taken and the file closed first, so the outside programs meet a file the engine
  // no longer holds open.
  f.close();
  EXPECT_TRUE(ours.contains(QStringLiteral("d\t0\t-\tinv/empty")));
  // The destroyed storage and the stream inside it both have "gone" in their paths, so one search
  // covers them.
  EXPECT_FALSE(ours.filter(QStringLiteral("gone")).size());
  // Each tool is optional. The test counts as skipped when neither of them ran, and one of them is
  // enough for a result.
  bool tested = false;
  if (test::haveOlefile()) {
    bool ok = false;
    QString why;
    EXPECT_EQ(test::olefileListing(path, &ok, &why).join(QLatin1Char('\n')).toStdString(), ours.join(QLatin1Char('\n')).toStdString());
    // ok and why are filled by the call inside the comparison above, so they can be read only
    // after it. With EXPECT in both places a failure shows the difference as well as the tool's
    // reason.
    EXPECT_TRUE(ok) << why.toStdString();
    tested = true;
  }
  if (test::haveGsf()) {
    bool ok = false;
    QString why;
    EXPECT_EQ(test::gsfListing(path, &ok, &why).join(QLatin1Char('\n')).toStdString(), asGsfSeesIt(ours).toStdString());
    EXPECT_TRUE(ok) << why.toStdString();
    tested = true;
  }
  if (!tested) GTEST_SKIP() << "neither python3-olefile nor libgsf-bin is installed";
}

TEST(CompoundFileInterop, LibgsfFilesReadCorrectly) {
  if (!test::haveGsf()) GTEST_SKIP() << "libgsf-bin is not installed";
  QTemporaryDir dir;
  // A folder tree for `gsf createole`: its files become streams, its folders storages.
  struct Item {
    const char* path;
    qsizetype size;
  } items[] = {{"a.txt", 5},          {"empty.bin", 0},          {"sub/small.bin", 4095}, {"sub/cutoff.bin", 4096},
               {"sub/big.bin", 70001}, {"sub/deeper/x.xml", 64}, {"12.xml", 513}};
  const QString src = dir.filePath(QStringLiteral("src"));
  for (const Item& it : items) {
    const QString p = src + QLatin1Char('/') + QLatin1String(it.path);
    // QFile does not create missing folders, so "sub" and "sub/deeper" have to exist before the
    // file is opened. Each file is closed at the end of its loop pass, which puts its bytes on
    // disk before gsf reads them.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile out(p);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(test::countingBytes(it.size, int(it.size)));
  }
  const QString ole = dir.filePath(QStringLiteral("gsf.ole"));
  QProcess p;
  // Running inside the source folder lets the arguments be bare names such as "sub", so no part of
  // the temporary path is handed over. The output file lies outside that folder and is not packed
  // into itself.
  p.setWorkingDirectory(src);
  QStringList args{QStringLiteral("createole"), ole};
  args << QDir(src).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  p.start(QStringLiteral("gsf"), args);
  // This is also false when the program could not be started; the exit code means something only
  // after it has finished.
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  CompoundFile f;
  ASSERT_TRUE(f.open(ole)) << f.errorText().toStdString();
  for (const Item& it : items) {
    SCOPED_TRACE(it.path);
    // "sub/deeper/x.xml" gives the storages "sub" and "deeper" and the leaf "x.xml". For "a.txt"
    // the list is empty after the leaf is taken, and the lookup stays at the root.
    QStringList parts = QString::fromLatin1(it.path).split(QLatin1Char('/'));
    const QString leaf = parts.takeLast();
    CompoundStorage st = f.root();
    for (const QString& part : parts) st = st.openStorage(part);
    ASSERT_TRUE(st.isValid());
    EXPECT_EQ(st.openStream(leaf).readAll(), test::countingBytes(it.size, int(it.size)));
  }
  // Our engine can go on changing a file libgsf wrote, and libgsf reads the result.
  ASSERT_TRUE(f.root().openStorage(QStringLiteral("sub")).createStream(QStringLiteral("added")).write(0, QByteArray(6000, 'a')));
  ASSERT_TRUE(f.root().destroyElement(QStringLiteral("a.txt")));
  // Taken before the commit, so the comparison with gsf also shows that the commit wrote what the
  // open file was showing.
  const QStringList ours = test::engineListing(f);
  ASSERT_TRUE(f.close(CompoundFile::CloseMode::Commit));
  bool ok = false;
  QString why;
  EXPECT_EQ(test::gsfListing(ole, &ok, &why).join(QLatin1Char('\n')).toStdString(), asGsfSeesIt(ours).toStdString());
  EXPECT_TRUE(ok) << why.toStdString();
}
