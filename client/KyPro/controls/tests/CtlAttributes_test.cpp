// The item-specifics inputs: what each kind of input stores, the dependencies the
// seller's choices apply, the checks, and the two dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "ItemSpecificsTestFiles.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/EbayDomainState.h"
#include "controls/CtlAttributes.h"
#include "controls/CtlDateInput.h"
#include "controls/frmAttrChooser.h"
#include "controls/frmAttrChooser2.h"

using namespace ky;

namespace {

const QColor kRed(255, 0, 0);

void pick(QComboBox* combo, const QString& text) { test::pickEntry(combo, text); }

// Clicks entries of a list, the later ones with Ctrl held.
void clickEntries(QListWidget* list, const QStringList& texts) {
  // A failed ASSERT returns from this helper alone, so the calling case runs on after the failure
  // has been recorded.
  ASSERT_NE(list, nullptr);
  bool first = true;
  for (const QString& t : texts) {
    const auto found = list->findItems(t, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << t.toStdString();
    // visualItemRect gives viewport coordinates, which is why the click below goes to the viewport
    // and not to the list. In a list with extended selection the first, plain click also drops
    // what was selected before, while the Ctrl clicks add to it.
    const QPoint at = list->visualItemRect(found[0]).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier, at);
    first = false;
  }
}

// Clicks a check box on its tick mark (its caption may end before its middle).
void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2)); }

void type(QLineEdit* box, const QString& text) { test::retype(box, text); }

QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

class ItemSpecificsInputs : public ::testing::Test {
 protected:
  // googletest skips the test body after a fatal failure in SetUp, so the tests can use the site,
  // the domain and the category without checking them again.
  void SetUp() override {
    ASSERT_TRUE(env.initialised);
    site = env.site(QStringLiteral("ebay.xml"));
    domain = env.domain(QStringLiteral("555"));
    ASSERT_TRUE(domain);
    category = site->Category(QStringLiteral("555"));
    ASSERT_TRUE(category);
  }
  // A shown control over the domain with values.
  CtlAttributes& filled(const Dictionary& values = Dictionary()) {
    // The cases of a table fill the same control one after another, so FillControl has to drop
    // what the case before entered; a value left over would show up in the cases that expect an
    // empty read.
    ctl.FillControl(domain, category, values);
    ctl.show();
    QApplication::processEvents();
    return ctl;
  }
  // Values have the form id\;text, with @@ between several of them, as in 51\;Silver@@-6\;Gold.
  // The doubled backslash in the literals is one character in the value.
  static Dictionary stored(std::initializer_list<std::pair<const char*, const char*>> entries) {
    Dictionary d;
    for (const auto& [k, v] : entries) d.setItem(QString::fromUtf8(k), QString::fromUtf8(v));
    return d;
  }

  // Declared first, so it is built before the control and the shared objects and destroyed after
  // them; a member that needs the environment belongs below it.
  test::ControlsEnv env;
  std::shared_ptr<CGblSite> site;
  std::shared_ptr<CGblEbayDomain> domain;
  std::shared_ptr<CGblSiteCatOrGrp> category;
  CtlAttributes ctl;
};

}  // namespace

