#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CStatistics.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/ItemLease.h"
#include "foundation/storage/CSplitWriter.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvItemFolder.h"
#include "listings/CUsrInvList.h"

using namespace ky;

namespace {

// Element names of a compound file as python3-olefile lists them ("0/3.xml");
// *ok false when olefile is missing or refused the file.
QStringList olefileNames(const QString& path, bool* ok) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import olefile,sys\nole=olefile.OleFileIO(sys.argv[1])\n"
                          "print('\\n'.join(sorted('/'.join(e) for e in ole.listdir(streams=True, storages=True))))"),
           path});
  *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool haveOlefile() {
  return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import olefile")}) ==
         0;
}

class UsrInvList : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    qunsetenv("KYPRO_ROOT");
    const QString dir = root.filePath(QStringLiteral("sites"));
    test::writeTextFile(dir + QStringLiteral("/sites5.xml"), "<sites></sites>");
    QString path = root.path();
    ASSERT_TRUE(app().init(path, QStringLiteral("JdPro"), QStringLiteral("100"), false));
  }
  void TearDown() override { KyGlobals::KyAppCleanup(); }
  static CKyApp& app() { return KyGlobals::KyApp(); }
  static std::shared_ptr<CUsrInvList> inventory() { return app().memberAs<CUsrInvList>(AppMember::UsrInvList); }
  QString file() const { return app().cfg()->DataDir() + QStringLiteral("/inv.dat"); }
  // A new item of a folder with a title, added to the inventory.
  static std::shared_ptr<CUsrInvItem> add(CUsrInvList& inv, const std::shared_ptr<CUsrInvItemFolder>& f,
                                          const QString& title) {
    std::shared_ptr<CUsrInvItem> item = inv.NewItem(f);
    if (!item) return nullptr;
    item->title()->setValue(title);
    item->CommitAdd();
    return item;
  }
  // Every item of the inventory as "key folderKey title", by walking all folders.
  static QStringList walk(CUsrInvList& inv) {
    QStringList out;
    for (DatItemRef i = inv.GetFirst(IAllocItem::kTNOPRESERVE); i; i = inv.GetNext(IAllocItem::kTNOPRESERVE)) {
      auto item = std::dynamic_pointer_cast<CUsrInvItem>(i);
      if (!item) return {QStringLiteral("not an inventory item")};
      out << item->key() + QLatin1Char(' ') + item->folderKey()->text() + QLatin1Char(' ') + item->title()->text();
    }
    out.sort();
    return out;
  }
  // Reads the inventory again from its file.
  std::shared_ptr<CUsrInvList> reload() {
    app().ResetUsrInvList();
    return inventory();
  }
  // A stream of the inventory's file, read through its own split file.
  static QString stream(CUsrInvList& inv, const QString& name, const QString& fld) {
    return inv.GetSplitWriter()->DoRead(name, fld);
  }

  test::TestRoot root;
  test::RecordedQuestions questions;
};

