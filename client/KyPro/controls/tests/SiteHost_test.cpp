// The site host control with the core's fake site plug-in, the shipping rows and
// the template chooser, driven as a seller drives them.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ItemSpecificsTestFiles.h"
#include "SitePlugInHostTestAccess.h"
#include "app/AppMembers.h"
#include "app/CKyAppConst.h"
#include "app/CUsrPrefs.h"
#include "app/ISite.h"
#include "controls/CtlCatChooser.h"
#include "controls/CtlSite.h"
#include "controls/IBatchItemEditor.h"
#include "controls/IFormNotifier.h"
#include "controls/ctlShipping.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "service/CUsrTemplateList.h"
#include "shell/IHtmlView.h"
#include "ui/Twips.h"
#include "TestPaths.h"

using namespace ky;
using namespace ky::test;

namespace {

// Two sites of the fake plug-in and one whose downloaded file names a library of
// its own. "Fake One": two categories, durations 1, 3, 7 (fixed price 7, 30), four
// pictures and one more without a counter. "Fake Two": fixed top-level categories,
// no templates.
const QByteArray kFakeOne = R"(<site num="11" id="fakeone"><fullName>Fake One</fullName>
  <GUIClassName>KySiteFake.Fake</GUIClassName><CategoryNumber>2</CategoryNumber>
  <AuctionDurationOptions><d>1</d><d>3</d><d>7</d></AuctionDurationOptions>
  <FPDurationOptions><d>7</d><d>30</d></FPDurationOptions>
  <MaxImages>4</MaxImages><ExtraImageForCounter>True</ExtraImageForCounter>
  <categories><grp name="Books"><cat name="Novels" value="11"/><cat name="Poems" value="12"/></grp>
    <cat name="Other" value="13"/></categories></site>)";
// The two categories sit under different top-level types, s1 under bk and s4 under fd, so binding
// with type bk makes s4 a known category that still has to be refused.
const QByteArray kFakeTwo = R"(<site num="12" id="faketwo"><fullName>Fake Two</fullName>
  <GUIClassName>KySiteFake.Fake</GUIClassName><FixedTLC>True</FixedTLC><SupportsTemplates>False</SupportsTemplates>
  <AuctionDurationOptions><d>5</d><d>10</d></AuctionDurationOptions><FPDurationOptions><d>3</d></FPDurationOptions>
  <categories><grp name="Books" type="bk"><cat name="Novels" value="s1"/></grp>
    <grp name="Food" type="fd"><cat name="Cakes" value="s4"/></grp></categories></site>)";
// The prog ID here is not the one SetUp allows, and the file has no fixed price durations, so one
// catalogue serves both the refusal and the check that the duration list survives a change of
// listing kind.
const QByteArray kEvil = R"(<site num="13" id="evil"><fullName>Evil</fullName>
  <GUIClassName>Evil.Library</GUIClassName>
  <AuctionDurationOptions><d>3</d></AuctionDurationOptions>
  <categories><cat name="Other" value="1"/></categories></site>)";
// The numbers skip 3 so that a list index cannot pass for a counter number: Green stands at index
// 2 but is stored as 4.
const QByteArray kCounters = R"(<counters>
  <counter num="1" mod="0"><name>No Counter</name><image>c1.gif</image></counter>
  <counter num="2" mod="0"><name>Blue</name><image>c2.gif</image></counter>
  <counter num="4" mod="0"><name>Green</name><image>c4.gif</image></counter></counters>)";

// Preferences whose custom carrier refuses one name, as the service's rules may.
class RefusingPrefs : public CUsrPrefs {
 public:
  // The field is recognised by its address, so the same text in another carrier field still goes
  // to the base class. Both results are set on a refusal; in the other cases isValidIn and msg are
  // left to CUsrPrefs.
  void FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) override {
    if (&field == ShipCarrierCust() && valueIn.toString() == QLatin1String("Pony Express")) {
      isValidIn = false;
      msg = QStringLiteral("Ship Carrier Cust is not served");
      return;
    }
    CUsrPrefs::FieldValidate(field, valueIn, isValidIn, msg);
  }
};

// Installs the preferences above for one test (before the application makes them).
class PrefsOverride {
 public:
  // Keeps the factory in force so that the destructor can put it back. The fixtures declare this
  // object before ControlsEnv: it is built first, so the application finds the replacement, and it
  // is destroyed last, after the environment has gone.
  PrefsOverride() : m_old(AppMembers::factory(AppMember::UsrPrefs)) {
    AppMembers::setFactory(AppMember::UsrPrefs, [](CKyApp&) -> ObjectRef { return std::make_shared<RefusingPrefs>(); });
  }
  ~PrefsOverride() { AppMembers::setFactory(AppMember::UsrPrefs, m_old); }

 private:
  AppMembers::Factory m_old;
};

// Collects the messages, one line per call.
class Notes : public IFormNotifier {
 public:
  void DataInvalid(const QString& Name, QObject* label, const QString& msg) override {
    // A missing label is written as "-", so that a null pointer can be reported too. The tests
    // compare the whole line, which makes the order name, label, message part of what they expect.
    lines << QStringLiteral("invalid %1 %2 %3").arg(Name, label ? label->objectName() : QStringLiteral("-"), msg);
  }
  void DataClear(QObject* label) override {
    lines << QStringLiteral("clear ") + (label ? label->objectName() : QStringLiteral("-"));
  }
  void FieldInvalid(IDatField* field, const QString& msg) override {
    lines << QStringLiteral("field %1 %2").arg(field ? field->key() : QStringLiteral("-"), msg);
  }
  // The filter looks for "invalid" followed by a blank, so a message that merely ends in "is
  // invalid" does not count as a DataInvalid line by itself.
  QStringList invalid() const { return lines.filter(QStringLiteral("invalid ")); }
  QStringList lines;
};

// The batch listing editor as the host sees it.
class FakeEditor : public QWidget, public IBatchItemEditor {
 public:
  int ImagesNumber() const override { return images; }
  int images = 0;
};

// An item with nothing but a type name. The tests only need it to be there: bind passes it for the
// batch editor and a null pointer for the profile editor.
class AnyItem : public KyObject {
 public:
  QString typeName() const override { return QStringLiteral("CUsrBatchItem"); }
};

