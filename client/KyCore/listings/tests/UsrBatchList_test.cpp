// The batch list over its batch file: loading both layouts, saving, Save As,
// single items, deleted items, the walks, the batch window's sink and the
// readers of other programs' files.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <csignal>
#include <pugixml.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "AppTestEnv.h"
#include "BatchTestSites.h"
#include "CatalogueTestFiles.h"
#include "CfbListing.h"
#include "DamagedCompoundFile.h"
#include "MrlFileWriter.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/IBatchLoadSink.h"
#include "foundation/records/CDatEditor.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/storage/CSplitWriter.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "listings/CustomBatchConverter.h"
#include "listings/IForeignBatchConverter.h"

using namespace ky;

namespace {

IAllocItem* alloc() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

// The batch window as the list sees it while a file is read into it.
class FakeSink : public KyObject, public IBatchLoadSink {
 public:
  QString typeName() const override { return QStringLiteral("frmBatchManager"); }
  bool AddRow(IDatItem& child) override {
    rows << child.Fields().front()->ValueText();
    return true;
  }
  void AccumulateRequiredBehavior(IDatItem&) override { ++accumulated; }
  void NeedSyncStatus(const QString& sKey, QString& sStatus) override { sStatus = statuses.value(sKey); }
  void NeedSyncStatusAll(Dictionary& all) override {
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) all.setItem(it.key(), it.value());
  }
  QStringList rows;
  int accumulated = 0;
  QHash<QString, QString> statuses;
};

// A reader of another program's file: gives the document it was set up with.
class FakeConverter : public IForeignBatchConverter {
 public:
  std::shared_ptr<pugi::xml_document> GetXML(const QString& path) override {
    asked << path;
    if (xml.isEmpty()) return nullptr;
    auto doc = std::make_shared<pugi::xml_document>();
    const QByteArray b = xml.toUtf8();
    if (!doc->load_buffer(b.constData(), size_t(b.size()))) return nullptr;
    return doc;
  }
  bool BCancelPressed() const override { return cancel; }
  bool ValidationChangedValues() const override { return changed; }
  QString xml;
  bool cancel = false;
  bool changed = false;
  QStringList asked;
};

