// The inventory manager driven as a seller sees it on the offscreen platform: the
// folders and their commands, the bounded pool of tables, the item commands, copy
// and paste, the drags between folders and from batches, and closing; then the
// item editor it opens: captions and labels, the override rows, the profile, the
// preview per site.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <functional>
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
#include "windows/frmInvItemEdit.h"
#include "windows/frmNotifier.h"
#include "windows/CFormNotifier.h"
#include "controls/CtlCatChooser.h"
#include "controls/ctlShipping.h"
#include "app/AppMembers.h"
#include "app/IListingTemplate.h"
#include "app/IListingTemplateList.h"
#include "app/UserDataFile.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"
#include "shell/IHtmlView.h"
#include "WhenShown.h"
#include "ShellAnswers.h"
#include "TestPaths.h"

using namespace ky;

namespace {

using T = InvManagerTexts;

using Answers = ky::test::ShellAnswers;

// The tests' roots lie in memory where the system has such a folder: what they check
// is which writes are made, and the disk's flushes of hundreds of item writes would
// only make them slow.
struct RootsInMemory {
  // The old value is read in the initialiser list, before the body overwrites the variable, so
  // restore() has something to put back.
  RootsInMemory() : saved(qgetenv("TMPDIR")) {
    // Where /dev/shm is missing or not writable, TMPDIR stays as it is and the roots go to the
    // usual temporary folder.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) qputenv("TMPDIR", "/dev/shm");
  }
  // qgetenv gives an empty array for a variable that was not set, so an empty saved value unsets
  // TMPDIR again. A variable that was set but empty also ends up unset.
  void restore() const {
    if (saved.isEmpty())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", saved);
  }
  QByteArray saved;
};

// The window's picture into the build folder's "screenshots", checked to show more
// than one colour.
void saveShot(QWidget& window, const QString& file) {
  // The size of the grab decides how many points are compared. A window of 1000 by 520 gives 143
  // columns (0 to 994) and 75 rows (0 to 518), so 10725 points, of which more than 50 must differ
  // from the top left pixel.
  const QImage shot = window.grab().toImage();
  int differing = 0;
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7) differing += shot.pixel(x, y) != shot.pixel(0, 0);
  EXPECT_GT(differing, 50) << file.toStdString();
  const QString dir = ky::test::binaryPath("/screenshots");
  // QImage::save does not create folders, so the folder has to exist before the picture is
  // written.
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + file));
}

// The bases are built before the members, so RootsInMemory has already turned TMPDIR towards
// memory when the member root picks its place. Moving that redirection into a member declared
// after root, or into SetUp, would come too late.
class InvWindow : public ::testing::Test, protected RootsInMemory {
 protected:
  // By now all members exist and root has its folder, so the environment gets its old value back
  // before the test runs.
  InvWindow() { restore(); }

  // The application has to run first, because the main window is built from its configuration. The
  // opener and the drag runner are static and would outlive the fixture, so each one set here is
  // taken out again in TearDown.
  void SetUp() override {
    // A failure here ends SetUp and skips the test body, but GoogleTest still calls TearDown, so
    // the teardown has to cope with a main that was never made.
    ASSERT_TRUE(test::startBatchTestApp(root.path()));
    main = std::make_unique<frmMainMDI>(KyGlobals::KyApp().cfg());
    frmInvManager::InstallServices(*main);
    // The item editor: a plain window that keeps its item until the test commits it.
    frmInvManager::setEditorOpener([this](frmInvManager&, const std::shared_ptr<CUsrInvItem>& item, bool newItem) {
      // Counts calls of the opener rather than open windows. A test that expects an already open
      // item to be brought forward checks that this number has not grown.
      ++opened;
      auto* editor = new QWidget;
      editor->setObjectName(QStringLiteral("frmInvItemEdit"));
      // The entry shares ownership of the item, so a test can still change and commit it after the
      // manager has shown another folder.
      editors.emplace_back(editor, item, newItem);
      return editor;
    });
    // A drag begun through this runner ends at once with nothing dropped. The tests play the rest
    // of the drag themselves by calling StartDrag, FolderDragOver and FolderDrop in turn.
    frmInvManager::setDragRunner([](QDrag&, Qt::DropActions) { return Qt::IgnoreAction; });
  }
  // The order matters: first the static hooks go, because the opener captures this fixture, then
  // the editors while the registry of main still exists, then main, then what was posted for
  // deletion, and the application last.
  void TearDown() override {
    frmInvManager::setEditorOpener({});
    frmInvManager::setFolderStorage({});
    frmInvManager::setDragRunner({});
    // A test may have closed some of these already. closeEditor then finds a null window and a
    // null item and does nothing for that entry.
    for (auto& e : editors) closeEditor(e);
    main.reset();
    // Objects let go with deleteLater wait for an event loop, and none runs after the test body.
    // Sending the events here deletes them while the application object still stands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KyGlobals::KyAppCleanup();
  }

  // The constructor lets emplace_back build an entry from three arguments. The QPointer turns null
  // by itself when something else deletes the window, so closeEditor cannot delete it twice.
  struct Editor {
    Editor(QWidget* w, std::shared_ptr<CUsrInvItem> i, bool n) : window(w), item(std::move(i)), newItem(n) {}
    QPointer<QWidget> window;
    std::shared_ptr<CUsrInvItem> item;
    bool newItem;
  };
  // The editor goes, and hands its item back.
  void closeEditor(Editor& e) {
    // The registry key is made from the item's address, so the form is signed off before the item
    // is given up below.
    if (e.window && main) main->registry().CloseFormInvItemEdit(e.window, FormRegistry::RegistryKey(FormRegistry::kInvItemEdit, e.item.get()));
    // Deleting a null pointer does nothing, so a window that is already gone needs no check of its
    // own.
    delete e.window.data();
    // The exchange empties the entry before the item is released. When TearDown visits the same
    // entry again after a test has closed it, the item is not released a second time.
    if (e.item) Utilities::ReleaseItem(std::exchange(e.item, nullptr));
  }

  // Asks the application each time instead of keeping the list, because a test may reset the list
  // while it runs and a kept pointer would go on showing the old one.
  static std::shared_ptr<CUsrInvList> inv() {
    return KyGlobals::KyApp().memberAs<CUsrInvList>(AppMember::UsrInvList);
  }
  // n items of a folder, titled prefix + number, written with one header write.
  static void addItems(const std::shared_ptr<CUsrInvItemFolder>& folder, int n, const QString& prefix) {
    auto list = inv();
    // The group spans all the commits of the loop, so the cost in header writes does not grow with
    // n. The test with 500 items relies on this to stay quick.
    list->StartGroupWork();
    // Counting starts at 1, so addItems(shoes, 3, "Shoe ") gives "Shoe 1" to "Shoe 3" with SKU-1
    // to SKU-3 and the quantities 1 to 3. Tests read these values back from the table.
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
    // A folder that already exists is returned as it is, so a test and its helpers can ask for the
    // same name more than once without adding a second folder or raising the question about a
    // taken name.
    auto f = inv()->FolderByName(name);
    return f ? f : inv()->FolderAdd(name, true);
  }
  // The window speaks of folders by this number in folderRow, tableOfFolder and
  // currentFolderNumber, while the inventory uses the whole key. The default folder has number 0.
  static int number(const std::shared_ptr<CUsrInvItemFolder>& f) { return Utilities::TrailingNumber(f->key()); }

