/*
 * Puts three kinds of ISysStorage (compound file, memory, folder) through one shared set of tests,
 * then checks what is particular to each. A test asks the storage for a view of a key, changes the
 * text in memory with setContents and stores it with WriteContents; views open on the same key
 * share that text. Finalize on a view ends its use, and Finalize on the compound storage releases
 * its file. That file stays locked until then, so its raw bytes are looked at only afterwards.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "TestRoot.h"
#include "foundation/storage/CSysStorageFS.h"
#include "foundation/storage/CSysStorageMem.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/storage/CompoundFile.h"
#include "foundation/storage/SysStreamRecord.h"
#include "foundation/base/Win1252.h"

using namespace ky;

namespace {

// A file that cannot be opened looks the same as an empty one, so compare with bytes that are not
// empty.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The raw bytes of a stream of a closed compound file, read with the engine itself.
QByteArray rawStream(const QString& path, const QString& storage, const QString& name) {
  // Read-only access keeps the check from changing what it looks at. The marker texts tell a file
  // that did not open from a stream that is not there.
  CompoundFile file;
  if (!file.open(path, CompoundFile::Access::ReadOnly)) return "<not open>";
  CompoundStorage s = storage.isEmpty() ? file.root() : file.root().openStorage(storage);
  CompoundStream stream = s.openStream(name);
  return stream.isValid() ? stream.readAll() : QByteArray("<missing>");
}

// Holds a factory, not a storage, because the parameters are made before a test has its TestRoot.
struct Backend {
  const char* name;
  std::function<std::shared_ptr<ISysStorage>(test::TestRoot&)> open;
};

// ASSERT_ macros cannot be used in a function that returns a value, so a failed init is reported
// and the storage is returned all the same.
std::shared_ptr<ISysStorage> openOle(test::TestRoot& root) {
  auto s = std::make_shared<CSysStorageOLE>();
  EXPECT_TRUE(s->init(QStringLiteral("prefs"), root.filePath(QStringLiteral("data.dat"))));
  return s;
}

std::shared_ptr<ISysStorage> openMem(test::TestRoot&) {
  auto s = std::make_shared<CSysStorageMem>();
  EXPECT_TRUE(s->init(QStringLiteral("mem")));
  return s;
}

std::shared_ptr<ISysStorage> openFs(test::TestRoot& root) {
  auto s = std::make_shared<CSysStorageFS>();
  EXPECT_TRUE(s->init(QStringLiteral("fs"), root.filePath(QStringLiteral("store"))));
  return s;
}

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

class EveryStorage : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { storage = GetParam().open(root); }
  // Finalize alone would keep the streams of the memory storage, so the full cleanup runs here,
  // while root still exists.
  void TearDown() override {
    if (storage) storage->ObjectCleanup();
  }
  // Stores a text and leaves no view behind, even when writing fails, so a later GetStream reads
  // from the storage and not from a text still held open.
  bool write(const QString& key, const QString& text) {
    SysStreamRef s = storage->GetOrCreateStream(key);
    if (!s) return false;
    const bool ok = s->setContents(text) && s->WriteContents();
    s->Finalize();
    return ok;
  }
  // Casts across to the QObject side of the concrete storage; as its type differs by backend, the
  // spy below names the signal as a string.
  QObject* events() const { return dynamic_cast<QObject*>(storage.get()); }

  test::TestRoot root;
  std::shared_ptr<ISysStorage> storage;
};

TEST_P(EveryStorage, AMissingStreamExistsOnlyAfterItsFirstWrite) {
  EXPECT_EQ(storage->GetStream(QStringLiteral("a.dat")), nullptr);
  SysStreamRef created = storage->GetOrCreateStream(QStringLiteral("a.dat"));
  ASSERT_NE(created, nullptr);
  bool ok = false;
  // A stream not yet written reads as an empty text, which is a success and not a failure.
  EXPECT_EQ(created->contents(&ok), QString());
  EXPECT_TRUE(ok);
  EXPECT_EQ(created->key(), QStringLiteral("a.dat"));
  // The memory storage works through an inner storage, and its views name that inner one as their
  // owner.
  EXPECT_EQ(created->Storage(), dynamic_cast<CSysStorageMem*>(storage.get())
                                    ? static_cast<ISysStorage*>(dynamic_cast<CSysStorageMem*>(storage.get())->base())
                                    : storage.get());
  created->Finalize();
  EXPECT_EQ(storage->GetStream(QStringLiteral("a.dat")), nullptr);

  ASSERT_TRUE(write(QStringLiteral("a.dat"), QStringLiteral("<a>1</a>")));
  SysStreamRef again = storage->GetStream(QStringLiteral("a.dat"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->contents(), QStringLiteral("<a>1</a>"));
}

TEST_P(EveryStorage, CreateStreamRefusesAKeyThatIsStoredOrOpen) {
  ASSERT_TRUE(write(QStringLiteral("stored.dat"), QStringLiteral("x")));
  EXPECT_EQ(storage->CreateStream(QStringLiteral("stored.dat")), nullptr);

  // An open view reserves the key although nothing is stored; after Finalize the key is free.
  SysStreamRef open = storage->GetOrCreateStream(QStringLiteral("open.dat"));
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(storage->CreateStream(QStringLiteral("open.dat")), nullptr);
  open->Finalize();
  SysStreamRef fresh = storage->CreateStream(QStringLiteral("open.dat"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->contents(), QString());
}

TEST_P(EveryStorage, ViewsOfOneKeyShareOneText) {
  ASSERT_TRUE(write(QStringLiteral("s.dat"), QStringLiteral("stored")));
  SysStreamRef first = storage->GetStream(QStringLiteral("s.dat"));
  SysStreamRef second = storage->GetStream(QStringLiteral("s.dat"));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  ASSERT_TRUE(first->setContents(QStringLiteral("changed in memory")));
  EXPECT_EQ(second->contents(), QStringLiteral("changed in memory"));
  // ReadContents goes back to the stored text for every view.
  ASSERT_TRUE(second->ReadContents());
  EXPECT_EQ(first->contents(), QStringLiteral("stored"));

  first->setContents(QStringLiteral("never written"));
  // Both views have to go before the unwritten text is dropped; the next GetStream then loads the
  // stored one.
  first->Finalize();
  second->Finalize();
  SysStreamRef later = storage->GetStream(QStringLiteral("s.dat"));
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->contents(), QStringLiteral("stored"));
}

TEST_P(EveryStorage, WritingThroughOneViewRefreshesTheOthersOnly) {
  SysStreamRef a = storage->GetOrCreateStream(QStringLiteral("e.dat"));
  // Finds the key although nothing is stored yet, because a is holding it open.
  SysStreamRef b = storage->GetStream(QStringLiteral("e.dat"));
  SysStreamRef c = b->GetAs(ISysStream::Binary);
  ASSERT_TRUE(a && b && c);
  int ra = 0, rb = 0, rc = 0;
  a->setOnRefresh([&] { ++ra; });
  b->setOnRefresh([&] { ++rb; });
  c->setOnRefresh([&] { ++rc; });
  c->Finalize();
  ASSERT_TRUE(a->setContents(QStringLiteral("t")) && a->WriteContents());
  // The view that writes knows its own change and is not called; b, the only other open view, is.
  EXPECT_EQ(ra, 0);
  EXPECT_EQ(rb, 1);
  EXPECT_EQ(rc, 0);  // finalized views are no longer told
  EXPECT_EQ(b->contents(), QStringLiteral("t"));
}

TEST_P(EveryStorage, OnlyTheTextKindOpens) {
  ASSERT_TRUE(write(QStringLiteral("k.dat"), QStringLiteral("x")));
  // Binary is the kind that gives plain text. Refusal is a null view, and it holds for a new key
  // just as for a stored one.
  for (int kind : {1, 2, 3, 4, 5, -1}) {
    EXPECT_EQ(storage->GetStream(QStringLiteral("k.dat"), kind), nullptr) << kind;
    EXPECT_EQ(storage->GetOrCreateStream(QStringLiteral("other.dat"), kind), nullptr) << kind;
  }
  SysStreamRef s = storage->GetStream(QStringLiteral("k.dat"), ISysStream::Binary);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetAs(ISysStream::XMLDom), nullptr);
  SysStreamRef same = s->GetAs(ISysStream::Binary);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->contents(), QStringLiteral("x"));
}

TEST_P(EveryStorage, UpdateBracketRefreshesOnceButDeleteRefreshesAtOnce) {
  QSignalSpy spy(events(), SIGNAL(refresh()));
  // Writes inside the bracket only mark a refresh as due: three writes give 0 signals, then
  // UpdateEnd sends 1. Without a bracket the next three send one apiece, which brings the count to
  // 4.
  storage->UpdateStart();
  for (const char* k : {"1.dat", "2.dat", "3.dat"}) ASSERT_TRUE(write(QString::fromLatin1(k), QStringLiteral("v")));
  EXPECT_EQ(spy.count(), 0);
  ASSERT_TRUE(storage->UpdateEnd());
  EXPECT_EQ(spy.count(), 1);

  for (const char* k : {"1.dat", "2.dat", "3.dat"}) ASSERT_TRUE(write(QString::fromLatin1(k), QStringLiteral("w")));
  EXPECT_EQ(spy.count(), 4);

  // A delete does not wait for the bracket: the count goes to 5 at once and leaves UpdateEnd
  // nothing to send.
  storage->UpdateStart();
  ASSERT_TRUE(storage->DeleteStream(QStringLiteral("2.dat")));
  EXPECT_EQ(spy.count(), 5);
  ASSERT_TRUE(storage->UpdateEnd());  // nothing pending
  EXPECT_EQ(spy.count(), 5);
  EXPECT_EQ(storage->GetStream(QStringLiteral("2.dat")), nullptr);
  ASSERT_NE(storage->GetStream(QStringLiteral("3.dat")), nullptr);
}

TEST_P(EveryStorage, DeleteStreamDetachesAndNotifiesItsViews) {
  ASSERT_TRUE(write(QStringLiteral("d.dat"), QStringLiteral("x")));
  SysStreamRef a = storage->GetStream(QStringLiteral("d.dat"));
  SysStreamRef b = storage->GetStream(QStringLiteral("d.dat"));
  int told = 0;
  a->setOnRefresh([&] { ++told; });
  b->setOnRefresh([&] { ++told; });
  ASSERT_TRUE(storage->DeleteStream(QStringLiteral("d.dat")));
  // Both views get one call, and from then on they are cut off: reads and writes fail and Storage
  // is null.
  EXPECT_EQ(told, 2);
  bool ok = true;
  EXPECT_EQ(a->contents(&ok), QString());
  EXPECT_FALSE(ok);
  EXPECT_FALSE(b->WriteContents());
  EXPECT_EQ(a->Storage(), nullptr);
  EXPECT_EQ(storage->GetStream(QStringLiteral("d.dat")), nullptr);
  EXPECT_FALSE(storage->DeleteStream(QStringLiteral("never.dat")));
}

TEST_P(EveryStorage, FinalizedViewsFailAndFinalizeTwiceIsHarmless) {
  SysStreamRef s = storage->GetOrCreateStream(QStringLiteral("f.dat"));
  s->Finalize();
  s->Finalize();
  bool ok = true;
  EXPECT_EQ(s->contents(&ok), QString());
  EXPECT_FALSE(ok);
  EXPECT_FALSE(s->setContents(QStringLiteral("x")));
  EXPECT_FALSE(s->ReadContents());
  EXPECT_FALSE(s->WriteContents());
  EXPECT_EQ(s->GetAs(0), nullptr);
  EXPECT_EQ(s->Storage(), nullptr);
}

// The name function makes the last part of the test name, such as /Folder, which may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Storages, EveryStorage,
                         ::testing::Values(Backend{"CompoundFile", openOle}, Backend{"Memory", openMem},
                                           Backend{"Folder", openFs}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- compound file ---------------------------------------------------------------

class CompoundStorageFile : public ::testing::Test {
 protected:
  QString path(const char* name = "data.dat") const { return root.filePath(QString::fromLatin1(name)); }
  test::TestRoot root;
};

TEST_F(CompoundStorageFile, StreamsHoldRecordsAndSurviveReopening) {
  {
    CSysStorageOLE s;
    ASSERT_TRUE(s.init(QStringLiteral("prefs"), path()));
    SysStreamRef v = s.GetOrCreateStream(QStringLiteral("prefs.dat"));
    ASSERT_TRUE(v->setContents(QStringLiteral("<prefs/>")) && v->WriteContents());
    SysStreamRef e = s.GetOrCreateStream(QStringLiteral("empty.dat"));
    // Written without setContents, so this stores an empty text, which still takes a record of 5
    // bytes.
    ASSERT_TRUE(e->WriteContents());
    s.Finalize();
  }
  QByteArray expected;
  ASSERT_TRUE(SysStreamRecord::build(QStringLiteral("<prefs/>"), &expected, nullptr));
  EXPECT_EQ(rawStream(path(), QString(), QStringLiteral("prefs.dat")), expected);
  // The length 5 is given because the literal holds zero bytes, where a plain C string would end.
  EXPECT_EQ(rawStream(path(), QString(), QStringLiteral("empty.dat")), QByteArray("\x08\x00\x01\x00=", 5));

  CSysStorageOLE again;
  ASSERT_TRUE(again.init(QStringLiteral("prefs"), path()));
  SysStreamRef v = again.GetStream(QStringLiteral("prefs.dat"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->contents(), QStringLiteral("<prefs/>"));
  // A shorter text replaces the record completely.
  ASSERT_TRUE(v->setContents(QStringLiteral("<p/>")) && v->WriteContents());
  v->Finalize();
  again.Finalize();
  QByteArray shorter;
  SysStreamRecord::build(QStringLiteral("<p/>"), &shorter, nullptr);
  EXPECT_EQ(rawStream(path(), QString(), QStringLiteral("prefs.dat")), shorter);
}

TEST_F(CompoundStorageFile, KeysReachStreamsInNestedSubStorages) {
  {
    CompoundFile f;
    ASSERT_TRUE(f.create(path()));
    CompoundStorage a = f.root().createStorage(QStringLiteral("a"));
    CompoundStorage b = a.createStorage(QStringLiteral("b"));
    QByteArray record;
    SysStreamRecord::build(QStringLiteral("deep"), &record, nullptr);
    ASSERT_TRUE(b.createStream(QStringLiteral("s.xml")).writeAll(record));
    ASSERT_TRUE(f.close(CompoundFile::CloseMode::Commit));
  }
  CSysStorageOLE s;
  ASSERT_TRUE(s.init(QStringLiteral("inv"), path()));
  // Parts before the last slash name sub-storages, one inside the other; the last part is the
  // stream.
  SysStreamRef deep = s.GetStream(QStringLiteral("a/b/s.xml"));
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->contents(), QStringLiteral("deep"));
  EXPECT_EQ(s.GetStream(QStringLiteral("a/s.xml")), nullptr);
  // A new stream goes into an existing sub-storage; a missing one is not made.
  SysStreamRef added = s.GetOrCreateStream(QStringLiteral("a/new.xml"));
  ASSERT_TRUE(added->setContents(QStringLiteral("n")) && added->WriteContents());
  // The view is handed out even though nowhere does not exist; the failure shows only when the
  // text is set or written.
  SysStreamRef lost = s.GetOrCreateStream(QStringLiteral("nowhere/x.xml"));
  ASSERT_NE(lost, nullptr);
  EXPECT_FALSE(lost->setContents(QStringLiteral("n")) && lost->WriteContents());
  deep->Finalize();
  added->Finalize();
  lost->Finalize();
  s.Finalize();
  QByteArray record;
  SysStreamRecord::build(QStringLiteral("n"), &record, nullptr);
  EXPECT_EQ(rawStream(path(), QStringLiteral("a"), QStringLiteral("new.xml")), record);
}

TEST_F(CompoundStorageFile, AReadOnlyFileOpensAndBecomesWritable) {
  {
    CSysStorageOLE s;
    ASSERT_TRUE(s.init(QStringLiteral("prefs"), path()));
    s.Finalize();
  }
  ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner));
  CSysStorageOLE s;
  ASSERT_TRUE(s.init(QStringLiteral("prefs"), path()));
  EXPECT_TRUE(s.hasRoot());
  // init gives the owner write permission back, as the file has to be open for writing.
  EXPECT_TRUE(QFile::permissions(path()) & QFileDevice::WriteOwner);
  SysStreamRef v = s.GetOrCreateStream(QStringLiteral("x.dat"));
  EXPECT_TRUE(v->setContents(QStringLiteral("x")) && v->WriteContents());
}

// Only prefs puts the question. Yes moves the damaged file aside and starts a new one, No leads to
// a quit message; inv and batch leave the file alone, ask nothing and stay without a root, even
// with Yes as the prepared answer.
TEST_F(CompoundStorageFile, ADamagedFileIsPutAsideOnlyWhenTheUserSaysYes) {
  const QByteArray garbage("this is no compound file at all, only text");
  struct Case {
    const char* key;
    IAppHost::Answer answer;
    bool asked;
    bool quit;
    bool root;
  } cases[] = {
      {"prefs", IAppHost::Answer::Yes, true, false, true},
      {"prefs", IAppHost::Answer::No, true, true, false},
      {"inv", IAppHost::Answer::Yes, false, false, false},
      {"batch", IAppHost::Answer::Yes, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.answer == IAppHost::Answer::Yes ? " yes" : " no"));
    test::TestRoot host;
    const QString file = host.filePath(QStringLiteral("settings.dat"));
    writeFile(file, garbage);
    host.answer = c.answer;
    CSysStorageOLE s;
    // init returns true even when the file is unusable; only hasRoot tells whether there is
    // something to work with.
    EXPECT_TRUE(s.init(QString::fromLatin1(c.key), file));
    EXPECT_EQ(s.hasRoot(), c.root);
    ASSERT_EQ(host.questions.size(), c.asked ? 1 : 0);
    EXPECT_EQ(host.quitMessages, c.quit ? QStringList{QStringLiteral("Fatal error.")} : QStringList{});
    const QString aside = file + QStringLiteral(".damaged");
    if (c.root) {
      // The old bytes are kept beside the new, empty compound file, and the question says where.
      EXPECT_EQ(readFile(aside), garbage);
      EXPECT_TRUE(host.questions[0].startsWith(QStringLiteral("There was an error opening the '") + file +
                                               QStringLiteral("' file.\rDo you want to continue ?\r")));
      EXPECT_TRUE(host.questions[0].contains(aside));
      EXPECT_EQ(s.GetStream(QStringLiteral("settings.dat")), nullptr);
      SysStreamRef v = s.GetOrCreateStream(QStringLiteral("settings.dat"));
      EXPECT_TRUE(v->setContents(QStringLiteral("new")) && v->WriteContents());
    } else {
      EXPECT_EQ(readFile(file), garbage);
      EXPECT_FALSE(QFile::exists(aside));
      // Without a root a view is still handed out, and it is the write that fails.
      EXPECT_EQ(s.GetOrCreateStream(QStringLiteral("x.xml"))->WriteContents(), false);
    }
  }
}

TEST_F(CompoundStorageFile, TheAsideNameNeverOverwritesAnEarlierOne) {
  // With .damaged and .damaged2 taken, the count goes on to .damaged3.
  writeFile(path() + QStringLiteral(".damaged"), "first");
  writeFile(path() + QStringLiteral(".damaged2"), "second");
  EXPECT_EQ(CSysStorageOLE::asideName(path()), path() + QStringLiteral(".damaged3"));
}

TEST_F(CompoundStorageFile, TheFileIsHeldExclusivelyUntilFinalize) {
  CSysStorageOLE first;
  ASSERT_TRUE(first.init(QStringLiteral("batch"), path()));
  {
    CSysStorageOLE second;
    EXPECT_TRUE(second.init(QStringLiteral("batch"), path()));
    EXPECT_FALSE(second.hasRoot());
  }
  first.Finalize();
  CSysStorageOLE third;
  ASSERT_TRUE(third.init(QStringLiteral("batch"), path()));
  EXPECT_TRUE(third.hasRoot());
}

TEST_F(CompoundStorageFile, ATextTooLongForTheHeaderIsRefusedAndTheOldTextKept) {
  CSysStorageOLE s;
  ASSERT_TRUE(s.init(QStringLiteral("prefs"), path()));
  SysStreamRef v = s.GetOrCreateStream(QStringLiteral("big.dat"));
  ASSERT_TRUE(v->setContents(QStringLiteral("small")) && v->WriteContents());
  // setContents takes the long text; the limit is checked only in WriteContents, which must leave
  // the old record as it was.
  ASSERT_TRUE(v->setContents(QString(SysStreamRecord::kMaxBody, QLatin1Char('x'))));
  EXPECT_FALSE(v->WriteContents());
  SysStreamRef fresh = s.GetOrCreateStream(QStringLiteral("fresh.dat"));
  ASSERT_TRUE(fresh->setContents(QString(SysStreamRecord::kMaxBody, QLatin1Char('y'))));
  EXPECT_FALSE(fresh->WriteContents());
  v->Finalize();
  fresh->Finalize();
  s.Finalize();
  QByteArray small;
  SysStreamRecord::build(QStringLiteral("small"), &small, nullptr);
  EXPECT_EQ(rawStream(path(), QString(), QStringLiteral("big.dat")), small);
  // A refused first write must not leave an empty stream behind.
  EXPECT_EQ(rawStream(path(), QString(), QStringLiteral("fresh.dat")), QByteArray("<missing>"));
  bool logged = false;
  for (const QString& line : root.logLines()) logged = logged || line.contains(QStringLiteral("too long"));
  EXPECT_TRUE(logged);
}

TEST_F(CompoundStorageFile, AFileThatCannotBeCreatedFailsInit) {
  CSysStorageOLE s;
  // The parent folder does not exist and is not made. Unlike a damaged file, this makes init
  // return false, and no view is given out afterwards.
  EXPECT_FALSE(s.init(QStringLiteral("prefs"), root.filePath(QStringLiteral("no/such/folder/x.dat"))));
  EXPECT_EQ(s.GetOrCreateStream(QStringLiteral("x")), nullptr);
}

// --- memory ----------------------------------------------------------------------

TEST(MemoryStorage, FinalizeKeepsTheStreamsAndObjectCleanupFreesThem) {
  test::TestRoot root;
  CSysStorageMem m;
  QSignalSpy spy(&m, &CSysStorageMem::refresh);
  ASSERT_TRUE(m.init(QStringLiteral("mem")));
  SysStreamRef v = m.GetOrCreateStream(QStringLiteral("m.dat"));
  ASSERT_TRUE(v->setContents(QStringLiteral("kept")) && v->WriteContents());
  EXPECT_EQ(spy.count(), 1);
  v->Finalize();
  // For the memory storage Finalize is no end: streams stay readable until ObjectCleanup.
  m.Finalize();
  SysStreamRef again = m.GetStream(QStringLiteral("m.dat"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->contents(), QStringLiteral("kept"));
  // The committed image is a compound file holding the record.
  CompoundFile image;
  // Parses the inner storage's bytes as a file of their own, so the check does not go through the
  // storage under test.
  ASSERT_TRUE(image.openFromMemory(m.base()->memoryImage()));
  QByteArray record;
  SysStreamRecord::build(QStringLiteral("kept"), &record, nullptr);
  EXPECT_EQ(image.root().openStream(QStringLiteral("m.dat")).readAll(), record);

  // Cleanup also cuts off the view still open in again, and clears the key set by init.
  m.ObjectCleanup();
  EXPECT_EQ(again->Storage(), nullptr);
  EXPECT_EQ(m.GetStream(QStringLiteral("m.dat")), nullptr);
  EXPECT_EQ(m.key(), QString());
}

// --- folder ----------------------------------------------------------------------

TEST(FolderStorage, StreamsArePlainFilesAndFoldersAreFoundAtInit) {
  test::TestRoot root;
  const QString dir = root.filePath(QStringLiteral("fs"));
  // The folders exist before init, so the storage cannot know them from an earlier
  // GetOrCreateStream call.
  ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/x/y")));
  // \xe9 is one byte and comes back as U+00E9, so text is stored with one byte per character here,
  // not as UTF-8.
  writeFile(dir + QStringLiteral("/x/y/old.txt"), "old \xe9");
  CSysStorageFS s;
  ASSERT_TRUE(s.init(QStringLiteral("fs"), dir));
  SysStreamRef old = s.GetStream(QStringLiteral("x/y/old.txt"));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->contents(), QStringLiteral("old \u00e9"));
  // A file is found only under its full key; x/old.txt is not searched for deeper down.
  EXPECT_EQ(s.GetStream(QStringLiteral("x/old.txt")), nullptr);
  // Rewriting leaves exactly the new bytes; a read-only file is deleted all the same.
  ASSERT_TRUE(old->setContents(QStringLiteral("n")) && old->WriteContents());
  EXPECT_EQ(readFile(dir + QStringLiteral("/x/y/old.txt")), QByteArray("n"));
  old->Finalize();
  QFile::setPermissions(dir + QStringLiteral("/x/y/old.txt"), QFileDevice::ReadOwner);
  EXPECT_TRUE(s.DeleteStream(QStringLiteral("x/y/old.txt")));
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/x/y/old.txt")));
}

TEST(FolderStorage, KeysWithTwoFolderLevelsMakeBothFolders) {
  test::TestRoot root;
  CSysStorageFS s;
  ASSERT_TRUE(s.init(QStringLiteral("fs"), root.filePath(QStringLiteral("empty"))));
  SysStreamRef v = s.GetOrCreateStream(QStringLiteral("a/b/item.txt"));
  ASSERT_NE(v, nullptr);
  // Both folders exist before anything is written: GetOrCreateStream makes them, unlike the
  // compound file, where a missing sub-storage stays missing.
  EXPECT_TRUE(QDir(root.filePath(QStringLiteral("empty/a/b"))).exists());
  ASSERT_TRUE(v->setContents(QStringLiteral("caf\u00e9")) && v->WriteContents());
  EXPECT_EQ(readFile(root.filePath(QStringLiteral("empty/a/b/item.txt"))), QByteArray("caf\xe9"));
  v->Finalize();
  // Backslash and slash both separate the parts, so this is the same key as a/b/item.txt.
  SysStreamRef again = s.GetStream(QStringLiteral("a\\b/item.txt"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->contents(), QStringLiteral("caf\u00e9"));
}

}  // namespace