// A preview that is busy for its first `busyViews` views, recording what it shows.
struct PreviewLog {
  // The counts live here and not in the view because a busy view is replaced by a new one and the
  // numbering has to go on across them.
  int made = 0;
  int busyViews = 0;
  bool allBusy = false;
  QStringList pages;
};
class FakePreview : public IHtmlView {
 public:
  FakePreview(QWidget* parent, PreviewLog& log) : m_log(log), m_widget(new QLabel(parent)) {
    // The count is raised before it is compared, so with busyViews at 2 the first and second views
    // are busy and the third is ready. The answer is fixed when the view is made; only allBusy can
    // change it later.
    m_busy = ++m_log.made <= m_log.busyViews;
  }
  // The label is a child of the given parent, which may delete it first. The QPointer is then null
  // and the delete does nothing; otherwise the label goes with its view, so that a replaced
  // preview leaves no widget behind.
  ~FakePreview() override { delete m_widget.data(); }
  QWidget* widget() override { return m_widget; }
  void setHtml(const QString& html) override { m_log.pages << html; }
  // With no page shown yet the index is -1, for which value() returns an empty string instead of
  // failing.
  QString plainText() const override { return m_log.pages.value(m_log.pages.size() - 1); }
  // The shared flag is read at each call, so setting allBusy also makes a view busy that was
  // created ready.
  bool Busy() const override { return m_busy || m_log.allBusy; }

 private:
  PreviewLog& m_log;
  QPointer<QLabel> m_widget;
  bool m_busy;
};

// The catalogue files of the tests, written before anything reads them.
void writeCatalogues(ControlsEnv& env) {
  writeTextFile(env.root.filePath(QStringLiteral("sites/fakeone.xml")), kFakeOne);
  writeTextFile(env.root.filePath(QStringLiteral("sites/faketwo.xml")), kFakeTwo);
  // Written to disk but left out of the site list below; the test that needs it names the file
  // itself.
  writeTextFile(env.root.filePath(QStringLiteral("sites/evil.xml")), kEvil);
  writeTextFile(env.root.filePath(QStringLiteral("sites/sites5.xml")),
                "<sites><s file='fakeone.xml'/><s file='faketwo.xml'/></sites>");
  writeTextFile(env.root.filePath(QStringLiteral("counters/counters.xml")), kCounters);
}

