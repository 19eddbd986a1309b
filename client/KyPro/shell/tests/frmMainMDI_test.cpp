/*
 * Drives the main MDI window through its public interface and checks what it stores, enables,
 * shows and calls. The tests give frmMainMDI a temporary configuration, fake child windows and,
 * where needed, a set of service callbacks, then trigger commands, keys or clicks and read the
 * fakes' counters and lists. Command state follows the active child's menu bits once RefreshMenus
 * has run, so tests that change the bits call it before looking. Frame and image bar sizes are
 * stored in units of fifteen to the pixel, which is why pixel values appear multiplied or divided
 * by 15. The sync flag, host, browser, login and debug sink are shared by the whole process, so a
 * test that installs its own must take it out again.
 */
#include "shell/frmMainMDI.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "StartupTestSupport.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/CWrapStamps.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/IBrowser.h"
#include "foundation/host/IServiceLogin.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/CDumbDatItem.h"
#include "listings/CUsrBatchItem.h"
#include "shell/IBatchWindow.h"
#include "shell/LeftNavBar.h"
#include "shell/ProgramStart.h"

using namespace ky;
using ky::test::ClosingForm;
using ky::test::QueuedMessageRecorder;

namespace {

// GoogleTest builds a new fixture object for each test, so window state stored by one test cannot
// leak into the next through m_cfg.
class MainWindow : public ::testing::Test {
 protected:
  // The configuration is initialised before a test body runs, so a window can be built on it at
  // once and finds nothing stored yet.
  MainWindow() {
    ky::test::testRoot();
    m_cfg->init(m_dir.path() + QStringLiteral("/JdPro"));
  }
  // Reads back under the window's own form name, the same key the window saves under. An attribute
  // that was not stored comes back as an empty string.
  QString stored(const char* attr) const { return m_cfg->WindowState(frmMainMDI::kFormName, QLatin1String(attr)); }
  // Plants a value as if an earlier run had saved it. It takes any text, so the tests can also
  // plant values that are not numbers.
  void store(const char* attr, const QString& v) { m_cfg->setWindowState(frmMainMDI::kFormName, QLatin1String(attr), v); }

  // Declared before m_cfg so that it is destroyed after it: the folder is still there when the
  // fixture lets go of the configuration.
  QTemporaryDir m_dir;
  std::shared_ptr<CKyAppCfg> m_cfg = std::make_shared<CKyAppCfg>();
};

// One window saves, a second one built on the same configuration restores. The inner block
// destroys the first before the second exists, so the two share nothing but m_cfg.
TEST_F(MainWindow, ANormalWindowStateGoesRoundTheConfiguration) {
  {
    frmMainMDI w(m_cfg);
    w.ShowMainWindow();  // nothing stored: maximised
    EXPECT_TRUE(w.isMaximized());
    // The window must leave the maximised state first, since a maximised window does not store its
    // position and size.
    w.showNormal();
    w.setGeometry(QRect(40, 60, 800, 600));
    // The album size is already in stored units, so 3120 is expected back unchanged, while the
    // pixel geometry is converted.
    w.setAlbumSize(3120);
    w.SaveWindowState();
  }
  // State 0 is a normal window. The rectangle is stored at fifteen units to the pixel: 40 gives
  // 600, 60 gives 900, 800 gives 12000 and 600 gives 9000.
  EXPECT_EQ(stored("WindowState"), QStringLiteral("0"));
  EXPECT_EQ(stored("Left"), QStringLiteral("600"));
  EXPECT_EQ(stored("Top"), QStringLiteral("900"));
  EXPECT_EQ(stored("Width"), QStringLiteral("12000"));
  EXPECT_EQ(stored("Height"), QStringLiteral("9000"));
  EXPECT_EQ(stored("AlbumSize"), QStringLiteral("3120"));

  frmMainMDI again(m_cfg);
  again.ShowMainWindow();
  EXPECT_FALSE(again.isMaximized());
  EXPECT_EQ(again.geometry(), QRect(40, 60, 800, 600));
  EXPECT_EQ(again.albumSize(), 3120);
}

// State 2 is a maximised window. Its size is left out of the configuration, so Width reads back
// empty, and 2400 is the album size of a window on which none was set.
TEST_F(MainWindow, AMaximisedWindowStoresOnlyItsStateAndAlbum) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  ASSERT_TRUE(w.isMaximized());
  w.SaveWindowState();
  EXPECT_EQ(stored("WindowState"), QStringLiteral("2"));
  EXPECT_EQ(stored("Width"), QString());
  EXPECT_EQ(stored("AlbumSize"), QStringLiteral("2400"));
}