TEST_F(UsrInvList, AFreshRootHasTheDefaultFolderAndItsStorage) {
  const std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  ASSERT_EQ(inv->Folders().size(), 1u);
  const auto def = inv->DefaultFolder();
  ASSERT_TRUE(def);
  EXPECT_EQ(def->Name(), QStringLiteral("Default"));
  EXPECT_EQ(def->key(), QStringLiteral("f0"));
  EXPECT_TRUE(def->IsDefault());
  EXPECT_EQ(inv->FolderNextKey(), 1);
  EXPECT_EQ(inv->NextKey(), 0);
  EXPECT_EQ(app().UsrInvFolders()->Count(), 1);
  EXPECT_EQ(inv->count(), 0);
  if (!haveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  bool ok = false;
  const QStringList names = olefileNames(file(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(names, (QStringList{"0", "folders.xml"}));
}

TEST_F(UsrInvList, ItemsAcrossThreeFoldersAreCreatedChangedMovedDeletedAndReadBack) {
  std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  QStringList events;
  QObject::connect(inv.get(), &CUsrInvList::FolderRenamed, [&](CUsrInvItemFolder* f, const QString& old) {
    events << QStringLiteral("renamed %1 %2 from %3").arg(f->key(), f->Name(), old);
  });
  QObject::connect(inv.get(), &CUsrInvList::FolderInvItemMoved, [&](CUsrInvItem* i, CUsrInvItemFolder* old) {
    events << QStringLiteral("moved %1 from %2").arg(i->key(), old ? old->key() : QStringLiteral("-"));
  });
  QObject::connect(inv.get(), &CUsrInvList::ChildToBeDeleted,
                   [&](IDatItem* i) { events << QStringLiteral("deleting ") + i->key(); });
  const auto def = inv->DefaultFolder();
  const auto shoes = inv->FolderAdd(QStringLiteral("  Shoes "), true);
  const auto hats = inv->FolderAdd(QStringLiteral("Hats"), true);
  ASSERT_TRUE(shoes && hats);
  EXPECT_EQ(shoes->Name(), QStringLiteral("Shoes"));
  EXPECT_EQ(shoes->key(), QStringLiteral("f1"));
  EXPECT_EQ(hats->key(), QStringLiteral("f2"));
  EXPECT_FALSE(inv->FolderAdd(QStringLiteral("Shoes"), true));
  EXPECT_TRUE(inv->FolderAdd(QStringLiteral("shoes"), false)) << "names differ by letter case";
  EXPECT_EQ(questions.texts(), (QStringList{"Folder 'Shoes' already exists.\r\nPlease choose another name."}));

  std::vector<ItemLease> held;
  auto keep = [&](std::shared_ptr<CUsrInvItem> i) {
    held.emplace_back(i);
    return i;
  };
  const auto a = keep(add(*inv, nullptr, QStringLiteral("lamp")));
  const auto b = keep(add(*inv, shoes, QStringLiteral("boots")));
  const auto c = keep(add(*inv, shoes, QStringLiteral("sandals")));
  const auto d = keep(add(*inv, hats, QStringLiteral("cap")));
  const auto e = keep(add(*inv, hats, QStringLiteral("beret")));
  ASSERT_TRUE(a && b && c && d && e);
  EXPECT_EQ(a->key(), QStringLiteral("InvItem0"));
  EXPECT_EQ(e->key(), QStringLiteral("InvItem4"));
  EXPECT_EQ(a->folderKey()->text(), QStringLiteral("f0"));
  EXPECT_EQ(inv->NextKey(), 5);
  EXPECT_EQ(inv->count(), 5);

  ASSERT_TRUE(c->title()->setValue(QStringLiteral("summer sandals")));
  EXPECT_TRUE(c->CommitModify());
  EXPECT_TRUE(inv->FolderInvItemSet(b, hats));
  EXPECT_TRUE(inv->FolderInvItemSet(d, nullptr)) << "no folder: the default folder";
  EXPECT_TRUE(e->CommitDelete());
  EXPECT_TRUE(inv->FolderRename(shoes, QStringLiteral("Footwear"), true));
  EXPECT_FALSE(inv->FolderRename(def, QStringLiteral("Main"), true));
  EXPECT_EQ(questions.texts().back(), QStringLiteral("The default folder 'Default' can not be renamed."));
  EXPECT_EQ(events, (QStringList{"moved InvItem1 from f1", "moved InvItem3 from f2", "deleting InvItem4",
                                 "renamed f1 Footwear from Shoes"}));
  EXPECT_EQ(inv->count(), 4);
  EXPECT_EQ(stream(*inv, QStringLiteral("1.xml"), QStringLiteral("1")), QString()) << "the old stream of a moved item goes";
  held.clear();

  inv = reload();
  ASSERT_TRUE(inv);
  QStringList folders;
  for (const auto& f : inv->Folders()) folders << f->key() + QLatin1Char('=') + f->Name();
  EXPECT_EQ(folders, (QStringList{"f0=Default", "f1=Footwear", "f2=Hats", "f3=shoes"}));
  EXPECT_EQ(inv->NextKey(), 5);
  EXPECT_EQ(inv->FolderNextKey(), 4);
  EXPECT_EQ(walk(*inv), (QStringList{"InvItem0 f0 lamp", "InvItem1 f2 boots", "InvItem2 f1 summer sandals",
                                     "InvItem3 f0 cap"}));
  EXPECT_EQ(inv->count(), 4);
  const auto stats = app().memberAs<CStatistics>(AppMember::Statistics);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->counters().item(QStringLiteral("INV_ITEM_COUNT")).toString(), QStringLiteral("4"));
  EXPECT_EQ(stats->counters().item(QStringLiteral("INV_FOLD_COUNT")).toString(), QStringLiteral("4"));
  DatItemRef found = inv->GetByKey(QStringLiteral("InvItem2"), IAllocItem::kTNOPRESERVE, QString());
  ASSERT_TRUE(found);
  EXPECT_EQ(std::dynamic_pointer_cast<CUsrInvItem>(found)->folder(), inv->FolderByName(QStringLiteral("Footwear")));
  EXPECT_FALSE(inv->GetByKey(QStringLiteral("InvItem2"), IAllocItem::kTNOPRESERVE, QStringLiteral("Hats")));

  // A folder with items is kept unless its items are to go with it; the default folder always stays.
  const auto footwear = inv->FolderByName(QStringLiteral("Footwear"));
  EXPECT_FALSE(inv->FolderDelete(footwear));
  EXPECT_FALSE(inv->FolderDelete(inv->DefaultFolder(), true));
  EXPECT_TRUE(inv->FolderDelete(inv->FolderByName(QStringLiteral("shoes"))));
  EXPECT_TRUE(inv->FolderDelete(footwear, true));
  inv = reload();
  ASSERT_TRUE(inv);
  EXPECT_EQ(walk(*inv), (QStringList{"InvItem0 f0 lamp", "InvItem1 f2 boots", "InvItem3 f0 cap"}));
  EXPECT_EQ(inv->Folders().size(), 2u);
  if (!haveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  app().ResetUsrInvList();
  bool ok = false;
  EXPECT_EQ(olefileNames(file(), &ok), (QStringList{"0", "0/0.xml", "0/3.xml", "2", "2/1.xml", "folders.xml"}));
  EXPECT_TRUE(ok);
}

TEST_F(UsrInvList, AnEditCopyIsAnotherObjectAndItsChangesReachTheItemOnlyWhenPasted) {
  const std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  std::shared_ptr<CUsrInvItem> item = add(*inv, inv->DefaultFolder(), QStringLiteral("Lamp"));
  ASSERT_TRUE(item);
  IDatItem* list = item->Parent();
  ASSERT_TRUE(list);
  auto copy = std::dynamic_pointer_cast<CUsrInvItem>(item->Copy());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), item.get());
  EXPECT_NE(copy->token(), item->token());
  EXPECT_EQ(item->Parent(), list) << "the item stays with its list";
  EXPECT_EQ(copy->title()->text(), QStringLiteral("Lamp"));
  copy->title()->setValue(QStringLiteral("Brass lamp"));
  EXPECT_EQ(item->title()->text(), QStringLiteral("Lamp"));
  item->Paste(*copy);
  ASSERT_TRUE(item->CommitModify());
  ObjectDelete(copy);
  EXPECT_EQ(walk(*reload()), QStringList{item->key() + QStringLiteral(" f0 Brass lamp")});
}

TEST_F(UsrInvList, AMoveWhoseWriteFailsLeavesTheItemInItsFolder) {
  const std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  const auto shoes = inv->FolderAdd(QStringLiteral("Shoes"), false);
  const auto hats = inv->FolderAdd(QStringLiteral("Hats"), false);
  ItemLease held(add(*inv, shoes, QStringLiteral("boots")));
  auto item = std::dynamic_pointer_cast<CUsrInvItem>(held.ref());
  ASSERT_TRUE(item);
  // A text past what a stream record holds: the write into the new folder fails.
  item->desc()->SetRawValue(QString(9 * 1024 * 1024, QLatin1Char('x')));
  EXPECT_FALSE(inv->FolderInvItemSet(item, hats));
  EXPECT_EQ(item->folderKey()->text(), QStringLiteral("f1"));
  EXPECT_EQ(item->folder(), shoes);
  EXPECT_EQ(stream(*inv, QStringLiteral("0.xml"), QStringLiteral("2")), QString());
  EXPECT_TRUE(stream(*inv, QStringLiteral("0.xml"), QStringLiteral("1")).contains(QStringLiteral("boots")));
  held.release();
  const auto again = reload();
  ASSERT_TRUE(again);
  EXPECT_EQ(walk(*again), (QStringList{"InvItem0 f1 boots"}));
}

TEST_F(UsrInvList, GroupWorkWritesTheHeaderOnceWhenTheOutermostGroupEnds) {
  const std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  const auto shoes = inv->FolderAdd(QStringLiteral("Shoes"), false);
  const auto hats = inv->FolderAdd(QStringLiteral("Hats"), false);
  int writes = 0;
  QObject::connect(inv.get(), &CUsrInvList::HeaderWritten, [&](bool ok) { writes += ok ? 1 : 100; });
  std::vector<ItemLease> held;
  inv->StartGroupWork();
  inv->StartGroupWork();
  for (const char* t : {"boots", "sandals", "clogs"}) held.emplace_back(add(*inv, shoes, QLatin1String(t)));
  for (auto& l : held) EXPECT_TRUE(inv->FolderInvItemSet(std::dynamic_pointer_cast<CUsrInvItem>(l.ref()), hats));
  EXPECT_TRUE(inv->EndGroupWork());
  EXPECT_EQ(writes, 0) << "an inner group writes nothing";
  EXPECT_TRUE(inv->EndGroupWork());
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(inv->EndGroupWork()) << "an end without a start writes nothing";
  EXPECT_EQ(writes, 1);
  // Outside a group every change writes at once.
  EXPECT_TRUE(inv->FolderInvItemSet(std::dynamic_pointer_cast<CUsrInvItem>(held[0].ref()), shoes));
  EXPECT_EQ(writes, 2);
  held.clear();
  const auto again = reload();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->NextKey(), 3) << "the header written at the end holds the keys handed out";
  EXPECT_EQ(walk(*again), (QStringList{"InvItem0 f1 boots", "InvItem1 f2 sandals", "InvItem2 f2 clogs"}));
}

