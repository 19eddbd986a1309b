// The inventory manager driven as a seller sees it on the offscreen platform: the
// folders and their commands, the bounded pool of tables, the item commands, copy
// and paste, the drags between folders and from batches, and closing.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "BatchTestSites.h"
#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/ClipboardFormats.h"
#include "app/KyGlobals.h"
#include "controls/CtlTable.h"
#include "controls/ListTableModel.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/ItemLease.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/storage/CSplitWriter.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvItemFolder.h"
#include "listings/CUsrInvList.h"
#include "shell/CTransferData.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "windows/InvManagerTexts.h"
#include "windows/frmInvManager.h"

using namespace ky;

namespace {

using T = InvManagerTexts;

// The seller's answers to the window's questions, and what was asked.
struct Answers {
  Answers() {
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon, ShellMessages::Answer) {
      asked << title + QStringLiteral(": ") + text;
      return answer;
    });
  }
  ~Answers() { ShellMessages::setHandler({}); }
  bool askedAbout(const QString& text) const {
    for (const QString& a : asked)
      if (a.contains(text)) return true;
    return false;
  }
  QStringList asked;
  ShellMessages::Answer answer = ShellMessages::Answer::Yes;
};

// The tests' roots lie in memory where the system has such a folder: what they check
// is which writes are made, and the disk's flushes of hundreds of item writes would
// only make them slow.
struct RootsInMemory {
  RootsInMemory() : saved(qgetenv("TMPDIR")) {
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) qputenv("TMPDIR", "/dev/shm");
  }
  void restore() const {
    if (saved.isEmpty())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", saved);
  }
  QByteArray saved;
};

class InvWindow : public ::testing::Test, protected RootsInMemory {
 protected:
  InvWindow() { restore(); }

  void SetUp() override {
    ASSERT_TRUE(test::startBatchTestApp(root.path()));
    main = std::make_unique<frmMainMDI>(KyGlobals::KyApp().cfg());
    frmInvManager::InstallServices(*main);
    // The item editor: a plain window that keeps its item until the test commits it.
    frmInvManager::setEditorOpener([this](frmInvManager&, const std::shared_ptr<CUsrInvItem>& item, bool newItem) {
      ++opened;
      auto* editor = new QWidget;
      editor->setObjectName(QStringLiteral("frmInvItemEdit"));
      editors.emplace_back(editor, item, newItem);
      return editor;
    });
    frmInvManager::setDragRunner([](QDrag&, Qt::DropActions) { return Qt::IgnoreAction; });
  }
  void TearDown() override {
    frmInvManager::setEditorOpener({});
    frmInvManager::setFolderStorage({});
    frmInvManager::setDragRunner({});
    for (auto& e : editors) closeEditor(e);
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KyGlobals::KyAppCleanup();
  }

  struct Editor {
    Editor(QWidget* w, std::shared_ptr<CUsrInvItem> i, bool n) : window(w), item(std::move(i)), newItem(n) {}
    QPointer<QWidget> window;
    std::shared_ptr<CUsrInvItem> item;
    bool newItem;
  };
  // The editor goes, and hands its item back.
  void closeEditor(Editor& e) {
    if (e.window && main) main->registry().CloseFormInvItemEdit(e.window, FormRegistry::RegistryKey(FormRegistry::kInvItemEdit, e.item.get()));
    delete e.window.data();
    if (e.item) Utilities::ReleaseItem(std::exchange(e.item, nullptr));
  }

  static std::shared_ptr<CUsrInvList> inv() {
    return KyGlobals::KyApp().memberAs<CUsrInvList>(AppMember::UsrInvList);
  }
  // n items of a folder, titled prefix + number, written with one header write.
  static void addItems(const std::shared_ptr<CUsrInvItemFolder>& folder, int n, const QString& prefix) {
    auto list = inv();
    list->StartGroupWork();
    for (int i = 1; i <= n; ++i) {
      std::shared_ptr<CUsrInvItem> item = list->NewItem(folder);
      ASSERT_TRUE(item);
      item->title()->SetRawValue(prefix + QString::number(i));
      item->SKU()->SetRawValue(QStringLiteral("SKU-") + QString::number(i));
      item->QtyNow()->SetRawValue(Variant(i));
      item->CommitAdd();
      Utilities::ReleaseItem(item);
    }
    list->EndGroupWork();
  }
  std::shared_ptr<CUsrInvItemFolder> folder(const QString& name) {
    auto f = inv()->FolderByName(name);
    return f ? f : inv()->FolderAdd(name, true);
  }
  static int number(const std::shared_ptr<CUsrInvItemFolder>& f) { return Utilities::TrailingNumber(f->key()); }