// Shows a window and makes it the active one, so that focus moves inside it.
void activate(QWidget& w) {
  w.show();
  w.activateWindow();
  // A failed ASSERT returns from the function it stands in, which therefore has to return void.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// The fields and dictionaries a host is bound to, owned here. The host receives the fields as bare
// pointers, so this object has to outlive every use the host makes of them.
struct Fields {
  Fields() {
    duration->init(nullptr, QStringLiteral("Duration"), QStringLiteral("Duration"));
    templ->init(nullptr, QStringLiteral("TemplateName"), QStringLiteral("Template"));
    counter->init(nullptr, QStringLiteral("CounterStyle"), QStringLiteral("Counter"), 1);
    category->init(nullptr, QStringLiteral("Category"), QStringLiteral("Category"));
    category1->init(nullptr, QStringLiteral("Category1"), QStringLiteral("Second category"));
    // The fake plug-in shows this entry in its first line edit, where the tests look for it and
    // change it.
    data->setItem(QStringLiteral("fake_title"), QStringLiteral("Brass lamp"));
    data->setItem(QStringLiteral("fake_qty"), QStringLiteral("2"));
  }
  std::shared_ptr<CDatFieldLong> duration = CDatFieldLong::create();
  std::shared_ptr<CDatFieldString> templ = CDatFieldString::create();
  std::shared_ptr<CDatFieldLong> counter = CDatFieldLong::create();
  std::shared_ptr<CDatFieldString> category = CDatFieldString::create();
  std::shared_ptr<CDatFieldString> category1 = CDatFieldString::create();
  std::shared_ptr<Dictionary> data = std::make_shared<Dictionary>();
  std::shared_ptr<Dictionary> spec1 = std::make_shared<Dictionary>();
  std::shared_ptr<Dictionary> spec2 = std::make_shared<Dictionary>();
};

// Gives each test a host together with a private plug-in folder that holds a copy of the fake
// library. Tests call bind to choose a site, act on the widgets as a user would and then look at
// the fields, the collected notes or env.questions.
class SiteHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.initialised);
    writeCatalogues(env);
    ASSERT_TRUE(m_plugIns.isValid());
    const QString folder = m_plugIns.filePath(QStringLiteral("siteplugins"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The copy takes the file name that the host derives from the library name, since the built
    // file may be called something else.
    ASSERT_TRUE(QFile::copy(ky::test::binaryPath(FAKE_SITE_PLUGIN),
                            QDir(folder).filePath(SitePlugInHost::plugInFileName(QStringLiteral("KySiteFake")))));
    // Folder and allow list have to be in place before the first bind, because that is when the
    // plug-in is loaded.
    SitePlugInHostTestAccess::setFolder(folder);
    // Pairs the prog ID from the catalogues, KySiteFake.Fake, with the library that provides it.
    // The ID in evil.xml gets no such entry.
    SitePlugInHostTestAccess::allow(QStringLiteral("KySiteFake.Fake"), QStringLiteral("KySiteFake"));
    activate(host);
  }
  // Both settings belong to the classes and not to a test object, so they would carry over into
  // the next test. The view factory may also hold a reference to a log that ended with the test
  // body.
  void TearDown() override {
    SitePlugInHostTestAccess::reset();
    IHtmlView::setFactory({});
  }

  // Binds the host as the batch editor (item given) or the profile editor does.
  void bind(const QString& siteFile, bool batchItem, const QString& categoryType = QString(),
            QWidget* editor = nullptr) {
    // The fields are read by fillForm, so a test that wants certain starting values has to set
    // them before it calls bind. Binding again on the same host is how the tests change the site.
    host.Init(env.site(siteFile), f.data, f.duration.get(), f.templ.get(), f.counter.get(), f.category.get(),
              f.category1.get(), batchItem ? std::make_shared<AnyItem>() : nullptr, categoryType, f.spec1, f.spec2,
              editor);
    host.fillForm();
  }
  QStringList texts(QComboBox* list) const {
    QStringList t;
    for (int i = 0; i < list->count(); ++i) t << list->itemText(i);
    return t;
  }
  // Looks at direct children only and keeps those that siteOf recognises, so the frames and the
  // widgets inside a plug-in are not counted.
  QList<QWidget*> plugInChildren() const {
    QList<QWidget*> out;
    for (QWidget* w : host.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (SitePlugInHost::siteOf(w)) out << w;
    return out;
  }
  // Uses key events instead of setting the text, so that the box reacts as it does to a user. The
  // old text is selected and deleted first; with an empty argument the box simply ends up blank.
  void typeCategory(const QString& text) {
    QComboBox* box = host.categoryChooser()->textBox();
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(box->lineEdit(), text);
  }

  // The order of these members matters. The preferences factory is replaced before the environment
  // is built, and the host comes last so that it is destroyed before the fields it points to.
  PrefsOverride prefs;
  ControlsEnv env;
  QTemporaryDir m_plugIns;
  Fields f;
  CtlSite host;
};

TEST_F(SiteHostTest, LoadsTheAllowListedPlugInAndASiteChangeLeavesOneChildNamedBySite) {
  bind(QStringLiteral("fakeone.xml"), true, QStringLiteral("pa"));
  ASSERT_NE(host.plugIn(), nullptr);
  EXPECT_EQ(host.plugIn()->objectName(), QStringLiteral("fakeone"));
  ASSERT_NE(host.siteControl(), nullptr);
  EXPECT_EQ(host.siteControl()->categoryType(), QStringLiteral("pa"));
  // The plug-in shows the dictionary and reads it back.
  auto* title = host.plugIn()->findChildren<QLineEdit*>().value(0);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Brass lamp"));
  retype(title, QStringLiteral("Copper kettle"));
  bool valid = true;
  Notes notes;
  // 11 is Novels in the first fake site, which gives readForm a category it can find.
  typeCategory(QStringLiteral("11"));
  host.readForm(valid, &notes);
  EXPECT_EQ(f.data->item(QStringLiteral("fake_title")).toString(), QStringLiteral("Copper kettle"));

  // Goes to another site and back. The children are then counted without running the event loop in
  // between, so an old plug-in still attached to the host would be found.
  bind(QStringLiteral("faketwo.xml"), true, QStringLiteral("bk"));
  bind(QStringLiteral("fakeone.xml"), true, QStringLiteral("pa"));
  const QList<QWidget*> children = plugInChildren();
  ASSERT_EQ(children.size(), 1);
  EXPECT_EQ(children[0]->objectName(), QStringLiteral("fakeone"));
  EXPECT_EQ(children[0], host.plugIn());
  EXPECT_EQ(host.findChild<QWidget*>(QStringLiteral("faketwo")), nullptr);
  EXPECT_TRUE(env.questions.isEmpty()) << env.questions.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SiteHostTest, AProgIdOfADownloadedSiteFileOffTheAllowListLoadsNothing) {
  bind(QStringLiteral("evil.xml"), true);
  EXPECT_EQ(host.plugIn(), nullptr);
  EXPECT_TRUE(plugInChildren().isEmpty());
  ASSERT_EQ(env.questions.size(), 1);
  EXPECT_EQ(env.questions[0], QStringLiteral("QdPro: ") + KyGlobals::KyAppConst().MSG_NO_SITE());
  // The prog ID and the word "refused" have to stand in the same log line; two separate lines that
  // hold one each do not satisfy the check.
  bool logged = false;
  for (const QString& line : env.root.logLines())
    logged = logged || (line.contains(QLatin1String("Evil.Library")) && line.contains(QLatin1String("refused")));
  EXPECT_TRUE(logged);
  // The frames still work; the plug-in's parts are left out.
  EXPECT_EQ(texts(host.durationCombo()), QStringList{QStringLiteral("3 days")});
  // Kind 2 asks for the fixed price durations. This site lists none, and the auction duration has
  // to stay instead of leaving an empty list.
  host.EnableSiteControls(2);
  EXPECT_EQ(texts(host.durationCombo()), QStringList{QStringLiteral("3 days")});
  host.durationCombo()->setCurrentIndex(0);
  typeCategory(QStringLiteral("1"));
  bool valid = true;
  Notes notes;
  host.readForm(valid, &notes);
  EXPECT_TRUE(valid) << notes.lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(f.duration->number(), 3);
}

TEST_F(SiteHostTest, ASiteWithoutAPlugInShowsItsFramesWithoutAMessage) {
  bind(QStringLiteral("store.xml"), true, QStringLiteral("bk"));
  EXPECT_EQ(host.plugIn(), nullptr);
  EXPECT_TRUE(plugInChildren().isEmpty());
  EXPECT_TRUE(env.questions.isEmpty()) << env.questions.join(QLatin1Char('\n')).toStdString();
  typeCategory(QStringLiteral("s3"));
  bool valid = true;
  Notes notes;
  // With the duration switched off, readForm does not insist on a chosen one, so the form is valid
  // although no duration was picked here.
  host.EnableDuration(false);
  host.readForm(valid, &notes);
  EXPECT_TRUE(valid) << notes.lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(f.category->ValueText(), QStringLiteral("s3"));
}

TEST_F(SiteHostTest, ListsAndLayout) {
  bind(QStringLiteral("fakeone.xml"), true);
  EXPECT_EQ(texts(host.durationCombo()),
            (QStringList{QStringLiteral("1 day"), QStringLiteral("3 days"), QStringLiteral("7 days")}));
  EXPECT_EQ(texts(host.counterCombo()),
            (QStringList{QStringLiteral("No Counter"), QStringLiteral("Blue"), QStringLiteral("Green")}));
  // Each entry carries its counter number as data: index 2 is Green, number 4.
  EXPECT_EQ(host.counterCombo()->itemData(2).toInt(), 4);
  // The built-in saved templates: all of the first version, so all marked.
  const QStringList templates = texts(host.templateCombo());
  // The blank template takes row 0, so a numbered template stands at the row of its number. Later
  // tests rely on this when they pick row 5 and expect Template 05.
  ASSERT_EQ(templates.size(), 26);
  EXPECT_EQ(templates[0], QStringLiteral("* Blank Template"));
  EXPECT_EQ(host.templateCombo()->currentIndex(), 0);
  // Equal spaces above the plug-in, between it and the frames and below them.
  const int above = host.plugIn()->y();
  // Qt's bottom() is the last row inside the rectangle, hence the extra 1. A plug-in at y 10 with
  // height 20 has its bottom at 29; frames at y 40 then give 40 - 29 - 1 = 10 free pixels.
  const int between = host.durationFrame()->y() - host.plugIn()->geometry().bottom() - 1;
  const int below = host.height() - host.durationFrame()->geometry().bottom() - 1;
  // Three whole-pixel spaces cannot always be equal. A free height of 20 may be shared as 6, 6 and
  // 8, which is why the last space is allowed to differ by 2.
  EXPECT_LE(std::abs(above - between), 1);
  EXPECT_LE(std::abs(above - below), 2);
  EXPECT_EQ(host.plugIn()->x(), (host.width() - host.plugIn()->width()) / 2);
  QGroupBox* frames[] = {host.durationFrame(), host.templateFrame(), host.counterFrame(), host.categoryFrame()};
  for (QGroupBox* frame : frames) EXPECT_EQ(frame->y(), host.durationFrame()->y());
  // The left margin is the measure for the spaces between the four frames; the array therefore has
  // to list them from left to right.
  const int gap = frames[0]->x();
  for (int i = 1; i < 4; ++i) EXPECT_LE(std::abs(frames[i]->x() - frames[i - 1]->geometry().right() - 1 - gap), 1);

  // A site without templates offers only the blank one and explains the View button.
  bind(QStringLiteral("faketwo.xml"), true, QStringLiteral("bk"));
  // The second bind has to shrink the list from 26 entries to one, because this catalogue sets
  // SupportsTemplates to False.
  EXPECT_EQ(texts(host.templateCombo()), QStringList{QStringLiteral("* Blank Template")});
  EXPECT_EQ(host.counterCombo()->currentIndex(), 0);
  QTest::mouseClick(host.templatesButton(), Qt::LeftButton);
  EXPECT_EQ(env.questions.value(0), QStringLiteral("QdPro: QdPro provides a white template for Fake Two Auctions "
                                                   "due to file size limitations."));
  // Pressing the button stores the choice, and the field gets the plain name without the "* "
  // shown in the list.
  EXPECT_EQ(f.templ->ValueText(), QStringLiteral("Blank Template"));
}

// What readForm reports and writes, for the batch editor and the profile editor.
TEST_F(SiteHostTest, ReadFormMessages) {
  struct Case {
    const char* what;
    const char* site;
    // True binds with an item as the batch editor does, false without one as the profile editor
    // does. The profile editor accepts a blank category.
    bool batch;
    // The top-level type the item belongs to. Only a site with fixed top levels holds a category
    // to it: with bk, s4 is refused although the catalogue has it.
    const char* type;
    const char* text;
    const char* templateValue;  // a name that is gone leaves no template chosen
    int days;                   // one the list lacks leaves no duration chosen
    bool durationEnabled;
    // Set apart from the messages because a message does not always mean failure: a second
    // category that is unknown or the same as the first is reported, yet the form stays valid.
    bool expectValid;
    QStringList expectMessages;
    // Both category fields start as old and old1, so these values in a row show that a refused
    // first category leaves the two fields untouched.
    const char* expectCategory;
    const char* expectCategory1;
    int expectDays;
  };
  // Worth following are "11 ,12", which is split at the comma and trimmed to 11 and 12; three
  // entries, where the first is kept and the second field is emptied; and 2 days, which the list
  // 1, 3, 7 lacks. That last one fails while the duration is enabled, but is stored as 1 without
  // complaint when it is disabled.
  const Case cases[] = {
      {"blank profile category", "fakeone.xml", false, "", "", "", 3, true, true, {}, "", "", 3},
      {"profile on fixed top levels", "faketwo.xml", false, "", "s1", "", 5, true, false,
       {"invalid Fake TwoCategory CategoryFrame Category not valid"}, "old", "old1", 5},
      {"another top level", "faketwo.xml", true, "bk", "s4", "Blank Template", 5, true, false,
       {"invalid Fake TwoCategory CategoryFrame Category belongs to a different top-level category"}, "old", "old1",
       5},
      {"unknown category", "fakeone.xml", true, "pa", "77", "Template 01", 3, true, false,
       {"invalid Fake OneCategory CategoryFrame Category not valid"}, "old", "old1", 3},
      {"two categories", "fakeone.xml", true, "pa", "11 ,12", "Template 01", 3, true, true, {}, "11", "12", 3},
      {"the same twice", "fakeone.xml", true, "pa", "11, 11", "Template 01", 3, true, true,
       {"invalid Fake OneCategory CategoryFrame First and second category should be different"}, "11", "11", 3},
      {"unknown second", "fakeone.xml", true, "pa", "11, 99", "Template 01", 3, true, true,
       {"invalid Fake OneCategory CategoryFrame Second category not valid"}, "11", "99", 3},
      {"three categories", "fakeone.xml", true, "pa", "11, 12, 13", "Template 01", 3, true, true, {}, "11", "", 3},
      {"template gone", "fakeone.xml", true, "pa", "11", "Gone", 3, true, false,
       {"invalid Template TemplateFrame Template not set"}, "11", "", 3},
      {"no duration", "fakeone.xml", true, "pa", "11", "Template 01", 2, true, false,
       {"invalid Duration DurationFrame Duration not set"}, "11", "", 2},
      {"store duration", "fakeone.xml", true, "pa", "11", "Template 01", 2, false, true, {}, "11", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one host and one set of fields, so the questions and the four fields are
    // reset each time, and before bind, which loads the fields into the form.
    env.questions.clear();
    f.category->SetRawValue(Variant(QStringLiteral("old")));
    f.category1->SetRawValue(Variant(QStringLiteral("old1")));
    f.templ->SetRawValue(Variant(QString::fromLatin1(c.templateValue)));
    f.duration->SetRawValue(Variant(c.days));
    bind(QString::fromLatin1(c.site), c.batch, QString::fromLatin1(c.type));
    // Set for every row, true as well as false, since the host is the same one throughout the
    // loop.
    host.EnableDuration(c.durationEnabled);
    typeCategory(QString::fromLatin1(c.text));
    bool valid = true;
    Notes notes;
    host.readForm(valid, &notes);
    EXPECT_EQ(valid, c.expectValid);
    EXPECT_EQ(notes.invalid(), c.expectMessages);
    EXPECT_EQ(f.category->ValueText(), QString::fromLatin1(c.expectCategory));
    EXPECT_EQ(f.category1->ValueText(), QString::fromLatin1(c.expectCategory1));
    EXPECT_EQ(f.duration->number(), c.expectDays);
    // A form without complaints must also clear the category frame, or a mark from an earlier
    // reading would remain.
    if (c.expectMessages.isEmpty() && c.expectValid) {
      EXPECT_TRUE(notes.lines.contains(QStringLiteral("clear CategoryFrame")));
    }
  }
}

// Gone and 2 days are the values that make readForm fail in the table above. With several items
// being edited, nothing chosen means "leave as it is", so readFormMulti reports nothing and writes
// none of the three fields.
TEST_F(SiteHostTest, AMultiItemEditLeavesWhatIsNotChosen) {
  f.templ->SetRawValue(Variant(QStringLiteral("Gone")));
  f.duration->SetRawValue(Variant(2));
  f.category->SetRawValue(Variant(QStringLiteral("12")));
  bind(QStringLiteral("fakeone.xml"), true, QStringLiteral("pa"));
  // The box is blanked although 12 is a valid category, so the check below proves that an empty
  // box does not erase the stored value.
  typeCategory(QString());
  bool valid = true;
  Notes notes;
  host.readFormMulti(valid, &notes);
  EXPECT_TRUE(valid);
  EXPECT_TRUE(notes.invalid().isEmpty()) << notes.lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(f.templ->ValueText(), QStringLiteral("Gone"));
  EXPECT_EQ(f.duration->number(), 2);
  EXPECT_EQ(f.category->ValueText(), QStringLiteral("12"));
}

TEST_F(SiteHostTest, AuctionToFixedPriceKeepsSevenDays) {
  bind(QStringLiteral("fakeone.xml"), true, QStringLiteral("pa"));
  pickEntry(host.durationCombo(), QStringLiteral("7 days"));
  // The auction list 1, 3, 7 gives way to the fixed price list 7, 30. Since 7 is in both, the
  // choice has to survive the exchange.
  host.EnableSiteControls(2);
  EXPECT_EQ(texts(host.durationCombo()), (QStringList{QStringLiteral("7 days"), QStringLiteral("30 days")}));
  EXPECT_EQ(host.durationCombo()->currentText(), QStringLiteral("7 days"));
  pickEntry(host.durationCombo(), QStringLiteral("30 days"));
  host.EnableSiteControls(1);
  EXPECT_EQ(host.durationCombo()->count(), 3);
  // 30 days is not an auction duration, so going back leaves nothing chosen; the host does not
  // fall back to the first entry.
  EXPECT_EQ(host.durationCombo()->currentIndex(), -1);
  // A store listing leaves the list alone and passes the kind to the plug-in.
  pickEntry(host.durationCombo(), QStringLiteral("3 days"));
  host.EnableSiteControls(3);
  EXPECT_EQ(host.durationCombo()->currentText(), QStringLiteral("3 days"));
  const QList<QLineEdit*> edits = host.plugIn()->findChildren<QLineEdit*>();
  ASSERT_EQ(edits.size(), 2);
  // The plug-in disables its second edit for a store listing, which is how the test can see that
  // the kind arrived there.
  EXPECT_FALSE(edits[1]->isEnabled());
}

TEST_F(SiteHostTest, TheExtraPictureRefusesACounter) {
  FakeEditor editor;
  // The limit is 4 pictures, plus 1 as long as no counter is set. With 5 in use, choosing a
  // counter would take away the place of the fifth.
  editor.images = 5;  // four pictures and the one allowed without a counter
  bind(QStringLiteral("fakeone.xml"), true, QStringLiteral("pa"), &editor);
  QComboBox* counters = host.counterCombo();
  ASSERT_EQ(counters->currentText(), QStringLiteral("No Counter"));
  counters->setFocus();
  // The key would move from No Counter to Blue. The host answers with the message and puts the
  // list back, so text and IsCounterSet both show that nothing changed.
  QTest::keyClick(counters, Qt::Key_Down);
  EXPECT_EQ(env.questions,
            QStringList{QStringLiteral("QdPro: For this site, counter can be set only if you delete one image !")});
  EXPECT_EQ(counters->currentText(), QStringLiteral("No Counter"));
  EXPECT_FALSE(host.IsCounterSet());

  // Changed without a new bind: the host has to ask the editor for its number of pictures at each
  // attempt and not remember an earlier answer.
  editor.images = 4;
  env.questions.clear();
  QTest::keyClick(counters, Qt::Key_Down);
  EXPECT_TRUE(env.questions.isEmpty());
  EXPECT_EQ(counters->currentText(), QStringLiteral("Blue"));
  EXPECT_TRUE(host.IsCounterSet());
  host.templateCombo()->setFocus();  // leaving the list stores the counter
  // Blue is at index 1, and its counter number 2 is what the field receives.
  EXPECT_EQ(f.counter->number(), 2);

  // The counter chooser answers an index.
  CtlSite::setCounterChooser([](int current) { return current + 1; });
  QTest::mouseClick(host.countersButton(), Qt::LeftButton);
  CtlSite::setCounterChooser({});
  EXPECT_EQ(counters->currentText(), QStringLiteral("Green"));
  EXPECT_EQ(f.counter->number(), 4);
}

TEST_F(SiteHostTest, TheFocusedTextGoesToThePlugInOnlyWhenItForwardsIt) {
  bind(QStringLiteral("fakeone.xml"), true, QStringLiteral("pa"));
  QLineEdit* title = host.plugIn()->findChildren<QLineEdit*>().value(0);
  ASSERT_NE(title, nullptr);
  title->setFocus();
  // Selects the first five characters, "Brass". Both reading and replacing work on the selection,
  // so the rest of the title, " lamp", has to stay.
  title->setSelection(0, 5);
  EXPECT_EQ(host.ActiveControlText(), QStringLiteral("Brass"));
  host.setActiveControlText(QStringLiteral("Steel"));
  EXPECT_EQ(title->text(), QStringLiteral("Steel lamp"));

  // The property tells the fake plug-in to keep its focused text to itself. The host then reports
  // an empty string, and a replacement does not reach the title.
  host.plugIn()->setProperty("keepsFocusedText", true);
  title->setSelection(0, 5);
  EXPECT_EQ(host.ActiveControlText(), QString());
  host.setActiveControlText(QStringLiteral("Iron"));
  EXPECT_EQ(title->text(), QStringLiteral("Steel lamp"));

  // A list gives its text.
  typeCategory(QStringLiteral("11, 12"));
  EXPECT_EQ(host.ActiveControlText(), QStringLiteral("11, 12"));

  // A text box of the host takes a paste only while its text stays within 32768.
  auto* box = new QLineEdit(&host);
  // The box itself would take more than 32768 characters, so a refusal below can only come from
  // the host's own bound.
  box->setMaxLength(40000);
  box->setText(QString(32760, QLatin1Char('a')));
  box->show();
  box->setFocus();
  box->setSelection(0, 2);
  // The two selected characters are replaced, so they do not count: 32760 - 2 + 11 is one too
  // many.
  host.setActiveControlText(QString(11, QLatin1Char('b')));  // 32769 characters: refused
  EXPECT_EQ(box->text().size(), 32760);
  // Relies on the refused call having left the selection alone: 32760 - 2 + 10 = 32768, exactly
  // the bound, which is still allowed.
  host.setActiveControlText(QString(10, QLatin1Char('b')));  // 32768
  EXPECT_EQ(box->text().size(), 32768);
  EXPECT_TRUE(box->text().startsWith(QLatin1String("bbbbbbbbbba")));
}

TEST_F(SiteHostTest, TheTemplateViewButtonTakesTheChoiceWithoutItsMark) {
  // The field holds the plain name while the list shows it with the mark, so fillForm has to match
  // the two.
  f.templ->SetRawValue(Variant(QStringLiteral("Template 02")));
  bind(QStringLiteral("fakeone.xml"), true, QStringLiteral("pa"));
  EXPECT_EQ(host.templateCombo()->currentText(), QStringLiteral("* Template 02"));
  PreviewLog log;
  IHtmlView::setFactory([&log](QWidget* parent) { return std::make_unique<FakePreview>(parent, log); });
  QString shown;
  // Has to be arranged before the click: the button opens a modal window and mouseClick does not
  // return until that window is closed.
  whenModal([&] {
    frmTemplateChooser* chooser = host.templateChooser();
    // Copied out and compared after the window has closed, so the test also sees which template
    // the chooser started on.
    shown = chooser->templateList()->currentItem() ? chooser->templateList()->currentItem()->text() : QString();
    chooser->templateList()->setCurrentRow(5);
    QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
  });
  QTest::mouseClick(host.templatesButton(), Qt::LeftButton);
  EXPECT_EQ(shown, QStringLiteral("* Template 02"));
  EXPECT_EQ(host.templateCombo()->currentText(), QStringLiteral("* Template 05"));
  EXPECT_EQ(f.templ->ValueText(), QStringLiteral("Template 05"));
  EXPECT_GE(log.pages.size(), 1);

  // Cancel keeps the template.
  whenModal([&] {
    // Another row is selected before cancelling, so an unchanged field proves that the selection
    // was dropped and not merely that nothing was touched.
    host.templateChooser()->templateList()->setCurrentRow(7);
    QTest::mouseClick(host.templateChooser()->cancelButton(), Qt::LeftButton);
  });
  QTest::mouseClick(host.templatesButton(), Qt::LeftButton);
  EXPECT_EQ(host.templateChooser()->GetSelection(), QString());
  EXPECT_EQ(f.templ->ValueText(), QStringLiteral("Template 05"));
}

// ----- the shipping rows

class ShippingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.initialised);
    writeCatalogues(env);
    activate(rows);
  }
  // Returns the application's own preferences object, made by the replaced factory, so changes
  // made through it are seen by the rows as well.
  std::shared_ptr<CUsrPrefs> userPrefs() { return KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs); }
  void choose(int row, const QString& carrier) { pickEntry(rows.carrierList(row), carrier); }

  PrefsOverride prefs;
  ControlsEnv env;
  ctlShipping rows;
};

