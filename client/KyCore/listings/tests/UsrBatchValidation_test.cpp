/*
 * Tests how a batch item is validated, from one stored value up to the whole item, for several
 * auction sites and the storefront. The fixture starts the application over a temporary root and
 * hands out items that are valid for a site, with a callback that appends each refusal to one
 * shared list. The table tests change such an item, run Validate and compare the result, the
 * recorded list and the validity record's message with the row's expectation. The remaining tests
 * follow paths a table row can't show: preferences, picture limits, the plug-in host, setting a
 * field through its handler, and reading an item back from XML.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>

#include "AppTestEnv.h"
#include "BatchTestSites.h"
#include "TestRoot.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"

using namespace ky;

namespace {

// Rounds to the nearest stored unit instead of truncating, because a price such as 2000.01 has no
// exact double and its scaled product may fall just under the whole number.
Money money(double d) { return Money{qRound64(d * Money::kScale)}; }

// The validity record's message of these failures, in order.
QString messageOf(const QStringList& failures) {
  // Every failure brings its own line break and indent, the first one included, so a single
  // failure "X" gives "\r\n    X". No failures give an empty string, which is what a passing
  // item's message is compared with.
  QString m;
  for (const QString& f : failures) m += QStringLiteral("\r\n    ") + f;
  return m;
}

// One row of a validation table: a valid item for the site, one change to it, and what must be
// reported afterwards. An empty failure list means that Validate must return true. The change is a
// std::function because some rows capture a local string, which a plain function pointer could not
// do.
struct Case {
  const char* name;
  const char* site;
  std::function<void(CUsrBatchItem&)> change;
  QStringList failures;  // "<field key>: <message>", in the order reported
};

// Fixture for all tests here. The root and the fake host are members, so they exist before SetUp
// starts the application and are destroyed only after TearDown has cleaned it up. GoogleTest
// builds a new fixture for each test, so the recorded reports start out empty.
class BatchValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against an
    // application that did not start.
    ASSERT_TRUE(test::startBatchTestApp(root.path()));
  }
  void TearDown() override { KyGlobals::KyAppCleanup(); }
  // Goes through the running application, so it can be used only between SetUp and TearDown.
  static CUsrPrefs& prefs() { return *KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs); }
  // The item, recording what it reports.
  std::shared_ptr<CUsrBatchItem> item(const QString& site) {
    auto i = test::validBatchItem(site);
    // The callback writes into the fixture's list, so every item made in one test shares it. A
    // test that compares the list again after an earlier failure has to clear it first. The entry
    // has the form "<key>: <message>", the same as the tables use.
    i->setOnFieldInvalid([this](IDatField* f, const QString& m) { reported << f->key() + QStringLiteral(": ") + m; });
    return i;
  }

  // A whole-item check of a valid item with the case's change: exactly the case's
  // failures are reported, in order, and make up the validity record's message.
  void check(const Case& c) {
    // Adds the row's name to each failure message, since all rows share the expectations below.
    SCOPED_TRACE(c.name);
    reported.clear();
    const auto i = item(QString::fromLatin1(c.site));
    // The rows change fields with SetRawValue, which stores a value without running the field's
    // handler. If it reported as well, a refusal would be in the list twice, once from the change
    // and once from Validate.
    c.change(*i);
    const bool ok = i->Validate();
    QStringList messages;
    // Cuts off the field key: "Title: Title must be set" becomes "Title must be set". Section 1
    // runs from the first separator to the end, so a message that contains ": " itself would stay
    // whole.
    for (const QString& f : c.failures) messages << f.section(QStringLiteral(": "), 1);
    EXPECT_EQ(ok, c.failures.isEmpty());
    // The lists are joined into one string each, so order and number of the reports count as well
    // as their text, and a mismatch prints both in readable form.
    EXPECT_EQ(reported.join(QLatin1Char('|')).toStdString(), c.failures.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(i->ItemValidity().Message.toStdString(), messageOf(messages).toStdString());
  }

  test::TestRoot root;
  test::FakeValidationHost host;
  QStringList reported;
};

// Secures the starting point of the other tests: if the unchanged item of a site failed already, a
// row could not attribute a report to its own change. The list is not cleared between the sites,
// so the check after the loop covers all five.
TEST_F(BatchValidation, EveryValidItemOfTheTestSitesPasses) {
  for (const char* site : {"ebay", "ebaymotors", "yahoo", "amazon", "ky_sf"}) {
    const auto i = item(QString::fromLatin1(site));
    EXPECT_TRUE(i->Validate()) << site << qPrintable(i->ItemValidity().Message);
    // Validate returns the result of this run, while isValid answers from the state the run left
    // in the item. Both have to agree here.
    EXPECT_TRUE(i->isValid()) << site;
  }
  EXPECT_TRUE(reported.isEmpty()) << qPrintable(reported.join(QLatin1Char('\n')));
}

// The checks of one field at a time: a whole-item validation with one stored value
// changed gives exactly the handler's message on that field.
TEST_F(BatchValidation, EachFieldHandlerRefusesWithItsMessage) {
  // Exactly the eBay title limit. The rows below use it as it is, which passes, and with one more
  // character, 56, which is refused.
  const QString len55 = QString(55, QLatin1Char('t'));
  // Boundary values come in pairs where a limit exists, such as a description of 65535 characters
  // that passes and one of 65536 that does not. Rows for different sites with the same change show
  // that the rule belongs to the site: a duration of 0 is refused on eBay and accepted for the
  // storefront.
  const Case cases[] = {
      {"blank title", "ebay", [](CUsrBatchItem& i) { i.title()->SetRawValue(QStringLiteral("   ")); },
       {"Title: Title must be set"}},
      {"title at the limit", "ebay", [&](CUsrBatchItem& i) { i.title()->SetRawValue(len55); }, {}},
      {"title over the limit", "ebay", [&](CUsrBatchItem& i) { i.title()->SetRawValue(len55 + QLatin1Char('x')); },
       {"Title: Title too long. Maximum length is 55"}},
      {"empty body", "ebay", [](CUsrBatchItem& i) { i.desc()->SetRawValue(QStringLiteral("<BODY></BODY>")); },
       {"Desc: Description must be set"}},
      {"description at 65535", "ebay", [](CUsrBatchItem& i) { i.desc()->SetRawValue(QString(65535, QLatin1Char('d'))); }, {}},
      {"description at 65536", "ebay", [](CUsrBatchItem& i) { i.desc()->SetRawValue(QString(65536, QLatin1Char('d'))); },
       {"Desc: Description is too long"}},
      {"no site", "ebay", [](CUsrBatchItem& i) { i.site()->SetRawValue(QString()); }, {"Site: Site must be set"}},
      {"unknown site", "ebay", [](CUsrBatchItem& i) { i.site()->SetRawValue(QStringLiteral("auctionland")); },
       {"Site: Invalid site 'auctionland'"}},
      {"no duration", "ebay", [](CUsrBatchItem& i) { i.Duration()->SetRawValue(0); }, {"Duration: Duration must be set"}},
      {"storefront without duration", "ky_sf", [](CUsrBatchItem& i) { i.Duration()->SetRawValue(0); }, {}},
      {"no quantity", "ebay", [](CUsrBatchItem& i) { i.qty()->SetRawValue(0); }, {"Qty: Quantity must be > 0"}},
      {"negative store quantity", "ky_sf", [](CUsrBatchItem& i) { i.qty()->SetRawValue(-1); },
       {"Qty: Quantity must be >= 0"}},
      {"negative quantity available", "ky_sf", [](CUsrBatchItem& i) { i.QtyAvail()->SetRawValue(-1); },
       {"QtyAvail: Quantity available must be >= 0"}},
      // Amounts below 0 are refused by the amount field itself, before any handler.
      {"negative reserve", "ebay", [](CUsrBatchItem& i) { i.Reserve()->SetRawValue(money(-1)); },
       {"Reserve: Reserve must be a positive number"}},
      {"carrier 1 missing", "ebay", [](CUsrBatchItem& i) { i.shipping_1_carrier()->SetRawValue(QString()); },
       {"shipping_1_carrier: Shipping carrier 1 must be set"}},
      {"carrier 2 missing", "ebay",
       [](CUsrBatchItem& i) { i.shipping_option_2()->SetRawValue(true); },
       {"shipping_2_carrier: Shipping carrier 2 must be set"}},
      {"custom carrier missing", "ebay", [](CUsrBatchItem& i) { i.custom_shipping()->SetRawValue(true); },
       {"custom_shipping_carrier: Custom shipping carrier must be set"}},
      {"custom carrier 2 missing", "ebay", [](CUsrBatchItem& i) { i.custom_shipping1()->SetRawValue(true); },
       {"custom_shipping_carrier_1: Custom shipping carrier 2 must be set"}},
      {"notification without shipping", "ebay",
       [](CUsrBatchItem& i) {
         // With option 1 off the valid item has no shipping option left, and the notification
         // makes one necessary. The report comes under the key wb_auto_send.
         i.shipping_option_1()->SetRawValue(false);
         i.WinningBidderNotification()->SetRawValue(true);
       },
       {"wb_auto_send: At least one shipping option must be set"}},
      {"checkout without shipping", "yahoo",
       [](CUsrBatchItem& i) {
         // The checkout switch leads to the same requirement as the notification in the row
         // before, and to the same key and message.
         i.shipping_option_1()->SetRawValue(false);
         i.UseKyCheckout()->SetRawValue(true);
       },
       {"wb_auto_send: At least one shipping option must be set"}},
      {"storefront without shipping", "ky_sf", [](CUsrBatchItem& i) { i.shipping_option_1()->SetRawValue(false); },
       {"wb_auto_send: At least one shipping option must be set"}},
      {"no shipping while editing many", "ky_sf",
       [](CUsrBatchItem& i) {
         // The same change as in the row before, which is refused. Only the multi-edit flag
         // differs, so the row shows that this flag suspends the shipping requirement.
         i.shipping_option_1()->SetRawValue(false);
         i.setMultiEdit(true);
       },
       {}},
      {"auction without start bid", "ebay", [](CUsrBatchItem& i) { i.StartBid()->SetRawValue(Money{}); },
       {"StartBid: Starting Bid must be set"}},
      {"fixed price needs no start bid", "ebay",
       [](CUsrBatchItem& i) {
         // FixedPrice holds text, not a flag: "true" is a fixed price and "store" an eBay store
         // item. With "true" the price that must be set is BuyNowPrice, so a starting bid of 0
         // passes as long as the 5 below is there.
         i.FixedPrice()->SetRawValue(QStringLiteral("true"));
         i.StartBid()->SetRawValue(Money{});
         i.BuyNowPrice()->SetRawValue(money(5));
       },
       {}},
      {"store price missing", "ky_sf", [](CUsrBatchItem& i) { i.StartBid()->SetRawValue(Money{}); },
       {"StartBid: Store Price must be set"}},
      {"fixed price missing", "ebay", [](CUsrBatchItem& i) { i.FixedPrice()->SetRawValue(QStringLiteral("true")); },
       {"BuyNowPrice: Fixed Price must be set"}},
      {"eBay store price missing", "ebay", [](CUsrBatchItem& i) { i.FixedPrice()->SetRawValue(QStringLiteral("store")); },
       {"BuyNowPrice: Store Price must be set"}},
      {"a site without fixed prices checks an auction", "yahoo",
       [](CUsrBatchItem& i) { i.FixedPrice()->SetRawValue(QStringLiteral("true")); }, {}},
      {"immediate payment without buy-now price", "ebay",
       [](CUsrBatchItem& i) { i.AutopayAccepted()->SetRawValue(true); },
       {"BuyNowPrice: For auctions with Immediate Payment you must enter a Buy It Now price"}},
      {"immediate payment above the site's limit", "ebaymotors",
       [](CUsrBatchItem& i) {
         // One cent above the limit of 2000 named in the message. The item also lacks the checkout
         // details that immediate payment asks for, but that is an item-level check and does not
         // run once a field has failed, so one report is expected.
         i.AutopayAccepted()->SetRawValue(true);
         i.BuyNowPrice()->SetRawValue(money(2000.01));
       },
       {"BuyNowPrice: For auctions with Immediate Payment the Buy It Now price cannot be more than $2000"}},
      {"no category", "ebay", [](CUsrBatchItem& i) { i.Category()->SetRawValue(QStringLiteral("0")); },
       {"Category: Category must be set"}},
      {"first category unknown", "ebay", [](CUsrBatchItem& i) { i.Category()->SetRawValue(QStringLiteral("777")); },
       {"Category: First Category is invalid for eBay"}},
      {"second category unknown", "ebay",
       [](CUsrBatchItem& i) { i.Category()->SetRawValue(QStringLiteral("253, 778")); },
       {"Category: Second Category is invalid for eBay"}},
      {"both unknown: the second's message", "ebay",
       [](CUsrBatchItem& i) { i.Category()->SetRawValue(QStringLiteral("777,778")); },
       {"Category: Second Category is invalid for eBay"}},
      {"parts after the second are not read", "ebay",
       [](CUsrBatchItem& i) { i.Category()->SetRawValue(QStringLiteral("253,99,nonsense")); }, {}},
      {"one-category site", "yahoo", [](CUsrBatchItem& i) { i.Category()->SetRawValue(QStringLiteral("t9")); },
       {"Category: Category is invalid for Yahoo!"}},
      {"storefront category unknown", "ky_sf", [](CUsrBatchItem& i) { i.Category()->SetRawValue(QStringLiteral("s9")); },
       {"Category: Category is invalid for My Store"}},
      {"template gone", "ebay", [](CUsrBatchItem& i) { i.TemplateName()->SetRawValue(QStringLiteral("Old Favourite")); },
       {"template_name: Template is no longer available"}},
      {"template marked deleted", "ebay",
       [](CUsrBatchItem& i) { i.TemplateName()->SetRawValue(CUsrBatchItem::kTemplateDeleted); }, {}},
      {"item specifics without their domain", "ebay",
       [](CUsrBatchItem& i) { i.ItemSpecific1()->Dict().setItem(QStringLiteral("38"), QStringLiteral("1\\;Red")); },
       {"ItemSpecific1: Item Specific information is obsolete"}},
      {"plain item specifics instead", "ebay",
       [](CUsrBatchItem& i) { i.ItemSpecific()->Dict().setItem(QStringLiteral("Colour"), QStringLiteral("Red")); }, {}},
      {"item specifics on a site without them", "yahoo",
       [](CUsrBatchItem& i) { i.ItemSpecific1()->Dict().setItem(QStringLiteral("38"), QStringLiteral("1\\;Red")); }, {}},
  };
  // Each row builds its own item, and check uses only non-fatal expectations, so a failing row
  // neither affects nor stops the ones after it.
  for (const Case& c : cases) check(c);
}

// Covers two values of the weight preference. With "all" the plain eBay item already needs a
// weight; with "calc" one is needed only if a shipping option that is switched on uses a
// calculated service.
TEST_F(BatchValidation, AWeightIsNeededWhenThePreferencesAskForIt) {
  prefs().RequiresWeightMode()->SetRawValue(QStringLiteral("all"));
  auto i = item(QStringLiteral("ebay"));
  EXPECT_FALSE(i->Validate());
  EXPECT_EQ(reported, QStringList{QStringLiteral("Weight: Weight must be set")});
  // The weight field takes the same scaled type as the prices, so 1.5 goes through the money
  // helper too.
  i->Weight()->SetRawValue(money(1.5));
  // The passing run below adds nothing, but without this the first weight failure would still be
  // in the list when the "calc" part compares it with a single entry.
  reported.clear();
  EXPECT_TRUE(i->Validate());

  prefs().RequiresWeightMode()->SetRawValue(QStringLiteral("calc"));
  // A new item is necessary, since the previous one now has a weight of 1.5 and would pass under
  // any mode.
  i = item(QStringLiteral("ebay"));
  i->shipping_1_carrier()->SetRawValue(QStringLiteral("USPS Priority (calculated)"));
  EXPECT_FALSE(i->Validate());
  EXPECT_EQ(reported, QStringList{QStringLiteral("Weight: Weight must be set")});
  // The calculated service of an option that is off needs no weight.
  reported.clear();
  // Carrier 1 keeps its calculated service and is only switched off. Option 2 is switched on with
  // a carrier of its own, because an option that is on without one would be refused for that
  // reason, and its service is not a calculated one.
  i->shipping_option_1()->SetRawValue(false);
  i->shipping_option_2()->SetRawValue(true);
  i->shipping_2_carrier()->SetRawValue(QStringLiteral("UPS Ground"));
  EXPECT_TRUE(i->Validate()) << qPrintable(reported.join(QLatin1Char('\n')));
}

// The item-level checks of the site and listing type, each on an item whose fields
// all pass.
TEST_F(BatchValidation, ItemLevelChecksReportOnTheFieldTheyName) {
  // The field named in the report is not necessarily the one a row changed: a buy-now price that
  // conflicts with the quantity is reported on Qty, and one that conflicts with the starting bid
  // on StartBid. Anyone adding a row has to keep all single fields acceptable, or the check it is
  // meant for is not reached.
  const Case cases[] = {
      {"reserve not above start bid", "ebay", [](CUsrBatchItem& i) { i.Reserve()->SetRawValue(money(1)); },
       {"Reserve: Reserve price must be greater than starting bid"}},
      {"Dutch auction with a reserve", "yahoo",
       [](CUsrBatchItem& i) {
         // A quantity above 1 is what makes the listing a Dutch one. The reserve of 5 is above the
         // starting bid of 1, so the rule about reserve and starting bid has no part in this
         // refusal.
         i.qty()->SetRawValue(2);
         i.Reserve()->SetRawValue(money(5));
       },
       {"Reserve: Dutch auctions (quantity > 1) can not have a reserve price"}},
      {"Dutch listing relisted", "yahoo",
       [](CUsrBatchItem& i) {
         i.qty()->SetRawValue(2);
         // Site options are text in a dictionary, and the text differs by option: this one is
         // switched on with "true", the eBay options further down with "on".
         i.SiteSpecific()->Dict().setItem(QStringLiteral("auto_resubmit"), QStringLiteral("true"));
       },
       {"Qty: Dutch listings (quantity > 1) cannot be automatically relisted"}},
      {"storefront without quantities", "ky_sf",
       [](CUsrBatchItem& i) {
         // The storefront's field checks accept 0 both as quantity and as duration, so the item
         // reaches the check that wants at least one of the two quantities. It reports on
         // QtyAvail, although the row changed the other one.
         i.qty()->SetRawValue(0);
         i.Duration()->SetRawValue(0);
       },
       {"QtyAvail: At least one quantity must be set"}},
      {"no launch time", "ebay", [](CUsrBatchItem& i) { i.launch()->SetRawValue(QString()); },
       {"Launch: Launch time not set"}},
      {"immediate payment without checkout details", "ebay",
       [](CUsrBatchItem& i) {
         i.AutopayAccepted()->SetRawValue(true);
         // The price of 20 meets the field rule that immediate payment needs a buy-now price.
         // Without it that rule would fail first and the missing checkout details would not be
         // reported.
         i.BuyNowPrice()->SetRawValue(money(20));
       },
       {"SiteSpecific: For listings with Immediate Payment you must specify eBay payment and shipping details. Click "
        "on \"Payment Instructions & Details\", check \"I am specifying payment details\" and enter relevant "
        "information"}},
      {"immediate payment with checkout details", "ebay",
       [](CUsrBatchItem& i) {
         i.AutopayAccepted()->SetRawValue(true);
         i.BuyNowPrice()->SetRawValue(money(20));
         // The only difference from the row before, so this option alone meets the requirement for
         // payment details.
         i.SiteSpecific()->Dict().setItem(QStringLiteral("usingcheckout"), QStringLiteral("on"));
       },
       {}},
      {"Dutch auction with buy-now price", "ebay",
       [](CUsrBatchItem& i) {
         i.qty()->SetRawValue(2);
         // 20 is well above the starting bid of 1, so only the combination with a quantity of 2
         // can be at fault.
         i.BuyNowPrice()->SetRawValue(money(20));
       },
       {"Qty: Dutch auctions (quantity > 1) can not have a Buy it now price"}},
      {"private Dutch auction", "ebay",
       [](CUsrBatchItem& i) {
         i.qty()->SetRawValue(2);
         i.SiteSpecific()->Dict().setItem(QStringLiteral("private"), QStringLiteral("on"));
       },
       {"Qty: Dutch auctions (quantity > 1) can not be private"}},
      {"cheap Dutch auction", "ebay",
       [](CUsrBatchItem& i) {
         i.qty()->SetRawValue(2);
         // 0.50 counts as a starting bid that is set, so the field check passes, but it is not
         // above the 0.99 that a quantity of 2 calls for.
         i.StartBid()->SetRawValue(money(0.5));
       },
       {"StartBid: Dutch auctions (quantity > 1) must have a starting bid greater than $0.99"}},
      {"Dutch auction of a car", "ebaymotors",
       [](CUsrBatchItem& i) {
         i.qty()->SetRawValue(3);
         // The category decides here: the next row has the same quantity of 3 in the valid item's
         // own category and passes.
         i.Category()->SetRawValue(QStringLiteral("600"));
       },
       {"Qty: Dutch auctions (quantity > 1) are not allowed in this category"}},
      {"Dutch auction of parts", "ebaymotors", [](CUsrBatchItem& i) { i.qty()->SetRawValue(3); }, {}},
      {"eBay buy-now equal to start bid", "ebay", [](CUsrBatchItem& i) { i.BuyNowPrice()->SetRawValue(money(1)); }, {}},
      {"Yahoo buy price equal to start bid", "yahoo", [](CUsrBatchItem& i) { i.BuyNowPrice()->SetRawValue(money(1)); },
       {"StartBid: Buy price must be greater than starting bid"}},
      {"eBay buy-now below start bid", "ebay",
       [](CUsrBatchItem& i) {
         // 4 against 5 is refused, while the earlier eBay row with both at 1 passes. Yahoo refuses
         // equal prices, so the comparison itself depends on the site.
         i.StartBid()->SetRawValue(money(5));
         i.BuyNowPrice()->SetRawValue(money(4));
       },
       {"StartBid: Buy it now must be greater than, or equal to, starting bid"}},
      {"eBay Motors buy-now below reserve", "ebaymotors",
       [](CUsrBatchItem& i) {
         i.Reserve()->SetRawValue(money(8));
         // 4 lies below the reserve of 8. The conflict is reported on Reserve, not on the buy-now
         // price.
         i.BuyNowPrice()->SetRawValue(money(4));
       },
       {"Reserve: Buy it now must be greater than reserve price"}},
      {"Amazon take-it price equal to reserve", "amazon",
       [](CUsrBatchItem& i) {
         i.Reserve()->SetRawValue(money(4));
         // Equal amounts, 4 and 4, are refused: the price has to be above the reserve, not merely
         // reach it.
         i.BuyNowPrice()->SetRawValue(money(4));
       },
       {"Reserve: Take-it price must be greater than reserve price"}},
      {"private fixed price", "ebay",
       [](CUsrBatchItem& i) {
         i.FixedPrice()->SetRawValue(QStringLiteral("true"));
         // A fixed price must be set to pass the field check, so 5 is stored to let the privacy
         // rule be reached.
         i.BuyNowPrice()->SetRawValue(money(5));
         i.SiteSpecific()->Dict().setItem(QStringLiteral("private"), QStringLiteral("on"));
       },
       {"BuyNowPrice: Fixed Price item can not be private"}},
      {"cheap fixed price for two", "ebay",
       [](CUsrBatchItem& i) {
         i.FixedPrice()->SetRawValue(QStringLiteral("true"));
         // 0.50 is enough to count as set. It is refused because of the quantity of 2 below, since
         // the 0.99 rule applies to quantities above 1.
         i.BuyNowPrice()->SetRawValue(money(0.5));
         i.qty()->SetRawValue(2);
       },
       {"BuyNowPrice: Fixed Price for items having quantity > 1 must be greater than $0.99"}},
      {"private store item", "ebay",
       [](CUsrBatchItem& i) {
         // The same option as in the private fixed price row, but the "store" type has a message
         // of its own.
         i.FixedPrice()->SetRawValue(QStringLiteral("store"));
         i.BuyNowPrice()->SetRawValue(money(5));
         i.SiteSpecific()->Dict().setItem(QStringLiteral("private"), QStringLiteral("on"));
       },
       {"BuyNowPrice: eBay Store item can not be private"}},
      {"two failures in order", "ebay",
       [](CUsrBatchItem& i) {
         // Two independent item-level checks fail at once. The first does not stop the second, and
         // the validity record collects both messages in the order of the checks.
         i.Reserve()->SetRawValue(money(1));
         i.launch()->SetRawValue(QString());
       },
       {"Reserve: Reserve price must be greater than starting bid", "Launch: Launch time not set"}},
  };
  for (const Case& c : cases) check(c);
}

// Both a field and an item-level requirement are broken, but only the title is reported. The
// launch time is looked at only after every field has passed.
TEST_F(BatchValidation, AFailingFieldKeepsTheItemLevelChecksFromRunning) {
  const auto i = item(QStringLiteral("ebay"));
  i->title()->SetRawValue(QString());
  i->launch()->SetRawValue(QString());
  EXPECT_FALSE(i->Validate());
  EXPECT_EQ(reported, QStringList{QStringLiteral("Title: Title must be set")});
}

// The counter's own picture slot: four pictures and a fifth while no counter is chosen.
TEST_F(BatchValidation, PictureLimitAllowsOneMoreWithoutACounter) {
  const auto i = item(QStringLiteral("ebay"));
  for (int n = 1; n <= 4; ++n) i->Images()->Add(QStringLiteral("p%1.jpg").arg(n), nullptr);
  // The fifth picture comes from the other set, which shows that both sets count towards one
  // limit. 4 + 1 = 5 is still allowed because no counter is chosen.
  i->glints()->Add(QStringLiteral("g1.jpg"), nullptr);
  EXPECT_TRUE(i->Validate()) << qPrintable(i->ItemValidity().Message);
  // A chosen counter takes up the extra place, so the limit falls to 4 and the same five pictures
  // are too many.
  i->CounterStyle()->SetRawValue(2);
  // Validate's own result does include the pictures, unlike isValid at the end of this test.
  EXPECT_FALSE(i->Validate());
  const QString msg = QStringLiteral("Site eBay only supports 4 image(s) and an extra one if you don't choose a counter");
  // Both picture sets carry the count.
  EXPECT_EQ(reported, (QStringList{QStringLiteral("Images: ") + msg, QStringLiteral("Glints: ") + msg}));
  EXPECT_FALSE(i->ItemValidity().ImagesValid);
  EXPECT_TRUE(i->ItemValidity().GeneralValid);
  // A failing picture set does not make the item invalid.
  EXPECT_TRUE(i->isValid());
}

TEST_F(BatchValidation, PictureChecksAgainAfterADeletion) {
  const auto i = item(QStringLiteral("yahoo"));
  for (int n = 1; n <= 6; ++n) i->Images()->Add(QStringLiteral("p%1.jpg").arg(n), nullptr);
  QString message;
  // Called without a Validate before it, so it makes the picture check itself. The result false
  // comes together with the message: six pictures against Yahoo's five.
  EXPECT_FALSE(i->NeedToRevalidate(message));
  EXPECT_EQ(message, messageOf({QStringLiteral("Site Yahoo! only supports 5 image(s)")}));
  // Leaves five pictures, exactly the limit, so the same call now returns true and also resets the
  // stored picture state.
  i->Images()->DelByName(QStringLiteral("p6.jpg"));
  // Emptied so that the expectation below can only be about the second call.
  message.clear();
  EXPECT_TRUE(i->NeedToRevalidate(message));
  EXPECT_TRUE(message.isEmpty());
  EXPECT_TRUE(i->ItemValidity().ImagesValid);
}

// The plug-in's check runs only for an item of a list, not for the storefront, and
// its messages are reported once, on the site options.
TEST_F(BatchValidation, SiteOptionsGoThroughThePlugInOnceWithItsMessages) {
  // Declared before the items that are given its address, so it outlives them: locals are
  // destroyed in reverse order.
  test::FakeItemList list;
  auto i = item(QStringLiteral("ebaymotors"));
  i->SiteSpecific()->Dict().setItem(QStringLiteral("bad"), QStringLiteral("1"));
  EXPECT_TRUE(i->Validate());
  // The option that the fake host objects to is already stored, yet the item passes, because it
  // does not belong to a list yet.
  EXPECT_EQ(host.calls, 0);

  i->init(&list, QStringLiteral("4"));
  EXPECT_FALSE(i->Validate());
  EXPECT_EQ(host.calls, 1);
  EXPECT_EQ(host.lastSite, QStringLiteral("ebaymotors"));
  EXPECT_EQ(host.lastCategoryType, QStringLiteral("pa"));
  // The plug-in's text starts with a line break of its own. The validity record puts its usual
  // break and indent before it, so the complete message begins with "\r\n    \r\n", and both
  // messages form one entry, not two.
  const QString plugIn = QStringLiteral("\r\nGallery picture must be set\r\nItem location must be set");
  EXPECT_EQ(reported, QStringList{QStringLiteral("SiteSpecific: ") + plugIn});
  EXPECT_EQ(i->ItemValidity().Message, QStringLiteral("\r\n    ") + plugIn);
  EXPECT_FALSE(i->ItemValidity().SiteSpecificValid);
  EXPECT_TRUE(i->ItemValidity().GeneralValid);
  // A refusal of the site options makes the item invalid while GeneralValid stays true. A failing
  // picture set does not go that far.
  EXPECT_FALSE(i->isValid());
  // The plug-in worked on a copy: the stored options are as they were.
  EXPECT_EQ(i->SiteSpecific()->Dict().Count(), 1);

  auto store = item(QStringLiteral("ky_sf"));
  store->init(&list, QStringLiteral("5"));
  store->SiteSpecific()->Dict().setItem(QStringLiteral("bad"), QStringLiteral("1"));
  EXPECT_TRUE(store->Validate());
  // The host's counter runs on from the first item, so an unchanged 1 proves that the storefront
  // item did not reach the plug-in, although it is in the list and has the same option.
  EXPECT_EQ(host.calls, 1);
}

TEST_F(BatchValidation, SettingAFieldGoesThroughItsHandler) {
  const auto i = item(QStringLiteral("ebay"));
  // Unlike SetRawValue, setValue asks the handler first. A refused value is not stored: the call
  // returns false and the quantity remains 1.
  EXPECT_FALSE(i->qty()->setValue(0));
  EXPECT_EQ(i->qty()->number(), 1);
  EXPECT_TRUE(i->title()->setValue(QStringLiteral("Copper lamp")));
  EXPECT_EQ(reported, QStringList{QStringLiteral("Qty: Quantity must be > 0")});
  // The refusal stays on record even though the old quantity is still in place and a later field
  // was accepted.
  EXPECT_FALSE(i->ItemValidity().GeneralValid);
}

// Reading keeps every stored value: an unknown category and a deleted template make
// the item invalid with their messages, the item-level checks run anyway, and the
// values stay until the seller changes them.
TEST_F(BatchValidation, ReadingKeepsRefusedValuesAndReportsThem) {
  const auto src = item(QStringLiteral("ebay"));
  src->Category()->SetRawValue(QStringLiteral("55555"));
  src->TemplateName()->SetRawValue(QStringLiteral("Old Favourite"));
  src->launch()->SetRawValue(QString());
  CUtlXMLWriter w;
  // The qualified name calls the CDatItem version directly and bypasses any override, so the test
  // controls which writer produces the XML.
  src->data().CDatItem::WriteXML(w);
  pugi::xml_document doc;
  // pugixml's load_string copies the text, so the temporary string may go at the end of this
  // statement.
  ASSERT_TRUE(doc.load_string(w.contents().toStdString().c_str()));

  reported.clear();
  const auto read = std::make_shared<CUsrBatchItem>();
  // Attached before reading, because the refusals expected below are reported while ReadXML runs.
  read->setOnFieldInvalid([this](IDatField* f, const QString& m) { reported << f->key() + QStringLiteral(": ") + m; });
  // Starts as true so that the false expected below must come from ReadXML.
  bool valid = true;
  // The return value tells whether the item could be read, and the second argument whether its
  // content is valid. An item with refused values is therefore read successfully.
  EXPECT_TRUE(read->ReadXML(doc.document_element(), valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(read->Category()->text(), QStringLiteral("55555"));
  EXPECT_EQ(read->TemplateName()->text(), QStringLiteral("Old Favourite"));
  // The order is that in which reading reports, not that in which the values were set above. The
  // launch time appears despite two field failures, whereas Validate would have stopped after the
  // fields.
  EXPECT_EQ(reported, (QStringList{QStringLiteral("template_name: Template is no longer available"),
                                   QStringLiteral("Category: First Category is invalid for eBay"),
                                   QStringLiteral("Launch: Launch time not set")}));
  EXPECT_FALSE(read->isValid());
  // Reading does not count as a change, not even when values are refused.
  EXPECT_FALSE(read->IsModified());
  // The title was read before the site: its limit is checked all the same.
  const auto longTitle = item(QStringLiteral("ebay"));
  // 60 characters against the eBay limit of 55, stored directly so that they reach the XML.
  longTitle->title()->SetRawValue(QString(60, QLatin1Char('x')));
  CUtlXMLWriter w2;
  longTitle->data().CDatItem::WriteXML(w2);
  pugi::xml_document doc2;
  ASSERT_TRUE(doc2.load_string(w2.contents().toStdString().c_str()));
  reported.clear();
  const auto read2 = std::make_shared<CUsrBatchItem>();
  read2->setOnFieldInvalid([this](IDatField* f, const QString& m) { reported << f->key() + QStringLiteral(": ") + m; });
  // The flag still holds false from the first read and is not examined again. The return value and
  // the recorded report are what count here.
  EXPECT_TRUE(read2->ReadXML(doc2.document_element(), valid));
  EXPECT_EQ(reported, QStringList{QStringLiteral("Title: Title too long. Maximum length is 55")});
  // The title is kept at its full length, not cut to the limit.
  EXPECT_EQ(read2->title()->text().size(), 60);
}

}  // namespace