class UsrBatchList : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test::startBatchTestApp(root.path())); }
  void TearDown() override {
    model.reset();
    for (auto& l : lists) l->ObjectCleanup();
    lists.clear();
    CustomBatchConverter::install();
    KyGlobals::KyAppCleanup();
  }
  std::shared_ptr<CUsrBatchList> newList() {
    auto l = std::make_shared<CUsrBatchList>();
    lists.push_back(l);
    return l;
  }
  QString path(const QString& name) const { return root.filePath(name); }

  // A valid eBay item with a title, added to the list; the list keeps it (the
  // allocator's unlocked pool, which may swap it out).
  std::shared_ptr<CUsrBatchItem> add(CUsrBatchList& list, const QString& title) {
    if (!model) {
      model = test::validBatchItem(QStringLiteral("ebay"));
      // The amounts as a file holds them, so that the XML in memory is the XML read back.
      model->StartBid()->SetRawValue(QStringLiteral("1.00"));
      model->shipping_1_amount()->SetRawValue(QStringLiteral("5.00"));
    }
    std::shared_ptr<CUsrBatchItem> item = list.NewItem(nullptr, false, true);
    if (!item) return nullptr;
    item->Paste(*model);
    item->title()->setValue(title);
    item->CommitAdd();
    alloc()->iunlocko(item, false);
    return item;
  }
  // Key number -> the item's record XML, by walking the list.
  static QMap<QString, QString> xmlMap(CUsrBatchList& list) {
    QMap<QString, QString> out;
    CUtlXMLWriter w;
    for (DatItemRef i = list.GetFirst(IAllocItem::kTNOPRESERVE); i; i = list.GetNext(IAllocItem::kTNOPRESERVE)) {
      auto d = std::make_shared<DictionaryObject>();
      w.init();
      i->WriteXML(w, d.get());
      out.insert(QString::number(KeyNumber(i->key())), d->dict.item(QStringLiteral("xml")).toString());
    }
    return out;
  }
  // The same as one text, an item a paragraph; a difference shows its first item
  // only (a diff of a thousand items is more than a test can print).
  static std::string xmlOf(CUsrBatchList& list) {
    const QMap<QString, QString> out = xmlMap(list);
    QString text;
    for (auto it = out.cbegin(); it != out.cend(); ++it) text += it.key() + QStringLiteral(": ") + it.value() + QStringLiteral("\n\n");
    return text.toStdString();
  }
  static std::string firstDifference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const size_t from = i > 300 ? i - 300 : 0;
    return "at " + std::to_string(i) + ":\n" + a.substr(from, 600) + "\n---\n" + b.substr(from, 600);
  }
  static QStringList titles(CUsrBatchList& list) {
    QStringList out;
    for (DatItemRef i = list.GetFirst(IAllocItem::kTNOPRESERVE); i; i = list.GetNext(IAllocItem::kTNOPRESERVE))
      out << std::dynamic_pointer_cast<CUsrBatchItem>(i)->title()->text();
    out.sort();
    return out;
  }
  // A saved batch of n items titled "Lamp 1" ...
  QString savedBatch(const QString& name, int n) {
    auto list = newList();
    list->LoadNew();
    for (int k = 1; k <= n; ++k) add(*list, QStringLiteral("Lamp %1").arg(k));
    const QString file = path(name);
    EXPECT_TRUE(list->Save(file, false));
    list->ObjectCleanup();
    return file;
  }
  static QStringList itemStreams(const QString& file, bool* ok) {
    QStringList out;
    for (const QString& line : test::olefileListing(file, ok))
      if (const QString n = line.section(QLatin1Char('\t'), 3); n.endsWith(QLatin1String(".xml")) &&
                                                              n != CUsrBatchList::kHeaderStream &&
                                                              n != CUsrBatchList::kOldStream)
        out << n;
    return out;
  }

  test::TestRoot root;
  test::RecordedQuestions questions;
  test::FakeValidationHost host;
  std::vector<std::shared_ptr<CUsrBatchList>> lists;
  std::shared_ptr<CUsrBatchItem> model;  // the values of the items add() makes
};

TEST_F(UsrBatchList, ANewListIsNamedByItsNumberUntilItIsSaved) {
  auto list = newList();
  QStringList events;
  QObject::connect(list.get(), &CUsrBatchList::TitleChanged, [&] { events << list->title(); });
  list->LoadNew();
  EXPECT_TRUE(list->IsNew());
  EXPECT_EQ(list->FileName(), QStringLiteral("-") + list->key());
  EXPECT_EQ(list->title(), QStringLiteral("New Batch #") + list->key());
  add(*list, QStringLiteral("Lamp"));
  EXPECT_TRUE(list->IsModified());
  // A new list has no file to save into until it is given one.
  EXPECT_FALSE(list->Save(QString(), false));
  EXPECT_TRUE(list->Save(path("spring.kyb"), false));
  EXPECT_FALSE(list->IsNew());
  EXPECT_FALSE(list->IsModified());
  EXPECT_EQ(list->title(), QStringLiteral("spring.kyb"));
  EXPECT_EQ(events, QStringList{QStringLiteral("spring.kyb")});
  EXPECT_EQ(KyGlobals::KyApp().cfg()->BatchDir(), root.path());
}

