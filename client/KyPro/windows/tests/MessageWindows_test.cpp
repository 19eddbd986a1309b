// The editors' validation notifier and its window, and the small message windows,
// driven as a seller sees them on the offscreen platform.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "WhenShown.h"
#include "AppTestEnv.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "controls/MessageWindow.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/CDumbDatItem.h"
#include "shell/FormRegistry.h"
#include "shell/IHtmlView.h"
#include "windows/CFormNotifier.h"
#include "windows/MessageWindowTexts.h"
#include "windows/NotifierTexts.h"
#include "windows/frmConfirmWindow.h"
#include "windows/frmItemCreationMessage.h"
#include "windows/frmNotifier.h"
#include "windows/frmUReg.h"
#include "windows/frmWarning.h"

using namespace ky;

namespace {

// Message lines are joined with CR LF, and the expected texts below are compared character for
// character, so they have to use the same pair.
const QString kCrLf = QStringLiteral("\r\n");

// The core on a root folder of its own.
class WindowsEnv {
 public:
  // A fatal gtest assertion cannot be used in a constructor, so the result of init is kept in
  // initialised and checked later by SetUp.
  WindowsEnv() {
    test::prepareAppTestEnv();
    qunsetenv("KYPRO_ROOT");
    QString dir = root.path();
    initialised = KyGlobals::KyApp().init(dir, QStringLiteral("JdPro"), QStringLiteral("100"), false);
  }
  // The destructor body runs before the members are destroyed, so the core is cleaned up while its
  // root folder still exists; QTemporaryDir then removes the folder.
  ~WindowsEnv() { KyGlobals::KyAppCleanup(); }
  QTemporaryDir root;
  bool initialised = false;
};

using ky::test::WhenShown;

// Reads the palette role a label draws its text with, so the tests can check painting without
// rendering anything.
QColor textColour(QWidget* w) { return w->palette().color(QPalette::WindowText); }

// An editor page with captions for the fields "Title" and "Quantity" (none for "Price").
struct Editor {
  // Each caption's object name is the field key followed by "Label". Price gets a field but no
  // such label, which gives the tests a field that can fail without anything to paint.
  Editor() {
    title->setObjectName(QStringLiteral("TitleLabel"));
    quantity->setObjectName(QStringLiteral("QuantityLabel"));
    for (const char* key : {"Title", "Quantity", "Price"}) {
      auto f = std::make_shared<CDatFieldString>();
      // The field gets a raw pointer to the item, while the item's list shares ownership of the
      // field. A counted pointer back to the item would form a cycle.
      f->init(item.get(), QLatin1String(key), QLatin1String(key));
      item->Fields().push_back(f);
    }
  }
  // Returns a borrowed pointer that is good as long as the item keeps the field, or null for a key
  // that no field has.
  IDatField* field(const QString& key) const {
    for (const DatFieldRef& f : item->Fields())
      if (f->key() == key) return f.get();
    return nullptr;
  }
  // Has to stand before the labels, whose initialisers take it as parent. It owns them as child
  // widgets and deletes them, so the raw label pointers need no delete.
  QWidget form;
  QLabel* title = new QLabel(QStringLiteral("Title"), &form);
  QLabel* quantity = new QLabel(QStringLiteral("Quantity"), &form);
  QLabel* siteLabel = new QLabel(QStringLiteral("Gallery"), &form);
  std::shared_ptr<CDumbDatItem> item = CDumbDatItem::create();
};

// gtest builds a new fixture object for each test, so every test starts the core on a new, empty
// root folder and shuts it down afterwards.
class NotifierTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on a core that did not
  // start.
  void SetUp() override { ASSERT_TRUE(env.initialised); }
  WindowsEnv env;
};

// ----- the notifier's table

struct Report {
  // Both routes fill the same table. The first takes its key from the field, the second is handed
  // the key directly.
  bool field;  // through FieldInvalid (an item field) or DataInvalid (a control)
  const char* key;
  const char* text;
  // Marked just before the report is made, so it is the section the entry is recorded with.
  int section;
};
struct TableCase {
  const char* name;
  std::vector<Report> reports;
  QStringList keys;
  QString message;
  // Neither the lowest section nor simply that of the first report: in the second case Title is
  // reported in section 0 and again in section 1, and 1 is expected.
  int firstSection;  // -1: nothing recorded
};