// A stored state is used only when its width is a usable number; otherwise the window opens
// maximised. State 1, a window that was minimised, opens normal so that it does not come up hidden
// in the task bar.
TEST_F(MainWindow, AMissingOrBrokenStoredStateLeavesTheWindowMaximised) {
  struct Case {
    const char* name;
    QString state, width;
    bool maximised;
  };
  const Case cases[] = {
      {"nothing stored", QString(), QString(), true},
      {"maximised", QStringLiteral("2"), QStringLiteral("10500"), true},
      {"normal", QStringLiteral("0"), QStringLiteral("10500"), false},
      {"minimised comes back normal", QStringLiteral("1"), QStringLiteral("10500"), false},
      {"a width that is no number", QStringLiteral("0"), QStringLiteral("wide"), true},
      {"a width that is no finite number", QStringLiteral("0"), QStringLiteral("inf"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one configuration, so both values are written anew each round, the empty
    // ones too. Otherwise a case would inherit the width of the one before.
    store("WindowState", c.state);
    store("Width", c.width);
    frmMainMDI w(m_cfg);
    w.ShowMainWindow();
    EXPECT_EQ(w.isMaximized(), c.maximised);
    if (!c.maximised) {
      // The stored 10500 units at fifteen to the pixel make 700 pixels.
      EXPECT_EQ(w.width(), 700);
    }
  }
}

// A close by the user or the session asks the child once, and an unsaved batch stops it. The
// program's own close asks nobody and goes through even with unsaved work, hence the expected
// count of 0.
TEST_F(MainWindow, ClosingAsksTheChildrenUnlessTheProgramItselfCloses) {
  struct Case {
    const char* name;
    frmMainMDI::CloseReason reason;
    bool unsaved;
    int asked;
    bool closes;
  };
  const Case cases[] = {
      {"user, all saved", frmMainMDI::CloseReason::User, false, 1, true},
      {"user, unsaved batch", frmMainMDI::CloseReason::User, true, 1, false},
      {"session end, unsaved batch", frmMainMDI::CloseReason::Session, true, 1, false},
      {"session end, all saved", frmMainMDI::CloseReason::Session, false, 1, true},
      {"the program's own unload", frmMainMDI::CloseReason::Program, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case saved. Without this the check for state 2 at the end of the
    // round would pass on the old value even if this close had stored nothing. An empty state also
    // makes the window open maximised.
    store("WindowState", QString());
    frmMainMDI w(m_cfg);
    w.ShowMainWindow();
    auto* child = new ClosingForm;
    child->unsaved = c.unsaved;
    // The subwindow takes the widget over, so the child is created with new and not deleted here.
    w.mdiArea()->addSubWindow(child)->show();
    // The child is also entered in the registry, under a key with the batch manager prefix,
    // besides being placed in the MDI area.
    w.registry().RegisterForm(QStringLiteral("BatchManager.BatchListSplit1"), child);
    int closedSignals = 0;
    QObject::connect(&w, &frmMainMDI::closed, [&] { ++closedSignals; });
    EXPECT_EQ(w.requestClose(c.reason), c.closes);
    EXPECT_EQ(child->asked, c.asked);
    // lastAskUser says something only after the child was asked, so the case with no question
    // skips it.
    if (c.asked) {
      EXPECT_TRUE(child->lastAskUser);
    }
    // The closed signal comes exactly once for a close that went through and not at all for a
    // cancelled one.
    EXPECT_EQ(closedSignals, c.closes ? 1 : 0);
    EXPECT_EQ(w.isVisible(), !c.closes);
    // The window state is stored also when the closing was cancelled.
    EXPECT_EQ(stored("WindowState"), QStringLiteral("2"));
  }
}

// Calls the session end entry point directly. Both forms are asked although one has nothing to
// save, a single unsaved form makes the answer false, and the window state is stored even so.
TEST_F(MainWindow, TheSessionsEndAsksTheChildrenSoUnsavedBatchesAreNotLost) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  // These forms are registered but not placed in the MDI area, so they can live on the stack.
  // Declared after the window, they are destroyed before it.
  ClosingForm saved, unsaved;
  unsaved.unsaved = true;
  w.registry().RegisterForm(QStringLiteral("BatchManager.a"), &saved);
  w.registry().RegisterForm(QStringLiteral("BatchManager.b"), &unsaved);
  EXPECT_FALSE(w.SessionEnding());
  EXPECT_EQ(saved.asked, 1);
  EXPECT_EQ(unsaved.asked, 1);
  EXPECT_TRUE(unsaved.lastAskUser);
  EXPECT_EQ(stored("WindowState"), QStringLiteral("2"));
  // Once the form has nothing left to save, the same call succeeds, so the earlier refusal leaves
  // no lasting state behind.
  unsaved.unsaved = false;
  EXPECT_TRUE(w.SessionEnding());
}

// ----- the commands

// A child window whose menu bits are set by the test; it counts the edit commands.
class BitsForm : public QWidget, public IForm {
 public:
  // The window learns from here which commands to enable: each of the low eight bits of availOpt
  // stands for one group of commands. The value is read when the menus are refreshed, so changing
  // bits has no effect before that.
  void GetMenuInfo(CTransferData&, QString& objectName, qint32& availOpt) override {
    objectName = QStringLiteral("Batch Item");
    availOpt = bits;
  }
  // Puts a text of its own into the transfer object, so a copy that reached the form can be told
  // from content that was there before.
  void EditMenuCopy(CTransferData& data) override {
    ++copies;
    data.setText(QStringLiteral("copied"));
  }
  void EditMenuPaste(CTransferData&) override { ++pastes; }
  void EditMenuDelete() override { ++deletes; }
  // False means the form does not object to closing, so these children do not hold up the window
  // when it goes away.
  bool CancelExit(bool) override { return false; }
  qint32 bits = 0;
  int copies = 0, pastes = 0, deletes = 0;
};

// A data item that has nothing but a fixed key. It stands in for a batch list where a test needs
// the list's key and identity but none of its contents.
class KeyedList : public CDumbDatItem {
 public:
  explicit KeyedList(QString key) : m_key(std::move(key)) {}
  QString key() const override { return m_key; }

 private:
  QString m_key;
};

// A batch window without any interface of its own. Tests set its public fields to choose what it
// reports and read the counters and the made list to see what the main window did with it.
class FakeBatchWindow : public BitsForm, public IBatchWindow {
 public:
  bool IsValidator() const override { return validator; }
  int SelectedCount() const override { return selected; }
  std::vector<std::shared_ptr<CUsrBatchItem>> SelectedItems() const override { return selectedItems; }
  ObjectRef BatchList() const override { return list; }
  // Hands out a new item and keeps a reference to it, so the test can inspect the item after the
  // main window has filled it in. Keys count up from 100 in order of creation: the first item gets
  // 100, the second 101.
  std::shared_ptr<CUsrBatchItem> NewItem() override {
    auto item = std::make_shared<CUsrBatchItem>();
    item->init(nullptr, QString::number(made.size() + 100));
    made.push_back(item);
    return item;
  }
  std::vector<std::shared_ptr<CUsrBatchItem>> selectedItems;
  std::vector<std::shared_ptr<CUsrBatchItem>> made;
  void EditSelItem() override { ++edits; }
  void AddItem() override { ++adds; }
  bool validator = false;
  // Set separately from selectedItems; a test that needs both a count and the items must fill in
  // both.
  int selected = 0;
  int edits = 0, adds = 0;
  // Windows start with the same list key. A test that registers two of them gives one another list
  // first.
  std::shared_ptr<KeyedList> list = std::make_shared<KeyedList>(QStringLiteral("BatchListSplit1"));
};

// An inventory manager's folder members, called by name.
class FolderForm : public BitsForm {
  Q_OBJECT
 public slots:
  // A call by name finds a slot through Qt's meta-object system, so the spelling matters, the
  // class needs Q_OBJECT, and the generated moc file is included at the end of the source.
  void cmdAddFolder_click() { calls << QStringLiteral("add"); }
  void cmdRenameFolder_click() { calls << QStringLiteral("rename"); }
  void cmdDeleteFolder_click() { calls << QStringLiteral("delete"); }

 public:
  QStringList calls;
};

// Keeps every log entry, whatever the log's mode.
class LogRecorder : public IDebug {
 public:
  // The list is borrowed, not owned. It must outlive the recorder, so a test removes the sink
  // before its list goes out of scope.
  explicit LogRecorder(QStringList* lines) : m_lines(lines) {}
  void log(const QString& msg) override { *m_lines << msg; }
  void err(const QString& msg) override { *m_lines << msg; }

 private:
  QStringList* m_lines;
};

// Notes the addresses instead of starting a browser, and reports success so that the caller goes
// on as if the page had opened.
class BrowserRecorder : public IBrowser {
 public:
  bool OpenAddress(const QString& address) override {
    opened << address;
    return true;
  }
  QStringList opened;
};

// Supplies a constant login, so the signed-in pages can be requested without any stored account.
class FakeLogin : public IServiceLogin {
 public:
  QString ServerURL() const override { return QStringLiteral("http://127.0.0.1:9"); }
  QString UserId() const override { return QStringLiteral("seller7"); }
  QString UserPassword() const override { return QStringLiteral("pw"); }
  QString LoginCodePrefix() const override { return QStringLiteral("pre"); }
  QString LoginCodeSuffix() const override { return QStringLiteral("post"); }
};

// Installs itself as the application host for as long as it lives. Only one can be in force at a
// time, and the destructor sets the host to null rather than restoring an earlier one.
class HostRecorder : public IAppHost {
 public:
  HostRecorder() { setAppHost(this); }
  ~HostRecorder() override { setAppHost(nullptr); }
  QString RootDir() const override { return ky::test::testRoot(); }
  QString AppVersion() const override { return QStringLiteral("1.0.100"); }
  void QuitProgram(const QString&) override {}
  // Answers at once in place of a dialog, which would otherwise wait for a click, and keeps the
  // text for the test to compare.
  Answer MsgBox(const QString& text, Buttons, Icon) override {
    texts << text;
    return Answer::Ok;
  }
  void DoEvents() override {}
  QStringList texts;
};

// Starts the window in the normal state at a known size: 15000 by 10500 units, which is 1000 by
// 700 pixels. The values must be stored before a test calls ShowMainWindow, and the constructor
// does so ahead of the test body.
class Commands : public MainWindow {
 protected:
  Commands() {
    store("WindowState", QStringLiteral("0"));
    store("Width", QStringLiteral("15000"));
    store("Height", QStringLiteral("10500"));
  }
  // A command name that does not exist fails the test and then counts as disabled, so a misspelt
  // name cannot pass unnoticed in a check that expects a disabled command.
  bool on(frmMainMDI& w, const char* name) {
    QAction* a = w.command(QLatin1String(name));
    EXPECT_NE(a, nullptr) << name;
    return a && a->isEnabled();
  }
  // Adds a child to the area and makes it the active one.
  void activate(frmMainMDI& w, QWidget* child) {
    // The area wraps the child in a subwindow that takes it over, so children passed in here are
    // created with new and not deleted by the tests.
    QMdiSubWindow* sub = w.mdiArea()->addSubWindow(child);
    sub->show();
    w.mdiArea()->setActiveSubWindow(sub);
  }
  // Creates an empty file and returns its full path. The recent files list checks that a file
  // exists, so a made-up path would not do. The file closes when f goes out of scope.
  QString file(const QString& name) {
    const QString path = m_dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
  }
};

// The commands that depend on the active child. Each test case runs through the whole list, so a
// command enabled by the wrong bit is noticed as well as one that stays disabled.
const char* const kChildCommands[] = {
    "mnuEditCut",    "mnuTablesCut",    "mnuTablesBatchCut",    "mnumdiCut",      "mnuEditCopy",
    "mnuTablesCopy", "mnuTablesBatchCopy", "mnumdiCopy",        "mnuEditPaste",   "mnuTablesPaste",
    "mnuTablesBatchPaste", "mnumdiPaste", "mnuEditDelete",     "mnuTablesDelete", "mnuTablesBatchDelete",
    "mnuFileSave",   "mnuFileSaveAs",   "mnumdiSave",           "mnuListingEdit", "mnuFileClose",
    "mnuListingChangeSite"};

TEST_F(Commands, EachMenuBitEnablesExactlyItsCommands) {
  struct Case {
    qint32 bits;
    std::vector<const char*> enabled;
  };
  // One bit drives the same action in several menus at once: bit 1 enables the four cut commands.
  // Bits add up, so 2 | 64 gives the copy commands and Close together. Delete has no toolbar
  // command, so bit 8 enables three.
  const Case cases[] = {
      {0, {}},
      {1, {"mnuEditCut", "mnuTablesCut", "mnuTablesBatchCut", "mnumdiCut"}},
      {2, {"mnuEditCopy", "mnuTablesCopy", "mnuTablesBatchCopy", "mnumdiCopy"}},
      {4, {"mnuEditPaste", "mnuTablesPaste", "mnuTablesBatchPaste", "mnumdiPaste"}},
      {8, {"mnuEditDelete", "mnuTablesDelete", "mnuTablesBatchDelete"}},
      {16, {"mnuFileSave", "mnuFileSaveAs", "mnumdiSave"}},
      {32, {"mnuListingEdit"}},
      {64, {"mnuFileClose"}},
      {128, {"mnuListingChangeSite"}},
      {2 | 64, {"mnuEditCopy", "mnuTablesCopy", "mnuTablesBatchCopy", "mnumdiCopy", "mnuFileClose"}},
      {256 | 1024, {}},  // higher bits mean nothing
  };
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  auto* child = new BitsForm;
  activate(w, child);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    child->bits = c.bits;
    w.RefreshMenus(false);
    for (const char* name : kChildCommands) {
      // qstrcmp compares the characters. Comparing the two pointers would depend on whether equal
      // literals share one address.
      const bool expected = std::find_if(c.enabled.begin(), c.enabled.end(), [&](const char* e) {
                              return qstrcmp(e, name) == 0;
                            }) != c.enabled.end();
      EXPECT_EQ(on(w, name), expected) << name;
    }
  }
  // A closed child leaves every child command disabled.
  child->bits = 255;
  // All eight bits are switched on first, so that the second call has something to disable. The
  // child still reports 255 at that point, so the true argument must outweigh the child's bits.
  w.RefreshMenus(false);
  w.RefreshMenus(true);
  for (const char* name : kChildCommands) EXPECT_FALSE(on(w, name)) << name;
}

// The same child with the same 255 bits is checked as a batch window and as an import preview. As
// a preview it keeps Edit Batch Listing and loses the rest, including the recurring command.
TEST_F(Commands, AnImportPreviewAllowsOnlyEditBatchListing) {
  frmMainMDI w(m_cfg);
  MainWindowServices s;
  // An empty optional is the answer of a cancelled dialog.
  s.askRecurrence = [](const QString&, QWidget*) { return std::optional<MainWindowServices::Recurrence>(); };
  w.setServices(s);
  w.ShowMainWindow();
  auto* batch = new FakeBatchWindow;
  batch->bits = 255;
  batch->selected = 1;
  activate(w, batch);
  w.RefreshMenus(false);
  EXPECT_TRUE(on(w, "mnuFileClose"));
  EXPECT_TRUE(on(w, "mnuTablesBatchRecurring"));  // one selected row

  batch->validator = true;
  w.RefreshMenus(false);
  for (const char* name : kChildCommands)
    EXPECT_EQ(on(w, name), qstrcmp(name, "mnuListingEdit") == 0) << name;
  EXPECT_FALSE(on(w, "mnuTablesBatchRecurring"));

  struct Case {
    int selected;
    bool recurring;
  };
  // The preview flag is cleared again, because it would disable the recurring command whatever the
  // number of rows.
  batch->validator = false;
  // Recurring needs exactly one selected row: none and two both leave it disabled.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
    batch->selected = c.selected;
    w.RefreshMenus(false);
    EXPECT_EQ(on(w, "mnuTablesBatchRecurring"), c.recurring) << c.selected;
  }
}

