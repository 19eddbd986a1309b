// The compound-file engine: streams and storages, commits, handles, locking, memory files.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "CfbTestFormat.h"
#include "CompoundTestContents.h"
#include "foundation/storage/CompoundFile.h"

using namespace ky;

namespace {

// Reads through its own QFile and so sees the bytes on disk, not changes the engine still holds
// back. A file that cannot be opened gives the same empty result as an empty one.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// googletest builds a new fixture object for each test, so each test starts with an empty
// temporary folder of its own, which is removed with the object. That lets the tests share the
// default file name.
class CompoundFileTest : public ::testing::Test {
 protected:
  // Builds a path and creates nothing, so it also serves for files that are meant to be missing.
  QString file(const char* name = "t.cfs") const { return m_dir.filePath(QLatin1String(name)); }
  QTemporaryDir m_dir;
};

}  // namespace

TEST_F(CompoundFileTest, StreamsOfEverySizeSurviveCommitAndReopen) {
  // The sizes lie around 64, 512 and 4096 bytes, where the format changes how a stream is stored
  // or how many sectors it takes. The last one fills 6144 sectors of 512 bytes and puts 7 bytes
  // into one more, so its chain spreads over many FAT sectors.
  const qsizetype sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000, 3 * 1024 * 1024 + 7};
  {
    // The inner block destroys this object before the file is opened again; while it lived, its
    // lock would refuse the second opening.
    CompoundFile f;
    ASSERT_TRUE(f.create(file())) << f.errorText().toStdString();
    EXPECT_EQ(f.version(), 3);
    for (qsizetype n : sizes) {
      CompoundStream s = f.root().createStream(QStringLiteral("s%1").arg(n));
      ASSERT_TRUE(s.isValid());
      // The length is passed as the second argument too, so the expected bytes can be built again
      // after reopening without keeping a copy.
      ASSERT_TRUE(s.writeAll(test::countingBytes(n, int(n))));
    }
    ASSERT_TRUE(f.commit()) << f.errorText().toStdString();
  }
  CompoundFile f;
  ASSERT_TRUE(f.open(file())) << f.errorText().toStdString();
  for (qsizetype n : sizes) {
    SCOPED_TRACE(n);
    const CompoundStream s = f.root().openStream(QStringLiteral("s%1").arg(n));
    EXPECT_EQ(s.size(), quint64(n));
    EXPECT_EQ(s.readAll(), test::countingBytes(n, int(n)));
  }
  EXPECT_TRUE(test::inspectCfb(readFile(file())).problem.isEmpty());
}

TEST_F(CompoundFileTest, GrowingAndShrinkingAcrossTheCutOffKeepsTheBytes) {
  // Sizes a stream goes through, in order: each step keeps the common prefix.
  const qsizetype steps[] = {100, 4095, 4096, 9000, 4097, 4095, 10, 0, 5000, 64};
  CompoundFile f;
  ASSERT_TRUE(f.createInMemory());
  CompoundStream s = f.root().createStream(QStringLiteral("grow"));
  // Holds what the stream should contain; each operation on the stream is repeated on it.
  QByteArray model;
  for (qsizetype n : steps) {
    SCOPED_TRACE(n);
    // From 100 to 4095 the gap is 1997 bytes, so setSize goes to 2097 and the remaining 1998 bytes
    // are written. From 4095 to 4096 the gap is 0 and the whole step is one written byte.
    if (n > model.size()) {
      // Half the growth through setSize (zeros), half written at the end.
      const qsizetype gap = (n - model.size()) / 2;
      ASSERT_TRUE(s.setSize(quint64(model.size() + gap)));
      model.append(QByteArray(gap, '\0'));
      // The zeros must already be in the model here, because the length of the tail is what is
      // still missing after them.
      const QByteArray tail = test::countingBytes(n - model.size(), int(n));
      ASSERT_TRUE(s.write(quint64(model.size()), tail));
      model.append(tail);
    } else {
      ASSERT_TRUE(s.setSize(quint64(n)));
      model.truncate(n);
    }
    EXPECT_EQ(s.readAll(), model);
    // Committing after each step makes the next one start from stored data, and the same stream
    // handle has to go on working across the commits.
    ASSERT_TRUE(f.commit());
    // A second object built from the image reads what was committed, independently of anything the
    // first one keeps in memory.
    CompoundFile again;
    ASSERT_TRUE(again.openFromMemory(f.image()));
    EXPECT_EQ(again.root().openStream(QStringLiteral("grow")).readAll(), model);
  }
  // A write past the end leaves zeros in the gap.
  ASSERT_TRUE(s.write(quint64(model.size()) + 10, QByteArray("xy")));
  EXPECT_EQ(s.readAll(), model + QByteArray(10, '\0') + "xy");
}

