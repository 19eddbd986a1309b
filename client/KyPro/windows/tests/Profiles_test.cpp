// The profile manager, the profile editor with the eBay plug-in of the build in its
// site tabs, the profile deletion dialog and the list of the inventory items that use
// profiles, driven as a seller drives them.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "ModalScript.h"
#include "ShellAnswers.h"
#include "SitePlugInHostTestAccess.h"
#include "TestRoot.h"
#include "UnexpectedDialogGuard.h"
#include "WhenShown.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "app/UserDataFile.h"
#include "controls/CtlCatChooser.h"
#include "controls/CtlSite.h"
#include "controls/CtlTable.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/host/Utilities.h"
#include "foundation/records/CDatFieldDate.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvList.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"
#include "shell/CTransferData.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "windows/CFormNotifier.h"
#include "windows/frmNotifier.h"
#include "windows/frmInvList.h"
#include "windows/frmPreferences3.h"
#include "windows/frmProfileDeletion.h"
#include "windows/frmProfileItemEdit.h"
#include "TestPaths.h"

// Readable texts in the tests' messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace ky;

namespace {

// eBay with its plug-in, a site without one, eBay Motors and the store site (the
// last two get no tab in the editor).
const QByteArray kEbay = R"(<site num="1" id="ebay"><fullName>eBay</fullName><GUIClassName>KySiteEbay.Ebay</GUIClassName>
  <MaxImages>4</MaxImages><CategoryNumber>2</CategoryNumber><MaxTitleLength>55</MaxTitleLength>
  <AuctionDurationOptions><d>1</d><d>3</d><d>7</d></AuctionDurationOptions>
  <categories><grp name="Coins" type="coins"><cat name="US" value="253"/></grp><cat name="Other" value="99"/></categories></site>)";
const QByteArray kFair = R"(<site num="5" id="fair"><fullName>Fair</fullName><SupportsTemplates>false</SupportsTemplates>
  <DurationOptions><d>5</d></DurationOptions><categories><cat name="Toys" value="t1"/></categories></site>)";
const QByteArray kMotors = R"(<site num="87" id="ebaymotors"><fullName>eBay Motors</fullName><GUIClassName>KySiteEbayMotors.EbayMotors</GUIClassName>
  <DurationOptions><d>7</d></DurationOptions><categories><grp name="Parts" type="pa"><cat name="Brakes" value="700"/></grp></categories></site>)";
const QByteArray kStore = R"(<site num="78" id="ky_sf"><fullName>My Store</fullName><SupportsTemplates>false</SupportsTemplates>
  <DurationOptions><d>30</d></DurationOptions><categories><cat name="Novels" value="s1"/></categories></site>)";
// The single counter has mod 0 and the name "No Counter"; no test here picks another one.
const QByteArray kCounters = R"(<counters>
  <counter num="1" mod="0"><name>No Counter</name><image>c1.gif</image></counter></counters>)";

// The cast gives null when the application holds no list or one of another type, so SetUp() checks
// the result once and the tests use the fixture's copy of the pointer.
std::shared_ptr<CUsrProfileList> profiles() {
  return std::dynamic_pointer_cast<CUsrProfileList>(KyGlobals::KyApp().UsrProfileList());
}
std::shared_ptr<CUsrInvList> inventory() {
  return std::dynamic_pointer_cast<CUsrInvList>(KyGlobals::KyApp().UsrInvList());
}

// Turns a dictionary into "key=value" texts in its own iteration order, so two results are equal
// only if keys, values and order agree. A key stored under an empty value stays visible as
// "shelf=", which tells it from a key that is gone.
QStringList entries(const Dictionary& d) {
  QStringList out;
  for (const auto& [k, v] : d) out << k + QLatin1Char('=') + v.toString();
  return out;
}

using Answers = test::ShellAnswers;