  frmInvManager* open() {
    main->ShowInventoryManager();
    auto* w = qobject_cast<frmInvManager*>(main->registry().FormOf(FormRegistry::kInvManager));
    if (w) w->resize(900, 500);
    return w;
  }
  // A click on the folder's row, as the seller chooses a folder.
  static void click(frmInvManager& w, const std::shared_ptr<CUsrInvItemFolder>& f) {
    QTreeWidgetItem* row = w.folderRow(number(f));
    ASSERT_TRUE(row) << f->Name().toStdString();
    QTreeWidget* list = w.folderList();
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    ASSERT_EQ(w.currentFolderNumber(), number(f));
  }
  // The titles a table shows, in its order.
  static QStringList titles(const CtlTable* table) {
    QStringList out;
    if (!table) return {QStringLiteral("<no table>")};
    for (int r = 0; r < table->NumRows(); ++r) out << table->model()->cell(r, 1);
    return out;
  }
  static QStringList folderNames(frmInvManager& w) {
    QStringList out;
    for (int i = 0; i < w.folderList()->topLevelItemCount(); ++i) out << w.folderList()->topLevelItem(i)->text(0);
    return out;
  }
  // The items a folder holds in the file, by title, read afresh.
  static QStringList stored(const std::shared_ptr<CUsrInvItemFolder>& f) {
    QStringList out;
    for (DatItemRef i = f->GetFirst(IAllocItem::kTNOPRESERVE); i; i = f->GetNext(IAllocItem::kTNOPRESERVE))
      out << std::dynamic_pointer_cast<CUsrInvItem>(i)->title()->text();
    out.sort();
    return out;
  }
  // The drag the seller starts from the current table's selection, dropped on a folder row.
  static qint32 dragRowsTo(frmInvManager& w, const std::shared_ptr<CUsrInvItemFolder>& target) {
    QMimeData data;
    qint32 allowed = 0;
    w.StartDrag(&data, &allowed);
    EXPECT_EQ(allowed, TableEvents::kEffectCopy | TableEvents::kEffectMove);
    const QObject* source = w.currentTable()->list();
    if (w.FolderDragOver(source, &data, true) != TableEvents::kEffectMove) return -1;
    return w.FolderDrop(source, &data, QStringLiteral("folder") + target->key());
  }
  static void selectAll(CtlTable* t) {
    std::vector<int> rows;
    for (int r = 0; r < t->NumRows(); ++r) rows.push_back(r);
    t->SetSelectedRows(rows);
  }

  test::TestRoot root;  // made while the roots go into memory
  test::RecordedQuestions coreQuestions;
  Answers answers;
  std::unique_ptr<frmMainMDI> main;
  std::vector<Editor> editors;
  int opened = 0;
};