TEST_F(UsrInvList, AnOldLayoutIsBackedUpAndEveryItemConverted) {
  const QString old = QStringLiteral(
      "<InvList key=\"\" appVersion=\"90\"><NextKey>12</NextKey>"
      "<InvItem key=\"InvItem3\"><Title>vase</Title><FolderKey>f1</FolderKey></InvItem>"
      "<Folders><value key=\"Main\">0</value><value key=\"Glass\">1</value></Folders>"
      "<InvItem key=\"InvItem7\"><Title>no folder</Title><SKU>N7</SKU></InvItem>"
      "<InvItem key=\"InvItem11\"><Title>bowl</Title><FolderKey>f0</FolderKey></InvItem>"
      "<FolderNextKey>2</FolderNextKey></InvList>");
  QDir().mkpath(app().cfg()->DataDir());
  ASSERT_TRUE(test::writeDataStream(file(), QStringLiteral("inv"), QStringLiteral("inv.dat"), old));
  const QByteArray before = test::fileBytes(file());
  const std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  EXPECT_EQ(test::fileBytes(file() + QStringLiteral(".bck")), before) << "the old file is kept as it was";
  EXPECT_EQ(inv->NextKey(), 12);
  EXPECT_EQ(inv->FolderNextKey(), 2);
  EXPECT_EQ(inv->DefaultFolder()->Name(), QStringLiteral("Default"));
  EXPECT_EQ(walk(*inv), (QStringList{"InvItem11 f0 bowl", "InvItem3 f1 vase", "InvItem7 f0 no folder"}));
  EXPECT_EQ(inv->count(), 3);
  const QString header = stream(*inv, QStringLiteral("folders.xml"), QString());
  EXPECT_TRUE(header.startsWith(QStringLiteral("<InvList key=\"\" appVersion=\"100\">\r\n<NextKey>12</NextKey>\r\n")))
      << header.toStdString();
}