TEST_F(Commands, WithoutAChildTheEditKeysDoNothing) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  w.activateWindow();
  // Shortcuts reach a window only while it is active, so sending keys before this point could make
  // the test pass without a key having arrived.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  for (const char* name : {"mnumdiSave", "mnumdiCut", "mnumdiCopy", "mnumdiPaste", "mnuEditCut", "mnuEditCopy",
                           "mnuEditPaste", "mnuEditDelete", "mnuFileClose", "mnuListingEdit"})
    EXPECT_FALSE(on(w, name)) << name;
  // A marker in the transfer object: a copy or cut that ran without a child would replace it or
  // change its type.
  w.editTransfer().setText(QStringLiteral("kept"));
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_Delete);
  EXPECT_EQ(w.editTransfer().dataTypeHeld(), CTransferData::kText);
  EXPECT_EQ(w.editTransfer().Text(), QStringLiteral("kept"));

  // With a child that can copy, the same key reaches it.
  auto* child = new BitsForm;
  child->bits = IForm::kMenuCopy;
  activate(w, child);
  w.RefreshMenus(false);
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(child->copies, 1);
  EXPECT_EQ(child->deletes, 0);
  // Copy is the only bit set, so Ctrl+X finds its command disabled and the copy count stays at 1.
  QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);  // no cut bit
  EXPECT_EQ(child->copies, 1);
}

