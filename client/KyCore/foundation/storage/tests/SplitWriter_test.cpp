/*
 * Drives CSplitWriter over real compound files and checks both what it answers and what it leaves
 * on disk. Tests seed a file through the engine with makeFile or let the writer make one, then
 * call the writer, which keeps one open file and one enumeration position between calls. DoRead
 * gives back plain text, while the bytes in a stream are a record, so disk checks compare with
 * record(text) through committedStream. CloseStorage comes before a second writer opens the same
 * path, because the first one holds the file locked.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "TestRoot.h"
#include "foundation/storage/CSplitWriter.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/storage/CompoundFile.h"
#include "foundation/storage/SysStreamRecord.h"

using namespace ky;

namespace {

QByteArray record(const QString& text) {
  QByteArray r;
  SysStreamRecord::build(text, &r, nullptr);
  return r;
}

// A compound file with streams (record "x") at the root or in sub-storages.
void makeFile(const QString& path, const QStringList& rootStreams, const QString& folder = QString(),
              const QStringList& folderStreams = {}) {
  // The ASSERT_ macros return from this helper only, so after a failure here the calling test
  // still runs on. folderStreams counts only together with a folder name; with an empty folder it
  // is ignored.
  CompoundFile f;
  ASSERT_TRUE(f.create(path));
  for (const QString& n : rootStreams) ASSERT_TRUE(f.root().createStream(n).writeAll(record(QStringLiteral("x"))));
  if (!folder.isEmpty()) {
    CompoundStorage s = f.root().createStorage(folder);
    for (const QString& n : folderStreams) ASSERT_TRUE(s.createStream(n).writeAll(record(QStringLiteral("x"))));
  }
  ASSERT_TRUE(f.close(CompoundFile::CloseMode::Commit));
}

QStringList enumerate(CSplitWriter& w, const QString& fld = QString()) {
  QStringList out;
  for (QString k = w.GetFirst(fld); !k.isEmpty(); k = w.GetNext(fld)) {
    out << k;
    // Cuts off a walk that does not end: after 101 keys the list goes back and fails the
    // comparison instead of hanging the test.
    if (out.size() > 100) break;
  }
  return out;
}

// What a file holds as of its last commit, read from a copy of its bytes (the file
// itself stays locked by the writer).
QByteArray committedStream(const QString& path, const QString& folder, const QString& name) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<no file>";
  CompoundFile copy;
  // Failures return marker texts that differ by step, so a failed comparison tells whether the
  // file, its format or the stream was the problem. A missing folder has no marker of its own and
  // ends as "<missing>".
  if (!copy.openFromMemory(f.readAll())) return "<not compound>";
  CompoundStorage s = folder.isEmpty() ? copy.root() : copy.root().openStorage(folder);
  CompoundStream stream = s.openStream(name);
  return stream.isValid() ? stream.readAll() : QByteArray("<missing>");
}

class SplitWriter : public ::testing::Test {
 protected:
  QString path(const char* name = "batch.kyb") const { return root.filePath(QString::fromLatin1(name)); }
  test::TestRoot root;
};

// Expected keys follow the engine's order, not numeric order: shorter names come first, then
// letters decide. So b0012.xml stands before item7.xml, both nine characters long, and the keys
// are 12, then 7, with leading zeros dropped. Names without digits are passed over, and so is
// -4.xml.
TEST_F(SplitWriter, EnumerationPassesOverElementsWithoutKeyNumber) {
  struct Case {
    QStringList names;
    QStringList keys;
    int count;
  } cases[] = {
      {{"items.xml", "3.xml", "12.xml"}, {"3", "12"}, 2},
      {{"item7.xml", "items.xml", "b0012.xml"}, {"12", "7"}, 2},
      {{"folders.xml", "items.xml"}, {}, 0},
      {{"-4.xml", "8.xml"}, {"8"}, 1},
      {{}, {}, 0},
      // An element name shorter than 4 characters ends the walk.
      {{"ab", "5.xml"}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.join(QLatin1Char(' ')).toStdString());
    // The cases share one path, so the previous file goes first; the CloseStorage below releases
    // it for that.
    QFile::remove(path());
    makeFile(path(), c.names);
    CSplitWriter w;
    w.init(path(), QStringLiteral("batch"));
    // No OpenStorage call is needed, as GetCount opens the file itself.
    EXPECT_EQ(w.GetCount(), c.count);
    EXPECT_EQ(enumerate(w), c.keys);
    w.CloseStorage();
  }
}

TEST_F(SplitWriter, AGetCountInTheMiddleStartsTheEnumerationAgain) {
  makeFile(path(), {"1.xml", "2.xml", "3.xml"});
  CSplitWriter w;
  w.init(path(), QStringLiteral("batch"));
  EXPECT_EQ(w.GetFirst(), QStringLiteral("1"));
  EXPECT_EQ(w.GetNext(), QStringLiteral("2"));
  // GetCount walks the same enumeration to its end; GetFirst starts it again.
  EXPECT_EQ(w.GetCount(), 3);
  // The enumeration position is shared: the count moved it past 3.xml, so this gives an empty key,
  // not 3.
  EXPECT_EQ(w.GetNext(), QString());
  EXPECT_EQ(w.GetFirst(), QStringLiteral("1"));
}

TEST_F(SplitWriter, FolderCountsEveryElementButEnumeratesItemsOnly) {
  makeFile(path("inv.dat"), {"folders.xml"}, QStringLiteral("4"), {"items.xml", "10.xml", "2.xml", "ab"});
  CSplitWriter w;
  w.init(path("inv.dat"), QStringLiteral("inv"));
  // init puts the kind back to batch, so an inv file is opened by naming the kind here.
  ASSERT_TRUE(w.OpenStorage(QStringLiteral("inv")));
  // Counts elements, not keys: items.xml, 10.xml, 2.xml and ab make 4 although only two carry a
  // number.
  EXPECT_EQ(w.GetCount(QStringLiteral("4")), 4);
  // "ab" comes first in the engine's order and is too short to carry a key number.
  EXPECT_EQ(w.GetFirst(QStringLiteral("4")), QString());
  EXPECT_TRUE(w.RemoveStream(QStringLiteral("ab"), QStringLiteral("4")));
  // With ab gone the walk gets through: 2.xml is shorter than 10.xml, and items.xml is passed
  // over.
  EXPECT_EQ(enumerate(w, QStringLiteral("4")), (QStringList{"2", "10"}));
  EXPECT_EQ(w.GetCount(QStringLiteral("9")), 0);
  EXPECT_EQ(w.GetFirst(QStringLiteral("9")), QString());
}

TEST_F(SplitWriter, WritesReplaceItemsAndAreCommittedWhenDoWriteReturns) {
  CSplitWriter w;
  w.init(path(), QStringLiteral("batch"));
  ASSERT_TRUE(w.OpenStorage(QStringLiteral("batch")));
  ASSERT_TRUE(w.CreateFolder(QStringLiteral("7")));
  for (const QString& fld : {QString(), QStringLiteral("7")}) {
    SCOPED_TRACE(fld.toStdString());
    ASSERT_TRUE(w.DoWrite(QStringLiteral("1.xml"), QStringLiteral("<item>a much longer first text</item>"), fld));
    // The second text is much shorter, so a tail left over from the first would show in the byte
    // comparison below.
    ASSERT_TRUE(w.DoWrite(QStringLiteral("1.xml"), QStringLiteral("<i/>"), fld));
    EXPECT_EQ(w.DoRead(QStringLiteral("1.xml"), fld), QStringLiteral("<i/>"));
    EXPECT_EQ(w.DoRead(QStringLiteral("missing.xml"), fld), QString());
    // The writer is still open here, so the new bytes can only be found if DoWrite itself
    // committed them.
    EXPECT_EQ(committedStream(path(), fld, QStringLiteral("1.xml")), record(QStringLiteral("<i/>")));
  }
  EXPECT_FALSE(w.DoWrite(QStringLiteral("1.xml"), QStringLiteral("x"), QStringLiteral("no-such-folder")));
  EXPECT_EQ(w.DoRead(QStringLiteral("1.xml"), QStringLiteral("no-such-folder")), QString());
  w.CloseStorage();

  CSplitWriter again;
  again.init(path(), QStringLiteral("batch"));
  EXPECT_EQ(again.DoRead(QStringLiteral("1.xml")), QStringLiteral("<i/>"));
  EXPECT_EQ(again.DoRead(QStringLiteral("1.xml"), QStringLiteral("7")), QStringLiteral("<i/>"));
}

TEST_F(SplitWriter, AnItemTooLongForItsHeaderIsRefusedAndTheOldItemKept) {
  CSplitWriter w;
  w.init(path(), QStringLiteral("inv"));
  ASSERT_TRUE(w.CreateFolder(QStringLiteral("1")));
  // A text of exactly kMaxBody characters is already over the limit.
  const QString tooLong(SysStreamRecord::kMaxBody, QLatin1Char('z'));
  for (const QString& fld : {QString(), QStringLiteral("1")}) {
    ASSERT_TRUE(w.DoWrite(QStringLiteral("5.xml"), QStringLiteral("kept"), fld));
    EXPECT_FALSE(w.DoWrite(QStringLiteral("5.xml"), tooLong, fld));
    EXPECT_EQ(w.DoRead(QStringLiteral("5.xml"), fld), QStringLiteral("kept"));
  }
  w.CloseStorage();
  EXPECT_EQ(committedStream(path(), QStringLiteral("1"), QStringLiteral("5.xml")), record(QStringLiteral("kept")));
}

TEST_F(SplitWriter, InitResetsTheKindAndWritesOpenTheFileAsBatch) {
  CSplitWriter w;
  EXPECT_TRUE(w.init(path(), QStringLiteral("inv")));
  EXPECT_EQ(w.kind(), QStringLiteral("batch"));
  EXPECT_FALSE(w.IsOpened());
  ASSERT_TRUE(w.DoWrite(QStringLiteral("2.xml"), QStringLiteral("two")));
  EXPECT_TRUE(w.IsOpened());
  EXPECT_EQ(w.storage()->key(), QStringLiteral("batch"));
}

TEST_F(SplitWriter, FoldersAreMadeFoundAndRemovedWithTheirItems) {
  CSplitWriter w;
  w.init(path("inv.dat"), QStringLiteral("inv"));
  EXPECT_FALSE(w.ExistFolder(QStringLiteral("3")));
  EXPECT_TRUE(w.CreateFolder(QStringLiteral("3")));
  EXPECT_TRUE(w.CreateFolder(QStringLiteral("3")));
  EXPECT_TRUE(w.ExistFolder(QStringLiteral("3")));
  ASSERT_TRUE(w.DoWrite(QStringLiteral("1.xml"), QStringLiteral("a"), QStringLiteral("3")));
  ASSERT_TRUE(w.DoWrite(QStringLiteral("2.xml"), QStringLiteral("b"), QStringLiteral("3")));
  // The result says nothing about success, so the removal is judged by ExistFolder and by the file
  // after closing.
  EXPECT_FALSE(w.RemoveFolder(QStringLiteral("3")));  // always false
  EXPECT_FALSE(w.ExistFolder(QStringLiteral("3")));
  EXPECT_EQ(w.DoRead(QStringLiteral("1.xml"), QStringLiteral("3")), QString());
  w.CloseStorage();
  EXPECT_EQ(committedStream(path("inv.dat"), QStringLiteral("3"), QStringLiteral("1.xml")), QByteArray("<missing>"));
  CSplitWriter again;
  again.init(path("inv.dat"), QStringLiteral("inv"));
  EXPECT_FALSE(again.ExistFolder(QStringLiteral("3")));
}

TEST_F(SplitWriter, RenameNeedsAnOpenWriterRemoveOpensOne) {
  makeFile(path(), {"1.xml", "2.xml"});
  CSplitWriter w;
  w.init(path(), QStringLiteral("batch"));
  // Renaming does not open the file, so it fails on a closed writer, while the RemoveStream below
  // opens it and succeeds.
  EXPECT_FALSE(w.RenameStream(QStringLiteral("1.xml"), QStringLiteral("9.xml")));
  EXPECT_FALSE(w.IsOpened());
  EXPECT_TRUE(w.RemoveStream(QStringLiteral("2.xml")));
  EXPECT_TRUE(w.IsOpened());
  EXPECT_TRUE(w.RenameStream(QStringLiteral("1.xml"), QStringLiteral("9.xml")));
  EXPECT_FALSE(w.RenameStream(QStringLiteral("1.xml"), QStringLiteral("8.xml")));
  EXPECT_FALSE(w.RemoveStream(QStringLiteral("2.xml")));
  EXPECT_EQ(enumerate(w), QStringList{"9"});
  w.CloseStorage();
  // Root renames and removals wait for the next commit; closing makes them durable.
  CSplitWriter again;
  again.init(path(), QStringLiteral("batch"));
  EXPECT_EQ(enumerate(again), QStringList{"9"});
  EXPECT_EQ(again.DoRead(QStringLiteral("9.xml")), QStringLiteral("x"));

  CSplitWriter noPath;
  EXPECT_FALSE(noPath.RemoveStream(QStringLiteral("1.xml")));
  EXPECT_FALSE(noPath.OpenStorage(QStringLiteral("batch")));
}

TEST_F(SplitWriter, CreateStorageFileMakesOrKeepsAFileAndLeavesItClosed) {
  makeFile(path(), {"1.xml"});
  CSplitWriter w;
  EXPECT_TRUE(w.CreateStorageFile(path()));
  EXPECT_TRUE(w.CreateStorageFile(path("swap.lod")));
  EXPECT_FALSE(w.IsOpened());
  EXPECT_EQ(committedStream(path(), QString(), QStringLiteral("1.xml")), record(QStringLiteral("x")));
  // Opening the new file with the engine shows two things: it is a valid compound file with no
  // entries, and the writer has let go of it.
  CompoundFile made;
  EXPECT_TRUE(made.open(path("swap.lod")));
  EXPECT_TRUE(made.root().entries().isEmpty());
  made.close();

  // A damaged file is neither replaced nor reported as made.
  QFile f(path("bad.kyb"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("garbage, not a compound file");
  f.close();
  EXPECT_FALSE(w.CreateStorageFile(path("bad.kyb")));
  EXPECT_TRUE(root.questions.isEmpty());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("garbage, not a compound file"));
}

TEST_F(SplitWriter, ADamagedBatchFileLeavesTheWriterClosedWithoutAQuestion) {
  QFile f(path());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 2048 bytes are more than a compound file header takes, so the content is what makes this file
  // unusable, not its length.
  f.write(QByteArray(2048, '\x7f'));
  f.close();
  CSplitWriter w;
  w.init(path(), QStringLiteral("batch"));
  EXPECT_FALSE(w.OpenStorage(QStringLiteral("batch")));
  EXPECT_FALSE(w.IsOpened());
  // A write on a closed writer tries to open the file, and here it must fail rather than start a
  // new file over the damaged bytes.
  EXPECT_FALSE(w.DoWrite(QStringLiteral("1.xml"), QStringLiteral("x")));
  EXPECT_EQ(w.DoRead(QStringLiteral("1.xml")), QString());
  EXPECT_EQ(w.GetCount(), 0);
  EXPECT_TRUE(root.questions.isEmpty());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray(2048, '\x7f'));
}

TEST_F(SplitWriter, AssignedWritersShareOneOpenFile) {
  CSplitWriter owner;
  owner.init(path(), QStringLiteral("batch"));
  ASSERT_TRUE(owner.DoWrite(QStringLiteral("4.xml"), QStringLiteral("four")));
  CSplitWriter other;
  // Assign hands over the storage that is already open. A second init and open on this path could
  // not get the file, since the owner holds it.
  other.Assign(owner.storage(), path(), QStringLiteral("batch"));
  EXPECT_TRUE(other.IsOpened());
  EXPECT_EQ(other.DoRead(QStringLiteral("4.xml")), QStringLiteral("four"));
  ASSERT_TRUE(other.DoWrite(QStringLiteral("5.xml"), QStringLiteral("five")));
  EXPECT_EQ(owner.DoRead(QStringLiteral("5.xml")), QStringLiteral("five"));
}

}  // namespace