// In these cases a picked or ticked choice is stored under its own id, while typed input takes a
// negative one: -3 for a text, -5 for a date or a year and -6 for the text of the other entry.
TEST_F(ItemSpecificsInputs, EachKindOfInputStoresItsValueUnderItsValueId) {
  struct Case {
    const char* what;
    std::function<void(CtlAttributes&)> act;
    const char* aid;
    const char* expected;  // nullptr: nothing stored for the attribute
  };
  const std::vector<Case> cases = {
      {"a picked entry", [](CtlAttributes& c) { pick(c.comboOf("1"), "Canon"); }, "1", "10\\;Canon"},
      {"the other entry takes the other box's text",
       [](CtlAttributes& c) {
         pick(c.comboOf("1"), "Other");
         ASSERT_TRUE(c.otherOf("1")->isVisible());
         // The blanks around the word are dropped, so the stored value is -6\;Leica; a text of
         // blanks alone, tried further down, stores nothing at all.
         type(c.otherOf("1"), "  Leica ");
       },
       "1", "-6\\;Leica"},
      {"the entry that is no value", [](CtlAttributes& c) { pick(c.comboOf("1"), "-"); }, "1", nullptr},
      {"a typed year of a date attribute", [](CtlAttributes& c) { type(c.textOf("2"), "2005"); }, "2", "-5\\;20050000"},
      {"a typed text", [](CtlAttributes& c) { type(c.textOf("7"), "  boxed, like new "); }, "7", "-3\\;boxed, like new"},
      {"blanks only", [](CtlAttributes& c) { type(c.textOf("7"), "   "); }, "7", nullptr},
      {"a date",
       [](CtlAttributes& c) {
         CtlDateInput* d = c.dateOf("4");
         // The input starts without a date, and its date box is disabled until this box is ticked.
         // 4 March 2001 then reads as 20010304, while the bare year 2005 above is filled up with
         // zeros to 20050000.
         QTest::mouseClick(d->hasDateBox(), Qt::LeftButton);
         d->dateBox()->setDate(QDate(2001, 3, 4));
       },
       "4", "-5\\;20010304"},
      {"ticked boxes",
       [](CtlAttributes& c) {
         for (QCheckBox* b : c.checksOf("5")) tick(b);
       },
       "5", "40\\;Wi-Fi@@41\\;GPS & compass"},
      {"chosen entries with the other value",
       [](CtlAttributes& c) {
         clickEntries(c.multiOf("6"), {"Black", "Other"});
         ASSERT_TRUE(c.otherOf("6")->isVisible());
         type(c.otherOf("6"), "Gold");
       },
       "6", "50\\;Black@@-6\\;Gold"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CtlAttributes& c = filled();
    k.act(c);
    const Dictionary read = c.ReadControl();
    if (k.expected) {
      EXPECT_EQ(read.item(k.aid).toString(), QString::fromUtf8(k.expected));
      // The two ids come from ReadControl itself, beside the stored value: category_id is the
      // category's number and cs_id the id of its domain.
      EXPECT_EQ(read.item("category_id").toString(), "555");
      EXPECT_EQ(read.item("cs_id").toString(), "500");
    } else {
      EXPECT_TRUE(read.isEmpty()) << read.Keys().join(',').toStdString();
    }
  }
}

TEST_F(ItemSpecificsInputs, AnEmptyReadAddsNeitherTheCategoryNorTheDomain) {
  CtlAttributes& c = filled();
  EXPECT_TRUE(c.ReadControl().isEmpty());
  // A check box ticked and cleared again leaves nothing either.
  QCheckBox* box = c.checksOf("5").at(0);
  tick(box);
  ASSERT_TRUE(box->isChecked());
  // Proves that the first click stored something; without it the last check could pass on clicks
  // that missed the box.
  ASSERT_FALSE(c.ReadControl().isEmpty());
  tick(box);
  EXPECT_TRUE(c.ReadControl().isEmpty());
}

TEST_F(ItemSpecificsInputs, StoredValuesAreShownWithTheirDependenciesAndReadBackUnchanged) {
  const Dictionary values = stored({{"1", "10\\;Canon"},
                                    {"2", "-5\\;19990000"},
                                    {"3", "21\\;RF"},
                                    {"4", "-5\\;19950617"},
                                    {"5", "41\\;GPS & compass"},
                                    {"6", "51\\;Silver@@-6\\;Gold"},
                                    {"7", "-3\\;boxed"},
                                    {"category_id", "555"},
                                    {"cs_id", "500"}});
  // Attribute 3 is an input that the choice of attribute 1 shows, so RF survives only if filling
  // applies Canon's dependencies and still keeps the stored value of the dependant.
  CtlAttributes& c = filled(values);
  EXPECT_EQ(c.comboOf("1")->currentText(), "Canon");
  EXPECT_TRUE(c.comboOf("3")->isVisible()) << "Canon shows the lens mount";
  EXPECT_EQ(c.comboOf("3")->currentText(), "RF");
  EXPECT_EQ(c.textOf("2")->text(), "1999");
  EXPECT_EQ(c.dateOf("4")->date(), QDate(1995, 6, 17));
  EXPECT_FALSE(c.checksOf("5")[0]->isChecked());
  EXPECT_TRUE(c.checksOf("5")[1]->isChecked());
  EXPECT_EQ(c.checksOf("5")[1]->text(), "GPS && compass") << "an & of a choice is no shortcut mark";
  EXPECT_EQ(c.otherOf("6")->text(), "Gold");
  EXPECT_TRUE(c.otherOf("6")->isVisible());
  // The round trip has to undo the display forms: 1999 goes back to -5\;19990000, and the caption
  // GPS && compass to GPS & compass.
  EXPECT_EQ(c.ReadControl(), values);
  EXPECT_EQ(c.titleBox()->toPlainText(), "Cameras->Digital (555)\nTell buyers about your camera.");
  EXPECT_EQ(c.titleBox()->toolTip(), "Cameras->Digital (555)");
}

TEST_F(ItemSpecificsInputs, AHiddenDependantLosesItsValue) {
  CtlAttributes& c = filled();
  type(c.textOf("2"), "2005");
  ASSERT_TRUE(c.ReadControl().Exists("2"));
  pick(c.comboOf("1"), "Nikon");
  EXPECT_FALSE(c.textOf("2")->isVisible());
  EXPECT_FALSE(c.labelOf("2")->isVisible());
  // The box itself is emptied, not just left out of the reading, so 2005 does not come back when
  // Canon shows the year again below.
  EXPECT_TRUE(c.textOf("2")->text().isEmpty());
  const Dictionary read = c.ReadControl();
  EXPECT_FALSE(read.Exists("2"));
  EXPECT_EQ(read.item("1").toString(), "11\\;Nikon");
  // Back to Canon: the year shows again, empty, and the lens mount is required.
  pick(c.comboOf("1"), "Canon");
  EXPECT_TRUE(c.textOf("2")->isVisible());
  EXPECT_TRUE(c.comboOf("3")->isVisible());
  EXPECT_EQ(textColour(c.labelOf("3")), kRed) << "required and empty";
  pick(c.comboOf("3"), "EF");
  EXPECT_EQ(textColour(c.labelOf("3")), QColor(0, 0, 0));
}

TEST_F(ItemSpecificsInputs, ADependencyCanChangeTheChoicesOfADropDown) {
  CtlAttributes& c = filled();
  auto entries = [](QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
  };
  pick(c.comboOf("1"), "Nikon");
  ASSERT_TRUE(c.comboOf("3")->isVisible());
  // Nikon and Canon give attribute 3 different lists, F and Z against EF and RF. Z has no place in
  // Canon's list, so going back to Canon must also take 23\;Z out of the read values.
  EXPECT_EQ(entries(c.comboOf("3")), (QStringList{"F", "Z"}));
  pick(c.comboOf("3"), "Z");
  EXPECT_EQ(c.ReadControl().item("3").toString(), "23\\;Z");
  pick(c.comboOf("1"), "Canon");
  EXPECT_EQ(entries(c.comboOf("3")), (QStringList{"EF", "RF"}));
  EXPECT_FALSE(c.ReadControl().Exists("3")) << "the new choices start unchosen";
}

TEST_F(ItemSpecificsInputs, TickingABoxAppliesItsDependencies) {
  CtlAttributes& c = filled();
  QCheckBox* gps = c.checksOf("5").at(1);
  tick(gps);
  EXPECT_EQ(textColour(c.labelOf("7")), kRed) << "GPS makes the notes required";
  QString message;
  EXPECT_FALSE(c.ValidateControl(message));
  // Uses contains because Brand is still empty here and adds a line of its own to the message.
  EXPECT_TRUE(message.contains("Notes is required")) << message.toStdString();
  tick(gps);
  EXPECT_NE(textColour(c.labelOf("7")), kRed);
}

TEST_F(ItemSpecificsInputs, ADropDownWithoutChoicesIsNotShown) {
  CtlAttributes& c = filled();
  ASSERT_NE(c.comboOf("8"), nullptr);
  EXPECT_EQ(c.comboOf("8")->count(), 0);
  EXPECT_FALSE(c.comboOf("8")->isVisible());
  EXPECT_FALSE(c.labelOf("8")->isVisible());
  EXPECT_FALSE(c.domainState()->state(QStringLiteral("8"))->visible());
}

TEST_F(ItemSpecificsInputs, TheDateInputKeepsToTheYearsOfItsChoicesAndCanHoldNoDate) {
  CtlAttributes& c = filled();
  CtlDateInput* d = c.dateOf("4");
  // The choices span the years 1990 to 2005, and the input takes them as whole years: from 1
  // January of the first to 31 December of the last.
  EXPECT_EQ(d->earliest(), QDate(1990, 1, 1));
  EXPECT_EQ(d->latest(), QDate(2005, 12, 31));
  EXPECT_FALSE(d->hasDate());
  EXPECT_FALSE(d->dateBox()->isEnabled());
  EXPECT_EQ(d->dateBox()->text(), "no date");
  QTest::mouseClick(d->hasDateBox(), Qt::LeftButton);
  ASSERT_TRUE(d->hasDate());
  EXPECT_GE(d->date(), QDate(1990, 1, 1));
  EXPECT_LE(d->date(), QDate(2005, 12, 31));
  d->dateBox()->setDate(QDate(2020, 1, 1));
  EXPECT_EQ(d->date(), QDate(2005, 12, 31)) << "a later date is held at the last one";
  QTest::mouseClick(d->hasDateBox(), Qt::LeftButton);
  EXPECT_FALSE(d->hasDate());
  EXPECT_FALSE(c.ReadControl().Exists("4"));
}

TEST_F(ItemSpecificsInputs, ValidationPaintsFailingLabelsRedAndCollectsTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(CtlAttributes&)> act;
    bool passes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"nothing chosen", [](CtlAttributes&) {}, false, "Brand is required\n"},
      {"the entry that is no value", [](CtlAttributes& c) { pick(c.comboOf("1"), "-"); }, false, "Brand is required\n"},
      {"Canon without its lens mount", [](CtlAttributes& c) { pick(c.comboOf("1"), "Canon"); }, false,
       "Lens mount is required\n"},
      {"Nikon", [](CtlAttributes& c) { pick(c.comboOf("1"), "Nikon"); }, true, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CtlAttributes& c = filled();
    k.act(c);
    QString message;
    // Nikon shows the lens mount as well but does not require it, so its case passes with the
    // mount unchosen, while the same gap fails under Canon.
    EXPECT_EQ(c.ValidateControl(message), k.passes);
    EXPECT_EQ(message, QString::fromUtf8(k.message));
    // Compares two truth values: Brand's label is red exactly when the message starts with Brand,
    // so in the Canon case it must not be red although the check fails.
    EXPECT_EQ(textColour(c.labelOf("1")) == kRed, message.startsWith("Brand"));
  }
}