TEST_F(Commands, TheToolbarHasItsNineButtonsInOrder) {
  frmMainMDI w(m_cfg);
  const auto list = w.MakeMdiToolbarItemList();
  ASSERT_EQ(list.size(), 9);
  // An empty key marks a separator. Below, *keys[i] reads the first character and is zero for
  // those entries, which must have style 4 instead of 0 and become separator actions without an
  // icon check.
  const char* keys[] = {"mnumdiNew", "mnumdiOpen", "mnumdiSave", "", "mnumdiCut",
                        "mnumdiCopy", "mnumdiPaste", "", "mnumdiSpecialOffers"};
  const char* tips[] = {"Create a New Batch", "Open an Existing Batch", "Save a Batch", "", "Cut", "Copy", "Paste", "",
                        "Announcements"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(list[i].Key, QLatin1String(keys[i])) << i;
    EXPECT_EQ(list[i].ToolTipText, QLatin1String(tips[i])) << i;
    EXPECT_EQ(list[i].Style, *keys[i] ? 0 : 4) << i;
  }
  EXPECT_TRUE(list[8].Image.endsWith(QLatin1String("sitespecials2.ico")));
  const auto actions = w.toolbar()->actions();
  // The finished toolbar is compared with the same table as the item list, so the test covers both
  // the description and the actions built from it.
  ASSERT_EQ(actions.size(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(actions[i]->objectName(), QLatin1String(keys[i])) << i;
    EXPECT_EQ(actions[i]->isSeparator(), !*keys[i]) << i;
    if (*keys[i]) {
      EXPECT_FALSE(actions[i]->icon().isNull()) << i;
    }
  }
  // The image list holds more pictures than the toolbar shows, among them the drag icon, so it is
  // checked by key and not by count.
  for (const char* key : {"mnumdiNew", "mnumdiCRM", "mnumdiPAM", "mnumdiSettings", "mnumdiOpen", "mnumdiSave",
                          "mnumdiCut", "mnumdiCopy", "mnumdiPaste", "mnumdiToggleAlbum", "mnumdiInventory",
                          "mnumdiSpecialOffers", "mnumdiSync", "DragIcon"})
    EXPECT_TRUE(w.imageList().contains(QLatin1String(key))) << key;
  // The hidden pop-ups.
  ASSERT_NE(w.popupMenu(QStringLiteral("TablesBatch")), nullptr);
  EXPECT_EQ(w.popupMenu(QStringLiteral("TablesBatch"))->actions().size(), 5);
  EXPECT_EQ(w.popupMenu(QStringLiteral("Tables"))->actions().size(), 4);
  EXPECT_EQ(w.popupMenu(QStringLiteral("Folders"))->actions().size(), 3);
}

// The routed commands start disabled because no service is set for them, and setServices alone
// enables them: no refresh of the menus comes in between.
TEST_F(Commands, CommandsWhoseWindowsAreMissingStayDisabled) {
  const char* routed[] = {"mnuFileNew",       "mnumdiNew",          "mnuFileOpen",      "mnumdiOpen",
                          "mnuFileAddImages", "mnuFileAddWebImages", "mnuEditPreferences", "mnuEditProfileManager",
                          "mnuViewInventory", "mnuListingNew",      "mnuListingNewInventory", "mnuToolsInvImporter",
                          "mnuToolsBatchImporter"};
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  for (const char* name : routed) EXPECT_FALSE(on(w, name)) << name;
  // The commands of the core and the web keep working.
  for (const char* name : {"mnuToolsStamps", "mnuToolsQuendal", "mnuHelpAbout", "mnuHelpAnnouncements",
                           "mnuViewImageBar", "mnuWindowCascade", "mnuFileExit"})
    EXPECT_TRUE(on(w, name)) << name;

  int made = 0;
  MainWindowServices s;
  // Returns no window but counts the call, so the test can see that the command reached the
  // callback and also how the window copes with a null result.
  s.newBatchManager = [&]() -> IBatchWindow* { ++made; return nullptr; };
  s.openBatchFile = [](const QString&) { return true; };
  s.addImages = [] {};
  s.addWebImages = [](QWidget*) {};
  s.makeQuickPrefs = s.makeProfileManager = s.makeInvManager = [] { return new QWidget; };
  s.inventoryImporter = s.batchImporter = [] {};
  w.setServices(s);
  for (const char* name : routed) EXPECT_TRUE(on(w, name)) << name;
  w.command(QStringLiteral("mnumdiNew"))->trigger();
  EXPECT_EQ(made, 1);
  // A new batch listing that gets no batch window tells the user.
  QueuedMessageRecorder messages;
  w.command(QStringLiteral("mnuListingNew"))->trigger();
  // The count reaches 2 because New Batch Listing first tries to get a batch window by the same
  // callback; the message follows when that yields nothing.
  EXPECT_EQ(made, 2);
  EXPECT_EQ(messages.count(KyGlobals::KyAppConst().MSG_NO_SITE()), 1);
}

TEST_F(Commands, TheRecentFilesKeepFourWithoutDuplicates) {
  // The files really exist on disk, since opening an entry and reading the list back both check
  // for that.
  const QString a = file("a.kyb"), b = file("b.kyb"), c = file("c.kyb"), d = file("d.kyb"), e = file("e.kyb");
  {
    frmMainMDI w(m_cfg);
    MainWindowServices s;
    QStringList opened;
    // Records the path before deciding, so a refused file would still show up in opened. A name
    // ending in broken.kyb stands for a batch that cannot be read.
    s.openBatchFile = [&](const QString& path) {
      opened << path;
      return !path.endsWith(QLatin1String("broken.kyb"));
    };
    w.setServices(s);
    w.ShowMainWindow();
    EXPECT_TRUE(w.recentFiles().isEmpty());
    EXPECT_FALSE(w.recentFileActions().first()->isVisible());

    // The newest comes first, so opening a, b, c and d in turn lists them as d, c, b, a. The menu
    // text puts the position in front, from &1 to &4, as the access key.
    for (const QString& p : {a, b, c, d}) w.OpenBatchFile(p);
    EXPECT_EQ(w.recentFiles(), (QStringList{d, c, b, a}));
    EXPECT_EQ(w.recentFileActions()[0]->text(), QStringLiteral("&1 ") + d);
    EXPECT_EQ(w.recentFileActions()[3]->text(), QStringLiteral("&4 ") + a);
    // A fifth drops the oldest.
    w.OpenBatchFile(e);
    EXPECT_EQ(w.recentFiles(), (QStringList{e, d, c, b}));
    // Reopening moves to the top without a duplicate (compared without case).
    w.OpenBatchFile(b);
    EXPECT_EQ(w.recentFiles(), (QStringList{b, e, d, c}));
    // The upper case path matches the entry for c. The entry moves to the top but keeps its first
    // spelling, as the expected list holds c and not the upper case form.
    w.UpdateMRUFL(c.toUpper());
    EXPECT_EQ(w.recentFiles(), (QStringList{c, b, e, d}));
    // A batch that failed to open is not offered again.
    EXPECT_FALSE(w.OpenBatchFile(m_dir.filePath(QStringLiteral("broken.kyb"))));
    EXPECT_EQ(w.recentFiles(), (QStringList{c, b, e, d}));
    // Clicking an entry opens its file and moves it up.
    opened.clear();
    // The list stands at c, b, e, d, so index 2 is e. Opening it gives e, c, b, d.
    w.recentFileActions()[2]->trigger();
    EXPECT_EQ(opened, QStringList{e});
    EXPECT_EQ(w.recentFiles(), (QStringList{e, c, b, d}));
    // A missing file is reported; nothing opens and the entry stays.
    QFile::remove(d);
    QueuedMessageRecorder messages;
    opened.clear();
    // Index 3 is now d, whose file has just been removed.
    w.recentFileActions()[3]->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("File '") + d + QStringLiteral("' not found"));
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("File not found..."));
    EXPECT_EQ(w.recentFiles(), (QStringList{e, c, b, d}));
  }
  // Stored in [files]; a new window reads back the files that still exist, in order.
  const auto stored = m_cfg->GetPreviousFiles();
  // The configuration still holds the missing d in fourth place. It is the second window that
  // leaves it out on reading, so its list has three entries.
  EXPECT_EQ(stored->item(0).toString(), e);
  EXPECT_EQ(stored->item(3).toString(), d);
  frmMainMDI again(m_cfg);
  again.ShowMainWindow();
  EXPECT_EQ(again.recentFiles(), (QStringList{e, c, b}));
  EXPECT_FALSE(again.recentFileActions().first()->isEnabled());  // no batch window to open them in
}