// Each test runs on its own root folder with four sites, a started application and a main window
// that is not shown unless the test shows it. The tests reach the windows through the main
// window's commands and form registry, and compare the list in memory with what profile.dat holds.
class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before init() and taken back in TearDown(), so that the folder of the built plug-in does
    // not carry over to the next test.
    SitePlugInHostTestAccess::setFolder(QFileInfo(ky::test::binaryPath(EBAY_PLUGIN)).absolutePath());
    test::prepareAppTestEnv();
    // A value set on the machine that runs the tests must not reach the application, which gets
    // its root through init() below.
    qunsetenv("KYPRO_ROOT");
    const QString sites = root.filePath(QStringLiteral("sites"));
    test::writeTextFile(sites + QStringLiteral("/ebay.xml"), kEbay);
    test::writeTextFile(sites + QStringLiteral("/fair.xml"), kFair);
    test::writeTextFile(sites + QStringLiteral("/motors.xml"), kMotors);
    test::writeTextFile(sites + QStringLiteral("/ky.xml"), kStore);
    // The order of the entries matters: eBay comes before Fair, and the editor tests expect eBay
    // at tab 0 and Fair at tab 1.
    test::writeTextFile(sites + QStringLiteral("/sites5.xml"),
                        "<sites><s file='ebay.xml'/><s file='fair.xml'/><s file='motors.xml'/><s file='ky.xml'/></sites>");
    test::writeTextFile(root.filePath(QStringLiteral("counters/counters.xml")), kCounters);
    test::writeTextFile(root.filePath(QStringLiteral("partners/partners.xml")), "<partners/>");
    QString path = root.path();
    // A failed assertion here skips the test body but not TearDown(), which therefore has to cope
    // with main and list still being null.
    ASSERT_TRUE(KyGlobals::KyApp().init(path, QStringLiteral("JdPro"), QStringLiteral("100"), false));
    KyGlobals::KyApp().cfg()->setConfirmCheckEBayPromo(false);
    main = std::make_unique<frmMainMDI>(KyGlobals::KyApp().cfg());
    frmPreferences3::InstallServices(*main);
    list = profiles();
    ASSERT_TRUE(list);
    // The lambdas write to members of the fixture. That holds because TearDown() takes the
    // application down while the fixture object still exists.
    QObject::connect(list.get(), &CUsrProfileList::ListChanged, [this] { ++listChanged; });
    QObject::connect(list.get(), &CUsrProfileList::ChildToBeDeleted, [this] { ++deleted; });
    // The default profile is the oldest.
    list->GetDefaultProfile()->DateCreated()->setValue(Variant(makeDate(QDate(2023, 12, 1), QTime(9, 0))));
    // December 2023 lies before every date addProfile() can give, so the default profile stays in
    // the first row whichever days a test uses.
    list->GetDefaultProfile()->CommitModify();
  }
  // The order counts: the windows go first, while the application and the list they work on still
  // exist, and the application's globals go last.
  void TearDown() override {
    main.reset();
    // No event loop runs between the tests, so objects released with deleteLater() have to be
    // destroyed by hand before the application is cleaned up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    list.reset();
    SitePlugInHostTestAccess::reset();
    KyGlobals::KyAppCleanup();
  }

  // A profile in the list, made on the given day of 2024.
  std::shared_ptr<CUsrProfileItem> addProfile(const QString& name, int day) {
    // The new profile joins the list only with CommitAdd() below, after its name and date are set,
    // so the list never shows it half filled.
    auto p = list->NewItem(false, false);
    p->Name()->setValue(name);
    // The day has to be from 1 to 31 for a valid January date. It decides the row in the manager,
    // which sorts by creation date, whatever the order of the calls.
    p->DateCreated()->setValue(Variant(makeDate(QDate(2024, 1, day), QTime(10, 0))));
    // An EXPECT, since the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(p->CommitAdd());
    return p;
  }
  // An inventory item that uses the profile.
  void addItem(const std::shared_ptr<CUsrProfileItem>& p, const QString& title, const QString& sku, int qty) {
    // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its own
    // checks on the items.
    auto inv = inventory();
    ASSERT_TRUE(inv);
    auto item = inv->NewItem(nullptr);
    ASSERT_TRUE(item);
    item->title()->setValue(title);
    item->SKU()->setValue(sku);
    item->QtyNow()->setValue(qty);
    // The item is tied to its profile by the key, not by the name, so the profile passed in has to
    // be the very object from the list.
    item->ProfileKey()->setValue(p->key());
    EXPECT_TRUE(item->CommitAdd());
  }
  frmPreferences3* openManager() {
    // The manager is opened through the menu command, so its wiring is tested too. If the command
    // is missing or disabled, the expectation fails here and the caller's null check ends the
    // test.
    QAction* command = main->command(QStringLiteral("mnuEditProfileManager"));
    EXPECT_TRUE(command && command->isEnabled());
    if (command) command->trigger();
    return qobject_cast<frmPreferences3*>(main->registry().FormOf(FormRegistry::kPreferences3));
  }
  // The rows of the manager whose profiles have these names selected.
  static void select(frmPreferences3& manager, const QStringList& names) {
    // Rows are collected from the top down, so the order of the names passed in has no effect. A
    // name without a row is skipped silently; a test that depends on the number of rows has to
    // check it.
    std::vector<int> rows;
    for (int r = 0; r < manager.table()->NumRows(); ++r)
      if (names.contains(manager.rowProfile(r)->Name()->text())) rows.push_back(r);
    manager.table()->SetSelectedRows(rows);
  }
  frmProfileItemEdit* editorOf(const std::shared_ptr<CUsrProfileItem>& p) {
    // Finds an editor that is already open and gives null otherwise; the tests use that null as
    // the sign that an editor has closed.
    return qobject_cast<frmProfileItemEdit*>(main->registry().GetFormProfileItemEdit(p.get(), false));
  }
  // The profile names stored in profile.dat.
  QStringList storedNames() const {
    // Reads the file from disk rather than the list in memory, so a change shows up here only
    // after it has really been saved.
    const QByteArray text = test::readDataStream(UserDataFile::dataDir() + QStringLiteral("/profile.dat"),
                                                 QStringLiteral("profile"), QStringLiteral("profile.dat"))
                                .toUtf8();
    pugi::xml_document doc;
    // The marker equals no profile name, so an unreadable file fails the comparisons instead of
    // passing for an empty list.
    if (!doc.load_buffer(text.constData(), static_cast<size_t>(text.size()))) return {QStringLiteral("<no XML>")};
    QStringList out;
    for (pugi::xml_node p : doc.child("ProfileList").children("ProfileItem"))
      out << QString::fromUtf8(p.child("Name").text().get()).trimmed();
    return out;
  }
  // The names in memory, in list order; the counterpart to storedNames() when a test checks that
  // list and file agree.
  QStringList names() const {
    QStringList out;
    for (const auto& p : list->Profiles()) out << p->Name()->text();
    return out;
  }

  // Members are destroyed in reverse order, so the root folder object outlives the main window and
  // the list.
  test::TestRoot root;
  test::UnexpectedDialogGuard guard;
  std::unique_ptr<frmMainMDI> main;
  std::shared_ptr<CUsrProfileList> list;
  // Adding and changing profiles during the set-up may move these counters as well, so a test has
  // to zero them or compare with a value taken just before the step it checks.
  int listChanged = 0;
  int deleted = 0;
};

}  // namespace

