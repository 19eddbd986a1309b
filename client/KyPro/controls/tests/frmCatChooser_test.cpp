// The "Browse Categories" dialog: the cascades of lists, the number boxes, the
// fixed top level, OK and Cancel, and its opening time on a large tree.
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <ctime>
#include <gtest/gtest.h>

#include "ItemSpecificsTestFiles.h"
#include "app/CGblSiteCatOrGrp.h"
#include "controls/CtlCatChooser.h"
#include "controls/frmCatChooser.h"

using namespace ky;

namespace {

using test::pickEntry;

// Works on an editable box; a box that is not editable has no line edit.
void typeNumber(QComboBox* box, const QString& text) { test::retype(box->lineEdit(), text); }

// Processor time used by the calling thread. Sleeping and the work of other threads do not count,
// so the difference of two calls measures the work done between them. Example: 2 s and 500,000,000
// ns give 2000 + 500 = 2500 ms.
double threadMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The texts in the order of the list, so that one comparison covers number, order and wording.
QStringList entries(const QComboBox* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
  return out;
}

// A site file of 30,000 categories in four levels (30 top groups of 10 groups of
// 10 groups of 10 categories), numbered from 1000 up.
QByteArray largeSite() {
  QByteArray xml = "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><CategoryNumber>2</CategoryNumber><categories>";
  // The number runs on through all groups and is never reset, so a leaf has 1000 + 1000a + 100b +
  // 10c + d. The first is 1000 and the last, with a = 29 and b = c = d = 9, is 30999. Names repeat
  // from group to group; the numbers are what tells the leaves apart.
  int value = 1000;
  for (int a = 0; a < 30; ++a) {
    xml += "<grp name=\"Top " + QByteArray::number(a) + "\">";
    for (int b = 0; b < 10; ++b) {
      xml += "<grp name=\"Middle " + QByteArray::number(b) + "\">";
      for (int c = 0; c < 10; ++c) {
        xml += "<grp name=\"Low " + QByteArray::number(c) + "\">";
        for (int d = 0; d < 10; ++d)
          xml += "<cat name=\"Leaf " + QByteArray::number(d) + "\" value=\"" + QByteArray::number(value++) + "\"/>";
        xml += "</grp>";
      }
      xml += "</grp>";
    }
    xml += "</grp>";
  }
  return xml + "</categories></site>";
}

// Gives each test its own environment, two site trees and a dialog that has not been prepared. The
// ebay site serves the tests with two categories, the store site those with a fixed top level.
class BrowseCategories : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests need not check the
    // environment again.
    ASSERT_TRUE(env.initialised);
    ebay = env.site(QStringLiteral("ebay.xml"));
    store = env.site(QStringLiteral("store.xml"));
  }
  // Declared before the dialog, and so created before it and destroyed after it.
  test::ControlsEnv env;
  std::shared_ptr<CGblSite> ebay, store;
  frmCatChooser dlg;
};

}  // namespace

TEST_F(BrowseCategories, TheGivenCategoriesShowInTheirCascades) {
  dlg.prepare(ebay, ebay->Category("300"), ebay->Category("555"), QString(), false);
  dlg.show();
  // The number of lists is that of the deepest path, here Coins, World, Europe. An arrow at the
  // end of an entry marks a group; "Other" has none and is a category at the top level.
  ASSERT_EQ(dlg.listCount(), 3);
  EXPECT_EQ(dlg.frame(0)->title(), "First Category");
  EXPECT_TRUE(dlg.frame(1)->isVisible());
  EXPECT_EQ(entries(dlg.list(0, 0)), (QStringList{"Cameras->", "Coins->", "Other"}));
  EXPECT_EQ(dlg.list(0, 0)->currentText(), "Coins->");
  EXPECT_EQ(dlg.list(0, 1)->currentText(), "World->");
  EXPECT_EQ(dlg.list(0, 2)->currentText(), "Europe");
  EXPECT_EQ(dlg.numberBox(0)->currentText(), "300");
  EXPECT_EQ(dlg.list(1, 1)->currentText(), "Digital");
  // 555 is reached in the second list already, so the third has nothing to offer.
  EXPECT_FALSE(dlg.list(1, 2)->isEnabled()) << "a category ends the cascade";
  EXPECT_EQ(dlg.numberBox(1)->currentText(), "555");
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  EXPECT_TRUE(dlg.numberBox(0)->isVisible());
  EXPECT_TRUE(dlg.orLabel(0)->isVisible());
  // Lets the pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  const QString path = test::shotPath(QStringLiteral("frmCatChooser.png"));
  ASSERT_TRUE(dlg.grab().save(path, "PNG")) << path.toStdString();
}