  // Goes through the main window, so a manager that is already open is returned instead of a
  // second one. The result is null when no form was registered, which callers check before using
  // it.
  frmInvManager* open() {
    main->ShowInventoryManager();
    auto* w = qobject_cast<frmInvManager*>(main->registry().FormOf(FormRegistry::kInvManager));
    // A fixed size gives the folder list and the table room for the clicks, which aim at
    // coordinates inside them.
    if (w) w->resize(900, 500);
    return w;
  }
  // A click on the folder's row, as the seller chooses a folder.
  static void click(frmInvManager& w, const std::shared_ptr<CUsrInvItemFolder>& f) {
    QTreeWidgetItem* row = w.folderRow(number(f));
    ASSERT_TRUE(row) << f->Name().toStdString();
    QTreeWidget* list = w.folderList();
    // The click below aims at the row's rectangle in the viewport. A row scrolled out of sight has
    // its rectangle outside, and the click would miss it.
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    // Confirms that the click really changed the folder, so that a later check does not read the
    // table of the folder shown before.
    ASSERT_EQ(w.currentFolderNumber(), number(f));
  }
  // The titles a table shows, in its order.
  static QStringList titles(const CtlTable* table) {
    QStringList out;
    // A missing table gives a marker text instead of an empty list. A test that expects an empty
    // table therefore fails when there is no table at all.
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
    // Walks the items through the folder itself and not through a table, so a test can compare
    // what was saved with what the window shows.
    for (DatItemRef i = f->GetFirst(IAllocItem::kTNOPRESERVE); i; i = f->GetNext(IAllocItem::kTNOPRESERVE))
      out << std::dynamic_pointer_cast<CUsrInvItem>(i)->title()->text();
    // Sorted so that the comparison does not depend on the order in the file. In the batch test
    // "Old 1" was added first and is yet expected last, after "Batch lamp" and "Batch vase".
    out.sort();
    return out;
  }
  // The drag the seller starts from the current table's selection, dropped on a folder row.
  static qint32 dragRowsTo(frmInvManager& w, const std::shared_ptr<CUsrInvItemFolder>& target) {
    // Plays the three steps of a drag in their real order: the table fills the data, the folder
    // list is asked while the pointer is over it, and the drop follows if a move was offered.
    QMimeData data;
    qint32 allowed = 0;
    w.StartDrag(&data, &allowed);
    EXPECT_EQ(allowed, TableEvents::kEffectCopy | TableEvents::kEffectMove);
    // The table's own list widget stands for the source. The folder list refuses a drag whose
    // source is null, so this cannot be left out.
    const QObject* source = w.currentTable()->list();
    // The value -1 is not one of the effects the tests expect, so a refusal while hovering shows
    // up in the caller as a failed comparison with kEffectMove.
    if (w.FolderDragOver(source, &data, true) != TableEvents::kEffectMove) return -1;
    return w.FolderDrop(source, &data, QStringLiteral("folder") + target->key());
  }
  static void selectAll(CtlTable* t) {
    std::vector<int> rows;
    for (int r = 0; r < t->NumRows(); ++r) rows.push_back(r);
    t->SetSelectedRows(rows);
  }

  test::TestRoot root;  // made while the roots go into memory
  // Two recorders are needed because questions come from two layers. What the core asks, such as
  // the one about a folder name already taken, lands here, and what the shell's messages ask lands
  // in answers.
  test::RecordedQuestions coreQuestions;
  Answers answers;
  std::unique_ptr<frmMainMDI> main;
  std::vector<Editor> editors;
  int opened = 0;
};

// Follows the saved folder choice through a whole cycle: set in the configuration, used on
// opening, changed by clicks, and used again by a second window.
TEST_F(InvWindow, OpensWithTheFoldersSortedAndTheSavedFolderSelected) {
  const auto shoes = folder(QStringLiteral("Shoes"));
  const auto apples = folder(QStringLiteral("apples"));
  addItems(shoes, 3, QStringLiteral("Shoe "));
  // Has to be set before the window opens, since the saved key decides which folder is selected at
  // the start.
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
  // Row 1 is the second item, "Shoe 2", to which addItems gave the quantity 2. Column 2 shows that
  // number and column 6 holds the sort key made from it.
  EXPECT_EQ(t->model()->cell(1, 2), QStringLiteral("2"));
  EXPECT_EQ(t->model()->cell(1, 6), Utilities::LongSortKey(2));
  EXPECT_FALSE(t->model()->cell(1, 5).isEmpty()) << "the profile's name";
  // Opening selects a folder but no row, so the commands that need an item start out disabled.
  EXPECT_FALSE(w->editButton()->isEnabled());
  EXPECT_FALSE(w->deleteButton()->isEnabled());
  EXPECT_TRUE(main->command(QStringLiteral("mnuFoldersDelete"))->isEnabled());
  click(*w, apples);
  // The choice is written to the configuration by the click itself and does not wait for the
  // window to close.
  EXPECT_EQ(KyGlobals::KyApp().cfg()->InvFolderSel(), apples->key());
  // The default folder can be neither renamed nor deleted, by button, menu or key.
  click(*w, inv()->DefaultFolder());
  EXPECT_FALSE(main->command(QStringLiteral("mnuFoldersDelete"))->isEnabled());
  EXPECT_FALSE(main->command(QStringLiteral("mnuFoldersRename"))->isEnabled());
  // The menu commands are disabled, so the handlers are called directly to show that they refuse
  // on their own. The Delete key takes a third way in and has its own message text, hence three
  // entries below.
  w->cmdRenameFolder_click();
  w->cmdDeleteFolder_click();
  QTest::keyClick(w->folderList(), Qt::Key_Delete);
  EXPECT_EQ(answers.asked, (QStringList{"QdPro: The default folder can not be renamed",
                                        "QdPro: The default folder can not be deleted",
                                        "QdPro: The default folder 'Default' can not be deleted."}));
  EXPECT_EQ(inv()->Folders().size(), 3u);
  // Closed and opened again, the window shows the folder chosen last.
  main->registry().FormOf(FormRegistry::kInvManager)->parentWidget()->close();
  // The closed window goes with a posted deletion. Sending it now lets the registry be checked,
  // and the next open() make a new window, without running the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(main->registry().Contains(FormRegistry::kInvManager));
  w = open();
  ASSERT_TRUE(w);
  // The default folder was clicked last, so the second window starts on number 0 and no longer on
  // "Shoes".
  EXPECT_EQ(w->currentFolderNumber(), 0);
}

// Traces the pool through more folders than it has tables. The order of the clicks decides which
// table is taken next, so adding or moving a click changes the folders expected in freed.
TEST_F(InvWindow, ThePoolReusesTheTableUsedLongestAgoAndFreesItsFolderOnce) {
  KyGlobals::KyApp().cfg()->setCfgValue(QStringLiteral("general"), QStringLiteral("MaxGridCount"), QStringLiteral("3"));
  // The default folder takes index 0, so that f[i] is "Folder i" in the rest of the test.
  std::vector<std::shared_ptr<CUsrInvItemFolder>> f{inv()->DefaultFolder()};
  for (int i = 1; i <= 6; ++i) {
    f.push_back(folder(QStringLiteral("Folder %1").arg(i)));
    addItems(f.back(), 2, QStringLiteral("F%1 item ").arg(i));
  }
  addItems(f[0], 1, QStringLiteral("Default item "));
  QStringList freed;
  // The first function notes the folder and then passes the call on to the real writer, so the
  // file is still changed as usual. It refers to the local list freed, which is gone when the body
  // ends. TearDown takes the function out before it closes any window.
  frmInvManager::setFolderStorage({[&](CSplitWriter& writer, const QString& fld) {
                                     freed << fld;
                                     return writer.FreeFolder(fld);
                                   },
                                   {}});
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->pool().bound(), 5) << "a bound below 5 counts as 5";
  // Opening has already made a table for the default folder. Four more clicks make 1 + 4 = 5
  // tables, which fills the pool without freeing anything.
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
  // The widget is the same object as before, now filled with the items of folder 5. A pointer to a
  // table therefore does not stay with its folder, and tests that switch folders have to ask
  // tableOfFolder again.
  EXPECT_EQ(w->currentTable(), first);
  EXPECT_EQ(titles(first), (QStringList{"F5 item 1", "F5 item 2"}));
  // Folder 1 used again, so folder 2's table is the oldest now.
  CtlTable* second = w->tableOfFolder(number(f[2]));
  // Before this click the order of use is 1, 2, 3, 4, 5. Clicking folder 1 makes it 2, 3, 4, 5, 1,
  // so folder 6 takes over the table of folder 2.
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
  // Showing the default folder again needed a table too. The order of use was then 3, 4, 5, 1, 6,
  // so a third folder was freed.
  EXPECT_EQ(freed.size(), 3);
}

