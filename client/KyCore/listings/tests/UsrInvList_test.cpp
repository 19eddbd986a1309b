/*
 * Tests the seller's inventory as stored in inv.dat, a compound file with a header stream,
 * folders.xml, and a storage for each folder that holds a stream per item, as in "2/1.xml" for
 * item 1 of folder 2. Tests change the inventory through its list, folders and items, let it go
 * and load it again, since only the reloaded state shows what was written. Others damage the file
 * from outside, or kill a child process midway, and check what the next load makes of it. Keys
 * handed out once must not come back, and the header and the item streams have to be brought into
 * line at loading.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "DamagedCompoundFile.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CStatistics.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/ItemLease.h"
#include "foundation/storage/CSplitWriter.h"
#include "foundation/storage/CompoundFile.h"
#include "foundation/storage/CompoundStream.h"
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
  // The script joins each entry's path with slashes, sorts them and prints one per line, so
  // results compare as plain lists. Storages are listed as well, which makes an empty folder
  // visible as "0".
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import olefile,sys\nole=olefile.OleFileIO(sys.argv[1])\n"
                          "print('\\n'.join(sorted('/'.join(e) for e in ole.listdir(streams=True, storages=True))))"),
           path});
  *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A missing interpreter gives a negative result and a missing module a nonzero exit code, so only
// 0 counts. Tests ask for this last, after their own checks, and skip just the look from outside.
bool haveOlefile() {
  return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import olefile")}) ==
         0;
}

// Runs each test on a complete application object with its own root, because the inventory is a
// member that the application creates, loads and drops.
class UsrInvList : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    // A value inherited from the shell must not take part in the test, which is to work in its own
    // root.
    qunsetenv("KYPRO_ROOT");
    const QString dir = root.filePath(QStringLiteral("sites"));
    test::writeTextFile(dir + QStringLiteral("/sites5.xml"), "<sites></sites>");
    QString path = root.path();
    // The "100" given here matches the appVersion that the conversion test expects in a freshly
    // written header.
    ASSERT_TRUE(app().init(path, QStringLiteral("JdPro"), QStringLiteral("100"), false));
  }
  // The application object is global. Without this the next test would go on with the inventory
  // and the paths of this one.
  void TearDown() override { KyGlobals::KyAppCleanup(); }
  static CKyApp& app() { return KyGlobals::KyApp(); }
  // The first call after a reset loads the file. The result is null when the inventory was
  // refused, so tests check it before use.
  static std::shared_ptr<CUsrInvList> inventory() { return app().memberAs<CUsrInvList>(AppMember::UsrInvList); }
  QString file() const { return app().cfg()->DataDir() + QStringLiteral("/inv.dat"); }
  // A new item of a folder with a title, added to the inventory.
  static std::shared_ptr<CUsrInvItem> add(CUsrInvList& inv, const std::shared_ptr<CUsrInvItemFolder>& f,
                                          const QString& title) {
    // A null folder stands for the default folder, whose key f0 the new item then carries.
    std::shared_ptr<CUsrInvItem> item = inv.NewItem(f);
    if (!item) return nullptr;
    item->title()->setValue(title);
    item->CommitAdd();
    return item;
  }
  // Every item of the inventory as "key folderKey title", by walking all folders.
  static QStringList walk(CUsrInvList& inv) {
    // The result is sorted as text, so tests need not know the order of folders in the file. Text
    // order also puts InvItem11 before InvItem3.
    QStringList out;
    for (DatItemRef i = inv.GetFirst(IAllocItem::kTNOPRESERVE); i; i = inv.GetNext(IAllocItem::kTNOPRESERVE)) {
      auto item = std::dynamic_pointer_cast<CUsrInvItem>(i);
      // A wrong type gives a list that matches no expectation, so the test fails with a readable
      // message instead of following a null pointer.
      if (!item) return {QStringLiteral("not an inventory item")};
      out << item->key() + QLatin1Char(' ') + item->folderKey()->text() + QLatin1Char(' ') + item->title()->text();
    }
    out.sort();
    return out;
  }
  // Reads the inventory again from its file.
  std::shared_ptr<CUsrInvList> reload() {
    // Lets go of the inventory so that the next access has to read the file. Leases on items are
    // given back before this is called, and older pointers to the list no longer stand for the
    // current one.
    app().ResetUsrInvList();
    return inventory();
  }
  // The inventory is let go here; a child process loads it, works until `work` returns
  // and is killed at that point, as by a power cut. `work` says whether it got there.
  void killedChild(const std::function<bool()>& work) {
    // Parent and child must not both have the file open, so the parent's inventory goes before the
    // fork and the child loads its own.
    app().ResetUsrInvList();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // _exit ends the child without running destructors or the test framework's exit code. A
      // normal exit could write the file and spoil the picture of a sudden stop.
      if (!work()) _exit(4);
      ::kill(::getpid(), SIGKILL);
      _exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Tells the planned kill from the early exits: if the work returned false, the child left with
    // code 4, which shows as status 4 * 256 = 1024.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not reach its stop: " << status;
  }
  // A new item of a folder with a title; false when its add was not written.
  static bool added(CUsrInvList& inv, const std::shared_ptr<CUsrInvItemFolder>& f, const QString& title,
                    QString* key = nullptr) {
    // The lease gives the item back when the function returns, so nothing stays held when the
    // inventory is reset or the process killed.
    ItemLease item(inv.NewItem(f));
    auto i = std::dynamic_pointer_cast<CUsrInvItem>(item.ref());
    if (!i) return false;
    i->title()->setValue(title);
    // Filled in before the commit, so the caller has the key even when the write fails.
    if (key) *key = i->key();
    return i->CommitAdd();
  }
  // A stream of the inventory's file, read through its own split file.
  static QString stream(CUsrInvList& inv, const QString& name, const QString& fld) {
    // Goes through the inventory that has the file open, not through a second opening of it. A
    // stream that does not exist reads as an empty string.
    return inv.GetSplitWriter()->DoRead(name, fld);
  }

  test::TestRoot root;
  // Records the questions put to the user. The record grows through the whole test, so tests with
  // several cases compare against the count before each step.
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
  // The default folder has taken folder number 0, so the next is 1, while no item number has been
  // used yet.
  EXPECT_EQ(inv->FolderNextKey(), 1);
  EXPECT_EQ(inv->NextKey(), 0);
  EXPECT_EQ(app().UsrInvFolders()->Count(), 1);
  EXPECT_EQ(inv->count(), 0);
  if (!haveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  bool ok = false;
  const QStringList names = olefileNames(file(), &ok);
  ASSERT_TRUE(ok);
  // Even without items, folder f0 has its storage "0" beside the header stream.
  EXPECT_EQ(names, (QStringList{"0", "folders.xml"}));
}

// Takes items through their whole life in one run, then reloads twice: once to see that every
// change reached the file, and once more after folders were deleted.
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
  // Folder names are compared with regard to letter case, so this is a fourth folder and takes key
  // f3.
  EXPECT_TRUE(inv->FolderAdd(QStringLiteral("shoes"), false)) << "names differ by letter case";
  // Only the refused second "Shoes" led to a question; trimming a name and adding "shoes" did not.
  EXPECT_EQ(questions.texts(), (QStringList{"Folder 'Shoes' already exists.\r\nPlease choose another name."}));

  // Leases keep the five items in use while the test works on them. They are cleared before the
  // reload.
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
  // A move writes the item's stream into the new folder's storage and removes the old one: item 1
  // goes from "1/1.xml" to "2/1.xml".
  EXPECT_TRUE(inv->FolderInvItemSet(b, hats));
  EXPECT_TRUE(inv->FolderInvItemSet(d, nullptr)) << "no folder: the default folder";
  EXPECT_TRUE(e->CommitDelete());
  EXPECT_TRUE(inv->FolderRename(shoes, QStringLiteral("Footwear"), true));
  EXPECT_FALSE(inv->FolderRename(def, QStringLiteral("Main"), true));
  EXPECT_EQ(questions.texts().back(), QStringLiteral("The default folder 'Default' can not be renamed."));
  // Events come in the order of the calls, and the refused renaming of the default folder sends
  // none.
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
  // Item 4 was deleted, yet the next number is still 5 after loading. Going back to 4 would give a
  // later item the key of a deleted one.
  EXPECT_EQ(inv->NextKey(), 5);
  EXPECT_EQ(inv->FolderNextKey(), 4);
  EXPECT_EQ(walk(*inv), (QStringList{"InvItem0 f0 lamp", "InvItem1 f2 boots", "InvItem2 f1 summer sandals",
                                     "InvItem3 f0 cap"}));
  EXPECT_EQ(inv->count(), 4);
  const auto stats = app().memberAs<CStatistics>(AppMember::Statistics);
  ASSERT_TRUE(stats);
  // Loading brings the statistics up to date: four items are left, in four folders, the empty
  // "shoes" included.
  EXPECT_EQ(stats->counters().item(QStringLiteral("INV_ITEM_COUNT")).toString(), QStringLiteral("4"));
  EXPECT_EQ(stats->counters().item(QStringLiteral("INV_FOLD_COUNT")).toString(), QStringLiteral("4"));
  // The last argument limits the search to a folder by name; an empty string searches them all.
  // The item lies in Footwear, so the search in Hats below finds nothing.
  DatItemRef found = inv->GetByKey(QStringLiteral("InvItem2"), IAllocItem::kTNOPRESERVE, QString());
  ASSERT_TRUE(found);
  EXPECT_EQ(std::dynamic_pointer_cast<CUsrInvItem>(found)->folder(), inv->FolderByName(QStringLiteral("Footwear")));
  EXPECT_FALSE(inv->GetByKey(QStringLiteral("InvItem2"), IAllocItem::kTNOPRESERVE, QStringLiteral("Hats")));

  // A folder with items is kept unless its items are to go with it; the default folder always stays.
  const auto footwear = inv->FolderByName(QStringLiteral("Footwear"));
  // Still holds InvItem2, so it is kept. The call with true further down deletes the folder
  // together with that item.
  EXPECT_FALSE(inv->FolderDelete(footwear));
  EXPECT_FALSE(inv->FolderDelete(inv->DefaultFolder(), true));
  EXPECT_TRUE(inv->FolderDelete(inv->FolderByName(QStringLiteral("shoes"))));
  EXPECT_TRUE(inv->FolderDelete(footwear, true));
  inv = reload();
  ASSERT_TRUE(inv);
  EXPECT_EQ(walk(*inv), (QStringList{"InvItem0 f0 lamp", "InvItem1 f2 boots", "InvItem3 f0 cap"}));
  EXPECT_EQ(inv->Folders().size(), 2u);
  if (!haveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  // The inventory is let go first so that its file is closed and complete when the other program
  // reads it.
  app().ResetUsrInvList();
  bool ok = false;
  // Storages 1 and 3 are gone with their folders. What is left is items 0 and 3 in the default
  // folder and item 1 in Hats.
  EXPECT_EQ(olefileNames(file(), &ok), (QStringList{"0", "0/0.xml", "0/3.xml", "2", "2/1.xml", "folders.xml"}));
  EXPECT_TRUE(ok);
}

// An editor works on a copy and pastes it back on success. The copy must share no fields with the
// item, or a cancelled edit would already have changed the inventory.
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
  // The copy has a token of its own, so anything that goes by tokens can tell the two apart.
  EXPECT_NE(copy->token(), item->token());
  EXPECT_EQ(item->Parent(), list) << "the item stays with its list";
  EXPECT_EQ(copy->title()->text(), QStringLiteral("Lamp"));
  copy->title()->setValue(QStringLiteral("Brass lamp"));
  // The change to the copy has not reached the item; only Paste carries it over, and only the
  // commit after it brings it to the file.
  EXPECT_EQ(item->title()->text(), QStringLiteral("Lamp"));
  item->Paste(*copy);
  ASSERT_TRUE(item->CommitModify());
  ObjectDelete(copy);
  EXPECT_EQ(walk(*reload()), QStringList{item->key() + QStringLiteral(" f0 Brass lamp")});
}

// A move has two halves, writing the stream into the new folder and removing the old one. When the
// first fails the second must not happen, or the item would be in neither folder.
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
  // The item's folder key and its folder pointer have to go back together. The two streams confirm
  // it: none in folder 2, and the old one still in folder 1.
  EXPECT_EQ(item->folderKey()->text(), QStringLiteral("f1"));
  EXPECT_EQ(item->folder(), shoes);
  EXPECT_EQ(stream(*inv, QStringLiteral("0.xml"), QStringLiteral("2")), QString());
  EXPECT_TRUE(stream(*inv, QStringLiteral("0.xml"), QStringLiteral("1")).contains(QStringLiteral("boots")));
  held.release();
  const auto again = reload();
  ASSERT_TRUE(again);
  // The reload reads the old, small stream, so the oversized text is gone and the item is where it
  // was.
  EXPECT_EQ(walk(*again), (QStringList{"InvItem0 f1 boots"}));
}

// Group work holds back the header while many items change; the items' own streams are still
// written one by one. Groups nest, and only the end of the outermost one writes.
TEST_F(UsrInvList, GroupWorkWritesTheHeaderOnceWhenTheOutermostGroupEnds) {
  const std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  const auto shoes = inv->FolderAdd(QStringLiteral("Shoes"), false);
  const auto hats = inv->FolderAdd(QStringLiteral("Hats"), false);
  int writes = 0;
  // A failed write counts as 100, so it can never be mistaken for the single good write that is
  // expected.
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
  // Three items were added inside the group, so the one header written at its end has to carry 3
  // as the next number.
  EXPECT_EQ(again->NextKey(), 3) << "the header written at the end holds the keys handed out";
  EXPECT_EQ(walk(*again), (QStringList{"InvItem0 f1 boots", "InvItem1 f2 sandals", "InvItem2 f2 clogs"}));
}

// A paste is killed after an item's stream was written and before the header that
// counts it: the next item takes a number of its own, and both are kept.
TEST_F(UsrInvList, AnItemAddedJustBeforeAKillKeepsItsNumber) {
  // This item takes number 0 and is written completely, so the child starts from a file in good
  // order.
  ASSERT_TRUE(added(*inventory(), nullptr, QStringLiteral("Lamp")));
  killedChild([] {
    const auto inv = inventory();
    if (!inv) return false;
    // Inside the paste's group work the header waits for the end of the paste.
    inv->StartGroupWork();
    QString key;
    // Checks the key as well: the parent's expectations rest on the child having used number 1. A
    // false result ends the child without the kill, and the parent reports it.
    return added(*inv, nullptr, QStringLiteral("Vase"), &key) && key == QLatin1String("InvItem1");
  });
  const auto inv = inventory();
  ASSERT_TRUE(inv);
  // The header on disk was written before the Vase and does not count it. Loading finds the stream
  // 1.xml and moves the next number past it; otherwise the Clock would take InvItem1 and replace
  // the Vase.
  EXPECT_EQ(inv->NextKey(), 2);
  QString key;
  ASSERT_TRUE(added(*inv, nullptr, QStringLiteral("Clock"), &key));
  EXPECT_EQ(key, QStringLiteral("InvItem2"));
  EXPECT_EQ(walk(*reload()), (QStringList{"InvItem0 f0 Lamp", "InvItem1 f0 Vase", "InvItem2 f0 Clock"}));
}

// A folder deletion is killed, or an older file lost a folder's storage and kept
// the folder in its header: after the load every folder the inventory lists takes
// new items, and the deleted folder is gone.
TEST_F(UsrInvList, AFolderWhoseDeletionStoppedIsGoneAndEveryListedFolderTakesItems) {
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "killed during the deletion" : "storage missing from the file");
    {
      // Shoes becomes f1 and Hats f2, with the cap as item 0. The block ends before the file is
      // touched, so no pointer to this inventory is left in the test.
      const auto inv = inventory();
      ASSERT_TRUE(inv->FolderAdd(QStringLiteral("Shoes"), false));
      const auto hats = inv->FolderAdd(QStringLiteral("Hats"), false);
      ASSERT_TRUE(hats);
      ASSERT_TRUE(added(*inv, hats, QStringLiteral("Cap")));
    }
    if (killed) {
      killedChild([] {
        const auto inv = inventory();
        if (!inv) return false;
        // The window's deletions may run inside group work, where header writes wait.
        inv->StartGroupWork();
        // The deletion itself has to succeed; the kill comes after it, while the header that would
        // leave the folder out is still waiting for the end of the group.
        return inv->FolderDelete(inv->FolderByName(QStringLiteral("Shoes")));
      });
    } else {
      // The storage is named by the folder's number, which must be read while the inventory is
      // still loaded.
      const qint32 shoes = inventory()->FolderByName(QStringLiteral("Shoes"))->number();
      app().ResetUsrInvList();
      CSplitWriter w;
      w.init(file(), QStringLiteral("inv"));
      ASSERT_TRUE(w.OpenStorage(QStringLiteral("inv")));
      // Removes the storage alone. The header is not touched and goes on listing the folder.
      w.RemoveFolder(QString::number(shoes));
      w.CloseStorage();
    }
    const auto inv = inventory();
    ASSERT_TRUE(inv);
    EXPECT_FALSE(inv->FolderByName(QStringLiteral("Shoes")));
    // The cap must survive in Hats. The loop then adds one item to each folder still listed and
    // builds the expected line from the key it got.
    QStringList expected{QStringLiteral("InvItem0 f2 Cap")};
    for (const auto& f : inv->Folders()) {
      QString key;
      EXPECT_TRUE(added(*inv, f, QStringLiteral("New"), &key)) << f->Name().toStdString();
      expected << key + QLatin1Char(' ') + f->key() + QStringLiteral(" New");
    }
    expected.sort();
    const auto again = reload();
    // Reading back proves that the new items reached the file, and not only the list in memory.
    EXPECT_EQ(walk(*again), expected);
    EXPECT_FALSE(again->FolderByName(QStringLiteral("Shoes"))) << "the header no longer lists it";
    // A new folder never takes the number of the one that went.
    EXPECT_EQ(again->FolderAdd(QStringLiteral("Boots"), false)->key(), QStringLiteral("f3"));
    app().ResetUsrInvList();
    // The second case has to start from a fresh inventory, or its folders would get other numbers
    // than the ones expected.
    ASSERT_TRUE(QFile::remove(file()));
  }
}

// An item whose stream cannot be read is named to the seller with the file, and the
// file is copied aside before anything is written to it; the other items load.
TEST_F(UsrInvList, ItemsThatCannotBeReadAreNamedAndTheFileIsKeptAside) {
  struct Case {
    const char* name;
    QByteArray stream;  // what the stream of the damaged item holds
    bool record;        // written as a record of that text, else as raw bytes
  };
  const Case cases[] = {{"no XML", "<InvItem key=\"InvItem1\"><Title>Cap", true},
                        {"no record", "\x01\x02garbage bytes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const auto inv = inventory();
      // Hats is f1, the lamp is item 0 in f0, and cap and hat are items 1 and 2 in f1. The stream
      // to damage is therefore "1/1.xml".
      const auto hats = inv->FolderAdd(QStringLiteral("Hats"), false);
      ASSERT_TRUE(added(*inv, nullptr, QStringLiteral("Lamp")));
      ASSERT_TRUE(added(*inv, hats, QStringLiteral("Cap")));
      ASSERT_TRUE(added(*inv, hats, QStringLiteral("Hat")));
    }
    app().ResetUsrInvList();
    if (c.record) {
      CSplitWriter w;
      w.init(file(), QStringLiteral("inv"));
      ASSERT_TRUE(w.OpenStorage(QStringLiteral("inv")));
      // The split writer wraps the text in a proper record, so the damage shows only when the text
      // is parsed.
      ASSERT_TRUE(w.DoWrite(QStringLiteral("1.xml"), QString::fromUtf8(c.stream), QStringLiteral("1")));
      w.CloseStorage();
    } else {
      CompoundFile f;
      ASSERT_TRUE(f.open(file()));
      // Goes below the split writer and puts the bytes into the stream as they are, so that
      // reading the record itself fails.
      const CompoundStream stream = f.root().openStorage(QStringLiteral("1")).createStream(QStringLiteral("1.xml"), true);
      ASSERT_TRUE(stream.writeAll(c.stream));
      ASSERT_TRUE(f.close(CompoundFile::CloseMode::Commit));
    }
    // Taken after the damage and before the load; the copy set aside has to match this byte for
    // byte.
    const QByteArray damaged = test::fileBytes(file());
    const auto before = questions.entries().size();
    const auto inv = inventory();
    ASSERT_TRUE(inv);
    EXPECT_EQ(test::fileBytes(file() + QStringLiteral(".damaged")), damaged);
    // One question for the whole load. It names the file, the item with its folder and the place
    // of the copy, so the seller can tell what is lost and where the rest of it lies.
    ASSERT_EQ(questions.entries().size(), before + 1);
    const QString told = questions.entries().back().text;
    EXPECT_TRUE(told.contains(file())) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("InvItem1 in folder 'Hats'"))) << told.toStdString();
    EXPECT_TRUE(told.contains(file() + QStringLiteral(".damaged"))) << told.toStdString();
    EXPECT_EQ(walk(*inv), (QStringList{"InvItem0 f0 Lamp", "InvItem2 f1 Hat"}));
    // The damaged item's number is not handed out again.
    QString key;
    ASSERT_TRUE(added(*inv, nullptr, QStringLiteral("Clock"), &key));
    // Number 1 belongs to the item that could not be read. The next number stays above it, so the
    // key never comes to mean two different items.
    EXPECT_EQ(key, QStringLiteral("InvItem3"));
    app().ResetUsrInvList();
    // The file in use goes on without the damaged item: opened again, it tells nothing
    // and keeps no second copy.
    const auto again = inventory();
    ASSERT_TRUE(again);
    EXPECT_EQ(questions.entries().size(), before + 1);
    EXPECT_EQ(walk(*again), (QStringList{"InvItem0 f0 Lamp", "InvItem2 f1 Hat", "InvItem3 f0 Clock"}));
    // Lists every file whose name begins with inv, so a second copy under some other name would
    // show as well.
    EXPECT_EQ(QDir(app().cfg()->DataDir()).entryList({QStringLiteral("inv*")}, QDir::Files),
              (QStringList{QStringLiteral("inv.dat"), QStringLiteral("inv.dat.damaged")}));
    EXPECT_EQ(test::fileBytes(file() + QStringLiteral(".damaged")), damaged);
    app().ResetUsrInvList();
    ASSERT_TRUE(QFile::remove(file()));
    // The copy goes as well as the file, so the next case meets no copy left from this one.
    ASSERT_TRUE(QFile::remove(file() + QStringLiteral(".damaged")));
  }
}

// An inventory whose header cannot be read is refused and its file left exactly as
// it was, also where opening it mended its allocation table in memory.
TEST_F(UsrInvList, AFileWithAHeaderThatCannotBeReadIsRefusedUntouched) {
  struct Case {
    const char* name;
    QByteArray header;
    bool record;  // written as a record of that text, else as raw bytes
  };
  const Case cases[] = {{"no record", "\x07not a record", false}, {"no XML", "<InvList><NextKey>", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(added(*inventory(), nullptr, QStringLiteral("Lamp")));
    app().ResetUsrInvList();
    if (c.record) {
      CSplitWriter w;
      w.init(file(), QStringLiteral("inv"));
      ASSERT_TRUE(w.OpenStorage(QStringLiteral("inv")));
      // No folder is given, so this replaces the header stream at the top level of the file.
      ASSERT_TRUE(w.DoWrite(QStringLiteral("folders.xml"), QString::fromUtf8(c.header)));
      w.CloseStorage();
    } else {
      CompoundFile f;
      ASSERT_TRUE(f.open(file()));
      ASSERT_TRUE(f.root().createStream(QStringLiteral("folders.xml"), true).writeAll(c.header));
      ASSERT_TRUE(f.close(CompoundFile::CloseMode::Commit));
    }
    QString why;
    // Leaves a flaw in the allocation table that opening corrects in memory. If closing a refused
    // file wrote that correction back, the comparison of bytes below would fail.
    ASSERT_TRUE(test::unmarkFatSector(file(), &why)) << why.toStdString();
    const QByteArray before = test::fileBytes(file());
    EXPECT_FALSE(inventory());
    // The second request must not fall back to creating a new, empty inventory over the refused
    // file.
    EXPECT_FALSE(inventory()) << "asked again, the same";
    EXPECT_EQ(test::fileBytes(file()), before);
    // A refusal sets nothing aside either: inv.dat stays the only file of the inventory.
    EXPECT_EQ(QDir(app().cfg()->DataDir()).entryList({QStringLiteral("inv*")}, QDir::Files),
              QStringList{QStringLiteral("inv.dat")});
    ASSERT_TRUE(QFile::remove(file()));
  }
}

// The old layout keeps everything in one document, in a stream named inv.dat. Items may come
// before the list of folders, as InvItem3 does here, so the conversion cannot rely on their order.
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
  // The copy is compared with the bytes from before the load, so it must have been made before the
  // conversion changed the file.
  EXPECT_EQ(test::fileBytes(file() + QStringLiteral(".bck")), before) << "the old file is kept as it was";
  EXPECT_EQ(inv->NextKey(), 12);
  EXPECT_EQ(inv->FolderNextKey(), 2);
  // Folder number 0 is the default folder whatever the old file called it, so "Main" becomes
  // "Default".
  EXPECT_EQ(inv->DefaultFolder()->Name(), QStringLiteral("Default"));
  // InvItem7 has no folder key and goes to the default folder; InvItem3 stays with folder 1.
  EXPECT_EQ(walk(*inv), (QStringList{"InvItem11 f0 bowl", "InvItem3 f1 vase", "InvItem7 f0 no folder"}));
  EXPECT_EQ(inv->count(), 3);
  const QString header = stream(*inv, QStringLiteral("folders.xml"), QString());
  // The new header carries the running application's version in place of the old 90, and the next
  // number, 12, is taken over.
  EXPECT_TRUE(header.startsWith(QStringLiteral("<InvList key=\"\" appVersion=\"100\">\r\n<NextKey>12</NextKey>\r\n")))
      << header.toStdString();
}

// The second item's key has no number, and the number is what names an item's stream. Leaving the
// item out would lose it, so the whole conversion fails.
TEST_F(UsrInvList, AConversionThatCannotWriteEveryItemKeepsTheOldLayout) {
  const QString old = QStringLiteral(
      "<InvList key=\"\"><NextKey>2</NextKey><Folders><value key=\"Main\">0</value></Folders>"
      "<FolderNextKey>1</FolderNextKey><InvItem key=\"InvItem1\"><Title>ok</Title><FolderKey>f0</FolderKey></InvItem>"
      "<InvItem key=\"InvItem\"><Title>no number</Title><FolderKey>f0</FolderKey></InvItem></InvList>");
  QDir().mkpath(app().cfg()->DataDir());
  ASSERT_TRUE(test::writeDataStream(file(), QStringLiteral("inv"), QStringLiteral("inv.dat"), old));
  EXPECT_FALSE(inventory());
  // Starts as true, so that only the read itself can turn it to false.
  bool found = true;
  test::readDataStream(file(), QStringLiteral("inv"), QStringLiteral("folders.xml"), &found);
  EXPECT_FALSE(found) << "no header: the next load converts again";
  // The old document is still complete in its stream, so nothing is lost by the failed attempt.
  EXPECT_EQ(test::readDataStream(file(), QStringLiteral("inv"), QStringLiteral("inv.dat")), old);
}

// The importer is handed the header as a document, adds folders and items to it and asks for it to
// be saved. The test plays the importer's part.
TEST_F(UsrInvList, TheImportWizardsDocumentIsWrittenAndAnEmptyOneIsAFailure) {
  std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  // One item exists already, so the test also shows that an import adds to the inventory and does
  // not replace it.
  ItemLease kept(add(*inv, nullptr, QStringLiteral("kept")));
  kept.release();
  std::shared_ptr<pugi::xml_document> doc = inv->GetXML();
  ASSERT_TRUE(doc);
  pugi::xml_node top = doc->document_element();
  // The importer has to raise the counters itself. It brings items 1 and 2 and folder 1, so the
  // next numbers are 3 and 2.
  top.child("NextKey").text().set("3");
  // A folder is stored with its name in the key attribute and its number as the text.
  pugi::xml_node glass = top.child("Folders").append_child("value");
  glass.append_attribute("key").set_value("Glass");
  glass.text().set("1");
  top.child("FolderNextKey").text().set("2");
  for (const char* xml : {"<InvItem key=\"InvItem1\"><Title>imported</Title><FolderKey>f1</FolderKey></InvItem>",
                          "<InvItem key=\"InvItem2\"><Title>also</Title><FolderKey>f0</FolderKey></InvItem>"}) {
    pugi::xml_document item;
    ASSERT_TRUE(item.load_string(xml));
    // Items are appended to the same top element as the header's entries; saving has to sort them
    // out into streams of their own.
    top.append_copy(item.document_element());
  }
  EXPECT_TRUE(inv->SaveFromImporter());
  EXPECT_EQ(inv->NextKey(), 3) << "the list follows the header it wrote";
  // An item made after the import must get number 3. If the list still counted from before, it
  // would take the key of an imported item.
  ItemLease next(inv->NewItem(nullptr));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->key(), QStringLiteral("InvItem3"));
  next.release();
  inv = reload();
  ASSERT_TRUE(inv);
  EXPECT_EQ(walk(*inv), (QStringList{"InvItem0 f0 kept", "InvItem1 f1 imported", "InvItem2 f0 also"}));

  doc = inv->GetXML();
  ASSERT_TRUE(doc);
  // Without the next folder number the header is incomplete, and saving it has to fail instead of
  // writing it.
  doc->document_element().remove_child("FolderNextKey");
  EXPECT_FALSE(inv->SaveFromImporter()) << "nothing was written";
  // The failed attempt used the document up, so a second call has nothing to save and fails as
  // well, until GetXML is called again.
  EXPECT_FALSE(inv->SaveFromImporter()) << "no document";
}

// Checks a single item that is never committed: its computed cost, the checks on its prices, the
// paste from a batch item and the fields it shows through the source interface.
TEST_F(UsrInvList, ItemChecksCostsAndPastes) {
  const std::shared_ptr<CUsrInvList> inv = inventory();
  ASSERT_TRUE(inv);
  ItemLease held(inv->NewItem(nullptr));
  auto item = std::dynamic_pointer_cast<CUsrInvItem>(held.ref());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->ProfileKey()->text(), QStringLiteral("ProfileItem0"));
  EXPECT_EQ(item->Fields().size(), 34u);
  QStringList invalid;
  // Collects "field: message" for each refused value, so a test sees both which field was blamed
  // and why.
  item->setOnFieldInvalid([&](IDatField* f, const QString& m) { invalid << f->key() + QStringLiteral(": ") + m; });
  ASSERT_TRUE(item->AvgCost()->setValue(Money{25000}));
  ASSERT_TRUE(item->QtyNow()->setValue(4));
  // The total is worked out from the average cost and the quantity: 25000 * 4 = 100000. With a
  // quantity of 0 it goes back to zero rather than keeping the last total.
  EXPECT_EQ(item->TotalCost()->CurrencyValue(), Money{100000});
  ASSERT_TRUE(item->QtyNow()->setValue(0));
  EXPECT_EQ(item->TotalCost()->CurrencyValue(), Money{});

  // Blanks alone do not count as a title, and the refusal comes at once from setValue, without
  // waiting for Validate.
  EXPECT_FALSE(item->title()->setValue(QStringLiteral("   ")));
  EXPECT_EQ(invalid.back(), QStringLiteral("Title: Title must be set"));
  ASSERT_TRUE(item->title()->setValue(QStringLiteral("lamp")));
  struct Case {
    // Each row sets the three prices and names the one message expected, if any. A price of 0
    // counts as not set and is left out of the comparison.
    const char *start, *reserve, *buy, *message;
  } cases[] = {
      {"10", "10", "0", "StartBid: Reserve price must be greater than starting bid"},
      {"10", "0", "10", ""},
      {"10", "0", "5", "StartBid: Instant buy must be greater than, or equal to, starting bid"},
      {"10", "20", "15", "PriceReserve: Instant buy must be greater than, or equal to, reserve price"},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so the joined text below holds just the messages of this row, and a
    // second message would make it differ.
    invalid.clear();
    ASSERT_TRUE(item->StartBid()->setValue(QString::fromLatin1(c.start)));
    ASSERT_TRUE(item->PriceReserve()->setValue(QString::fromLatin1(c.reserve)));
    ASSERT_TRUE(item->PriceBuy()->setValue(QString::fromLatin1(c.buy)));
    const bool ok = item->Validate();
    // An empty message text marks the row that has to pass. There the instant buy price equals the
    // starting bid, which is allowed, while an equal reserve price is not.
    EXPECT_EQ(ok, *c.message == 0) << c.start << " " << c.reserve << " " << c.buy;
    EXPECT_EQ(invalid.join(QLatin1Char('|')), QString::fromLatin1(c.message));
  }

  CUsrBatchItem batch;
  // Set as a raw value, the title can be longer than an inventory item takes; the paste cuts its
  // 60 characters to 55.
  batch.title()->SetRawValue(QString(60, QLatin1Char('t')));
  // With no custom carrier given, the paste takes the carrier of the first shipping service and
  // leaves the item's own custom carrier empty.
  batch.custom_shipping_carrier()->SetRawValue(QString());
  batch.shipping_1_carrier()->SetRawValue(QStringLiteral("UPS"));
  item->PasteBatchItem(batch);
  EXPECT_EQ(item->title()->text(), QString(55, QLatin1Char('t')));
  EXPECT_EQ(item->Carrier1()->text(), QStringLiteral("UPS"));
  EXPECT_EQ(item->CarrierCustom()->text(), QString());
  // The batch item reads the inventory item through its source interface.
  const IInvItemSource& source = *item;
  // Compares pointers, not texts: the interface hands out the item's own fields, so a batch item
  // reads their current values.
  EXPECT_EQ(source.title(), item->title());
  EXPECT_EQ(source.ShipOption(), item->ShippingCustom());
  EXPECT_EQ(source.AmountCustom1(), item->AmountCustom1());
}

}  // namespace