TEST_F(BrowseCategories, PickingAGroupDisablesOkUntilACategoryIsReached) {
  dlg.prepare(ebay, nullptr, nullptr, QString(), false);
  dlg.show();
  EXPECT_FALSE(dlg.okButton()->isEnabled()) << "nothing chosen yet";
  pickEntry(dlg.list(0, 0), "Coins->");
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  EXPECT_EQ(entries(dlg.list(0, 1)), (QStringList{"US", "World->"}));
  pickEntry(dlg.list(0, 1), "World->");
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  pickEntry(dlg.list(0, 2), "Europe");
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  EXPECT_EQ(dlg.numberBox(0)->currentText(), "300");
  // A higher pick empties the lists below it.
  pickEntry(dlg.list(0, 0), "Cameras->");
  EXPECT_FALSE(dlg.list(0, 2)->isEnabled());
  // This list held the entries of "World->" a moment ago. Were they to stay, a category from
  // outside "Cameras->" could be picked.
  EXPECT_EQ(dlg.list(0, 2)->count(), 0);
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  pickEntry(dlg.list(0, 1), "Film");
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  EXPECT_EQ(dlg.numberBox(0)->currentText(), "556");
  QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
  ASSERT_TRUE(dlg.okPressed());
  // Starts with another category, so that the check after finish() shows that the variable was
  // really overwritten.
  CtlCatChooser::Node cat = ebay->Category("99"), cat1;
  dlg.finish(cat, cat1);
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->CatValue(), "556");
  EXPECT_FALSE(cat1);
}

TEST_F(BrowseCategories, TypedNumbersShowTheirPathAndTheSameNumberTwiceIsRefused) {
  dlg.prepare(ebay, nullptr, nullptr, QString(), false);
  dlg.show();
  typeNumber(dlg.numberBox(0), "253");
  EXPECT_EQ(dlg.list(0, 0)->currentText(), "Coins->");
  EXPECT_EQ(dlg.list(0, 1)->currentText(), "US");
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  // A wrong second number blocks OK although the first is valid, whereas the empty second box
  // before did not.
  typeNumber(dlg.numberBox(1), "9999");
  EXPECT_FALSE(dlg.okButton()->isEnabled()) << "an unknown second number";
  // Two equal numbers are each valid, so OK stays enabled. The comparison comes with the click,
  // which shows the message and leaves okPressed() false.
  typeNumber(dlg.numberBox(1), "253");
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg.okPressed());
  // Comparing the whole list also proves that the message came exactly once.
  EXPECT_EQ(env.questions, QStringList{"QdPro: First and second category should be different."});
  // The dialog goes on after the refusal: correcting the second number is enough for the next
  // click to succeed.
  typeNumber(dlg.numberBox(1), "555");
  QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
  ASSERT_TRUE(dlg.okPressed());
  CtlCatChooser::Node cat, cat1;
  dlg.finish(cat, cat1);
  ASSERT_TRUE(cat && cat1);
  EXPECT_EQ(cat->CatValue(), "253");
  EXPECT_EQ(cat1->CatValue(), "555");
}