TEST_F(InvWindow, FolderCommitErrorsAreShownToTheSeller) {
  KyGlobals::KyApp().cfg()->setCfgValue(QStringLiteral("general"), QStringLiteral("MaxGridCount"), QStringLiteral("5"));
  std::vector<std::shared_ptr<CUsrInvItemFolder>> f{inv()->DefaultFolder()};
  for (int i = 1; i <= 5; ++i) f.push_back(folder(QStringLiteral("Folder %1").arg(i)));
  // Both storage steps now report failure: the first is called when a folder loses its table, the
  // second when the list of folders is written.
  frmInvManager::setFolderStorage({[](CSplitWriter&, const QString&) { return false; },
                                   [](CSplitWriter&) { return false; }});
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  for (int i = 1; i <= 4; ++i) click(*w, f[i]);
  // The default folder and four more fit into the five tables, so nothing had to be freed and the
  // failing step has not been called yet.
  EXPECT_TRUE(answers.asked.isEmpty());
  click(*w, f[5]);
  ASSERT_EQ(answers.asked.size(), 1);
  // The message names the folder that lost its table, 'Default', and not folder 5, which was
  // clicked.
  EXPECT_TRUE(answers.askedAbout(QStringLiteral("The inventory folder 'Default' could not be saved to '") +
                                 inv()->filePath()));
  // Cleared so that the next check cannot be met by the message of the step before.
  answers.asked.clear();
  w->cmdAddFolder_click();
  EXPECT_TRUE(answers.askedAbout(QStringLiteral("The inventory folders could not be saved")));
}

TEST_F(InvWindow, NewFolderNamesSkipNamesInAnyCaseAndRenamesKeepTheDefaultFirst) {
  folder(QStringLiteral("new folder 1"));
  folder(QStringLiteral("NEW FOLDER 3"));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  // The numbers 1 and 3 are taken, although in other letter cases, so 2 is the first free one.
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
  // Qt's item delegates commit the text on Enter through a queued call, so the events have to be
  // processed before the new name can be read.
  QCoreApplication::processEvents();
  EXPECT_EQ(added->Name(), QStringLiteral("Aardvark"));
  EXPECT_EQ(folderNames(*w), (QStringList{"Default", "Aardvark", "new folder 1", "NEW FOLDER 3"}));
  // Renaming the added folder to "Aardvark" has made the number 2 free again.
  EXPECT_EQ(w->NewFolderName(), QStringLiteral("New Folder 2"));
  // A name another folder has: the core says so and the old name stays.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  w->cmdRenameFolder_click();
  // The deferred deletions were sent above, so the line edit of the first renaming is gone and
  // this search finds the new one.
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

// Takes one folder through three obstacles in turn: the seller's No, an item open in its editor,
// and at last a Yes with nothing in the way. An empty folder follows, which is asked about with a
// different text.
TEST_F(InvWindow, DeletingAFolderThatHoldsItemsNeedsTheSellersWord) {
  const auto full = folder(QStringLiteral("Full"));
  const auto empty = folder(QStringLiteral("Empty"));
  addItems(full, 2, QStringLiteral("Kept "));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, full);
  // The answer is set before the command, because the question is asked and answered while the
  // command runs.
  answers.answer = ShellMessages::Answer::No;
  w->cmdDeleteFolder_click();
  EXPECT_TRUE(answers.askedAbout(T::DeleteWithItems(QStringLiteral("Full"), 2)));
  EXPECT_EQ(stored(full), (QStringList{"Kept 1", "Kept 2"}));
  EXPECT_EQ(inv()->Folders().size(), 3u);
  // An item open in its editor keeps the folder too.
  w->currentTable()->SetSelectedRows({0});
  w->EditSelected();
  ASSERT_EQ(editors.size(), 1u);
  // Even with Yes as the answer the open item has to stop the deletion. Leaving No here would let
  // the test pass for the wrong reason.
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
  // The count covers the whole inventory, so 0 shows that the two items went with their folder and
  // were not moved to the default one.
  EXPECT_EQ(inv()->count(), 0);
  // An empty folder: the question, and No keeps it.
  click(*w, empty);
  answers.answer = ShellMessages::Answer::No;
  answers.asked.clear();
  // The Delete key in the folder list leads to the same deletion as the button, here with the
  // question for an empty folder.
  QTest::keyClick(w->folderList(), Qt::Key_Delete);
  EXPECT_EQ(answers.asked, (QStringList{"Delete Inventory Folder?: Are you sure you want to delete the folder \"Empty\"?"}));
  EXPECT_TRUE(inv()->FolderByName(QStringLiteral("Empty")));
  answers.answer = ShellMessages::Answer::Yes;
  QTest::keyClick(w->folderList(), Qt::Key_Delete);
  EXPECT_EQ(inv()->FolderByName(QStringLiteral("Empty")), nullptr);
  EXPECT_EQ(folderNames(*w), (QStringList{"Default"}));
  // The deleted folder was the current one, so the selection falls back to the default folder.
  EXPECT_EQ(w->currentFolderNumber(), 0);
}

// A new item belongs to the folder that was current when its editor opened. The folder shown at
// the time of saving must not matter, which is why the test switches to B before it commits.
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
  // The item already carries the key of A before it is committed, and this key decides later which
  // table gets the row.
  EXPECT_EQ(editors[0].item->folderKey()->text(), a->key());
  EXPECT_TRUE(main->registry().GetFormInvItemEdit(editors[0].item.get(), false));
  click(*w, b);
  editors[0].item->title()->SetRawValue(QStringLiteral("Made in A"));
  editors[0].item->CommitAdd();
  // B is on screen when the item is committed, and its table must not gain a row. The row goes to
  // the table of A, which exists though it is hidden.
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
  // The New button made the one call so far. The double click found the item's editor in the
  // registry, so the opener was not called again.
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
  // Two rows are selected and just the first is open. The refusal has to cover the whole
  // selection, so "Item 3" must not disappear either.
  t->SetSelectedRows({0, 2});
  EXPECT_TRUE(w->deleteButton()->isEnabled());
  // Editing works on a single row, so the Edit button goes off with two selected while Delete
  // stays on.
  EXPECT_FALSE(w->editButton()->isEnabled());
  QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
  EXPECT_EQ(answers.asked, (QStringList{"QdPro: Item is open for editing.  Cannot delete."}));
  EXPECT_EQ(stored(a).size(), 3);
  closeEditor(editors[0]);
  answers.asked.clear();
  // The spy is made after the setup and counts the header writes of the deletion alone.
  QSignalSpy headers(inv().get(), &CUsrInvList::HeaderWritten);
  // The selection of rows 0 and 2 still stands after the refusal, so the same click now deletes
  // both and leaves "Item 2".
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
  // Starts at -1 so that the 0 expected below must have been written by GetMenuInfo.
  qint32 bits = -1;
  w->GetMenuInfo(main->editTransfer(), object, bits);
  EXPECT_EQ(object, QStringLiteral("Inventory Item"));
  // No row is selected yet, so none of the edit commands is offered.
  EXPECT_EQ(bits, 0);
  w->currentTable()->SetSelectedRows({1});
  // Emptied first, so that the pastes below bring in nothing but the row copied next.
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
  // The copied items are new ones and the source folder keeps its own, so A still has both lamps.
  EXPECT_EQ(stored(a), (QStringList{"Lamp 1", "Lamp 2"}));
  const CtlTable* t = w->currentTable();
  // The two rows carry the same title, so their keys are compared to prove that the second paste
  // made another item.
  EXPECT_NE(t->model()->rowKey(0), t->model()->rowKey(1));
  main->editTransfer().HardClear();
}