// Random changes checked against a model: after every change the file shows the model;
// before a commit the committed image still opens with the last committed model; after
// it the on-disk structure keeps the format's rules (red-black trees, chains).
TEST_F(CompoundFileTest, RandomChangesMatchAModelAndCommitsSwitchState) {
  using Model = test::CompoundContents;
  // The fixed seed repeats the same changes on each run of a build, so a reported step number can
  // be reached again.
  std::mt19937 rng(1234);
  CompoundFile f;
  ASSERT_TRUE(f.createInMemory());
  // Streams are kept under their full path, such as "inv/7/3.xml", and storages under their path
  // with a slash at the end, such as "inv/7/". The second model is the copy taken at the latest
  // commit and starts empty, like the new file.
  Model model;
  Model committed;
  const QStringList folders{QString(), QStringLiteral("inv"), QStringLiteral("inv/7"), QStringLiteral("Other")};
  // Walks down one storage at a time and creates those that are missing, since "inv/7" may have
  // been destroyed in an earlier step. Opening is tried first because creating a storage that
  // exists is an error.
  auto storageOf = [&](const QString& folder) {
    CompoundStorage st = f.root();
    if (folder.isEmpty()) return st;
    for (const QString& part : folder.split(QLatin1Char('/'))) {
      CompoundStorage sub = st.openStorage(part);
      if (!sub.isValid()) sub = st.createStorage(part);
      st = sub;
    }
    return st;
  };
  // The model's side of storageOf, which has to be called for the same folder or the two drift
  // apart. For "inv/7" it makes sure of "inv/" and "inv/7/"; indexing adds a missing entry and
  // leaves a present one as it is.
  auto ensureFolder = [&](const QString& folder) {
    QString acc;
    if (folder.isEmpty()) return;
    for (const QString& part : folder.split(QLatin1Char('/'))) {
      acc += part + QLatin1Char('/');
      model[acc];
    }
  };
  // Equality covers the set of paths as well as the bytes, so a leftover element fails it just as
  // a wrong content does.
  auto check = [&](const CompoundFile& file, const Model& m) { return test::compoundContents(file) == m; };
  for (int step = 0; step < 600; ++step) {
    const QString folder = folders[int(rng() % folders.size())];
    // Any storage missing on the way is created before the operation is chosen. A commit step can
    // therefore begin with a fresh uncommitted storage, which the committed image must not show.
    CompoundStorage st = storageOf(folder);
    ensureFolder(folder);
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    // Forty names in four folders are few enough for replacements, patches and renames to meet
    // existing elements often.
    const QString name = QStringLiteral("%1.xml").arg(rng() % 40);
    const QString key = prefix + name;
    // A branch that needs an existing stream is passed over when the name is missing, and the step
    // then falls through to the later ones. A 5 with an unknown name mostly ends in the commit
    // branch, so commits come more often than one step in ten.
    const int op = int(rng() % 10);
    if (op < 4) {  // write whole contents
      const qsizetype sizes[] = {0, 30, 700, 3000, 4100, 9000};
      const QByteArray data = test::countingBytes(sizes[rng() % 6], int(rng() % 256));
      // With true an existing stream is emptied and a missing one is made, so the write at 0
      // leaves exactly the new bytes in either case.
      CompoundStream s = st.createStream(name, true);
      ASSERT_TRUE(s.isValid());
      ASSERT_TRUE(s.write(0, data));
      model[key] = data;
    } else if (op < 6 && model.count(key)) {  // patch in the middle or append
      QByteArray& m = model[key];
      // The added 1 allows a write exactly at the end, which appends, and keeps the divisor from
      // being zero for an empty stream.
      const quint64 at = rng() % (quint64(m.size()) + 1);
      const QByteArray data = test::countingBytes(qsizetype(rng() % 5000), step);
      ASSERT_TRUE(st.openStream(name).write(at, data));
      // The model has to reach the end of the write before the bytes are replaced. With 100 bytes,
      // an offset of 90 and 50 new bytes it grows to 140, and then the last 50 are overwritten.
      if (qsizetype(at) + data.size() > m.size()) m.resize(qsizetype(at) + data.size());
      m.replace(qsizetype(at), data.size(), data);
    } else if (op < 7 && model.count(key)) {
      ASSERT_TRUE(st.destroyElement(name));
      model.erase(key);
    } else if (op < 8 && model.count(key)) {
      const QString to = QStringLiteral("%1.xml").arg(rng() % 40);
      // The name is taken only when another element has it; renaming to the element's own name
      // must succeed. After a refusal the model is left alone, and the check at the end of the
      // step proves the file was too.
      if (model.count(prefix + to) && to != name) {
        EXPECT_FALSE(st.renameElement(name, to));
        EXPECT_EQ(st.error(), CompoundError::AlreadyExists);
      } else {
        ASSERT_TRUE(st.renameElement(name, to));
        // The copy is made before the erase, so the step also works when the old and the new name
        // are the same.
        QByteArray data = model[key];
        model.erase(key);
        model[prefix + to] = data;
      }
    } else if (op < 9 && folder == QLatin1String("inv/7") && rng() % 4 == 0) {
      // A storage is destroyed through its parent, so the parent is looked up again. The handle st
      // pointed at the destroyed storage and is not used after this.
      ASSERT_TRUE(storageOf(QStringLiteral("inv")).destroyElement(QStringLiteral("7")));
      // The prefix also matches the storage's own key "inv/7/", so the entry for the storage goes
      // together with everything inside it.
      for (auto it = model.begin(); it != model.end();)
        it = it->first.startsWith(QLatin1String("inv/7/")) ? model.erase(it) : std::next(it);
    } else {
      // Before the commit the committed image is still the last committed state.
      CompoundFile old;
      // The image is taken while changes are pending, so it shows whether any of them reached the
      // committed state too early.
      ASSERT_TRUE(old.openFromMemory(f.image())) << old.errorText().toStdString();
      ASSERT_TRUE(check(old, committed)) << "step " << step;
      ASSERT_TRUE(f.commit());
      committed = model;
      // The contents can read correctly from a badly linked structure, so the layout is inspected
      // separately after each commit.
      const test::CfbShape shape = test::inspectCfb(f.image());
      ASSERT_TRUE(shape.problem.isEmpty()) << shape.problem.toStdString() << " at step " << step;
    }
    ASSERT_TRUE(check(f, model)) << "step " << step;
  }
  // Steps after the last commit in the loop may still be pending; without this the image would lag
  // behind the model.
  ASSERT_TRUE(f.commit());
  CompoundFile back;
  ASSERT_TRUE(back.openFromMemory(f.image()));
  EXPECT_TRUE(check(back, model));
}