// The upload is requested again from inside the running one. The inner call must come back false
// without reaching the callback, or it would recurse; that nested holds a single false shows it
// was refused.
TEST_F(Commands, ASecondUploadDuringARunIsRefused) {
  frmMainMDI w(m_cfg);
  auto* open = new FakeBatchWindow;
  auto* preview = new FakeBatchWindow;
  preview->validator = true;
  // Both fakes begin with the same list key, so the preview gets another one before both are
  // registered.
  preview->list = std::make_shared<KeyedList>(QStringLiteral("BatchListSplit2"));
  w.registry().AddFormBatchManager(open, open->list.get());
  w.registry().AddFormBatchManager(preview, preview->list.get());

  std::vector<bool> nested;
  std::vector<bool> images;
  QList<ObjectRef> handed;
  int afterSync = 0;
  MainWindowServices s;
  // Acts as the upload itself: it notes what was handed over and, while the flag is up, asks for a
  // second run.
  s.syncBatches = [&](const QList<ObjectRef>& lists, bool withImages, bool withBatches) {
    handed = lists;
    images.push_back(withImages);
    EXPECT_TRUE(KyGlobals::KyApp().InSync());
    nested.push_back(w.DoSync(withImages, withBatches));  // the upload clicked again meanwhile
    return true;
  };
  s.afterSync = [&] { ++afterSync; };
  w.setServices(s);
  EXPECT_TRUE(w.DoSync(true, true));
  EXPECT_EQ(nested, std::vector<bool>{false});
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
  ASSERT_EQ(handed.size(), 1);  // the import preview is not uploaded
  EXPECT_EQ(handed[0], open->list);
  EXPECT_EQ(afterSync, 1);
  // The second run shows that the flag was cleared. Without batches the callback still runs but
  // gets an empty list, and images records one true and one false for the two accepted runs.
  EXPECT_TRUE(w.DoSync(false, false));
  EXPECT_TRUE(handed.isEmpty());
  EXPECT_EQ(images, (std::vector<bool>{true, false}));

  // A run that fails clears the guard too.
  s.syncBatches = [](const QList<ObjectRef>&, bool, bool) -> bool { throw std::runtime_error("lost"); };
  w.setServices(s);
  EXPECT_FALSE(w.DoSync(true, true));
  EXPECT_FALSE(KyGlobals::KyApp().InSync());
  // These two were created without a parent and were not placed in the MDI area, so the test
  // deletes them itself.
  delete open;
  delete preview;
}