// A paste, a drop or a move into a folder the file cannot take (its storage is gone)
// tells the seller how many items did not go in, and shows no row for them.
TEST_F(InvWindow, AddsAndMovesThatCannotBeWrittenAreReported) {
  const auto a = folder(QStringLiteral("A"));
  const auto b = folder(QStringLiteral("B"));
  addItems(a, 2, QStringLiteral("Lamp "));
  frmInvManager* w = open();
  ASSERT_TRUE(w);
  click(*w, a);
  // The rows are copied while all is still in order. What fails later is therefore the writing
  // into B and not the reading of A.
  selectAll(w->currentTable());
  main->editTransfer().HardClear();
  w->EditMenuCopy(main->editTransfer());
  click(*w, b);
  // The folder's storage goes from under the inventory.
  inv()->GetSplitWriter()->RemoveFolder(b->storageName());
  answers.asked.clear();
  w->EditMenuPaste(main->editTransfer());
  EXPECT_EQ(answers.asked, QStringList{T::Title() + QStringLiteral(": ") + T::ItemsNotAdded(2, QStringLiteral("B"), inv()->filePath())});
  EXPECT_EQ(titles(w->currentTable()), QStringList{});
  main->editTransfer().HardClear();

  // Batch listings dropped on it, and inventory rows moved onto it.
  CTransferData& drag = main->dragData();
  // A listing that is valid as it stands, so the missing storage is the one reason why it cannot
  // be added.
  auto listing = test::validBatchItem(QStringLiteral("ebay"));
  listing->title()->SetRawValue(QStringLiteral("Batch lamp"));
  // The cast to the common base gives the Variant a pointer to a KyObject, the form in which the
  // transfer array takes objects.
  drag.DataArr()->Add(Variant(std::static_pointer_cast<KyObject>(listing)));
  // The mime data carries the format and the name of the batch. The listing itself travels in the
  // main window's drag data, so both have to be filled for a drop to work.
  const std::unique_ptr<QMimeData> data(
      Utilities::MakeInternalDragData(QStringLiteral("KyOleFormatBatchItem"), QStringLiteral("Spring sale")));
  answers.asked.clear();
  // The drop still answers with the copy effect, although nothing was written. The message is what
  // tells the seller, so a caller cannot judge success by the effect alone.
  EXPECT_EQ(w->FolderDrop(w, data.get(), QStringLiteral("folder") + b->key()), TableEvents::kEffectCopy);
  EXPECT_EQ(answers.asked, QStringList{T::Title() + QStringLiteral(": ") + T::ItemsNotAdded(1, QStringLiteral("B"), inv()->filePath())});
  drag.HardClear();
  click(*w, a);
  selectAll(w->currentTable());
  answers.asked.clear();
  // As with the copy, the effect says move although nothing was moved. The checks below show that
  // the rows stay in A, in the table and in the file, so no item is lost.
  EXPECT_EQ(dragRowsTo(*w, b), TableEvents::kEffectMove);
  EXPECT_EQ(answers.asked, QStringList{T::Title() + QStringLiteral(": ") + T::ItemsNotMoved(2, QStringLiteral("B"), inv()->filePath())});
  EXPECT_EQ(titles(w->currentTable()), (QStringList{"Lamp 1", "Lamp 2"}));
  EXPECT_EQ(stored(a), (QStringList{"Lamp 1", "Lamp 2"}));
}

// An inventory that cannot be read is named with its file when the seller opens the
// inventory manager; the file stays as it was.
TEST_F(InvWindow, AnInventoryThatCannotBeReadIsNamedWithItsFile) {
  // The path is asked for while the inventory can still be read. After the reset, inv() would try
  // to load the list again.
  const QString file = inv()->filePath();
  // Drops the list held in memory, so opening the manager has to read the file, which holds other
  // bytes by then.
  KyGlobals::KyApp().ResetUsrInvList();
  test::putFileBytes(file, "this is no inventory");
  answers.asked.clear();
  main->ShowInventoryManager();
  EXPECT_FALSE(main->registry().FormOf(FormRegistry::kInvManager));
  ASSERT_EQ(answers.asked.size(), 1);
  EXPECT_TRUE(answers.asked.first().startsWith(QStringLiteral("QdPro: Error loading inventory !")))
      << answers.asked.first().toStdString();
  EXPECT_TRUE(answers.asked.first().contains(QDir::toNativeSeparators(file))) << answers.asked.first().toStdString();
  // A failed load must not be followed by a save of an empty inventory over the seller's file.
  EXPECT_EQ(test::fileBytes(file), QByteArray("this is no inventory"));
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
  // Made after the items were added, so the spy sees nothing but the move.
  QSignalSpy headers(inv().get(), &CUsrInvList::HeaderWritten);
  EXPECT_EQ(dragRowsTo(*w, b), TableEvents::kEffectMove);
  EXPECT_EQ(headers.count(), 1);
  EXPECT_EQ(w->currentTable()->NumRows(), 0);
  // B was never clicked, so the drop itself must have made the table that holds its 500 rows.
  ASSERT_TRUE(w->tableOfFolder(number(b)));
  EXPECT_EQ(w->tableOfFolder(number(b))->NumRows(), 500);
  EXPECT_EQ(stored(a).size(), 0);
  EXPECT_EQ(stored(b).size(), 500);
  EXPECT_EQ(main->dragData().dataTypeHeld(), CTransferData::kNothing) << "the drop ends the drag";
}