TEST_F(CompoundFileTest, ManySiblingsKeepAValidTreeThroughInsertsAndDeletes) {
  CompoundFile f;
  ASSERT_TRUE(f.createInMemory());
  std::mt19937 rng(99);
  std::vector<int> order(500);
  for (int i = 0; i < 500; ++i) order[size_t(i)] = i;
  // Inserting in random order makes the sibling tree rebalance on both sides, where a sorted order
  // would keep adding at one end.
  std::shuffle(order.begin(), order.end(), rng);
  for (int i : order) ASSERT_TRUE(f.root().createStream(QStringLiteral("item%1").arg(i)).isValid());
  ASSERT_TRUE(f.commit());
  EXPECT_EQ(test::inspectCfb(f.image()).problem, QString());
  std::shuffle(order.begin(), order.end(), rng);
  for (size_t k = 0; k < 400; ++k) {
    // The names were created in lower case, so each of these deletions also depends on a lookup
    // that ignores case.
    ASSERT_TRUE(f.root().destroyElement(QStringLiteral("ITEM%1").arg(order[k])));
    // Inspections take place at k = 0, 50, 100 up to 350, so most of them follow fifty deletions
    // made since the last commit. The deletions after 350 are covered by the commit below the
    // loop.
    if (k % 50 == 0) {
      ASSERT_TRUE(f.commit());
      ASSERT_EQ(test::inspectCfb(f.image()).problem, QString()) << k;
    }
  }
  ASSERT_TRUE(f.commit());
  const test::CfbShape shape = test::inspectCfb(f.image());
  EXPECT_EQ(shape.problem, QString());
  // 500 streams less 400 leave 100, so the root itself is not among the listed paths.
  EXPECT_EQ(shape.paths.size(), 100);
}