TEST_F(ShippingTest, TheCalculatedRateRestoresTheRememberedAmount) {
  QLineEdit* amount = rows.amountBox(0);
  choose(0, QStringLiteral("USPS First Class"));
  retype(amount, QStringLiteral("4.50"));
  rows.carrierList(0)->setFocus();  // leaving the box remembers the amount
  // A calculated rate has no amount to type: the box is disabled and shows a word, while
  // ShipAmount1 answers 0. Choosing an ordinary carrier afterwards brings back the 4.50 remembered
  // when the box lost focus.
  choose(0, QStringLiteral("USPS Priority (calculated)"));
  EXPECT_EQ(amount->text(), QStringLiteral("calc'd"));
  EXPECT_FALSE(amount->isEnabled());
  EXPECT_EQ(rows.ShipAmount1(), QStringLiteral("0"));
  choose(0, QStringLiteral("UPS Ground"));
  EXPECT_EQ(amount->text(), QStringLiteral("4.50"));
  EXPECT_TRUE(amount->isEnabled());
  EXPECT_EQ(rows.ShipAmount1(), QStringLiteral("4.50"));
}

TEST_F(ShippingTest, PriorityNamesMapOntoTheList) {
  // The short name is not an entry of the list and is taken as the fixed rate. A carrier that
  // matches nothing leaves the row without a choice instead of failing.
  rows.setShippingCarrier2(QStringLiteral("USPS Priority"));
  EXPECT_EQ(rows.ShippingCarrier2(), QStringLiteral("USPS Priority (fixed)"));
  rows.setShippingCarrier2(QStringLiteral("Carrier Pigeon"));
  EXPECT_EQ(rows.ShippingCarrier2(), QString());
  EXPECT_EQ(rows.amountBox(1)->text(), QString());

  // The preference has to be changed before ModeBatchEditor. That call then leaves out the
  // calculated rate, and the mapping runs the other way: the fixed name selects the plain USPS
  // Priority.
  userPrefs()->UspsApiCertified()->SetRawValue(Variant(false));
  rows.ModeBatchEditor();
  EXPECT_EQ(rows.carrierList(0)->currentIndex(), -1);
  EXPECT_EQ(rows.carrierList(0)->findText(QStringLiteral("USPS Priority (calculated)")), -1);
  rows.setShippingCarrier1(QStringLiteral("USPS Priority (fixed)"));
  EXPECT_EQ(rows.ShippingCarrier1(), QStringLiteral("USPS Priority"));
}