TEST_F(InvWindow, OpensWithTheFoldersSortedAndTheSavedFolderSelected) {
  const auto shoes = folder(QStringLiteral("Shoes"));
  const auto apples = folder(QStringLiteral("apples"));
  addItems(shoes, 3, QStringLiteral("Shoe "));
  KyGlobals::KyApp().cfg()->setInvFolderSel(shoes->key());
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Inventory Manager"));
  // The default folder heads the list; the others follow by name.
  EXPECT_EQ(folderNames(*w), (QStringList{"Default", "apples", "Shoes"}));
  EXPECT_EQ(w->currentFolderNumber(), number(shoes));
  EXPECT_EQ(titles(w->currentTable()), (QStringList{"Shoe 1", "Shoe 2", "Shoe 3"}));
  CtlTable* t = w->currentTable();
  EXPECT_EQ(t->NumCols(), 9);
  EXPECT_EQ(t->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("SKU"));
  EXPECT_EQ(t->model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Profile"));
  EXPECT_EQ(t->model()->cell(1, 2), QStringLiteral("2"));
  EXPECT_EQ(t->model()->cell(1, 6), Utilities::LongSortKey(2));
  EXPECT_FALSE(t->model()->cell(1, 5).isEmpty()) << "the profile's name";
  EXPECT_FALSE(w->editButton()->isEnabled());
  EXPECT_FALSE(w->deleteButton()->isEnabled());
  EXPECT_TRUE(main->command(QStringLiteral("mnuFoldersDelete"))->isEnabled());
  click(*w, apples);
  EXPECT_EQ(KyGlobals::KyApp().cfg()->InvFolderSel(), apples->key());
  // The default folder can be neither renamed nor deleted, by button, menu or key.
  click(*w, inv()->DefaultFolder());
  EXPECT_FALSE(main->command(QStringLiteral("mnuFoldersDelete"))->isEnabled());
  EXPECT_FALSE(main->command(QStringLiteral("mnuFoldersRename"))->isEnabled());
  w->cmdRenameFolder_click();
  w->cmdDeleteFolder_click();
  QTest::keyClick(w->folderList(), Qt::Key_Delete);
  EXPECT_EQ(answers.asked, (QStringList{"QdPro: The default folder can not be renamed",
                                        "QdPro: The default folder can not be deleted",
                                        "QdPro: The default folder 'Default' can not be deleted."}));
  EXPECT_EQ(inv()->Folders().size(), 3u);
  // Closed and opened again, the window shows the folder chosen last.
  main->registry().FormOf(FormRegistry::kInvManager)->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(main->registry().Contains(FormRegistry::kInvManager));
  w = open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->currentFolderNumber(), 0);
}

TEST_F(InvWindow, ThePoolReusesTheTableUsedLongestAgoAndFreesItsFolderOnce) {
  KyGlobals::KyApp().cfg()->setCfgValue(QStringLiteral("general"), QStringLiteral("MaxGridCount"), QStringLiteral("3"));
  std::vector<std::shared_ptr<CUsrInvItemFolder>> f{inv()->DefaultFolder()};
  for (int i = 1; i <= 6; ++i) {
    f.push_back(folder(QStringLiteral("Folder %1").arg(i)));
    addItems(f.back(), 2, QStringLiteral("F%1 item ").arg(i));
  }
  addItems(f[0], 1, QStringLiteral("Default item "));
  QStringList freed;
  frmInvManager::setFolderStorage({[&](CSplitWriter& writer, const QString& fld) {
                                     freed << fld;
                                     return writer.FreeFolder(fld);
                                   },
                                   {}});
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->pool().bound(), 5) << "a bound below 5 counts as 5";
  for (int i = 1; i <= 4; ++i) click(*w, f[i]);
  EXPECT_EQ(w->tables().size(), 5u);
  EXPECT_TRUE(freed.isEmpty());
  // Full: the default folder's table (element 0) was used longest ago.
  CtlTable* first = w->tableOfFolder(0);
  ASSERT_EQ(first, w->tables()[0]);
  click(*w, f[5]);
  EXPECT_EQ(freed, (QStringList{"0"}));
  EXPECT_EQ(w->tables().size(), 5u);
  EXPECT_EQ(w->tableOfFolder(0), nullptr);
  EXPECT_EQ(w->currentTable(), first);
  EXPECT_EQ(titles(first), (QStringList{"F5 item 1", "F5 item 2"}));
  // Folder 1 used again, so folder 2's table is the oldest now.
  CtlTable* second = w->tableOfFolder(number(f[2]));
  click(*w, f[1]);
  click(*w, f[6]);
  EXPECT_EQ(freed, (QStringList{"0", QString::number(number(f[2]))}));
  EXPECT_EQ(w->currentTable(), second);
  EXPECT_EQ(titles(second), (QStringList{"F6 item 1", "F6 item 2"}));
  // Only the current folder's table is seen.
  for (CtlTable* t : w->tables()) EXPECT_EQ(t->isVisibleTo(w), t == second);
  // A folder that lost its table is read again from the file.
  click(*w, f[0]);
  EXPECT_EQ(titles(w->currentTable()), (QStringList{"Default item 1"}));
  EXPECT_EQ(freed.size(), 3);
}

