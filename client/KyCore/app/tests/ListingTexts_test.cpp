/*
 * Checks the texts and measures shown with a listing: shipping codes, the line of accepted payment
 * methods, category paths, storefront depth and the placement of an icon in its frame. The payment
 * line is built from two sources, the user's preferences and the partner flags answered by a small
 * test class, and then varies with site, separator and listing type. The category checks write a
 * site index and site files into a temporary root, then let a CGblSiteList find the sites there.
 */
#include <QSet>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CUsrPrefs.h"
#include "app/IUserPartners.h"
#include "app/KyGlobals.h"
#include "app/ListingTexts.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldString.h"

using namespace ky;

namespace {

// Answers partner queries from a fixed set of names, so each case decides exactly which flags are
// on. The lookup is case-sensitive, which the wrongCase object below relies on.
class Partners : public IUserPartners {
 public:
  explicit Partners(QSet<QString> accepted) : m_accepted(std::move(accepted)) {}
  bool partnerAccepted(const QString& name) const override { return m_accepted.contains(name); }

 private:
  QSet<QString> m_accepted;
};

}  // namespace

TEST(ListingTexts, ShippingServiceCodes) {
  // A known name gives its code and an unknown one comes back unchanged, including the empty text.
  // The suffix matters: USPS Priority gives 2 with or without "(fixed)", but 1002 with
  // "(calculated)".
  const std::pair<const char*, const char*> cases[] = {
      {"UPS Ground", "9"},
      {"USPS Priority (calculated)", "1002"},
      {"USPS Priority", "2"},
      {"USPS Priority (fixed)", "2"},
      {"Fed Ex Home Delivery", "18"},
      {"DHL Next Day", "15"},
      {"USPS Media Mail", "12"},
      {"ups ground", "ups ground"},  // names are exact
      {"Pigeon", "Pigeon"},
      {"", ""},
  };
  for (const auto& [name, code] : cases)
    EXPECT_EQ(ShippingServiceCode(QString::fromLatin1(name)), QString::fromLatin1(code)) << name;
}