TEST_F(ItemSpecificsInputs, ALabelWithHelpTextIsALink) {
  CtlAttributes& c = filled();
  QLabel* link = c.labelOf("7");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->objectName(), "AttrLink_0");
  EXPECT_EQ(textColour(link), c.palette().color(QPalette::Highlight));
  EXPECT_FALSE(c.labelOf("1")->font().underline());
}

TEST_F(ItemSpecificsInputs, CancelLeavesTheValuesAndTheDomainOnItsDefaults) {
  frmAttrChooser dlg;
  Dictionary values = stored({{"1", "11\\;Nikon"}, {"category_id", "555"}, {"cs_id", "500"}});
  const Dictionary before = values;
  // The steps are handed over before ShowForm is called, since that call does not return until the
  // dialog is closed.
  test::whenModal([&] {
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Item Specifics (Cameras)");
    pick(dlg.control()->comboOf("1"), "Canon");
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
  });
  EXPECT_FALSE(dlg.ShowForm(domain, category, values));
  EXPECT_EQ(values, before);
  // Nikon and then Canon have applied their dependencies to these states by now; Cancel has to
  // undo them so that the states do not carry the abandoned choice on.
  for (const EbayAttributeState& s : dlg.control()->domainState()->states()) EXPECT_TRUE(s.UseDefaults());
}