TEST_F(ShippingTest, ACustomCarrierTextClearedEmptiesItsRow) {
  QLineEdit* carrier = rows.carrierBox(2);
  retype(carrier, QStringLiteral("Bike courier"));
  rows.setShipOptionCust(true);
  retype(rows.amountBox(2), QStringLiteral("2.00"));
  // Emptying the carrier has to clear both the amount and the tick of its row. The amount is only
  // hidden: typing a carrier again restores 2.00.
  carrier->setFocus();
  retype(carrier, QString());
  EXPECT_EQ(rows.amountBox(2)->text(), QString());
  EXPECT_FALSE(rows.ShipOptionCust());
  retype(carrier, QStringLiteral("Bike"));
  EXPECT_EQ(rows.amountBox(2)->text(), QStringLiteral("2.00"));
  // At most 30 characters can be typed.
  retype(carrier, QString(40, QLatin1Char('x')));
  EXPECT_EQ(rows.ShippingCarrierCust().size(), 30);
}

TEST_F(ShippingTest, ABadFourthAmountIsReportedUnderItsLabel) {
  Notes notes;
  rows.setShippingCarrierCust1(QStringLiteral("Courier"));
  rows.setShipAmountCust1(QStringLiteral("abc"));
  EXPECT_FALSE(rows.validate(&notes));
  EXPECT_EQ(notes.invalid(), QStringList{QStringLiteral("invalid custom_shipping_amount_1 lbDoll4 "
                                                        "Shipping Amount 4 is invalid")});
  // The fault is reported twice, once for the field and once for the label a user sees; the field
  // report must come exactly once.
  EXPECT_TRUE(notes.lines.filter(QStringLiteral("field ShipAmountCust1")).size() == 1)
      << notes.lines.join(QLatin1Char('\n')).toStdString();
  notes.lines.clear();
  // A corrected amount must not only pass but also clear the label marked by the failed
  // validation.
  retype(rows.amountBox(3), QStringLiteral("3.00"));
  EXPECT_TRUE(rows.validate(&notes));
  EXPECT_TRUE(notes.invalid().isEmpty());
  EXPECT_TRUE(notes.lines.contains(QStringLiteral("clear lbDoll4")));
}