TEST_F(NotifierTest, TheTableKeepsOneMessagePerKeyAndListsEachTextOnce) {
  // The cases add a second line break after this one, so two breaks separate the heading from the
  // first indented text.
  const QString head = NotifierTexts::kHeading + kCrLf;
  // The number of distinct texts, not of keys, decides the form of the message. Two shipping keys
  // with one text give that text alone, unindented; Duration, Title and Template with two texts
  // between them give the heading and two lines, in the order in which the texts first came.
  const std::vector<TableCase> cases = {
      {"nothing reported", {}, {}, QString(), -1},
      {"the same key twice keeps the second text at the first place",
       {{true, "Title", "Title must be set", 0},
        {true, "Quantity", "Quantity must be > 0", 0},
        {true, "Title", "Title is longer than 55 characters", 1}},
       {"Title", "Quantity"},
       head + kCrLf + "    Title is longer than 55 characters" + kCrLf + "    Quantity must be > 0",
       1},
      {"one distinct text is shown alone, without the heading",
       {{false, "shipping_1_amount", "Shipping Amount 1 is invalid", 1},
        {false, "shipping_2_amount", "Shipping Amount 1 is invalid", 0}},
       {"shipping_1_amount", "shipping_2_amount"},
       "Shipping Amount 1 is invalid",
       1},
      {"several texts, one of them twice, under the heading",
       {{false, "Duration", "Duration not set", 1},
        {true, "Title", "Title must be set", 0},
        {false, "Template", "Duration not set", 0}},
       {"Duration", "Title", "Template"},
       head + kCrLf + "    Duration not set" + kCrLf + "    Title must be set",
       1},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor;
    // Declared after the editor, so it is destroyed before the form and the item it was given.
    CFormNotifier n;
    n.Init(&editor.form, false);
    n.StartValidate(editor.item.get());
    for (const Report& r : c.reports) {
      // The section has to be marked before the report, because the report itself carries none.
      n.MarkSection(r.section);
      if (r.field)
        n.FieldInvalid(editor.field(QLatin1String(r.key)), QLatin1String(r.text));
      else
        n.DataInvalid(QLatin1String(r.key), nullptr, QLatin1String(r.text));
    }
    EXPECT_EQ(n.keys(), c.keys);
    EXPECT_EQ(n.MessageText(), c.message);
    // A value that is no section in the table, so the check below can tell that HasErrors leaves
    // its argument untouched when nothing is recorded.
    int section = -7;
    EXPECT_EQ(n.HasErrors(section), c.firstSection >= 0);
    EXPECT_EQ(section, c.firstSection >= 0 ? c.firstSection : -7);
    if (c.reports.empty()) {
      // No window may appear for an empty table. If one did, the callback would close it so the
      // test could go on, and the short wait lets a late one show up before the check.
      WhenShown never([](QWidget* w) { w->close(); });
      EXPECT_TRUE(n.ShowErrors());
      QTest::qWait(20);
      EXPECT_FALSE(never.shown());
    }
  }
}