TEST_F(InvWindow, FolderCommitErrorsAreShownToTheSeller) {
  KyGlobals::KyApp().cfg()->setCfgValue(QStringLiteral("general"), QStringLiteral("MaxGridCount"), QStringLiteral("5"));
  std::vector<std::shared_ptr<CUsrInvItemFolder>> f{inv()->DefaultFolder()};
  for (int i = 1; i <= 5; ++i) f.push_back(folder(QStringLiteral("Folder %1").arg(i)));
  frmInvManager::setFolderStorage({[](CSplitWriter&, const QString&) { return false; },
                                   [](CSplitWriter&) { return false; }});
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  for (int i = 1; i <= 4; ++i) click(*w, f[i]);
  EXPECT_TRUE(answers.asked.isEmpty());
  click(*w, f[5]);
  ASSERT_EQ(answers.asked.size(), 1);
  EXPECT_TRUE(answers.askedAbout(QStringLiteral("The inventory folder 'Default' could not be saved to '") +
                                 inv()->filePath()));
  answers.asked.clear();
  w->cmdAddFolder_click();
  EXPECT_TRUE(answers.askedAbout(QStringLiteral("The inventory folders could not be saved")));
}

TEST_F(InvWindow, NewFolderNamesSkipNamesInAnyCaseAndRenamesKeepTheDefaultFirst) {
  folder(QStringLiteral("new folder 1"));
  folder(QStringLiteral("NEW FOLDER 3"));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->NewFolderName(), QStringLiteral("New Folder 2"));
  QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("cmdAddFolder")), Qt::LeftButton);
  const auto added = inv()->FolderByName(QStringLiteral("New Folder 2"));
  ASSERT_TRUE(added);
  EXPECT_EQ(w->currentFolderNumber(), number(added));
  EXPECT_EQ(titles(w->currentTable()), QStringList{});
  // Its name is open for typing: "Aardvark" and Enter rename it.
  auto* edit = w->folderList()->findChild<QLineEdit*>();
  ASSERT_TRUE(edit) << "the new folder's name is not being edited";
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("Aardvark"));
  QTest::keyClick(edit, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(added->Name(), QStringLiteral("Aardvark"));
  EXPECT_EQ(folderNames(*w), (QStringList{"Default", "Aardvark", "new folder 1", "NEW FOLDER 3"}));
  EXPECT_EQ(w->NewFolderName(), QStringLiteral("New Folder 2"));
  // A name another folder has: the core says so and the old name stays.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  w->cmdRenameFolder_click();
  edit = w->folderList()->findChild<QLineEdit*>();
  ASSERT_TRUE(edit);
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("NEW FOLDER 3"));
  QTest::keyClick(edit, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(added->Name(), QStringLiteral("Aardvark"));
  EXPECT_EQ(folderNames(*w), (QStringList{"Default", "Aardvark", "new folder 1", "NEW FOLDER 3"}));
  EXPECT_EQ(coreQuestions.texts(), (QStringList{"Folder 'NEW FOLDER 3' already exists.\r\nPlease choose another name."}));
}

