#include "BatchTestSites.h"

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "app/ISiteNotifier.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"

namespace ky::test {
namespace {

// Category 253 sits inside a typed group while 99 stands directly under categories, so both shapes
// of a category tree occur in one site.
const QByteArray kEbay = R"(<site num="1" id="ebay"><fullName>eBay</fullName><GUIClassName>KySiteEbay.Ebay</GUIClassName>
  <MaxImages>4</MaxImages><ExtraImageForCounter>true</ExtraImageForCounter><CategoryNumber>2</CategoryNumber>
  <MaxTitleLength>55</MaxTitleLength><MaxInstantPayment>2000</MaxInstantPayment>
  <AuctionDurationOptions><d>1</d><d>3</d><d>7</d></AuctionDurationOptions>
  <categories><grp name="Coins" type="coins"><cat name="US" value="253"/></grp><cat name="Other" value="99"/></categories></site>)";
// Both groups carry a type here, pv and pa. The builder picks 700, which belongs to the pa group.
const QByteArray kMotors = R"(<site num="87" id="ebaymotors"><fullName>eBay Motors</fullName><GUIClassName>KySiteEbayMotors.EbayMotors</GUIClassName>
  <MaxImages>12</MaxImages><FixedTLC>True</FixedTLC><MaxTitleLength>55</MaxTitleLength><DurationOptions><d>7</d></DurationOptions>
  <categories><grp name="Cars" type="pv"><cat name="Ford" value="600"/></grp><grp name="Parts" type="pa"><cat name="Brakes" value="700"/></grp></categories></site>)";
const QByteArray kYahoo = R"(<site num="3" id="yahoo"><fullName>Yahoo!</fullName><GUIClassName>KySiteYahoo.Yahoo</GUIClassName>
  <SupportsTemplates>false</SupportsTemplates><MaxImages>5</MaxImages><MaxTitleLength>50</MaxTitleLength>
  <DurationOptions><d>3</d><d>5</d><d>7</d></DurationOptions><categories><cat name="Toys" value="t1"/></categories></site>)";
const QByteArray kAmazon = R"(<site num="2" id="amazon"><fullName>Amazon</fullName><GUIClassName>KySiteAmazon.Amazon</GUIClassName>
  <DurationOptions><d>10</d></DurationOptions><categories><cat name="Books" value="a1"/></categories></site>)";
const QByteArray kStore = R"(<site num="78" id="ky_sf"><fullName>My Store</fullName><SupportsTemplates>false</SupportsTemplates>
  <FixedTLC>True</FixedTLC><DurationOptions><d>30</d></DurationOptions>
  <categories><shelf name="Books" type="bk"><cat name="Novels" value="s1"/></shelf></categories></site>)";

}  // namespace

// The file names in sites5.xml have to match the five files written before it, since the index
// refers to them by name alone.
void writeBatchTestSites(const QString& root) {
  const QString dir = root + QStringLiteral("/sites");
  writeTextFile(dir + QStringLiteral("/ebay.xml"), kEbay);
  writeTextFile(dir + QStringLiteral("/motors.xml"), kMotors);
  writeTextFile(dir + QStringLiteral("/yahoo.xml"), kYahoo);
  writeTextFile(dir + QStringLiteral("/amazon.xml"), kAmazon);
  writeTextFile(dir + QStringLiteral("/ky.xml"), kStore);
  writeTextFile(dir + QStringLiteral("/sites5.xml"),
                "<sites><s file='ebay.xml'/><s file='motors.xml'/><s file='yahoo.xml'/><s file='amazon.xml'/>"
                "<s file='ky.xml'/></sites>");
}

bool startBatchTestApp(const QString& root) {
  prepareAppTestEnv();
  // A root set in the environment is removed so that it cannot compete with the one the test
  // passes in.
  qunsetenv("KYPRO_ROOT");
  writeBatchTestSites(root);
  // init gets a named local copy, because the root parameter is const.
  QString path = root;
  return KyGlobals::KyApp().init(path, QStringLiteral("JdPro"), QStringLiteral("100"), false);
}

// Only one host is registered at a time. Destroying any instance sets the host to null, even if
// another was registered after it, so keep one alive per test.
FakeValidationHost::FakeValidationHost() { setSiteHost(this); }
FakeValidationHost::~FakeValidationHost() { setSiteHost(nullptr); }

void FakeValidationHost::Validate(const QString& sSite, std::shared_ptr<Dictionary> dicSiteData, bool& isValid,
                                  ISiteNotifier* notifier, ObjectRef batchItem, const QString& categoryType) {
  // The call is counted and its arguments recorded before any check, so refused calls show up as
  // well.
  ++calls;
  lastSite = sSite;
  lastCategoryType = categoryType;
  isValid = true;
  // Without an item or its data the answer is invalid and no message is sent.
  if (!batchItem || !dicSiteData) {
    isValid = false;
    return;
  }
  // The key's presence alone counts, whatever its value. The notifier is used without a null
  // check, so a caller whose data holds this key must pass one.
  if (dicSiteData->Exists(QStringLiteral("bad"))) {
    isValid = false;
    notifier->DataInvalid(QStringLiteral("bad"), nullptr, QStringLiteral("Gallery picture must be set"));
    notifier->DataInvalid(QStringLiteral("bad"), nullptr, QStringLiteral("Item location must be set"));
  }
}

FakeItemList::FakeItemList() : DatItemForwarder(CDatItem::create()) {
  m_data->init(this, nullptr, QStringLiteral("Batch"), QStringLiteral("B1"), QStringLiteral("Batch"));
}
// The record was initialised with this list, so it is cleaned up while the list still exists.
FakeItemList::~FakeItemList() { m_data->ObjectCleanup(); }

std::shared_ptr<CUsrBatchItem> validBatchItem(const QString& site) {
  auto i = std::make_shared<CUsrBatchItem>();
  const bool store = site == QLatin1String("ky_sf");
  i->site()->SetRawValue(site);
  i->title()->SetRawValue(QStringLiteral("Brass lamp"));
  i->desc()->SetRawValue(QStringLiteral("<BODY>A brass lamp</BODY>"));
  // Money counts ten-thousandths: 10000 is 1.00 here, and the 50000 of the shipping amount below
  // is 5.00.
  i->StartBid()->SetRawValue(Money{10000});
  i->qty()->SetRawValue(1);
  // Each value exists in the category tree of its site above. An unknown site name falls through
  // to the storefront's s1.
  const char* category = site == QLatin1String("ebay")         ? "253"
                         : site == QLatin1String("ebaymotors") ? "700"
                         : site == QLatin1String("yahoo")      ? "t1"
                         : site == QLatin1String("amazon")     ? "a1"
                                                               : "s1";
  i->Category()->SetRawValue(QString::fromLatin1(category));
  // The storefront offers 30 as its single duration, so the 7 used elsewhere would not be among
  // its choices.
  i->Duration()->SetRawValue(store ? 30 : 7);
  i->shipping_option_1()->SetRawValue(true);
  i->shipping_1_carrier()->SetRawValue(QStringLiteral("UPS Ground"));
  i->shipping_1_amount()->SetRawValue(Money{50000});
  return i;
}

}  // namespace ky::test
