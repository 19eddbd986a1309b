// The category chooser: the text written from the categories and read back, its
// tooltips, the top-level rule, and the item-specifics state that follows the
// categories (nothing the seller chose goes without asking).
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "ItemSpecificsTestFiles.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/ISiteNotifier.h"
#include "controls/CtlAttributes.h"
#include "controls/CtlCatChooser.h"
#include "controls/frmAttrChooser.h"

using namespace ky;

namespace {

// Types a text into the chooser as a seller does, replacing what it held.
void typeText(CtlCatChooser& c, const QString& text) { test::retype(c.textBox()->lineEdit(), text); }

// Keeps the reports as "name: message" and the label objects in a second list. DataClear is
// ignored, so nothing goes until a test clears a list itself.
class RecordingNotifier : public ISiteNotifier {
 public:
  void DataInvalid(const QString& name, QObject* label, const QString& msg) override {
    reports << name + QStringLiteral(": ") + msg;
    labels << label;
  }
  void DataClear(QObject*) override {}
  QStringList reports;
  QList<QObject*> labels;
};

// A valid record: Nikon needs no further choice, so these values alone satisfy the check. The
// category can be changed to 556, which shares domain 500 with 555.
Dictionary cameraValues(const char* category = "555") {
  Dictionary d;
  d.Add("1", "11\\;Nikon");
  d.Add("category_id", category);
  d.Add("cs_id", "500");
  return d;
}

// The members are public because the lambdas of the case tables reach them through a
// CategoryChooser reference, and a test class derived from the fixture may not use protected
// members that way.
class CategoryChooser : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(env.initialised);
    ebay = env.site(QStringLiteral("ebay.xml"));
    store = env.site(QStringLiteral("store.xml"));
    c.show();
  }
  CtlCatChooser::Node cat(const char* number) { return ebay->Category(QString::fromLatin1(number)); }
  // A chooser on eBay with item specifics, holding the record's dictionaries.
  void onEbay() {
    c.setSite(ebay);
    // The chooser shares these dictionaries instead of copying them, so what it empties or edits
    // is seen in spec1 and spec2. The tests therefore refill them by assigning through the pointer
    // and never replace the pointer itself.
    c.setItemSpecific1(spec1);
    c.setItemSpecific2(spec2);
    c.setSpecEnabled(true);
    c.show();
  }

  test::ControlsEnv env;
  std::shared_ptr<CGblSite> ebay, store;
  std::shared_ptr<Dictionary> spec1 = std::make_shared<Dictionary>(), spec2 = std::make_shared<Dictionary>();
  CtlCatChooser c;
};

}  // namespace