TEST(ProfileNames, NewAndPastedNamesSkipTheTakenOnesAfterTheCut) {
  // With nothing taken the numbering starts at 1. Next, 1 and 3 are taken and the gap at 2 is
  // filled. Last, "profile 3" in small letters does not block "Profile 3", because letter case
  // counts.
  EXPECT_EQ(frmPreferences3::NewProfileName({}), QStringLiteral("Profile 1"));
  EXPECT_EQ(frmPreferences3::NewProfileName({"Default Profile", "Profile 1", "Profile 3"}), QStringLiteral("Profile 2"));
  EXPECT_EQ(frmPreferences3::NewProfileName({"Profile 1", "Profile 2", "profile 3"}), QStringLiteral("Profile 3"));

  // With 40 letters, "Copy of " makes 48 characters and is cut to 45, leaving 37 letters. "Copy
  // (2) of " makes 52 and keeps 33. Compared before the cut, the 48-character name would look free
  // and then be cut to a name already taken.
  const QString long40(40, QLatin1Char('L'));
  struct Case {
    const char* what;
    QString name;
    QStringList taken;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"free name", "A", {"Default Profile"}, "A"},
      {"taken name", "A", {"A"}, "Copy of A"},
      {"copy taken", "A", {"A", "Copy of A"}, "Copy (2) of A"},
      {"copies taken", "A", {"A", "Copy of A", "Copy (2) of A", "Copy (3) of A"}, "Copy (4) of A"},
      {"letter case counts", "A", {"a", "copy of A"}, "A"},
      // The candidates are cut to 45 characters before they are compared: the cut
      // copy name is taken, so the numbered one (cut as well) follows.
      {"cut before compare", long40, {long40, (QStringLiteral("Copy of ") + long40).left(45)},
       (QStringLiteral("Copy (2) of ") + long40).left(45)},
  };
  // 45 is the length limit handed to the function; the text after << names the failing case, since
  // all of them share this line.
  for (const Case& c : cases)
    EXPECT_EQ(frmPreferences3::PastedProfileName(c.name, c.taken, 45), c.expected) << c.what;
}