TEST_F(CompoundFileTest, ElementErrorsAreReportedByKind) {
  CompoundFile f;
  ASSERT_TRUE(f.createInMemory());
  CompoundStorage root = f.root();
  ASSERT_TRUE(root.createStream(QStringLiteral("a")).isValid());
  ASSERT_TRUE(root.createStorage(QStringLiteral("dir")).isValid());
  // The cases run in order on one file and refer to the same "a" and "dir". Each call must fail
  // without changing anything, or the later cases would meet a different state. A name may have 31
  // characters at most, because its 64-byte field also holds a terminating zero; that is why 32 is
  // the first refused length.
  struct Case {
    const char* what;
    std::function<bool()> call;
    CompoundError expected;
  } cases[] = {
      {"empty name", [&] { return root.createStream(QString()).isValid(); }, CompoundError::InvalidName},
      {"32 characters", [&] { return root.createStream(QString(32, QLatin1Char('x'))).isValid(); }, CompoundError::InvalidName},
      {"slash", [&] { return root.createStorage(QStringLiteral("a/b")).isValid(); }, CompoundError::InvalidName},
      {"exclamation mark", [&] { return root.createStream(QStringLiteral("a!")).isValid(); }, CompoundError::InvalidName},
      {"existing stream", [&] { return root.createStream(QStringLiteral("A")).isValid(); }, CompoundError::AlreadyExists},
      {"stream over storage", [&] { return root.createStream(QStringLiteral("dir"), true).isValid(); }, CompoundError::AlreadyExists},
      {"existing storage", [&] { return root.createStorage(QStringLiteral("DIR")).isValid(); }, CompoundError::AlreadyExists},
      {"missing stream", [&] { return root.openStream(QStringLiteral("b")).isValid(); }, CompoundError::NotFound},
      {"missing storage", [&] { return root.openStorage(QStringLiteral("b")).isValid(); }, CompoundError::NotFound},
      {"storage as stream", [&] { return root.openStream(QStringLiteral("dir")).isValid(); }, CompoundError::WrongKind},
      {"stream as storage", [&] { return root.openStorage(QStringLiteral("a")).isValid(); }, CompoundError::WrongKind},
      {"destroy missing", [&] { return root.destroyElement(QStringLiteral("b")); }, CompoundError::NotFound},
      {"rename missing", [&] { return root.renameElement(QStringLiteral("b"), QStringLiteral("c")); }, CompoundError::NotFound},
      {"rename onto other", [&] { return root.renameElement(QStringLiteral("a"), QStringLiteral("Dir")); }, CompoundError::AlreadyExists},
      {"negative length", [&] { return root.openStream(QStringLiteral("a")).write(0, "x", -1); }, CompoundError::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.call());
    // The error is read from the file here, while other tests ask the storage or stream handle. It
    // has to be read straight after the call, before the next case puts another in its place.
    EXPECT_EQ(f.error(), c.expected);
  }
  // A rename that only changes letter case is allowed, and lookups ignore case.
  EXPECT_TRUE(root.renameElement(QStringLiteral("a"), QStringLiteral("A")));
  // "A" has one character and "dir" three, so the renamed stream comes first in the listing.
  EXPECT_EQ(root.entries().first().name, QStringLiteral("A"));
  EXPECT_EQ(root.elementKind(QStringLiteral("a")), CompoundEntryKind::Stream);
}