TEST_F(InvWindow, DeletingAFolderThatHoldsItemsNeedsTheSellersWord) {
  const auto full = folder(QStringLiteral("Full"));
  const auto empty = folder(QStringLiteral("Empty"));
  addItems(full, 2, QStringLiteral("Kept "));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, full);
  answers.answer = ShellMessages::Answer::No;
  w->cmdDeleteFolder_click();
  EXPECT_TRUE(answers.askedAbout(T::DeleteWithItems(QStringLiteral("Full"), 2)));
  EXPECT_EQ(stored(full), (QStringList{"Kept 1", "Kept 2"}));
  EXPECT_EQ(inv()->Folders().size(), 3u);
  // An item open in its editor keeps the folder too.
  w->currentTable()->SetSelectedRows({0});
  w->EditSelected();
  ASSERT_EQ(editors.size(), 1u);
  answers.answer = ShellMessages::Answer::Yes;
  answers.asked.clear();
  w->cmdDeleteFolder_click();
  EXPECT_TRUE(answers.askedAbout(T::ItemOpen()));
  EXPECT_EQ(stored(full), (QStringList{"Kept 1", "Kept 2"}));
  closeEditor(editors.front());
  // With the seller's Yes the items and the folder go.
  w->cmdDeleteFolder_click();
  EXPECT_EQ(inv()->FolderByName(QStringLiteral("Full")), nullptr);
  EXPECT_EQ(folderNames(*w), (QStringList{"Default", "Empty"}));
  EXPECT_EQ(inv()->count(), 0);
  // An empty folder: the question, and No keeps it.
  click(*w, empty);
  answers.answer = ShellMessages::Answer::No;
  answers.asked.clear();
  QTest::keyClick(w->folderList(), Qt::Key_Delete);
  EXPECT_EQ(answers.asked, (QStringList{"Delete Inventory Folder?: Are you sure you want to delete the folder \"Empty\"?"}));
  EXPECT_TRUE(inv()->FolderByName(QStringLiteral("Empty")));
  answers.answer = ShellMessages::Answer::Yes;
  QTest::keyClick(w->folderList(), Qt::Key_Delete);
  EXPECT_EQ(inv()->FolderByName(QStringLiteral("Empty")), nullptr);
  EXPECT_EQ(folderNames(*w), (QStringList{"Default"}));
  EXPECT_EQ(w->currentFolderNumber(), 0);
}

TEST_F(InvWindow, ANewItemCommittedAfterAFolderSwitchShowsInItsOwnFolderOnly) {
  const auto a = folder(QStringLiteral("A"));
  const auto b = folder(QStringLiteral("B"));
  addItems(b, 1, QStringLiteral("B item "));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, a);
  QTest::mouseClick(w->newButton(), Qt::LeftButton);
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_TRUE(editors[0].newItem);
  EXPECT_EQ(editors[0].item->folderKey()->text(), a->key());
  EXPECT_TRUE(main->registry().GetFormInvItemEdit(editors[0].item.get(), false));
  click(*w, b);
  editors[0].item->title()->SetRawValue(QStringLiteral("Made in A"));
  editors[0].item->CommitAdd();
  EXPECT_EQ(titles(w->currentTable()), (QStringList{"B item 1"}));
  EXPECT_EQ(titles(w->tableOfFolder(number(a))), (QStringList{"Made in A"}));
  EXPECT_EQ(stored(a), (QStringList{"Made in A"}));
  // Saving a change rewrites the row in its folder's table.
  editors[0].item->title()->SetRawValue(QStringLiteral("Changed in A"));
  editors[0].item->CommitModify();
  EXPECT_EQ(titles(w->tableOfFolder(number(a))), (QStringList{"Changed in A"}));
  // A second request for an open item brings its editor forward.
  click(*w, a);
  QTest::mouseDClick(w->currentTable()->list()->viewport(), Qt::LeftButton, {},
                     w->currentTable()->list()->visualRect(w->currentTable()->model()->index(0, 0)).center());
  EXPECT_EQ(opened, 1);
  // Closing is refused while an editor is open.
  EXPECT_FALSE(w->parentWidget()->close());
  EXPECT_TRUE(answers.askedAbout(T::ItemsOpenOnClose()));
  EXPECT_TRUE(main->registry().Contains(FormRegistry::kInvManager));
}

TEST_F(InvWindow, DeleteIsRefusedWhileASelectedItemIsOpenAndThenDeletesTheRows) {
  const auto a = folder(QStringLiteral("A"));
  addItems(a, 3, QStringLiteral("Item "));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, a);
  CtlTable* t = w->currentTable();
  t->SetSelectedRows({0});
  QTest::mouseClick(w->editButton(), Qt::LeftButton);
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_FALSE(editors[0].newItem);
  t->SetSelectedRows({0, 2});
  EXPECT_TRUE(w->deleteButton()->isEnabled());
  EXPECT_FALSE(w->editButton()->isEnabled());
  QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
  EXPECT_EQ(answers.asked, (QStringList{"QdPro: Item is open for editing.  Cannot delete."}));
  EXPECT_EQ(stored(a).size(), 3);
  closeEditor(editors[0]);
  answers.asked.clear();
  QSignalSpy headers(inv().get(), &CUsrInvList::HeaderWritten);
  QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
  EXPECT_TRUE(answers.asked.isEmpty()) << "no question before deleting items";
  EXPECT_EQ(titles(t), (QStringList{"Item 2"}));
  EXPECT_EQ(stored(a), (QStringList{"Item 2"}));
  EXPECT_LE(headers.count(), 1);
}