TEST_F(ShippingTest, AnInvalidCarrierFailsWithAMessageNamingItsRow) {
  Notes notes;
  // The name that RefusingPrefs turns down. The custom carrier is the third row, which is the
  // number its message has to give.
  rows.setShippingCarrierCust(QStringLiteral("Pony Express"));
  rows.setShipAmountCust(QStringLiteral("1.00"));
  EXPECT_FALSE(rows.validate(&notes));
  EXPECT_EQ(notes.invalid(), QStringList{QStringLiteral("invalid custom_shipping_carrier chkShippingCust "
                                                        "Shipping Carrier 3 is invalid")});
  EXPECT_TRUE(notes.lines.contains(QStringLiteral("field ShipCarrierCust Ship Carrier Cust is not served")));
  // With force the carriers are not checked; the named rows' amounts are.
  notes.lines.clear();
  // The refused carrier stays in place while its amount is emptied. The forced validation
  // therefore has to complain about the amount alone, and would show a carrier message if it still
  // checked carriers.
  rows.setShipAmountCust(QString());
  EXPECT_FALSE(rows.validate(&notes, true));
  EXPECT_EQ(notes.invalid(), QStringList{QStringLiteral("invalid custom_shipping_amount lbDoll3 "
                                                        "Shipping Amount 3 is invalid")});
}