// Walks one notifier through four states: ignoring, collecting, a control cleared again, and a new
// pass. Each state starts from what the one before left behind, so the order of the blocks
// matters.
TEST_F(NotifierTest, LabelsArePaintedRedAndBlackAndIgnoreRecordsNothing) {
  Editor editor;
  CFormNotifier n;
  n.Init(&editor.form, true);  // a multi-item edit: nothing collected yet
  n.FieldInvalid(editor.field(QStringLiteral("Title")), QStringLiteral("Title must be set"));
  n.DataInvalid(QStringLiteral("gallery"), editor.siteLabel, QStringLiteral("Gallery is invalid"));
  EXPECT_TRUE(n.keys().isEmpty());
  // Compared with red, not with black: an untouched label still has the platform's default text
  // colour, which need not be pure black.
  EXPECT_NE(textColour(editor.title), QColor(255, 0, 0));
  EXPECT_NE(textColour(editor.siteLabel), QColor(255, 0, 0));
  n.DataClear(editor.siteLabel);  // still paints while ignoring
  EXPECT_EQ(textColour(editor.siteLabel), QColor(0, 0, 0));

  n.setIgnore(false);
  n.FieldInvalid(editor.field(QStringLiteral("Title")), QStringLiteral("Title must be set"));
  // A field without a caption is still recorded; only the painting falls away.
  n.FieldInvalid(editor.field(QStringLiteral("Price")), QStringLiteral("Price is invalid"));  // no caption
  n.DataInvalid(QStringLiteral("gallery"), editor.siteLabel, QStringLiteral("Gallery is invalid"));
  EXPECT_EQ(textColour(editor.title), QColor(255, 0, 0));
  EXPECT_EQ(textColour(editor.siteLabel), QColor(255, 0, 0));
  // A caption whose field was not reported is left alone.
  EXPECT_NE(textColour(editor.quantity), QColor(255, 0, 0));
  EXPECT_EQ(n.keys(), (QStringList{"Title", "Price", "gallery"}));

  // Valid again: the caption turns black, the message of this pass stays.
  n.DataClear(editor.siteLabel);
  EXPECT_EQ(textColour(editor.siteLabel), QColor(0, 0, 0));
  EXPECT_EQ(n.keys().size(), 3);

  // A new pass forgets the messages and paints every field caption black.
  n.MarkSection(1);
  n.StartValidate(editor.item.get());
  EXPECT_TRUE(n.keys().isEmpty());
  EXPECT_EQ(textColour(editor.title), QColor(0, 0, 0));
  EXPECT_EQ(textColour(editor.quantity), QColor(0, 0, 0));
  n.FieldInvalid(editor.field(QStringLiteral("Quantity")), QStringLiteral("Quantity must be > 0"));
  // Starts at 0 so that the 1 expected below can only have been written by HasErrors.
  int section = 0;
  ASSERT_TRUE(n.HasErrors(section));
  EXPECT_EQ(section, 1);  // the section survives StartValidate
}

// ----- the page

struct PageCase {
  const char* name;
  QString message;
  QString expectedPart;  // what the escaped, indented text must read in the page
};

