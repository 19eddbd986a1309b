// The eBay plug-in as the editors meet it: loaded by its ProgID through the site
// host from the build's plug-in folder, filled from a dictionary and driven with
// clicks. The plug-in's classes are not linked in; its controls are found by name.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ItemSpecificsTestFiles.h"
#include "SitePlugInHostTestAccess.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/IProfileSiteDefaults.h"
#include "app/ISite.h"
#include "app/ISiteNotifier.h"
#include "controls/CtlSite.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/host/IBrowser.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "ui/SitePlugInHost.h"
#include "ui/frmLoadSiteControl.h"
#include "TestPaths.h"

using namespace ky;
using namespace ky::test;

namespace {

// Written out again here because the plug-in's own constant is not linked into the test.
const QString kProgId = QStringLiteral("KySiteEbay.Ebay");

// The eBay site record of the tests: the plug-in's ProgID, a subtitle limit and
// the eBay Stores durations.
const QByteArray kEbay = R"(<site num="1" id="ebay"><fullName>eBay</fullName>
  <GUIClassName>KySiteEbay.Ebay</GUIClassName><CategoryNumber>2</CategoryNumber>
  <MaxSubtitleLength>55</MaxSubtitleLength>
  <AuctionDurationOptions><d>3</d><d>7</d></AuctionDurationOptions><FPDurationOptions><d>30</d></FPDurationOptions>
  <StoreDurationOptions><d>30</d><d>90</d><d name="Good 'Til Cancelled">GTC</d></StoreDurationOptions>
  <categories><grp name="Cameras"><cat name="Digital" value="555"/></grp><cat name="Other" value="99"/></categories>
  </site>)";

// Stands in for the web browser: it keeps each address in order and reports success, so a test can
// count the pages opened and look into their addresses.
class Browser : public IBrowser {
 public:
  bool OpenAddress(const QString& address) override {
    opened << address;
    return true;
  }
  QStringList opened;
};

// Collects the complaints of a ReadForm as lines of text. DataClear is ignored, so lines pile up
// over several reads; a test that wants the result of one read alone takes a fresh object.
class Notes : public ISiteNotifier {
 public:
  void DataInvalid(const QString& name, QObject* label, const QString& msg) override {
    // A missing label shows as "-". The three values go into one arg call, which replaces them in
    // a single pass, so a percent sign with a digit inside a message is not taken for a
    // placeholder.
    lines << QStringLiteral("invalid %1 %2 %3").arg(name, label ? label->objectName() : QStringLiteral("-"), msg);
  }
  void DataClear(QObject*) override {}
  QStringList lines;
};

// Keeps what the profile-defaults host hands over. The counter starts at -1, so a 0 found later
// must have come from the call.
class DefaultsRecorder : public IProfileSiteDefaults {
 public:
  void setSiteDefaults(const QString& siteId, std::shared_ptr<Dictionary> siteSpecific, int counterStyle,
                       const QString& templateName) override {
    sites << siteId;
    defaults = std::move(siteSpecific);
    counter = counterStyle;
    templ = templateName;
  }
  QStringList sites;
  std::shared_ptr<Dictionary> defaults;
  int counter = -1;
  QString templ;
};

// Lists the pairs as key=value in the dictionary's own order, so a comparison checks the order as
// well as the content: the defaults must give shippingInternationally=siteonly before gallery=0.
QStringList entries(const Dictionary& d) {
  QStringList out;
  for (const auto& [k, v] : d) out << k + QLatin1Char('=') + v.toString();
  return out;
}

QStringList texts(const QComboBox* list) {
  QStringList t;
  for (int i = 0; i < list->count(); ++i) t << list->itemText(i);
  return t;
}