TEST_F(BrowseCategories, AFixedTopLevelOffersOnlyTheListingsOwn) {
  dlg.prepare(store, nullptr, nullptr, QStringLiteral("bk"), false);
  dlg.show();
  EXPECT_FALSE(dlg.frame(1)->isVisible()) << "one category per listing";
  EXPECT_EQ(dlg.frame(0)->title(), "Category");
  EXPECT_EQ(entries(dlg.list(0, 0)), QStringList{"Books->"});
  EXPECT_EQ(dlg.list(0, 0)->currentText(), "Books->");
  // With a single possible entry the list is already set and locked, and choosing starts in the
  // second list.
  EXPECT_FALSE(dlg.list(0, 0)->isEnabled());
  EXPECT_EQ(entries(dlg.list(0, 1)), (QStringList{"Fiction->", "Atlases"}));
  pickEntry(dlg.list(0, 1), "Fiction->");
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  pickEntry(dlg.list(0, 2), "Novels");
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  // A number of another top level is not taken.
  typeNumber(dlg.numberBox(0), "s4");
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  // The refused number must not bring its own top level into the list either.
  EXPECT_EQ(entries(dlg.list(0, 0)), QStringList{"Books->"});

  // From the inventory every top level is offered.
  dlg.prepare(store, store->Category("s4"), nullptr, QString(), true);
  // The same dialog is prepared a second time, so this also checks that the restriction to
  // "Books->" and the locked list do not survive from the first time.
  EXPECT_EQ(entries(dlg.list(0, 0)), (QStringList{"Books->", "Food->"}));
  EXPECT_TRUE(dlg.list(0, 0)->isEnabled());
  EXPECT_EQ(dlg.list(0, 1)->currentText(), "Cakes");
}

TEST_F(BrowseCategories, CancelKeepsBothCategoriesAndOkTakesTheNewOnes) {
  CtlCatChooser chooser;
  chooser.setSite(ebay);
  chooser.setCategory(ebay->Category("555"));
  chooser.setSecondCategory(ebay->Category("253"));
  chooser.show();
  // The action is handed over before the click, because the click opens a modal dialog and the
  // lines after it run once that is closed.
  test::whenModal([&] {
    frmCatChooser* d = chooser.browseDialog();
    EXPECT_EQ(d->numberBox(0)->currentText(), "555");
    typeNumber(d->numberBox(0), "300");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
  });
  QTest::mouseClick(chooser.browseButton(), Qt::LeftButton);
  // The 300 typed into the dialog was dropped on Cancel, and both earlier categories are still
  // there.
  EXPECT_EQ(chooser.CategoryText(), "555, 253");

  test::whenModal([&] {
    frmCatChooser* d = chooser.browseDialog();
    typeNumber(d->numberBox(0), "300");
    // Emptying the second box removes the second category: "555, 253" becomes "300", not "300,
    // 253".
    typeNumber(d->numberBox(1), "");
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
  });
  QTest::mouseClick(chooser.browseButton(), Qt::LeftButton);
  EXPECT_EQ(chooser.CategoryText(), "300");
  ASSERT_TRUE(chooser.Category());
  EXPECT_EQ(chooser.Category()->CatValue(), "300");
  EXPECT_FALSE(chooser.SecondCategory());
}