TEST_F(Profiles, ManagerListsProfilesByDateAndNamesNewAndPastedOnes) {
  Answers answers;
  // Added out of date order, on days 3, 1, 5 and 6, so that the expected rows can only come from
  // sorting. Numbers 1 and 3 also leave the gap that the New button fills later.
  addProfile(QStringLiteral("Profile 3"), 3);
  addProfile(QStringLiteral("Profile 1"), 1);
  auto a = addProfile(QStringLiteral("A"), 5);
  addProfile(QStringLiteral("Copy of A"), 6);
  frmPreferences3* manager = openManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->windowTitle(), QStringLiteral("Quendal Pro Site Profiles"));
  // Sorted by creation date; the default profile (no date) first.
  QStringList rows;
  // Column 0 of the manager's table holds the profile name.
  for (int r = 0; r < manager->table()->NumRows(); ++r) rows << manager->table()->model()->cell(r, 0);
  EXPECT_EQ(rows, (QStringList{"Default Profile", "Profile 1", "Profile 3", "A", "Copy of A"}));
  EXPECT_FALSE(manager->editButton()->isEnabled());
  EXPECT_FALSE(manager->deleteButton()->isEnabled());

  // The default profile alone: Edit and View Items, no Delete; several rows: no Edit.
  select(*manager, {"Default Profile"});
  EXPECT_TRUE(manager->editButton()->isEnabled());
  EXPECT_TRUE(manager->itemsButton()->isEnabled());
  EXPECT_FALSE(manager->deleteButton()->isEnabled());
  QString object;
  qint32 menu = 0;
  // The whole mask is compared, so this also proves that neither Delete nor Paste is offered for
  // the default profile while no profile has been copied.
  manager->GetMenuInfo(main->editTransfer(), object, menu);
  EXPECT_EQ(object, QStringLiteral("Profile"));
  EXPECT_EQ(menu, IForm::kMenuCopy);
  select(*manager, {"Default Profile", "A"});
  EXPECT_FALSE(manager->editButton()->isEnabled());
  // Delete is enabled as soon as one other profile is selected along with the default; the default
  // itself is refused with a message only when its turn comes during the deletion.
  EXPECT_TRUE(manager->deleteButton()->isEnabled());

  // New: "Profile 2", in an editor; the list gets it only when the editor saves.
  QTest::mouseClick(manager->newButton(), Qt::LeftButton);
  // The new profile is not in the list yet and the test holds no pointer to it, so the editor is
  // looked up among the main window's children instead of with editorOf().
  const auto editors = main->findChildren<frmProfileItemEdit*>();
  ASSERT_EQ(editors.size(), 1);
  frmProfileItemEdit* editor = editors.front();
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Create a new profile"));
  EXPECT_EQ(editor->nameBox()->text(), QStringLiteral("Profile 2"));
  // The default and the four profiles added above; the unsaved one does not count yet.
  EXPECT_EQ(list->count(), 5);
  // It starts as a copy of the default profile's settings.
  const auto def = list->GetDefaultProfile();
  EXPECT_EQ(entries(editor->editCopy()->ItemSiteById(QStringLiteral("fair"))->SiteSpecific()->Dict()),
            entries(def->ItemSiteById(QStringLiteral("fair"))->SiteSpecific()->Dict()));
  // Saving a new profile has to announce exactly one change, so the count is taken right before
  // the click.
  const int before = listChanged;
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(list->count(), 6);
  EXPECT_EQ(listChanged - before, 1);
  EXPECT_TRUE(storedNames().contains(QStringLiteral("Profile 2")));
  // The open manager has to take up the new profile by itself; it is not reopened in between.
  EXPECT_GE(manager->table()->RowIndex(list->ProfileByName(QStringLiteral("Profile 2"))->key()), 0);

  // Copy A and paste it: "Copy (2) of A", added and shown.
  select(*manager, {"A"});
  // Emptied first, so that the data type checked after the copy can only come from that copy.
  main->editTransfer().HardClear();
  manager->EditMenuCopy(main->editTransfer());
  EXPECT_EQ(main->editTransfer().DataType(), CTransferData::kProfileItems);
  manager->GetMenuInfo(main->editTransfer(), object, menu);
  EXPECT_EQ(menu, IForm::kMenuCopy | IForm::kMenuDelete | IForm::kMenuPaste);
  manager->EditMenuPaste(main->editTransfer());
  // "Copy of A" is already a profile in the list, so the paste moves on to the numbered form.
  const auto pasted = list->ProfileByName(QStringLiteral("Copy (2) of A"));
  ASSERT_NE(pasted, nullptr) << names().join(QLatin1Char(',')).toStdString();
  // A different key shows that the paste made a profile of its own and did not put A in a second
  // time.
  EXPECT_NE(pasted->key(), a->key());
  EXPECT_GE(manager->table()->RowIndex(pasted->key()), 0);
  EXPECT_TRUE(storedNames().contains(QStringLiteral("Copy (2) of A")));
  main->editTransfer().HardClear();
}

TEST_F(Profiles, DeletingSelectedProfilesAsksForEachAndWritesTheFileOnce) {
  // One way through the deletion dialogs: the buttons to click, the names that remain, and whether
  // the message about the default profile appears.
  struct Case {
    const char* what;
    // The buttons clicked in the deletion dialog, in order.
    std::vector<const char*> clicks;
    QStringList left;
    bool defaultAsked;
  };
  const std::vector<Case> cases = {
      {"yes to all at the first question", {"cmdYesToAll"}, {"Default Profile"}, true},
      {"yes to each", {"cmdYes", "cmdYes"}, {"Default Profile"}, true},
      {"no to all keeps both", {"cmdNoToAll"}, {"Default Profile", "Used", "Unused"}, false},
      {"no, then yes", {"cmdNo", "cmdYes"}, {"Default Profile", "Unused"}, true},
  };
  // All cases share one fixture, so each pass has to end with only the default profile left and
  // the manager closed; the end of the loop sees to that.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answers answers;
    // Day 1 and day 2 put "Unused" in the last row, which makes it the first one asked about.
    auto used = addProfile(QStringLiteral("Used"), 1);
    auto unused = addProfile(QStringLiteral("Unused"), 2);
    addItem(used, QStringLiteral("Brass lamp"), QStringLiteral("L-1"), 3);
    // An item with quantity 0 still counts as using the profile, hence the two rows expected in
    // the dialog.
    addItem(used, QStringLiteral("Copper kettle"), QStringLiteral("K-2"), 0);
    frmPreferences3* manager = openManager();
    ASSERT_NE(manager, nullptr);
    select(*manager, {"Default Profile", "Used", "Unused"});
    ASSERT_EQ(manager->table()->selectedRowList().size(), 3u);
    // Zeroed only after the profiles are added, so that just the deletion below is counted.
    listChanged = 0;
    deleted = 0;

    // The rows are asked about from the last selected up: "Unused" (no items, the
    // small form), then "Used" with its two items; the default gets its message.
    QStringList seen;
    std::vector<test::ModalScript::Step> steps;
    for (const char* click : c.clicks) {
      // The step runs later, inside the click on Delete, so the loop variable is captured by
      // value; the things captured by reference live until the end of the pass.
      steps.push_back([&, click](QWidget* w) {
        auto* dialog = qobject_cast<frmProfileDeletion*>(w);
        ASSERT_NE(dialog, nullptr) << w->objectName().toStdString();
        // Notes the question, the number of item rows, and " last" when Yes to All is hidden, as
        // one text for each dialog.
        seen << dialog->question()->text() + QStringLiteral(" rows=") +
                    QString::number(dialog->table()->NumRows()) +
                    (dialog->yesToAllButton()->isHidden() ? QStringLiteral(" last") : QString());
        // Nothing deleted so far is in the file yet.
        EXPECT_EQ(storedNames(), (QStringList{"Default Profile", "Used", "Unused"}));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(click)), Qt::LeftButton);
      });
    }
    // The script has to be ready before the click, because the modal dialogs open and are answered
    // while that click is still being handled.
    test::ModalScript script(std::move(steps));
    QTest::mouseClick(manager->deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(script.done());
    QStringList expectedSeen{QStringLiteral("Do you want to delete Unused? rows=0")};
    // A second question comes only if the first answer was not one for all. It carries no " last",
    // because the default profile's row is still waiting after "Used".
    if (c.clicks.size() > 1) expectedSeen << QStringLiteral("Do you want to delete this profile? rows=2");
    EXPECT_EQ(seen, expectedSeen);
    // No to All ends the walk before the default's row is reached, so its message is missing in
    // that case alone; the other three cases get that far.
    EXPECT_EQ(answers.asked.contains(QStringLiteral("Cannot Delete: You cannot delete the Default Profile.")),
              c.defaultAsked)
        << answers.asked.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(names(), c.left);
    EXPECT_EQ(storedNames(), c.left);
    // Each deletion announces itself; the file itself is written once, at the end.
    const int deletions = 3 - static_cast<int>(c.left.size());
    EXPECT_EQ(deleted, deletions);
    // ListChanged comes once for each deletion and once more for the final write. With both
    // profiles deleted, listChanged is 3 and deleted is 2, which leaves 1; with nothing deleted
    // both are 0 and no write follows.
    EXPECT_EQ(listChanged - deleted, deletions > 0 ? 1 : 0);
    QStringList rows;
    for (int r = 0; r < manager->table()->NumRows(); ++r) rows << manager->table()->model()->cell(r, 0);
    EXPECT_EQ(rows, c.left);

    // The registry keeps the manager until it is really destroyed. Without running the deferred
    // deletion, the next pass could get the closing window back instead of a new one.
    manager->CancelClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main->registry().FormOf(FormRegistry::kPreferences3));
    // Profiles kept by a No are removed directly, without the dialog, since the next pass adds the
    // same names again and compares complete lists.
    for (const auto& p : list->Profiles())
      if (!p->IsDefault()) p->CommitDelete();
  }
}