// 1,000 items written by a full save read back with exactly the XML they had.
TEST_F(UsrBatchList, AThousandItemsRoundTripWithTheirXml) {
  // Pools that hold the whole batch: the test is about the file, not the swap file.
  AllocLimits limits;
  limits.MAX_UNLOCKED_BATCH = 1100;
  limits.MAX_NOPRESERVED_BATCH = 1100;
  ASSERT_TRUE(alloc()->iconfig(limits));
  auto list = newList();
  list->LoadNew();
  for (int k = 0; k < 1000; ++k) {
    auto item = add(*list, QStringLiteral("Item %1 <&>").arg(k));
    ASSERT_TRUE(item);
    item->SKU()->setValue(QStringLiteral("S-%1").arg(k));
    item->desc()->setValue(QStringLiteral("<p>Schöne Lampe Nr. %1 &amp; mehr</p>").arg(k));
  }
  const std::string before = xmlOf(*list);
  ASSERT_EQ(QString::fromStdString(before).count(QLatin1String("<BatchItem ")), 1000);
  const QString file = path("thousand.kyb");
  ASSERT_TRUE(list->Save(file, true));
  list->ObjectCleanup();

  auto again = newList();
  ASSERT_TRUE(again->Load(file));
  EXPECT_EQ(again->count(), 1000);
  EXPECT_FALSE(again->IsModified());
  EXPECT_EQ(again->NextKey(), 1000);
  EXPECT_EQ(firstDifference(xmlOf(*again), before), "");
}

// An old-layout file is copied aside once and converted in place; the next load
// reads the new layout and makes no further copy.
TEST_F(UsrBatchList, AnOldLayoutFileIsConvertedOnceWithOneBackup) {
  auto source = newList();
  source->LoadNew();
  add(*source, QStringLiteral("Lamp"));
  add(*source, QStringLiteral("Vase"));
  add(*source, QStringLiteral("Desk"));
  const std::string xml = xmlOf(*source);
  const QString file = path("old.kyb");
  ASSERT_TRUE(source->SaveInOldFormat(file));
  EXPECT_TRUE(source->IsNew());
  EXPECT_TRUE(source->IsModified());
  const QString stored = test::readDataStream(file, QStringLiteral("batch"), CUsrBatchList::kOldStream);
  EXPECT_TRUE(stored.contains(QLatin1String("appVersion=\"1134\""))) << qPrintable(stored.left(200));
  source->ObjectCleanup();

  auto list = newList();
  ASSERT_TRUE(list->Load(file));
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(xmlOf(*list), xml);
  EXPECT_EQ(list->NextKey(), 3);
  list->ObjectCleanup();
  EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".bck")));

  auto again = newList();
  ASSERT_TRUE(again->Load(file));
  EXPECT_EQ(xmlOf(*again), xml);
  again->ObjectCleanup();
  QDir dir(root.path());
  EXPECT_EQ(dir.entryList({QStringLiteral("old*")}, QDir::Files),
            (QStringList{QStringLiteral("old.kyb"), QStringLiteral("old.kyb.bck")}));
  bool found = false;
  test::readDataStream(file, QStringLiteral("batch"), CUsrBatchList::kOldStream, &found);
  EXPECT_TRUE(found) << "the old stream stays in the file";
}

// Save As onto the list's own file and onto another batch file: the new file is
// whole (every item, counted by python3-olefile) and nothing of the old one is left.
TEST_F(UsrBatchList, SaveAsOntoTheCurrentOrAnotherFileKeepsEveryItem) {
  const QString file = savedBatch("twelve.kyb", 12);
  const QString other = savedBatch("other.kyb", 30);
  auto list = newList();
  ASSERT_TRUE(list->Load(file));
  DatItemRef first = list->GetFirst(IAllocItem::kTNOPRESERVE);
  ASSERT_TRUE(first);
  std::dynamic_pointer_cast<CUsrBatchItem>(first)->title()->setValue(QStringLiteral("Changed"));
  first->CommitModify();
  ASSERT_TRUE(list->Save(file, false, nullptr, true));
  EXPECT_FALSE(list->IsModified());
  EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".saving")));
  if (!test::haveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  bool ok = false;
  EXPECT_EQ(itemStreams(file, &ok).size(), 12);
  ASSERT_TRUE(ok);

  ASSERT_TRUE(list->Save(other, false, nullptr, true));
  EXPECT_EQ(list->FileName(), other);
  EXPECT_EQ(itemStreams(other, &ok).size(), 12) << "the 30 items of the file it replaced are gone";
  EXPECT_EQ(itemStreams(file, &ok).size(), 12) << "the old file stays as it was";
  list->ObjectCleanup();
  auto again = newList();
  ASSERT_TRUE(again->Load(other));
  QStringList expected{QStringLiteral("Changed")};
  for (int k = 2; k <= 12; ++k) expected << QStringLiteral("Lamp %1").arg(k);
  expected.sort();
  EXPECT_EQ(titles(*again), expected);
}