TEST_F(CompoundFileTest, HandlesFollowTheirElements) {
  CompoundFile f;
  ASSERT_TRUE(f.create(file()));
  CompoundStorage inv = f.root().createStorage(QStringLiteral("inv"));
  CompoundStorage inv2 = f.root().openStorage(QStringLiteral("inv"));  // a second handle at once
  CompoundStream s = inv.createStream(QStringLiteral("1.xml"));
  ASSERT_TRUE(s.write(0, QByteArray("first")));
  // Nothing has been committed yet: handles to the same element see each other's changes at once.
  EXPECT_EQ(inv2.openStream(QStringLiteral("1.xml")).readAll(), QByteArray("first"));
  // Rename keeps the handle; replace empties the stream under the same handle.
  ASSERT_TRUE(inv.renameElement(QStringLiteral("1.xml"), QStringLiteral("2.xml")));
  EXPECT_EQ(s.name(), QStringLiteral("2.xml"));
  EXPECT_EQ(s.readAll(), QByteArray("first"));
  // Both handles now stand for the same stream, so what is written through r is read back through
  // s.
  CompoundStream r = inv.createStream(QStringLiteral("2.xml"), true);
  EXPECT_EQ(s.size(), 0u);
  ASSERT_TRUE(r.write(0, QByteArray("second")));
  EXPECT_EQ(s.readAll(), QByteArray("second"));
  // Destroying the storage ends every handle inside it.
  ASSERT_TRUE(f.root().destroyElement(QStringLiteral("inv")));
  EXPECT_FALSE(s.isValid());
  EXPECT_FALSE(inv2.isValid());
  // Reading through an ended handle is harmless: it gives no bytes, and the handle itself tells
  // why.
  EXPECT_EQ(s.read(0, 10), QByteArray());
  EXPECT_EQ(s.error(), CompoundError::Closed);
  // A new element in the freed entry is not reached through the old handles.
  CompoundStream n = f.root().createStream(QStringLiteral("new"));
  EXPECT_FALSE(s.isValid());
  // Closing ends them all.
  CompoundStorage root = f.root();
  f.close();
  EXPECT_FALSE(n.isValid());
  EXPECT_FALSE(root.createStream(QStringLiteral("x")).isValid());
  EXPECT_EQ(root.error(), CompoundError::Closed);
}

TEST_F(CompoundFileTest, EnumerationStepsThroughTheElementsInOrder) {
  CompoundFile f;
  ASSERT_TRUE(f.createInMemory());
  CompoundStorage root = f.root();
  ASSERT_TRUE(root.createStorage(QStringLiteral("sub")).isValid());
  for (const char* n : {"items.xml", "12.xml", "3.xml"}) ASSERT_TRUE(root.createStream(QLatin1String(n)).isValid());
  CompoundEntryKind kind;
  QStringList seen;
  // Passing false starts the walk and true continues it. The first call sets kind before the loop
  // tests it, and the end is recognised by kind and not by the empty name.
  for (QString n = root.enumDirectory(false, &kind); kind != CompoundEntryKind::None; n = root.enumDirectory(true, &kind))
    seen << n + (kind == CompoundEntryKind::Storage ? QStringLiteral("/") : QString());
  // The names have 3, 5, 6 and 9 characters. The storage comes first because its name is the
  // shortest, not because it is a storage; the slash is added by the loop.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("sub/"), QStringLiteral("3.xml"), QStringLiteral("12.xml"),
                               QStringLiteral("items.xml")}));
  // At the end it stays at the end; starting again gives the first element.
  EXPECT_EQ(root.enumDirectory(true, &kind), QString());
  EXPECT_EQ(kind, CompoundEntryKind::None);
  EXPECT_EQ(root.enumDirectory(false, &kind), QStringLiteral("sub"));
  // An element removed behind the position does not disturb the walk.
  EXPECT_EQ(root.enumDirectory(true, &kind), QStringLiteral("3.xml"));
  // This is the element the walk has just returned, so the next call has to continue from a
  // position whose element no longer exists.
  ASSERT_TRUE(root.destroyElement(QStringLiteral("3.xml")));
  EXPECT_EQ(root.enumDirectory(true, &kind), QStringLiteral("12.xml"));
}