TEST_F(ShippingTest, FillAndReadThePreferenceDefaults) {
  const std::shared_ptr<CUsrPrefs> p = userPrefs();
  ASSERT_NE(p, nullptr);
  p->ShipOption1()->SetRawValue(Variant(true));
  // Stored under the short name on purpose: fill has to map it to the list entry, and read later
  // writes the mapped name back, so the preference itself ends up as USPS Priority (fixed).
  p->ShipCarrier1()->SetRawValue(Variant(QStringLiteral("USPS Priority")));
  ASSERT_TRUE(p->ShipAmount1()->letValue(Variant(QStringLiteral("5.25"))));
  p->ShipOption2()->SetRawValue(Variant(true));
  p->ShipCarrier2()->SetRawValue(Variant(QStringLiteral("USPS Priority (calculated)")));
  p->ShipOptionCust()->SetRawValue(Variant(false));
  p->ShipCarrierCust()->SetRawValue(Variant(QStringLiteral("Van")));
  ASSERT_TRUE(p->ShipAmountCust()->letValue(Variant(QStringLiteral("0"))));
  rows.fill(*p);
  EXPECT_TRUE(rows.ShipOption1());
  EXPECT_EQ(rows.ShippingCarrier1(), QStringLiteral("USPS Priority (fixed)"));
  EXPECT_EQ(rows.ShipAmount1(), p->ShipAmount1()->ValueText());
  EXPECT_EQ(rows.amountBox(1)->text(), QStringLiteral("calc'd"));
  EXPECT_EQ(rows.ShippingCarrierCust(), QStringLiteral("Van"));
  EXPECT_EQ(rows.amountBox(2)->text(), QString());  // not ticked and zero

  // The custom row is switched on with an amount and the second row is switched off, so that read
  // has to carry changes in both directions.
  rows.setShipOptionCust(true);
  retype(rows.amountBox(2), QStringLiteral("7"));
  rows.setShipOption2(false);
  bool valid = true;
  rows.read(*p, valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(p->ShipCarrier1()->ValueText(), QStringLiteral("USPS Priority (fixed)"));
  // The second row shows a word in place of an amount, and what is stored for it is zero.
  EXPECT_EQ(p->ShipAmount2()->CurrencyValue().scaled, 0);
  EXPECT_TRUE(p->ShipOptionCust()->flag());
  EXPECT_FALSE(p->ShipOption2()->flag());
  // After reading, the box shows the amount as the field writes it, not the bare 7 that was typed.
  EXPECT_EQ(rows.amountBox(2)->text(), p->ShipAmountCust()->ValueText());
  EXPECT_NE(p->ShipAmountCust()->CurrencyValue().scaled, 0);

  retype(rows.amountBox(0), QStringLiteral("lots"));
  // Set back to true so that the false below can only come from the text "lots", which is not an
  // amount.
  valid = true;
  rows.read(*p, valid);
  EXPECT_FALSE(valid);
}

// ----- the template chooser

class TemplateChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.initialised);
    writeCatalogues(env);
    IHtmlView::setFactory([this](QWidget* parent) { return std::make_unique<FakePreview>(parent, log); });
  }
  void TearDown() override { IHtmlView::setFactory({}); }
  QStringList entries() const {
    QStringList t;
    for (int i = 0; i < chooser.templateList()->count(); ++i) t << chooser.templateList()->item(i)->text();
    return t;
  }

  PrefsOverride prefs;
  ControlsEnv env;
  PreviewLog log;
  frmTemplateChooser chooser;
};

TEST_F(TemplateChooserTest, TheListIsRebuiltOnlyAfterASynchronisation) {
  chooser.setGetSelection(QStringLiteral("Template 03"));
  chooser.Reload();
  EXPECT_EQ(entries().size(), 26);
  EXPECT_EQ(chooser.templateList()->currentItem()->text(), QStringLiteral("* Template 03"));
  EXPECT_FALSE(chooser.reloadPending());

  // A synchronisation brings other templates.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(R"(<UserTemplate><Template name="Classic" layout="Images on Top" theme_group="Standard"
      theme_name="Standard 01" version="1"/><Template name="Modern" layout="Images on Top" theme_group="Standard"
      theme_name="Standard 02" version="2"/></UserTemplate>)"));
  auto list = KyGlobals::KyApp().memberAs<CUsrTemplateList>(AppMember::TemplateList);
  ASSERT_NE(list, nullptr);
  // Replaces the application's templates behind the chooser's back. A plain Reload keeps showing
  // the 26 old entries; only SetSynchroFlag makes the next Reload read the list again.
  list->Reload(doc.document_element());
  chooser.setGetSelection(QStringLiteral("Modern"));
  chooser.Reload();
  EXPECT_EQ(entries().size(), 26);
  chooser.SetSynchroFlag();
  // Given again after the flag, because the old list had no Modern to select.
  chooser.setGetSelection(QStringLiteral("Modern"));
  chooser.Reload();
  // Version 1 gets the mark and version 2 does not, so the two entries also check the mark in a
  // mixed list.
  EXPECT_EQ(entries(), (QStringList{QStringLiteral("* Classic"), QStringLiteral("Modern")}));
  EXPECT_EQ(chooser.templateList()->currentRow(), 1);

  // A name no template has selects the first entry.
  chooser.setGetSelection(QStringLiteral("Nothing"));
  chooser.Reload();
  EXPECT_EQ(chooser.templateList()->currentRow(), 0);
  EXPECT_EQ(chooser.GetSelection(), QStringLiteral("Classic"));
}