// Shows a window and makes it the active one, so that focus moves inside it.
void activate(QWidget& w) {
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Clicks a button of the next modal dialog once it shows, and records the dialog's
// title and message.
struct ModalAnswer {
  QString title;
  QString text;
  bool seen = false;
};
// Must be called before the click that opens the dialog, because that click does not return until
// the dialog has closed. The answer is filled in through a reference, so the ModalAnswer has to
// live until then. An ASSERT in the callback leaves just the callback, not the test, so the caller
// checks `seen` afterwards to learn whether a dialog came up at all.
void answerNextModal(const char* button, ModalAnswer& seen, const char* tickFirst = nullptr) {
  whenModal([button, &seen, tickFirst] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    seen.seen = true;
    seen.title = modal->windowTitle();
    // Joins the texts of all labels without a separator, so comparing for equality suits a dialog
    // with a single label.
    for (QLabel* l : modal->findChildren<QLabel*>()) seen.text += l->text();
    if (tickFirst) {
      auto* box = modal->findChild<QCheckBox*>(QLatin1String(tickFirst));
      ASSERT_NE(box, nullptr);
      // The tick comes before the button, which closes the dialog. The point lies near the left
      // edge, on the box itself, since the middle of a wide check box can fall beyond its caption,
      // where a click does nothing.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    auto* b = modal->findChild<QPushButton*>(QLatin1String(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  });
}

// Sets up a site folder, a recording browser and a host for each test. A test fills a dictionary,
// calls bind, drives the controls by name and then reads the same dictionary through value.
class EbayPlugIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.initialised);
    writeTextFile(env.root.filePath(QStringLiteral("sites/ebay.xml")), kEbay);
    // The list names ebay.xml, the file written above and the one that bind later asks for.
    writeTextFile(env.root.filePath(QStringLiteral("sites/sites5.xml")), "<sites><s file='ebay.xml'/></sites>");
    writeTextFile(env.root.filePath(QStringLiteral("partners/partners.xml")), "<partners/>");
    writeTextFile(env.root.filePath(QStringLiteral("counters/counters.xml")),
                  "<counters><counter num=\"1\" mod=\"0\"><name>No Counter</name><image>c1.gif</image></counter>"
                  "</counters>");
    // The build's own plug-in folder; the ProgID is on the program's list as shipped.
    SitePlugInHostTestAccess::setFolder(QFileInfo(ky::test::binaryPath(EBAY_PLUGIN)).absolutePath());
    setBrowser(&browser);
    // Each test starts with the question switched on, since some of them switch it off.
    KyGlobals::KyApp().cfg()->setConfirmCheckEBayPromo(true);
    // A question nobody scripted fails the test instead of waiting for ever.
    guard.setInterval(10000);
    // The timer still ticks while a test is stuck in a modal dialog, because the dialog runs an
    // event loop of its own. Closing the dialog ends that loop, and the blocked click returns to a
    // test already marked as failed.
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "unexpected dialog " << modal->windowTitle().toStdString();
        modal->close();
      }
    });
    guard.start();
  }
  void TearDown() override {
    // The browser is a member of the fixture and dies with it, so the global pointer is cleared
    // first.
    setBrowser(nullptr);
    SitePlugInHostTestAccess::reset();
  }

  // The host bound as the batch editor (a listing) or the profile editor binds it.
  void bind(std::shared_ptr<Dictionary> dict, bool listing = true) {
    data = std::move(dict);
    // An item that a test has already prepared is kept, so pictures or the multi-edit flag can be
    // set before the panel is made.
    if (listing && !item) item = std::make_shared<CUsrBatchItem>();
    // The fields are passed as raw pointers and stay owned by the fixture. A profile gets a null
    // item, even when an earlier listing bind has left one in the fixture.
    host.Init(env.site(QStringLiteral("ebay.xml")), data, duration.get(), templ.get(), counter.get(),
              category.get(), category1.get(), listing ? item : nullptr, QStringLiteral("pa"), spec1, spec2);
    // Init comes first, as it supplies the dictionary that the fill reads. The check below ends
    // just this function when it fails, not the calling test.
    host.fillForm();
    ASSERT_NE(host.plugIn(), nullptr);
  }
  template <class W>
  W* find(const char* name) const {
    // Searches below the plug-in's control, so equal names elsewhere, such as the Label1 of the
    // confirmation dialog, do not get in the way. A missing control is reported with EXPECT,
    // because ASSERT cannot be used in a function that returns a value.
    W* w = host.plugIn() ? host.plugIn()->findChild<W*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) {
    // Looking for the common base class lets one helper serve check boxes, radio buttons and push
    // buttons. The click goes near the left edge to hit the indicator of the first two.
    QAbstractButton* b = find<QAbstractButton>(name);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  // The marker tells a missing key from one stored with an empty text, a difference the tests rely
  // on: a refused option must leave no key behind.
  QString value(const QString& key) const { return data->Exists(key) ? data->item(key).toString() : QStringLiteral("<absent>"); }
  // Counts the dialogs ever created, not those still alive, so tests compare two readings instead
  // of expecting a fixed number.
  qint64 confirmsMade() const { return getNoOfCreatedInstances(QStringLiteral("frmConfirm")); }

  ControlsEnv env;
  RecordedQuestions questions;
  Browser browser;
  std::shared_ptr<CDatFieldLong> duration = CDatFieldLong::create();
  std::shared_ptr<CDatFieldString> templ = CDatFieldString::create();
  std::shared_ptr<CDatFieldLong> counter = CDatFieldLong::create();
  std::shared_ptr<CDatFieldString> category = CDatFieldString::create();
  std::shared_ptr<CDatFieldString> category1 = CDatFieldString::create();
  std::shared_ptr<Dictionary> spec1 = std::make_shared<Dictionary>();
  std::shared_ptr<Dictionary> spec2 = std::make_shared<Dictionary>();
  std::shared_ptr<Dictionary> data;
  std::shared_ptr<CUsrBatchItem> item;
  // Declared after the fields and dictionaries, so it is destroyed before them and the raw
  // pointers it was given stay valid for its whole life.
  CtlSite host;
  QTimer guard;
};