TEST_F(InvWindow, CopyAndPasteTwiceMakesTwoNewItemsPerCopiedItem) {
  const auto a = folder(QStringLiteral("A"));
  const auto b = folder(QStringLiteral("B"));
  addItems(a, 2, QStringLiteral("Lamp "));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, a);
  QString object;
  qint32 bits = -1;
  w->GetMenuInfo(main->editTransfer(), object, bits);
  EXPECT_EQ(object, QStringLiteral("Inventory Item"));
  EXPECT_EQ(bits, 0);
  w->currentTable()->SetSelectedRows({1});
  main->editTransfer().HardClear();
  w->EditMenuCopy(main->editTransfer());
  w->GetMenuInfo(main->editTransfer(), object, bits);
  EXPECT_EQ(bits, IForm::kMenuCut | IForm::kMenuCopy | IForm::kMenuDelete | IForm::kMenuPaste);
  click(*w, b);
  QSignalSpy headers(inv().get(), &CUsrInvList::HeaderWritten);
  w->EditMenuPaste(main->editTransfer());
  w->EditMenuPaste(main->editTransfer());
  EXPECT_EQ(headers.count(), 2) << "one header write per paste";
  EXPECT_EQ(titles(w->currentTable()), (QStringList{"Lamp 2", "Lamp 2"}));
  EXPECT_EQ(stored(b), (QStringList{"Lamp 2", "Lamp 2"}));
  EXPECT_EQ(stored(a), (QStringList{"Lamp 1", "Lamp 2"}));
  const CtlTable* t = w->currentTable();
  EXPECT_NE(t->model()->rowKey(0), t->model()->rowKey(1));
  main->editTransfer().HardClear();
}

TEST_F(InvWindow, AMoveOf500ItemsWritesTheIndexOnce) {
  const auto a = folder(QStringLiteral("A"));
  const auto b = folder(QStringLiteral("B"));
  addItems(a, 500, QStringLiteral("Bulk "));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, a);
  ASSERT_EQ(w->currentTable()->NumRows(), 500);
  selectAll(w->currentTable());
  QSignalSpy headers(inv().get(), &CUsrInvList::HeaderWritten);
  EXPECT_EQ(dragRowsTo(*w, b), TableEvents::kEffectMove);
  EXPECT_EQ(headers.count(), 1);
  EXPECT_EQ(w->currentTable()->NumRows(), 0);
  ASSERT_TRUE(w->tableOfFolder(number(b)));
  EXPECT_EQ(w->tableOfFolder(number(b))->NumRows(), 500);
  EXPECT_EQ(stored(a).size(), 0);
  EXPECT_EQ(stored(b).size(), 500);
  EXPECT_EQ(main->dragData().dataTypeHeld(), CTransferData::kNothing) << "the drop ends the drag";
}

TEST_F(InvWindow, RowsDraggedOntoTheirOwnFolderStayAndForeignDragsAreRefused) {
  const auto a = folder(QStringLiteral("A"));
  addItems(a, 3, QStringLiteral("Stay "));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, a);
  w->currentTable()->SetSelectedRows({0, 1});
  QMimeData data;
  qint32 allowed = 0;
  w->StartDrag(&data, &allowed);
  // The drag the batch windows take: the folder's name under the inventory row format,
  // one row text per selected row, each naming its item.
  const QString mime = ClipboardFormats::mimeTypeForName(QStringLiteral("KyOleFormatInvItemProxy"));
  QString text;
  quint32 token = 0;
  Utilities::ReadDragPayload(data.data(mime), text, token);
  EXPECT_EQ(text, QStringLiteral("A"));
  EXPECT_EQ(token, Utilities::DragToken());
  CTransferData& drag = main->dragData();
  ASSERT_EQ(drag.dataTypeHeld(), CTransferData::kInvItemProxies);
  ASSERT_EQ(drag.DataArr()->count(), 2);
  QStringList named;
  for (int i = 0; i < 2; ++i) {
    ItemLease item(Utilities::ProxyToItem(drag.DataArr()->item(i).toString(), 7, IAllocItem::kTLOCKED));
    ASSERT_TRUE(item);
    named << std::dynamic_pointer_cast<CUsrInvItem>(item.ref())->title()->text();
  }
  EXPECT_EQ(named, (QStringList{"Stay 1", "Stay 2"}));
  // Without a source in this program, or with the left button up, the folder list refuses.
  EXPECT_EQ(w->FolderDragOver(nullptr, &data, true), TableEvents::kEffectNone);
  EXPECT_EQ(w->FolderDragOver(w->currentTable()->list(), &data, false), TableEvents::kEffectNone);
  QSignalSpy headers(inv().get(), &CUsrInvList::HeaderWritten);
  EXPECT_EQ(w->FolderDrop(w->currentTable()->list(), &data, QStringLiteral("folder") + a->key()),
            TableEvents::kEffectMove);
  EXPECT_EQ(headers.count(), 0);
  EXPECT_EQ(titles(w->currentTable()), (QStringList{"Stay 1", "Stay 2", "Stay 3"}));
  EXPECT_EQ(stored(a).size(), 3);
}