TEST(ListingTexts, PaymentMethodsInTheirOrder) {
  test::prepareAppTestEnv();
  test::TestRoot root;
  CUsrPrefs none;  // nothing accepted
  CUsrPrefs checks;
  checks.MoneyOrderAccepted()->ValidateAndSet(true);
  checks.CheckAccepted()->ValidateAndSet(true);
  CUsrPrefs every;
  // The fields are set in a different order from the expected text, in which Money Order comes
  // after the cards, for example. The assertion rules out a refused value as the cause of a
  // missing label.
  for (CDatFieldBoolean* f :
       {every.c2itAccepted(), every.PayDirectAccepted(), every.AmazonAccepted(), every.CCDirectAccepted(),
        every.MasterAccepted(), every.AmExAccepted(), every.DiscoverAccepted(), every.MoneyOrderAccepted(),
        every.CheckAccepted(), every.CODAccepted(), every.otherAccepted(), every.CCVerisignAccepted()})
    ASSERT_TRUE(f->ValidateAndSet(true));
  // Money counts ten-thousandths, so 255000 is shown as $25.50.
  ASSERT_TRUE(every.escrowAmount()->ValidateAndSet(Variant(Money{255000})));
  // The blanks around the description must not reach the listing; the expected text has just "Bank
  // transfer".
  ASSERT_TRUE(every.otherDescription()->ValidateAndSet(QStringLiteral("  Bank transfer ")));
  CUsrPrefs withoutPartnerFlags;  // c2it and Verisign need the service's flags too
  withoutPartnerFlags.c2itAccepted()->ValidateAndSet(true);
  withoutPartnerFlags.CCVerisignAccepted()->ValidateAndSet(true);
  withoutPartnerFlags.otherAccepted()->ValidateAndSet(true);  // a blank description shows nothing
  withoutPartnerFlags.otherDescription()->ValidateAndSet(QStringLiteral("   "));
  withoutPartnerFlags.extraPay()->ValidateAndSet(QStringLiteral("00000000"));

  // ProPay, PayPal and Escrow depend on these flags. No matching acceptance field is set in any of
  // the preferences, only the escrow amount.
  const Partners allPartners({"propay_accepted", "paypal_accepted", "escrow_accepted"});
  // Differs from the accepted name only in its capitals, and must therefore not bring up PayPal.
  const Partners wrongCase({"PayPal_accepted"});
  const QString all = QStringLiteral(
      "c2it(sm) by Citibank, ProPay, PayPal, Yahoo! Pay Direct, Amazon 1-Click, Escrow: $25.50, "
      "Direct Credit Card Payment, Visa/MasterCard, American Express, Discover, Money Order, Personal Check, COD, "
      "Bank transfer, Online Payment Services by Verisign");
  // Amazon 1-Click appears only for the site name "amazon" in lower case; "ebay" and "Amazon" both
  // give this shorter text.
  QString allButAmazon = all;
  allButAmazon.remove(QStringLiteral("Amazon 1-Click, "));

  struct Case {
    CUsrPrefs* prefs;
    const IUserPartners* partners;
    const char* site;
    // With ", " the text starts at the first method, but "; " and "<br>" also stand in front of
    // it. Callers that use another separator must expect it at the start.
    const char* separator;
    // Puts the immediate payment text first. Whether other methods follow it depends on the
    // listing type.
    bool autopay;
    // With autopay on, "store" and "true" leave the immediate payment text alone, while "auction"
    // and "Store" let the accepted methods follow. The comparison is case-sensitive.
    const char* listingType;
    QString expected;
  } cases[] = {
      {&checks, nullptr, "ebay", ", ", false, "auction", QStringLiteral("Money Order, Personal Check")},
      {&checks, nullptr, "ebay", "; ", false, "auction", QStringLiteral("; Money Order; Personal Check")},
      {&checks, nullptr, "ebay", ", ", true, "store", QStringLiteral("PayPal Immediate Payment Required")},
      {&checks, nullptr, "ebay", ", ", true, "true", QStringLiteral("PayPal Immediate Payment Required")},
      {&checks, nullptr, "ebay", ", ", true, "auction", QStringLiteral("PayPal Immediate Payment Required, Money Order, Personal Check")},
      {&checks, nullptr, "ebay", "<br>", true, "Store", QStringLiteral("<br>PayPal Immediate Payment Required<br>Money Order<br>Personal Check")},
      {&none, nullptr, "ebay", ", ", false, "auction", QString()},
      {&every, &allPartners, "amazon", ", ", false, "auction", all},
      {&every, &allPartners, "ebay", ", ", false, "auction", allButAmazon},
      {&every, &allPartners, "Amazon", ", ", false, "auction", allButAmazon},
      {&none, &wrongCase, "ebay", ", ", false, "auction", QString()},
      {&withoutPartnerFlags, nullptr, "ebay", ", ", false, "auction", QString()},
      // Without preferences nothing is listed, not even the immediate payment...
      {nullptr, nullptr, "ebay", ", ", true, "auction", QString()},
      // ...unless it stands alone.
      {nullptr, nullptr, "ebay", ", ", true, "store", QStringLiteral("PayPal Immediate Payment Required")},
  };
  // Many rows share the same preferences and site, so a failure message needs the row's index to
  // identify it.
  int i = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(GetPaymentBySiteNum(c.prefs, c.partners, QString::fromLatin1(c.site), QString::fromLatin1(c.separator),
                                  c.autopay, QString::fromLatin1(c.listingType))
                  .toStdString(),
              c.expected.toStdString())
        << "case " << i;
    ++i;
  }

  // An escrow amount of 0 is still an amount (the field is never blank).
  CUsrPrefs escrow;
  // These preferences are untouched, so the three entries come from the partner flags alone, with
  // the default amount printed as $0.00.
  EXPECT_EQ(GetPaymentBySiteNum(&escrow, &allPartners, QStringLiteral("ebay"), QStringLiteral(", "), false, QString()),
            QStringLiteral("ProPay, PayPal, Escrow: $0.00"));
}

