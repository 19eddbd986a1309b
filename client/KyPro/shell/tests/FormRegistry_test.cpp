/*
 * Checks a registry that finds the open windows of the program by string keys. Windows are added
 * under a key made from their kind and item, or from a counter for new items; later lookups return
 * the same window and can bring it to the front. Closing takes the key out at once, while the
 * window itself is deleted later, so the tests deliver the waiting deletions before they look at
 * it. Windows that pass through a close are therefore made with new, and those that stay open may
 * live on the stack. At exit the registry asks its windows in turn whether one of them objects.
 */
#include "shell/FormRegistry.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>

#include "ShellTestObjects.h"
#include "shell/CTransferData.h"
#include "shell/IForm.h"

using namespace ky;
using ky::test::NamedItem;

namespace {

// A child window that answers CancelExit as told and records being asked.
class TestForm : public QWidget, public IForm {
 public:
  // Several forms can share one list, which then shows the order in which they were asked. Without
  // a list nothing is recorded.
  explicit TestForm(std::vector<QString>* asked = nullptr, QString name = QString())
      : m_asked(asked), m_name(std::move(name)) {}
  // The answer is true to stop the exit. The name is recorded before the throw, so a window that
  // fails still shows up as asked.
  bool CancelExit(bool askUser) override {
    lastAskUser = askUser;
    if (m_asked) m_asked->push_back(m_name);
    if (throws) throw std::runtime_error("the window is gone half way");
    return refuses;
  }
  bool refuses = false;
  bool throws = false;
  bool lastAskUser = false;

 private:
  // Not owned: the list must outlive the form.
  std::vector<QString>* m_asked;
  QString m_name;
};

// deleteLater() only posts an event, and no event loop runs in these tests. This delivers the
// waiting deletions of all objects at once.
void processDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class Registry : public ::testing::Test {
 protected:
  Registry() {
    m_list1->setKey(QStringLiteral("BatchListSplit1"));
    m_list2->setKey(QStringLiteral("BatchListSplit2"));
  }
  // The windows a test makes on its stack are gone before this member is destroyed, so the
  // registry has to bear windows that vanish while still registered.
  FormRegistry m_registry;
  std::shared_ptr<NamedItem> m_list1 = NamedItem::make(QStringLiteral("CUsrBatchList"));
  std::shared_ptr<NamedItem> m_list2 = NamedItem::make(QStringLiteral("CUsrBatchList"));
};

}  // namespace

TEST_F(Registry, KeysOfKindsItemsAndNewItemsFromOneGrowingCounter) {
  auto profile = NamedItem::make(QStringLiteral("CUsrProfileItem"), QStringLiteral("p7"));
  // A key is the kind, a dot and the item's own key; without an item it is the kind alone.
  EXPECT_EQ(FormRegistry::RegistryKey(QStringLiteral("ProfileItemEdit"), profile.get()), QStringLiteral("ProfileItemEdit.p7"));
  EXPECT_EQ(FormRegistry::RegistryKey(QStringLiteral("InvManager"), nullptr), QStringLiteral("InvManager"));
  EXPECT_EQ(FormRegistry::RegistryKey(QStringLiteral("BatchManager"), m_list1.get()), QStringLiteral("BatchManager.BatchListSplit1"));

  auto* a = new TestForm;  // closed below: the registry unloads it
  TestForm b, c, d;
  // With true as last argument the item is new and has no key yet, so the editor is named by a
  // counter.
  EXPECT_EQ(m_registry.AddFormBatchItemEdit(a, nullptr, m_list1.get(), true), QStringLiteral("NEW_BATCH_ITEM0"));
  EXPECT_EQ(m_registry.AddFormBatchItemEdit(&b, nullptr, m_list1.get(), true), QStringLiteral("NEW_BATCH_ITEM1"));
  // The storefront editors have another prefix but take their number from the same counter, which
  // also runs on across lists: 0 and 1 are used, so this is 2.
  EXPECT_EQ(m_registry.AddFormBatchItemStorefrontEdit(&c, nullptr, m_list2.get(), true),
            QStringLiteral("NEW_BATCH_ITEM_STOREFRONT2"));
  EXPECT_EQ(m_registry.NewItemCounter(), 3);
  // Closing does not give a key back.
  m_registry.CloseFormBatchItemEdit(a, QStringLiteral("NEW_BATCH_ITEM0"));
  EXPECT_EQ(m_registry.AddFormBatchItemEdit(&d, nullptr, m_list1.get(), true), QStringLiteral("NEW_BATCH_ITEM3"));
  // The keys stay in the order of registration, with the closed first one missing.
  EXPECT_EQ(m_registry.Keys(), (QStringList{QStringLiteral("NEW_BATCH_ITEM1"), QStringLiteral("NEW_BATCH_ITEM_STOREFRONT2"),
                                            QStringLiteral("NEW_BATCH_ITEM3")}));
  processDeletes();
}