TEST_F(InvWindow, BatchRowsDroppedOnAnotherFolderBecomeItsItems) {
  const auto a = folder(QStringLiteral("A"));
  const auto b = folder(QStringLiteral("B"));
  addItems(a, 1, QStringLiteral("Old "));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, a);
  // Two listings of a batch window, as its drag carries them.
  CTransferData& drag = main->dragData();
  std::vector<std::shared_ptr<CUsrBatchItem>> listings;
  for (const char* title : {"Batch lamp", "Batch vase"}) {
    listings.push_back(test::validBatchItem(QStringLiteral("ebay")));
    listings.back()->title()->SetRawValue(QString::fromLatin1(title));
    drag.DataArr()->Add(Variant(std::static_pointer_cast<KyObject>(listings.back())));
  }
  ASSERT_EQ(drag.dataTypeHeld(), CTransferData::kBatchItems);
  const std::unique_ptr<QMimeData> data(
      Utilities::MakeInternalDragData(QStringLiteral("KyOleFormatBatchItem"), QStringLiteral("Spring sale")));
  EXPECT_EQ(w->FolderDragOver(w, data.get(), true), TableEvents::kEffectCopy);
  QSignalSpy headers(inv().get(), &CUsrInvList::HeaderWritten);
  EXPECT_EQ(w->FolderDrop(w, data.get(), QStringLiteral("folder") + b->key()), TableEvents::kEffectCopy);
  EXPECT_EQ(headers.count(), 1);
  EXPECT_EQ(stored(b), (QStringList{"Batch lamp", "Batch vase"}));
  EXPECT_EQ(titles(w->currentTable()), (QStringList{"Old 1"}));
  EXPECT_EQ(titles(w->tableOfFolder(number(b))), (QStringList{"Batch lamp", "Batch vase"}));
  // Pasted from the Edit menu, batch listings join the current folder.
  for (const auto& l : listings) main->editTransfer().DataArr()->Add(Variant(std::static_pointer_cast<KyObject>(l)));
  w->EditMenuPaste(main->editTransfer());
  EXPECT_EQ(stored(a), (QStringList{"Batch lamp", "Batch vase", "Old 1"}));
  main->editTransfer().Clear();
}

// The window with three folders under a virtual X server, for a person to look at.
TEST_F(InvWindow, Screenshot) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "taken under Xvfb";
  const auto lamps = folder(QStringLiteral("Lamps"));
  folder(QStringLiteral("Vases"));
  addItems(lamps, 12, QStringLiteral("Brass lamp no. "));
  main->resize(1100, 720);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, lamps);
  w->currentTable()->SetSelectedRows({2});
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_TRUE(sub);
  sub->resize(1000, 520);
  QTest::qWait(200);
  const QImage shot = sub->grab().toImage();
  int differing = 0;
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7) differing += shot.pixel(x, y) != shot.pixel(0, 0);
  EXPECT_GT(differing, 50);
  const QString dir = QStringLiteral(JDPRO_BINARY_DIR) + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + QStringLiteral("/frmInvManager-three-folders.png")));
}

}  // namespace