TEST_F(EbayPlugIn, LoadsThroughTheHostByItsProgIdAndTwoLoadsAreIndependent) {
  bind(std::make_shared<Dictionary>());
  EXPECT_EQ(host.plugIn()->objectName(), QStringLiteral("ebay"));
  ISite* site = host.siteControl();
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->categoryType(), QStringLiteral("pa"));
  EXPECT_TRUE(site->ForwardsActiveControlText());
  EXPECT_TRUE(questions.texts().isEmpty()) << questions.texts().join(QLatin1Char('\n')).toStdString();

  // Two controls made by ProgID (letter case aside) keep their own dictionaries and states.
  QWidget parent;
  QWidget* one = SitePlugInHost::createControl(kProgId, QStringLiteral("one"), &parent);
  QWidget* two = SitePlugInHost::createControl(QStringLiteral("kysiteebay.ebay"), QStringLiteral("two"), &parent);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  auto d1 = std::make_shared<Dictionary>();
  auto d2 = std::make_shared<Dictionary>();
  // The two dictionaries differ in this one key, and the category types below differ too, so state
  // shared between the controls would show in either.
  d2->setItem(QStringLiteral("bold"), QStringLiteral("on"));
  SitePlugInHost::siteOf(one)->init(d1, nullptr, QStringLiteral("pa"));
  SitePlugInHost::siteOf(two)->init(d2, nullptr, QStringLiteral("bk"));
  SitePlugInHost::siteOf(one)->FillForm();
  SitePlugInHost::siteOf(two)->FillForm();
  EXPECT_FALSE(one->findChild<QCheckBox*>(QStringLiteral("CheckBold"))->isChecked());
  EXPECT_TRUE(two->findChild<QCheckBox*>(QStringLiteral("CheckBold"))->isChecked());
  EXPECT_EQ(SitePlugInHost::siteOf(one)->categoryType(), QStringLiteral("pa"));
  EXPECT_EQ(SitePlugInHost::siteOf(two)->categoryType(), QStringLiteral("bk"));
  // With the question off, the click below sets the option without a dialog.
  KyGlobals::KyApp().cfg()->setConfirmCheckEBayPromo(false);
  parent.show();
  QTest::mouseClick(one->findChild<QCheckBox*>(QStringLiteral("CheckHighlight")), Qt::LeftButton, {}, QPoint(6, 9));
  // The fill writes buyerPaysShippingFixed=on even into an empty dictionary, and the click adds
  // hilite=on. The second dictionary must show the first key but not the second.
  EXPECT_EQ(entries(*d1), (QStringList{"buyerPaysShippingFixed=on", "hilite=on"}));
  EXPECT_EQ(entries(*d2), (QStringList{"bold=on", "buyerPaysShippingFixed=on"}));

  // Each default is a dictionary of its own.
  std::shared_ptr<Dictionary> a = SitePlugInHost::siteOf(one)->GetSiteDefault();
  // Changing one default and then asking the other control shows that the answer is not one shared
  // dictionary: gallery must still read 0 there, not 2.
  a->setItem(QStringLiteral("gallery"), QStringLiteral("2"));
  EXPECT_EQ(entries(*SitePlugInHost::siteOf(two)->GetSiteDefault()),
            (QStringList{"shippingInternationally=siteonly", "gallery=0"}));
}

TEST_F(EbayPlugIn, NewProfilesGetTheDefaultsWithoutAControl) {
  // Taken before the first request and compared after both ways of asking, to show that neither
  // made a control.
  const qint64 made = getNoOfCreatedInstances(QStringLiteral("EBay"));
  bool answered = false;
  std::shared_ptr<Dictionary> d = SitePlugInHost::siteDefault(kProgId, &answered);
  ASSERT_TRUE(answered);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(entries(*d), (QStringList{"shippingInternationally=siteonly", "gallery=0"}));
  // Compares the pointers: a second request must return a different object, even though its
  // content is the same.
  EXPECT_NE(SitePlugInHost::siteDefault(kProgId, &answered), d);

  // The profile-defaults host of the core asks the plug-in the same way.
  frmLoadSiteControl form;
  DefaultsRecorder profile;
  QString error;
  ASSERT_TRUE(form.setupProfileItemSiteDefault({SitePlugInName{1, QStringLiteral("ebay"), kProgId}}, profile, error))
      << error.toStdString();
  EXPECT_EQ(profile.sites, QStringList{QStringLiteral("ebay")});
  ASSERT_NE(profile.defaults, nullptr);
  EXPECT_EQ(entries(*profile.defaults), (QStringList{"shippingInternationally=siteonly", "gallery=0"}));
  // The recorder starts at -1, so 0 is a value that was really passed.
  EXPECT_EQ(profile.counter, 0);
  EXPECT_EQ(profile.templ, QStringLiteral("Blank Template"));
  EXPECT_EQ(getNoOfCreatedInstances(QStringLiteral("EBay")), made);

  // A ProgID off the list is refused the same way as a control.
  EXPECT_EQ(SitePlugInHost::siteDefault(QStringLiteral("KySiteEbay.Other"), &answered, &error), nullptr);
  // The flag was true after the first request, so reading false here shows that a refusal writes
  // it.
  EXPECT_FALSE(answered);
  EXPECT_EQ(error, KyGlobals::KyAppConst().MSG_NO_SITE());
}