TEST_F(Profiles, TheLastQuestionHasNoToAllAndAnOpenEditorStopsTheDeletion) {
  Answers answers;
  auto one = addProfile(QStringLiteral("One"), 1);
  addProfile(QStringLiteral("Two"), 2);
  frmPreferences3* manager = openManager();
  ASSERT_NE(manager, nullptr);
  select(*manager, {"One", "Two"});
  QStringList seen;
  // One step for both dialogs: it notes the profile name and whether No to All is hidden, then
  // answers No so that the walk goes on to the next profile.
  auto record = [&](QWidget* w) {
    auto* dialog = qobject_cast<frmProfileDeletion*>(w);
    ASSERT_NE(dialog, nullptr);
    seen << dialog->profileName()->text() + (dialog->noToAllButton()->isHidden() ? QStringLiteral(" last") : QString());
    QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
  };
  {
    test::ModalScript script({record, record});
    // This goes in through the Edit menu's Delete; the button is used further down, so both ways
    // into the deletion are covered.
    manager->EditMenuDelete();
    EXPECT_TRUE(script.done());
  }
  // "Two" has the later date and the lower row, so it is asked about first. On "One" nothing is
  // left for an answer to all, and the button is hidden.
  EXPECT_EQ(seen, (QStringList{"Two", "One last"}));
  EXPECT_EQ(list->count(), 3);

  // With the editor of one of them open, nothing is deleted and nothing asked.
  manager->EditItem(one);
  frmProfileItemEdit* editor = editorOf(one);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Editing profile 'One'"));
  // A second Edit brings the same editor up.
  manager->EditItem(one);
  EXPECT_EQ(main->findChildren<frmProfileItemEdit*>().size(), 1);
  select(*manager, {"One", "Two"});
  // Only "One" is open, yet "Two" stays as well: one open editor stops the deletion of the whole
  // selection. The count below remains 3, the default included.
  QTest::mouseClick(manager->deleteButton(), Qt::LeftButton);
  EXPECT_EQ(answers.asked, QStringList{QStringLiteral("QdPro: Item is open for editing.  Cannot delete.")});
  EXPECT_EQ(list->count(), 3);
  QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
}

