// The fixed lists of the eBay panel: regions, countries, tax states, relist
// counts, and the store durations and categories made from the site record and
// the seller's preference.
#include <gtest/gtest.h>

#include <QSet>

#include "EbayCountryTable.h"
#include "EbayFixedLists.h"
#include "EbayRegionTable.h"
#include "EbayTestSupport.h"

using namespace ky;

namespace {

// Joins the caption and number of each entry, in list order, so that one comparison covers texts,
// values and order together. An entry "None" with the number 0 becomes "None (0)".
QStringList shown(const EbayChoiceList& list) {
  QStringList out;
  for (const auto& e : list.entries()) out << e.text + QStringLiteral(" (") + QString::number(e.data) + QLatin1Char(')');
  return out;
}

TEST(EbayRegionTable, HoldsThePromptNotListedAndSixtyRegionsNumberedOnceEach) {
  // An ASSERT, because the loops below index up to position 61: a shorter table must end the test
  // here. The 62 entries are the two leading ones plus sixty regions.
  ASSERT_EQ(EbayRegionTable::count(), 62);
  struct Row {
    int position;
    const char* text;
    int number;
  };
  // Position and number are different things: "AZ-Phoenix" stands at position 2 but carries the
  // number 39.
  const Row rows[] = {{0, "Choose the region nearest to you", -1},
                      {1, "Do not list regionally", 0},
                      {2, "AZ-Phoenix", 39},
                      {3, "CA-Los Angeles", 1},
                      {9, "CA-San Jose", 60},
                      {20, "ID-Billings-Boise", 5},
                      {35, "NM-Albuquerque-Santa Fe", 55},
                      {50, "SD-Bismarck-Pierre", 6},
                      {61, "WI-Milwaukee", 30}};
  for (const Row& r : rows) {
    EXPECT_STREQ(EbayRegionTable::at(r.position).text, r.text) << r.position;
    EXPECT_EQ(EbayRegionTable::at(r.position).number, r.number) << r.position;
    // The way back from number to position. The prompt's own number is -1 and gives position 0,
    // whereas a result of -1 means that no entry has the number.
    EXPECT_EQ(EbayRegionTable::positionOfNumber(r.number), r.position) << r.number;
  }
  // The regions after the two first entries: numbers 1 to 60 once each, sorted by text.
  QSet<int> numbers;
  // The order check starts at the second region, since the two leading entries are outside the
  // sorting: "Do not list regionally" would not sort before "AZ-Phoenix". The strict comparison
  // also rules out two equal neighbouring texts.
  for (int i = 2; i < 62; ++i) {
    numbers.insert(EbayRegionTable::at(i).number);
    if (i > 2) {
      EXPECT_LT(QString::fromLatin1(EbayRegionTable::at(i - 1).text), QString::fromLatin1(EbayRegionTable::at(i).text));
    }
  }
  // Sixty inserts leave sixty members only when no number repeats.
  EXPECT_EQ(numbers.size(), 60);
  for (int n = 1; n <= 60; ++n) EXPECT_TRUE(numbers.contains(n)) << n;
  EXPECT_EQ(EbayRegionTable::positionOfNumber(61), -1);
}

TEST(EbayCountryTable, HoldsTheCountriesByIdWithTheThreeLateOnesLast) {
  ASSERT_EQ(EbayCountryTable::count(), 227);
  const std::pair<int, const char*> byId[] = {{1, "United States"},
                                              {2, "Canada"},
                                              {3, "United Kingdom"},
                                              {4, "Afghanistan"},
                                              {52, "Cote d Ivoire (Ivory Coast)"},
                                              {68, "Falkland Islands (Islas Makvinas)"},
                                              {108, "Kenya Coast Republic"},
                                              {224, "Zimbabwe"},
                                              {225, "APO/FPO"},
                                              {226, "Micronesia"},
                                              {227, "Reunion"}};
  // Ids count from 1 and positions from 0, so id 224, "Zimbabwe", is read at position 223.
  for (const auto& [id, name] : byId) EXPECT_STREQ(EbayCountryTable::nameAt(id - 1), name) << id;
  // Compares neighbours from position 3 (id 4) to position 223 (id 224). The three countries in
  // front and the three at the end do not follow the alphabet and are left out.
  for (int i = 4; i < 224; ++i)
    EXPECT_LT(QString::fromLatin1(EbayCountryTable::nameAt(i - 1)), QString::fromLatin1(EbayCountryTable::nameAt(i)))
        << i;
}

TEST(EbayFixedLists, TaxStatesRelistCountsAndShippingPaymentAreFixed) {
  const Dictionary& states = EbayFixedLists::taxStates();
  ASSERT_EQ(states.Count(), 52);
  EXPECT_EQ(states.keyAt(0), QStringLiteral("No Sales Tax"));
  EXPECT_EQ(states.valueAt(0).toString(), QStringLiteral("none"));
  EXPECT_EQ(states.keyAt(51), QStringLiteral("Wyoming"));
  EXPECT_EQ(states.item(QStringLiteral("Dist Columbia")).toString(), QStringLiteral("DC"));
  EXPECT_EQ(states.item(QStringLiteral("Mississppi")).toString(), QStringLiteral("MS"));
  QSet<QString> codes;
  // Starts at 1 because the entry at 0 holds "none", which is no state code. The remaining 51
  // entries must give 51 different codes.
  for (int i = 1; i < states.Count(); ++i) codes.insert(states.valueAt(i).toString());
  EXPECT_EQ(codes.size(), 51);

  ASSERT_EQ(EbayFixedLists::relistCounts().size(), 10);
  EXPECT_EQ(EbayFixedLists::relistCounts().first(), QStringLiteral("1"));
  EXPECT_EQ(EbayFixedLists::relistCounts().last(), QStringLiteral("10"));
  EXPECT_EQ(EbayFixedLists::shipmentTexts(),
            (QStringList{QStringLiteral("Buyer pays shipping"), QStringLiteral("Seller pays shipping")}));
}

// The name becomes part of the generated test name, so it must be unique and made of characters
// that GoogleTest accepts there.
struct CategoryCase {
  const char* name;
  const char* preference;
  QStringList entries;
};

class EbayStoreCategories : public ::testing::TestWithParam<CategoryCase> {};

// The number shown in a caption is one less than the stored number, because 1 belongs to "Other":
// "9=Lamps" becomes "Category 8 - Lamps (9)". "None" with 0 leads the list, and "Other" closes it
// when present.
TEST_P(EbayStoreCategories, TheListShowsEveryNumberedCategory) {
  EXPECT_EQ(shown(EbayFixedLists::storeCategories(QString::fromUtf8(GetParam().preference))), GetParam().entries);
}

// In the case of broken pairs, "x" is no number, -3 is negative, "2=A=B" has a second equals sign
// and "4" has none, so "3=Toys" alone survives.
const CategoryCase kCategoryCases[] = {
    {"OtherIsListedLast", "1=Other;2=Books;3=Toys;",
     {"None (0)", "Category 1 - Books (2)", "Category 2 - Toys (3)", "Other (1)"}},
    {"TheLastPairCountsWithoutAFinalSeparator", "1=Other;2=Books;3=Toys",
     {"None (0)", "Category 1 - Books (2)", "Category 2 - Toys (3)", "Other (1)"}},
    {"SparseNumbersKeepEveryCategoryInNumberOrder", "9=Lamps;2=Books;40=Toys",
     {"None (0)", "Category 1 - Books (2)", "Category 8 - Lamps (9)", "Category 39 - Toys (40)"}},
    {"ASinglePairIsKept", "5=Coins", {"None (0)", "Category 4 - Coins (5)"}},
    {"ANameThatIsItsOwnCaptionIsShownOnce", "2=Category 1", {"None (0)", "Category 1 (2)"}},
    {"ALaterPairWithTheSameNumberWins", "2=Old; 2 = New ", {"None (0)", "Category 1 - New (2)"}},
    {"CategoryOneOtherThanOtherIsNotShown", "1=Misc;2=Books", {"None (0)", "Category 1 - Books (2)"}},
    {"BrokenPairsAreLeftOut", "x=Bad;-3=Neg;2=A=B;4;3=Toys",
     {"None (0)", "Category 2 - Toys (3)"}},
    {"ABlankPreferenceGivesNoneOnly", "   ", {"None (0)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EbayStoreCategories, ::testing::ValuesIn(kCategoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty text gets a caption made from the number, as "3" becomes "3 days", while a text in the
// record is shown as it stands. GTC is carried as -1, and the key "week" is dropped because it is
// neither GTC nor a number.
TEST(EbayFixedLists, StoreDurationsComeFromTheSiteRecordInItsOrder) {
  Dictionary d;
  d.Add(QStringLiteral("1"), QString());
  d.Add(QStringLiteral("3"), QString());
  d.Add(QStringLiteral("GTC"), QStringLiteral("Good 'Til Cancelled"));
  d.Add(QStringLiteral("week"), QStringLiteral("not a number"));
  d.Add(QStringLiteral("30"), QStringLiteral("A month"));
  EXPECT_EQ(shown(EbayFixedLists::storeDurations(&d)),
            (QStringList{"1 day (1)", "3 days (3)", "Good 'Til Cancelled (-1)", "A month (30)"}));
  Dictionary gtcOnly;
  gtcOnly.Add(QStringLiteral("GTC"), QString());
  EXPECT_EQ(shown(EbayFixedLists::storeDurations(&gtcOnly)), QStringList{"-1 days (-1)"});
  // A missing record gives an empty list, so callers may pass null.
  EXPECT_EQ(EbayFixedLists::storeDurations(nullptr).count(), 0);
  // The reverse step, from an entry's number to the stored key: -1 turns back into GTC, other
  // numbers into their digits.
  EXPECT_EQ(EbayFixedLists::durationValue(-1), QStringLiteral("GTC"));
  EXPECT_EQ(EbayFixedLists::durationValue(7), QStringLiteral("7"));
}

}  // namespace