// A save that cannot be done says so, returns false and keeps every change for the next try.
TEST_F(UsrBatchList, AFailedSaveKeepsEveryModifiedFlag) {
  auto list = newList();
  list->LoadNew();
  add(*list, QStringLiteral("Lamp"));
  add(*list, QStringLiteral("Vase"));
  EXPECT_FALSE(list->Save(path("missing/folder/b.kyb"), false));
  EXPECT_TRUE(list->IsNew());
  EXPECT_TRUE(list->IsModified());
  EXPECT_TRUE(questions.texts().contains(QStringLiteral("Cannot save to '") + path("missing/folder/b.kyb") +
                                         QStringLiteral("'")));
  for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE))
    EXPECT_TRUE(i->IsModified());
  ASSERT_TRUE(list->Save(path("b.kyb"), false));
  list->ObjectCleanup();
  auto again = newList();
  ASSERT_TRUE(again->Load(path("b.kyb")));
  EXPECT_EQ(titles(*again), (QStringList{QStringLiteral("Lamp"), QStringLiteral("Vase")}));

  EXPECT_TRUE(again->Validate());
  // An invalid item stops the save before anything is written.
  DatItemRef first = again->GetFirst(IAllocItem::kTNOPRESERVE);
  std::dynamic_pointer_cast<CUsrBatchItem>(first)->title()->SetRawValue(QString());
  first->setIsModified(true);
  EXPECT_FALSE(again->Validate());
  EXPECT_FALSE(again->Save(QString(), false));
  EXPECT_TRUE(questions.texts().contains(QStringLiteral("A Batch item is not valid! Please check!")));
  EXPECT_EQ(again->GetSplitWriter()->DoRead(QStringLiteral("0.xml")).contains(QStringLiteral("<Title></Title>")), false);
}