TEST_F(Registry, TheSameItemNumberInTwoBatchesOpensTwoEditors) {
  auto item3a = NamedItem::make(QStringLiteral("CUsrBatchItem"), QStringLiteral("3"));
  auto item3b = NamedItem::make(QStringLiteral("CUsrBatchItem"), QStringLiteral("3"));
  // Only this item gets a parent, since it is the one added below without naming its list.
  item3b->setParent(m_list2.get());
  QPointer<TestForm> editorA = new TestForm;  // closed below: the registry unloads it
  TestForm editorB, batchWindow;
  ASSERT_TRUE(m_registry.AddFormBatchManager(&batchWindow, m_list1.get()));

  const QString keyA = m_registry.AddFormBatchItemEdit(editorA, item3a.get(), m_list1.get(), false);
  // The key is that of the batch window with the item number behind it, so the same number 3 in
  // two lists gives two keys.
  EXPECT_EQ(keyA, QStringLiteral("BatchManager.BatchListSplit1.3"));
  // The second batch's item 3 is not open yet: no editor is found for it.
  EXPECT_EQ(m_registry.GetFormBatchItemEdit(item3b.get(), m_list2.get(), false), nullptr);
  // Its list comes from the item's parent when the caller does not name it.
  const QString keyB = m_registry.AddFormBatchItemEdit(&editorB, item3b.get(), nullptr, false);
  EXPECT_EQ(keyB, QStringLiteral("BatchManager.BatchListSplit2.3"));

  EXPECT_EQ(m_registry.GetFormBatchItemEdit(item3a.get(), m_list1.get(), false), editorA.data());
  EXPECT_EQ(m_registry.GetFormBatchItemEdit(item3b.get(), m_list2.get(), false), &editorB);
  // For an existing item both editor kinds share one key, so the storefront lookup finds the
  // window added as an ordinary editor.
  EXPECT_EQ(m_registry.GetFormBatchItemStorefrontEdit(item3b.get(), m_list2.get(), false), &editorB);
  // The batch window keeps its own key beside its items' editors.
  EXPECT_EQ(m_registry.GetFormBatchManager(m_list1.get(), false), &batchWindow);

  m_registry.CloseFormBatchItemEdit(editorA, keyA);
  EXPECT_EQ(m_registry.GetFormBatchItemEdit(item3a.get(), m_list1.get(), false), nullptr);
  EXPECT_EQ(m_registry.GetFormBatchItemEdit(item3b.get(), m_list2.get(), false), &editorB);
  // Until this call the closed window still exists, although its key is already gone.
  processDeletes();
  EXPECT_TRUE(editorA.isNull());
}

