// The headless check of eBay listings runs on a copy: checking an item reports
// its problems and leaves its stored site options, and so its XML, as they were.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "EbayTestSupport.h"
#include "EbayValidation.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"

using namespace ky;
using namespace ky::test;

namespace {

QString xmlOf(CUsrBatchItem& i) {
  CUtlXMLWriter w;
  w.setPretty(true);
  auto out = std::make_shared<DictionaryObject>();
  i.WriteXML(w, out.get());
  return out->dict.item(QStringLiteral("xml")).toString();
}

class EbayValidationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prepareAppTestEnv();
    qunsetenv("KYPRO_ROOT");
    // A catalogue of the eBay site alone.
    writeTextFile(root.filePath(QStringLiteral("sites/ebay.xml")),
                  "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><GUIClassName>KySiteEbay.Ebay</GUIClassName>"
                  "<categories><cat name=\"Other\" value=\"99\"/></categories></site>");
    writeTextFile(root.filePath(QStringLiteral("sites/sites5.xml")), "<sites><s file='ebay.xml'/></sites>");
    QString path = root.path();
    ASSERT_TRUE(KyGlobals::KyApp().init(path, QStringLiteral("JdPro"), QStringLiteral("100"), false));
  }
  void TearDown() override { KyGlobals::KyAppCleanup(); }

  TestRoot root;
  EbayTestServices services;
};

TEST_F(EbayValidationTest, CheckingAnItemLeavesItsXmlByteIdentical) {
  // Keys that the fill and the reader would rewrite: older shipping keys, blanks
  // around texts, a buy-now price among the options, amounts in the older form,
  // a flag in capitals, a duration that names no entry.
  const Pairs stored = {{"buyerPaysShippingActual", "on"},  {"shippingInternationally", " worldwide "},
                        {"asia", "on"},                     {"location", " Austin "},
                        {"zip", "3"},                       {"countryid", "1"},
                        {"binprice", "12"},                 {"bold", "On"},
                        {"usingcheckout", "on"},            {"ipShippingFee", "1,234.50"},
                        {"ebay_st_duration", "99"},         {"subtitletext", " sub "}};
  auto item = std::make_shared<CUsrBatchItem>();
  item->site()->setValue(QStringLiteral("ebay"));
  // The winner is told how to pay; the item offers a shipping option, as the item's own check asks.
  ASSERT_TRUE(item->shipping_option_1()->setValue(true));
  ASSERT_TRUE(item->WinningBidderNotification()->setValue(true));
  for (const auto& [k, v] : stored) item->SiteSpecific()->Dict().setItem(QString::fromUtf8(k), QString::fromUtf8(v));
  const QString before = xmlOf(*item);

  EbayValidation validation(services);
  bool valid = true;
  RecordingNotifier notes;
  validation.ValidateItem(*item, valid, &notes);
  EXPECT_TRUE(valid) << notes.lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(xmlOf(*item), before);
  EXPECT_EQ(entries(item->SiteSpecific()->Dict()), entries(stored));

  // An invalid item is reported, and stays as stored too.
  services.payment.clear();
  item->SiteSpecific()->Dict().Remove(QStringLiteral("location"));
  const QString invalidBefore = xmlOf(*item);
  valid = true;
  notes.lines.clear();
  validation.ValidateItem(*item, valid, &notes);
  EXPECT_FALSE(valid);
  EXPECT_EQ(notes.invalid(), (QStringList{QStringLiteral("invalid Payment - No payment option for winning bidder notification"),
                                          QStringLiteral("invalid location - City/State not set")}));
  EXPECT_EQ(xmlOf(*item), invalidBefore);
}

TEST_F(EbayValidationTest, OneValidationServesManyItemsWithoutCarryingValuesOver) {
  EbayValidation validation(services);
  EbayItemFacts item;
  const auto good = dictOf({{"shippingInternationally", "siteonly"}, {"location", "X"}, {"zip", "39"},
                            {"countryid", "2"}});
  const auto noRegion = dictOf({{"shippingInternationally", "siteonly"}, {"location", "X"}, {"countryid", "2"}});
  bool valid = true;
  validation.Validate(*good, item, QString(), valid, nullptr);
  EXPECT_TRUE(valid);
  RecordingNotifier notes;
  validation.Validate(*noRegion, item, QString(), valid, &notes);
  EXPECT_FALSE(valid);
  EXPECT_EQ(notes.invalid(), QStringList{QStringLiteral("invalid zip - Region not set")});
}

}  // namespace