TEST_F(TemplateChooserTest, CancelGivesNothingAndOkTheNameWithoutItsMark) {
  chooser.setGetSelection(QStringLiteral("Template 04"));
  chooser.Reload();
  // The action is set up first because exec blocks until the window closes.
  whenModal([this] { QTest::mouseClick(chooser.cancelButton(), Qt::LeftButton); });
  chooser.exec();
  // An empty name is how the caller learns of a cancel, even though a template was selected when
  // the window opened.
  EXPECT_EQ(chooser.GetSelection(), QString());

  chooser.setGetSelection(QStringLiteral("Template 04"));
  chooser.Reload();
  whenModal([this] {
    EXPECT_EQ(chooser.templateList()->currentItem()->text(), QStringLiteral("* Template 04"));
    QTest::mouseClick(chooser.okButton(), Qt::LeftButton);
  });
  chooser.exec();
  EXPECT_EQ(chooser.GetSelection(), QStringLiteral("Template 04"));

  // Closing the window chooses as OK does.
  chooser.show();
  chooser.templateList()->setCurrentRow(2);
  chooser.close();
  EXPECT_EQ(chooser.GetSelection(), QStringLiteral("Template 02"));
}

TEST_F(TemplateChooserTest, ABusyPreviewIsReplacedAndTriedAgainLater) {
  // The first two views refuse the page, so the chooser has to make a third before anything is
  // shown.
  log.busyViews = 2;
  chooser.setGetSelection(QStringLiteral("Template 01"));
  chooser.Reload();
  EXPECT_TRUE(log.pages.isEmpty());  // the retries wait for the event loop
  EXPECT_TRUE(QTest::qWaitFor([this] { return !log.pages.isEmpty(); }, 5000));
  EXPECT_EQ(log.made, 3);
  EXPECT_EQ(log.pages.size(), 1);
  ASSERT_NE(chooser.preview(), nullptr);
  EXPECT_EQ(chooser.preview()->widget()->objectName(), QStringLiteral("mytempl"));
  // Only one label with this name may remain, which shows that the two busy previews were removed
  // and not just covered by the third.
  EXPECT_EQ(chooser.findChildren<QLabel*>(QStringLiteral("mytempl")).size(), 1);

  // A view that stays busy is given up after the configured number of attempts.
  log.pages.clear();
  // The count starts over, so what follows counts only the attempts caused by the next selection.
  log.made = 0;
  log.allBusy = true;
  chooser.templateList()->setCurrentRow(3);
  QTest::qWait(200);
  EXPECT_TRUE(QTest::qWaitFor([this] { return log.made >= 100; }, 5000));
  // Reaching 100 does not prove that the attempts have stopped. The extra wait gives a further one
  // time to happen before the exact count is checked.
  QTest::qWait(50);
  EXPECT_EQ(log.made, 100);
  EXPECT_TRUE(log.pages.isEmpty());
}

TEST_F(TemplateChooserTest, TheWindowKeepsItsSizeFloor) {
  chooser.show();
  // Asks for less than the floor in both directions; the window has to refuse both.
  chooser.resize(200, 100);
  // Lets pending resize events be handled, so that the sizes read next are the settled ones.
  QApplication::processEvents();
  EXPECT_GE(chooser.width(), frmTemplateChooser::minimumWindowSize().width());
  EXPECT_GE(chooser.height(), frmTemplateChooser::minimumWindowSize().height());
  // Well above the floor in width, so the requested size is the one the following positions are
  // worked out from.
  chooser.resize(frmTemplateChooser::minimumWindowSize().width() + 100, 600);
  QApplication::processEvents();
  EXPECT_EQ(chooser.previewArea()->x(), chooser.templateList()->geometry().right() + 1 + twips(10));
  EXPECT_EQ(chooser.templateList()->height(), 600 - twips(1550));
}

// ----- the picture for the eye: run under a virtual X server

TEST_F(SiteHostTest, Screenshot) {
  // The picture is only taken on a platform that really draws windows; under the offscreen one the
  // test is skipped.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "taken under Xvfb";
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  // The host belongs to the fixture and not to this page. It is lent to the page for the picture
  // and has to be handed back before the page is destroyed.
  host.setParent(&page);
  layout->addWidget(&host);
  ctlShipping rows;
  layout->addWidget(&rows);
  f.duration->SetRawValue(Variant(7));
  bind(QStringLiteral("fakeone.xml"), true, QStringLiteral("pa"));
  // Fixes both controls at the size they have now, so that the page layout cannot stretch them in
  // the picture.
  host.setFixedSize(host.size());
  rows.setFixedSize(rows.size());
  rows.setShipOption1(true);
  rows.setShippingCarrier1(QStringLiteral("USPS First Class"));
  rows.setShipAmount1(QStringLiteral("4.50"));
  rows.setShippingCarrier2(QStringLiteral("USPS Priority (calculated)"));
  rows.setShippingCarrierCust(QStringLiteral("Bike courier"));
  rows.setShipAmountCust(QStringLiteral("2.00"));
  typeCategory(QStringLiteral("11, 12"));
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QTest::qWait(200);
  const QImage shot = page.grab().toImage();
  // Samples every seventh pixel in both directions and compares it with the top left corner. More
  // than 50 differences show that something was drawn; a blank page would give none.
  int differing = 0;
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7) differing += shot.pixel(x, y) != shot.pixel(0, 0);
  EXPECT_GT(differing, 50);
  EXPECT_TRUE(shot.save(shotPath(QStringLiteral("CtlSite-shipping.png"))));
  // A Qt parent deletes its children. Neither control was created with new, so both are detached
  // here, before the page goes out of scope and would delete them.
  host.setParent(nullptr);
  layout->removeWidget(&rows);
  rows.setParent(nullptr);
}

}  // namespace
