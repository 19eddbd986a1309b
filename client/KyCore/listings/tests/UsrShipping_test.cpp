/*
 * Checks the shipping carrier list and the validation of carrier and amount pairs against the
 * preferences of a running test application, and the notifier that gathers validation messages.
 * The fixture starts the application on a temporary root and holds the same preferences object
 * that the shipping code consults, so a test steers the results by setting raw preference values.
 * The application has to be up before a CUsrShipping is made and is shut down after each test.
 */
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "BatchTestSites.h"
#include "TestRoot.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrShipping.h"
#include "listings/CValidationNotifier.h"

using namespace ky;

namespace {

class UsrShipping : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::startBatchTestApp(root.path()));
    prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
    ASSERT_TRUE(prefs);
    // Notes the key of each preference field that refuses a value, which shows which field did the
    // checking.
    QObject::connect(prefs.get(), &CUsrPrefs::FieldInvalid,
                     [this](IDatField* f, const QString&) { refusedPrefs << f->key(); });
  }
  void TearDown() override { KyGlobals::KyAppCleanup(); }
  test::TestRoot root;
  std::shared_ptr<CUsrPrefs> prefs;
  QStringList refusedPrefs;
};

TEST_F(UsrShipping, TheListHoldsBothPriorityVariantsUnlessUncertified) {
  CUsrShipping s;
  EXPECT_EQ(s.ShipCount(), 19);
  EXPECT_EQ(s.ShipCarrier(1), QStringLiteral("USPS Priority (fixed)"));
  EXPECT_EQ(s.ShipCarrier(18), QStringLiteral("DHL Ground"));
  // Valid indexes run from 0 to 18; one past the end or a negative one gives an empty text.
  EXPECT_EQ(s.ShipCarrier(19), QString());
  EXPECT_EQ(s.ShipCarrier(-1), QString());
  QString priority = QStringLiteral("USPS Priority");
  // The result fits a position counted from one: the entry at index 1 gives 2, and 0 means not
  // found. The argument is also rewritten to the name of the entry that was matched.
  EXPECT_EQ(s.ShipOptionInt(priority), 2);
  EXPECT_EQ(priority, QStringLiteral("USPS Priority (fixed)"));

  prefs->UspsApiCertified()->SetRawValue(true);
  // A changed certification preference is followed by this call to rebuild the list.
  s.ResetShippingCarriers();
  EXPECT_EQ(s.ShipCount(), 19);

  prefs->UspsApiCertified()->SetRawValue(false);
  s.ResetShippingCarriers();
  // One variant is gone, so an index taken from the long list may name another carrier here.
  EXPECT_EQ(s.ShipCount(), 18);
  EXPECT_EQ(s.ShipCarrier(1), QStringLiteral("USPS Priority"));
  EXPECT_EQ(s.ShipCarrier(2), QStringLiteral("USPS Express Mail"));
  // In the preferences both variants are always offered.
  s.setInPrefs(true);
  // Switching this flag takes effect without a reset.
  EXPECT_EQ(s.ShipCount(), 19);
  s.setInPrefs(false);
  EXPECT_EQ(s.ShipCount(), 18);

  // "USPS Priority" is accepted against either list and stands for the fixed one.
  QString text = QStringLiteral("USPS Priority");
  EXPECT_TRUE(s.ShipOption(text));
  EXPECT_EQ(text, QStringLiteral("USPS Priority (fixed)"));
  text = QStringLiteral("USPS Priority");
  EXPECT_EQ(s.ShipOptionInt(text), 2);  // found as it stands in the short list
  EXPECT_EQ(text, QStringLiteral("USPS Priority"));
  QString fixed = QStringLiteral("USPS Priority (fixed)");
  // The exact lookup does not know the fixed name in the short list, although ShipOption above
  // turns the plain name into it.
  EXPECT_EQ(s.ShipOptionInt(fixed), 0);
  QString unknown = QStringLiteral("Pigeon Post");
  EXPECT_FALSE(s.ShipOption(unknown));
  // A custom carrier may be any text that is not blank.
  EXPECT_TRUE(s.ShipOptionCust(unknown));
  EXPECT_FALSE(s.ShipOptionCust(QStringLiteral("  ")));
}

