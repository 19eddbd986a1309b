/*
 * Builds batch items for several selling sites, has SubmitReq write each as an XML request, and
 * checks the text. Complete items are compared with golden files, and single rules with fragments
 * that must or must not appear. The fixture starts the application for each test and puts in a
 * fixed encryptor, both global state that has to be taken down again. The flag for the store
 * question is passed in and out of each write, so a test decides whether requests belong to the
 * same run by keeping or resetting it.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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
#include "listings/SubmitReq.h"
#include "TestPaths.h"

using namespace ky;

namespace {

// Money holds a scaled whole number. Rounding matters because many decimal prices have no exact
// double, and cutting off the fraction could lose a unit.
Money money(double d) { return Money{qRound64(d * Money::kScale)}; }

class SubmitRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, but TearDown() still runs.
    ASSERT_TRUE(test::startBatchTestApp(root.path()));
    // The cipher of the security key changes with its random padding: fixed here.
    SubmitReq::setEncryptor([](const QString& text) {
      return QStringLiteral("c1f3%1").arg(text.size(), 4, 16, QLatin1Char('0'));
    });
  }
  void TearDown() override {
    // The encryptor is static, so it would otherwise stay in place for later tests.
    SubmitReq::setEncryptor(nullptr);
    KyGlobals::KyAppCleanup();
  }
  // Valid between SetUp() and TearDown() only, as the application holds the object.
  static CUsrPrefs& prefs() { return *KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs); }

  // For items that are expected to go out. A refusal is recorded as a failure, yet the text
  // written so far is still returned. ask is read and may be set to true by the write.
  QString written(const CUsrBatchItem& item, bool& ask) {
    CUtlXMLWriter w;
    w.setPretty(true);  // the request switches indenting off itself
    QString error;
    EXPECT_TRUE(SubmitReq(item).write(w, ask, error)) << qPrintable(error);
    return w.contents();
  }
  // Compares with a golden file, byte for byte (JDPRO_UPDATE_GOLDEN=1 writes it).
  static void expectGolden(const QString& name, const QString& text) {
    // The path leads into the source tree, so an update changes the checked-in file itself.
    const QString path = ky::test::sourcePath("/client/KyCore/listings/tests/golden/") + name;
    const QByteArray bytes = text.toUtf8();
    // Being set is enough, whatever the value. Such a run compares nothing and passes once the
    // file can be opened, so read the changed golden files before keeping them.
    if (qEnvironmentVariableIsSet("JDPRO_UPDATE_GOLDEN")) {
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(bytes);
      return;
    }
    // Opened without the Text flag, as is the writing above, so the CRLF line ends in the request
    // are compared unchanged on every platform.
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << qPrintable(path);
    EXPECT_TRUE(in.readAll() == bytes) << qPrintable(name) << "\n" << bytes.toStdString();
  }

  test::TestRoot root;
};

// One full item per site, each with the parts its site adds.
TEST_F(SubmitRequest, EachSitesRequestMatchesItsGoldenFile) {
  struct Site {
    const char* id;
    std::function<void(CUsrBatchItem&)> fill;
  };
  const Site sites[] = {
      {"ebay",
       [](CUsrBatchItem& i) {
         i.AutopayAccepted()->SetRawValue(true);
         i.Category1()->SetRawValue(QStringLiteral("99"));
         i.shipping_1_carrier()->SetRawValue(QStringLiteral("USPS Priority (calculated)"));
         i.shipping_option_2()->SetRawValue(true);
         i.shipping_2_carrier()->SetRawValue(QStringLiteral("UPS Ground"));
         i.shipping_2_amount()->SetRawValue(money(7.25));
         i.Length()->SetRawValue(money(10));
         i.Images()->Add(QStringLiteral("lamp1.jpg"), nullptr);
         // The blanks and the ampersand make the golden file cover escaping in file names.
         i.Images()->Add(QStringLiteral("lamp 2 & co.jpg"), nullptr);
         i.glints()->Add(QStringLiteral("glow.jpg"), nullptr);
         i.SiteSpecific()->Dict().setItem(QStringLiteral("gallery"), QStringLiteral("1"));
         i.SiteSpecific()->Dict().setItem(QStringLiteral("yahoo_security_key"), QStringLiteral("as stored"));
         i.ItemSpecific1()->Dict().setItem(QStringLiteral("cs_id"), QStringLiteral("1234"));
         i.ItemSpecific1()->Dict().setItem(QStringLiteral("38"), QStringLiteral("10\\;Red@@11\\;Blue"));
         i.ItemSpecific1()->Dict().setItem(QStringLiteral("category_id"), QStringLiteral("253"));
         // An attribute without a value, next to one that has a value.
         i.ItemSpecific1()->Dict().setItem(QStringLiteral("39"), QString());
         i.ItemSpecific2()->Dict().setItem(QStringLiteral("40"), QStringLiteral("7\\;<new>"));
       }},
      {"ebaymotors",
       [](CUsrBatchItem& i) {
         // The blanks around the number are on purpose: a stored category may carry them.
         i.Category()->SetRawValue(QStringLiteral(" 600 "));
         i.Weight()->SetRawValue(money(2.5));
         i.ItemSpecific()->Dict().setItem(QStringLiteral("CCHHKKBBXXWarranty"), QStringLiteral("on"));
         i.ItemSpecific()->Dict().setItem(QStringLiteral("Mileage"), QStringLiteral("12000"));
       }},
      {"yahoo",
       [](CUsrBatchItem& i) {
         i.SiteSpecific()->Dict().setItem(QStringLiteral("featured"), QStringLiteral("0"));
         i.SiteSpecific()->Dict().setItem(QStringLiteral("yahoo_security_key"), QStringLiteral("k3y-of-the-seller"));
       }},
      {"amazon", [](CUsrBatchItem& i) { i.BuyNowPrice()->SetRawValue(money(1234.5)); }},
      {"ky_sf",
       [](CUsrBatchItem& i) {
         i.Category()->SetRawValue(QString());
         i.QtyAvail()->SetRawValue(4);
         i.custom_shipping()->SetRawValue(true);
         i.custom_shipping_carrier()->SetRawValue(QStringLiteral("Courier \"Express\""));
       }},
  };
  for (const Site& s : sites) {
    SCOPED_TRACE(s.id);
    // The common fields are set first and the site's own after them, so fill can replace any of
    // them. The line break in the title is part of what the golden files fix.
    const auto i = test::validBatchItem(QString::fromLatin1(s.id));
    i->title()->SetRawValue(QStringLiteral("Brass lamp\r\n1920s"));
    i->SKU()->SetRawValue(QStringLiteral("BL-7"));
    s.fill(*i);
    // With false the ky_sf request would also carry check_has_shop.
    bool ask = true;  // the store question was put already in this run
    expectGolden(QStringLiteral("submit-%1.xml").arg(QString::fromLatin1(s.id)), written(*i, ask));
  }
}

// Each case changes one thing on an otherwise valid item and looks for fragments, so an unrelated
// change to the request does not break it.
TEST_F(SubmitRequest, OptionalPartsFollowTheItemsValues) {
  struct Case {
    const char* name;
    const char* site;
    std::function<void(CUsrBatchItem&)> change;
    QStringList present, absent;
  };
  // Some fragments are cut short on purpose: "<ItemSpecific" without its closing bracket also
  // catches tags with a number after the name. A height of 3 alone gives 0.00:0.00:3.00, since
  // unset dimensions are filled with zeros.
  const Case cases[] = {
      {"calculated carrier sends no amount", "ebay",
       [](CUsrBatchItem& i) { i.shipping_1_carrier()->SetRawValue(QStringLiteral("USPS Priority (calculated)")); },
       {"<shipping_1_carrier>1002</shipping_1_carrier>"}, {"<shipping_1_amount>"}},
      {"no dimensions when all are 0", "ebay", [](CUsrBatchItem&) {}, {"<fixed_price>false</fixed_price>"},
       {"<dimensions>", "<weight>", "<second_category>", "<ItemSpecific", "<check_has_shop>", "<autopay_accepted>"}},
      {"one dimension sends all three", "ebay", [](CUsrBatchItem& i) { i.height()->SetRawValue(money(3)); },
       {"<dimensions>0.00:0.00:3.00</dimensions>"}, {}},
      {"immediate payment only on eBay", "yahoo", [](CUsrBatchItem& i) { i.AutopayAccepted()->SetRawValue(true); }, {},
       {"<autopay_accepted>"}},
      {"a site without fixed prices is an auction", "yahoo",
       [](CUsrBatchItem& i) { i.FixedPrice()->SetRawValue(QStringLiteral("STORE")); }, {"<fixed_price>false</fixed_price>"},
       {}},
      {"listing type in lower case", "ebay", [](CUsrBatchItem& i) { i.FixedPrice()->SetRawValue(QStringLiteral("Store")); },
       {"<fixed_price>store</fixed_price>"}, {}},
      {"motors without a known category", "ebaymotors",
       [](CUsrBatchItem& i) { i.Category()->SetRawValue(QStringLiteral("999")); }, {"<category_type>pa</category_type>"},
       {"<CategoryName>", "<QtyAvail>"}},
      {"storefront category name", "ky_sf", [](CUsrBatchItem&) {}, {"<CategoryName>Books-&gt;Novels</CategoryName>", "<QtyAvail>0</QtyAvail>"},
       {"<category_type>", "<CategoryName>Other</CategoryName>"}},
      {"paid options exactly as stored", "ebay",
       [](CUsrBatchItem& i) {
         // The order counts too: the options are expected as they were set, bold before binprice,
         // where sorting would turn them round.
         i.SiteSpecific()->Dict().setItem(QStringLiteral("bold"), QStringLiteral("off"));
         i.SiteSpecific()->Dict().setItem(QStringLiteral("binprice"), QStringLiteral("9.00"));
       },
       {"<SiteSpecific><Var name=\"bold\">off</Var>\r\n<Var name=\"binprice\">9.00</Var>\r\n</SiteSpecific>"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto i = test::validBatchItem(QString::fromLatin1(c.site));
    c.change(*i);
    bool ask = true;
    const QString text = written(*i, ask);
    for (const QString& p : c.present) EXPECT_TRUE(text.contains(p)) << qPrintable(p) << "\n" << qPrintable(text);
    for (const QString& a : c.absent) EXPECT_FALSE(text.contains(a)) << qPrintable(a) << "\n" << qPrintable(text);
  }
}

// The store question goes with the first storefront item of a run, for a seller
// without a known store only.
TEST_F(SubmitRequest, TheStoreQuestionGoesOncePerRun) {
  const auto store = test::validBatchItem(QStringLiteral("ky_sf"));
  const auto ebay = test::validBatchItem(QStringLiteral("ebay"));
  // Kept across the next three writes, which stand for one run. The eBay item must leave it false,
  // or it would use up the question before a storefront item comes.
  bool ask = false;
  EXPECT_FALSE(written(*ebay, ask).contains(QStringLiteral("check_has_shop")));
  EXPECT_FALSE(ask);
  EXPECT_TRUE(written(*store, ask).contains(QStringLiteral("<check_has_shop>true</check_has_shop>")));
  EXPECT_TRUE(ask);
  EXPECT_FALSE(written(*store, ask).contains(QStringLiteral("check_has_shop")));
  prefs().hasStore()->SetRawValue(true);
  // Reset so that the known store alone is what holds the question back, not the flag from the
  // earlier writes.
  ask = false;
  EXPECT_FALSE(written(*store, ask).contains(QStringLiteral("check_has_shop")));
  EXPECT_FALSE(ask);
}

TEST_F(SubmitRequest, AnItemThatCannotBeSentIsNotWritten) {
  auto i = test::validBatchItem(QStringLiteral("auctionland"));
  // write() is called directly here because written() expects success. The error must name the
  // site that was not recognised.
  CUtlXMLWriter w;
  bool ask = false;
  QString error;
  EXPECT_FALSE(SubmitReq(*i).write(w, ask, error));
  EXPECT_TRUE(error.contains(QStringLiteral("auctionland")));

  // A security key that cannot be encrypted is never sent in the clear.
  SubmitReq::setEncryptor([](const QString&) { return QString(); });
  i = test::validBatchItem(QStringLiteral("yahoo"));
  i->SiteSpecific()->Dict().setItem(QStringLiteral("yahoo_security_key"), QStringLiteral("k3y-of-the-seller"));
  // A new writer, so the check below sees this request only. Returning false is not enough:
  // whatever was written before the refusal must not hold the key either.
  CUtlXMLWriter w2;
  EXPECT_FALSE(SubmitReq(*i).write(w2, ask, error));
  EXPECT_FALSE(w2.contents().contains(QStringLiteral("k3y-of-the-seller")));
}

}  // namespace