TEST_F(EbayPlugIn, AfterInitWithNothingStoredTheListsShowTheirPrompts) {
  // Runs the same checks for a listing and then for a profile, each with a fresh empty dictionary.
  // The second bind leaves the listing out although the fixture still holds one.
  for (bool listing : {true, false}) {
    SCOPED_TRACE(listing ? "listing" : "profile");
    bind(std::make_shared<Dictionary>(), listing);
    auto* zip = find<QComboBox>("Zip_Combo");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->count(), 62);
    EXPECT_EQ(zip->currentText(), QStringLiteral("Choose the region nearest to you"));
    // An entry carries a number of its own as item data: the one at position 2 carries 39, so
    // position and number must not be mixed up.
    EXPECT_EQ(zip->itemData(2).toInt(), 39);
    auto* country = find<QComboBox>("Country_Combo");
    EXPECT_EQ(country->count(), 227);
    EXPECT_EQ(country->currentIndex(), -1);
    EXPECT_EQ(find<QComboBox>("CategoryCombo")->currentText(), QStringLiteral("None"));
    // These come from the StoreDurationOptions of the test site and not from its auction options 3
    // and 7. A plain number gets "days" added, 30 becoming "30 days", while the GTC entry shows
    // its name attribute.
    EXPECT_EQ(texts(find<QComboBox>("DurationCombo")),
              (QStringList{"30 days", "90 days", "Good 'Til Cancelled"}));
    EXPECT_EQ(find<QComboBox>("DurationCombo")->currentIndex(), 0);
    EXPECT_EQ(find<QComboBox>("ComboShipment")->currentText(), QStringLiteral("Buyer pays shipping"));
    EXPECT_EQ(find<QComboBox>("ComboAutoRelist")->currentIndex(), -1);
    EXPECT_FALSE(find<QComboBox>("ComboAutoRelist")->isEnabled());
    EXPECT_TRUE(find<QRadioButton>("OptionGalNo")->isChecked());
    EXPECT_FALSE(find<QComboBox>("Gallery_Combo")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("cmdAdd")->isEnabled());
    for (const char* option : {"OptionShipSellCnty", "OptionShipInt", "OptionShipReg", "OptionShipWillNot"})
      EXPECT_FALSE(find<QRadioButton>(option)->isChecked()) << option;
    EXPECT_EQ(find<QLineEdit>("PaymentText")->text(), QStringLiteral("(None)"));
    // The limit is the MaxSubtitleLength of the test site.
    EXPECT_EQ(find<QLineEdit>("SubtitleText")->maxLength(), 55);
    // The host is not shown in this test, so isVisible would be false for everything; isVisibleTo
    // tells whether the control would appear together with the panel.
    EXPECT_TRUE(find<QGroupBox>("PaymentFrame")->isVisibleTo(host.plugIn()));
    EXPECT_TRUE(find<QPushButton>("chkCheckoutMode")->isVisibleTo(host.plugIn()));
    // A doubled ampersand is how Qt writes a literal one on a button, where a single one would
    // mark a shortcut key. The dialog's window title has it once.
    EXPECT_EQ(find<QPushButton>("chkCheckoutMode")->text(), QStringLiteral("Payment Instructions && Details"));
    // A fill without any user action already stores this one key, so later tests must expect it
    // beside their own.
    EXPECT_EQ(entries(*data), QStringList{"buyerPaysShippingFixed=on"});
  }
}

