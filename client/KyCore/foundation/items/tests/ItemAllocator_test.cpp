/*
 * Drives the item allocator through its public calls, with test items in place of the real ones
 * and a swap file under a test folder. The first fixture works on free-standing items: numbering,
 * limits, pools, holders, reuse and swapping. The second adds a list file with an owner, so that
 * items can be read by key, saved, dropped without a swap write and unlinked. The two random tests
 * at the end mirror each call in a small model and compare the title of every live item with it,
 * which forces constant traffic between memory, swap file and list streams.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <random>
#include <sys/stat.h>

#include "AllocTestItems.h"
#include "TestRoot.h"
#include "foundation/items/CItemAllocator.h"
#include "foundation/items/ItemLease.h"

using namespace ky;
using namespace ky::test;

namespace {

// Domains and lock types are both plain qint32 and share the values 0 and 1, so swapped arguments
// still compile. In ialloc the domain comes before the lock type.
constexpr qint32 B = IAllocItem::kTBATCH;
constexpr qint32 I = IAllocItem::kTINVENTORY;
constexpr qint32 LOCKED = IAllocItem::kTLOCKED;
constexpr qint32 UNLOCKED = IAllocItem::kTUNLOCKED;
constexpr qint32 NOPRESERVE = IAllocItem::kTNOPRESERVE;

// The cast is unchecked and the reference is dereferenced at once, so the caller must pass a
// non-null item of the test batch type.
TestBatchItem& asBatch(const DatItemRef& o) { return static_cast<TestBatchItem&>(*o); }

class Alloc : public ::testing::Test {
 protected:
  void SetUp() override {
    // The maker stays reachable from the fixture because a test reads its count of objects made.
    maker = std::make_shared<TestItemMaker>();
    alloc = std::make_unique<CItemAllocator>(swapPath(), maker);
  }
  // The allocator goes first, which closes the swap file while the test folder that holds it still
  // exists.
  void TearDown() override { alloc.reset(); }
  QString swapPath() const { return root.filePath(QStringLiteral("data/swappro.lod")); }

  // A new free-standing batch item with a title.
  qint32 newItem(qint32 lockType, const QString& title) {
    // Tokens start at 1, so 0 matches no live item and ialloc has to make a new one. A live token
    // here would give back that item instead.
    qint32 t = 0;
    DatItemRef o = alloc->ialloc(false, B, lockType, QString(), t, QString(), QString());
    EXPECT_TRUE(o);
    // set counts as an edit and leaves the item modified, while SetRawValue, used elsewhere in
    // these tests, does not. Much of what the pools may do with an item depends on that
    // difference.
    if (o) asBatch(o).set("title", title);
    return t;
  }
  // The title of a token's item as the allocator gives it back (reading it from
  // the swap file when needed) without moving it between pools.
  QString titleOf(qint32 t) {
    // For a live token of its own domain ialloc ignores the lock type and adds no holder, so
    // asking with LOCKED here does not lock the item. It is still a use: a swapped-out item comes
    // back into memory and may push another one out.
    const qint32 domain = alloc->idomaintype(t);
    qint32 token = t;
    DatItemRef o = alloc->ialloc(false, domain, LOCKED, QString(), token, QString(), QString());
    // A token that changed means the allocator did not know t and made a new item, so the object
    // at hand says nothing about t.
    if (!o || token != t) return QStringLiteral("<none>");
    return static_cast<TestBatchItem&>(*o).text("title");
  }

  TestRoot root;
  std::shared_ptr<TestItemMaker> maker;
  std::unique_ptr<CItemAllocator> alloc;
};

TEST_F(Alloc, TokensFileKeysAndFolderKeysComeFromOneCounter) {
  qint32 t = 0;
  ASSERT_TRUE(alloc->ialloc(false, B, LOCKED, QString(), t, QString(), QString()));
  EXPECT_EQ(t, 1);
  EXPECT_EQ(alloc->ifilekey(QStringLiteral("/x/a.kyb")), QStringLiteral("2"));
  EXPECT_EQ(alloc->ifilekey(QStringLiteral("/x/a.kyb")), QStringLiteral("2"));
  EXPECT_EQ(alloc->ifilename(QStringLiteral("2")), QStringLiteral("/x/a.kyb"));
  EXPECT_EQ(alloc->ifilename(QStringLiteral("99")), QString());
  qint32 u = 0;
  // This one call draws three numbers: 3 for the token, 4 for the file and 5 for folder f1. No
  // member shows the folder key here, but the next token being 6 proves that it was drawn.
  alloc->ialloc(true, I, LOCKED, QStringLiteral("5"), u, QStringLiteral("/x/inv.dat"), QStringLiteral("f1"));
  // The token first, then the new file's key, then the folder's.
  EXPECT_EQ(u, 3);
  EXPECT_EQ(alloc->ifilekey(QStringLiteral("/x/inv.dat")), QStringLiteral("4"));
  qint32 v = 0;
  alloc->ialloc(false, I, LOCKED, QString(), v, QString(), QString());
  EXPECT_EQ(v, 6);
  EXPECT_EQ(alloc->idomaintype(u), I);
  EXPECT_EQ(alloc->idomaintype(12345), -1);
  EXPECT_EQ(alloc->ilocktype(12345), -1);
  // A linked token answers with its file key as a number, here 4, and a free-standing one with -1.
  EXPECT_EQ(alloc->ilinktype(u), 4);
  EXPECT_EQ(alloc->ilinktype(t), -1);
}

TEST_F(Alloc, ConfiguredLimitsHaveAFloorOfFive) {
  struct Cfg {
    int v;
    int MAX_NOPRESERVED_BATCH() const { return v; }
    int MAX_NOPRESERVED_INV() const { return v + 1; }
    int MAX_REUSABLE_BATCH() const { return v + 2; }
    int MAX_REUSABLE_INV() const { return v + 3; }
    int MAX_UNLOCKED_BATCH() const { return v + 4; }
    int MAX_UNLOCKED_INV() const { return v + 5; }
  };
  struct Case {
    // The first limit is the configured number and the last is that number plus 5, each raised to
    // 5 if lower. So 3 gives 5 and 8, -1 gives 5 (from -1) and 5 (from 4), and 50 passes through
    // as 50 and 55.
    int configured;
    int expectFirst, expectLast;
  } cases[] = {{3, 5, 8}, {-1, 5, 5}, {50, 50, 55}};
  for (const Case& c : cases) {
    // Cfg is no AllocLimits, so this goes through the template overload, which calls the six
    // members by name. The using declaration in the allocator keeps that overload visible beside
    // its override.
    EXPECT_TRUE(alloc->iconfig(Cfg{c.configured}));
    EXPECT_EQ(alloc->limits().MAX_NOPRESERVED_BATCH, c.expectFirst) << c.configured;
    EXPECT_EQ(alloc->limits().MAX_UNLOCKED_INV, c.expectLast) << c.configured;
  }
}

TEST_F(Alloc, EveryStartBeginsWithAFreshPrivateSwapFile) {
  const qint32 t = newItem(UNLOCKED, QStringLiteral("old run"));
  // With a limit of 10, the first ten items fill the pool and the last three of the thirteen each
  // push out the oldest. The item made first is therefore in the swap file.
  for (int i = 0; i < 12; ++i) newItem(UNLOCKED, QString::number(i));
  ASSERT_TRUE(alloc->isSwappedOut(t));
  alloc.reset();
  // The file outlives its allocator, so the empty file found further down is the work of the next
  // constructor and not of the destructor.
  ASSERT_TRUE(QFileInfo::exists(swapPath()));

  alloc = std::make_unique<CItemAllocator>(swapPath(), maker);
  CSplitWriter w;
  w.init(swapPath(), QStringLiteral("batch"));
  EXPECT_EQ(w.GetCount(), 0);
  EXPECT_EQ(w.DoRead(QString::number(t) + QStringLiteral(".xml")), QString());
  w.ObjectCleanup();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(swapPath()).constData(), &st), 0);
  // The mask removes the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Alloc, SixthNoPreserveItemTakesTheOldestObjectAndDropsItsContents) {
  std::vector<qint32> tokens;
  std::vector<DatItemRef> objects;
  for (int i = 0; i < 5; ++i) {
    qint32 t = 0;
    objects.push_back(alloc->ialloc(false, B, NOPRESERVE, QString(), t, QString(), QString()));
    // The raw value leaves the item unmodified. With set the item would count as an edit, and the
    // pool could not take its object for the sixth one.
    asBatch(objects.back()).field("title").SetRawValue(QStringLiteral("walked %1").arg(i));
    tokens.push_back(t);
  }
  qint32 sixth = 0;
  DatItemRef o = alloc->ialloc(false, B, NOPRESERVE, QString(), sixth, QString(), QString());
  // The sixth item takes over the token as well as the object. The reference kept in objects[0]
  // does not prevent this, so it now points at the new, emptied item.
  EXPECT_EQ(sixth, tokens[0]);
  EXPECT_EQ(o, objects[0]);
  EXPECT_EQ(asBatch(o).text("title"), QString());
  EXPECT_EQ(alloc->noPreserveCount(B), 5);
}

TEST_F(Alloc, ModifiedNoPreserveItemsAreNeverReusedBeforeTheyAreSaved) {
  std::vector<qint32> tokens;
  for (int i = 0; i < 5; ++i) {
    qint32 t = 0;
    DatItemRef o = alloc->ialloc(false, B, NOPRESERVE, QString(), t, QString(), QString());
    asBatch(o).field("title").SetRawValue(QStringLiteral("walked %1").arg(i));
    tokens.push_back(t);
  }
  // The oldest holds an edit: the next oldest gives its object instead.
  {
    qint32 t = tokens[0];
    asBatch(alloc->ialloc(false, B, NOPRESERVE, QString(), t, QString(), QString())).set("title", QStringLiteral("edited"));
  }
  qint32 sixth = 0;
  alloc->ialloc(false, B, NOPRESERVE, QString(), sixth, QString(), QString());
  EXPECT_EQ(sixth, tokens[1]);
  EXPECT_EQ(titleOf(tokens[0]), QStringLiteral("edited"));

  // A pool of nothing but edits makes room by moving its oldest to the unlocked
  // pool, where it can be swapped out with its flag.
  for (qint32 t : {tokens[2], tokens[3], tokens[4], sixth}) {
    // The order of these uses decides what moves next. Each access gives a fresh stamp, and
    // tokens[0] was last used by titleOf above, so it is the least recently used of five modified
    // items when the seventh is requested.
    qint32 tt = t;
    asBatch(alloc->ialloc(false, B, NOPRESERVE, QString(), tt, QString(), QString())).set("title", QStringLiteral("e%1").arg(t));
  }
  qint32 seventh = 0;
  alloc->ialloc(false, B, NOPRESERVE, QString(), seventh, QString(), QString());
  EXPECT_NE(seventh, tokens[0]);
  EXPECT_EQ(alloc->ilocktype(tokens[0]), UNLOCKED);
  // Twenty fillers are twice the limit of the unlocked pool, enough to push out the item that has
  // just moved there.
  for (int i = 0; i < 20; ++i) newItem(UNLOCKED, QStringLiteral("filler"));
  EXPECT_TRUE(alloc->isSwappedOut(tokens[0]));
  EXPECT_EQ(titleOf(tokens[0]), QStringLiteral("edited"));
  qint32 t0 = tokens[0];
  // The item has been through the swap file by now. If the flag were lost on the way, the edit
  // would look saved and could be dropped later.
  EXPECT_TRUE(alloc->ialloc(false, B, LOCKED, QString(), t0, QString(), QString())->IsModified());
}

TEST_F(Alloc, HoldersAreCountedAndTheLastOneFrees) {
  const qint32 t = newItem(LOCKED, QStringLiteral("held"));
  // Creation counts as the first holder and igett with true adds the second, so it takes two frees
  // to end the token. The third free meets an unknown token and answers false.
  ASSERT_TRUE(alloc->igett(t, true));
  EXPECT_EQ(alloc->holders(t), 2);
  EXPECT_TRUE(alloc->ifreet(t));
  EXPECT_EQ(alloc->ilocktype(t), LOCKED);
  EXPECT_EQ(titleOf(t), QStringLiteral("held"));
  EXPECT_TRUE(alloc->ifreet(t));
  EXPECT_EQ(alloc->idomaintype(t), -1);
  EXPECT_FALSE(alloc->ifreet(t));

  // Unlocking keeps the count, locking again too.
  const qint32 u = newItem(LOCKED, QStringLiteral("moved"));
  alloc->igett(u, true);
  ASSERT_TRUE(alloc->iunlockt(u, true));
  EXPECT_EQ(alloc->ilocktype(u), UNLOCKED);
  EXPECT_EQ(alloc->holders(u), 2);
  // The true passed here adds no holder, because the item already has two and they move with it
  // between the pools. That differs from igett, where true does add one.
  ASSERT_TRUE(alloc->ilockt(u, true));
  EXPECT_EQ(alloc->holders(u), 2);
  alloc->ifreet(u);
  alloc->ifreet(u);
  EXPECT_EQ(alloc->tokenCount(), 0);
}

TEST_F(Alloc, FreedObjectsAreReusedWhileTheStoreHasRoom) {
  qint32 t = 0;
  // The test keeps this reference through the free, so no new object can get the same address.
  // Equal pointers below therefore prove that the object came from the store.
  DatItemRef first = alloc->ialloc(false, B, LOCKED, QString(), t, QString(), QString());
  asBatch(first).set("title", QStringLiteral("gone"));
  first->setKey(QStringLiteral("7"));
  alloc->ifreet(t);
  qint32 u = 0;
  DatItemRef again = alloc->ialloc(false, B, LOCKED, QString(), u, QString(), QString());
  EXPECT_EQ(again, first);
  EXPECT_NE(u, t);
  EXPECT_EQ(asBatch(again).text("title"), QString());
  EXPECT_EQ(again->key(), QString());
  EXPECT_FALSE(again->IsModified());
  EXPECT_EQ(again->token(), u);
  alloc->ifreet(u);

  // Twelve freed objects: the store keeps ten and the others are released.
  std::vector<qint32> tokens;
  // Weak pointers, since strong ones would keep all twelve objects alive and hide which of them
  // the store let go.
  std::vector<std::weak_ptr<IDatItem>> objects;
  for (int i = 0; i < 12; ++i) {
    qint32 x = 0;
    objects.push_back(alloc->ialloc(false, B, LOCKED, QString(), x, QString(), QString()));
    tokens.push_back(x);
  }
  for (qint32 x : tokens) alloc->ifreet(x);
  EXPECT_EQ(alloc->reusableCount(B), 10);
  int alive = 0;
  // One of the twelve is still held by first and again. It was freed first and sits among the ten
  // stored, otherwise eleven would be alive.
  for (const auto& w : objects) alive += !w.expired();
  EXPECT_EQ(alive, 10);
  // Ten allocations without a rise in this count mean that all ten objects came out of the store.
  const int made = maker->made;
  for (int i = 0; i < 10; ++i) {
    qint32 x = 0;
    alloc->ialloc(false, B, LOCKED, QString(), x, QString(), QString());
  }
  EXPECT_EQ(maker->made, made);
}

TEST_F(Alloc, LiveTokenOfTheSameDomainGivesItsObjectAndIgnoresTheRest) {
  const qint32 t = newItem(LOCKED, QStringLiteral("mine"));
  qint32 token = t;
  // Linked flag, lock type, key and file all disagree with the live item, and none of them is
  // applied: it stays locked with an empty key.
  DatItemRef o = alloc->ialloc(true, B, NOPRESERVE, QStringLiteral("99"), token, QStringLiteral("/x.kyb"), QString());
  EXPECT_EQ(token, t);
  EXPECT_EQ(asBatch(o).text("title"), QStringLiteral("mine"));
  EXPECT_EQ(alloc->ilocktype(t), LOCKED);
  EXPECT_EQ(o->key(), QString());
  // Of another domain: a new item.
  token = t;
  DatItemRef other = alloc->ialloc(false, I, LOCKED, QString(), token, QString(), QString());
  EXPECT_NE(token, t);
  EXPECT_NE(other, o);
}

TEST_F(Alloc, UnlockedItemsBeyondTheLimitLiveInTheSwapFile) {
  std::map<qint32, QString> titles;
  for (int i = 0; i < 40; ++i) {
    // The markup characters and quotes check that a title survives being written to XML and read
    // back.
    const QString title = QStringLiteral("item <%1> & \"more\"").arg(i);
    titles[newItem(UNLOCKED, title)] = title;
    EXPECT_LE(alloc->unlockedInMemory(B), alloc->limits().MAX_UNLOCKED_BATCH);
  }
  EXPECT_LE(alloc->objectsInMemory(), alloc->limits().MAX_UNLOCKED_BATCH + alloc->limits().MAX_REUSABLE_BATCH);
  for (const auto& [t, title] : titles) {
    ASSERT_TRUE(alloc->iunlockt(t, false));
    // The map runs in token order, which is order of age, so each of the forty comes from the swap
    // file. At the start 31 to 40 are in memory; reading 1 to 10 pushes those out, and by the time
    // 31 is reached 21 to 30 hold the places.
    EXPECT_EQ(titleOf(t), title);
    EXPECT_LE(alloc->unlockedInMemory(B), alloc->limits().MAX_UNLOCKED_BATCH);
  }
  // Locking reads a swapped item back and keeps it in memory.
  const qint32 first = titles.begin()->first;
  for (int i = 0; i < 15; ++i) newItem(UNLOCKED, QStringLiteral("push"));
  ASSERT_TRUE(alloc->isSwappedOut(first));
  DatItemRef o = alloc->igett(first, true);
  ASSERT_TRUE(o);
  EXPECT_FALSE(alloc->isSwappedOut(first));
  EXPECT_TRUE(o->IsModified());
  EXPECT_EQ(asBatch(o).text("title"), titles[first]);
  // Locked items do not count towards the unlocked limit, so this second wave must leave the item
  // in memory.
  for (int i = 0; i < 15; ++i) newItem(UNLOCKED, QStringLiteral("push"));
  EXPECT_EQ(alloc->ilocktype(first), LOCKED);
  EXPECT_FALSE(alloc->isSwappedOut(first));
  // Freeing a swapped item drops its stream.
  const qint32 last = std::prev(titles.end())->first;
  ASSERT_TRUE(alloc->isSwappedOut(last));
  alloc->ifreet(last);
  CSplitWriter w;
  w.init(swapPath(), QStringLiteral("batch"));
  alloc.reset();  // closes the swap file
  EXPECT_EQ(w.DoRead(QString::number(last) + QStringLiteral(".xml")), QString());
  // A control for the check before it: token 2 is still swapped out and readable, so the empty
  // answer for the freed token means its stream is gone and not that the reader fails.
  EXPECT_NE(w.DoRead(QString::number(first + 1) + QStringLiteral(".xml")), QString());
}

TEST_F(Alloc, ReleaseRoutineAndLeasesHandItemsBack) {
  const qint32 t = newItem(LOCKED, QStringLiteral("leased"));
  {
    ItemLease lease(alloc->igett(t, true));
    ASSERT_TRUE(lease);
    EXPECT_EQ(alloc->holders(t), 2);
  }
  EXPECT_EQ(alloc->holders(t), 1);
  qint32 token = t;
  // Looking up a live token adds no holder, so the one left from creation is the last and
  // ObjectDelete frees the item.
  DatItemRef o = alloc->ialloc(false, B, LOCKED, QString(), token, QString(), QString());
  ObjectDelete(o);
  EXPECT_EQ(alloc->idomaintype(t), -1);
  // The freed object sits in the store; releasing it again changes nothing.
  ObjectDelete(o);
  EXPECT_EQ(alloc->reusableCount(B), 1);
  EXPECT_EQ(asBatch(o).Fields().size(), 3u);
  // Each free restores the release routine's flag once it is over.
  EXPECT_FALSE(inIFree());
}

// A batch file with an owner for the allocator's file members.
class AllocFiles : public Alloc {
 protected:
  void SetUp() override {
    Alloc::SetUp();
    path = root.filePath(QStringLiteral("b.kyb"));
    // The list is handed a plain pointer to the allocator, so it has to be made after the
    // allocator and cleaned up before it. An owner must also withdraw its file from the allocator
    // before it goes.
    list = TestBatchList::make("BatchList", B, path, alloc.get());
  }
  void TearDown() override {
    if (list) list->ObjectCleanup();
    list.reset();
    Alloc::TearDown();
  }
  void writeStream(const QString& name, const QString& title) {
    // Writes straight into the list file, past the allocator, which gets no token for the item.
    // The stream is named after the key, such as 3.xml, and writing the same key again replaces
    // its contents.
    TestBatchItem item;
    item.setKey(name);
    item.field("title").SetRawValue(title);
    CUtlXMLWriter w;
    w.setwriterObj(list->GetSplitWriter());
    item.WriteXML(w);
  }
  QString path;
  std::shared_ptr<TestBatchList> list;
};

TEST_F(AllocFiles, KeysOnDiskAndInMemoryAreQueriedTogether) {
  writeStream(QStringLiteral("3"), QStringLiteral("three"));
  writeStream(QStringLiteral("12"), QStringLiteral("twelve"));
  qint32 t = 0;
  ASSERT_TRUE(alloc->ialloc(true, B, LOCKED, QStringLiteral("13"), t, path, QString()));
  const Dictionary d = alloc->iquery(path, QString(), false, B);
  // Keys 3 and 12 are on disk only and 13 is in memory only. A plain text sort would give 12, 13,
  // 3.
  EXPECT_EQ(d.Keys(), (QStringList{QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("13")}));
  EXPECT_EQ(d.item(QStringLiteral("3")).toString(), QString());
  EXPECT_EQ(d.item(QStringLiteral("13")).toString(), QString::number(t));
  // Counts the streams in the file, so key 13, not saved yet, is left out.
  EXPECT_EQ(alloc->icount(path, QString()), 2);
  EXPECT_EQ(alloc->icount(root.filePath(QStringLiteral("none.kyb")), QString()), 0);
  EXPECT_EQ(alloc->iquery(QString(), QString(), false, B).Count(), 0);
}

TEST_F(AllocFiles, KeyLookupLoadsOnceAndThenGivesTheSameObject) {
  writeStream(QStringLiteral("3"), QStringLiteral("three"));
  qint32 domain = B;
  EXPECT_FALSE(alloc->igetk(QStringLiteral("3"), root.filePath(QStringLiteral("never.kyb")), QString(), domain, LOCKED));
  EXPECT_FALSE(alloc->igetk(QString(), path, QString(), domain, LOCKED));
  DatItemRef o = alloc->igetk(QStringLiteral("3"), path, QString(), domain, LOCKED);
  ASSERT_TRUE(o);
  EXPECT_EQ(asBatch(o).text("title"), QStringLiteral("three"));
  EXPECT_EQ(o->key(), QStringLiteral("3"));
  EXPECT_EQ(o->Parent(), list.get());
  EXPECT_FALSE(o->IsModified());
  const qint32 t = o->token();
  EXPECT_EQ(alloc->holders(t), 1);
  domain = I;
  // Both the domain and the lock type passed are wrong for this item on purpose. The known item
  // wins: it stays locked, gains a holder, and domain is corrected to its real value.
  EXPECT_EQ(alloc->igetk(QStringLiteral("3"), path, QString(), domain, NOPRESERVE), o);
  EXPECT_EQ(domain, B);
  EXPECT_EQ(alloc->holders(t), 2);
  EXPECT_EQ(alloc->ilocktype(t), LOCKED);
  // A missing stream gives no item and registers nothing.
  EXPECT_FALSE(alloc->igetk(QStringLiteral("4"), path, QString(), domain, LOCKED));
  EXPECT_EQ(alloc->tokenCount(), 1);
}

TEST_F(AllocFiles, SavingWritesTheItemStreamAndReportsFailure) {
  qint32 t = 0;
  DatItemRef o = alloc->ialloc(true, B, LOCKED, QStringLiteral("8"), t, path, QString());
  asBatch(o).set("title", QStringLiteral("saved"));
  EXPECT_TRUE(alloc->isavet(t));
  EXPECT_TRUE(list->GetSplitWriter()->DoRead(QStringLiteral("8.xml")).contains(QStringLiteral("saved")));

  // Nothing to save into: false, and the edit stays.
  const qint32 loose = newItem(LOCKED, QStringLiteral("loose"));
  EXPECT_FALSE(alloc->isavet(loose));
  EXPECT_FALSE(alloc->isavet(4711));
}

TEST_F(AllocFiles, UneditedListItemsLeaveMemoryWithoutASwapWrite) {
  for (int k = 1; k <= 20; ++k) writeStream(QString::number(k), QStringLiteral("d%1").arg(k));
  std::vector<qint32> tokens;  // tokens[k - 1] is key k
  // Every call is a holder more for an item already known, and the reference it returns is only
  // good until the allocator is used again. That is why the callers take the token or edit at
  // once.
  auto get = [&](int k) {
    qint32 domain = B;
    DatItemRef o = alloc->igetk(QString::number(k), path, QString(), domain, UNLOCKED);
    EXPECT_TRUE(o) << k;
    return o;
  };
  for (int k = 1; k <= 9; ++k) tokens.push_back(get(k)->token());
  // Key 10 is edited while in memory; key 1 is edited and saved; key 2 is read by
  // another holder; then the pool overflows.
  tokens.push_back(get(10)->token());
  asBatch(get(10)).set("title", QStringLiteral("edited 10"));
  {
    qint32 t = tokens[0];
    asBatch(alloc->ialloc(false, B, LOCKED, QString(), t, QString(), QString())).set("title", QStringLiteral("saved 1"));
    ASSERT_TRUE(alloc->isavet(t));
    // The test clears the flag itself after the save. The item is then unmodified, yet it must
    // still go to the swap file, because a save through isavet ends its backing by the list
    // stream.
    alloc->ialloc(false, B, LOCKED, QString(), t, QString(), QString())->setIsModified(false);
  }
  // Ten more items push all of the first ten out of the pool, each by the way its own history
  // allows.
  for (int k = 11; k <= 20; ++k) tokens.push_back(get(k)->token());
  for (int k : {2, 3, 4, 5}) EXPECT_TRUE(alloc->readsBackFromList(tokens[k - 1])) << k;
  // Written to the swap file: the edited item and the one saved through the
  // allocator (its save may have gone to another stream).
  for (int k : {1, 10}) {
    EXPECT_TRUE(alloc->isSwappedOut(tokens[k - 1])) << k;
    EXPECT_FALSE(alloc->readsBackFromList(tokens[k - 1])) << k;
  }
  EXPECT_EQ(titleOf(tokens[9]), QStringLiteral("edited 10"));
  EXPECT_EQ(titleOf(tokens[0]), QStringLiteral("saved 1"));
  EXPECT_EQ(titleOf(tokens[1]), QStringLiteral("d2"));
  EXPECT_FALSE(alloc->ialloc(false, B, LOCKED, QString(), tokens[1], QString(), QString())->IsModified());
  EXPECT_TRUE(alloc->ialloc(false, B, LOCKED, QString(), tokens[9], QString(), QString())->IsModified());

  // A dropped item whose key another token takes, and one that leaves its list,
  // keep their contents when the stream changes afterwards.
  for (int k = 21; k <= 30; ++k) {
    qint32 t = 0;
    // These ten have no key and only fill the pool, so that the list items read back above leave
    // memory again. The loop counter is nothing but a count.
    alloc->ialloc(false, B, UNLOCKED, QString(), t, QString(), QString());
  }
  const qint32 taken = tokens[5], leaving = tokens[6];
  ASSERT_TRUE(alloc->readsBackFromList(taken));
  ASSERT_TRUE(alloc->readsBackFromList(leaving));
  qint32 other = 0;
  // Taking key 6 must copy the dropped item into the swap file now, because the save that follows
  // overwrites 6.xml, the only place its contents were held. iunlinkt does the same for key 7
  // before that stream is rewritten.
  DatItemRef o = alloc->ialloc(true, B, LOCKED, QStringLiteral("6"), other, path, QString());
  asBatch(o).set("title", QStringLiteral("other 6"));
  ASSERT_TRUE(alloc->isavet(other));
  ASSERT_TRUE(alloc->iunlinkt(leaving));
  writeStream(QStringLiteral("7"), QStringLiteral("rewritten 7"));
  EXPECT_EQ(titleOf(taken), QStringLiteral("d6"));
  EXPECT_EQ(titleOf(leaving), QStringLiteral("d7"));

  // Only the items that had to be written are in the swap file.
  const qint32 untouched = tokens[2];
  ASSERT_TRUE(alloc->readsBackFromList(untouched));
  alloc.reset();  // closes the swap file and keeps its streams
  list.reset();
  CSplitWriter w;
  w.init(swapPath(), QStringLiteral("batch"));
  auto inSwap = [&](qint32 t) { return !w.DoRead(QString::number(t) + QStringLiteral(".xml")).isEmpty(); };
  EXPECT_TRUE(inSwap(tokens[9]));
  EXPECT_TRUE(inSwap(taken));
  EXPECT_FALSE(inSwap(untouched));
}

TEST_F(AllocFiles, CleanupFreesTheFilesItemsAndForgetsIt) {
  writeStream(QStringLiteral("1"), QStringLiteral("one"));
  qint32 domain = B;
  const qint32 t = alloc->igetk(QStringLiteral("1"), path, QString(), domain, UNLOCKED)->token();
  qint32 u = 0;
  alloc->ialloc(true, B, NOPRESERVE, QStringLiteral("2"), u, path, QString());
  // The false is the fixed answer of icleanup and no sign of failure; the lookups after it show
  // that it worked.
  EXPECT_FALSE(alloc->icleanup(path));
  EXPECT_EQ(alloc->idomaintype(t), -1);
  EXPECT_EQ(alloc->idomaintype(u), -1);
  // The stream is still on disk, but without an owner the allocator has no writer to read it
  // through.
  EXPECT_FALSE(alloc->igetk(QStringLiteral("1"), path, QString(), domain, LOCKED));
  EXPECT_FALSE(alloc->iparent(path));  // a new key, no owner
}

TEST_F(AllocFiles, RenamedFileKeepsItsItems) {
  qint32 t = 0;
  alloc->ialloc(true, B, LOCKED, QStringLiteral("5"), t, path, QString());
  const QString key = alloc->ifilekey(path);
  const QString renamed = root.filePath(QStringLiteral("c.kyb"));
  // Only the allocator's links change here. The file key stays the same, so items linked through
  // it follow without being touched.
  EXPECT_FALSE(alloc->ireplacelink(path, renamed));
  EXPECT_EQ(alloc->ifilekey(renamed), key);
  EXPECT_EQ(alloc->ifilename(key), renamed);
  EXPECT_EQ(alloc->iquery(renamed, QString(), false, B).item(QStringLiteral("5")).toString(), QString::number(t));
}

// Thousands of random operations against a plain model of what each item holds;
// after each, every item must read back with its last written contents.
TEST_F(AllocFiles, RandomOperationsKeepEveryItemsContents) {
  struct Model {
    QString title;
    bool np = false;
    int holders = 1;
    bool modified = true;
  };
  std::map<qint32, Model> model;
  // A fixed seed gives the same sequence on each run, so a step number from a failure can be
  // reached again.
  std::mt19937 rng(20240611);
  auto pick = [&]() {
    auto it = model.begin();
    std::advance(it, static_cast<long>(rng() % model.size()));
    return it->first;
  };
  // A no-preserve item that went to the unlocked pool (it held an edit when its
  // pool was full) counts one holder from then on.
  auto sync = [&](qint32 t) {
    // An ASSERT inside a lambda leaves only the lambda. The failure is recorded, but the test goes
    // on.
    Model& m = model[t];
    if (m.np && alloc->ilocktype(t) != NOPRESERVE) {
      ASSERT_TRUE(m.modified) << "an item without edits left the no-preserve pool";
      ASSERT_EQ(alloc->ilocktype(t), UNLOCKED);
      m.np = false;
      m.holders = 1;
    }
  };
  int counter = 0;
  for (int step = 0; step < 2000; ++step) {
    // An empty model forces an allocation, since pick needs at least one item. Operation 1
    // allocates while there are fewer than 24 items and edits otherwise, which keeps the number in
    // check.
    const unsigned op = model.empty() ? 0 : rng() % 8;
    if (op == 0 || (op == 1 && model.size() < 24)) {
      const qint32 lockType = static_cast<qint32>(rng() % 3);
      qint32 t = 0;
      const QString title = QStringLiteral("v%1").arg(++counter);
      DatItemRef o = alloc->ialloc(false, B, lockType, QString(), t, QString(), QString());
      ASSERT_TRUE(o);
      auto same = model.find(t);
      // A token the model already knows means that the allocator reused a no-preserve item, whose
      // old contents are gone by design.
      if (same != model.end()) {
        // Only a walked item without edits may give its token and object away.
        ASSERT_TRUE(same->second.np) << step;
        ASSERT_FALSE(same->second.modified) << step;
        ASSERT_EQ(lockType, NOPRESERVE);
        model.erase(same);
      }
      asBatch(o).set("title", title);
      model[t] = Model{title, lockType == NOPRESERVE, 1, true};
      // A new no-preserve item may have moved another one to the unlocked pool, so the rest are
      // brought up to date. sync only touches tokens already in the model, so it inserts nothing
      // during the loop.
      if (lockType == NOPRESERVE)
        for (auto& [tt, m] : model)
          if (tt != t) sync(tt);
    } else if (op == 1 || op == 2) {
      const qint32 t = pick();
      qint32 token = t;
      const QString title = QStringLiteral("w%1").arg(++counter);
      DatItemRef o = alloc->ialloc(false, B, LOCKED, QString(), token, QString(), QString());
      ASSERT_TRUE(o);
      asBatch(o).set("title", title);
      model[t].title = title;
      model[t].modified = true;
    } else if (op == 3) {
      const qint32 t = pick();
      sync(t);
      ASSERT_TRUE(alloc->ilockt(t, true));
      // A no-preserve item that gets locked starts with one holder. For the others ilockt leaves
      // the count alone, so the model does not change.
      if (model[t].np) model[t] = Model{model[t].title, false, 1, model[t].modified};
    } else if (op == 4) {
      const qint32 t = pick();
      sync(t);
      ASSERT_TRUE(alloc->iunlockt(t, true));
      if (model[t].np) model[t] = Model{model[t].title, false, 1, model[t].modified};
    } else if (op == 5) {
      const qint32 t = pick();
      sync(t);
      ASSERT_TRUE(alloc->igett(t, true));
      if (model[t].np)
        model[t] = Model{model[t].title, false, 1, model[t].modified};
      else
        ++model[t].holders;
    } else if (op == 6) {
      const qint32 t = pick();
      sync(t);
      ASSERT_TRUE(alloc->ifreet(t));
      Model& m = model[t];
      if (m.np || m.holders <= 1)
        model.erase(t);
      else
        --m.holders;
    } else {
      // As a save does: the item's edits are on disk.
      const qint32 t = pick();
      qint32 token = t;
      // These items have no list stream to fall back on, so even an unmodified one has to be
      // written when it is swapped out. The title check below would notice if it were just
      // dropped.
      alloc->ialloc(false, B, LOCKED, QString(), token, QString(), QString())->setIsModified(false);
      model[t].modified = false;
    }
    ASSERT_EQ(alloc->tokenCount(), static_cast<int>(model.size())) << step;
    for (const auto& [t, m] : model) ASSERT_EQ(titleOf(t), m.title) << "token " << t << " step " << step;
    ASSERT_LE(alloc->unlockedInMemory(B), alloc->limits().MAX_UNLOCKED_BATCH);
    ASSERT_LE(alloc->noPreserveCount(B), alloc->limits().MAX_NOPRESERVED_BATCH);
  }
}


// The same over items of a list file, read by key: unlocked items that were not
// edited leave memory without a swap write and read back from their stream, so
// the model also keeps what each stream holds and checks it against the file.
TEST_F(AllocFiles, RandomOperationsOnListItemsKeepEveryItemsContents) {
  constexpr int keys = 30;
  std::map<QString, QString> disk;  // key -> title its stream holds
  for (int k = 1; k <= keys; ++k) {
    writeStream(QString::number(k), QStringLiteral("d%1").arg(k));
    disk[QString::number(k)] = QStringLiteral("d%1").arg(k);
  }
  struct Model {
    QString title;
    QString key;  // empty once unlinked
    bool np = false;
    int holders = 1;
    bool modified = false;
  };
  std::map<qint32, Model> model;
  std::map<QString, qint32> byKey;
  std::mt19937 rng(977);
  auto pick = [&]() {
    auto it = model.begin();
    std::advance(it, static_cast<long>(rng() % model.size()));
    return it->first;
  };
  auto forget = [&](qint32 t) {
    // Another token may have taken the key since, so the entry goes only if it still points at t.
    // An unlinked item has an empty key, which is never entered.
    auto k = byKey.find(model[t].key);
    if (k != byKey.end() && k->second == t) byKey.erase(k);
    model.erase(t);
  };
  auto sync = [&](qint32 t) {
    Model& m = model[t];
    if (m.np && alloc->ilocktype(t) != NOPRESERVE) {
      ASSERT_TRUE(m.modified) << "an item without edits left the no-preserve pool";
      ASSERT_EQ(alloc->ilocktype(t), UNLOCKED);
      m.np = false;
      m.holders = 1;
    }
  };
  auto syncAll = [&]() {
    for (auto& [t, m] : model) sync(t);
  };
  auto streamHolds = [&](const QString& key, const QString& title) {
    // The angle brackets make this match the whole text of an element, so w1 is not found inside
    // w12.
    return list->GetSplitWriter()->DoRead(key + QStringLiteral(".xml")).contains(QStringLiteral(">%1<").arg(title));
  };
  int counter = 0;
  int dropped = 0, readBackAfterSave = 0;
  for (int step = 0; step < 2500; ++step) {
    // Mostly reads by key and moves into the unlocked pool, so that it overflows.
    static constexpr unsigned kOps[20] = {0, 0, 0, 0, 0, 0, 1, 3, 4, 4, 5, 6, 6, 7, 7, 7, 7, 8, 9, 9};
    // Below 16 items each step reads by key, so the pools fill up first. After that the table sets
    // the odds: 6 in 20 for a read, 4 in 20 for a free, and only 1 in 20 for an edit, so that many
    // items stay droppable.
    const unsigned op = model.size() < 16 ? 0 : kOps[rng() % 20];
    if (op == 0) {
      const QString key = QString::number(1 + rng() % keys);
      static constexpr qint32 kLockTypes[4] = {UNLOCKED, UNLOCKED, LOCKED, NOPRESERVE};
      const qint32 lockType = kLockTypes[rng() % 4];
      qint32 domain = B;
      auto known = byKey.find(key);
      if (known != byKey.end()) sync(known->second);
      DatItemRef o = alloc->igetk(key, path, QString(), domain, lockType);
      ASSERT_TRUE(o) << step;
      const qint32 t = o->token();
      if (known != byKey.end()) {
        ASSERT_EQ(t, known->second) << step;
        Model& m = model[t];
        // A known item keeps its pool and gains a holder, whatever lock type was asked for. Only a
        // no-preserve item changes pool, and then it starts with one holder; asked for as
        // no-preserve again, it stays as it is.
        if (!m.np)
          ++m.holders;
        else if (lockType != NOPRESERVE)
          m = Model{m.title, m.key, false, 1, m.modified};
      } else {
        auto same = model.find(t);
        if (same != model.end()) {
          ASSERT_TRUE(same->second.np) << step;
          ASSERT_FALSE(same->second.modified) << step;
          forget(t);
        }
        // A key without a token is read from disk, so the expected title is what its stream holds,
        // not what an earlier, unlinked item of that key still has.
        model[t] = Model{disk[key], key, lockType == NOPRESERVE, 1, false};
        byKey[key] = t;
      }
      ASSERT_EQ(asBatch(o).text("title"), model[t].title) << step;
      if (lockType == NOPRESERVE) syncAll();
    } else if (op == 1) {
      const qint32 t = pick();
      qint32 token = t;
      const QString title = QStringLiteral("w%1").arg(++counter);
      DatItemRef o = alloc->ialloc(false, B, LOCKED, QString(), token, QString(), QString());
      ASSERT_TRUE(o);
      asBatch(o).set("title", title);
      model[t].title = title;
      model[t].modified = true;
    } else if (op == 3 || op == 4) {
      // Saved through the allocator, or straight into the list file as the
      // list's full save writes its items.
      const qint32 t = pick();
      Model& m = model[t];
      if (m.key.isEmpty()) {
        EXPECT_FALSE(alloc->isavet(t));
        continue;
      }
      if (op == 3) {
        ASSERT_TRUE(alloc->isavet(t)) << step;
      }
      qint32 token = t;
      DatItemRef o = alloc->ialloc(false, B, LOCKED, QString(), token, QString(), QString());
      if (op == 4) {
        // This way past isavet leaves the item marked as backed by its stream. Once the flag is
        // cleared it may be dropped without a swap write, and must then read back with the new
        // title.
        CUtlXMLWriter w;
        w.setwriterObj(list->GetSplitWriter());
        o->WriteXML(w);
      }
      o->setIsModified(false);
      disk[m.key] = m.title;
      m.modified = false;
    } else if (op == 5) {
      const qint32 t = pick();
      sync(t);
      ASSERT_TRUE(alloc->ilockt(t, true));
      if (model[t].np) model[t] = Model{model[t].title, model[t].key, false, 1, model[t].modified};
    } else if (op == 6) {
      const qint32 t = pick();
      sync(t);
      ASSERT_TRUE(alloc->iunlockt(t, true));
      if (model[t].np) model[t] = Model{model[t].title, model[t].key, false, 1, model[t].modified};
    } else if (op == 7) {
      const qint32 t = pick();
      sync(t);
      ASSERT_TRUE(alloc->ifreet(t));
      Model& m = model[t];
      if (m.np || m.holders <= 1)
        forget(t);
      else
        --m.holders;
    } else if (op == 8) {
      // An item that leaves its list keeps its contents; its key reads afresh.
      // Mostly one that would read back from its stream.
      qint32 t = pick();
      // The random number is drawn only for items that are dropped at the moment, and the last one
      // that hits wins. If none does, the plain pick stands.
      for (const auto& [tt, m] : model)
        if (alloc->readsBackFromList(tt) && rng() % 2) t = tt;
      if (alloc->readsBackFromList(t)) ++dropped;
      ASSERT_TRUE(alloc->iunlinkt(t));
      auto k = byKey.find(model[t].key);
      if (k != byKey.end() && k->second == t) byKey.erase(k);
      model[t].key.clear();
    } else {
      const qint32 t = pick();
      sync(t);
      // Titles from the start begin with d and edited ones with w, so this counts dropped items
      // whose stream was rewritten by a save.
      if (alloc->readsBackFromList(t) && model[t].title.startsWith(QLatin1Char('w'))) ++readBackAfterSave;
      ASSERT_TRUE(alloc->igett(t, true));
      if (model[t].np)
        model[t] = Model{model[t].title, model[t].key, false, 1, model[t].modified};
      else
        ++model[t].holders;
    }
    ASSERT_EQ(alloc->tokenCount(), static_cast<int>(model.size())) << step;
    for (const auto& [t, m] : model) ASSERT_EQ(titleOf(t), m.title) << "token " << t << " step " << step;
    ASSERT_LE(alloc->unlockedInMemory(B), alloc->limits().MAX_UNLOCKED_BATCH);
    ASSERT_LE(alloc->noPreserveCount(B), alloc->limits().MAX_NOPRESERVED_BATCH);
    // Reading all thirty streams is left to every hundredth step. It shows that edits not yet
    // saved and swap traffic never reach the list file.
    if (step % 100 == 0) {
      for (const auto& [key, title] : disk) ASSERT_TRUE(streamHolds(key, title)) << key.toStdString() << " step " << step;
    }
  }
  // The paths above were taken, not just possible.
  EXPECT_GT(dropped, 0);
  EXPECT_GT(readBackAfterSave, 0);
}

}  // namespace