TEST_F(Commands, TheInventoryImporterWaitsForTheInventoryManagerToClose) {
  frmMainMDI w(m_cfg);
  int imports = 0;
  MainWindowServices s;
  s.inventoryImporter = [&] { ++imports; };
  w.setServices(s);
  QWidget manager;
  // The registry entry alone blocks the importer; the manager widget is not shown. Removing the
  // key is therefore enough to let the second try through.
  w.registry().RegisterForm(FormRegistry::kInvManager, &manager);
  QueuedMessageRecorder messages;
  w.command(QStringLiteral("mnuToolsInvImporter"))->trigger();
  EXPECT_EQ(imports, 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("Inventory manager is opened. Please close it to continue."));
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Warning"));
  EXPECT_EQ(messages.shown[0].icon, ShellMessages::Icon::Warning);
  w.registry().RemoveKey(FormRegistry::kInvManager);
  w.command(QStringLiteral("mnuToolsInvImporter"))->trigger();
  EXPECT_EQ(imports, 1);
}

TEST_F(Commands, StampsSaysThePostageServiceIsNotInstalled) {
  // The host is installed before the command runs, so the message lands in texts and no dialog
  // opens.
  HostRecorder host;
  frmMainMDI w(m_cfg);
  w.command(QStringLiteral("mnuToolsStamps"))->trigger();
  EXPECT_EQ(host.texts, QStringList{CWrapStamps::notInstalledText()});
}

// The frame has a minimum size and may grow freely, while the image bar is limited by a share of
// the frame's height.
TEST_F(Commands, TheNormalFrameHasAFloorAndTheImageBarACeiling) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  ASSERT_FALSE(w.isMaximized());
  w.resize(300, 200);
  // The request of 300 by 200 pixels is below the minimum. In stored units the floor is at least
  // 9600 by 5000, which means 640 pixels in width and 334 in height.
  EXPECT_EQ(w.size(), frmMainMDI::MinimumFrame());
  EXPECT_GE(w.width() * 15, 9600);
  EXPECT_GE(w.height() * 15, 5000);
  w.resize(900, 700);
  EXPECT_EQ(w.size(), QSize(900, 700));  // a floor, not a ceiling

  struct Case {
    int bar, frame;
    bool raise, initialising;
    int expected;
  };
  // The upper limit is half of what remains after taking 1450 from the frame: (10500 - 1450) / 2 =
  // 4525, so 6000 is cut to 4525. The lower limit of 1450 applies only with raise set, and
  // initialising switches both limits off.
  const Case cases[] = {
      {2400, 10500, false, false, 2400},  // fits
      {6000, 10500, false, false, 4525},  // (10500 - 1450) / 2
      {600, 10500, false, false, 600},    // the frame's resize does not raise it
      {600, 10500, true, false, 1450},    // the bar's own resize does
      {6000, 10500, true, true, 6000},    // the starting window keeps it as stored
  };
  for (const Case& c : cases)
    EXPECT_EQ(frmMainMDI::ClampImageBar(c.bar, c.frame, c.raise, c.initialising), c.expected) << c.bar;
}

TEST_F(Commands, TheImageBarHasATabAndASlotPerAlbum) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  ASSERT_EQ(w.imageTabs()->count(), 2);
  EXPECT_EQ(w.imageTabs()->tabText(0), QStringLiteral("Standard Images"));
  EXPECT_EQ(w.imageTabs()->tabText(1), QStringLiteral("Glintline Images"));
  auto* pictures = new QWidget;
  auto* glint = new QWidget;
  w.setAlbums(pictures, glint);
  // The slots adopt the album widgets, so these are not deleted here. False names the standard
  // slot and true the second one, and the first tab is the one showing.
  EXPECT_EQ(pictures->parentWidget(), w.albumSlot(false));
  EXPECT_EQ(glint->parentWidget(), w.albumSlot(true));
  EXPECT_TRUE(pictures->isVisible());
  EXPECT_FALSE(glint->isVisible());
  // A real click on the middle of the second tab. The choice must reach the window, the
  // application object and the visibility of both albums; the change by index afterwards shows
  // that a switch from code does the same.
  QTest::mouseClick(w.imageTabs(), Qt::LeftButton, {}, w.imageTabs()->tabRect(1).center());
  EXPECT_TRUE(w.GlintSelected());
  EXPECT_TRUE(KyGlobals::KyApp().GlintTabSelected());
  EXPECT_TRUE(glint->isVisible());
  EXPECT_FALSE(pictures->isVisible());
  w.imageTabs()->setCurrentIndex(0);
  EXPECT_FALSE(w.GlintSelected());
  EXPECT_FALSE(KyGlobals::KyApp().GlintTabSelected());
}