TEST_F(UsrInvList, AConversionThatCannotWriteEveryItemKeepsTheOldLayout) {
  const QString old = QStringLiteral(
      "<InvList key=\"\"><NextKey>2</NextKey><Folders><value key=\"Main\">0</value></Folders>"
      "<FolderNextKey>1</FolderNextKey><InvItem key=\"InvItem1\"><Title>ok</Title><FolderKey>f0</FolderKey></InvItem>"
      "<InvItem key=\"InvItem\"><Title>no number</Title><FolderKey>f0</FolderKey></InvItem></InvList>");
  QDir().mkpath(app().cfg()->DataDir());
  ASSERT_TRUE(test::writeDataStream(file(), QStringLiteral("inv"), QStringLiteral("inv.dat"), old));
  EXPECT_FALSE(inventory());
  bool found = true;
  test::readDataStream(file(), QStringLiteral("inv"), QStringLiteral("folders.xml"), &found);
  EXPECT_FALSE(found) << "no header: the next load converts again";
  EXPECT_EQ(test::readDataStream(file(), QStringLiteral("inv"), QStringLiteral("inv.dat")), old);
}

TEST_F(UsrInvList, TheImportWizardsDocumentIsWrittenAndAnEmptyOneIsAFailure) {
  std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  ItemLease kept(add(*inv, nullptr, QStringLiteral("kept")));
  kept.release();
  std::shared_ptr<pugi::xml_document> doc = inv->GetXML();
  ASSERT_TRUE(doc);
  pugi::xml_node top = doc->document_element();
  top.child("NextKey").text().set("3");
  pugi::xml_node glass = top.child("Folders").append_child("value");
  glass.append_attribute("key").set_value("Glass");
  glass.text().set("1");
  top.child("FolderNextKey").text().set("2");
  for (const char* xml : {"<InvItem key=\"InvItem1\"><Title>imported</Title><FolderKey>f1</FolderKey></InvItem>",
                          "<InvItem key=\"InvItem2\"><Title>also</Title><FolderKey>f0</FolderKey></InvItem>"}) {
    pugi::xml_document item;
    ASSERT_TRUE(item.load_string(xml));
    top.append_copy(item.document_element());
  }
  EXPECT_TRUE(inv->SaveFromImporter());
  EXPECT_EQ(inv->NextKey(), 3) << "the list follows the header it wrote";
  ItemLease next(inv->NewItem(nullptr));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->key(), QStringLiteral("InvItem3"));
  next.release();
  inv = reload();
  ASSERT_TRUE(inv);
  EXPECT_EQ(walk(*inv), (QStringList{"InvItem0 f0 kept", "InvItem1 f1 imported", "InvItem2 f0 also"}));

  doc = inv->GetXML();
  ASSERT_TRUE(doc);
  doc->document_element().remove_child("FolderNextKey");
  EXPECT_FALSE(inv->SaveFromImporter()) << "nothing was written";
  EXPECT_FALSE(inv->SaveFromImporter()) << "no document";
}