// One item's change writes its stream and the header; a deleted item is skipped at
// once and its stream goes with the next save or RemoveItem.
TEST_F(UsrBatchList, SingleItemsAndDeletedItems) {
  const QString file = savedBatch("items.kyb", 3);
  auto list = newList();
  ASSERT_TRUE(list->Load(file));
  list->setAutoSave(true);
  auto item = list->NewItem(nullptr, false, true);
  ASSERT_TRUE(item);
  EXPECT_EQ(KeyNumber(item->key()), 3);
  item->Paste(*test::validBatchItem(QStringLiteral("ebay")));
  item->title()->setValue(QStringLiteral("Clock"));
  item->CommitAdd();
  ASSERT_TRUE(list->SaveItem(item));
  alloc()->iunlocko(item, false);
  EXPECT_FALSE(list->IsModified());
  const QString header = list->GetSplitWriter()->DoRead(CUsrBatchList::kHeaderStream);
  EXPECT_EQ(header, QStringLiteral("<BatchList key=\"BatchList%1\"  appVersion=\"100\">\r\n<NextKey>4</NextKey>\r\n"
                                   "</BatchList>")
                        .arg(list->key()));
  // With AutoSave on, a full save has nothing to do.
  EXPECT_TRUE(list->Save(QString(), false));

  DatItemRef lamp2 = list->GetByKey(QStringLiteral("1"), IAllocItem::kTLOCKED, QString());
  ASSERT_TRUE(lamp2);
  list->GetFirst(IAllocItem::kTNOPRESERVE);
  EXPECT_EQ(list->count(), 4);
  ASSERT_FALSE(lamp2->CommitDelete());
  list->GetFirst(IAllocItem::kTNOPRESERVE);
  EXPECT_EQ(list->count(), 3) << "the deleted item is skipped before any save";
  EXPECT_TRUE(list->RemoveItem(std::dynamic_pointer_cast<CUsrBatchItem>(lamp2)));
  ObjectDelete(lamp2);
  list->ObjectCleanup();

  auto again = newList();
  ASSERT_TRUE(again->Load(file));
  EXPECT_EQ(titles(*again), (QStringList{QStringLiteral("Clock"), QStringLiteral("Lamp 1"), QStringLiteral("Lamp 3")}));
  EXPECT_EQ(again->NextKey(), 4);

  // Without AutoSave the deletion waits for the save.
  DatItemRef gone = again->GetByKey(QStringLiteral("0"), IAllocItem::kTLOCKED, QString());
  ASSERT_TRUE(gone);
  gone->CommitDelete();
  ObjectDelete(gone);
  EXPECT_TRUE(again->IsModified());
  EXPECT_FALSE(again->GetSplitWriter()->DoRead(QStringLiteral("0.xml")).isEmpty());
  again->GetSplitWriter()->CloseStorage();
  ASSERT_TRUE(again->Save(QString(), false));
  bool found = true;
  test::readDataStream(file, QStringLiteral("batch"), QStringLiteral("0.xml"), &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(titles(*again), (QStringList{QStringLiteral("Clock"), QStringLiteral("Lamp 3")}));
}

// Adding a listing reports success, both for the item's own add and for an editor's
// commit of a new listing; the list announces each added listing once and only a
// listing is taken.
TEST_F(UsrBatchList, AddingAListingReportsItsSuccess) {
  auto list = newList();
  list->LoadNew();
  list->setAutoSave(true);
  QList<CUsrBatchItem*> added;
  QObject::connect(list.get(), &CUsrBatchList::ChildAdded, [&](CUsrBatchItem* child) { added << child; });

  auto direct = list->NewItem(nullptr, false, true);
  ASSERT_TRUE(direct);
  direct->Paste(*test::validBatchItem(QStringLiteral("ebay")));
  direct->title()->setValue(QStringLiteral("Clock"));
  EXPECT_TRUE(direct->CommitAdd());

  auto edited = list->NewItem(nullptr, false, true);
  ASSERT_TRUE(edited);
  edited->Paste(*test::validBatchItem(QStringLiteral("ebay")));
  edited->title()->setValue(QStringLiteral("Vase"));
  auto editor = CDatEditor::create();
  ASSERT_TRUE(editor->StartEdit(edited, true));
  EXPECT_TRUE(editor->Commit(false, false));
  EXPECT_EQ(added, (QList<CUsrBatchItem*>{direct.get(), edited.get()}));
  EXPECT_TRUE(list->IsModified());

  // Something that is not a listing is announced as nothing and reported as not added.
  auto other = std::make_shared<FakeSink>();
  EXPECT_FALSE(list->AddChildren(QStringLiteral("7"), other));
  EXPECT_EQ(added.size(), 3);
  EXPECT_EQ(added.back(), nullptr);

  ASSERT_TRUE(list->SaveItemAs(path("added.kyb"), direct));
  ASSERT_TRUE(list->SaveItem(edited));
  alloc()->iunlocko(direct, false);
  alloc()->iunlocko(edited, false);
  list->ObjectCleanup();
  auto again = newList();
  ASSERT_TRUE(again->Load(path("added.kyb")));
  EXPECT_EQ(titles(*again), (QStringList{QStringLiteral("Clock"), QStringLiteral("Vase")}));
}

// The first item of a new list that saves itself makes the file; an existing file
// of that name is replaced only by the whole new one.
TEST_F(UsrBatchList, SaveItemAsMakesTheFileOfANewList) {
  const QString file = savedBatch("taken.kyb", 5);
  auto list = newList();
  list->LoadNew();
  list->setAutoSave(true);
  auto item = list->NewItem(nullptr, false, true);
  item->Paste(*test::validBatchItem(QStringLiteral("ebay")));
  item->title()->setValue(QStringLiteral("First"));
  item->CommitAdd();
  ASSERT_TRUE(list->SaveItemAs(file, item));
  alloc()->iunlocko(item, false);
  EXPECT_FALSE(list->IsNew());
  EXPECT_EQ(list->title(), QStringLiteral("taken.kyb"));
  add(*list, QStringLiteral("Second"));
  list->GetFirst(IAllocItem::kTNOPRESERVE);
  ASSERT_TRUE(list->SaveItem(std::dynamic_pointer_cast<CUsrBatchItem>(
      list->GetByKey(QStringLiteral("1"), IAllocItem::kTNOPRESERVE, QString()))));
  list->ObjectCleanup();
  auto again = newList();
  ASSERT_TRUE(again->Load(file));
  EXPECT_EQ(titles(*again), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
}

// The window's sink gets a row per item read; the upload walk takes each item's
// state from the window, and keeps the stored one when nobody answers.
TEST_F(UsrBatchList, TheWindowSeesEveryItemAndGivesTheUploadStates) {
  const QString file = savedBatch("window.kyb", 3);
  auto sink = std::make_shared<FakeSink>();
  auto list = newList();
  ASSERT_TRUE(list->Load(file, sink));
  EXPECT_EQ(sink->rows.size(), 3);
  EXPECT_EQ(sink->accumulated, 3);
  sink->statuses.insert(QStringLiteral("1"), CUsrBatchItem::kStatusSent);
  QStringList states;
  list->Reset();
  for (ObjectRef o = list->GetFirst(); o; o = list->GetNext())
    states << std::dynamic_pointer_cast<CUsrBatchItem>(o)->status()->text();
  EXPECT_TRUE(list->IsFinished());
  EXPECT_EQ(states, (QStringList{QStringLiteral("Valid"), QStringLiteral("Sent"), QStringLiteral("Valid")}));
  EXPECT_EQ(list->GetSyncStatusAll().Count(), 1);
  EXPECT_FALSE(list->AllItemsSent());
  EXPECT_EQ(list->GetItemsKeys().Count(), 3);
}

// Another program's file goes through the converter and becomes a new, modified
// list; without a converter it is refused with a message.
TEST_F(UsrBatchList, OtherProgramsFilesGoThroughTheConverter) {
  const QString foreign = path("auctions.mrl");
  test::putFileBytes(foreign, "not ours");
  {
    IForeignBatchConverter::setFactory(nullptr);
    auto list = newList();
    EXPECT_FALSE(list->Load(foreign));
    EXPECT_TRUE(questions.texts().contains(
        QStringLiteral("The file '%1' cannot be opened: it is not a batch file.").arg(foreign)));
  }
  auto converter = std::make_shared<FakeConverter>();
  {
    auto list = newList();
    list->setForeignConverter(converter);
    converter->cancel = true;
    EXPECT_FALSE(list->Load(foreign));
    EXPECT_TRUE(list->BCancelPressed());
  }
  auto source = newList();
  source->LoadNew();
  add(*source, QStringLiteral("Lamp"));
  add(*source, QStringLiteral("!Vase"));
  const std::string xml = xmlOf(*source);
  const QMap<QString, QString> items = xmlMap(*source);
  converter->xml = QStringLiteral("<BatchList><NextKey>7</NextKey>") + items.value(QStringLiteral("0")) +
                   items.value(QStringLiteral("1")) + QStringLiteral("</BatchList>");
  converter->cancel = false;
  converter->changed = true;
  // The process's factory serves lists that were given no converter.
  IForeignBatchConverter::setFactory([converter] {
    struct Forward : IForeignBatchConverter {
      std::shared_ptr<FakeConverter> c;
      std::shared_ptr<pugi::xml_document> GetXML(const QString& p) override { return c->GetXML(p); }
      bool BCancelPressed() const override { return c->BCancelPressed(); }
      bool ValidationChangedValues() const override { return c->ValidationChangedValues(); }
    };
    auto f = std::make_unique<Forward>();
    f->c = converter;
    return std::unique_ptr<IForeignBatchConverter>(std::move(f));
  });
  auto sink = std::make_shared<FakeSink>();
  auto list = newList();
  ASSERT_TRUE(list->Load(foreign, sink));
  EXPECT_EQ(converter->asked.last(), foreign);
  // Each record read is a row and is weighed for the window's preview mode.
  EXPECT_EQ(sink->rows.size(), 2);
  EXPECT_EQ(sink->accumulated, 2);
  EXPECT_TRUE(list->IsNew());
  EXPECT_TRUE(list->IsModified());
  EXPECT_EQ(list->FileName(), QStringLiteral("BatchList.Batch") + list->key());
  EXPECT_EQ(list->NextKey(), 7);
  EXPECT_EQ(sink->rows.size(), 2);
  EXPECT_EQ(xmlOf(*list), xml);
  EXPECT_TRUE(questions.texts().contains(QStringLiteral(
      "Some of your auction items have a wrong format or are incomplete. They were marked with a '!' in the 'Title' "
      "field.")));
  EXPECT_FALSE(QFileInfo::exists(list->FileName())) << "no file is made for the converted list";
  ASSERT_TRUE(list->Save(path("converted.kyb"), false));
  list->ObjectCleanup();
  auto again = newList();
  ASSERT_TRUE(again->Load(path("converted.KYB")) || again->Load(path("converted.kyb")));
  EXPECT_EQ(xmlOf(*again), xml);
}

// A batch file that is refused is not written to: not its streams, and not the mend
// of its allocation table that opening it made in memory.
TEST_F(UsrBatchList, ARefusedDamagedFileStaysByteForByteAsItWas) {
  struct Case {
    const char* name;
    QString stream;  // written with text that is no XML
  };
  const Case cases[] = {{"the header", CUsrBatchList::kHeaderStream}, {"an item", QStringLiteral("1.xml")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = savedBatch(QStringLiteral("damaged.kyb"), 3);
    {
      CSplitWriter w;
      w.init(file, QStringLiteral("batch"));
      ASSERT_TRUE(w.OpenStorage(QStringLiteral("batch")));
      ASSERT_TRUE(w.DoWrite(c.stream, QStringLiteral("<BatchList><NextKey>")));
      w.CloseStorage();
    }
    QString why;
    ASSERT_TRUE(test::unmarkFatSector(file, &why)) << why.toStdString();
    const QByteArray before = test::fileBytes(file);
    auto list = newList();
    EXPECT_FALSE(list->Load(file));
    list->ObjectCleanup();
    EXPECT_EQ(test::fileBytes(file), before);
    EXPECT_EQ(QDir(root.path()).entryList({QStringLiteral("damaged*")}, QDir::Files),
              QStringList{QStringLiteral("damaged.kyb")});
    QFile::remove(file);
  }
  // A sound file with the same mend in its table still loads.
  const QString file = savedBatch(QStringLiteral("mended.kyb"), 2);
  QString why;
  ASSERT_TRUE(test::unmarkFatSector(file, &why)) << why.toStdString();
  auto list = newList();
  ASSERT_TRUE(list->Load(file));
  EXPECT_EQ(list->count(), 2);
}

// A save killed at random points leaves the old or the new batch, readable, never
// a mix: each round of the child gives every item the round's title and saves,
// by turns in place and by Save As onto the same file.
TEST_F(UsrBatchList, ASaveKilledAtRandomPointsLeavesTheOldOrTheNewBatch) {
  constexpr int kItems = 12;
  constexpr int kKills = 50;
  const QString file = savedBatch("kill.kyb", kItems);
  QRandomGenerator random(4711);
  int newer = 0;
  // Loaded once: each child starts from this list (its file is closed between operations).
  auto loaded = newList();
  ASSERT_TRUE(loaded->Load(file));
  for (int kill = 0; kill < kKills; ++kill) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      const std::shared_ptr<CUsrBatchList>& list = loaded;
      char ready = 'y';
      if (::write(fds[1], &ready, 1) != 1) _exit(5);
      for (int round = 1;; ++round) {
        for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE)) {
          auto b = std::dynamic_pointer_cast<CUsrBatchItem>(i);
          b->title()->setValue(QStringLiteral("R%1-%2 %3").arg(kill).arg(round).arg(KeyNumber(b->key())));
        }
        list->Save(QString(), false, nullptr, round % 2 == 0);
      }
    }
    ::close(fds[1]);
    char ready = 0;
    ASSERT_EQ(::read(fds[0], &ready, 1), 1);
    ::close(fds[0]);
    ASSERT_EQ(ready, 'y');
    ::usleep(useconds_t(random.bounded(1000, 20000)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

    // What the file holds: every item, all of one round.
    CSplitWriter w;
    w.init(file, QStringLiteral("batch"));
    ASSERT_TRUE(w.OpenStorage(QStringLiteral("batch")));
    ASSERT_FALSE(w.DoRead(CUsrBatchList::kHeaderStream).isEmpty());
    QSet<QString> rounds;
    int items = 0;
    for (int k = 0; k < kItems; ++k) {
      pugi::xml_document doc;
      const QByteArray text = w.DoRead(QString::number(k) + QStringLiteral(".xml")).toUtf8();
      ASSERT_TRUE(doc.load_buffer(text.constData(), size_t(text.size()))) << "item " << k << " after kill " << kill;
      const QString title = QString::fromUtf8(doc.document_element().child("Title").text().get());
      rounds.insert(title.section(QLatin1Char(' '), 0, 0));
      ++items;
    }
    w.CloseStorage();
    EXPECT_EQ(items, kItems);
    EXPECT_EQ(rounds.size(), 1) << "a mix after kill " << kill << ": " << qPrintable(QStringList(rounds.values()).join(','));
    if (!rounds.contains(QStringLiteral("Lamp"))) ++newer;
  }
  // Most kills came after at least one whole save.
  EXPECT_GT(newer, 0);
  auto list = newList();
  ASSERT_TRUE(list->Load(file));
  EXPECT_EQ(list->count(), kItems);
}

}  // namespace