// Clicks the bar's items at their real positions and follows them to the browser, the image bar or
// a message. The log is collected from the start, so the later check also covers what the window
// writes while it is built.
TEST_F(Commands, NavigationBarClicksReachTheirCommandsAndTheSignedInAddressIsNotLogged) {
  QStringList log;
  setDebugSink(std::make_unique<LogRecorder>(&log));
  BrowserRecorder browser;
  setBrowser(&browser);
  FakeLogin login;
  setServiceLogin(&login);

  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  LeftNavBar* bar = w.navBar();
  ASSERT_EQ(bar->MenuItemsMax(), 6);
  bar->setMenuItemCur(5);
  EXPECT_EQ(bar->MenuItemCaption(), QStringLiteral("Post Sale Management"));
  // Item numbers start at 1. The pointer is moved onto the icon before the click, as a user would
  // do, and the position comes from the bar's own layout, so the test does not depend on pixel
  // values.
  auto click = [&](int item) {
    const QPoint at = bar->itemLayout(item).icon.center();
    QTest::mouseMove(bar, at);
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
  };
  // The last item must be on screen, or a click at its position would test nothing.
  ASSERT_TRUE(bar->itemLayout(6).visible);
  // Item 6 shows and hides the image bar.
  ASSERT_TRUE(w.imageBarVisible());
  click(6);
  EXPECT_FALSE(w.imageBarVisible());
  click(6);
  EXPECT_TRUE(w.imageBarVisible());
  // Item 5 opens the signed-in page of Post Sale Management.
  click(5);
  ASSERT_EQ(browser.opened.size(), 1);
  EXPECT_TRUE(browser.opened[0].contains(QLatin1String("dest=psm"))) << browser.opened[0].toStdString();
  EXPECT_TRUE(browser.opened[0].contains(QLatin1String("&code=")));
  click(4);
  ASSERT_EQ(browser.opened.size(), 2);
  EXPECT_TRUE(browser.opened[1].contains(QLatin1String("dest=acp")));
  // Item 1 without a synchronisation window says so instead of doing nothing.
  {
    QueuedMessageRecorder messages;
    click(1);
    EXPECT_EQ(messages.count(frmMainMDI::kNotAvailable), 1);
  }
  // Cuts the login code out of the opened address: "&code=" is six characters long, and the 32
  // characters after it are searched for in the log lines.
  const QString code = browser.opened[0].mid(browser.opened[0].indexOf(QLatin1String("&code=")) + 6, 32);
  for (const QString& line : log) {
    EXPECT_FALSE(line.contains(QLatin1String("client_redirect"))) << line.toStdString();
    EXPECT_FALSE(line.contains(code)) << line.toStdString();
  }
  // Without this the loop above would also pass on an empty log.
  EXPECT_FALSE(log.isEmpty());  // the browser's start is logged, without its address
  // The three globals point at objects on this test's stack, or at a recorder that writes to one,
  // so they are cleared before those objects go.
  setServiceLogin(nullptr);
  setBrowser(nullptr);
  setDebugSink(nullptr);
}

// Follows one selected item through the recurring command: nothing selected, copies in the same
// batch, a copy in a new batch, a cancelled dialog and a refused store item.
TEST_F(Commands, AddRecurringCopiesTheSelectedItemOncePerDate) {
  // The items look their site up in the catalogue the program ships with.
  ASSERT_TRUE(ProgramStart::SeedRootFolder(ky::test::testRoot()));
  frmMainMDI w(m_cfg);
  std::vector<QString> askedFor;
  MainWindowServices::Recurrence answer;
  // The day and the minute both follow d, from day 1 at 08:31 to day 5 at 08:35, so a copy with
  // the wrong date cannot be mistaken for its neighbour.
  for (int d = 1; d <= 5; ++d) answer.dates << QDateTime(QDate(2027, 1, d), QTime(8, 30 + d));
  bool cancel = false;
  FakeBatchWindow* separate = nullptr;
  MainWindowServices s;
  // Reads answer and cancel by reference, so the test changes the dialog's next reply without
  // setting the services again. The title is noted before the cancel check, which makes a
  // cancelled dialog count as asked.
  s.askRecurrence = [&](const QString& title, QWidget*) -> std::optional<MainWindowServices::Recurrence> {
    askedFor.push_back(title);
    if (cancel) return std::nullopt;
    return answer;
  };
  // Keeps the pointer of the window it hands out, as the test has to look at the copies in it and
  // then delete it.
  s.newBatchManager = [&]() -> IBatchWindow* { return separate = new FakeBatchWindow; };
  w.setServices(s);
  w.ShowMainWindow();
  auto* batch = new FakeBatchWindow;
  activate(w, batch);

  auto item = std::make_shared<CUsrBatchItem>();
  item->init(nullptr, QStringLiteral("7"));
  item->title()->SetRawValue(QStringLiteral("Blue vase"));
  item->site()->SetRawValue(QStringLiteral("ebay"));
  item->luid()->SetRawValue(QStringLiteral("110042"));
  item->status()->SetRawValue(QStringLiteral("Listed"));

  // Nothing selected: nothing asked.
  w.RecurringItem();
  EXPECT_TRUE(askedFor.empty());

  batch->selected = 1;
  batch->selectedItems = {item};
  w.RecurringItem();
  ASSERT_EQ(askedFor, std::vector<QString>{QStringLiteral("Blue vase")});
  ASSERT_EQ(batch->made.size(), 5u);
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    const auto& copy = batch->made[static_cast<size_t>(d)];
    // The title is carried over, but the listing's own data is not: the copy has an empty luid and
    // the status Valid, where the original has a luid and the status Listed.
    EXPECT_EQ(copy->title()->text(), QStringLiteral("Blue vase"));
    EXPECT_EQ(copy->luid()->text(), QString());
    EXPECT_EQ(copy->status()->text(), QStringLiteral("Valid"));
    // arg replaces both %1 markers with the same number, so d = 0 expects day 1 at 08:31, the
    // first of the dates above.
    EXPECT_EQ(copy->launch()->text(), QStringLiteral("2027-01-0%1 08:3%1").arg(d + 1));
  }
  EXPECT_EQ(item->luid()->text(), QStringLiteral("110042"));  // the original stays as it was

  // Into a new batch when the dialog says so; a cancelled dialog copies nothing.
  answer.separateBatch = true;
  // Cut down to one date, so one copy is expected in the new batch while the first batch stays at
  // five.
  answer.dates = {answer.dates.first()};
  w.RecurringItem();
  ASSERT_NE(separate, nullptr);
  EXPECT_EQ(separate->made.size(), 1u);
  EXPECT_EQ(batch->made.size(), 5u);
  // This window was not added to the MDI area, so the test deletes it. The dialog is cancelled
  // next, so no further copy is made.
  delete separate;
  cancel = true;
  w.RecurringItem();
  EXPECT_EQ(batch->made.size(), 5u);

  // A store item is refused with its message.
  cancel = false;
  item->site()->SetRawValue(KyGlobals::STOREFRONT());
  QueuedMessageRecorder messages;
  // Emptied so that the check below shows the refusal comes before the dialog, not after it.
  askedFor.clear();
  w.RecurringItem();
  EXPECT_TRUE(askedFor.empty());
  EXPECT_EQ(messages.count(QStringLiteral("You cannot add recurrently a Store item!")), 1);
}

// The active child is the manager, and triggering the three commands must call its slots in that
// order without the main window knowing its class.
TEST_F(Commands, TheFolderCommandsCallTheInventoryManagersMembers) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  auto* manager = new FolderForm;
  activate(w, manager);
  w.command(QStringLiteral("mnuFoldersAdd"))->trigger();
  w.command(QStringLiteral("mnuFoldersRename"))->trigger();
  w.command(QStringLiteral("mnuFoldersDelete"))->trigger();
  EXPECT_EQ(manager->calls, (QStringList{"add", "rename", "delete"}));
}