TEST_F(UsrInvList, ItemChecksCostsAndPastes) {
  const std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  ItemLease held(inv->NewItem(nullptr));
  auto item = std::dynamic_pointer_cast<CUsrInvItem>(held.ref());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->ProfileKey()->text(), QStringLiteral("ProfileItem0"));
  EXPECT_EQ(item->Fields().size(), 34u);
  QStringList invalid;
  item->setOnFieldInvalid([&](IDatField* f, const QString& m) { invalid << f->key() + QStringLiteral(": ") + m; });
  ASSERT_TRUE(item->AvgCost()->setValue(Money{25000}));
  ASSERT_TRUE(item->QtyNow()->setValue(4));
  EXPECT_EQ(item->TotalCost()->CurrencyValue(), Money{100000});
  ASSERT_TRUE(item->QtyNow()->setValue(0));
  EXPECT_EQ(item->TotalCost()->CurrencyValue(), Money{});

  EXPECT_FALSE(item->title()->setValue(QStringLiteral("   ")));
  EXPECT_EQ(invalid.back(), QStringLiteral("Title: Title must be set"));
  ASSERT_TRUE(item->title()->setValue(QStringLiteral("lamp")));
  struct Case {
    const char *start, *reserve, *buy, *message;
  } cases[] = {
      {"10", "10", "0", "StartBid: Reserve price must be greater than starting bid"},
      {"10", "0", "10", ""},
      {"10", "0", "5", "StartBid: Instant buy must be greater than, or equal to, starting bid"},
      {"10", "20", "15", "PriceReserve: Instant buy must be greater than, or equal to, reserve price"},
  };
  for (const Case& c : cases) {
    invalid.clear();
    ASSERT_TRUE(item->StartBid()->setValue(QString::fromLatin1(c.start)));
    ASSERT_TRUE(item->PriceReserve()->setValue(QString::fromLatin1(c.reserve)));
    ASSERT_TRUE(item->PriceBuy()->setValue(QString::fromLatin1(c.buy)));
    const bool ok = item->Validate();
    EXPECT_EQ(ok, *c.message == 0) << c.start << " " << c.reserve << " " << c.buy;
    EXPECT_EQ(invalid.join(QLatin1Char('|')), QString::fromLatin1(c.message));
  }

  CUsrBatchItem batch;
  batch.title()->SetRawValue(QString(60, QLatin1Char('t')));
  batch.custom_shipping_carrier()->SetRawValue(QString());
  batch.shipping_1_carrier()->SetRawValue(QStringLiteral("UPS"));
  item->PasteBatchItem(batch);
  EXPECT_EQ(item->title()->text(), QString(55, QLatin1Char('t')));
  EXPECT_EQ(item->Carrier1()->text(), QStringLiteral("UPS"));
  EXPECT_EQ(item->CarrierCustom()->text(), QString());
  // The batch item reads the inventory item through its source interface.
  const IInvItemSource& source = *item;
  EXPECT_EQ(source.title(), item->title());
  EXPECT_EQ(source.ShipOption(), item->ShippingCustom());
  EXPECT_EQ(source.AmountCustom1(), item->AmountCustom1());
}

}  // namespace