TEST_F(Registry, OpeningAnOpenItemBringsItsMinimisedEditorToTheFront) {
  QMdiArea area;
  m_registry.setMdiArea(&area);
  area.resize(800, 600);
  area.show();
  auto item = NamedItem::make(QStringLiteral("CUsrInvItem"), QStringLiteral("12"));
  auto* editor = new TestForm;
  // The area wraps the editor in a sub window and owns both, so they are deleted with the area at
  // the end of the test.
  QMdiSubWindow* sub = area.addSubWindow(editor);
  sub->show();
  auto* other = new TestForm;
  QMdiSubWindow* otherSub = area.addSubWindow(other);
  otherSub->show();
  m_registry.AddFormInvItemEdit(editor, item.get());
  sub->showMinimized();
  // The editor is now both minimised and behind another window, so bringing it back has to undo
  // two things.
  area.setActiveSubWindow(otherSub);
  ASSERT_TRUE(sub->isMinimized());
  EXPECT_EQ(m_registry.ActiveChild(), other);

  EXPECT_EQ(m_registry.GetFormInvItemEdit(item.get(), false), editor);
  EXPECT_TRUE(sub->isMinimized());  // without openIt nothing happens
  EXPECT_EQ(m_registry.GetFormInvItemEdit(item.get(), true), editor);
  EXPECT_FALSE(sub->isMinimized());
  // currentSubWindow() is asked because activeSubWindow() can be null while the area's own window
  // is not the active one.
  EXPECT_EQ(area.currentSubWindow(), sub);
  EXPECT_EQ(m_registry.ActiveIForm(), static_cast<IForm*>(editor));
}

TEST_F(Registry, ClosingRemovesTheKeyUnloadsTheWindowAndDisablesTheChildCommands) {
  QMdiArea area;
  m_registry.setMdiArea(&area);
  auto profile = NamedItem::make(QStringLiteral("CUsrProfileItem"), QStringLiteral("p1"));
  auto* editor = new TestForm;
  // Both the frame and the editor in it are watched, so an empty frame left behind in the area
  // would be noticed.
  QPointer<QMdiSubWindow> sub = area.addSubWindow(editor);
  QPointer<QWidget> watched = editor;
  m_registry.AddFormProfileItemEdit(editor, profile.get());
  QSignalSpy refresh(&m_registry, &FormRegistry::RefreshMenus);

  // The key goes and the signal comes within this call; the deletion waits for processDeletes().
  m_registry.CloseFormProfileItemEdit(editor, profile.get());
  EXPECT_FALSE(m_registry.Contains(QStringLiteral("ProfileItemEdit.p1")));
  ASSERT_EQ(refresh.count(), 1);
  EXPECT_EQ(refresh.at(0).at(0).toBool(), true);
  processDeletes();
  EXPECT_TRUE(sub.isNull());
  EXPECT_TRUE(watched.isNull());
  // The window is gone: the registry never hands it out again.
  EXPECT_EQ(m_registry.GetFormProfileItemEdit(profile.get(), true), nullptr);
  // Removing an absent key does nothing.
  m_registry.RemoveKey(QStringLiteral("nothing"));
}

TEST_F(Registry, BatchWindowsAreListedInOrderAndOpenOnlyOncePerList) {
  auto* first = new TestForm;  // closed below: the registry unloads it
  TestForm second, again;
  EXPECT_TRUE(m_registry.AddFormBatchManager(first, m_list1.get()));
  EXPECT_TRUE(m_registry.AddFormBatchManager(&second, m_list2.get()));
  // A second window for the same list is refused and the first keeps its place, unlike
  // RegisterForm, which replaces.
  EXPECT_FALSE(m_registry.AddFormBatchManager(&again, m_list1.get()));
  EXPECT_EQ(m_registry.GetFormBatchManager(m_list1.get(), false), first);
  EXPECT_EQ(m_registry.batches(), (QList<QWidget*>{first, &second}));
  m_registry.setActiveBatch(first);
  EXPECT_EQ(m_registry.ActiveBatch(), first);
  m_registry.CloseFormBatchManager(first, m_list1.get());
  // The closed window leaves the list of batches at once, before it is deleted.
  EXPECT_EQ(m_registry.batches(), QList<QWidget*>{&second});
  processDeletes();
  EXPECT_EQ(m_registry.ActiveBatch(), nullptr);  // its window is gone
  EXPECT_EQ(m_registry.GetFormBatchManager(m_list1.get(), false), nullptr);
  // With the first window closed its list is free again, and the window refused above is now
  // taken.
  EXPECT_TRUE(m_registry.AddFormBatchManager(&again, m_list1.get()));
  processDeletes();
}

