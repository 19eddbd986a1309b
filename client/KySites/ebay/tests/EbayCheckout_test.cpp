// The checkout details: the amounts, the insurance and tax pairs of a listing,
// the length of the instructions, what each mode writes and removes, and the
// round trip of amounts between the stored fixed form and the user's format.
#include <gtest/gtest.h>

#include "EbayCheckoutReader.h"
#include "EbayAmount.h"
#include "EbaySiteLogic.h"
#include "EbayTestSupport.h"
#include "UserLocale.h"

using namespace ky;
using namespace ky::test;

namespace {

using Mode = EbayCheckoutReader::Mode;

// One row of the reading test. The read runs on a dictionary built from "before", and the outcome
// is compared with "after" as an ordered list, so a key that is removed and added again counts as
// moved.
struct CheckoutCase {
  const char* name;
  Mode mode;
  EbayCheckoutReader::Values values;
  Pairs before;
  Pairs after;
  QStringList reports;  // "key: message" of each invalid value
};

// Builds the values of a record that uses checkout. The amounts stay raw text in the user's format
// because parsing them is part of what the cases check: "1,234.5" goes in and "1234.5" must come
// out.
EbayCheckoutReader::Values used(const char* option, const char* state, const char* ship, const char* shipX,
                                const char* insurance, const char* tax) {
  EbayCheckoutReader::Values v;
  v.useCheckout = true;
  v.display = true;
  v.insuranceOption = QString::fromUtf8(option);
  // Must agree with the option, as the read gets both. In the listing cases options 1 and 2 need a
  // fee above zero: "0" under option 1 is a pair fault and a blank under option 2 is not a valid
  // number. Options 0 and 3 turn a blank into "0".
  v.insuranceCharged = v.insuranceOption == QLatin1String("1") || v.insuranceOption == QLatin1String("2");
  v.taxState = QString::fromUtf8(state);
  // Only the exact text "none" counts as no state. A blank such as " " sets the flag as well,
  // which is what the profile case with a blank state passes in.
  v.stateSet = v.taxState != QLatin1String("none");
  v.shippingFee = QString::fromUtf8(ship);
  v.shippingXFee = QString::fromUtf8(shipX);
  v.insuranceFee = QString::fromUtf8(insurance);
  v.tax = QString::fromUtf8(tax);
  return v;
}

// Values with checkout off. Only allowEdit departs from the defaults, so the cases expect
// totaleditable "on" but usingcheckout and add_payment_instr "off".
EbayCheckoutReader::Values unused() {
  EbayCheckoutReader::Values v;
  v.allowEdit = true;
  return v;
}

class EbayCheckoutReading : public ::testing::TestWithParam<CheckoutCase> {
 protected:
  // The cases write their amounts in this format, where the comma groups thousands and the point
  // starts the decimals. gtest builds a new fixture for each case, so each one starts with it set.
  UserLocale us{"en_US"};
};

TEST_P(EbayCheckoutReading, WritesTheValidValuesAndReportsTheOthers) {
  const CheckoutCase& c = GetParam();
  auto d = dictOf(c.before);
  // The parameter is const, so the read gets a copy of its own to work on.
  EbayCheckoutReader::Values v = c.values;
  bool valid = true;
  QStringList reports;
  // Each report becomes one "key: message" line, which checks the order of the faults as well as
  // their text. The last callback is left empty, so this test makes no statement about the labels
  // passed to it.
  EbayCheckoutReader::read(
      c.mode, v, *d, valid, [&](const QString& key, EbayLabel, const QString& msg) { reports << key + ": " + msg; },
      [](EbayLabel) {});
  EXPECT_EQ(entries(*d), entries(c.after));
  EXPECT_EQ(reports, c.reports);
  // Validity and reports must go together: a read that reports nothing leaves the flag true, and
  // one report is enough to clear it.
  EXPECT_EQ(valid, c.reports.isEmpty());
}

// The first case stores ipShippingFee "9" ahead of "keep", yet expects the new "1234.5" after
// insuranceoption: the checkout keys are taken out and written afresh, while foreign keys stay
// put. A refused amount is left out even if an older value was stored, as with ipShippingFee "3"
// against the input "-5", and the remaining fields are still written. Blank shipping fees are
// skipped without a report. In a profile the insurance option "0" is not written and also removes
// the stored "2" and its fee "4".
const CheckoutCase kCases[] = {
    {"AFullListingIsWrittenInTheStoredForm",
     Mode::Item,
     used("1", "CA", "1,234.5", "2", "1.5", "7.25"),
     {{"ipShippingFee", "9"}, {"keep", "x"}},
     {{"keep", "x"},
      {"usingcheckout", "on"},
      {"ipTaxState", "CA"},
      {"insuranceoption", "1"},
      {"ipShippingFee", "1234.5"},
      {"ipShippingXFee", "2"},
      {"insurancefee", "1.5"},
      {"ipTax", "7.25"},
      {"add_payment_instr", "on"}},
     {}},
    {"AnOfferThatAsksAFeeRefusesZero",
     Mode::Item,
     used("1", "none", "", "", "0", ""),
     {},
     {{"usingcheckout", "on"}, {"ipTaxState", "none"}, {"insuranceoption", "1"}, {"ipTax", "0"},
      {"add_payment_instr", "on"}},
     {"insurancefee: Payment Details insurance fee amount and offer pair invalid"}},
    {"NoOfferRefusesAFee",
     Mode::Item,
     used("0", "none", "", "", "2.50", "0"),
     {},
     {{"usingcheckout", "on"}, {"ipTaxState", "none"}, {"insuranceoption", "0"}, {"ipTax", "0"},
      {"add_payment_instr", "on"}},
     {"insurancefee: Payment Details insurance fee amount and offer pair invalid"}},
    {"InsuranceIncludedTakesABlankFeeAsZero",
     Mode::Item,
     used("3", "none", "", "", " ", ""),
     {},
     {{"usingcheckout", "on"}, {"ipTaxState", "none"}, {"insuranceoption", "3"}, {"insurancefee", "0"},
      {"ipTax", "0"}, {"add_payment_instr", "on"}},
     {}},
    {"ARequiredInsuranceNeedsAFeeAndAStateNeedsARate",
     Mode::Item,
     used("2", "CA", "", "", "", ""),
     {},
     {{"usingcheckout", "on"}, {"ipTaxState", "CA"}, {"insuranceoption", "2"}, {"add_payment_instr", "on"}},
     {"insurancefee: Payment Details insurance fee amount is not a valid number",
      "ipTax: Payment Details tax fee amount is not a valid number"}},
    {"ARateWithoutAStateIsAPairFault",
     Mode::Item,
     used("0", "none", "", "", "", "7.25"),
     {},
     {{"usingcheckout", "on"}, {"ipTaxState", "none"}, {"insuranceoption", "0"}, {"insurancefee", "0"},
      {"add_payment_instr", "on"}},
     {"ipTax: Payment Details tax fee amount and state pair invalid"}},
    {"NegativeAndNonNumericAmountsAreRefused",
     Mode::Item,
     used("0", "none", "-5", "abc", "-1", "-2"),
     {{"ipShippingFee", "3"}},
     {{"usingcheckout", "on"}, {"ipTaxState", "none"}, {"insuranceoption", "0"}, {"add_payment_instr", "on"}},
     {"ipShippingFee: Payment Details shipping fee amount is not a valid number",
      "ipShippingXFee: Payment Details shipping extra fee amount is not a valid number",
      "insurancefee: Payment Details insurance fee amount is not a valid number",
      "ipTax: Payment Details tax fee amount is not a valid number"}},
    {"AProfileIsNotHeldToThePairsAndLeavesBlanksAndDefaultsOut",
     Mode::Profile,
     used("0", "none", "", "", "", "7.25"),
     {{"insuranceoption", "2"}, {"insurancefee", "4"}},
     {{"usingcheckout", "on"}, {"ipTaxState", "none"}, {"ipTax", "7.25"}, {"add_payment_instr", "on"}},
     {}},
    {"AProfileWithABlankStateWritesNoState",
     Mode::Profile,
     used("1", " ", "", "", "-3", ""),
     {{"ipTaxState", "CA"}},
     {{"usingcheckout", "on"}, {"insuranceoption", "1"}, {"add_payment_instr", "on"}},
     {"insurancefee: Payment Details insurance fee amount is not a valid number"}},
    {"AListingWithoutCheckoutRemovesTheCheckoutKeys",
     Mode::Item,
     unused(),
     {{"taxincludesshipping", "on"}, {"ipTaxState", "CA"}, {"insuranceoption", "1"}, {"ipShippingFee", "1"},
      {"ipShippingXFee", "1"}, {"insurancefee", "1"}, {"ipTax", "1"}, {"other", "y"}, {"usingcheckout", "on"}},
     {{"other", "y"}, {"usingcheckout", "off"}, {"totaleditable", "on"}, {"add_payment_instr", "off"}},
     {}},
    {"AProfileWithoutCheckoutKeepsThem",
     Mode::Profile,
     unused(),
     {{"ipTaxState", "CA"}, {"ipTax", "1"}},
     {{"ipTaxState", "CA"}, {"ipTax", "1"}, {"usingcheckout", "off"}, {"totaleditable", "on"},
      {"add_payment_instr", "off"}},
     {}},
};

// The case name becomes part of the test name. gtest accepts only letters, digits and underscores
// there and wants each name once, so a new row needs a unique name without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, EbayCheckoutReading, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks both edges of the split and of the limit: 254 characters fill the first key alone, 255
// put one into the second, 500 give 254 + 246, and 501 are refused as a whole, not cut.
TEST(EbayCheckoutInstructions, AreSplitAfter254CharactersAndRefusedBeyond500) {
  struct Row {
    int length;
    int first;   // characters in ipReturnPolicy, -1 for none
    int second;  // characters in ipReturnPolicy_1, -1 for none
    bool valid;
  };
  const Row rows[] = {{1, 1, -1, true},      {254, 254, -1, true}, {255, 254, 1, true},
                      {500, 254, 246, true}, {501, -1, -1, false}, {0, -1, -1, true}};
  for (const Row& r : rows) {
    QString text;
    // The letters repeat every 26 characters, so a character lost or doubled at the split shifts
    // the rest and shows up. In the 255 row the one character of the second key is index 254, and
    // 254 % 26 = 20 gives "u".
    for (int i = 0; i < r.length; ++i) text += QChar(u'a' + i % 26);
    // Both keys start with an old value, so an expected -1 proves removal and not mere absence.
    // This holds for the second key at 254 characters, and for both keys when the text is empty or
    // refused.
    auto d = dictOf({{"ipReturnPolicy", "old"}, {"ipReturnPolicy_1", "old"}});
    // Checkout stays off here, so the rows also show that the instructions are written without it.
    EbayCheckoutReader::Values v;
    v.instructions = text;
    bool valid = true;
    QStringList reports;
    EbayCheckoutReader::read(
        Mode::Item, v, *d, valid, [&](const QString& key, EbayLabel, const QString& msg) { reports << key + ": " + msg; },
        [](EbayLabel) {});
    EXPECT_EQ(valid, r.valid) << r.length;
    const QString first = d->item(QStringLiteral("ipReturnPolicy")).toString();
    const QString second = d->item(QStringLiteral("ipReturnPolicy_1")).toString();
    // Exists tells a missing key from one holding an empty text, whose size would be 0. Since
    // item() has already been called for the key, the -1 rows also rely on that call not adding
    // it.
    EXPECT_EQ(d->Exists(QStringLiteral("ipReturnPolicy")) ? first.size() : -1, r.first) << r.length;
    EXPECT_EQ(d->Exists(QStringLiteral("ipReturnPolicy_1")) ? second.size() : -1, r.second) << r.length;
    if (r.valid && r.length > 0) {
      EXPECT_EQ(first + second, text);
    }
    if (!r.valid) {
      EXPECT_EQ(reports, QStringList{"ipReturnPolicy: Payment 'instructions & return policy' field too long : max : 500 characters"});
    }
  }
  // Blanks are valid and write nothing.
  auto d = std::make_shared<Dictionary>();
  EbayCheckoutReader::Values v;
  v.instructions = QStringLiteral("   ");
  bool valid = true;
  EbayCheckoutReader::read(Mode::Item, v, *d, valid, [](const QString&, EbayLabel, const QString&) {}, [](EbayLabel) {});
  EXPECT_TRUE(valid);
  EXPECT_FALSE(d->Exists(QStringLiteral("ipReturnPolicy")));
}

// What the panel's record holds is what the user sees; what the dictionary holds
// is the fixed form, whatever the user's number format.
TEST(EbayCheckoutAmounts, RoundTripBetweenTheStoredFormAndTheUsersFormat) {
  struct Row {
    const char* locale;
    const char* stored;
    const char* shown;
  };
  // The fourth row stores an amount that already has the user's grouping, and it must be shown
  // unchanged. The "C" row has two decimals added.
  const Row rows[] = {{"en_US", "1234.5", "1,234.50"}, {"de_DE", "1234.5", "1.234,50"}, {"de_DE", "0", "0,00"},
                      {"en_US", "1,234.50", "1,234.50"}, {"C", "7", "7.00"}};
  for (const Row& r : rows) {
    // The conversions take no locale argument, so the format has to be set before they are called.
    UserLocale locale(r.locale);
    EXPECT_EQ(EbayAmount::shownFromStored(QString::fromUtf8(r.stored)), QString::fromUtf8(r.shown)) << r.locale;
    const EbayAmount::Reading back = EbayAmount::read(QString::fromUtf8(r.shown));
    EXPECT_EQ(back.kind, EbayAmount::Kind::Number) << r.locale;
    // The stored text must be the fixed form of the parsed number, not the text typed: "1.234,50"
    // in de_DE gives the value 1234.5 and is stored as "1234.5".
    EXPECT_EQ(back.stored, moneyToString(back.value));
  }
  UserLocale de("de_DE");
  EXPECT_EQ(EbayAmount::read(QStringLiteral("1.234,5")).stored, QStringLiteral("1234.5"));
  EXPECT_EQ(EbayAmount::read(QStringLiteral("-1")).kind, EbayAmount::Kind::Invalid);
  EXPECT_EQ(EbayAmount::read(QStringLiteral("  ")).kind, EbayAmount::Kind::Blank);
}

TEST(EbayCheckoutPanel, TheRecordLoadsFromTheDictionaryAndIsNormalisedByTheRead) {
  UserLocale de("de_DE");
  EbayTestServices services;
  EbaySiteLogic logic(services);
  // The mixed spellings "On" and "ON" are deliberate test input: these two flags are expected to
  // be read whatever their case. The space that ends "first " must survive the joining of the two
  // instruction keys.
  auto d = dictOf({{"usingcheckout", "on"},
                   {"ipShippingFee", "1234.5"},
                   {"ipReturnPolicy", "first "},
                   {"ipReturnPolicy_1", "second"},
                   {"taxincludesshipping", "On"},
                   {"totaleditable", "ON"},
                   {"ipTaxState", "CA"},
                   {"ipTax", "7.25"}});
  logic.init(d, std::nullopt, QString());
  logic.FillForm();
  const CEbayCheckoutStruct& r = logic.checkout();
  EXPECT_TRUE(r.bUseCheckout);
  EXPECT_TRUE(r.bInclude);
  EXPECT_TRUE(r.bAllowEdit);
  EXPECT_TRUE(r.bDisplay);  // absent reads as shown
  EXPECT_EQ(r.sInstructions, QStringLiteral("first second"));
  EXPECT_EQ(r.sIpShippingFee, QStringLiteral("1.234,50"));
  // No insuranceoption is stored, so the record falls back to "0".
  EXPECT_EQ(r.xInsuranceOption, QStringLiteral("0"));
  EXPECT_EQ(r.xIpTaxState, QStringLiteral("CA"));

  // "usingcheckout" is compared exactly.
  auto capital = dictOf({{"usingcheckout", "On"}, {"add_payment_instr", "off"}});
  logic.init(capital, std::nullopt, QString());
  logic.FillForm();
  EXPECT_FALSE(logic.checkout().bUseCheckout);
  EXPECT_FALSE(logic.checkout().bDisplay);

  // Goes back to the first dictionary and fills again, because the read works from the record,
  // which still holds the values of the other one.
  logic.init(d, std::nullopt, QString());
  logic.FillForm();
  bool valid = true;
  logic.ProfileReadEBayCheckout(valid, nullptr);
  EXPECT_TRUE(valid);
  // The record showed "1.234,50", so getting "1234.5" back proves that the read parses with the
  // German format before it stores.
  EXPECT_EQ(d->item(QStringLiteral("ipShippingFee")).toString(), QStringLiteral("1234.5"));
  EXPECT_EQ(d->item(QStringLiteral("ipTax")).toString(), QStringLiteral("7.25"));
  EXPECT_EQ(logic.checkout().sIpTax, QStringLiteral("7,25"));
}

TEST(EbayCheckoutDialog, ItsCheckChangesNeitherTheDictionaryNorTheRecord) {
  UserLocale us("en_US");
  EbayTestServices services;
  EbaySiteLogic logic(services);
  EbayItemFacts item;
  auto d = dictOf({{"usingcheckout", "off"}, {"ipShippingFee", "2"}});
  logic.init(d, item, QString());
  logic.FillForm();
  // Taken after the fill, since the fill may change the dictionary itself: the list at the end has
  // a buyerPaysShippingFixed entry that was not in the input.
  const QStringList before = entries(*d);
  const CEbayCheckoutStruct record = logic.checkout();

  EbayCheckoutDialogState dialog = logic.checkoutDialogState();
  dialog.chkUseCheckout = true;
  dialog.ipShippingFee = QStringLiteral("1234.5");
  // Two faults are planted: this text is no number, and the blank tax rate below goes with a state
  // that needs one. The other amounts are valid and must still be reformatted.
  dialog.ipShippingXFee = QStringLiteral("x");
  dialog.insuranceOption = 1;
  dialog.insuranceFee = QStringLiteral("3");
  dialog.taxState = 5;
  dialog.taxStateCode = QStringLiteral("CA");
  dialog.ipTax = QString();
  bool valid = true;
  RecordingNotifier notes;
  logic.BatchReadEBayCheckoutExternal(valid, &notes, dialog);
  EXPECT_FALSE(valid);
  EXPECT_EQ(notes.invalid(),
            (QStringList{"invalid ipShippingXFee - Payment Details shipping extra fee amount is not a valid number",
                         "invalid ipTax - Payment Details tax fee amount is not a valid number"}));
  EXPECT_EQ(dialog.ipShippingFee, QStringLiteral("1,234.50"));
  EXPECT_EQ(dialog.insuranceFee, QStringLiteral("3.00"));
  // The two true entries match the two reports, for the extra shipping fee and the tax. The valid
  // insurance fee between them stays unmarked.
  EXPECT_EQ(dialog.red, (std::array<bool, 5>{false, true, false, true, false}));
  EXPECT_EQ(entries(*d), before);
  EXPECT_EQ(logic.checkout().sIpShippingFee, record.sIpShippingFee);
  EXPECT_FALSE(logic.checkout().bUseCheckout);

  // OK on a valid dialog: the record takes its values, the captions turn black,
  // and the next read writes them.
  dialog.ipShippingXFee = QStringLiteral("1");
  dialog.ipTax = QStringLiteral("8");
  // Has to come before the next read, which works from the record and not from the dialog. Until
  // this call the record still has checkout off.
  logic.takeCheckoutDialog(dialog);
  EXPECT_EQ(logic.form().checkoutRed, (std::array<bool, 5>{}));
  // The failed check left the flag false, so it is set again before the second read.
  valid = true;
  logic.BatchReadEBayCheckout(valid, nullptr);
  EXPECT_TRUE(valid);
  // The checkout keys now follow buyerPaysShippingFixed although they were stored first, because
  // the read removes them and writes them anew. The shown "1,234.50" and "3.00" return to "1234.5"
  // and "3".
  EXPECT_EQ(entries(*d), (QStringList{"buyerPaysShippingFixed=on", "usingcheckout=on", "ipTaxState=CA", "insuranceoption=1",
                                      "ipShippingFee=1234.5",
                                      "ipShippingXFee=1", "insurancefee=3", "ipTax=8", "add_payment_instr=on"}));
}

}  // namespace