TEST_F(CompoundFileTest, OpenFileIsLockedAgainstASecondOpening) {
  CompoundFile a;
  ASSERT_TRUE(a.create(file()));
  CompoundFile b;
  // Both objects live in the same process, so the lock has to hold between two objects and not
  // just between programs.
  EXPECT_FALSE(b.open(file()));
  EXPECT_EQ(b.error(), CompoundError::Locked);
  EXPECT_FALSE(b.open(file(), CompoundFile::Access::ReadOnly));
  EXPECT_EQ(b.error(), CompoundError::Locked);
  // Creating must be refused as well, as it would replace the file underneath its present user.
  EXPECT_FALSE(b.create(file()));
  EXPECT_EQ(b.error(), CompoundError::Locked);
  a.close();
  // Nothing was committed before the close, so this also shows that create leaves a complete,
  // empty compound file on disk.
  EXPECT_TRUE(b.open(file()));
  b.close();

  // Readers share the file with each other, never with a writer.
  CompoundFile r1, r2;
  ASSERT_TRUE(r1.open(file(), CompoundFile::Access::ReadOnly));
  EXPECT_TRUE(r2.open(file(), CompoundFile::Access::ReadOnly)) << r2.errorText().toStdString();
  // A writer is refused while any reader is present, so both readers have to be closed before the
  // last opening can succeed.
  EXPECT_FALSE(b.open(file()));
  EXPECT_EQ(b.error(), CompoundError::Locked);
  EXPECT_FALSE(b.create(file()));
  EXPECT_EQ(b.error(), CompoundError::Locked);
  r1.close();
  r2.close();
  EXPECT_TRUE(b.open(file()));
}

TEST_F(CompoundFileTest, CloseWithoutCommitDropsTheChanges) {
  {
    CompoundFile f;
    ASSERT_TRUE(f.create(file()));
    ASSERT_TRUE(f.root().createStream(QStringLiteral("kept")).write(0, QByteArray("1")));
    ASSERT_TRUE(f.commit());
    // A commit clears the mark, and the next change sets it again.
    EXPECT_FALSE(f.hasChanges());
    // 9000 bytes are beyond the mini stream limit, so the dropped data would take regular sectors
    // of its own. Together with the deletion below, both an addition and a removal have to be
    // undone.
    ASSERT_TRUE(f.root().createStream(QStringLiteral("dropped")).write(0, QByteArray(9000, 'x')));
    ASSERT_TRUE(f.root().destroyElement(QStringLiteral("kept")));
    EXPECT_TRUE(f.hasChanges());
  }  // destroyed without commit
  {
    CompoundFile f;
    ASSERT_TRUE(f.open(file()));
    EXPECT_EQ(f.root().openStream(QStringLiteral("kept")).readAll(), QByteArray("1"));
    EXPECT_EQ(f.root().elementKind(QStringLiteral("dropped")), CompoundEntryKind::None);
    ASSERT_TRUE(f.root().createStream(QStringLiteral("closed")).write(0, QByteArray("2")));
    ASSERT_TRUE(f.close(CompoundFile::CloseMode::Commit));
  }
  CompoundFile f;
  ASSERT_TRUE(f.open(file(), CompoundFile::Access::ReadOnly));
  // Only the close wrote this stream, so finding it proves that closing in Commit mode commits the
  // pending changes.
  EXPECT_EQ(f.root().openStream(QStringLiteral("closed")).readAll(), QByteArray("2"));
  // A read-only file refuses changes.
  EXPECT_FALSE(f.root().createStream(QStringLiteral("x")).isValid());
  EXPECT_EQ(f.error(), CompoundError::ReadOnly);
  // Opening a stream for reading still works on such a file; it is the write that is refused.
  EXPECT_FALSE(f.root().openStream(QStringLiteral("closed")).write(0, QByteArray("3")));
  EXPECT_EQ(f.error(), CompoundError::ReadOnly);
}