TEST_F(EbayPlugIn, APaidOptionIsKeptOnlyWhenTheSellerConfirmsIt) {
  activate(host);
  auto stored = std::make_shared<Dictionary>();
  stored->setItem(QStringLiteral("superfeatured"), QStringLiteral("on"));
  // Read before bind, so that a dialog made during the fill would count.
  const qint64 before = confirmsMade();
  bind(stored);
  // The fill sets a stored paid option without a question.
  EXPECT_TRUE(find<QCheckBox>("CheckFeatured")->isChecked());
  EXPECT_EQ(confirmsMade(), before);

  // "No": the box ends clear and its key absent.
  ModalAnswer no;
  answerNextModal("cmdNo", no);
  click("CheckBold");
  ASSERT_TRUE(no.seen);
  EXPECT_EQ(no.title, QStringLiteral("Quendal Pro"));
  EXPECT_EQ(no.text, QStringLiteral("You have checked one of eBay Promotional Options. Are you sure ?"));
  EXPECT_FALSE(find<QCheckBox>("CheckBold")->isChecked());
  // The key has to be gone; an option that is off is not stored as "off".
  EXPECT_EQ(value(QStringLiteral("bold")), QStringLiteral("<absent>"));

  // "Yes" keeps it.
  ModalAnswer yes;
  answerNextModal("cmdYes", yes);
  click("CheckHighlight");
  ASSERT_TRUE(yes.seen);
  EXPECT_TRUE(find<QCheckBox>("CheckHighlight")->isChecked());
  EXPECT_EQ(value(QStringLiteral("hilite")), QStringLiteral("on"));

  // A paid gallery refused: back to no gallery, the picture list and Add disabled.
  ModalAnswer gallery;
  answerNextModal("cmdNo", gallery);
  click("OptionGalFeature");
  ASSERT_TRUE(gallery.seen);
  EXPECT_TRUE(find<QRadioButton>("OptionGalNo")->isChecked());
  EXPECT_FALSE(find<QRadioButton>("OptionGalFeature")->isChecked());
  // Unlike the check boxes, the gallery keeps its key when the choice is refused, with 0 for no
  // gallery.
  EXPECT_EQ(value(QStringLiteral("gallery")), QStringLiteral("0"));
  EXPECT_FALSE(find<QComboBox>("Gallery_Combo")->isEnabled());

  // The gift icon refused keeps the gift boxes clear and disabled.
  ModalAnswer gift;
  answerNextModal("cmdNo", gift);
  click("CheckICON");
  ASSERT_TRUE(gift.seen);
  EXPECT_FALSE(find<QCheckBox>("CheckICON")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("CheckGiftWrap")->isEnabled());

  // "Do not show this again" turns the question off at once; this answer still undoes.
  ModalAnswer last;
  // Ticks the box and then answers No, which separates the two effects: the setting is off from
  // now on, yet the option just clicked is still undone.
  answerNextModal("cmdNo", last, "CheckNotShowAgain");
  click("CheckCatFeatured");
  ASSERT_TRUE(last.seen);
  EXPECT_FALSE(KyGlobals::KyApp().cfg()->ConfirmCheckEBayPromo());
  EXPECT_FALSE(find<QCheckBox>("CheckCatFeatured")->isChecked());
  EXPECT_EQ(value(QStringLiteral("featured")), QStringLiteral("<absent>"));

  // With the setting off nothing is asked and the option is set.
  const qint64 asked = confirmsMade();
  click("CheckBold");
  EXPECT_EQ(confirmsMade(), asked);
  EXPECT_TRUE(find<QCheckBox>("CheckBold")->isChecked());
  EXPECT_EQ(value(QStringLiteral("bold")), QStringLiteral("on"));
  click("OptionGalYes");
  EXPECT_EQ(value(QStringLiteral("gallery")), QStringLiteral("1"));
  EXPECT_TRUE(find<QComboBox>("Gallery_Combo")->isEnabled());
  EXPECT_EQ(confirmsMade(), asked);
}