TEST_F(Profiles, AnUntouchedProfileClosesWithoutAQuestionAndKeepsItsEmptyOptions) {
  Answers answers;
  auto p = addProfile(QStringLiteral("Coins"), 1);
  // Stored settings, with options kept under empty values, on a site with a tab and
  // on eBay Motors and the store site, which have none.
  Dictionary& ebay = p->ItemSiteById(QStringLiteral("ebay"))->SiteSpecific()->Dict();
  ebay.setItem(QStringLiteral("shippingInternationally"), QStringLiteral("siteonly"));
  ebay.setItem(QStringLiteral("buyerPaysShippingFixed"), QStringLiteral("on"));
  ebay.setItem(QStringLiteral("location"), QStringLiteral("Springfield, IL"));
  ebay.setItem(QStringLiteral("zip"), QStringLiteral("10"));
  ebay.setItem(QStringLiteral("countryid"), QStringLiteral("1"));
  ebay.setItem(QStringLiteral("subtitle"), QString());
  ebay.setItem(QStringLiteral("sellerNote"), QString());
  // 253 is the "US" coin category and 7 one of the durations in the test's eBay site, so the
  // editor can show both stored values and has no reason to replace them.
  p->ItemSiteById(QStringLiteral("ebay"))->Category()->setValue(QStringLiteral("253"));
  p->ItemSiteById(QStringLiteral("ebay"))->Duration()->setValue(7);
  Dictionary& motors = p->ItemSiteById(QStringLiteral("ebaymotors"))->SiteSpecific()->Dict();
  motors.setItem(QStringLiteral("bold"), QStringLiteral("on"));
  motors.setItem(QStringLiteral("vin"), QString());
  p->ItemSiteById(QStringLiteral("ky_sf"))->SiteSpecific()->Dict().setItem(QStringLiteral("shelf"), QString());
  // Commits the settings before the snapshots below are taken, so that the file already holds them
  // and any later difference comes from the editor.
  p->CommitModify();
  const QStringList ebayBefore = entries(ebay);
  const QStringList motorsBefore = entries(motors);
  const QString storedBefore =
      test::readDataStream(UserDataFile::dataDir() + QStringLiteral("/profile.dat"), QStringLiteral("profile"),
                           QStringLiteral("profile.dat"));

  frmPreferences3* manager = openManager();
  ASSERT_NE(manager, nullptr);
  select(*manager, {"Coins"});
  QTest::mouseClick(manager->editButton(), Qt::LeftButton);
  frmProfileItemEdit* editor = editorOf(p);
  ASSERT_NE(editor, nullptr);
  // One tab per site but eBay Motors and the store site; the eBay plug-in in the first.
  ASSERT_EQ(editor->tabs()->count(), 2);
  EXPECT_EQ(editor->tabs()->tabText(0), QStringLiteral("eBay Site Information"));
  EXPECT_EQ(editor->tabs()->tabText(1), QStringLiteral("Fair Site Information"));
  ASSERT_NE(editor->siteControl(0)->plugIn(), nullptr);
  EXPECT_TRUE(editor->dateLabel()->text().startsWith(QStringLiteral("Date Created:  ")));
  EXPECT_TRUE(editor->nameBox()->isEnabled());
  // Going to the other tab and back must not count as a change to the profile.
  editor->tabs()->setCurrentIndex(1);
  editor->tabs()->setCurrentIndex(0);

  // Cancel on the untouched profile: no question, and nothing of it changed.
  QStringList changedFields;
  // The handlers only collect the names of modified fields for the failure message of the next
  // check, so that an unwanted question can be traced to its field.
  for (const QString& id : editor->editCopy()->siteKeys())
    editor->editCopy()->ItemSiteById(id)->setOnFieldModified([&changedFields, id](IDatField* f) {
      changedFields << id + QLatin1Char('.') + (f ? f->key() : QStringLiteral("?"));
    });
  // Becomes null when the editor is destroyed. That happens only once the deferred deletion below
  // is run, so closing and destroying are both proved.
  QPointer<frmProfileItemEdit> watch(editor);
  QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(answers.asked.isEmpty()) << changedFields.join(QLatin1Char(',')).toStdString();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(editorOf(p), nullptr);
  EXPECT_EQ(entries(ebay), ebayBefore);
  EXPECT_EQ(entries(motors), motorsBefore);

  // Save on the untouched profile writes nothing either.
  manager->EditItem(p);
  editor = editorOf(p);
  ASSERT_NE(editor, nullptr);
  const int before = listChanged;
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(listChanged, before);
  // The full stored text is compared, not just the names, so a rewrite with any different content
  // would show.
  EXPECT_EQ(test::readDataStream(UserDataFile::dataDir() + QStringLiteral("/profile.dat"), QStringLiteral("profile"),
                                 QStringLiteral("profile.dat")),
            storedBefore);

  // A changed name asks; No keeps the editor open, and Save then keeps every option
  // stored under an empty value.
  manager->EditItem(p);
  editor = editorOf(p);
  ASSERT_NE(editor, nullptr);
  editor->nameBox()->setText(QStringLiteral("Coins and medals"));
  // The same No that keeps the editor open here stays the answer for later questions, so the list
  // of asked messages has to hold exactly one entry after Cancel.
  answers.answer = ShellMessages::Answer::No;
  QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
  ASSERT_EQ(answers.asked.size(), 1);
  EXPECT_TRUE(answers.asked.front().contains(QStringLiteral("unsaved changes")));
  EXPECT_EQ(editorOf(p), editor);
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  EXPECT_EQ(editorOf(p), nullptr);
  // The editor works on a copy; after Save the original object itself has to carry the new name,
  // because the test and the list still point to it.
  EXPECT_EQ(p->Name()->text(), QStringLiteral("Coins and medals"));
  EXPECT_TRUE(storedNames().contains(QStringLiteral("Coins and medals")));
  // The plug-in writes its own form of the options never chosen beside them.
  for (const QString& e : ebayBefore) EXPECT_TRUE(entries(ebay).contains(e)) << e.toStdString();
  // eBay Motors has no tab, so nothing may be added to its options. For eBay only the presence of
  // the old entries is checked, since its plug-in adds some of its own.
  EXPECT_EQ(entries(motors), motorsBefore);
  // The option with the empty value has to survive on a site the editor never shows.
  EXPECT_EQ(entries(p->ItemSiteById(QStringLiteral("ky_sf"))->SiteSpecific()->Dict()), QStringList{"shelf="});
  // The manager's row follows.
  EXPECT_EQ(manager->table()->model()->cell(manager->table()->RowIndex(p->key()), 0),
            QStringLiteral("Coins and medals"));
}