// Builds the expected page from the same template constants the window uses, so a case needs to
// state only the message part and a change of layout does not break it.
TEST_F(NotifierTest, TheMessageIsEscapedIndentedAndOnlyPlaceholderFormattingBecomesMarkup) {
  // Blanks at both ends of a line count towards the indentation: two leading and two trailing ones
  // give four non-breaking blanks in front, and the trailing two stay as they are. The placeholder
  // cases show that only plain tags such as b turn into markup; with an attribute, or around
  // script, the brackets come out escaped.
  const std::vector<PageCase> cases = {
      {"indentation: two leading and two trailing blanks", "  Title must be set  ",
       "&nbsp;&nbsp;&nbsp;&nbsp;Title must be set  "},
      {"a line without blanks is unchanged", "Quantity must be > 0", "Quantity must be &gt; 0"},
      {"lines become <br>, each indented on its own", "A:" + kCrLf + kCrLf + "    B",
       "A:<br><br>&nbsp;&nbsp;&nbsp;&nbsp;B"},
      {"a bold tag written with brackets shows as text", "<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {"the same tag with the placeholders is bold", "%%KY_PRO_LT%%b%%KY_PRO_GT%%bold%%KY_PRO_LT%%/b%%KY_PRO_GT%%",
       "<b>bold</b>"},
      {"a server text carrying markup comes out escaped",
       R"(Listing "Lamp" refused: <script>alert(1)</script><img src=x onerror=alert(2)> & more)",
       "Listing &quot;Lamp&quot; refused: &lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x onerror=alert(2)&gt; "
       "&amp; more"},
      {"a placeholder around anything but plain formatting stays text",
       "%%KY_PRO_LT%%script%%KY_PRO_GT%%x%%KY_PRO_LT%%b onclick=y%%KY_PRO_GT%%",
       "&lt;script&gt;x&lt;b onclick=y&gt;"},
      {"an entity from the service shows as written", "&lt;b&gt;", "&amp;lt;b&amp;gt;"},
      {"a placeholder of the page itself inside a message stays text", "%%KY_REGULAR_MSG%%", "%%KY_REGULAR_MSG%%"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Message part on, new-mail notice off: the page is then exactly head, message part and end.
    const QString page = frmNotifier::Prepare(c.message, true, QString(), false);
    ASSERT_TRUE(page.startsWith(NotifierTexts::kPageHead));
    ASSERT_TRUE(page.endsWith(NotifierTexts::kPageEnd));
    QString expected = NotifierTexts::kMessageTemplate;
    // The icon mark is replaced first and the message last, so a mark that occurs inside the
    // message text is not replaced in the expected page, just as the last case demands.
    expected.replace(NotifierTexts::kErrorIconMark,
                     KyGlobals::KyApp().RootDir().toHtmlEscaped() + QStringLiteral("/icons/error.gif"));
    expected.replace(NotifierTexts::kMessageMark, c.expectedPart);
    EXPECT_EQ(page, NotifierTexts::kPageHead + expected + NotifierTexts::kPageEnd);
  }
  // In a line of blanks only, each blank counts once: three give three, not six for being both
  // leading and trailing.
  EXPECT_EQ(frmNotifier::IndentLine(QStringLiteral("   ")), QStringLiteral("&nbsp;&nbsp;&nbsp;"));
  // Works line by line: the leading blank of the first line is turned into a non-breaking one,
  // while the trailing blank of the second is kept and adds one in front.
  EXPECT_EQ(frmNotifier::FixIndent(" a" + kCrLf + "b "), "&nbsp;a" + kCrLf + "&nbsp;b ");
  // With both parts switched off the result is empty, without even the page's head and end,
  // although both texts were given.
  EXPECT_EQ(frmNotifier::Prepare(QStringLiteral("x"), false, QStringLiteral("y"), false), QString());
}

// The notice text arrives with real tags, unlike a message: its plain b tags stay markup, while
// the link and the script are escaped, quotes included.
TEST_F(NotifierTest, TheNewMailNoticeKeepsPlainFormattingOfTheServiceAndEscapesTheRest) {
  const QString alert = QStringLiteral("<b>Spring sale</b> <a href=\"http://127.0.0.1/x\">here</a><script>x()</script>");
  const QString page = frmNotifier::Prepare(QStringLiteral("Upload failed"), false, alert, true);
  EXPECT_TRUE(page.startsWith(NotifierTexts::kPageHead + QStringLiteral("<table")));
  EXPECT_TRUE(page.contains(QStringLiteral("<b>Spring sale</b> &lt;a href=&quot;http://127.0.0.1/x&quot;&gt;here"
                                           "&lt;/a&gt;&lt;script&gt;x()&lt;/script&gt;</td>")));
  EXPECT_TRUE(page.contains(QStringLiteral("You have New Message(s)")));
  EXPECT_TRUE(page.contains(QStringLiteral("/icons/tab_crv_alert_off.gif")));
  // No placeholder of the templates may be left over in the finished page.
  EXPECT_FALSE(page.contains(QStringLiteral("%%KY_")));
  // Without the message part: the notice, "<br>" and the end.
  EXPECT_TRUE(page.endsWith(QStringLiteral("</table><br>") + NotifierTexts::kPageEnd));
  // With both parts on, the notice comes first, then a line break, then the same message part that
  // MessagePrepare gives alone.
  const QString both = frmNotifier::Prepare(QStringLiteral("Upload failed"), true, alert, true);
  EXPECT_TRUE(both.contains(QStringLiteral("</table><br>") + frmNotifier::MessagePrepare(QStringLiteral("Upload failed"))));
}

TEST_F(NotifierTest, ShowErrorsShowsTheServerTextAsTextInTheNotifierWindow) {
  Editor editor;
  // Declared before the notifier that is given its address, so it outlives that notifier.
  frmNotifier window;
  CFormNotifier n;
  n.Init(&editor.form, false);
  n.setWindow(&window);
  n.StartValidate(editor.item.get());
  n.DataInvalid(QStringLiteral("category"), nullptr, QStringLiteral("Category <b>Lamps</b> & shades not valid"));
  n.DataInvalid(QStringLiteral("Duration"), nullptr, QStringLiteral("Duration not set"));
  QString shownText, caption;
  bool okIsDefault = false;
  // The callback works on the window while ShowErrors is still waiting: it copies what the checks
  // need and then clicks OK, which is what lets ShowErrors return.
  WhenShown seen([&](QWidget* w) {
    caption = w->windowTitle();
    shownText = window.view()->plainText();
    okIsDefault = window.okButton()->isDefault() && window.okButton()->text() == QStringLiteral("OK");
    QTest::mouseClick(window.okButton(), Qt::LeftButton);
  });
  // False means that there were errors and they were shown; an empty table gives true.
  EXPECT_FALSE(n.ShowErrors());
  EXPECT_TRUE(seen.shown());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(caption, QStringLiteral("QdPro Notifier"));
  EXPECT_TRUE(okIsDefault);
  // The view's text gives the non-breaking blanks back as blanks.
  const QString nbsp4 = QStringLiteral("    ");
  EXPECT_TRUE(shownText.contains(QStringLiteral("Warning!"))) << shownText.toStdString();
  EXPECT_TRUE(shownText.contains(QStringLiteral("The following problems were found:"))) << shownText.toStdString();
  // The tag is readable in the plain text, so it was escaped; had it been taken as markup, only
  // the word between the tags would be left.
  EXPECT_TRUE(shownText.contains(nbsp4 + QStringLiteral("Category <b>Lamps</b> & shades not valid")))
      << shownText.toStdString();
  EXPECT_TRUE(shownText.contains(nbsp4 + QStringLiteral("Duration not set")));

  // The same window shows the next message; Escape hides it too.
  WhenShown again([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  window.DisplayMessage(QStringLiteral("Second"), true, QString(), false);
  EXPECT_TRUE(again.shown());
  EXPECT_TRUE(window.view()->plainText().contains(QStringLiteral("Second")));
}

// Neither a form, nor a label, nor a StartValidate call is needed before a report can be recorded
// and shown.
TEST_F(NotifierTest, WithoutAWindowOfItsOwnTheSharedNotifierShowsAndTheControlsUseItToo) {
  CFormNotifier n;
  n.Init(nullptr, false);
  n.DataInvalid(QStringLiteral("Item Specifics"), nullptr, QStringLiteral("Colour <red> must be set"));
  QString first;
  WhenShown shown([&](QWidget* w) {
    first = frmNotifier::shared().view()->plainText();
    EXPECT_EQ(w, &frmNotifier::shared());
    QTest::keyClick(w, Qt::Key_Return);
  });
  EXPECT_FALSE(n.ShowErrors());
  ASSERT_TRUE(shown.shown());
  EXPECT_TRUE(first.contains(QStringLiteral("Colour <red> must be set"))) << first.toStdString();

  // From here on MessageWindow::DisplayMessage ends up in the shared notifier, which is how the
  // controls reach it.
  frmNotifier::installAsMessageWindow();
  QString second;
  WhenShown again([&](QWidget* w) {
    second = frmNotifier::shared().view()->plainText();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  MessageWindow::DisplayMessage(QStringLiteral("Size & <fit> missing"));
  // The display hook is static and would outlive this test, so it is taken out again, and before
  // the assertion, which could leave the function early.
  MessageWindow::setDisplay({});
  ASSERT_TRUE(again.shown());
  EXPECT_TRUE(second.contains(QStringLiteral("Size & <fit> missing"))) << second.toStdString();
}

// ----- the small windows

class MessageWindowsTest : public NotifierTest {};

TEST_F(MessageWindowsTest, AConfirmationClosedWithItsCloseBoxAnswersNo) {
  QWidget mainWindow;
  FormRegistry registry;
  frmConfirmWindow* confirm = frmConfirmWindow::GetFormConfirmWindow(registry, &mainWindow);
  // The registry keeps the form: a second request gives the same object instead of a new window.
  ASSERT_EQ(frmConfirmWindow::GetFormConfirmWindow(registry, &mainWindow), confirm);
  EXPECT_EQ(confirm->parentWidget(), &mainWindow);

  struct Step {
    const char* name;
    std::function<void(frmConfirmWindow*)> act;
    bool answer;
  };
  // The order is part of the test. The window is reused, so closing it right after an OK shows
  // that the earlier yes is not carried over, and the second OK shows that a no does not stick
  // either.
  const std::vector<Step> steps = {
      {"OK", [](frmConfirmWindow* w) { QTest::mouseClick(w->okButton(), Qt::LeftButton); }, true},
      {"the close box right after an OK", [](frmConfirmWindow* w) { w->close(); }, false},
      {"OK again", [](frmConfirmWindow* w) { QTest::mouseClick(w->okButton(), Qt::LeftButton); }, true},
      {"Enter (Cancel is the default)", [](frmConfirmWindow* w) { QTest::keyClick(w, Qt::Key_Return); }, false},
      {"Escape", [](frmConfirmWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
      {"Cancel", [](frmConfirmWindow* w) { QTest::mouseClick(w->cancelButton(), Qt::LeftButton); }, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    QString caption, label, check;
    // Texts are read before the step acts, while the window is up; the step then ends the wait
    // inside ShowMessage.
    WhenShown shown([&](QWidget*) {
      caption = confirm->windowTitle();
      label = confirm->messageLabel()->text();
      check = confirm->checkBox()->text();
      s.act(confirm);
    });
    const bool answer = confirm->ShowMessage(QStringLiteral("Delete Profile"),
                                             QStringLiteral("Delete <b>Spring</b>?"),
                                             QStringLiteral("Do not ask again"), false);
    ASSERT_TRUE(shown.shown());
    EXPECT_EQ(answer, s.answer);
    EXPECT_FALSE(confirm->isVisible());
    EXPECT_EQ(caption, QStringLiteral("Delete Profile"));
    EXPECT_EQ(label, QStringLiteral("Delete <b>Spring</b>?"));
    // Plain text format makes the label show the tags of a profile name as typed instead of
    // interpreting them.
    EXPECT_EQ(confirm->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(check, QStringLiteral("Do not ask again"));
  }

  // The check box: preset, then changed by the seller.
  WhenShown tick([&](QWidget*) {
    EXPECT_TRUE(confirm->checkBox()->isChecked());
    EXPECT_TRUE(confirm->CheckValue());
    // Aims at the box itself, near the left edge at half height, because a click on the empty part
    // of a check box widget does not toggle it.
    QTest::mouseClick(confirm->checkBox(), Qt::LeftButton, {}, QPoint(6, confirm->checkBox()->height() / 2));
    QTest::mouseClick(confirm->okButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(confirm->ShowMessage(QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("c"), true));
  // The value can still be asked for after the window has closed, and it is the seller's last
  // state, not the preset true.
  EXPECT_FALSE(confirm->CheckValue());
}

TEST_F(MessageWindowsTest, TheWarningHasNoCloseBoxAndEnterAnswersCancel) {
  frmWarning warning;
  EXPECT_FALSE(warning.result());
  // Without a close box or a system menu, the window is left through its buttons or the keyboard.
  EXPECT_FALSE(warning.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(warning.windowFlags().testFlag(Qt::WindowSystemMenuHint));
  EXPECT_EQ(warning.windowTitle(), QStringLiteral("Warning"));
  EXPECT_EQ(warning.continueButton()->text(), QStringLiteral("&Continue"));

  QString label;
  WhenShown cont([&](QWidget*) {
    label = warning.textLabel()->text();
    QTest::mouseClick(warning.continueButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(warning.PopUp(QStringLiteral("3 listings were sent already.")));
  EXPECT_EQ(label, QStringLiteral("3 listings were sent already."));

  // Follows an accepted warning on the same object, so the false below also shows that the earlier
  // answer was reset.
  WhenShown enter([&](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
  EXPECT_FALSE(warning.PopUp(QStringLiteral("Again?")));
  EXPECT_TRUE(enter.shown());
  EXPECT_FALSE(warning.isVisible());
}

// Mind the sense of the result: Continue() returns true when the Ignore button is clicked, and
// false for the Continue button and for Escape.
TEST_F(MessageWindowsTest, TheMissingAccountQuestionNamesTheSiteAndEscapeAnswersContinue) {
  QWidget mainWindow;
  FormRegistry registry;
  frmUReg* ureg = frmUReg::GetFormUReg(registry, &mainWindow);
  ASSERT_EQ(frmUReg::GetFormUReg(registry, &mainWindow), ureg);
  EXPECT_EQ(ureg->windowTitle(), QStringLiteral("Missing Site Account Information"));
  EXPECT_FALSE(ureg->windowFlags().testFlag(Qt::WindowCloseButtonHint));

  QString label;
  WhenShown escape([&](QWidget* w) {
    label = ureg->messageLabel()->text();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(ureg->Continue(QStringLiteral("eBay Motors")));
  ASSERT_TRUE(escape.shown());
  EXPECT_EQ(label,
            QStringLiteral("Quendal Pro does not have a record of your eBay Motors ID stored within Preferences.  To "
                           "launch this auction, you will need to store this ID.\n\nTo download ID's stored at "
                           "Tarsel's My Account into QdPro, select the Tovrell icon.\n\nTo store this ID within "
                           "Tarsel's My Account, select the Continue button."));

  // The watcher has to exist before the call, which does not return until the window is answered.
  WhenShown ignore([&](QWidget*) { QTest::mouseClick(ureg->ignoreButton(), Qt::LeftButton); });
  EXPECT_TRUE(ureg->Continue(QStringLiteral("Yahoo")));
  WhenShown cont([&](QWidget*) { QTest::mouseClick(ureg->continueButton(), Qt::LeftButton); });
  EXPECT_FALSE(ureg->Continue(QStringLiteral("Yahoo")));
  EXPECT_EQ(ureg->continueButton()->text(), QStringLiteral("&Continue"));
  EXPECT_EQ(ureg->ignoreButton()->text(), QStringLiteral("&Ignore"));
}

// Follows the stored setting through two showings of one window: ticked in the first, cleared in
// the second, and read back from the configuration each time.
TEST_F(MessageWindowsTest, TheCreationNoteNamesTheBatchAndRemembersDoNotShowAgain) {
  // A batch whose name holds NAME and markup.
  const QString name = QStringLiteral("NAME <i>Lamps</i>");
  const QString escapedName = QStringLiteral("NAME &lt;i&gt;Lamps&lt;/i&gt;");
  // The name goes in at two places. In both, the word NAME inside it has to survive as it is and
  // its markup has to be escaped.
  const QString note = frmItemCreationMessage::CreationNote(name);
  EXPECT_EQ(note,
            QStringLiteral("<html><body><font style=\"font-family:MS Sans Serif; font-size: 8pt\">You have created a "
                           "new listing that will be placed in Batch '") +
                escapedName +
                QStringLiteral("'.<p><b>Next Step:</b><ul><li>Create more items by clicking \"New Listing\"</li><br>"
                               "<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                               "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<u>OR</u><br><li>Upload your Batch '") +
                escapedName + QStringLiteral("' by clicking Upload  </ul></body></html>"));

  auto cfg = KyGlobals::KyApp().cfg();
  // The rest relies on a new root folder starting with the setting off.
  ASSERT_FALSE(cfg->NotShowCreationMessage());
  frmItemCreationMessage window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Congratulations!"));
  QString text;
  // Starts as the opposite of what is expected, so the later check fails if the callback never
  // read the box.
  bool preset = true;
  WhenShown shown([&](QWidget*) {
    text = window.view()->plainText();
    preset = window.checkBox()->isChecked();
    EXPECT_EQ(window.checkBox()->text(), QStringLiteral("Do not show this again"));
    QTest::mouseClick(window.checkBox(), Qt::LeftButton, {}, QPoint(6, window.checkBox()->height() / 2));
    QTest::mouseClick(window.okButton(), Qt::LeftButton);
  });
  window.congrats(name);
  ASSERT_TRUE(shown.shown());
  EXPECT_FALSE(preset);
  EXPECT_TRUE(text.contains(QStringLiteral("placed in Batch 'NAME <i>Lamps</i>'."))) << text.toStdString();
  EXPECT_TRUE(cfg->NotShowCreationMessage());
  EXPECT_FALSE(window.isVisible());

  // The next time the box shows ticked; clearing it is written at once.
  WhenShown again([&](QWidget*) {
    preset = window.checkBox()->isChecked();
    QTest::mouseClick(window.checkBox(), Qt::LeftButton, {}, QPoint(6, window.checkBox()->height() / 2));
    // Checked while the window is still open, so it is the click on the box that stores the
    // setting, not the closing of the window.
    EXPECT_FALSE(KyGlobals::KyApp().cfg()->NotShowCreationMessage());
    QTest::keyClick(&window, Qt::Key_Return);
  });
  window.congrats(QStringLiteral("Spring"));
  EXPECT_TRUE(preset);
  // Leaving with Enter keeps the cleared setting and does not bring the old one back.
  EXPECT_FALSE(cfg->NotShowCreationMessage());
}

}  // namespace