// Checks both ends of a drag: first what StartDrag puts into the mime data and the transfer data,
// then which drags the folder list turns away, and at last a drop that has nothing to do.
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
  // The payload carries two values, the folder's name and a token. The token is compared with this
  // program's own, by which a drag of its own can be told from another's.
  Utilities::ReadDragPayload(data.data(mime), text, token);
  EXPECT_EQ(text, QStringLiteral("A"));
  EXPECT_EQ(token, Utilities::DragToken());
  CTransferData& drag = main->dragData();
  ASSERT_EQ(drag.dataTypeHeld(), CTransferData::kInvItemProxies);
  ASSERT_EQ(drag.DataArr()->count(), 2);
  QStringList named;
  for (int i = 0; i < 2; ++i) {
    // The text of the row is turned back into its item, the way a receiving window has to do it,
    // because the transfer holds texts and not the items.
    ItemLease item(Utilities::ProxyToItem(drag.DataArr()->item(i).toString(), 7, IAllocItem::kTLOCKED));
    ASSERT_TRUE(item);
    named << std::dynamic_pointer_cast<CUsrInvItem>(item.ref())->title()->text();
  }
  EXPECT_EQ(named, (QStringList{"Stay 1", "Stay 2"}));
  // Without a source in this program, or with the left button up, the folder list refuses.
  EXPECT_EQ(w->FolderDragOver(nullptr, &data, true), TableEvents::kEffectNone);
  EXPECT_EQ(w->FolderDragOver(w->currentTable()->list(), &data, false), TableEvents::kEffectNone);
  QSignalSpy headers(inv().get(), &CUsrInvList::HeaderWritten);
  // A drop on the folder the rows came from is answered with the move effect, yet no header is
  // written and the rows keep their places.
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
  // Keeps the listings alive beyond the drop, because the same objects are pasted once more at the
  // end of the test.
  std::vector<std::shared_ptr<CUsrBatchItem>> listings;
  for (const char* title : {"Batch lamp", "Batch vase"}) {
    listings.push_back(test::validBatchItem(QStringLiteral("ebay")));
    listings.back()->title()->SetRawValue(QString::fromLatin1(title));
    drag.DataArr()->Add(Variant(std::static_pointer_cast<KyObject>(listings.back())));
  }
  // Nobody states the type of the data. The transfer tells it from the objects that were added.
  ASSERT_EQ(drag.dataTypeHeld(), CTransferData::kBatchItems);
  const std::unique_ptr<QMimeData> data(
      Utilities::MakeInternalDragData(QStringLiteral("KyOleFormatBatchItem"), QStringLiteral("Spring sale")));
  // Batch listings are offered as a copy, while inventory rows are offered as a move.
  EXPECT_EQ(w->FolderDragOver(w, data.get(), true), TableEvents::kEffectCopy);
  QSignalSpy headers(inv().get(), &CUsrInvList::HeaderWritten);
  EXPECT_EQ(w->FolderDrop(w, data.get(), QStringLiteral("folder") + b->key()), TableEvents::kEffectCopy);
  EXPECT_EQ(headers.count(), 1);
  EXPECT_EQ(stored(b), (QStringList{"Batch lamp", "Batch vase"}));
  EXPECT_EQ(titles(w->currentTable()), (QStringList{"Old 1"}));
  // The drop filled the table of B without making it current. The table of A is still the one on
  // screen and is unchanged.
  EXPECT_EQ(titles(w->tableOfFolder(number(b))), (QStringList{"Batch lamp", "Batch vase"}));
  // Pasted from the Edit menu, batch listings join the current folder.
  for (const auto& l : listings) main->editTransfer().DataArr()->Add(Variant(std::static_pointer_cast<KyObject>(l)));
  w->EditMenuPaste(main->editTransfer());
  EXPECT_EQ(stored(a), (QStringList{"Batch lamp", "Batch vase", "Old 1"}));
  main->editTransfer().Clear();
}

// The window with three folders under a virtual X server, for a person to look at.
TEST_F(InvWindow, Screenshot) {
  // A picture from the offscreen platform is of no use to a person, so the test is skipped there
  // and does not count as failed.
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
  // The manager sits inside a subwindow of the main window. Resizing and grabbing that one gives a
  // picture with its frame.
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_TRUE(sub);
  sub->resize(1000, 520);
  // Gives the window time to lay itself out and paint at the new size before the picture is taken.
  QTest::qWait(200);
  saveShot(*sub, QStringLiteral("frmInvManager-three-folders.png"));
}

// ===== the item editor, opened from the window as the seller opens it

// The listing templates of the preview: the body names the template and the site
// whose settings were asked for.
class NamedTemplate : public KyObject, public IListingTemplate {
 public:
  explicit NamedTemplate(QString name) : m_name(std::move(name)) {}
  QString typeName() const override { return QStringLiteral("NamedTemplate"); }
  // Of the many arguments just the site name and the title are used. Template "Shiny" asked for
  // site ebay with the title "Lamp stand" gives "Shiny for ebay: Lamp stand", so the text shows
  // which settings the editor passed in.
  QString BodyPreviewed(IDatField*, CDatFieldImgSet*, IDatField* title, IDatField*, const QString& siteName, bool,
                        const Dictionary&, const Dictionary&, CDatFieldGlintSet*, bool, const QString&,
                        const std::vector<QStringList>&) override {
    return m_name + QStringLiteral(" for ") + siteName + QStringLiteral(": ") + title->ValueText();
  }
  QString StorefrontBodyPreviewed(IDatField*, CDatFieldImgSet*, IDatField*, IDatField*, IDatField*) override {
    return QString();
  }

 private:
  QString m_name;
};

class NamedTemplates : public KyObject, public IListingTemplateList {
 public:
  QString typeName() const override { return QStringLiteral("NamedTemplates"); }
  // An empty name gives no template, in step with HasTemplate. Any other name gets a new template
  // made on the spot, so tests can use names without registering them.
  std::shared_ptr<IListingTemplate> Template(const QString& name) override {
    return name.isEmpty() ? nullptr : std::make_shared<NamedTemplate>(name);
  }
  bool HasTemplate(const QString& name) const override { return !name.isEmpty(); }
};

// Uses the application, folders and helpers of InvWindow, but with the real item editor in place
// of the plain window. The lists editors and opened of the base therefore play no part here; the
// editor is found through openEditor().
class InvItemEditor : public InvWindow {
 protected:
  void SetUp() override {
    // The factories are shared by the whole program. The old one is kept here and the new one set
    // before the application starts, so that it can never build the usual template list.
    savedTemplates = AppMembers::factory(AppMember::TemplateList);
    AppMembers::setFactory(AppMember::TemplateList, [](CKyApp&) -> ObjectRef { return std::make_shared<NamedTemplates>(); });
    InvWindow::SetUp();
    // The partner catalogue the preview follows, as the program installs it.
    test::writeTextFile(QDir(root.path()).filePath(QStringLiteral("partners/partners.xml")), "<partners/>");
    // Must follow InvWindow::SetUp, which makes main and sets the opener for the plain window.
    // Done the other way round, the plain window would be opened.
    frmInvItemEdit::InstallServices(*main);
    main->resize(1100, 800);
    main->show();
    profileList = KyGlobals::KyApp().memberAs<CUsrProfileList>(AppMember::UsrProfileList);
    ASSERT_TRUE(profileList);
  }
  void TearDown() override {
    // findChildren returns a list of its own, so deleting the editors while walking through it is
    // fine. They go before the base class takes down the main window and the application.
    for (frmInvItemEdit* e : main->findChildren<frmInvItemEdit*>()) delete e;
    // Gives up this reference to the profile list before the application that it came from is
    // cleaned up.
    profileList.reset();
    InvWindow::TearDown();
    // Put back last, when no application is left that could use either factory.
    AppMembers::setFactory(AppMember::TemplateList, savedTemplates);
  }