TEST_F(EbayPlugIn, EnableControlsWithTheFeaturedGalleryChosen) {
  // Stores the options that listing type 3 does not allow, so that the switch below has something
  // to clear in the panel as well as in the dictionary.
  auto stored = std::make_shared<Dictionary>();
  for (const char* k : {"featured", "superfeatured", "private"}) stored->setItem(QLatin1String(k), QStringLiteral("on"));
  stored->setItem(QStringLiteral("gallery"), QStringLiteral("2"));
  stored->setItem(QStringLiteral("auto_resubmit"), QStringLiteral("true"));
  stored->setItem(QStringLiteral("auto_resubmit_counter"), QStringLiteral("4"));
  bind(stored);
  EXPECT_TRUE(find<QRadioButton>("OptionGalFeature")->isChecked());
  EXPECT_EQ(find<QComboBox>("ComboAutoRelist")->currentText(), QStringLiteral("4"));

  host.EnableSiteControls(3);
  EXPECT_TRUE(find<QRadioButton>("OptionGalNo")->isChecked());
  EXPECT_FALSE(find<QRadioButton>("OptionGalFeature")->isChecked());
  EXPECT_FALSE(find<QRadioButton>("OptionGalFeature")->isEnabled());
  // The gallery falls back from 2 to 0 and keeps its key, whereas the refused check boxes below
  // lose theirs.
  EXPECT_EQ(value(QStringLiteral("gallery")), QStringLiteral("0"));
  EXPECT_FALSE(find<QComboBox>("Gallery_Combo")->isEnabled());
  for (const char* box : {"CheckFeatured", "CheckCatFeatured", "CheckPrivate", "CheckICON"}) {
    EXPECT_FALSE(find<QCheckBox>(box)->isChecked()) << box;
    EXPECT_FALSE(find<QCheckBox>(box)->isEnabled()) << box;
  }
  EXPECT_EQ(value(QStringLiteral("featured")), QStringLiteral("<absent>"));
  EXPECT_EQ(value(QStringLiteral("superfeatured")), QStringLiteral("<absent>"));
  EXPECT_EQ(value(QStringLiteral("private")), QStringLiteral("<absent>"));
  // This box runs against the others: it is enabled for type 3, where they are disabled, and
  // disabled for type 1, where they are enabled.
  EXPECT_TRUE(find<QCheckBox>("CheckSearchFeatured")->isEnabled());
  EXPECT_FALSE(find<QCheckBox>("CheckAutoRelist")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("CheckAutoRelist")->isEnabled());
  EXPECT_EQ(find<QComboBox>("ComboAutoRelist")->currentIndex(), -1);
  EXPECT_FALSE(find<QComboBox>("ComboAutoRelist")->isEnabled());
  EXPECT_FALSE(find<QLabel>("Label1")->isEnabled());
  EXPECT_TRUE(find<QComboBox>("DurationCombo")->isEnabled());

  // Back to an auction: the upgrades are offered again, still clear.
  host.EnableSiteControls(1);
  // Enabling the boxes must not bring back the ticks that type 3 removed, so both states are
  // checked for each box.
  for (const char* box : {"CheckFeatured", "CheckCatFeatured", "CheckPrivate", "CheckICON", "CheckAutoRelist"}) {
    EXPECT_TRUE(find<QCheckBox>(box)->isEnabled()) << box;
    EXPECT_FALSE(find<QCheckBox>(box)->isChecked()) << box;
  }
  EXPECT_TRUE(find<QRadioButton>("OptionGalFeature")->isEnabled());
  EXPECT_FALSE(find<QCheckBox>("CheckSearchFeatured")->isEnabled());
  EXPECT_FALSE(find<QComboBox>("DurationCombo")->isEnabled());
  EXPECT_TRUE(find<QComboBox>("ComboAutoRelist")->isEnabled());
  // Fixed price takes the private auction away.
  click("CheckPrivate");
  // The confirmation setting is on and no answer is scripted, so this also shows that the private
  // option is set without a question.
  EXPECT_EQ(value(QStringLiteral("private")), QStringLiteral("on"));
  host.EnableSiteControls(2);
  EXPECT_FALSE(find<QCheckBox>("CheckPrivate")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("CheckPrivate")->isEnabled());
  EXPECT_EQ(value(QStringLiteral("private")), QStringLiteral("<absent>"));
}

TEST_F(EbayPlugIn, AMultiEditPanelKeepsOnlyLocationRelistAndStoreEditable) {
  // Made and flagged before bind, which keeps an existing item; the panel then meets the flag on
  // its first fill.
  item = std::make_shared<CUsrBatchItem>();
  item->setMultiEdit(true);
  bind(std::make_shared<Dictionary>());
  host.EnableSiteControls(1);
  for (const char* name : {"ShipmentOptions_Frame", "ShipmentDestinations_Frame", "Frame1"})
    EXPECT_FALSE(find<QGroupBox>(name)->isEnabled()) << name;
  EXPECT_FALSE(find<QPushButton>("chkCheckoutMode")->isEnabled());
  EXPECT_FALSE(find<QWidget>("URLLink3")->isVisibleTo(host.plugIn()));
  EXPECT_TRUE(find<QComboBox>("Zip_Combo")->isEnabled());
  EXPECT_TRUE(find<QCheckBox>("CheckAutoRelist")->isEnabled());
  EXPECT_TRUE(find<QComboBox>("CategoryCombo")->isEnabled());
  // No entry is selected at all, where the panel of an ordinary listing shows "None".
  EXPECT_EQ(find<QComboBox>("CategoryCombo")->currentIndex(), -1);
}