TEST_F(Registry, SingleWindowsAreMadeOnceAndOnlyWhenAskedTo) {
  int made = 0;
  std::unique_ptr<QWidget> dialog;
  // The factory counts its calls and keeps the dialog itself; the registry is handed a plain
  // pointer.
  const auto make = [&]() -> QWidget* {
    ++made;
    dialog = std::make_unique<QWidget>();
    return dialog.get();
  };
  // Nothing is registered and nothing may be made, so the answer is null. The count of 1 further
  // down shows that the factory was not called here.
  EXPECT_EQ(m_registry.GetSingleForm(FormRegistry::kSiteSelect, false, make), nullptr);
  QWidget* created = m_registry.GetSingleForm(FormRegistry::kSiteSelect, true, make);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(m_registry.GetSingleForm(FormRegistry::kSiteSelect, false, make), created);
  EXPECT_EQ(m_registry.GetSingleForm(FormRegistry::kSiteSelect, true, make), created);
  EXPECT_EQ(made, 1);
  // Registering a key that is present replaces its window in its place.
  QWidget replacement;
  m_registry.RegisterForm(QStringLiteral("UReg"), &replacement);
  // SiteSelect was registered before UReg and stays first in the list, though its window is set
  // again after UReg was added.
  m_registry.RegisterForm(FormRegistry::kSiteSelect, &replacement);
  EXPECT_EQ(m_registry.Keys(), (QStringList{QStringLiteral("SiteSelect"), QStringLiteral("UReg")}));
  EXPECT_EQ(m_registry.FormOf(QStringLiteral("SiteSelect")), &replacement);
  EXPECT_EQ(m_registry.FormOf(QStringLiteral("siteselect")), nullptr);  // keys are compared exactly
}

TEST_F(Registry, TheExitWalkAsksInOrderOfRegistrationAndStopsAtTheFirstRefusal) {
  std::vector<QString> asked;
  // All three write to the same list, and it is declared before them so that it outlives them.
  TestForm batch(&asked, QStringLiteral("batch")), editor(&asked, QStringLiteral("editor")),
      prefs(&asked, QStringLiteral("prefs"));
  QWidget plain;  // a dialog without IForm
  m_registry.AddFormBatchManager(&batch, m_list1.get());
  m_registry.RegisterForm(FormRegistry::kConfirmWindow, &plain);
  m_registry.AddFormBatchItemEdit(&editor, nullptr, m_list1.get(), true);
  m_registry.RegisterForm(FormRegistry::kQuickPrefs, &prefs);

  // False means that no window objects. The plain dialog cannot be asked and is passed over
  // without stopping the walk.
  EXPECT_FALSE(m_registry.CancelExit(true));
  EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("batch"), QStringLiteral("editor"), QStringLiteral("prefs")}));
  EXPECT_TRUE(prefs.lastAskUser);

  asked.clear();
  editor.refuses = true;
  EXPECT_TRUE(m_registry.CancelExit(false));
  // The refusal of the second window ends the walk, so prefs is not asked any more.
  EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("batch"), QStringLiteral("editor")}));
  EXPECT_FALSE(editor.lastAskUser);

  // A window whose answer fails keeps the program open too.
  asked.clear();
  editor.refuses = false;
  batch.throws = true;
  // The exception does not leave the walk: it counts as a refusal, and the windows after batch are
  // not asked.
  EXPECT_TRUE(m_registry.CancelExit(true));
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("batch")});

  // A window that went away by itself is not asked.
  batch.throws = false;
  asked.clear();
  {
    TestForm gone(&asked, QStringLiteral("gone"));
    // If this window were still asked, its refusal would turn the result below to true.
    gone.refuses = true;
    m_registry.RegisterForm(QStringLiteral("Gone"), &gone);
  }
  EXPECT_FALSE(m_registry.CancelExit(true));
  // Batch, editor and prefs; the window destroyed at the end of the block is not among them.
  EXPECT_EQ(asked.size(), 3u);
}
