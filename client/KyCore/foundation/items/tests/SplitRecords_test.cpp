/*
 * Exercises the split-file storage of batch and inventory lists, where items live as separate XML
 * streams in a compound file beside a header stream. Lists made by the fixture share one
 * allocator, which creates, fetches, saves and releases the items, while a list's split writer
 * gives the tests direct access to the streams. Most tests save or plant streams, then read them
 * back through the list, the allocator or the raw writer and compare keys, text and edit flags.
 * The closing test also hands finished files to external OLE readers if they are installed. Items
 * and lists have to be let go before the allocator they came from is replaced.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <pugixml.hpp>

#include "AllocTestItems.h"
#include "TestRoot.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/base/SaveOutcome.h"

using namespace ky;
using namespace ky::test;

namespace {

constexpr qint32 B = IAllocItem::kTBATCH;
constexpr qint32 I = IAllocItem::kTINVENTORY;

// Records what the batch window is asked to do while a batch loads.
class Window : public KyObject, public IBatchLoadSink {
 public:
  QString typeName() const override { return QStringLiteral("frmBatchManager"); }
  bool AddRow(IDatItem& child) override {
    calls << QStringLiteral("row ") + child.key();
    return true;
  }
  void AccumulateRequiredBehavior(IDatItem& item) override { calls << QStringLiteral("check ") + item.key(); }
  void NeedSyncStatus(const QString&, QString&) override {}
  void NeedSyncStatusAll(Dictionary&) override {}
  // Rows and checks go into one list on purpose, so that a test can assert how the two kinds of
  // call interleave and not just how many there were.
  QStringList calls;
};

// Keeps the lists in vectors beside the allocator whose raw pointer they were given, which is why
// the teardown order matters. Some tests call TearDown themselves to shut everything down midway.
// The later call by the framework then finds empty vectors and a null allocator and does nothing.
class SplitRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc = std::make_unique<CItemAllocator>(root.filePath(QStringLiteral("data/swappro.lod")),
                                             std::make_shared<TestItemMaker>());
  }
  void TearDown() override {
    // Lists are cleaned up and dropped while the allocator still exists, since they were built
    // with a plain pointer to it.
    for (auto& l : batches) l->ObjectCleanup();
    for (auto& l : invs) l->ObjectCleanup();
    batches.clear();
    invs.clear();
    alloc.reset();
  }
  std::shared_ptr<TestBatchList> batch(const QString& name) {
    batches.push_back(TestBatchList::make("BatchList", B, root.filePath(name), alloc.get()));
    return batches.back();
  }
  std::shared_ptr<TestInvList> inv(const QString& name) {
    invs.push_back(TestInvList::make("InvList", I, root.filePath(name), alloc.get()));
    return invs.back();
  }
  // A new item of a list's file under a key, with a title, held locked.
  DatItemRef add(const QString& path, qint32 domain, const QString& key, const QString& title,
                 const QString& folder = QString()) {
    qint32 t = 0;
    // The leading true asks for a new item, so the token starts at 0 and is not used to look
    // anything up. Compare the call with false further down, which finds an existing item by token
    // alone.
    DatItemRef o = alloc->ialloc(true, domain, IAllocItem::kTLOCKED, key, t, path, folder);
    o->Fields()[0]->setValue(title);
    return o;
  }
  // Reads the counter from the stored header stream, not from the list object, so it shows what
  // really reached the file. A missing element gives an empty string, because pugixml lets a chain
  // run through null nodes.
  static QString nextKeyOf(CSplitWriter& w) {
    pugi::xml_document doc;
    doc.load_string(w.DoRead(QStringLiteral("items.xml")).toUtf8().constData());
    return QString::fromUtf8(doc.child("BatchList").child("NextKey").text().get()).trimmed();
  }
  // Every stream of a compound file, "folder/name" for those in folders, sorted.
  static QStringList streamsOf(CSplitWriter& w) {
    QStringList names;
    w.OpenStorage(QStringLiteral("inv"));
    CompoundStorage& rootStorage = w.storage()->rootStorage();
    for (const CompoundEntry& e : rootStorage.entries()) {
      if (e.kind == CompoundEntryKind::Stream) names << e.name;
      // Goes one level deep only: a stream 2.xml in folder 5 is listed as 5/2.xml, and a storage
      // inside a folder would not be opened.
      if (e.kind == CompoundEntryKind::Storage)
        for (const CompoundEntry& s : rootStorage.openStorage(e.name).entries()) names << e.name + "/" + s.name;
    }
    names.sort();
    return names;
  }

  TestRoot root;
  std::unique_ptr<CItemAllocator> alloc;
  std::vector<std::shared_ptr<TestBatchList>> batches;
  std::vector<std::shared_ptr<TestInvList>> invs;
};

// The next key is one above the highest key by number, not by text: for 3, 7 and 12 it is 13,
// whereas a text comparison would pick 7 and give 8. A list without items starts at 1.
TEST_F(SplitRecords, FullSaveWritesModifiedItemsAndTheNextKey) {
  struct Case {
    QStringList keys;
    QString nextKey;
  } cases[] = {{{"3", "7", "12"}, "13"}, {{}, "1"}, {{"41"}, "42"}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own file, b0.kyb to b2.kyb, so that streams left by one case cannot raise
    // the next key of another.
    auto list = batch(QStringLiteral("b%1.kyb").arg(n++));
    std::vector<DatItemRef> held;
    for (const QString& k : c.keys) held.push_back(add(list->path(), B, k, QStringLiteral("item ") + k));
    CUtlXMLWriter w;
    w.setwriterObj(list->GetSplitWriter());
    EXPECT_TRUE(list->data().Save(w, nullptr));
    EXPECT_EQ(nextKeyOf(*list->GetSplitWriter()), c.nextKey);
    // Saving has to clear the edit flag as well as write the stream. For the case without keys
    // this loop has nothing to check.
    for (const DatItemRef& o : held) {
      EXPECT_FALSE(o->IsModified());
      EXPECT_TRUE(list->GetSplitWriter()->DoRead(o->key() + ".xml").contains(QStringLiteral("item ") + o->key()));
    }
  }
}

TEST_F(SplitRecords, UploadStatusesWriteOnlyTheItemsTheyChange) {
  auto list = batch(QStringLiteral("b.kyb"));
  DatItemRef a = add(list->path(), B, QStringLiteral("1"), QStringLiteral("one"));
  DatItemRef b = add(list->path(), B, QStringLiteral("2"), QStringLiteral("two"));
  CUtlXMLWriter w;
  w.setwriterObj(list->GetSplitWriter());
  // This first save puts both streams in the file with their old titles, which gives the later
  // checks something to compare against.
  ASSERT_TRUE(list->data().Save(w, nullptr));
  // Change both behind the file's back: only the re-statused item may be written.
  static_cast<TestBatchItem&>(*a).field("title").SetRawValue(QStringLiteral("one changed"));
  static_cast<TestBatchItem&>(*b).field("title").SetRawValue(QStringLiteral("two changed"));
  auto statuses = std::make_shared<DictionaryObject>();
  // The dictionary maps an item key to its new status. Item 1 has no entry, so its stream should
  // stay as first saved.
  statuses->dict.setItem(QStringLiteral("2"), QStringLiteral("Listed"));
  list->data().WriteXML(w, statuses.get());
  EXPECT_TRUE(list->data().LastSaveOk());
  // The angle brackets make this match the whole element text. A rewritten stream would hold "one
  // changed", which contains "one" but not ">one<".
  EXPECT_TRUE(list->GetSplitWriter()->DoRead(QStringLiteral("1.xml")).contains(QStringLiteral(">one<")));
  const QString two = list->GetSplitWriter()->DoRead(QStringLiteral("2.xml"));
  EXPECT_TRUE(two.contains(QStringLiteral("two changed")));
  EXPECT_TRUE(two.contains(QStringLiteral("Listed")));
}

TEST_F(SplitRecords, FailedItemWriteFailsTheSaveAndKeepsTheEdit) {
  auto list = inv(QStringLiteral("inv.dat"));
  // Only folder 1 is created. The write of the second item, aimed at folder 9, therefore has
  // nowhere to go and must be reported as a failure.
  list->GetSplitWriter()->CreateFolder(QStringLiteral("1"));
  DatItemRef good = add(list->path(), I, QStringLiteral("InvItem1"), QStringLiteral("fine"), QStringLiteral("1"));
  good->Fields()[1]->setValue(QStringLiteral("f1"));
  DatItemRef bad = add(list->path(), I, QStringLiteral("InvItem2"), QStringLiteral("lost?"), QStringLiteral("9"));
  bad->Fields()[1]->setValue(QStringLiteral("f9"));  // a folder the file does not have
  EXPECT_TRUE(alloc->isaveo(good));
  EXPECT_FALSE(alloc->isaveo(bad));
  // The flag has to survive the failed write, otherwise the item would pass for saved and the edit
  // could be lost.
  EXPECT_TRUE(bad->IsModified());
  // The stream is named by the number in the key, so InvItem1 is found as 1.xml inside folder 1.
  EXPECT_TRUE(list->GetSplitWriter()->DoRead(QStringLiteral("1.xml"), QStringLiteral("1")).contains("fine"));
}

TEST_F(SplitRecords, LoadingCreatesLinksAndShowsEveryItem) {
  const QString path = root.filePath(QStringLiteral("load.kyb"));
  {
    auto list = batch(QStringLiteral("load.kyb"));
    std::vector<DatItemRef> held;
    for (const QString k : {"1", "2", "30"}) held.push_back(add(path, B, k, QStringLiteral("t") + k));
    CUtlXMLWriter w;
    w.setwriterObj(list->GetSplitWriter());
    ASSERT_TRUE(list->data().Save(w, nullptr));
    // Streams that are no items, one of them with a name too short to have a key.
    list->GetSplitWriter()->DoWrite(QStringLiteral("ab"), QStringLiteral("<x/>"));
    list->GetSplitWriter()->DoWrite(QStringLiteral("notes.xml"), QStringLiteral("<x/>"));
    // The items and the first list are released before the same file is loaded again, so that the
    // second list has to fill itself from the streams.
    for (auto& o : held) alloc->ifreeo(o);
    list->ObjectCleanup();
    batches.clear();
  }
  auto list = batch(QStringLiteral("load.kyb"));
  auto window = std::make_shared<Window>();
  bool valid = true;
  // The node passed in is empty: the items come from the list's own file, not from a parsed
  // document.
  EXPECT_TRUE(list->data().ReadXML(pugi::xml_node(), valid, window.get()));
  // The file also holds the header and the two stray streams, yet only the streams 1, 2 and 30
  // count as steps. The total in the progress text below must agree.
  EXPECT_EQ(list->steps, 3);
  // Each item is added as a row and checked before the next one is handled, and 30 comes after 2.
  EXPECT_EQ(window->calls, (QStringList{"row 1", "check 1", "row 2", "check 2", "row 30", "check 30"}));
  EXPECT_EQ(list->progress.value(0), QStringLiteral("start Loading batch... 3"));
  const Dictionary d = alloc->iquery(path, QString(), false, B);
  for (const QString k : {"1", "2", "30"}) EXPECT_TRUE(d.Exists(k)) << k.toStdString();
  qint32 domain = B;
  DatItemRef o = alloc->igetk(QStringLiteral("30"), path, QString(), domain, IAllocItem::kTLOCKED);
  ASSERT_TRUE(o);
  EXPECT_EQ(static_cast<TestBatchItem&>(*o).text("title"), QStringLiteral("t30"));

  // The next key lies above every item stream of the file, whatever the walk saw.
  list->GetSplitWriter()->DoWrite(QStringLiteral("zz77.xml"), QStringLiteral("<BatchItem key=\"77\"/>"));
  CUtlXMLWriter w;
  w.setwriterObj(list->GetSplitWriter());
  EXPECT_TRUE(list->data().Save(w, nullptr));
  // The highest loaded key is 30, which alone would give 31. The stream zz77.xml, added after the
  // load, lifts the result to 77 + 1 = 78.
  EXPECT_EQ(nextKeyOf(*list->GetSplitWriter()), QStringLiteral("78"));
}

TEST_F(SplitRecords, LoadedItemsAreUneditedAndNeverReachTheSwapFile) {
  const QString swap = root.filePath(QStringLiteral("data/swappro.lod"));
  auto list = batch(QStringLiteral("many.kyb"));
  {
    CUtlXMLWriter w;
    w.setwriterObj(list->GetSplitWriter());
    for (int k = 1; k <= 40; ++k) {
      TestBatchItem item;
      item.setKey(QString::number(k));
      item.field("title").SetRawValue(QStringLiteral("t%1").arg(k));
      // Items write themselves straight into the list's split writer here. The allocator takes no
      // part, so whatever it holds later comes from the load alone.
      item.WriteXML(w);
    }
  }
  bool valid = true;
  auto window = std::make_shared<Window>();
  ASSERT_TRUE(list->data().ReadXML(pugi::xml_node(), valid, window.get()));
  // 40 items with one row call and one check call each make 80.
  EXPECT_EQ(window->calls.size(), 80);
  // Far more items than the pools hold, and no item counts as edited.
  EXPECT_FALSE(list->IsModified());
  EXPECT_EQ(list->data().NumChildrenModified(), 0);
  // The two pool limits together cap what may stay in memory, however many items the file has.
  EXPECT_LE(alloc->objectsInMemory(), alloc->limits().MAX_NOPRESERVED_BATCH + alloc->limits().MAX_REUSABLE_BATCH);
  EXPECT_EQ(alloc->unlockedInMemory(B), 0);
  // Probes a range of tokens well beyond the 40 items loaded, as the tokens given out during the
  // load are not known here.
  for (qint32 t = 1; t < 200; ++t) EXPECT_FALSE(alloc->isSwappedOut(t)) << t;
  // Every item still reads by its key, with its stream's contents.
  qint32 domain = B;
  DatItemRef o = alloc->igetk(QStringLiteral("3"), list->path(), QString(), domain, IAllocItem::kTLOCKED);
  ASSERT_TRUE(o);
  EXPECT_EQ(static_cast<TestBatchItem&>(*o).text("title"), QStringLiteral("t3"));
  EXPECT_FALSE(o->IsModified());
  // Shuts the lists and the allocator down first, so that the swap file is inspected in its final
  // state through a separate writer.
  TearDown();
  CSplitWriter w;
  w.init(swap, QStringLiteral("batch"));
  EXPECT_EQ(w.GetCount(), 0);
}

TEST_F(SplitRecords, UneditedInventoryItemsReadBackFromTheirFolder) {
  auto list = inv(QStringLiteral("inv.dat"));
  CSplitWriter& w = *list->GetSplitWriter();
  ASSERT_TRUE(w.CreateFolder(QStringLiteral("2")));
  for (int k = 1; k <= 14; ++k) {
    TestInvItem item;
    item.setKey(QString::number(k));
    item.field("title").SetRawValue(QStringLiteral("in folder %1").arg(k));
    item.field("FolderKey").SetRawValue(QStringLiteral("f2"));
    // The inner writer has no split writer attached, so the item's XML lands in the dictionary
    // under "xml". The test can then place that text in folder 2 itself, independently of the
    // item's own choice of folder.
    ASSERT_TRUE(w.DoWrite(QString::number(k) + QStringLiteral(".xml"), [&] {
      CUtlXMLWriter x;
      auto d = std::make_shared<DictionaryObject>();
      item.WriteXML(x, d.get());
      return d->dict.item(QStringLiteral("xml")).toString();
    }(), QStringLiteral("2")));
  }
  std::vector<qint32> tokens;
  for (int k = 1; k <= 14; ++k) {
    qint32 domain = I;
    DatItemRef o = alloc->igetk(QString::number(k), list->path(), QStringLiteral("2"), domain, IAllocItem::kTUNLOCKED);
    ASSERT_TRUE(o) << k;
    // Only the token outlives the loop body. The unlocked reference is dropped on each pass, which
    // leaves the allocator free to push early items out of memory.
    tokens.push_back(o->token());
  }
  // A precondition for the rest of the test: item 1 must be one that is read back from the list's
  // file, or the decoy stream below would prove nothing.
  ASSERT_TRUE(alloc->readsBackFromList(tokens[0]));
  // The same stream under another name at the root must not be what it reads.
  w.DoWrite(QStringLiteral("1.xml"), QStringLiteral("<InvItem key=\"1\"><title>at the root</title></InvItem>"));
  qint32 t = tokens[0];
  // Key, path and folder are empty, so the token is all the allocator has to find the right file
  // and folder again.
  DatItemRef o = alloc->ialloc(false, I, IAllocItem::kTLOCKED, QString(), t, QString(), QString());
  ASSERT_TRUE(o);
  EXPECT_EQ(static_cast<TestInvItem&>(*o).text("title"), QStringLiteral("in folder 1"));
  EXPECT_FALSE(o->IsModified());
  // The item read back must also be tied to its list again, not just carry the right text.
  EXPECT_EQ(o->Parent(), list.get());
}

// Here the item picks its own place: key InvItem5 gives the stream 5.xml, and folder key f3 gives
// folder 3. The folder must exist beforehand, and the outcome object reports whether the write
// succeeded.
TEST_F(SplitRecords, AnInventoryItemWritesItselfIntoTheFolderItsFolderKeyNames) {
  auto list = inv(QStringLiteral("inv.dat"));
  CSplitWriter& w = *list->GetSplitWriter();
  ASSERT_TRUE(w.CreateFolder(QStringLiteral("3")));
  TestInvItem item;
  item.setKey(QStringLiteral("InvItem5"));
  item.field("title").SetRawValue(QStringLiteral("in folder three"));
  item.field("FolderKey").SetRawValue(QStringLiteral("f3"));
  CUtlXMLWriter x;
  x.setwriterObj(list->GetSplitWriter());
  auto outcome = std::make_shared<SaveOutcome>();
  item.WriteXML(x, outcome.get());
  x.setwriterObj(nullptr);
  EXPECT_TRUE(outcome->written);
  EXPECT_TRUE(w.DoRead(QStringLiteral("5.xml"), QStringLiteral("3")).contains(QStringLiteral("in folder three")));
  // A count of one shows that the item was stored once in the folder, with no further stream
  // beside it.
  EXPECT_EQ(w.GetCount(QStringLiteral("3")), 1);
}

TEST_F(SplitRecords, DamagedItemStreamFailsTheLoad) {
  auto list = batch(QStringLiteral("bad.kyb"));
  // The title element is never closed, so the parser rejects the stream, and that must make the
  // whole load return false.
  list->GetSplitWriter()->DoWrite(QStringLiteral("1.xml"), QStringLiteral("<BatchItem key=\"1\"><title>x</BatchItem>"));
  bool valid = true;
  EXPECT_FALSE(list->data().ReadXML(pugi::xml_node(), valid, nullptr));
  // Progress has to be closed even when the load fails, or a progress display would be left open.
  EXPECT_EQ(list->progress.last(), QStringLiteral("end"));
}

TEST_F(SplitRecords, InventoryHeaderRoundTrip) {
  auto list = inv(QStringLiteral("inv.dat"));
  list->nextKey = 40;
  list->folderNextKey = 4;
  // The ampersand in the first name checks that folder names are escaped when written and come
  // back unchanged.
  list->folders = {{QStringLiteral("Shoes & socks"), QStringLiteral("f3")}, {QStringLiteral("Hats"), QStringLiteral("f1")}};
  CUtlXMLWriter w;
  EXPECT_TRUE(list->data().SaveHeader(w));
  const QString text = list->GetSplitWriter()->DoRead(QStringLiteral("folders.xml"));

  // The expected values cover headers with parts left out. With NextKey present but no folder
  // counter, the folder counter becomes -1, whether or not folders are listed. With neither
  // counter present, both end at 0.
  struct Case {
    QString header;
    qint32 nextKey, folderNextKey;
    int folders;
  } cases[] = {
      {text, 40, 4, 2},
      {"<InvList><NextKey>40</NextKey><Folders><value key=\"a\">1</value><value key=\"b\">2</value></Folders></InvList>",
       40, -1, 2},
      {"<InvList><Folders/></InvList>", 0, 0, 0},
      {"<InvList><NextKey>7</NextKey></InvList>", 7, -1, 0},
  };
  for (const Case& c : cases) {
    auto reader = inv(QStringLiteral("other.dat"));
    // Both counters are set to 0 before reading, so an expected 40 or -1 can only come from the
    // header.
    reader->nextKey = 0;
    reader->folderNextKey = 0;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.header.toUtf8().constData()));
    auto folders = std::make_shared<DictionaryObject>();
    bool valid = true;
    reader->data().ReadXML(doc.document_element(), valid, folders.get());
    EXPECT_EQ(reader->nextKey, c.nextKey) << c.header.toStdString();
    EXPECT_EQ(reader->folderNextKey, c.folderNextKey) << c.header.toStdString();
    EXPECT_EQ(folders->dict.Count(), c.folders) << c.header.toStdString();
  }
  pugi::xml_document doc;
  doc.load_string(text.toUtf8().constData());
  // Folder keys are stored without their letter, so f3 is written as 3. The search uses the plain
  // name because pugixml has already decoded the ampersand.
  EXPECT_EQ(QString::fromUtf8(doc.child("InvList").child("Folders").find_child_by_attribute("value", "key", "Shoes & socks").text().get()).trimmed(),
            QStringLiteral("3"));
}

// Two split files written through the data halves, read back by a fresh
// allocator: every item's XML is the same, and outside readers list the streams.
TEST_F(SplitRecords, WrittenFilesReadBackWithIdenticalXml) {
  auto b = batch(QStringLiteral("round.kyb"));
  auto i = inv(QStringLiteral("round.dat"));
  i->folders = {{QStringLiteral("Books"), QStringLiteral("f1")}, {QStringLiteral("Toys"), QStringLiteral("f2")},
                {QStringLiteral("Misc"), QStringLiteral("f5")}};
  std::map<QString, QString> xmlOf;  // "b:key" / "i:key" -> the item's XML
  std::vector<DatItemRef> held;
  // Renders an item to text without touching a file, as no split writer is attached. The same
  // function is used before saving and after reading back, so the two texts compare directly.
  auto xml = [](IDatItem& o) {
    CUtlXMLWriter w;
    auto d = std::make_shared<DictionaryObject>();
    o.WriteXML(w, d.get());
    return d->dict.item(QStringLiteral("xml")).toString();
  };
  for (int k = 1; k <= 8; ++k) {
    // The title holds angle brackets, an ampersand and quotes, so an escaping mistake would show
    // up as a difference in the XML.
    held.push_back(add(b->path(), B, QString::number(k), QStringLiteral("Batch <%1> & \"co\"").arg(k)));
    xmlOf["b:" + QString::number(k)] = xml(*held.back());
  }
  // The storage folder is named by the number in the folder key, so f5 becomes folder 5. The
  // folders must exist before the items below are saved into them.
  for (const auto& [name, fkey] : i->folders) i->GetSplitWriter()->CreateFolder(QString::number(CDatBatchItem::keyNumber(fkey)));
  for (int k = 1; k <= 9; ++k) {
    // Spreads the items over the three folders by remainder. For k = 2 the index is 2, which gives
    // f5, so the item is stored as 5/2.xml, the path checked further down.
    const QString fkey = i->folders[static_cast<size_t>(k % 3)].second;
    const QString folder = QString::number(CDatBatchItem::keyNumber(fkey));
    DatItemRef o = add(i->path(), I, QStringLiteral("InvItem%1").arg(k), QStringLiteral("Inv %1").arg(k), folder);
    o->Fields()[1]->setValue(fkey);
    held.push_back(o);
    // Taken after the folder key is set, so that the remembered text includes it.
    xmlOf["i:" + QString::number(k)] = xml(*o);
    EXPECT_TRUE(alloc->isaveo(o));
  }
  CUtlXMLWriter w;
  w.setwriterObj(b->GetSplitWriter());
  ASSERT_TRUE(b->data().Save(w, nullptr));
  CUtlXMLWriter header;
  // Inventory items were already saved one by one in the loop, so only the header is still to be
  // written. The batch list saves its items and header in one go.
  ASSERT_TRUE(i->data().SaveHeader(header));
  for (auto& o : held) alloc->ifreeo(o);
  held.clear();
  // Items are released first, then the fixture is torn down and set up again. The new allocator
  // has nothing in memory, so what follows must come from the files.
  TearDown();
  SetUp();

  b = batch(QStringLiteral("round.kyb"));
  i = inv(QStringLiteral("round.dat"));
  bool valid = true;
  ASSERT_TRUE(b->data().ReadXML(pugi::xml_node(), valid, nullptr));
  for (int k = 1; k <= 8; ++k) {
    qint32 domain = B;
    DatItemRef o = alloc->igetk(QString::number(k), b->path(), QString(), domain, IAllocItem::kTUNLOCKED);
    ASSERT_TRUE(o) << k;
    EXPECT_EQ(xml(*o), xmlOf["b:" + QString::number(k)]);
  }
  for (int k = 1; k <= 9; ++k) {
    // The folder keys are repeated in the same order as in the list above, because the remainder
    // has to select the same folder as when the item was written.
    const QString fld = QString::number(CDatBatchItem::keyNumber(
        std::vector<QString>{QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f5")}[static_cast<size_t>(k % 3)]));
    qint32 domain = I;
    DatItemRef o = alloc->igetk(QString::number(k), i->path(), fld, domain, IAllocItem::kTNOPRESERVE);
    ASSERT_TRUE(o) << k;
    // The item was fetched under its bare number, but its XML was recorded with the key InvItem1
    // and so on. The full key is put back so that the texts can match.
    o->setKey(QStringLiteral("InvItem%1").arg(k));
    EXPECT_EQ(xml(*o), xmlOf["i:" + QString::number(k)]);
  }
  const QStringList batchStreams = streamsOf(*b->GetSplitWriter());
  const QStringList invStreams = streamsOf(*i->GetSplitWriter());
  // Eight item streams plus the header stream make nine.
  EXPECT_EQ(batchStreams.size(), 9) << batchStreams.join(" ").toStdString();
  EXPECT_TRUE(invStreams.contains(QStringLiteral("folders.xml"))) << invStreams.join(" ").toStdString();
  EXPECT_TRUE(invStreams.contains(QStringLiteral("5/2.xml")));
  // Both files are closed before other programs open them.
  b->GetSplitWriter()->CloseStorage();
  i->GetSplitWriter()->CloseStorage();

  // What other programs see in the two files.
  const QString gsf = QStandardPaths::findExecutable(QStringLiteral("gsf"));
  // Exit code 0 means that Python started and found the module. A missing interpreter gives a
  // negative result and counts as not installed.
  const bool olefile = QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import olefile"}) == 0;
  // The skip comes this late so that the round-trip checks above run on machines without either
  // tool.
  if (gsf.isEmpty() && !olefile) GTEST_SKIP() << "neither gsf (libgsf-bin) nor python3-olefile is installed";
  struct File {
    QString path;
    QStringList streams;
  } files[] = {{b->path(), batchStreams}, {i->path(), invStreams}};
  for (const File& f : files) {
    if (olefile) {
      QProcess p;
      p.start(QStringLiteral("/usr/bin/python3"),
              {"-c", "import olefile,sys\nole=olefile.OleFileIO(sys.argv[1])\n"
                     "print('\\n'.join(sorted('/'.join(e) for e in ole.listdir())))",
               f.path});
      ASSERT_TRUE(p.waitForFinished(30000));
      QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
      // Python's order is replaced by the same QStringList sort that streamsOf uses, since the two
      // lists are compared element by element.
      names.sort();
      EXPECT_EQ(names, f.streams) << "olefile on " << f.path.toStdString();
    }
    if (!gsf.isEmpty()) {
      QProcess p;
      p.start(gsf, {"list", f.path});
      ASSERT_TRUE(p.waitForFinished(30000));
      const QString out = QString::fromUtf8(p.readAllStandardOutput());
      // Only the last part of the path is looked for, 2.xml for 5/2.xml, so this check does not
      // depend on how the tool prints folders. The comparison with olefile covers the full paths.
      for (const QString& s : f.streams) EXPECT_TRUE(out.contains(s.section('/', -1))) << "gsf list lacks " << s.toStdString();
    }
  }
}

}  // namespace