TEST_F(EbayPlugIn, ChoicesAndLinksReachTheDictionaryAndThePages) {
  // Focus moves only inside an active window, and the payment check below depends on a list losing
  // focus.
  activate(host);
  bind(std::make_shared<Dictionary>());
  // Shipping destination and payment: the destination at once, the payment on leaving the list.
  click("OptionShipReg");
  EXPECT_EQ(value(QStringLiteral("shippingInternationally")), QStringLiteral("siteplusregions"));
  EXPECT_TRUE(find<QCheckBox>("CheckEurope")->isEnabled());
  click("CheckEurope");
  EXPECT_EQ(value(QStringLiteral("europe")), QStringLiteral("on"));
  click("OptionShipSellCnty");
  EXPECT_FALSE(find<QCheckBox>("CheckEurope")->isEnabled());
  // Choosing another destination disables the region box but leaves its tick, so enabled and
  // checked have to be tested apart.
  EXPECT_TRUE(find<QCheckBox>("CheckEurope")->isChecked());
  pickEntry(find<QComboBox>("ComboShipment"), QStringLiteral("Seller pays shipping"));
  // Picking an entry alone stores nothing yet. The key appears once the focus goes to the subtitle
  // box below, and the opposite key is removed at the same moment.
  EXPECT_EQ(value(QStringLiteral("sellerPaysShipping")), QStringLiteral("<absent>"));
  find<QLineEdit>("SubtitleText")->setFocus();
  EXPECT_EQ(value(QStringLiteral("sellerPaysShipping")), QStringLiteral("on"));
  EXPECT_EQ(value(QStringLiteral("buyerPaysShippingFixed")), QStringLiteral("<absent>"));

  // The template insertion goes into the focused text box.
  retype(find<QLineEdit>("SubtitleText"), QStringLiteral("Rare"));
  // The subtitle box was the last one typed into, so it holds the focus, and the text goes in at
  // its cursor: "Rare" becomes "Rare brass lamp".
  host.setActiveControlText(QStringLiteral(" brass lamp"));
  EXPECT_EQ(find<QLineEdit>("SubtitleText")->text(), QStringLiteral("Rare brass lamp"));
  find<QLineEdit>("SubtitleText")->selectAll();
  EXPECT_EQ(host.ActiveControlText(), QStringLiteral("Rare brass lamp"));

  // The pages: only a left press counts, and Cancel on the store notice opens nothing.
  auto* pricing = find<QLabel>("URLLink3");
  QTest::mouseClick(pricing, Qt::RightButton);
  EXPECT_TRUE(browser.opened.isEmpty());
  QTest::mouseClick(pricing, Qt::LeftButton);
  ASSERT_EQ(browser.opened.size(), 1);
  // Checks just the destination keyword, so the rest of the address may change without breaking
  // the test.
  EXPECT_TRUE(browser.opened[0].contains(QLatin1String("dest=featurepricing"))) << browser.opened[0].toStdString();
  ModalAnswer cancel;
  answerNextModal("cmdCancel", cancel);
  QTest::mouseClick(find<QLabel>("URLLink7"), Qt::LeftButton);
  ASSERT_TRUE(cancel.seen);
  EXPECT_EQ(cancel.title, QStringLiteral("eBay Stores Category Update"));
  // The space before the line break belongs to the message, whose first line ends with one.
  EXPECT_TRUE(cancel.text.startsWith(
      QStringLiteral("If you have recently changed your Store Categories at eBay, then you \r\nupdate your")));
  // Still the pricing page alone; after the other button the size becomes 2, and the new address
  // is at index 1.
  EXPECT_EQ(browser.opened.size(), 1);
  ModalAnswer go;
  answerNextModal("cmdContinue", go);
  QTest::mouseClick(find<QLabel>("URLLink7"), Qt::LeftButton);
  ASSERT_TRUE(go.seen);
  ASSERT_EQ(browser.opened.size(), 2);
  EXPECT_TRUE(browser.opened[1].contains(QLatin1String("dest=ebaystorecategoryupdate")));

  // Reading the listing reports what is missing against the panel's captions.
  Notes notes;
  // Starts as true, so the false checked below must have been written by ReadForm.
  bool valid = true;
  host.siteControl()->ReadForm(valid, &notes);
  EXPECT_FALSE(valid);
  EXPECT_TRUE(notes.lines.contains(QStringLiteral("invalid location ItemLocation_Frame City/State not set")))
      << notes.lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(value(QStringLiteral("subtitletext")), QStringLiteral("Rare brass lamp"));
  // The shared dialogs: the checkout details closed with Cancel change nothing; the
  // item location's OK gives the panel its city.
  const QStringList before = entries(*data);
  // The list above was taken after ReadForm, which may itself write keys, so a difference after
  // Cancel could only come from the checkout dialog.
  ModalAnswer checkout;
  answerNextModal("CancelButton", checkout);
  click("chkCheckoutMode");
  ASSERT_TRUE(checkout.seen);
  EXPECT_EQ(checkout.title, QStringLiteral("Payment Instructions & Details"));
  EXPECT_EQ(entries(*data), before);
  bool located = false;
  // Scripted by hand because answerNextModal can tick and click but not type into a field.
  whenModal([&located] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("Item Location"));
    auto* city = modal->findChild<QLineEdit*>(QStringLiteral("CityState_Text"));
    ASSERT_NE(city, nullptr);
    // With the old text selected, the typed city replaces it instead of being added to it.
    city->selectAll();
    QTest::keyClicks(city, QStringLiteral("Portland, OR"));
    // Reached once the field has been found and filled, so a callback that stops early leaves it
    // false and the check after the click reports it.
    located = true;
    QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
  });
  QTest::mouseClick(find<QLabel>("URLLink5"), Qt::LeftButton);
  ASSERT_TRUE(located);
  EXPECT_EQ(find<QLineEdit>("CityState_Text")->text(), QStringLiteral("Portland, OR"));
  EXPECT_TRUE(questions.texts().isEmpty()) << questions.texts().join(QLatin1Char('\n')).toStdString();

  // A fresh collector, since the first one still holds the complaint about the missing city. Other
  // complaints may remain, so just that line is looked for and `valid` is not tested again.
  Notes again;
  host.siteControl()->ReadForm(valid, &again);
  EXPECT_FALSE(again.lines.contains(QStringLiteral("invalid location ItemLocation_Frame City/State not set")));
  EXPECT_EQ(value(QStringLiteral("location")), QStringLiteral("Portland, OR"));
}