TEST_F(CompoundFileTest, CreateReplacesAnOldFileAsAWhole) {
  {
    QFile junk(file());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The old content is much longer than a new empty file, so any part of it left behind would
    // show in the size checked below.
    junk.write(QByteArray(100000, 'j'));
  }
  CompoundFile f;
  ASSERT_TRUE(f.create(file()));
  EXPECT_TRUE(f.root().entries().isEmpty());
  EXPECT_EQ(QFileInfo(file()).size(), 3 * 512);  // header, FAT and directory sectors
  // Checked while the file is still open: no helper file may remain beside it.
  EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files) == QStringList{QStringLiteral("t.cfs")});
  CompoundFile g;
  EXPECT_FALSE(g.open(file("missing.cfs")));
  EXPECT_EQ(g.error(), CompoundError::NotFound);
  QFile text(file("text.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  // The added spaces make the text longer than a 512-byte header, so the refusal rests on the
  // content and not on the file being too short.
  text.write("just some text, long enough to hold a header's worth of bytes" + QByteArray(600, ' '));
  text.close();
  EXPECT_FALSE(g.open(file("text.txt")));
  EXPECT_EQ(g.error(), CompoundError::NotCompoundFile);
}

// One item rewritten in a file of thousands writes its own sectors and a few FAT and
// directory sectors, and the file does not grow as the same item is rewritten.
TEST_F(CompoundFileTest, OneItemCommitWritesLittleAndReusesSpace) {
  CompoundFile f;
  ASSERT_TRUE(f.create(file()));
  CompoundStorage folder = f.root().createStorage(QStringLiteral("1"));
  // An item of 3000 bytes stays below the 4096-byte limit and takes 47 mini sectors, so the
  // rewrites below work on space shared by all the small streams.
  const QByteArray item = test::countingBytes(3000);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(f.root().createStream(QStringLiteral("%1.xml").arg(i)).write(0, item));
    if (i < 200) {
      ASSERT_TRUE(folder.createStream(QStringLiteral("%1.xml").arg(i)).write(0, item));
    }
  }
  ASSERT_TRUE(f.commit());
  const qint64 sizeBefore = QFileInfo(file()).size();
  quint64 worst = 0;
  for (int round = 0; round < 40; ++round) {
    // bytesWritten is a running total. It is read before the stream is emptied, so the difference
    // counts everything the round wrote, not just the commit.
    const quint64 before = f.bytesWritten();
    CompoundStream s = round % 2 ? folder.createStream(QStringLiteral("17.xml"), true)
                                 : f.root().createStream(QStringLiteral("1234.xml"), true);
    ASSERT_TRUE(s.write(0, test::countingBytes(3000, round)));
    ASSERT_TRUE(f.commit());
    worst = std::max(worst, f.bytesWritten() - before);
  }
  // The 2200 items hold about 6.6 million bytes, so a commit that wrote the whole file again would
  // be far over this limit.
  EXPECT_LT(worst, 64u * 1024);
  // Forty rewrites of 3000 bytes make 120000 bytes, more than the 65536 allowed here, so the file
  // stays within the limit only if freed space is used again.
  EXPECT_LT(QFileInfo(file()).size(), sizeBefore + 64 * 1024);
  CompoundFile g;
  // The lock has to be released before the second object can open the file.
  f.close();
  ASSERT_TRUE(g.open(file()));
  // Even rounds wrote 1234.xml and odd ones 17.xml, so their last contents come from rounds 38 and
  // 39.
  EXPECT_EQ(g.root().openStream(QStringLiteral("1234.xml")).readAll(), test::countingBytes(3000, 38));
  EXPECT_EQ(g.root().openStorage(QStringLiteral("1")).openStream(QStringLiteral("17.xml")).readAll(),
            test::countingBytes(3000, 39));
  // An item that was never rewritten has to come through the forty commits unchanged.
  EXPECT_EQ(g.root().openStream(QStringLiteral("1999.xml")).readAll(), item);
}