TEST(ListingTexts, CategoryTooltipAndStorefrontDepth) {
  test::TestRoot root;
  test::RecordedQuestions questions;
  // The index names the site files to load, and both must be on disk before the list looks up a
  // site.
  test::writeTextFile(root.filePath(QStringLiteral("sites/sites5.xml")), "<s><x file='ky.xml'/><x file='amazon.xml'/></s>");
  // The tree holds categories at three depths: Stamps at the top, US inside Coins, and Euro inside
  // World inside Coins.
  test::writeTextFile(root.filePath(QStringLiteral("sites/ky.xml")), R"(<site num="78" id="ky_sf"><fullName>S</fullName>
      <categories><g name="Coins"><cat name="US" value="253"/><g name="World"><cat name="Euro" value="9"/></g></g>
      <cat name="Stamps" value="12"/></categories></site>)");
  test::writeTextFile(root.filePath(QStringLiteral("sites/amazon.xml")),
                      R"(<site num="2" id="amazon"><fullName>A</fullName><categories/></site>)");
  CGblSiteList list(root.path(), nullptr);
  const auto store = list.SiteByNum(78);
  // The lines below dereference the store, so a failed lookup has to end the test here.
  ASSERT_TRUE(store);
  EXPECT_EQ(GetCategoryTooltipText(store->Category(QStringLiteral("253")).get()), QStringLiteral("Coins->US (253)"));
  EXPECT_EQ(GetCategoryTooltipText(store->Category(QStringLiteral("9")).get()), QStringLiteral("Coins->World->Euro (9)"));
  EXPECT_EQ(GetCategoryTooltipText(store->Category(QStringLiteral("12")).get()), QStringLiteral("Stamps (12)"));
  // A group passed in place of a category gives its path, then an empty name and empty
  // parentheses.
  EXPECT_EQ(GetCategoryTooltipText(store->Category(QStringLiteral("9"))->Parent().get()), QStringLiteral("Coins->World-> ()"));
  EXPECT_EQ(GetCategoryTooltipText(nullptr), QString());
  // The KyGlobals function of the same name must give the same text as the free function.
  EXPECT_EQ(KyGlobals::GetCategoryTooltipText(store->Category(QStringLiteral("253")).get()), QStringLiteral("Coins->US (253)"));

  // The deepest path is Coins, World, Euro, and the category itself counts as a level, which makes
  // 3.
  EXPECT_EQ(SFCategDepth(&list), 3);
  EXPECT_EQ(SFCategDepth(nullptr), 0);
  // The store's own file stays on disk; leaving it out of the index is enough to make the depth 0.
  // A new list is built to read the changed index.
  test::writeTextFile(root.filePath(QStringLiteral("sites/sites5.xml")), "<s><x file='amazon.xml'/></s>");
  CGblSiteList withoutStore(root.path(), nullptr);
  EXPECT_EQ(SFCategDepth(&withoutStore), 0);
}

TEST(ListingTexts, IconPairPlacement) {
  // The arguments are the frame's left and top. The 16-pixel icon sits (24 - 16) / 2 = 4 pixels
  // inside the 24-pixel frame, so 10, 20 becomes 14, 24.
  const IconPlacement p = KyGlobals::KyAppSizeIcon(10, 20);
  EXPECT_EQ(p.frame, QRect(10, 20, 24, 24));
  EXPECT_TRUE(p.frameBorder);
  EXPECT_EQ(p.icon, QRect(14, 24, 16, 16));
  EXPECT_FALSE(p.iconBorder);
  // Both sizes are even, so QRect rounds both centres the same way, to (21, 31). An odd icon size
  // could break this equality.
  EXPECT_EQ(p.icon.center(), p.frame.center());
}