  // One article of the folder "Lamps", stored.
  std::shared_ptr<CUsrInvItemFolder> lampItem(const std::function<void(CUsrInvItem&)>& fill) {
    const auto lamps = folder(QStringLiteral("Lamps"));
    std::shared_ptr<CUsrInvItem> item = inv()->NewItem(lamps);
    // EXPECT is used because ASSERT needs a function without a return value. The line below
    // therefore has to deal with a missing item itself.
    EXPECT_TRUE(item);
    if (!item) return lamps;
    item->title()->SetRawValue(QStringLiteral("Lamp"));
    item->SKU()->SetRawValue(QStringLiteral("L-1"));
    item->desc()->SetRawValue(QStringLiteral("A brass lamp"));
    item->QtyNow()->SetRawValue(Variant(2));
    // Runs after the common values and before the commit, so a test can both add to the values and
    // replace them, and all of it reaches the file.
    fill(*item);
    EXPECT_TRUE(item->CommitAdd());
    Utilities::ReleaseItem(item);
    return lamps;
  }
  // The editor of the folder's first row, opened with the Edit button.
  frmInvItemEdit* editFirstRow(const std::shared_ptr<CUsrInvItemFolder>& f) {
    frmInvManager* w = open();
    if (!w) return nullptr;
    click(*w, f);
    w->currentTable()->SetSelectedRows({0});
    QTest::mouseClick(w->editButton(), Qt::LeftButton);
    return openEditor();
  }
  frmInvItemEdit* openEditor() const {
    // The registry's keys for item editors start with the common name and a dot, followed by a
    // part for each item. The first match is returned, so this suits tests with one editor open at
    // a time.
    for (const QString& key : main->registry().Keys())
      if (key.startsWith(FormRegistry::kInvItemEdit + QLatin1Char('.')))
        return qobject_cast<frmInvItemEdit*>(main->registry().FormOf(key));
    return nullptr;
  }
  // The stored article of the folder, read afresh, handed to look and let go.
  static void readStored(const std::shared_ptr<CUsrInvItemFolder>& f, const std::function<void(CUsrInvItem&)>& look) {
    // Reads through the folder and not through the editor, so look sees what was saved. The item
    // is released afterwards, so look must not keep the reference.
    DatItemRef i = f->GetFirst(IAllocItem::kTNOPRESERVE);
    ASSERT_TRUE(i);
    look(*std::dynamic_pointer_cast<CUsrInvItem>(i));
    Utilities::ReleaseItem(i);
  }
  static void showPage(frmInvItemEdit& e, int page) {
    QTabBar* bar = e.tabs()->tabBar();
    // Clicks the tab as the seller would, so whatever the editor does on a change of page takes
    // place too.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    ASSERT_EQ(e.tabs()->currentIndex(), page);
  }
  static void tick(const frmInvItemEdit::OverrideRow& row) {
    // A QCheckBox reacts within its box and text and not over its whole width. The click therefore
    // aims 4 pixels from the left edge at half height. A second call clears the tick again.
    QTest::mouseClick(row.chkSite, Qt::LeftButton, {}, QPoint(4, row.chkSite->height() / 2));
  }
  static void typeCategory(const frmInvItemEdit::OverrideRow& row, const QString& text) {
    QLineEdit* line = row.CtlCat->textBox()->lineEdit();
    line->selectAll();
    // The old text is deleted by a key of its own. With an empty text keyClicks types nothing, and
    // without this key the old category would stay.
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
  }
  // OK pressed; the notifier's list (empty when it showed none) and whether the window stayed.
  QString pressOk(frmInvItemEdit& e) {
    QString shown;
    // Set up before the click, because the notifier appears while the click is being handled. The
    // watcher reads its text and closes it, so that the click can come to an end.
    test::WhenShown close([&shown](QWidget* w) {
      if (auto* n = qobject_cast<frmNotifier*>(w)) shown = n->view()->plainText();
      w->close();
    });
    QTest::mouseClick(e.Finish_Button, Qt::LeftButton);
    // The notifier's own texts are added in brackets for failure messages. An empty result means
    // that no notifier came up, which the tests take as an accepted OK.
    if (!shown.isEmpty()) shown += QStringLiteral(" [") + e.notifier()->texts().join(QLatin1Char('|')) + QLatin1Char(']');
    return shown;
  }
  // The content of the profile file as text. Comparing it before and after shows whether editing
  // an article has written to the profiles.
  QString storedProfiles() const {
    return test::readDataStream(UserDataFile::dataDir() + QStringLiteral("/profile.dat"), QStringLiteral("profile"),
                                QStringLiteral("profile.dat"));
  }
  std::shared_ptr<CUsrProfileItem> addProfile(const QString& name, const QString& ebay, const QString& yahoo) {
    auto p = profileList->NewItem(false, false);
    p->Name()->setValue(name);
    // Just the categories for eBay and Yahoo! are set. The other sites keep what a new profile
    // has, and a null QString stands for a site without a category.
    p->ItemSiteById(QStringLiteral("ebay"))->Category()->setValue(ebay);
    p->ItemSiteById(QStringLiteral("yahoo"))->Category()->setValue(yahoo);
    EXPECT_TRUE(p->CommitAdd());
    return p;
  }

  AppMembers::Factory savedTemplates;
  std::shared_ptr<CUsrProfileList> profileList;
};

TEST_F(InvItemEditor, OpensFromTheManagerWithItsCaptionLabelsAmountsAndOldSpecificsNotice) {
  const auto lamps = lampItem([](CUsrInvItem& i) {
    i.Shipping1()->SetRawValue(true);
    i.Carrier1()->SetRawValue(QStringLiteral("USPS Priority (calculated)"));
    // The carrier is marked "(calculated)", so the editor is expected to show "calc'd" in an
    // amount box.
    i.Amount1()->SetRawValue(Money{40000});
    // An entry in the old specifics field is what makes the editor show its notice on opening.
    i.ItemSpecific()->Dict().setItem(QStringLiteral("Brand"), QStringLiteral("Acme"));
  });
  QString notice;
  frmInvItemEdit* e = nullptr;
  {
    // The watcher has to exist before the editor is opened, as the notice comes up during the
    // opening. It keeps the text and closes the window.
    test::WhenShown close([&notice](QWidget* w) {
      if (auto* n = qobject_cast<frmNotifier*>(w)) notice = n->view()->plainText();
      w->close();
    });
    e = editFirstRow(lamps);
    ASSERT_TRUE(e);
    EXPECT_TRUE(close.shown());
  }
  EXPECT_TRUE(notice.contains(QStringLiteral("Previous Item Specifics information for this item has been removed")))
      << notice.toStdString();
  EXPECT_EQ(e->windowTitle(), QStringLiteral("Editing inventory listing titled 'Lamp'"));
  EXPECT_EQ(e->Title->text(), QStringLiteral("Lamp"));
  QStringList amounts;
  for (QLineEdit* box : e->ctlShippingInv->findChildren<QLineEdit*>()) amounts << box->text();
  EXPECT_TRUE(amounts.contains(QStringLiteral("calc'd"))) << amounts.join(QLatin1Char('|')).toStdString();
  // The specifics are removed from the editor's copy alone. The stored article keeps its entry
  // until the seller presses OK, which the check after Cancel confirms.
  EXPECT_TRUE(e->editCopy()->ItemSpecific()->Dict().isEmpty());
  // Opened again, the same window comes forward.
  frmInvManager* w = open();
  w->currentTable()->SetSelectedRows({0});
  QTest::mouseClick(w->editButton(), Qt::LeftButton);
  EXPECT_EQ(main->findChildren<frmInvItemEdit*>().size(), 1);
  // Cancel without a change closes at once, and the old specifics stay stored.
  answers.asked.clear();
  QTest::mouseClick(e->Cancel_Button, Qt::LeftButton);
  // The editor emptied the old specifics by itself on opening. That must not count as a change by
  // the seller, so Cancel asks nothing.
  EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(openEditor(), nullptr);
  readStored(lamps, [](CUsrInvItem& i) { EXPECT_EQ(i.ItemSpecific()->Dict().Count(), 1); });

  // A new article: its caption, and red labels for what it still lacks.
  click(*w, lamps);
  QTest::mouseClick(w->newButton(), Qt::LeftButton);
  frmInvItemEdit* fresh = openEditor();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->windowTitle(), frmInvItemEdit::kNewCaption);
  auto colour = [fresh](const char* name) {
    auto* l = fresh->findChild<QWidget*>(QLatin1String(name));
    // A label that is not found gives an invalid colour, which does not equal red, so the check of
    // the title label fails instead of crashing.
    return l ? l->palette().color(QPalette::WindowText) : QColor();
  };
  EXPECT_EQ(colour("TitleLabel"), QColor(255, 0, 0));
  EXPECT_NE(colour("QtyNowLabel"), QColor(255, 0, 0));
  // Typed into and cancelled with No, it stays; with Yes it goes and never reached the folder.
  QTest::keyClicks(fresh->Title, QStringLiteral("Vase"));
  answers.answer = ShellMessages::Answer::No;
  QTest::mouseClick(fresh->Cancel_Button, Qt::LeftButton);
  EXPECT_TRUE(answers.askedAbout(QStringLiteral("Do you want to continue with exit?")));
  EXPECT_EQ(openEditor(), fresh);
  answers.answer = ShellMessages::Answer::Yes;
  QTest::mouseClick(fresh->Cancel_Button, Qt::LeftButton);
  EXPECT_EQ(openEditor(), nullptr);
  // The cancelled article was never committed, so the folder still holds the one lamp.
  EXPECT_EQ(stored(lamps), QStringList{QStringLiteral("Lamp")});
}