TEST_F(Profiles, TheEditorRefusesAnotherProfilesNameAndKeepsTheDefaultsNameFixed) {
  Answers answers;
  addProfile(QStringLiteral("Shoes"), 1);
  auto boots = addProfile(QStringLiteral("Boots"), 2);
  frmPreferences3* manager = openManager();
  ASSERT_NE(manager, nullptr);
  manager->EditItem(list->GetDefaultProfile());
  frmProfileItemEdit* def = editorOf(list->GetDefaultProfile());
  ASSERT_NE(def, nullptr);
  EXPECT_FALSE(def->nameBox()->isEnabled());
  QTest::mouseClick(def->cancelButton(), Qt::LeftButton);

  manager->EditItem(boots);
  frmProfileItemEdit* editor = editorOf(boots);
  ASSERT_NE(editor, nullptr);
  // The blanks are there on purpose: the name has to be refused as "Shoes" although the typed text
  // differs from it.
  editor->nameBox()->setText(QStringLiteral(" Shoes "));
  // Armed before the click, so that the notifier is closed as soon as it comes up; shown() then
  // proves that it did appear.
  test::WhenShown closeNotifier([](QWidget* w) { w->close(); });
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(closeNotifier.shown());
  EXPECT_TRUE(editor->notifier()->texts().contains(QStringLiteral("Name is already in use by another profile")))
      << editor->notifier()->texts().join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(editorOf(boots), editor);
  EXPECT_EQ(boots->Name()->text(), QStringLiteral("Boots"));

  // Two sites with a category their trees do not hold: the first site's tab comes up.
  editor->nameBox()->setText(QStringLiteral("Boots"));
  // Starting on the second tab makes the jump to the first one visible; otherwise the check for
  // index 0 would pass without any switch.
  editor->tabs()->setCurrentIndex(1);
  // The test's trees hold 253 and 99 for eBay and t1 for Fair, so 12345 is invalid on both tabs.
  for (int i = 0; i < editor->siteCount(); ++i)
    editor->siteControl(i)->categoryChooser()->textBox()->setCurrentText(QStringLiteral("12345"));
  test::WhenShown closeAgain([](QWidget* w) { w->close(); });
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(closeAgain.shown());
  EXPECT_EQ(editor->tabs()->currentIndex(), 0);
  EXPECT_TRUE(editor->notifier()->texts().contains(QStringLiteral("Category not valid")))
      << editor->notifier()->texts().join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(editorOf(boots), editor);
  // Yes discards the changes and closes the editor, while No would keep it open; the profile must
  // still be called "Boots" afterwards.
  answers.answer = ShellMessages::Answer::Yes;
  QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(editorOf(boots), nullptr);
  EXPECT_EQ(boots->Name()->text(), QStringLiteral("Boots"));
}