// The program's own converter: a Mister Lister file opens as a new list with one
// item per record, and a damaged one opens nothing (its error names the file).
TEST_F(UsrBatchList, AMisterListerFileOpensThroughTheInstalledConverter) {
  test::MrlRecord a, b;
  a.title = "Brass lamp";
  b.title = "Blue vase";
  a.picture = b.picture = QByteArray();
  const QByteArray bytes = test::MrlFileWriter::build({a, b});
  const QString good = path(QStringLiteral("auctions.mrl"));
  ASSERT_TRUE(test::MrlFileWriter::write(good, bytes));
  auto sink = std::make_shared<FakeSink>();
  auto list = newList();
  ASSERT_TRUE(list->Load(good, sink));
  EXPECT_EQ(sink->rows.size(), 2);
  EXPECT_TRUE(list->IsNew());
  QStringList titles;
  list->Reset();
  for (ObjectRef o = list->GetFirst(); o; o = list->GetNext())
    titles << std::dynamic_pointer_cast<CUsrBatchItem>(o)->title()->text();
  titles.sort();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Blue vase"), QStringLiteral("Brass lamp")}));

  const QString cut = path(QStringLiteral("cut.mrl"));
  ASSERT_TRUE(test::MrlFileWriter::write(cut, bytes.left(bytes.size() - 10)));
  auto damaged = newList();
  EXPECT_FALSE(damaged->Load(cut));
  EXPECT_FALSE(damaged->BCancelPressed());
  bool named = false;
  for (const QString& t : questions.texts()) named = named || t.contains(cut);
  EXPECT_TRUE(named) << questions.texts().join(QLatin1Char('|')).toStdString();
}