TEST_F(CategoryChooser, TheTextFollowsTheCategoriesAndItsTooltipSaysWhatIsWrong) {
  struct Case {
    const char* what;
    const char* start;  // typed first
    std::function<void(CategoryChooser&)> act;
    const char* text;
    const char* tooltip;
  };
  using F = CategoryChooser;
  // Blanks are part of the expected texts: a second category set alone gives ", 300", while one
  // left over from a removed first gives ",253". Setting a first category over "99 ,  253" writes
  // the pair anew as "300, 253".
  const std::vector<Case> cases = {
      {"a first category", "", [](F& f) { f.c.setCategory(f.cat("555")); }, "555", "Cameras->Digital"},
      {"a second category after the first", "555", [](F& f) { f.c.setSecondCategory(f.cat("253")); }, "555, 253",
       "Cameras->Digital; Coins->US"},
      {"a second category alone", "", [](F& f) { f.c.setSecondCategory(f.cat("300")); }, ", 300",
       "  is an invalid category"},
      {"no first category keeps the second", "555, 253", [](F& f) { f.c.setCategory(nullptr); }, ",253",
       " is an invalid category"},
      {"a new first category keeps the second", "99 ,  253", [](F& f) { f.c.setCategory(f.cat("300")); },
       "300, 253", "Coins->World->Europe; Coins->US"},
      {"no second category", "555, 253", [](F& f) { f.c.setSecondCategory(nullptr); }, "555", "Cameras->Digital"},
      {"the same number twice", "", [](F& f) { typeText(f.c, "555, 555"); }, "555, 555",
       "First and second category should be different."},
      {"an unknown first number", "", [](F& f) { typeText(f.c, "12345, 253"); }, "12345, 253",
       "12345 is an invalid category"},
      {"an unknown second number", "", [](F& f) { typeText(f.c, "555, 9"); }, "555, 9", " 9 is an invalid category"},
      {"a group's name is no number", "", [](F& f) { typeText(f.c, "Coins"); }, "Coins",
       "Coins is an invalid category"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Setting the site has to empty the chooser, since the cases share it: the second category
    // alone expects ", 300" although the case before it ended on "555, 253".
    c.setSite(ebay);
    if (*k.start) typeText(c, QString::fromUtf8(k.start));
    k.act(*this);
    EXPECT_EQ(c.CategoryText(), QString::fromUtf8(k.text));
    // The failing part is quoted with its blanks, so "555, 9" gives a tooltip that begins with a
    // blank.
    EXPECT_EQ(c.textBox()->toolTip(), QString::fromUtf8(k.tooltip));
  }
  typeText(c, "555, 253");
  ASSERT_TRUE(c.Category());
  ASSERT_TRUE(c.SecondCategory());
  EXPECT_EQ(c.Category()->CatValue(), "555");
  EXPECT_EQ(c.SecondCategory()->CatValue(), "253");
}

TEST_F(CategoryChooser, PickingTheSameNumberTwiceFromTheRecentListSaysSo) {
  ebay->AddMRUCats(QStringLiteral("253"));
  ebay->AddMRUCats(QStringLiteral("555, 555"));
  c.setSite(ebay);
  ASSERT_EQ(c.textBox()->count(), 2);
  EXPECT_EQ(c.textBox()->itemText(0), "555, 555") << "most recent first";
  c.textBox()->lineEdit()->setFocus();
  // No entry is chosen yet, so Down lands on entry 0. Picking from the list has to run the same
  // check as typing the pair does.
  QTest::keyClick(c.textBox(), Qt::Key_Down);
  EXPECT_EQ(c.CategoryText(), "555, 555");
  EXPECT_EQ(c.textBox()->toolTip(), "First and second category should be different.");
}

TEST_F(CategoryChooser, ASiteOfOneCategoryWritesABlankForNone) {
  c.setSite(store, QStringLiteral("bk"));
  c.setCategory(nullptr);
  EXPECT_EQ(c.textBox()->currentText(), " ");
  // The blank is the text that fails, so the tooltip has two at its start: the quoted one and the
  // one before "is".
  EXPECT_EQ(c.textBox()->toolTip(), "  is an invalid category");
  c.setCategory(store->Category("s2"));
  EXPECT_EQ(c.textBox()->currentText(), "s2");
  EXPECT_EQ(c.textBox()->toolTip(), "Books->Fiction->Poems");
}

TEST_F(CategoryChooser, FixedTopLevelsHoldUnlessTheItemIsFromTheInventory) {
  struct Case {
    bool fromInventory;
    const char* typed;
    const char* tooltip;
  };
  for (const Case& k : {Case{false, "s4", "s4 belongs to a different top-level category"},
                        Case{false, "s3", "Books->Atlases"}, Case{true, "s4", "Food->Cakes"}}) {
    SCOPED_TRACE(k.typed);
    // The rule is applied when a text is read, so the flag is set before the number is typed. s4
    // lies under Food, outside the fixed top level bk, which holds Books.
    c.setFromInventory(k.fromInventory);
    c.setSite(store, QStringLiteral("bk"));
    typeText(c, QString::fromUtf8(k.typed));
    EXPECT_EQ(c.textBox()->toolTip(), QString::fromUtf8(k.tooltip));
  }
  // Setting a category of another top level writes a blank.
  c.setFromInventory(false);
  c.setSite(store, QStringLiteral("bk"));
  // Typing s4 keeps the text and explains it in the tooltip; setting it as a category instead
  // leaves the blank that stands for none.
  c.setCategory(store->Category("s4"));
  EXPECT_EQ(c.textBox()->currentText(), " ");
}

TEST_F(CategoryChooser, ChangingTheFirstCategoryAsksBeforeItEmptiesItsItemSpecifics) {
  struct Case {
    const char* what;
    ShellMessages::Answer answer;
    const char* newText;
    bool emptied;
    const char* textAfter;
  };
  for (const Case& k : {Case{"Yes, even in the same domain", ShellMessages::Answer::Yes, "556", true, "556"},
                        Case{"No puts the category back", ShellMessages::Answer::No, "556", false, "555"},
                        Case{"Yes to a category without a domain", ShellMessages::Answer::Yes, "99", true, "99"}}) {
    SCOPED_TRACE(k.what);
    *spec1 = cameraValues();
    env.questions.clear();
    onEbay();
    // The values carry category_id 555, so this binds them to their own category and may not ask.
    c.setCategory(cat("555"));
    ASSERT_TRUE(c.itemSpecificsCategory1());
    EXPECT_TRUE(env.questions.isEmpty()) << "showing the record's own category asks nothing";
    env.answers = {k.answer};
    c.setCategory(cat(k.newText));
    // One change asks once, also when the category is put back: after No the text returns to 555
    // without a second question.
    ASSERT_EQ(env.questions.size(), 1);
    EXPECT_TRUE(env.questions[0].startsWith("QdPro: The item specifics chosen for the category 555 "))
        << env.questions[0].toStdString();
    EXPECT_EQ(spec1->isEmpty(), k.emptied);
    EXPECT_EQ(c.CategoryText(), QString::fromUtf8(k.textAfter));
    EXPECT_EQ(c.Category()->CatValue(), QString::fromUtf8(k.textAfter));
    if (!k.emptied) {
      EXPECT_EQ(*spec1, cameraValues());
    }
  }
  // With nothing chosen there is nothing to ask.
  spec1->RemoveAll();
  env.questions.clear();
  // RemoveAll emptied the shared dictionary itself, so the chooser finds nothing to lose here
  // without being bound again.
  c.setCategory(cat("253"));
  EXPECT_TRUE(env.questions.isEmpty());
}

TEST_F(CategoryChooser, ASecondCategoryOfTheFirstsDomainHasNoItemSpecifics) {
  // The record holds values for its second category; binding it asks nothing.
  *spec2 = cameraValues("556");
  onEbay();
  c.setCategory(cat("555"));
  EXPECT_TRUE(env.questions.isEmpty());
  EXPECT_FALSE(spec2->isEmpty());
  env.answers = {ShellMessages::Answer::Yes};
  // 556 is the category these values were chosen for, and still the question comes: it shares the
  // first category's domain, and a second category of that domain takes no item specifics. Yes
  // then empties spec2.
  c.setSecondCategory(cat("556"));
  ASSERT_EQ(env.questions.size(), 1);
  EXPECT_TRUE(env.questions[0].contains("second category")) << env.questions[0].toStdString();
  EXPECT_TRUE(spec2->isEmpty());
  EXPECT_FALSE(c.domain2());
  EXPECT_FALSE(c.itemSpecificsCategory2());
  ASSERT_TRUE(c.itemSpecificsCategory1());
  c.setSecondCategory(cat("253"));
  ASSERT_TRUE(c.domain2());
  EXPECT_EQ(c.domain2()->domainId(), "600");
}

TEST_F(CategoryChooser, RequiredItemSpecificsLeftEmptyPaintTheButtonAndAreReported) {
  onEbay();
  c.setCategory(cat("555"));
  ASSERT_TRUE(c.specButton()->isVisible());
  EXPECT_TRUE(c.specButton()->isEnabled());
  EXPECT_EQ(c.specButton()->palette().color(QPalette::Button), QColor(255, 192, 192));
  EXPECT_EQ(c.specButton()->toolTip(), "Item Specifics are required for this category ");
  RecordingNotifier notifier;
  // Starts as true because ReadItemSpecifics reports through it: a failure sets it to false, and
  // the later call with values leaves it as it was.
  bool valid = true;
  c.ReadItemSpecifics(valid, &notifier);
  EXPECT_FALSE(valid);
  EXPECT_EQ(notifier.reports, QStringList{"Item Specifics: Item Specifics are required for this category "});
  EXPECT_EQ(notifier.labels, QList<QObject*>{nullptr});

  // With values the button has its normal face and nothing is reported.
  *spec1 = cameraValues();
  // The dictionary was filled from outside, so the check is run by hand to bring the button's
  // colour and tooltip up to date.
  c.ValidateItemSpecifics();
  EXPECT_NE(c.specButton()->palette().color(QPalette::Button), QColor(255, 192, 192));
  EXPECT_TRUE(c.specButton()->toolTip().isEmpty());
  notifier.reports.clear();
  valid = true;
  c.ReadItemSpecifics(valid, &notifier);
  EXPECT_TRUE(valid);
  EXPECT_TRUE(notifier.reports.isEmpty());

  // A category without a domain leaves the button disabled.
  spec1->RemoveAll();
  c.setCategory(cat("99"));
  EXPECT_FALSE(c.specButton()->isEnabled());
}

TEST_F(CategoryChooser, TheItemSpecificsButtonEditsTheRecordsDictionary) {
  onEbay();
  *spec1 = cameraValues();
  c.setCategory(cat("555"));
  test::whenModal([&] {
    frmAttrChooser* dlg = c.attrDialog();
    EXPECT_TRUE(dlg->isVisible());
    QComboBox* brand = dlg->control()->comboOf("1");
    ASSERT_NE(brand, nullptr);
    EXPECT_EQ(brand->currentText(), "Nikon");
    brand->setFocus();
    // Home goes to the first entry whatever is current, so Down ends on the second one although
    // Nikon was chosen before.
    QTest::keyClick(brand, Qt::Key_Home);
    QTest::keyClick(brand, Qt::Key_Down);  // Canon, which needs a lens mount
    QComboBox* mount = dlg->control()->comboOf("3");
    ASSERT_TRUE(mount->isVisible());
    mount->setFocus();
    QTest::keyClick(mount, Qt::Key_Home);  // EF
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
  });
  // This click opens the modal dialog and returns after the steps above have closed it, so spec1
  // already holds the new values below.
  QTest::mouseClick(c.specButton(), Qt::LeftButton);
  Dictionary expected;
  expected.Add("1", "10\\;Canon");
  expected.Add("3", "20\\;EF");
  expected.Add("category_id", "555");
  expected.Add("cs_id", "500");
  EXPECT_EQ(*spec1, expected);
  EXPECT_EQ(c.ItemSpecific1().get(), spec1.get()) << "changed in place";
}