TEST_F(Profiles, ViewItemsListsTheItemsOfTheSelectedProfilesForCopying) {
  Answers answers;
  auto used = addProfile(QStringLiteral("Used"), 1);
  auto other = addProfile(QStringLiteral("Other"), 2);
  addProfile(QStringLiteral("Unused"), 3);
  addItem(used, QStringLiteral("Brass lamp"), QStringLiteral("L-1"), 3);
  addItem(other, QStringLiteral("Copper kettle"), QStringLiteral("K-2"), 0);
  // An item of the default profile, which is never selected in this test, so it must not turn up
  // in any of the lists.
  addItem(list->GetDefaultProfile(), QStringLiteral("Tin cup"), QStringLiteral("T-3"), 1);
  frmPreferences3* manager = openManager();
  ASSERT_NE(manager, nullptr);

  // Profiles no item uses: the message, and no list.
  select(*manager, {"Unused"});
  QTest::mouseClick(manager->itemsButton(), Qt::LeftButton);
  EXPECT_EQ(answers.asked, QStringList{QStringLiteral("QdPro: You have no items associated with this profile.")});
  // The window is already registered at this point, but hidden and empty.
  frmInvList* related = qobject_cast<frmInvList*>(main->registry().FormOf(FormRegistry::kInvList));
  ASSERT_NE(related, nullptr);
  // The main window is not shown in this test, so isVisible() would be false in any case.
  // isVisibleTo() tells whether the list would appear if its parent did.
  EXPECT_FALSE(related->isVisibleTo(main.get()));
  EXPECT_EQ(related->table()->NumRows(), 0);

  select(*manager, {"Used", "Other"});
  QTest::mouseClick(manager->itemsButton(), Qt::LeftButton);
  EXPECT_TRUE(related->isVisibleTo(main.get()));
  EXPECT_EQ(related->windowTitle(), QStringLiteral("Inventory items related to the profiles"));
  CtlTable* table = related->table();
  ASSERT_EQ(table->NumRows(), 2);
  QStringList rows;
  for (int r = 0; r < table->NumRows(); ++r) {
    QStringList cells;
    for (int c = 0; c < 5; ++c) cells << table->model()->cell(r, c);
    rows << cells.join(QLatin1Char('|'));
  }
  // Sorted before comparing, so the order of the rows in the table is not part of the check. The
  // cells are profile, SKU, title, quantity and a fifth column.
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"Other|K-2|Copper kettle|0|Default", "Used|L-1|Brass lamp|3|Default"}));
  EXPECT_EQ(table->ColWidth(2), 2 * table->ColWidth(1));
  EXPECT_EQ(table->ColWidth(0), table->ColWidth(3));

  // Nothing selected: no Copy; two rows copied: two item copies.
  QString object;
  // Starts at -1, so that the 0 expected below can only have been written by GetMenuInfo().
  qint32 menu = -1;
  related->GetMenuInfo(main->editTransfer(), object, menu);
  EXPECT_EQ(object, QStringLiteral("Inventory Item"));
  EXPECT_EQ(menu, 0);
  table->SetSelectedRows({0, 1});
  related->GetMenuInfo(main->editTransfer(), object, menu);
  EXPECT_EQ(menu, IForm::kMenuCopy);
  main->editTransfer().HardClear();
  related->EditMenuCopy(main->editTransfer());
  EXPECT_EQ(main->editTransfer().DataType(), CTransferData::kInvItems);
  ASSERT_EQ(main->editTransfer().DataArr()->count(), 2);
  main->editTransfer().HardClear();

  // Close hides it; the next View Items fills and shows the same window.
  QTest::mouseClick(related->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(related->isVisibleTo(main.get()));
  select(*manager, {"Used"});
  QTest::mouseClick(manager->itemsButton(), Qt::LeftButton);
  EXPECT_EQ(qobject_cast<frmInvList*>(main->registry().FormOf(FormRegistry::kInvList)), related);
  EXPECT_TRUE(related->isVisibleTo(main.get()));
  // One row, not three: View Items replaces the earlier content. The table pointer is still good
  // because the window was only hidden.
  EXPECT_EQ(table->NumRows(), 1);
}

// The pictures of the three windows, under a virtual X server.
TEST_F(Profiles, ScreenshotsOnDisplay) {
  // Runs only on the xcb platform; on others, such as offscreen, the test is reported as skipped,
  // not passed.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs a display";
  Answers answers;
  auto used = addProfile(QStringLiteral("Coins"), 1);
  addProfile(QStringLiteral("Stamps"), 2);
  addItem(used, QStringLiteral("Brass lamp"), QStringLiteral("L-1"), 3);
  addItem(used, QStringLiteral("Copper kettle"), QStringLiteral("K-2"), 0);
  main->resize(1200, 900);
  main->show();
  frmPreferences3* manager = openManager();
  ASSERT_NE(manager, nullptr);
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  // Gives the subwindow with its frame when the form sits in the MDI area, and the form itself
  // otherwise.
  auto framed = [](QWidget* w) {
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return sub ? static_cast<QWidget*>(sub) : w;
  };
  // Takes one picture, checks that it is not blank, and writes it under the given name.
  auto save = [&](QWidget* w, const char* name) {
    // Lets the event loop run for a moment, so that pending layout and paint events are done
    // before the picture is taken.
    QTest::qWait(100);
    const QImage shot = w->grab().toImage();
    // Compares every seventh pixel in both directions with the top left one. A picture of 700 by
    // 490 gives 100 times 70, or 7000, samples; a window of one plain colour gives 0 differences
    // and fails.
    int differing = 0;
    for (int y = 0; y < shot.height(); y += 7)
      for (int x = 0; x < shot.width(); x += 7) differing += shot.pixel(x, y) != shot.pixel(0, 0);
    EXPECT_GT(differing, 50) << name;
    EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + QLatin1String(name))) << name;
  };
  select(*manager, {"Coins"});
  save(framed(manager), "frmPreferences3.png");
  manager->EditItem(used);
  frmProfileItemEdit* editor = editorOf(used);
  ASSERT_NE(editor, nullptr);
  save(framed(editor), "frmProfileItemEdit-ebay.png");
  QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
  // The picture has to be taken while the modal dialog is up. The No afterwards closes it, which
  // lets the click on Delete return and keeps the profile.
  test::WhenShown shoot([&](QWidget* w) {
    save(w, "frmProfileDeletion.png");
    QTest::mouseClick(qobject_cast<frmProfileDeletion*>(w)->noButton(), Qt::LeftButton);
  });
  // Acts on "Coins", still selected from the manager's picture above; its two items fill the
  // dialog's table.
  QTest::mouseClick(manager->deleteButton(), Qt::LeftButton);
  EXPECT_TRUE(shoot.shown());
}