// What the seller typed stays when the dialog is cancelled, also numbers the site's
// tree does not know (a category newer than the site file) and the seller's spacing.
TEST_F(BrowseCategories, CancelKeepsTheTypedTextAsItWas) {
  struct Case {
    const char* site;
    const char* typed;
  };
  // The cases are an unknown number alone, after a known one and before one, then two known
  // numbers with unusual spacing, and two entries on the store with its fixed top level.
  for (const Case& c : {Case{"ebay", "12345"}, Case{"ebay", "12345, 253"}, Case{"ebay", "555, 9"},
                        Case{"ebay", "555 ,253"}, Case{"store", "zz9"}, Case{"store", "s2"}}) {
    // Adds the typed text to each failure message in this round, which would otherwise not tell
    // the cases apart.
    SCOPED_TRACE(c.typed);
    CtlCatChooser chooser;
    if (QLatin1String(c.site) == QLatin1String("ebay")) chooser.setSite(ebay);
    else chooser.setSite(store, QStringLiteral("bk"));
    chooser.show();
    test::retype(chooser.textBox()->lineEdit(), QString::fromLatin1(c.typed));
    // What the chooser made of the text before the dialog opens. For an unknown number this may be
    // empty; the point is that it is the same afterwards, whatever it was.
    const CtlCatChooser::Node first = chooser.Category(), second = chooser.SecondCategory();
    const QString tip = chooser.textBox()->toolTip();
    // Without this flag the test would also pass if the dialog never opened, since then nothing
    // could change the text.
    bool shown = false;
    test::whenModal([&] {
      shown = true;
      QTest::mouseClick(chooser.browseDialog()->cancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(chooser.browseButton(), Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(chooser.textBox()->currentText(), QString::fromLatin1(c.typed));
    EXPECT_EQ(chooser.Category(), first);
    EXPECT_EQ(chooser.SecondCategory(), second);
    EXPECT_EQ(chooser.textBox()->toolTip(), tip);
  }
}

TEST_F(BrowseCategories, RecentCategoriesAreOfferedInBothNumberBoxesOnce) {
  // The newest entry stands first and a repeated one moves up instead of appearing twice. After
  // the first two calls 555 and 253 stand before 300; adding 253 again puts it in front, which
  // gives 253, 555, 300.
  ebay->AddMRUCats(QStringLiteral("300"));
  ebay->AddMRUCats(QStringLiteral("555, 253"));
  ebay->AddMRUCats(QStringLiteral("253"));
  dlg.prepare(ebay, nullptr, nullptr, QString(), false);
  EXPECT_EQ(entries(dlg.numberBox(0)), (QStringList{"253", "555", "300"}));
  EXPECT_EQ(entries(dlg.numberBox(1)), (QStringList{"253", "555", "300"}));
}

TEST_F(BrowseCategories, OpensQuicklyOnASiteOf30000Categories) {
  // The file has to be in place before env.site() reads it on the next line.
  test::writeTextFile(env.root.filePath(QStringLiteral("sites/large.xml")), largeSite());
  const auto site = env.site(QStringLiteral("large.xml"));
  // 30 x 10 x 10 x 10 categories. The depth of 4 is made up of three levels of groups and the
  // categories themselves.
  ASSERT_EQ(site->categoryCount(), 30000);
  ASSERT_EQ(site->CategoryDepth(), 4);
  const auto deep = site->Category(QStringLiteral("30999"));
  ASSERT_TRUE(deep);
  {
    // The program has shown windows before (fonts and style are loaded once per process).
    frmCatChooser warm;
    warm.prepare(ebay, nullptr, nullptr, QString(), false);
    warm.show();
    QApplication::processEvents();
  }
  // Timed in processor time of this thread: the machine may be busy with other work.
  const double start = threadMilliseconds();
  // The last and the first category of the tree, so that both cascades have to be filled down to
  // the fourth level.
  dlg.prepare(site, deep, site->Category(QStringLiteral("1000")), QString(), false);
  dlg.show();
  QApplication::processEvents();
  // The measured span includes filling the lists, showing the window and handling the events that
  // this caused.
  const double ms = threadMilliseconds() - start;
  EXPECT_LT(ms, 200.0) << "opening took " << ms << " ms";
  EXPECT_EQ(dlg.list(0, 0)->count(), 30);
  EXPECT_EQ(dlg.list(0, 0)->currentText(), "Top 29->");
  // 30999 is the last leaf on each level, hence "Top 29->" above and "Leaf 9" here; 1000 is the
  // first, hence "Leaf 0" in the second cascade.
  EXPECT_EQ(dlg.list(0, 3)->currentText(), "Leaf 9");
  EXPECT_EQ(dlg.list(1, 3)->currentText(), "Leaf 0");
}