TEST_F(ItemSpecificsInputs, OkStaysOpenWhileAnInputFailsThenStoresTheValues) {
  frmAttrChooser dlg;
  Dictionary values = stored({{"1", "11\\;Nikon"}, {"category_id", "555"}, {"cs_id", "500"}});
  test::whenModal([&] {
    pick(dlg.control()->comboOf("1"), "Canon");
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible()) << "the lens mount is required";
    // The whole list is compared, so the first OK may show one message and no more. The mount
    // picked next is what lets the second OK close the dialog.
    EXPECT_EQ(env.messages, QStringList{"Lens mount is required\n"});
    pick(dlg.control()->comboOf("3"), "EF");
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(dlg.ShowForm(domain, category, values));
  EXPECT_EQ(values, stored({{"1", "10\\;Canon"}, {"3", "20\\;EF"}, {"category_id", "555"}, {"cs_id", "500"}}));
}

TEST_F(ItemSpecificsInputs, TwoCategoriesShowOnlyTheFailingSidesMessage) {
  frmAttrChooser2 dlg;
  auto coins = env.domain(QStringLiteral("253"));
  ASSERT_TRUE(coins);
  Dictionary values1 = stored({{"1", "11\\;Nikon"}, {"category_id", "555"}, {"cs_id", "500"}});
  Dictionary values2;
  test::whenModal([&] {
    EXPECT_EQ(dlg.tabs()->tabText(0), "Cameras");
    EXPECT_EQ(dlg.tabs()->tabText(1), "Coins");
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    // The first side passes, since Nikon asks for nothing more, so the message names item 2 alone.
    EXPECT_EQ(env.messages, QStringList{"Item 2:\nMint is required\n"});
    dlg.tabs()->setCurrentIndex(1);
    type(dlg.control2()->textOf("1"), "Denver");
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(dlg.ShowForm(domain, category, values1, coins, site->Category("253"), values2));
  EXPECT_EQ(values2, stored({{"1", "-3\\;Denver"}, {"category_id", "253"}, {"cs_id", "600"}}));
  EXPECT_EQ(values1.item("1").toString(), "11\\;Nikon");
}

TEST_F(ItemSpecificsInputs, Screenshot) {
  CtlAttributes& c = filled(stored({{"1", "10\\;Canon"}, {"4", "-5\\;19950617"}, {"6", "50\\;Black"},
                                    {"category_id", "555"}, {"cs_id", "500"}}));
  // Sized to the full height of the content, so that the picture takes in inputs that would
  // otherwise be scrolled out of sight.
  c.resize(c.sizeHint().width(), c.contentHeight());
  QApplication::processEvents();
  const QPixmap shot = c.grab();
  ASSERT_FALSE(shot.isNull());
  const QString path = test::shotPath(QStringLiteral("CtlAttributes.png"));
  ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
  EXPECT_FALSE(QImage(path).isNull());
}