TEST_F(InvItemEditor, TickedOverrideRowsAreCheckedOnOkAndARefusedOkKeepsTheWindowOpen) {
  const auto lamps = lampItem([](CUsrInvItem& i) {
    // lampItem sets no starting bid. With it the article has no other problem, and the single
    // message expected below must come from the override row.
    i.StartBid()->SetRawValue(Money{10000});
  });
  frmInvItemEdit* e = editFirstRow(lamps);
  ASSERT_TRUE(e);
  showPage(*e, 1);
  ASSERT_EQ(e->overrideRows().size(), 4u) << "one row per site but the storefront";
  const frmInvItemEdit::OverrideRow* ebay = e->rowOf(QStringLiteral("ebay"));
  const frmInvItemEdit::OverrideRow* yahoo = e->rowOf(QStringLiteral("yahoo"));
  ASSERT_TRUE(ebay && yahoo);
  EXPECT_EQ(ebay->lblSite->text(), QStringLiteral("eBay"));
  // The category can be typed once the row is ticked. Until then the box just shows a value and is
  // disabled.
  EXPECT_FALSE(ebay->CtlCat->textBox()->isEnabled());
  struct Case {
    const char* row;
    const char* text;
    const char* message;
  };
  // The first text names the same category twice, the second has a second category that is not
  // known, and the last is empty on a ticked row. Each fails one check of its own.
  const Case cases[] = {
      {"ebay", "253, 253", " First and Second Category should be different ."},
      {"ebay", "253, 4444", "    Override Second Category is not valid for eBay."},
      {"yahoo", "", "    Override Category is not valid for Yahoo!."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const frmInvItemEdit::OverrideRow* row = e->rowOf(QString::fromLatin1(c.row));
    if (!row->chkSite->isChecked()) tick(*row);
    ASSERT_TRUE(row->chkSite->isChecked());
    EXPECT_TRUE(row->CtlCat->textBox()->isEnabled());
    typeCategory(*row, QString::fromLatin1(c.text));
    // Goes back to the first page before OK, so that finding page 1 in front afterwards proves
    // that the editor switched to it.
    showPage(*e, 0);
    const QString shown = pressOk(*e);
    EXPECT_EQ(openEditor(), e) << "the window stays open";
    EXPECT_EQ(e->tabs()->currentIndex(), 1) << "the page of the problem comes forward";
    const QStringList texts = e->notifier()->texts();
    // Exactly one message, so neither the rows of earlier cases nor a message left from the last
    // OK may be counted.
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts[0], QLatin1Char('\n') + QString::fromLatin1(c.message));
    EXPECT_TRUE(shown.contains(QString::fromLatin1(c.message).trimmed())) << shown.toStdString();
    EXPECT_EQ(e->OverrideCatLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Cleared again, the row no longer counts.
    tick(*row);
    // Without clearing the row, the eBay problem would still be there in the Yahoo! case and the
    // list would hold two messages.
    ASSERT_FALSE(row->chkSite->isChecked());
  }
  // One valid override is stored.
  tick(*yahoo);
  typeCategory(*yahoo, QStringLiteral("t1"));
  EXPECT_EQ(pressOk(*e), QString());
  EXPECT_EQ(openEditor(), nullptr);
  readStored(lamps, [](CUsrInvItem& i) {
    const Dictionary& over = i.OverrideCategories()->Dict();
    // The eBay row still has the text typed earlier, but it is not ticked, so Yahoo! is the one
    // key that is saved.
    EXPECT_EQ(over.Keys(), QStringList{QStringLiteral("yahoo")});
    EXPECT_EQ(over.item(QStringLiteral("yahoo")).toString(), QStringLiteral("t1"));
  });
}

TEST_F(InvItemEditor, ItemSpecificsOfRowsNotTickedSurviveOk) {
  // The eBay row shows the profile's category, for which no item-specifics domain is
  // known; the article's eBay override was cleared before, its specifics are its own.
  const auto p = addProfile(QStringLiteral("Coins"), QStringLiteral("253"), QString());
  const auto lamps = lampItem([&p](CUsrInvItem& i) {
    i.StartBid()->SetRawValue(Money{10000});
    i.ProfileKey()->SetRawValue(p->key());
    // The article comes with an Amazon override, so that row starts ticked and the click on it
    // below takes the tick away.
    i.OverrideCategories()->Dict().setItem(QStringLiteral("amazon"), QStringLiteral("a1"));
    i.ItemSpecific1()->Dict().setItem(QStringLiteral("Brand"), QStringLiteral("Acme"));
    i.ItemSpecific2()->Dict().setItem(QStringLiteral("Colour"), QStringLiteral("Brass"));
  });
  frmInvItemEdit* e = editFirstRow(lamps);
  ASSERT_TRUE(e);
  showPage(*e, 1);
  const frmInvItemEdit::OverrideRow* ebay = e->rowOf(QStringLiteral("ebay"));
  EXPECT_FALSE(ebay->chkSite->isChecked());
  // An unticked row shows the category of the profile, so text in the box does not mean that the
  // article has an override.
  EXPECT_EQ(ebay->CtlCat->CategoryText(), QStringLiteral("253"));
  // The seller clears the Amazon override and overrides Yahoo!.
  tick(*e->rowOf(QStringLiteral("amazon")));
  tick(*e->rowOf(QStringLiteral("yahoo")));
  typeCategory(*e->rowOf(QStringLiteral("yahoo")), QStringLiteral("t1"));
  answers.asked.clear();
  EXPECT_EQ(pressOk(*e), QString());
  EXPECT_EQ(openEditor(), nullptr);
  // Clearing and adding overrides on other sites must not make the editor ask about the specifics,
  // let alone drop them.
  EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join(QLatin1Char('|')).toStdString();
  readStored(lamps, [](CUsrInvItem& i) {
    EXPECT_EQ(i.OverrideCategories()->Dict().Keys(), QStringList{QStringLiteral("yahoo")});
    EXPECT_EQ(i.ItemSpecific1()->Dict().item(QStringLiteral("Brand")).toString(), QStringLiteral("Acme"));
    EXPECT_EQ(i.ItemSpecific2()->Dict().item(QStringLiteral("Colour")).toString(), QStringLiteral("Brass"));
  });
}

TEST_F(InvItemEditor, AnotherProfileRefreshesOnlyTheUntickedRowsAndLeavesTheProfilesAlone) {
  const auto first = addProfile(QStringLiteral("Coins"), QStringLiteral("253"), QStringLiteral("t1"));
  // The second profile has no Yahoo! category, so the test can tell a row that was refreshed to
  // empty from one that kept "t1".
  const auto second = addProfile(QStringLiteral("Other things"), QStringLiteral("99"), QString());
  const auto lamps = lampItem([&first](CUsrInvItem& i) {
    i.StartBid()->SetRawValue(Money{10000});
    i.ProfileKey()->SetRawValue(first->key());
    i.OverrideCategories()->Dict().setItem(QStringLiteral("amazon"), QStringLiteral("a1"));
    i.ItemSpecific1()->Dict().setItem(QStringLiteral("Brand"), QStringLiteral("Acme"));
  });
  const QString profilesBefore = storedProfiles();
  ASSERT_FALSE(profilesBefore.isEmpty());
  // The flags are remembered instead of being taken as false, so the test asks just that the
  // editor does not change them.
  const bool modifiedBefore[] = {first->IsModified(), second->IsModified()};
  frmInvItemEdit* e = editFirstRow(lamps);
  ASSERT_TRUE(e);
  showPage(*e, 1);
  auto text = [e](const char* id) { return e->rowOf(QString::fromLatin1(id))->CtlCat->CategoryText(); };
  auto ticked = [e](const char* id) { return e->rowOf(QString::fromLatin1(id))->chkSite->isChecked(); };
  EXPECT_EQ(e->ProfileCombo->currentText(), QStringLiteral("Coins"));
  EXPECT_EQ(text("ebay"), QStringLiteral("253"));
  EXPECT_EQ(text("yahoo"), QStringLiteral("t1"));
  EXPECT_EQ(text("amazon"), QStringLiteral("a1"));
  EXPECT_TRUE(ticked("amazon"));
  EXPECT_FALSE(ticked("ebay"));
  // The seller overrides eBay Motors, then chooses the other profile with the keyboard.
  tick(*e->rowOf(QStringLiteral("ebaymotors")));
  typeCategory(*e->rowOf(QStringLiteral("ebaymotors")), QStringLiteral("700"));
  e->ProfileCombo->setFocus();
  const int target = e->ProfileCombo->findText(QStringLiteral("Other things"));
  // Guards the loop below: findText gives -1 for a missing entry, an index the arrow keys never
  // reach, and the loop would not end.
  ASSERT_GE(target, 0);
  // Moves one entry at a time, so each profile on the way is selected too before the target is
  // reached.
  while (e->ProfileCombo->currentIndex() != target)
    QTest::keyClick(e->ProfileCombo, e->ProfileCombo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
  EXPECT_EQ(e->selectedProfile(), second);
  // Rows without a tick follow the new profile: eBay goes from "253" to "99" and Yahoo! from "t1"
  // to empty. The ticked Amazon and eBay Motors rows keep "a1" and "700".
  EXPECT_EQ(text("ebay"), QStringLiteral("99"));
  EXPECT_EQ(text("yahoo"), QString());
  EXPECT_EQ(text("amazon"), QStringLiteral("a1"));
  EXPECT_EQ(text("ebaymotors"), QStringLiteral("700"));
  EXPECT_TRUE(ticked("amazon") && ticked("ebaymotors"));
  EXPECT_FALSE(ticked("ebay") || ticked("yahoo"));
  // The refresh has to go one way, from the profile to the rows. Here the first profile still has
  // its 253 and the second has not picked up the "t1" that the row showed before.
  EXPECT_EQ(Utilities::FieldText(first->ItemSiteById(QStringLiteral("ebay"))->Category(), false), QStringLiteral("253"));
  EXPECT_EQ(Utilities::FieldText(second->ItemSiteById(QStringLiteral("yahoo"))->Category(), false), QString());
  EXPECT_EQ(first->IsModified(), modifiedBefore[0]);
  EXPECT_EQ(second->IsModified(), modifiedBefore[1]);
  EXPECT_EQ(storedProfiles(), profilesBefore);
  EXPECT_EQ(pressOk(*e), QString());
  EXPECT_EQ(openEditor(), nullptr);
  EXPECT_EQ(storedProfiles(), profilesBefore);
  readStored(lamps, [&second](CUsrInvItem& i) {
    EXPECT_EQ(i.ProfileKey()->text(), second->key());
    const Dictionary& over = i.OverrideCategories()->Dict();
    EXPECT_EQ(over.item(QStringLiteral("amazon")).toString(), QStringLiteral("a1"));
    EXPECT_EQ(over.item(QStringLiteral("ebaymotors")).toString(), QStringLiteral("700"));
    // The eBay row showed "99" when OK was pressed, but this came from the profile and the row was
    // not ticked, so it is not saved as an override.
    EXPECT_FALSE(over.Exists(QStringLiteral("ebay")));
    EXPECT_EQ(i.ItemSpecific1()->Dict().item(QStringLiteral("Brand")).toString(), QStringLiteral("Acme"));
  });
}

TEST_F(InvItemEditor, TheMotorsPreviewUsesTheProfilesEbaySettings) {
  const auto p = addProfile(QStringLiteral("Coins"), QStringLiteral("253"), QStringLiteral("t1"));
  p->ItemSiteById(QStringLiteral("ebay"))->TemplateName()->setValue(QStringLiteral("Shiny"));
  // A profile may have no settings of its own for eBay Motors, hence the check. Where it has them,
  // they get a template name that must not turn up in the preview.
  if (auto motors = p->ItemSiteById(QStringLiteral("ebaymotors")))
    motors->TemplateName()->setValue(QStringLiteral("Garage"));
  p->ItemSiteById(QStringLiteral("yahoo"))->TemplateName()->setValue(QStringLiteral("Plain"));
  p->CommitModify();
  const auto lamps = lampItem([&p](CUsrInvItem& i) { i.ProfileKey()->SetRawValue(p->key()); });
  frmInvItemEdit* e = editFirstRow(lamps);
  ASSERT_TRUE(e);
  // The typed text joins the "Lamp" already in the box and is not saved, so the preview has to
  // read the editor and not the stored article.
  QTest::keyClicks(e->Title, QStringLiteral(" stand"));
  showPage(*e, 2);
  QTabBar* sites = e->siteTabs();
  ASSERT_EQ(sites->count(), 4);
  auto previewOf = [e, sites](const char* id) {
    // Looks for the tab by the site id stored in its data, so the test depends neither on the
    // order of the tabs nor on their captions.
    for (int t = 0; t < sites->count(); ++t) {
      if (sites->tabData(t).toString() != QLatin1String(id)) continue;
      QTest::mouseClick(sites, Qt::LeftButton, {}, sites->tabRect(t).center());
      return e->preview()->plainText().trimmed();
    }
    return QStringLiteral("<no tab>");
  };
  // What was typed counts in the preview.
  EXPECT_EQ(previewOf("ebaymotors"), QStringLiteral("Shiny for ebay: Lamp stand"));
  EXPECT_EQ(previewOf("yahoo"), QStringLiteral("Plain for yahoo: Lamp stand"));
  // The eBay tab gives the very text the Motors tab gave, since both use the template "Shiny" with
  // the settings of ebay.
  EXPECT_EQ(previewOf("ebay"), QStringLiteral("Shiny for ebay: Lamp stand"));
}

TEST_F(InvItemEditor, Screenshot) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "taken under Xvfb";
  const auto lamps = lampItem([](CUsrInvItem& i) {
    i.StartBid()->SetRawValue(Money{10000});
    i.AvgCost()->SetRawValue(Money{45000});
    i.Shipping1()->SetRawValue(true);
    i.Carrier1()->SetRawValue(QStringLiteral("UPS Ground"));
    i.Amount1()->SetRawValue(Money{65000});
    i.Weight()->SetRawValue(Money{25000});
  });
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  frmInvItemEdit* e = editFirstRow(lamps);
  ASSERT_TRUE(e);
  auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget());
  ASSERT_TRUE(sub);
  // expandedTo can enlarge the window but never shrink it, so a window already larger than 820 by
  // 680 keeps its size.
  sub->resize(sub->size().expandedTo(QSize(820, 680)));
  QTest::qWait(200);
  saveShot(*sub, QStringLiteral("frmInvItemEdit-basic.png"));
  showPage(*e, 1);
  QTest::qWait(100);
  saveShot(*sub, QStringLiteral("frmInvItemEdit-site.png"));
}

}  // namespace
