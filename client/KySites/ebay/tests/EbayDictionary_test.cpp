// Golden tables of the eBay site dictionary: a stored dictionary is filled into
// the panel's form and read back by the listing, multi-edit or profile reader; the
// dictionary after the fill and after the read is compared entry by entry, in
// order, and so are the reports.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "EbaySiteLogic.h"
#include "EbayTestSupport.h"

using namespace ky;
using namespace ky::test;

namespace {

// Selects the facts given to init, and through them the rules the read applies.
enum class Mode { Single, Multi, Profile };

// One golden row. The stored entries are filled into the form, optionally edited, and read back
// into the same dictionary, which is compared after both steps.
struct GoldenCase {
  const char* name;
  Mode mode;
  Pairs in;
  Pairs afterFill;  // {} when only the read is compared
  Pairs afterRead;
  // Stated separately from the reports, though in this table it is false exactly where a report is
  // expected. Keep the two in step when adding a row.
  bool valid;
  QStringList invalid;  // the invalid reports, in order
  // Empty in the rows that need no user action, and the test then skips it.
  std::function<void(EbaySiteLogic&)> edit = {};  // what the user changes between fill and read
};

// A profile belongs to no item and gets no facts at all, while a listing and a multi-edit differ
// only in the multiEdit flag.
std::optional<EbayItemFacts> facts(Mode mode) {
  if (mode == Mode::Profile) return std::nullopt;
  EbayItemFacts f;
  f.multiEdit = mode == Mode::Multi;
  // The gallery cases depend on these names: "b.jpg" is one of the item's pictures and is
  // accepted, while "gone.jpg" is not and gets reported.
  f.pictures = QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
  return f;
}

// The reports of a listing whose place is unusable, in the order the read makes them. A blank
// city, zip "61" and countryid "228" give all three, whereas zip "39" and countryid "225" are
// accepted in other rows. Must stay above kCases, which copies it while being initialised: objects
// of one file are initialised in the order of their definition.
const QStringList kNoLocation{QStringLiteral("invalid location ItemLocation_Frame City/State not set"),
                              QStringLiteral("invalid zip ItemLocation_Frame Region not set"),
                              QStringLiteral("invalid countryid ItemLocation_Frame Country not set")};

// For listings that store neither a destination nor a place. The destination is reported first, so
// its line goes in front of the other three.
QStringList noDestinationAndLocation() {
  return QStringList{QStringLiteral(
             "invalid shippingInternationally ShipmentDestinations_Frame Shipping destination not set")} +
         kNoLocation;
}

// Holds no state, since each test builds its own services, logic and dictionary.
class EbayDictionaryGolden : public ::testing::TestWithParam<GoldenCase> {};

// Runs one row through the full cycle of init, fill, edit and read. The order matters: the fill
// loads the form from the dictionary, the edit changes the form only after that, and the read
// writes the form back.
TEST_P(EbayDictionaryGolden, FillThenReadGivesTheExpectedEntriesInOrder) {
  const GoldenCase& c = GetParam();
  EbayTestServices services;
  // Passed on by std::ref below, so the logic refers to this object and does not own a copy. Being
  // declared before the logic, it is destroyed after it.
  EbayTestLabels labels;
  EbaySiteLogic logic(services);
  logic.setLabelResolver(std::ref(labels));
  auto d = dictOf(c.in);
  logic.init(d, facts(c.mode), QStringLiteral("pa"));
  logic.FillForm();
  // An empty list means "not compared", so a row cannot use it to demand an empty dictionary after
  // the fill.
  if (c.afterFill.size() > 0) {
    EXPECT_EQ(entries(*d), entries(c.afterFill)) << "after the fill";
  }
  if (c.edit) c.edit(logic);
  // Starts true, so a false at the end can only come from the read.
  bool valid = true;
  RecordingNotifier notes;
  logic.ReadForm(valid, &notes);
  // The order tells which keys were rewritten. In the complete listing giftIconorig is stored
  // before ebay_st_duration but is expected after subtitletext, so it was removed and added again,
  // while the duration kept its place.
  EXPECT_EQ(entries(*d), entries(c.afterRead)) << "after the read";
  EXPECT_EQ(valid, c.valid);
  // Compared as a whole list, so a missing, extra or reordered report fails the case.
  EXPECT_EQ(notes.invalid(), c.invalid);
}

// Several rows show a rule by contrast. A listing drops "asia" and "europe" under "worldwide" but
// keeps its regions under "siteplusregions". It also drops binprice, which a profile keeps.
// Missing duration and category become "1" and "0", yet an unknown "14" or "42" stays as stored. A
// multi-edit with only a country is valid and reports no missing city or region, although a
// listing would; there the relist value "x" becomes "true" and the counter "12" becomes "1".
const GoldenCase kCases[] = {
    {"OnlyTheSeeDescriptionFlagEndsWithExactlyTheFixedBuyerPaysFlag",
     Mode::Single,
     {{"shippingSeeDescription", "on"}},
     {{"buyerPaysShippingFixed", "on"}},
     {{"buyerPaysShippingFixed", "on"},
      {"giftIconorig", "0"},
      {"ebay_st_duration", "1"},
      {"ebay_st_category", "0"},
      {"usingcheckout", "off"},
      {"add_payment_instr", "on"}},
     false,
     noDestinationAndLocation()},
    {"BothPaymentKeysOnKeepOnlyTheSellerPaying",
     Mode::Single,
     {{"buyerPaysShippingActual", "on"}, {"sellerPaysShipping", "on"}, {"buyerPaysShippingFixed", "on"}},
     {{"sellerPaysShipping", "on"}},
     {{"sellerPaysShipping", "on"},
      {"giftIconorig", "0"},
      {"ebay_st_duration", "1"},
      {"ebay_st_category", "0"},
      {"usingcheckout", "off"},
      {"add_payment_instr", "on"}},
     false,
     noDestinationAndLocation()},
    {"AFlagStoredAsOnInCapitalsIsOffAndLeftAsStored",
     Mode::Single,
     {{"bold", "On"}, {"asia", "true"}},
     {{"bold", "On"}, {"asia", "true"}, {"buyerPaysShippingFixed", "on"}},
     {{"bold", "On"},
      {"asia", "true"},
      {"buyerPaysShippingFixed", "on"},
      {"giftIconorig", "0"},
      {"ebay_st_duration", "1"},
      {"ebay_st_category", "0"},
      {"usingcheckout", "off"},
      {"add_payment_instr", "on"}},
     false,
     noDestinationAndLocation()},
    {"ACompleteListingIsValidAndNormalised",
     Mode::Single,
     {{"sellerPaysShipping", "on"},
      {"buyerPaysShippingFixed", "on"},
      {"shippingInternationally", " worldwide "},
      {"asia", "on"},
      {"europe", "on"},
      {"location", " Austin, TX "},
      {"zip", "3"},
      {"countryid", "1"},
      {"gallery", "1"},
      {"galleryurl", "b.jpg"},
      {"bold", "on"},
      {"giftIconorig", "32"},
      {"GiftExpressShipping", "1"},
      {"auto_resubmit", "true"},
      {"auto_resubmit_counter", "3"},
      {"ebay_st_duration", "GTC"},
      {"ebay_st_category", "3"},
      {"binprice", "5"},
      {"subtitletext", " Sub "},
      {"usingcheckout", "on"},
      {"ipShippingFee", "1234.5"},
      {"insuranceoption", "3"},
      {"ipTaxState", "none"},
      {"add_payment_instr", "off"},
      {"ipReturnPolicy", "No returns"}},
     {},
     {{"sellerPaysShipping", "on"},
      {"shippingInternationally", "worldwide"},
      {"location", "Austin, TX"},
      {"zip", "3"},
      {"countryid", "1"},
      {"gallery", "1"},
      {"galleryurl", "b.jpg"},
      {"bold", "on"},
      {"ebay_st_duration", "GTC"},
      {"ebay_st_category", "3"},
      {"subtitletext", "Sub"},
      {"giftIconorig", "32"},
      {"GiftExpressShipping", "1"},
      {"auto_resubmit", "true"},
      {"auto_resubmit_counter", "3"},
      {"usingcheckout", "on"},
      {"ipTaxState", "none"},
      {"insuranceoption", "3"},
      {"ipShippingFee", "1234.5"},
      {"insurancefee", "0"},
      {"ipTax", "0"},
      {"ipReturnPolicy", "No returns"},
      {"add_payment_instr", "off"}},
     true,
     {}},
    {"RegionsStayOnlyWithTheRegionsDestinationAndDoNotListRegionallyIsZero",
     Mode::Single,
     {{"shippingInternationally", "siteplusregions"},
      {"asia", "on"},
      {"caribbean", "on"},
      {"location", "Reno"},
      {"zip", "0"},
      {"countryid", "225"},
      {"usingcheckout", "off"},
      {"ipTax", "7"}},
     {},
     {{"shippingInternationally", "siteplusregions"},
      {"asia", "on"},
      {"caribbean", "on"},
      {"location", "Reno"},
      {"zip", "0"},
      {"countryid", "225"},
      {"buyerPaysShippingFixed", "on"},
      {"gallery", "0"},
      {"giftIconorig", "0"},
      {"ebay_st_duration", "1"},
      {"ebay_st_category", "0"},
      {"usingcheckout", "off"},
      {"add_payment_instr", "on"}},
     true,
     {},
     [](EbaySiteLogic& l) {
       // Nothing is stored for the gallery, and rows that leave it alone expect no gallery key.
       // Choosing Yes and then No makes it a choice of the user, which is written as "0".
       l.chooseGallery(EbayGallery::Yes);
       l.chooseGallery(EbayGallery::No);
     }},
    {"AStoredDurationAndCategoryThatNameNoEntryKeepTheirValues",
     Mode::Single,
     {{"ebay_st_duration", "14"}, {"ebay_st_category", "42"}, {"location", "X"}, {"zip", "39"}, {"countryid", "2"},
      {"shippingInternationally", "siteonly"}},
     {},
     {{"ebay_st_duration", "14"},
      {"ebay_st_category", "42"},
      {"location", "X"},
      {"zip", "39"},
      {"countryid", "2"},
      {"shippingInternationally", "siteonly"},
      {"buyerPaysShippingFixed", "on"},
      {"giftIconorig", "0"},
      {"usingcheckout", "off"},
      {"add_payment_instr", "on"}},
     true,
     {}},
    {"AnUnknownRegionOrCountryIsNotSetAndTheStoredValuesStay",
     Mode::Single,
     {{"shippingInternationally", "willnotship"}, {"location", "   "}, {"zip", "61"}, {"countryid", "228"}},
     {},
     {{"shippingInternationally", "willnotship"},
      {"location", "   "},
      {"zip", "61"},
      {"countryid", "228"},
      {"buyerPaysShippingFixed", "on"},
      {"giftIconorig", "0"},
      {"ebay_st_duration", "1"},
      {"ebay_st_category", "0"},
      {"usingcheckout", "off"},
      {"add_payment_instr", "on"}},
     false,
     kNoLocation},
    {"AGalleryPictureNeitherOfTheItemNorOfTheLibraryIsNotSetAndKept",
     Mode::Single,
     {{"shippingInternationally", "siteonly"}, {"location", "X"}, {"zip", "1"}, {"countryid", "1"},
      {"gallery", "2"}, {"galleryurl", "gone.jpg"}},
     {},
     {{"shippingInternationally", "siteonly"}, {"location", "X"}, {"zip", "1"}, {"countryid", "1"},
      {"gallery", "2"}, {"galleryurl", "gone.jpg"}, {"buyerPaysShippingFixed", "on"}, {"giftIconorig", "0"},
      {"ebay_st_duration", "1"}, {"ebay_st_category", "0"}, {"usingcheckout", "off"}, {"add_payment_instr", "on"}},
     false,
     {QStringLiteral("invalid galleryurl Frame1 Gallery image not set")}},
    {"AMultiEditReadWithOnlyACountryGivesExactlyTheCountryId",
     Mode::Multi,
     {{"countryid", "2"}, {"bold", "on"}, {"gallery", "1"}, {"sellerPaysShipping", "on"}},
     {},
     {{"countryid", "2"}},
     true,
     {}},
    {"AMultiEditReadKeepsOnlyLocationRelistAndStoreKeys",
     Mode::Multi,
     {{"location", " Here "}, {"zip", "60"}, {"auto_resubmit", "x"}, {"auto_resubmit_counter", "12"},
      {"ebay_st_duration", "3"}, {"ebay_st_category", "2"}, {"usingcheckout", "on"}, {"private", "on"}},
     {},
     {{"location", "Here"}, {"zip", "60"}, {"auto_resubmit", "true"}, {"auto_resubmit_counter", "1"},
      {"ebay_st_duration", "3"}, {"ebay_st_category", "2"}},
     true,
     {}},
    {"AMultiEditKeepsAStoredDurationThatNamesNoEntry",
     Mode::Multi,
     {{"ebay_st_duration", "30"}, {"bold", "on"}},
     {},
     {{"ebay_st_duration", "30"}},
     true,
     {}},
    {"AProfileFromTheSiteDefaultsTakesTheFirstDurationAndTheNoneCategory",
     Mode::Profile,
     {{"shippingInternationally", "siteonly"}, {"gallery", "0"}},
     {{"shippingInternationally", "siteonly"}, {"gallery", "0"}, {"buyerPaysShippingFixed", "on"}},
     {{"shippingInternationally", "siteonly"},
      {"gallery", "0"},
      {"buyerPaysShippingFixed", "on"},
      {"giftIconorig", "0"},
      {"ebay_st_duration", "1"},
      {"ebay_st_category", "0"},
      {"usingcheckout", "off"},
      {"add_payment_instr", "on"}},
     true,
     {}},
    {"AProfileDropsAnEmptyLocationKeepsBinpriceAndItsCheckoutKeysWhenCheckoutIsOff",
     Mode::Profile,
     {{"location", "Old"}, {"countryid", "3"}, {"binprice", "9"}, {"auto_resubmit", "true"},
      {"auto_resubmit_counter", "2"}, {"usingcheckout", "off"}, {"ipTax", "7.25"}, {"gallery", "1"},
      {"galleryurl", "gone.jpg"}, {"giftIconorig", "32"}, {"GiftWrapper", "1"}},
     {},
     {{"binprice", "9"}, {"ipTax", "7.25"}, {"gallery", "1"}, {"galleryurl", "lib.jpg"},
      {"buyerPaysShippingFixed", "on"}, {"giftIconorig", "32"}, {"GiftWrapper", "1"}, {"ebay_st_duration", "1"},
      {"ebay_st_category", "0"}, {"usingcheckout", "off"}, {"add_payment_instr", "on"}},
     true,
     {},
     [](EbaySiteLogic& l) {
       // A blank city in a profile removes the stored "Old" without a report, unlike a listing,
       // which keeps its stored blanks and reports them.
       l.setCityState(QStringLiteral("  "));
       // No country selected: the stored countryid "3" is expected to disappear, again with no
       // report.
       l.selectCountry(-1);
       // Switching relisting off must remove the counter "2" together with auto_resubmit, as
       // neither is in the expected entries.
       l.setCheck(EbayControl::AutoRelist, 0);
       // The stored "gone.jpg" matches no known picture, so the expected galleryurl is the one
       // added here, and gallery stays "1".
       l.addGalleryPictures({QStringLiteral("lib.jpg")}, false);  // a profile has no pictures of its own
     }},
};

// Uses the row's name as the test name, so a failure points to its row. The names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EbayDictionaryGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