TEST_F(Commands, TheWindowMenuListsTheOpenChildrenAndTheKeysReachTheirCommands) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  auto* first = new BitsForm;
  first->setWindowTitle(QStringLiteral("Batch one"));
  auto* second = new BitsForm;
  second->setWindowTitle(QStringLiteral("Batch two"));
  activate(w, first);
  activate(w, second);
  QMenu* windowMenu = nullptr;
  for (QAction* a : w.menuBar()->actions())
    if (a->text() == QLatin1String("&Window")) windowMenu = a->menu();
  ASSERT_NE(windowMenu, nullptr);
  // The list of windows is built when the menu is about to show, so the signal is sent by hand
  // instead of opening the menu, which would wait for input.
  emit windowMenu->aboutToShow();
  QStringList entries;
  for (QAction* a : windowMenu->actions())
    if (!a->isSeparator()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{"&Cascade", "Tile &Vertically", "Tile &Horizontally", "&1 Batch one",
                                  "&2 Batch two"}));
  // The last entry is the second child, which was activated last, so it carries the check mark.
  EXPECT_TRUE(windowMenu->actions().last()->isChecked());
  // The last but one entry is the first child; choosing it must make that child active.
  windowMenu->actions()[windowMenu->actions().size() - 2]->trigger();
  EXPECT_EQ(w.mdiArea()->activeSubWindow()->widget(), first);
  // Shown again, the list is made afresh.
  emit windowMenu->aboutToShow();
  // Three layout commands, one separator and two windows make six. Entries left over from the
  // first showing would push the number higher.
  EXPECT_EQ(windowMenu->actions().size(), 3 + 1 + 2);

  // Ctrl+H shows and hides the image bar.
  ASSERT_TRUE(w.imageBarVisible());
  QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
  EXPECT_FALSE(w.imageBarVisible());
  QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
  EXPECT_TRUE(w.imageBarVisible());
}

// Compares the menu bar and the menus with the full expected text, so adding, moving or renaming
// an entry, or changing its key, means changing the lists here too.
TEST_F(Commands, TheMenusAndTheirEntriesComeInOrder) {
  frmMainMDI w(m_cfg);
  QStringList titles;
  QHash<QString, QMenu*> menus;
  for (QAction* a : w.menuBar()->actions()) {
    titles << a->text();
    menus.insert(a->text(), a->menu());
  }
  EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Listing", "&Tools", "&Window", "&Help"}));
  // Entries as shown ("-" a separator, hidden entries left out), with their keys.
  auto shown = [&](const QString& title) {
    // Builds one string per visible entry, with the key after a bar, as in "&New Batch|Ctrl+N".
    // Portable text keeps the key names the same on every platform and in any language.
    QStringList out;
    for (QAction* a : menus.value(title)->actions()) {
      if (!a->isVisible()) continue;
      QString entry = a->isSeparator() ? QStringLiteral("-") : a->text();
      if (!a->shortcut().isEmpty()) entry += QLatin1Char('|') + a->shortcut().toString(QKeySequence::PortableText);
      out << entry;
    }
    return out;
  };
  EXPECT_EQ(shown(QStringLiteral("&File")),
            (QStringList{"&New Batch|Ctrl+N", "&Open Batch...|Ctrl+O", "C&lose Batch|Ctrl+L", "-", "Sa&ve Batch|Ctrl+S",
                         "Save Batch &As...", "-", "Add I&mages|Ctrl+M", "Add Images from the &Web|Ctrl+W", "-",
                         "Update Application", "E&xit|Ctrl+Q"}));
  EXPECT_EQ(shown(QStringLiteral("&Edit")), (QStringList{"Cu&t|Ctrl+X", "&Copy|Ctrl+C", "&Paste|Ctrl+V", "&Delete|Del",
                                                         "-", "Pre&ferences", "Profile &Manager"}));
  EXPECT_EQ(shown(QStringLiteral("&View")), (QStringList{"&Hide/Show Image Bar|Ctrl+H", "Inven&tory Manager|Ctrl+T"}));
  EXPECT_EQ(shown(QStringLiteral("&Listing")),
            (QStringList{"&New Batch Listing", "&Edit Batch Listing", "&Change Site", "New &Inventory Listing"}));
  EXPECT_EQ(shown(QStringLiteral("&Tools")), (QStringList{"&Stamps", "In&ventory Importer", "&Batch Importer", "-",
                                                          "&Quendal", "Seller Toolkit", "&Post Sale Management"}));
  EXPECT_EQ(shown(QStringLiteral("&Help")),
            (QStringList{"Get &Started", "&Online Tour|F1", "-", "Online Hel&p", "Online FA&Q", "-", "Announcements",
                         "&About Quendal Pro"}));
  // With a recent file the list shows with its own separator before Exit.
  const QString a = file("a.kyb");
  // Puts the file in the list without opening it, which is enough to show the entry. The separator
  // must appear together with it, directly before the entry and Exit.
  w.UpdateMRUFL(a);
  // From here on this local hides the fixture's file function, so the path has to be made before
  // it.
  const QStringList file = shown(QStringLiteral("&File"));
  ASSERT_GE(file.size(), 3);
  EXPECT_EQ(file.mid(file.size() - 3), (QStringList{"-", "&1 " + a, "E&xit|Ctrl+Q"}));
}

// The bar sits above the image bar, so dragging it up must give the images more room, but not more
// than the ceiling allows.
TEST_F(Commands, TheResizeBarDraggedUpEnlargesTheImageBar) {
  frmMainMDI w(m_cfg);
  w.ShowMainWindow();
  QWidget* grip = w.findChild<QWidget*>(QStringLiteral("picResizeBar"));
  ASSERT_NE(grip, nullptr);
  const int before = w.albumSize();
  QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(10, 1));
  // The event is built by hand so that it reports the left button as held during the move. The
  // position goes from y = 1 to y = -40, 41 pixels upwards.
  QMouseEvent move(QEvent::MouseMove, QPointF(10, -40), grip->mapToGlobal(QPointF(10, -40)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(grip, &move);
  QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(10, -40));
  EXPECT_GT(w.albumSize(), before);
  // The same ceiling as for ClampImageBar, worked out from the window's height: 700 pixels are
  // 10500 units and allow 4525.
  EXPECT_LE(w.albumSize(), (w.height() * 15 - 1450) / 2);
}

}  // namespace

#include "frmMainMDI_test.moc"