TEST_F(CompoundFileTest, VersionFourFilesAreReadAndChangedInTheirVersion) {
  const QByteArray small = test::countingBytes(100, 1);
  const QByteArray large = test::countingBytes(10000, 2);
  {
    QFile out(file("v4.cfs"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The engine creates new files in version 3, so the version 4 file comes from the test's own
    // writer. It is closed at the end of the block, before the engine opens it.
    out.write(test::writeV4File({{QStringLiteral("big"), large}, {QStringLiteral("small"), small}}));
  }
  {
    CompoundFile f;
    ASSERT_TRUE(f.open(file("v4.cfs"))) << f.errorText().toStdString();
    EXPECT_EQ(f.version(), 4);
    EXPECT_EQ(f.sectorSize(), 4096);
    EXPECT_EQ(f.root().openStream(QStringLiteral("small")).readAll(), small);
    EXPECT_EQ(f.root().openStream(QStringLiteral("big")).readAll(), large);
    ASSERT_TRUE(f.root().createStorage(QStringLiteral("sub")).createStream(QStringLiteral("n")).write(0, large + large));
    // The stream has 100 bytes and the write ends at 10050, so it grows past the 4096-byte limit
    // and has to leave the mini stream with its first 50 bytes kept.
    ASSERT_TRUE(f.root().openStream(QStringLiteral("small")).write(50, large));
    ASSERT_TRUE(f.commit()) << f.errorText().toStdString();
  }
  EXPECT_EQ(test::inspectCfb(readFile(file("v4.cfs"))).problem, QString());
  CompoundFile f;
  ASSERT_TRUE(f.open(file("v4.cfs")));
  // The write began at 50 and went past the old end, so nothing of the second half of the old
  // bytes remains.
  EXPECT_EQ(f.root().openStream(QStringLiteral("small")).readAll(), small.left(50) + large);
  EXPECT_EQ(f.root().openStorage(QStringLiteral("sub")).openStream(QStringLiteral("n")).readAll(), large + large);
}

// Changes too large to wait in memory for the commit go to the file early, into sectors
// the committed state does not use: until the commit the file on disk still opens with
// the old state, the open file reads the new bytes, and later writes into those early
// written sectors (whole and partial ones) keep the bytes around them.
TEST_F(CompoundFileTest, LargeUncommittedChangesLeaveTheCommittedStateAlone) {
  // At 5000 bytes this stream lies in regular sectors, the same kind of space the large change
  // will claim.
  const QByteArray old = test::countingBytes(5000, 3);
  CompoundFile f;
  ASSERT_TRUE(f.create(file()));
  ASSERT_TRUE(f.root().createStream(QStringLiteral("old")).write(0, old));
  ASSERT_TRUE(f.commit());

  // The size is 10240 full sectors of 512 bytes and 333 bytes in one more, so the end of the
  // stream is a partly used sector.
  QByteArray big = test::countingBytes(5 * 1024 * 1024 + 333, 4);
  CompoundStream s = f.root().createStream(QStringLiteral("big"));
  ASSERT_TRUE(s.write(0, big));
  // Unaligned rewrites: within one sector, across sector ends, near the start and the end.
  const std::pair<qsizetype, qsizetype> patches[] = {{7, 100}, {511, 2}, {1000, 5000}, {big.size() - 700, 700}};
  // The first patch stays inside sector 0 of the stream, and the second takes the last byte of
  // sector 0 and the first of sector 1. The third covers sectors 2 to 10 whole and parts of 1 and
  // 11. The last puts 367 bytes into the last full sector and 333 into the partial one.
  for (const auto& [at, len] : patches) {
    const QByteArray patch = test::countingBytes(len, int(at));
    ASSERT_TRUE(s.write(quint64(at), patch));
    big.replace(at, len, patch);
  }
  // This changes a stream that belongs to the committed state. The open file has to show the
  // change, while the bytes on disk still have to give the old content.
  ASSERT_TRUE(f.root().openStream(QStringLiteral("old")).write(10, QByteArray("changed")));
  EXPECT_EQ(s.readAll(), big);

  // Read while the file is open and before the commit, so these are the bytes that would remain if
  // the program stopped here.
  const QByteArray onDisk = readFile(file());
  EXPECT_GT(onDisk.size(), 2 * 1024 * 1024) << "the early part of the change is in the file";
  CompoundFile before;
  // Opened from memory because the file itself is still locked by f.
  ASSERT_TRUE(before.openFromMemory(onDisk)) << before.errorText().toStdString();
  EXPECT_EQ(before.root().elementKind(QStringLiteral("big")), CompoundEntryKind::None);
  EXPECT_EQ(before.root().openStream(QStringLiteral("old")).readAll(), old);

  ASSERT_TRUE(f.commit()) << f.errorText().toStdString();
  f.close();
  EXPECT_EQ(test::inspectCfb(readFile(file())).problem, QString());
  // The same object is used for a second opening after its close.
  ASSERT_TRUE(f.open(file()));
  EXPECT_EQ(f.root().openStream(QStringLiteral("big")).readAll(), big);
  // "changed" has 7 bytes and was written at 10, so the old content continues at 17.
  EXPECT_EQ(f.root().openStream(QStringLiteral("old")).readAll(), old.left(10) + "changed" + old.mid(17));
}