TEST_F(UsrShipping, PairChecksGoThroughThePreferenceFieldsOfTheirRow) {
  CUsrShipping s;
  struct Row {
    const char* name;
    QStringList texts;  // carrier and amount of rows 1 to 4
    // Makes a blank amount count as an error, but only for a row that names a carrier: the empty
    // rows of the forced cases add no bits.
    bool force;
    // The amount of row n sets bit 2n-1, so rows 1 to 4 give 2, 8, 32 and 128. Refusals in rows 2
    // and 4 add up to 8 | 128.
    int bits;
  };
  const QString ups = QStringLiteral("UPS Ground");
  const Row rows[] = {
      {"all good", {ups, "5.00", ups, "1", "Courier", "2", "Van", "3"}, false, 0},
      {"row 1 amount refused", {ups, "lots", "", "", "", "", "", ""}, false, 2},
      {"row 1 amount refused, forced", {ups, "lots", "", "", "", "", "", ""}, true, 2},
      {"blank amount not checked", {ups, "", "", "", "", "", "", ""}, false, 0},
      {"blank amount checked when forced", {ups, "", "", "", "", "", "", ""}, true, 2},
      {"unnamed carrier: only a written amount", {"Pigeon Post", "x", "", "", "", "", "", ""}, false, 2},
      {"row 3 custom amount refused", {"", "", "", "", "Courier", "??", "", ""}, false, 32},
      {"row 4 custom amount refused, forced", {"", "", "", "", "", "", "Van", ""}, true, 128},
      {"row 2 and 4", {"", "", ups, "x", "", "", "", "y"}, false, 8 | 128},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QStringList& t = r.texts;
    EXPECT_EQ(s.IntValidate(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], r.force), r.bits);
  }
  // A refusal is reported by the preference field that refused it; nothing is stored.
  refusedPrefs.clear();
  EXPECT_EQ(s.IntValidate(ups, "lots", "", "", "", "", "", "", false), 2);
  EXPECT_EQ(refusedPrefs, QStringList{prefs->ShipAmount1()->key()});
  EXPECT_NE(prefs->ShipAmount1()->ValueText(), QStringLiteral("lots"));

  EXPECT_EQ(s.AllValidate(ups, "3", "", "", "Courier", "1", "", "").toBool(), true);
  // Here a named row needs an amount, where IntValidate without force lets a blank one pass.
  EXPECT_EQ(s.AllValidate(ups, "", "", "", "", "", "", "").toBool(), false) << "an empty amount of a named row";
  EXPECT_EQ(s.AllValidate("", "junk", "", "", "", "", "", "").toBool(), true) << "unnamed rows are not looked at";

  EXPECT_EQ(s.PairIntValidate(false, ups, "junk"), 2);
  // With false a carrier outside the list is skipped along with its amount; with true, as below,
  // it is taken as a custom one and the amount is checked.
  EXPECT_EQ(s.PairIntValidate(false, "Pigeon Post", "junk"), 0);
  EXPECT_EQ(s.PairIntValidate(true, "Pigeon Post", "junk"), 2);
}

TEST_F(UsrShipping, PairRetValidateFallsBackToThePreferences) {
  CUsrShipping s;
  prefs->ShipCarrier2()->SetRawValue(QStringLiteral("Fed Ex Ground"));
  prefs->ShipAmount2()->SetRawValue(Money{75000});
  QString carrier, amount;
  // The result tells what was replaced: 1 for the carrier plus 2 for the amount. An unknown
  // carrier with no amount gives 3, and both come from row 2 of the preferences.
  EXPECT_EQ(s.PairRetValidate(2, false, QStringLiteral("Pigeon Post"), QString(), carrier, amount), 3);
  EXPECT_EQ(carrier, QStringLiteral("Fed Ex Ground"));
  EXPECT_EQ(amount, prefs->ShipAmount2()->ValueText());
  EXPECT_EQ(s.PairRetValidate(1, false, QStringLiteral("UPS Ground"), QStringLiteral("4.50"), carrier, amount), 0);
  EXPECT_EQ(carrier, QStringLiteral("UPS Ground"));
  EXPECT_EQ(amount, QStringLiteral("4.50"));
  // Filtered: the amount is not replaced, and one worth nothing becomes empty.
  EXPECT_EQ(s.PairRetValidate(3, true, QStringLiteral("Courier"), QStringLiteral("0.40"), carrier, amount), 0);
  EXPECT_EQ(amount, QString());
  // The missing amount is still reported with 2, though the output stays empty.
  EXPECT_EQ(s.PairRetValidate(3, true, QStringLiteral("Courier"), QString(), carrier, amount), 2);
  EXPECT_EQ(amount, QString());
  EXPECT_EQ(s.PairRetValidate(3, true, QStringLiteral("Courier"), QStringLiteral("lots"), carrier, amount), 0)
      << "no number";
  // There are only rows 1 to 4; a number beyond them gives 0.
  EXPECT_EQ(s.PairRetValidate(5, false, QStringLiteral("Courier"), QStringLiteral("1"), carrier, amount), 0);
}

TEST(ValidationNotifier, CollectsEachMessageAfterALineEnd) {
  CValidationNotifier n;
  EXPECT_EQ(n.GetMessage(), QString());
  n.DataInvalid(QStringLiteral("a"), nullptr, QStringLiteral("First"));
  n.DataClear(nullptr);
  n.DataInvalid(QStringLiteral("b"), nullptr, QStringLiteral("Second"));
  // The line end comes before each message, the first included, and DataClear does not remove what
  // was collected.
  EXPECT_EQ(n.GetMessage(), QStringLiteral("\r\nFirst\r\nSecond"));
}

}  // namespace