TEST_F(EbayPlugIn, ThePanelFollowsTheListingsPictures) {
  item = std::make_shared<CUsrBatchItem>();
  // Added before bind, so this picture reaches the list through the first fill; the one added
  // later has to arrive through the listing's change alone.
  ASSERT_TRUE(item->Images()->Add(QStringLiteral("front.jpg"), nullptr));
  auto stored = std::make_shared<Dictionary>();
  stored->setItem(QStringLiteral("gallery"), QStringLiteral("1"));
  stored->setItem(QStringLiteral("galleryurl"), QStringLiteral("front.jpg"));
  bind(stored);
  auto* gallery = find<QComboBox>("Gallery_Combo");
  EXPECT_EQ(texts(gallery), QStringList{QStringLiteral("front.jpg")});
  EXPECT_EQ(gallery->currentText(), QStringLiteral("front.jpg"));
  ASSERT_TRUE(item->Images()->Add(QStringLiteral("back.jpg"), nullptr));
  EXPECT_EQ(texts(gallery), (QStringList{"front.jpg", "back.jpg"}));
  // Refilling the list must not move the choice: front.jpg stays selected although back.jpg has
  // joined it.
  EXPECT_EQ(gallery->currentText(), QStringLiteral("front.jpg"));
  // The gallery picture leaves the listing: its key goes, the first picture is offered.
  ASSERT_TRUE(item->Images()->DelByName(QStringLiteral("front.jpg")));
  EXPECT_EQ(texts(gallery), QStringList{QStringLiteral("back.jpg")});
  EXPECT_EQ(gallery->currentText(), QStringLiteral("back.jpg"));
  // The list shows back.jpg, but nothing is stored for it: an offered picture is not yet a chosen
  // one.
  EXPECT_EQ(value(QStringLiteral("galleryurl")), QStringLiteral("<absent>"));
  // A panel that is gone hears nothing more.
  host.Init(env.site(QStringLiteral("ebay.xml")), std::make_shared<Dictionary>(), duration.get(), templ.get(),
            counter.get(), category.get(), category1.get(), nullptr, QStringLiteral("pa"), spec1, spec2);
  // The Init above gave the host no listing, while the fixture keeps the old item alive. Changing
  // that item now must succeed without reaching the panel it was shown in before.
  EXPECT_TRUE(item->Images()->Add(QStringLiteral("side.jpg"), nullptr));
}

TEST_F(EbayPlugIn, Screenshot) {
  // The picture is meant to come from a real display server, so the offscreen platform skips the
  // test instead of failing it.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "taken under Xvfb";
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  // Makes the host a child of a local window, which has to be undone before that window is
  // destroyed.
  host.setParent(&page);
  layout->addWidget(&host);
  auto stored = std::make_shared<Dictionary>();
  const std::pair<const char*, const char*> values[] = {
      {"shippingInternationally", "siteplusregions"}, {"europe", "on"}, {"oceania", "on"}, {"bold", "on"},
      {"gallery", "1"}, {"location", "Springfield, IL"}, {"zip", "10"}, {"countryid", "1"},
      {"auto_resubmit", "true"}, {"auto_resubmit_counter", "3"}, {"subtitletext", "Rare brass lamp"}};
  for (const auto& [k, v] : values) stored->setItem(QLatin1String(k), QString::fromLatin1(v));
  bind(stored);
  host.EnableSiteControls(1);
  // Fixes the present size, so the page's layout cannot stretch or squeeze the panel in the
  // picture.
  host.setFixedSize(host.size());
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QTest::qWait(200);
  const QImage shot = page.grab().toImage();
  // Counts sampled points that differ from the top left corner, taking one in seven in both
  // directions: a picture of 700 by 350 gives 100 times 50 samples. A blank or empty picture gives
  // 0 and fails, while a drawn panel passes 50 easily.
  int differing = 0;
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7) differing += shot.pixel(x, y) != shot.pixel(0, 0);
  EXPECT_GT(differing, 50);
  EXPECT_TRUE(shot.save(shotPath(QStringLiteral("EbayPanel-CtlSite.png"))));
  // A widget deletes its children when it is destroyed. The host is a member of the fixture and
  // not made with new, so it must leave the page before the page goes out of scope.
  host.setParent(nullptr);
}

}  // namespace
