/*
 * Exercises CUsrBatchItem through its public fields: changes of site, pastes from profile and
 * inventory records, preferences, previews, XML round trips, list commits and loans from the
 * allocator. A test registers its replacement factories, then calls start(), which writes a small
 * site catalogue under the test root and initialises the application; only after that does it
 * create or borrow items. Items from item() report their field changes to the fixture's modified
 * list, which tests clear just before the step they measure. The fakes either record what they are
 * handed or echo it as text, so that a single string comparison shows what the item passed on.
 */
#include <QSize>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AllocTestItems.h"
#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/AppMembers.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/IListingTemplate.h"
#include "app/IListingTemplateList.h"
#include "app/IPreviewPicture.h"
#include "app/ISiteHost.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/IDatListOwner.h"
#include "foundation/items/ItemLease.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/DatText.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"
#include "listings/IInvItemSource.h"

using namespace ky;

namespace {

// Rounds to the nearest unit instead of truncating, so that a product such as 1.2345 times the
// scale, which may land slightly below a whole number in binary, still equals the amount parsed
// from text.
Money money(double d) { return Money{qRound64(d * Money::kScale)}; }

// The tests depend on these details: durations 1, 3 and 7, a limit of twelve pictures, category
// 253 inside a typed group and 99 outside it, and no FixedTLC entry.
const QByteArray kEbay = R"(<site num="1" id="ebay"><fullName>eBay</fullName><GUIClassName>KySiteEbay.Ebay</GUIClassName>
  <MaxImages>12</MaxImages><AuctionDurationOptions><d>1</d><d>3</d><d>7</d></AuctionDurationOptions>
  <categories><grp name="Coins" type="coins"><cat name="US" value="253"/></grp><cat name="Other" value="99"/></categories></site>)";
// Shares durations 3 and 7 with ebay but not 1, and shares no category. A move from ebay can
// therefore show both a duration that survives and one that is dropped.
const QByteArray kYahoo = R"(<site num="3" id="yahoo"><fullName>Yahoo!</fullName><GUIClassName>KySiteYahoo.Yahoo</GUIClassName>
  <SupportsTemplates>false</SupportsTemplates><MaxImages>5</MaxImages><DurationOptions><d>3</d><d>5</d><d>7</d></DurationOptions>
  <categories><cat name="Toys" value="t1"/></categories></site>)";
// Offers 10 as its single duration, so a duration chosen on ebay cannot survive a move here. It
// has no SupportsTemplates entry, and the tests expect a chosen template to be kept.
const QByteArray kAmazon = R"(<site num="2" id="amazon"><fullName>Amazon</fullName><GUIClassName>KySiteAmazon.Amazon</GUIClassName>
  <DurationOptions><d>10</d></DurationOptions><categories><cat name="Books" value="a1"/></categories></site>)";
// The one site here with FixedTLC set. Its category s1 sits on a shelf of type "bk", which
// GetCategoryType() is expected to return.
const QByteArray kStore = R"(<site num="78" id="ky_sf"><fullName>My Store</fullName><SupportsTemplates>false</SupportsTemplates>
  <FixedTLC>True</FixedTLC><DurationOptions><d>30</d></DurationOptions>
  <categories><shelf name="Books" type="bk"><cat name="Novels" value="s1"/></shelf></categories></site>)";

// Lets the plug-in host be absent without the default profile's set-up failing.
class NoSiteHost : public ISiteHost {
 public:
  // Registers itself as the global site host for as long as the object lives. As a fixture member
  // it is constructed before SetUp() and destroyed after TearDown(), so it is in place for both
  // start-up and clean-up of the application.
  NoSiteHost() { setSiteHost(this); }
  ~NoSiteHost() override { setSiteHost(nullptr); }
  // Reports success without touching the defaults or the error text, so profile records keep the
  // values they were built with.
  bool setupProfileItemSiteDefault(const std::vector<SitePlugInName>&, IProfileSiteDefaults&, QString&) override {
    return true;
  }
  void initValidation(const std::vector<SitePlugInName>&) override {}
  // Passes every validation and never calls the notifier; a test cannot get a validation failure
  // through this host.
  void Validate(const QString&, std::shared_ptr<Dictionary>, bool& v, ISiteNotifier*, ObjectRef, const QString&) override {
    v = true;
  }
};

// The template engine's part as the preview uses it: records what it was given.
class RecordingTemplate : public KyObject, public IListingTemplate {
 public:
  // The name leads each result string, which is how the preview test tells whether the named, the
  // width or the height template was used.
  explicit RecordingTemplate(QString name) : m_name(std::move(name)) {}
  QString typeName() const override { return QStringLiteral("RecordingTemplate"); }
  // Echoes eight values separated by semicolons. Flags that are off show as "-", and is1 shows as
  // its number of entries. The unnamed parameters are left out of the text, so no test here checks
  // them.
  QString BodyPreviewed(IDatField* counterNum, CDatFieldImgSet*, IDatField* title, IDatField*, const QString& siteName,
                        bool useCheckout, const Dictionary& is1, const Dictionary&, CDatFieldGlintSet*, bool autopay,
                        const QString& listingType, const std::vector<QStringList>& shipping) override {
    QStringList rows;
    // Each row becomes one bracketed group with "|" between cells; a row whose last cell is empty
    // therefore ends in "|]". With no rows the join gives nothing, and the whole text ends in a
    // semicolon.
    for (const QStringList& l : shipping) rows << QLatin1Char('[') + l.join(QLatin1Char('|')) + QLatin1Char(']');
    return m_name + QStringLiteral(" body: ") +
           QStringList{counterNum->ValueText(), title->ValueText(), siteName, useCheckout ? "checkout" : "-",
                       QString::number(is1.Count()), autopay ? "autopay" : "-", listingType, rows.join(QLatin1Char(','))}
               .join(QLatin1Char(';'));
  }
  // Gives the number of pictures, not their names, so the text also shows whether the item passed
  // on its current image set.
  QString StorefrontBodyPreviewed(IDatField* title, CDatFieldImgSet* images, IDatField*, IDatField* price,
                                  IDatField* qty) override {
    return m_name + QStringLiteral(" store: ") + title->ValueText() + QLatin1Char(';') +
           QString::number(images->count()) + QLatin1Char(';') + price->ValueText() + QLatin1Char(';') + qty->ValueText();
  }

 private:
  QString m_name;
};

class RecordingTemplates : public KyObject, public IListingTemplateList {
 public:
  QString typeName() const override { return QStringLiteral("RecordingTemplates"); }
  std::shared_ptr<IListingTemplate> Template(const QString& templ) override {
    // Any other name yields null, which leads the item to its "Template not available" page. The
    // default name "Blank Template" falls in this group.
    if (templ != QLatin1String("Shiny")) return nullptr;
    return std::make_shared<RecordingTemplate>(templ);
  }
  // Has to accept the same names as Template(); otherwise a name could pass as known and then
  // yield no template.
  bool HasTemplate(const QString& name) const override { return name == QLatin1String("Shiny"); }
};

// Supplies a size without image data. The storefront preview chooses its template by shape, so a
// size is enough to test it.
class Picture : public KyObject, public IPreviewPicture {
 public:
  explicit Picture(QSize s) : m_size(s) {}
  QString typeName() const override { return QStringLiteral("Picture"); }
  QSize PreviewSize() const override { return m_size; }

 private:
  QSize m_size;
};

// An inventory item as the paste sees it: plain fields of its own.
class FakeInvItem : public DatItemForwarder<CDatItem>, public IInvItemSource {
 public:
  // The item forwards to a CDatItem of its own, which is initialised with this object as its outer
  // item. The fields created below are then initialised against this same object, not against the
  // inner one.
  FakeInvItem() : DatItemForwarder(CDatItem::create()) {
    m_data->init(this, nullptr, QStringLiteral("Inv"), QString(), QStringLiteral("InvItem"));
    // The helpers differ in field type only. Each passes its word for both name arguments of init
    // and returns the shared pointer, which the member it is assigned to then owns.
    auto text = [this](const char* k) {
      auto f = CDatFieldString::create();
      f->init(this, QString::fromLatin1(k), QString::fromLatin1(k));
      return f;
    };
    auto amount = [this](const char* k) {
      auto f = CDatFieldCurrency::create();
      f->init(this, QString::fromLatin1(k), QString::fromLatin1(k), Money{}, 0, QString(), true);
      return f;
    };
    auto flag = [this](const char* k) {
      auto f = CDatFieldBoolean::create();
      f->init(this, QString::fromLatin1(k), QString::fromLatin1(k));
      return f;
    };
    auto number = [this](const char* k) {
      auto f = CDatFieldLong::create();
      f->init(this, QString::fromLatin1(k), QString::fromLatin1(k));
      return f;
    };
    auto dict = [this](const char* k) {
      auto f = CDatFieldDict::create();
      f->init(this, QString::fromLatin1(k), QString::fromLatin1(k));
      return f;
    };
    m_title = text("Title"), m_sku = text("SKU"), m_upc = text("UPC"), m_desc = text("Desc");
    m_startBid = amount("StartBid"), m_reserve = amount("PriceReserve"), m_buy = amount("PriceBuy");
    m_qtyNow = number("QtyNow");
    m_images = CDatFieldImgSet::create();
    m_images->init(this, QStringLiteral("Images"), QStringLiteral("Images"));
    m_glints = CDatFieldGlintSet::create();
    m_glints->init(this, QStringLiteral("Glints"), QStringLiteral("Glints"));
    // These names are easy to swap: "Option1" belongs to m_ship1c and answers ShipOptionCust1(),
    // while "Option_1" belongs to m_option1 and answers ShipOption1().
    m_ship = flag("Option"), m_ship1c = flag("Option1");
    m_amountC = amount("AmountC"), m_amountC1 = amount("AmountC1");
    m_carrierC = text("CarrierC"), m_carrierC1 = text("CarrierC1");
    m_amount1 = amount("Amount_1"), m_carrier1 = text("Carrier_1"), m_option1 = flag("Option_1");
    m_amount2 = amount("Amount_2"), m_carrier2 = text("Carrier_2"), m_option2 = flag("Option_2");
    // Weight and the three dimensions are currency fields as well, since decimals are needed; the
    // paste test compares the weight 1.5 through CurrencyValue().
    m_weight = amount("Weight"), m_length = amount("Length"), m_width = amount("Width"), m_height = amount("Height");
    m_override = dict("OverrideCat"), m_is1 = dict("ItemSpecific1"), m_is2 = dict("ItemSpecific2");
  }
  // The inner item was given a plain pointer to this object, so it is cleaned up in the destructor
  // body, while the field members still exist.
  ~FakeInvItem() override { m_data->ObjectCleanup(); }
  QString typeName() const override { return QStringLiteral("FakeInvItem"); }

  // These getters lend plain pointers to fields owned by the members below. They stay valid only
  // as long as the item lives, and callers must not delete them.
  IDatField* title() const override { return m_title.get(); }
  IDatField* SKU() const override { return m_sku.get(); }
  IDatField* UPC() const override { return m_upc.get(); }
  IDatField* desc() const override { return m_desc.get(); }
  IDatField* StartBid() const override { return m_startBid.get(); }
  IDatField* PriceReserve() const override { return m_reserve.get(); }
  IDatField* PriceBuy() const override { return m_buy.get(); }
  IDatField* QtyNow() const override { return m_qtyNow.get(); }
  CDatFieldImgSet* Images() const override { return m_images.get(); }
  CDatFieldGlintSet* glints() const override { return m_glints.get(); }
  IDatField* ShipOption() const override { return m_ship.get(); }
  IDatField* ShipOptionCust1() const override { return m_ship1c.get(); }
  IDatField* AmountCustom() const override { return m_amountC.get(); }
  IDatField* AmountCustom1() const override { return m_amountC1.get(); }
  IDatField* CarrierCustom() const override { return m_carrierC.get(); }
  IDatField* CarrierCustom1() const override { return m_carrierC1.get(); }
  IDatField* Amount1() const override { return m_amount1.get(); }
  IDatField* Carrier1() const override { return m_carrier1.get(); }
  IDatField* ShipOption1() const override { return m_option1.get(); }
  IDatField* Amount2() const override { return m_amount2.get(); }
  IDatField* Carrier2() const override { return m_carrier2.get(); }
  IDatField* ShipOption2() const override { return m_option2.get(); }
  IDatField* Weight() const override { return m_weight.get(); }
  IDatField* Length() const override { return m_length.get(); }
  IDatField* width() const override { return m_width.get(); }
  IDatField* height() const override { return m_height.get(); }
  std::shared_ptr<CUsrProfileItem> ProfileItem() const override { return profile; }
  CDatFieldDict* OverrideCategories() const override { return m_override.get(); }
  CDatFieldDict* ItemSpecific1() const override { return m_is1.get(); }
  CDatFieldDict* ItemSpecific2() const override { return m_is2.get(); }

  // Null until a test assigns it. Tests fill this and the fields below directly, as the interface
  // offers getters only.
  std::shared_ptr<CUsrProfileItem> profile;
  std::shared_ptr<CDatFieldString> m_title, m_sku, m_upc, m_desc, m_carrierC, m_carrierC1, m_carrier1, m_carrier2;
  std::shared_ptr<CDatFieldCurrency> m_startBid, m_reserve, m_buy, m_amountC, m_amountC1, m_amount1, m_amount2, m_weight,
      m_length, m_width, m_height;
  std::shared_ptr<CDatFieldLong> m_qtyNow;
  std::shared_ptr<CDatFieldImgSet> m_images;
  std::shared_ptr<CDatFieldGlintSet> m_glints;
  std::shared_ptr<CDatFieldBoolean> m_ship, m_ship1c, m_option1, m_option2;
  std::shared_ptr<CDatFieldDict> m_override, m_is1, m_is2;
};

// A batch list as the item commits to it: its key, file and children.
class FakeBatchList : public DatItemForwarder<CDatItem>, public IDatListOwner {
 public:
  // The key "B7" becomes the first part of the keys of items placed in this list: an item with the
  // short key 12 answers to B7.BatchItem12.
  FakeBatchList() : DatItemForwarder(CDatItem::create()) {
    m_data->init(this, nullptr, QStringLiteral("Batch"), QStringLiteral("B7"), QStringLiteral("Batch"));
  }
  ~FakeBatchList() override { m_data->ObjectCleanup(); }
  QString typeName() const override { return QStringLiteral("FakeBatchList"); }
  IAllocItem* ItemFactory() override { return nullptr; }
  QString FileName() const override { return file; }
  // Keeps the key alone and not the object, so recording a child does not extend its life.
  // DeleteChildren() below follows the same pattern.
  bool AddChildren(const QString& sKey, const ObjectRef&) override {
    added << sKey;
    return true;
  }
  bool DeleteChildren(const QString& sKey) override {
    deleted << sKey;
    return true;
  }
  // Logs the child's own composite key, whereas added and deleted hold the short key they are
  // handed. One item thus appears as "B7.BatchItem12" here and as "12" there.
  void RaiseModified(KyObject* child, bool) override { modified << dynamic_cast<IDatItem*>(child)->key(); }
  QString file;
  QStringList added, deleted, modified;
};

// Holds what a test needs around one application instance. The application and its factory table
// are global, so SetUp() and TearDown() have to leave both as the next test expects them.
class UsrBatchItem : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    // Taken before the test body runs, so these are the factories that were in force before any
    // replacement. The index n ties each saved factory to its entry in kReplaced.
    for (size_t n = 0; n < std::size(kReplaced); ++n) saved[n] = AppMembers::factory(kReplaced[n]);
  }
  void TearDown() override {
    // The application goes first, so that it is still torn down under the factories the test
    // chose; the earlier ones are put back only for the next test.
    KyGlobals::KyAppCleanup();
    for (size_t n = 0; n < std::size(kReplaced); ++n) AppMembers::setFactory(kReplaced[n], saved[n]);
  }
  // The members a test may replace, and their factories before it.
  static constexpr AppMember kReplaced[] = {AppMember::TemplateList, AppMember::StorefrontWidthTemplate,
                                            AppMember::StorefrontHeightTemplate};
  // Runs parallel to kReplaced. A test that replaces a further member needs that member added to
  // kReplaced, or its factory would remain in force for the tests after it.
  AppMembers::Factory saved[std::size(kReplaced)];
  // Starts the application on a root with the sites (ebay.xml left out: the
  // built-in eBay row).
  void start(bool builtInEbay = false) {
    // Clears a value inherited from the shell or another test, so that the outcome does not depend
    // on the environment of the machine.
    qunsetenv("KYPRO_ROOT");
    const QString dir = root.filePath(QStringLiteral("sites"));
    // When the built-in row is wanted, the file is merely not written; sites5.xml below names
    // ebay.xml in both cases.
    if (!builtInEbay) test::writeTextFile(dir + QStringLiteral("/ebay.xml"), kEbay);
    test::writeTextFile(dir + QStringLiteral("/yahoo.xml"), kYahoo);
    test::writeTextFile(dir + QStringLiteral("/amazon.xml"), kAmazon);
    test::writeTextFile(dir + QStringLiteral("/ky.xml"), kStore);
    test::writeTextFile(dir + QStringLiteral("/sites5.xml"),
                        "<sites><s file='ebay.xml'/><s file='yahoo.xml'/><s file='amazon.xml'/><s file='ky.xml'/></sites>");
    QString path = root.path();
    // ASSERT_TRUE returns without a value, so start() has to stay void. On failure it leaves
    // start() only, and the calling test continues, already marked as failed.
    ASSERT_TRUE(app().init(path, QStringLiteral("JdPro"), QStringLiteral("100"), false));
  }
  static CKyApp& app() { return KyGlobals::KyApp(); }
  // The callbacks capture the fixture, so an item must not outlive it. Tests keep their items in
  // local variables, which are gone before the fixture is destroyed.
  std::shared_ptr<CUsrBatchItem> item() {
    auto i = std::make_shared<CUsrBatchItem>();
    // Records the key of each changed field in order of arrival. The "?" covers a notification
    // that comes without a field.
    i->setOnFieldModified([this](IDatField* f) { modified << (f ? f->key() : QStringLiteral("?")); });
    i->setOnFieldInvalid([this](IDatField* f, const QString& m) { invalid << f->key() + QStringLiteral(": ") + m; });
    return i;
  }
  // The item's XML as its data half writes it.
  static QString xmlOf(CUsrBatchItem& i) {
    CUtlXMLWriter w;
    w.setPretty(true);
    auto out = std::make_shared<DictionaryObject>();
    i.WriteXML(w, out.get());
    return out->dict.item(QStringLiteral("xml")).toString();
  }
  // Returns false when the text does not parse, otherwise the result of ReadXML(). The validity
  // that ReadXML() reports separately is not part of that result.
  static bool readInto(CUsrBatchItem& i, const QString& xml) {
    pugi::xml_document doc;
    if (!dattext::parseRecordText(xml, doc)) return false;
    bool valid = true;
    return i.ReadXML(doc.document_element(), valid);
  }
  // Every field's key and text, but the keys given.
  static QStringList valuesBut(CUsrBatchItem& i, const QStringList& leftOut) {
    QStringList out;
    for (const DatFieldRef& f : i.Fields())
      if (!leftOut.contains(f->key())) out << f->key() + QLatin1Char('=') + f->ValueText();
    return out;
  }
  // Pairs appear in the dictionary's own order, which the expected strings rely on: "gallery" is
  // listed ahead of "ebay_st_duration" because it was added first, although it sorts after it.
  static QString dictText(const CDatFieldDict* d) {
    QStringList out;
    for (const auto& [k, v] : d->Dict()) out << k + QLatin1Char('=') + v.toString();
    return out.join(QLatin1Char(';'));
  }

  // Declared first and therefore destroyed last, after the host and the lists; by then TearDown()
  // has already closed the application that used its files.
  test::TestRoot root;
  test::RecordedQuestions questions;
  NoSiteHost host;
  QStringList modified, invalid;
};

}  // namespace

// Lists compare element by element, so a field that is added, removed or moved fails this test
// even if its defaults are right.
TEST_F(UsrBatchItem, ANewItemHasTheFieldsOfTheTableInOrderWithTheirDefaults) {
  start();
  auto i = item();
  QStringList keys;
  for (const DatFieldRef& f : i->Fields()) keys << f->key();
  EXPECT_EQ(keys, (QStringList{"Title", "Desc", "SKU", "ISBN", "Site", "FixedPrice", "StartBid", "Reserve", "Qty",
                               "QtyAvail", "Duration", "CounterStyle", "Template", "template_name", "Category",
                               "SecondCategory", "Launch", "Images", "Glints", "ItemSpecific", "ItemSpecific1",
                               "ItemSpecific2", "LUID", "Status", "use_ky_checkout", "autopay_accepted",
                               "shipping_option_1", "shipping_1_carrier", "shipping_1_amount", "shipping_option_2",
                               "shipping_2_carrier", "shipping_2_amount", "custom_shipping", "custom_shipping_carrier",
                               "custom_shipping_amount", "custom_shipping_1", "custom_shipping_carrier_1",
                               "custom_shipping_amount_1", "wb_auto_send", "Weight", "Length", "Width", "Height",
                               "BuyNowPrice", "SiteSpecific"}));
  QStringList mandatory;
  for (const DatFieldRef& f : i->Fields())
    if (f->mandatory()) mandatory << f->key();
  // A second pass in the same order picks out the fields that must be filled. Reserve, BuyNowPrice
  // and the shipping fields are not among them.
  EXPECT_EQ(mandatory, (QStringList{"Title", "Desc", "Site", "Qty", "Duration", "CounterStyle", "Category", "Launch",
                                    "Images", "LUID", "SiteSpecific"}));
  EXPECT_EQ(i->qty()->number(), 1);
  EXPECT_EQ(i->FixedPrice()->text(), QStringLiteral("false"));
  EXPECT_EQ(i->status()->text(), QStringLiteral("Valid"));
  EXPECT_EQ(i->TemplateName()->text(), QStringLiteral("Blank Template"));
  EXPECT_EQ(i->launch()->text(), QStringLiteral("now"));
  // The item counts as valid although the test has filled in none of its mandatory fields:
  // validity is a stored set of flags, not worked out from the fields at this point.
  EXPECT_TRUE(i->ItemValidity().GeneralValid && i->ItemValidity().SiteSpecificValid && i->ItemValidity().ImagesValid);
  // Without a site there is no picture limit to look up, and -1 stands for that.
  EXPECT_EQ(i->maxImages(), -1);
  EXPECT_FALSE(i->IsSubmitted());
  EXPECT_EQ(i->typeName(), QStringLiteral("CUsrBatchItem"));
  EXPECT_EQ(i->label(), QStringLiteral("Batch Item"));
  EXPECT_EQ(i->XMLTagName(), QStringLiteral("BatchItem"));
  // Four decimals for the weight only; a blank amount is taken.
  EXPECT_TRUE(i->Weight()->setValue(QStringLiteral("1.2345")));
  EXPECT_EQ(i->Weight()->CurrencyValue(), money(1.2345));
  EXPECT_TRUE(i->Reserve()->setValue(QString()));
  // One character too many is refused outright by setValue(). PasteInvItem() treats long values
  // differently and cuts them, to 30 characters for the SKU and 12 for the ISBN.
  EXPECT_FALSE(i->SKU()->setValue(QString(31, QLatin1Char('s'))));
  EXPECT_FALSE(i->ISBN()->setValue(QString(13, QLatin1Char('1'))));

  // The images flag alone does not make the item invalid. The second step leaves it false and
  // clears SiteSpecificValid too, so the change in isValid() comes from the site-specific flag.
  ItemValidityStructure bad;
  bad.ImagesValid = false;
  i->setItemValidity(bad);
  EXPECT_TRUE(i->isValid());
  bad.SiteSpecificValid = false;
  i->setItemValidity(bad);
  EXPECT_FALSE(i->isValid());
  i->ResetItemValidity();
  EXPECT_TRUE(i->isValid());
}

TEST_F(UsrBatchItem, ChangingTheSiteEmptiesExactlyTheNamedFields) {
  // Has to come before start(), since the application is initialised there and takes its template
  // list from the factory registered by then.
  AppMembers::setFactory(AppMember::TemplateList, [](CKyApp&) -> ObjectRef { return std::make_shared<RecordingTemplates>(); });
  start();
  struct Case {
    const char* to;
    qint32 duration;
    // Zero means that the field was emptied. 7 is on both the ebay and the yahoo list and survives
    // that move, but amazon offers just 10, so there it is dropped.
    qint32 durationAfter;
    const char* templateAfter;
  } cases[] = {
      {"yahoo", 1, 0, "Blank Template"},  // 1 is no yahoo duration; yahoo takes no templates
      {"yahoo", 7, 7, "Blank Template"},
      {"amazon", 7, 0, "Shiny"},          // amazon takes templates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // Each case gets a new item, so what an earlier move emptied cannot influence the next one.
    auto i = item();
    ASSERT_TRUE(i->site()->setValue(QStringLiteral("ebay")));
    i->title()->setValue(QStringLiteral("Coin"));
    i->Category()->setValue(QStringLiteral("253"));
    i->Category1()->setValue(QStringLiteral("99"));
    i->Duration()->setValue(c.duration);
    i->TemplateName()->setValue(QStringLiteral("Shiny"));
    i->StartBid()->setValue(QStringLiteral("2.50"));
    i->SiteSpecific()->Dict().setItem(QStringLiteral("gallery"), QStringLiteral("1"));
    i->ItemSpecific()->Dict().setItem(QStringLiteral("Color"), QStringLiteral("Red"));
    // The doubled backslash is a single one in the stored value, which reads v1\;Red.
    i->ItemSpecific1()->Dict().setItem(QStringLiteral("a1"), QStringLiteral("v1\\;Red"));
    i->ItemSpecific2()->Dict().setItem(QStringLiteral("a2"), QStringLiteral("v2\\;Blue"));
    // These fields are left out of the snapshot because the change may alter them; they are
    // checked one by one further down. Whatever else differs afterwards is a failure.
    const QStringList named{"Site", "Category", "SecondCategory", "Duration", "template_name"};
    const QStringList before = valuesBut(*i, named);
    // The same site again resets nothing.
    i->site()->setValue(QStringLiteral("ebay"));
    EXPECT_EQ(i->Category()->text(), QStringLiteral("253"));

    // Filling the item has already logged changes, so the list is emptied to count only those of
    // the move.
    modified.clear();
    i->site()->setValue(QString::fromLatin1(c.to));
    // Several fields are emptied by the move, yet only the site reports a change. The other resets
    // must stay silent, and a listener has to refresh those fields when it hears of "Site".
    EXPECT_EQ(modified, QStringList{"Site"});
    EXPECT_EQ(i->Category()->text(), QString());
    EXPECT_EQ(i->Category1()->text(), QString());
    EXPECT_EQ(i->Duration()->number(), c.durationAfter);
    EXPECT_EQ(i->TemplateName()->text(), QString::fromLatin1(c.templateAfter));
    EXPECT_EQ(dictText(i->SiteSpecific()), QString());
    EXPECT_EQ(dictText(i->ItemSpecific1()), QString());
    EXPECT_EQ(dictText(i->ItemSpecific2()), QString());
    // Of the three item-specific dictionaries this one is kept, while ItemSpecific1 and
    // ItemSpecific2 are emptied with the site options.
    EXPECT_EQ(dictText(i->ItemSpecific()), QStringLiteral("Color=Red"));
    // Nothing else moved (the dictionaries have no text of their own).
    EXPECT_EQ(valuesBut(*i, named), before);
    EXPECT_EQ(i->title()->text(), QStringLiteral("Coin"));
    EXPECT_TRUE(i->IsModified());
  }
  // A site that the catalogue does not know is refused, and nothing changes.
  auto i = item();
  ASSERT_TRUE(i->site()->setValue(QStringLiteral("ebay")));
  ASSERT_TRUE(i->Category()->setValue(QStringLiteral("253")));
  modified.clear();
  // The site is checked before anything is reset. A refused value therefore leaves the old site
  // and category 253 in place and raises no change event.
  EXPECT_FALSE(i->site()->setValue(QStringLiteral("nowhere")));
  EXPECT_EQ(i->site()->text(), QStringLiteral("ebay"));
  EXPECT_EQ(i->Category()->text(), QStringLiteral("253"));
  EXPECT_TRUE(modified.isEmpty());
}

TEST_F(UsrBatchItem, AnItemReadFromItsFileStartsTheSiteChangeFromTheSiteItHolds) {
  start();
  auto a = item();
  a->site()->setValue(QStringLiteral("ebay"));
  a->Category()->setValue(QStringLiteral("253"));
  const QString xml = xmlOf(*a);
  auto b = item();
  ASSERT_TRUE(readInto(*b, xml));
  // Reading does not go through a change of site by the user, so it has to record the site itself.
  // It also must not mark the item as modified.
  EXPECT_EQ(b->previousSite(), QStringLiteral("ebay"));
  EXPECT_FALSE(b->IsModified());
  // With ebay known as the starting point, this move empties category 253 just as it would on an
  // item filled in by hand.
  b->site()->setValue(QStringLiteral("yahoo"));
  EXPECT_EQ(b->Category()->text(), QString());
}

TEST_F(UsrBatchItem, ReadingAndSavingNeverChangesTheStoredValues) {
  start(true);  // eBay from the built-in row: no fixed price
  auto a = item();
  a->site()->setValue(QStringLiteral("ebay"));
  // SetRawValue() bypasses the checks of setValue(), which makes it possible to store a fixed
  // price on a site that does not allow one.
  a->FixedPrice()->SetRawValue(QStringLiteral("true"));
  a->SiteSpecific()->Dict().setItem(QStringLiteral("binprice"), QStringLiteral("12.00"));
  a->title()->setValue(QStringLiteral("Lamp"));
  const QString xml = xmlOf(*a);
  // Makes sure that the raw value reached the XML, so that the round trip below really carries a
  // value the site would refuse.
  ASSERT_TRUE(xml.contains(QStringLiteral("<FixedPrice>")));

  auto b = item();
  ASSERT_TRUE(readInto(*b, xml));
  EXPECT_EQ(b->FixedPrice()->text(), QStringLiteral("true"));
  // The 12.00 is still in the binprice option at this stage; reading must not move it into the
  // price field, or the next save would differ from the file.
  EXPECT_EQ(b->BuyNowPrice()->CurrencyValue(), Money{});
  EXPECT_EQ(xmlOf(*b), xml);
  EXPECT_FALSE(b->IsModified());

  // The seller's commit puts both right.
  ASSERT_TRUE(b->CommitModify());
  EXPECT_EQ(b->FixedPrice()->text(), QStringLiteral("false"));
  // The option's 12.00 becomes the price, and the option itself is removed, so the amount is held
  // in one place only.
  EXPECT_EQ(b->BuyNowPrice()->CurrencyValue(), money(12));
  EXPECT_FALSE(b->SiteSpecific()->Dict().Exists(QStringLiteral("binprice")));
}

TEST_F(UsrBatchItem, BuyNowPricesMoveOutOfTheSiteOptionsOfTheirOwnSiteOnly) {
  start();
  struct Case {
    const char* site;
    // Each site has its own option names: binprice on ebay, BidOrBuyPrice on yahoo, and the
    // selling-take-it pair on amazon. A name that belongs to another site is an ordinary option
    // and stays, as binprice does on yahoo and ky_sf.
    std::vector<std::pair<const char*, const char*>> options;
    // The item starts at 4.00, so 4.00 here means that no price was taken over. On amazon the 8.00
    // counts only when selling-take-it is "Y".
    const char* buyNow;
    // Amazon's pair is removed even when it says "N" and its price is not used; the unrelated x=1
    // remains.
    const char* optionsAfter;
  } cases[] = {
      {"ebay", {{"binprice", "9.50"}, {"gallery", "1"}}, "9.50", "gallery=1"},
      {"yahoo", {{"binprice", "9.50"}}, "4.00", "binprice=9.50"},
      {"yahoo", {{"BidOrBuyPrice", "7.00"}}, "7.00", ""},
      {"amazon", {{"selling-take-it", "N"}, {"selling-take-it-price", "8.00"}, {"x", "1"}}, "4.00", "x=1"},
      {"amazon", {{"selling-take-it", "Y"}, {"selling-take-it-price", "8.00"}}, "8.00", ""},
      {"ky_sf", {{"binprice", "9.50"}}, "4.00", "binprice=9.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    auto i = item();
    i->site()->setValue(QString::fromLatin1(c.site));
    i->BuyNowPrice()->setValue(QStringLiteral("4.00"));
    auto rec = std::make_shared<CUsrProfileItemSite>(app().memberAs<CGblSiteList>(AppMember::SiteList));
    // The record is created for the same site as the item and has no parent, so it stays outside
    // any profile.
    rec->init(nullptr, QString::fromLatin1(c.site));
    for (const auto& [k, v] : c.options) rec->SiteSpecific()->Dict().setItem(QString::fromLatin1(k), QString::fromLatin1(v));
    // The getter alone changes nothing.
    EXPECT_EQ(i->BuyNowPrice()->CurrencyValue(), money(4));
    // The paste first brings in the record's options and then moves the price out of them, which
    // is why the options are put on the record and not on the item.
    i->PasteProfileItemSite(*rec);
    EXPECT_EQ(i->BuyNowPrice()->CurrencyValue(), money(QString::fromLatin1(c.buyNow).toDouble()));
    EXPECT_EQ(dictText(i->SiteSpecific()), QString::fromLatin1(c.optionsAfter));
  }
}

TEST_F(UsrBatchItem, AProfileRecordPastesItsSiteSettings) {
  AppMembers::setFactory(AppMember::TemplateList, [](CKyApp&) -> ObjectRef { return std::make_shared<RecordingTemplates>(); });
  start();
  auto rec = std::make_shared<CUsrProfileItemSite>(app().memberAs<CGblSiteList>(AppMember::SiteList));
  rec->init(nullptr, QStringLiteral("ebay"));
  rec->Category()->setValue(QStringLiteral("253"));
  rec->SecondCategory()->setValue(QStringLiteral("99"));
  rec->CounterStyle()->setValue(4);
  rec->Duration()->setValue(7);
  rec->TemplateName()->setValue(QStringLiteral("Shiny"));
  rec->SiteSpecific()->Dict().setItem(QStringLiteral("gallery"), QStringLiteral("2"));
  auto i = item();
  i->site()->setValue(QStringLiteral("ebay"));
  // An option that the record lacks. It must be gone afterwards, which shows that the paste
  // replaces the dictionary instead of merging into it.
  i->SiteSpecific()->Dict().setItem(QStringLiteral("old"), QStringLiteral("1"));
  i->PasteProfileItemSite(*rec);
  EXPECT_EQ(i->Category()->text(), QStringLiteral("253"));
  EXPECT_EQ(i->Category1()->text(), QStringLiteral("99"));
  EXPECT_EQ(i->CounterStyle()->number(), 4);
  EXPECT_EQ(i->Duration()->number(), 7);
  EXPECT_EQ(i->TemplateName()->text(), QStringLiteral("Shiny"));
  EXPECT_EQ(dictText(i->SiteSpecific()), QStringLiteral("gallery=2"));
  // The item has a copy: changing it leaves the profile's alone.
  i->SiteSpecific()->Dict().setItem(QStringLiteral("gallery"), QStringLiteral("0"));
  EXPECT_EQ(dictText(rec->SiteSpecific()), QStringLiteral("gallery=2"));
}

TEST_F(UsrBatchItem, AStoreListingLosesTheOptionsItMayNotCarry) {
  start();
  struct Case {
    // FixedPrice holds one of three texts, not a plain flag: "store", "true" or "false".
    const char* type;
    // All five options start on the item. A store listing loses featured and private and has
    // gallery set to 0; a fixed price loses private and the store duration; an auction loses the
    // store duration alone.
    const char* after;
  } cases[] = {
      {"store", "gallery=0;ebay_st_duration=1;keep=1"},  // a store listing keeps its store duration
      {"true", "gallery=2;featured=1;keep=1"},
      {"false", "gallery=2;featured=1;private=1;keep=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto i = item();
    i->site()->setValue(QStringLiteral("ebay"));
    i->FixedPrice()->setValue(QString::fromLatin1(c.type));
    // The order of this list is also the order in the expected text. "keep" has no rule of its own
    // and must survive each type.
    for (const char* k : {"gallery", "featured", "private", "ebay_st_duration", "keep"})
      i->SiteSpecific()->Dict().setItem(QString::fromLatin1(k),
                                        QLatin1String(k) == QLatin1String("gallery") ? QStringLiteral("2") : QStringLiteral("1"));
    // The options were written straight into the dictionary after the type was set, so this call
    // sees the complete set together with the final type.
    i->deleteForbidedSpecifics();
    EXPECT_EQ(dictText(i->SiteSpecific()), QString::fromLatin1(c.after));
  }
}

TEST_F(UsrBatchItem, AnInventoryItemPastesItsValuesAndItsProfile) {
  start();
  const auto profiles = app().memberAs<CUsrProfileList>(AppMember::UsrProfileList);
  ASSERT_TRUE(profiles);
  const auto profile = profiles->GetDefaultProfile();
  ASSERT_TRUE(profile);
  // Edits the record inside the default profile itself. The same profile is handed to the
  // inventory item below, so the paste finds category 99, duration 3 and the option there.
  const auto ebayRec = profile->ItemSiteById(QStringLiteral("ebay"));
  ebayRec->Category()->setValue(QStringLiteral("99"));
  ebayRec->Duration()->setValue(3);
  ebayRec->SiteSpecific()->Dict().setItem(QStringLiteral("from"), QStringLiteral("profile"));

  struct Case {
    const char* site;
    const char* bFixed;
    // Category ids meant to override the profile's for this site. "253, 99" fills both categories,
    // while "253 99 3" with its three ids fills only the first. Blank text counts as no override,
    // and ebay then falls back to the profile's 99.
    const char* overrideText;
    const char* category;
    const char* second;
    // Whether ItemSpecific1 is expected to be copied: in these cases that happens for ebay, but
    // not for yahoo or an item without a site.
    bool specifics;
  } cases[] = {
      {"ebay", "false", "253, 99", "253", "99", true},
      {"ebay", "true", "  ", "99", "", true},
      {"ebay", "false", "253 99 3", "253", "", true},
      {"yahoo", "false", "", "", "", false},
      {"", "false", "123 456", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.site) + "/" + c.bFixed + "/" + c.overrideText);
    auto inv = std::make_shared<FakeInvItem>();
    inv->profile = profile;
    inv->m_title->setValue(QStringLiteral("Old coin"));
    // Both this value and the UPC are longer than the item's fields accept. The paste has to
    // shorten them first, because setValue() would refuse them and leave the fields empty.
    inv->m_sku->setValue(QString(40, QLatin1Char('k')));
    inv->m_upc->setValue(QStringLiteral("0123456789012345"));
    inv->m_desc->setValue(QStringLiteral("Silver"));
    inv->m_startBid->setValue(QStringLiteral("1.00"));
    inv->m_reserve->setValue(QStringLiteral("5.00"));
    inv->m_buy->setValue(QStringLiteral("9.00"));
    inv->m_qtyNow->setValue(3);
    inv->m_images->Add(QStringLiteral("front.jpg"), nullptr);
    inv->m_carrier1->setValue(QStringLiteral("Choose one"));
    inv->m_amount1->setValue(QStringLiteral("0.00"));
    inv->m_carrier2->setValue(QStringLiteral("UPS"));
    inv->m_amount2->setValue(QStringLiteral("6.50"));
    inv->m_option2->setValue(true);
    inv->m_weight->setValue(QStringLiteral("1.5"));
    // Overrides are stored per site id, so the text applies only to an item on that same site.
    inv->m_override->Dict().setItem(QString::fromLatin1(c.site), QString::fromLatin1(c.overrideText));
    inv->m_is1->Dict().setItem(QStringLiteral("a1"), QStringLiteral("v\\;x"));

    auto i = item();
    // The site has to be set before the paste, which uses it to choose both the override and the
    // profile record. The last case leaves the item without one and gets no category despite its
    // override text.
    if (*c.site) i->site()->setValue(QString::fromLatin1(c.site));
    // Values of the item's own, set beforehand to show which ones the paste overwrites and which
    // it leaves.
    i->shipping_1_carrier()->setValue(QStringLiteral("USPS"));
    i->shipping_1_amount()->setValue(QStringLiteral("3.00"));
    i->StartBid()->setValue(QStringLiteral("0.50"));
    i->PasteInvItem(*inv, QString::fromLatin1(c.bFixed));

    EXPECT_EQ(i->title()->text(), QStringLiteral("Old coin"));
    EXPECT_EQ(i->SKU()->text(), QString(30, QLatin1Char('k')));
    EXPECT_EQ(i->ISBN()->text(), QStringLiteral("012345678901"));
    EXPECT_EQ(i->desc()->text(), QStringLiteral("Silver"));
    // Start bid and reserve are taken over for an auction only. For a fixed price the item keeps
    // its 0.50 and has no reserve, while the buy-now price of 9.00 is pasted in both cases.
    const bool auction = QLatin1String(c.bFixed) == QLatin1String("false");
    EXPECT_EQ(i->StartBid()->CurrencyValue(), money(auction ? 1.0 : 0.5));
    EXPECT_EQ(i->Reserve()->CurrencyValue(), money(auction ? 5.0 : 0.0));
    EXPECT_EQ(i->BuyNowPrice()->CurrencyValue(), money(9));
    EXPECT_EQ(i->qty()->number(), 3);
    EXPECT_EQ(i->Images()->names(), QStringList{"front.jpg"});
    // "Choose one" and 0.00 leave the item's own.
    EXPECT_EQ(i->shipping_1_carrier()->text(), QStringLiteral("USPS"));
    EXPECT_EQ(i->shipping_1_amount()->CurrencyValue(), money(3));
    EXPECT_EQ(i->shipping_2_carrier()->text(), QStringLiteral("UPS"));
    EXPECT_EQ(i->shipping_2_amount()->CurrencyValue(), money(6.5));
    EXPECT_TRUE(i->shipping_option_2()->flag());
    EXPECT_EQ(i->Weight()->CurrencyValue(), money(1.5));
    EXPECT_EQ(i->Category()->text(), QString::fromLatin1(c.category));
    EXPECT_EQ(i->Category1()->text(), QString::fromLatin1(c.second));
    EXPECT_EQ(dictText(i->ItemSpecific1()), c.specifics ? QStringLiteral("a1=v\\;x") : QString());
    if (QLatin1String(c.site) == QLatin1String("ebay")) {
      // Neither value comes from the inventory item: the duration and the option show that the
      // profile's ebay record was pasted as well.
      EXPECT_EQ(i->Duration()->number(), 3);
      EXPECT_EQ(dictText(i->SiteSpecific()), QStringLiteral("from=profile"));
    }
  }
}

TEST_F(UsrBatchItem, ThePreferencesGiveShippingOnlyWhenAskedAndTheFlagsAlways) {
  start();
  const auto prefs = app().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  ASSERT_TRUE(prefs);
  // Sets one standard and one custom shipping service, so that both groups are seen to follow
  // copyShipping.
  prefs->ShipOption1()->setValue(true);
  prefs->ShipCarrier1()->setValue(QStringLiteral("DHL"));
  prefs->ShipAmount1()->setValue(QStringLiteral("4.25"));
  prefs->ShipOptionCust1()->setValue(true);
  prefs->ShipCarrierCust1()->setValue(QStringLiteral("Courier"));
  // These three preferences reach the item whatever copyShipping says, so the checks on them below
  // do not depend on the loop value.
  prefs->WBNAutoSend()->setValue(true);
  prefs->UseKyCheckout()->setValue(true);
  prefs->AutopayAccepted()->setValue(true);
  for (const bool copyShipping : {false, true}) {
    SCOPED_TRACE(copyShipping);
    auto i = item();
    modified.clear();
    i->ApplyPAMPreferences(copyShipping);
    EXPECT_EQ(i->shipping_option_1()->flag(), copyShipping);
    EXPECT_EQ(i->shipping_1_carrier()->text(), copyShipping ? QStringLiteral("DHL") : QString());
    EXPECT_EQ(i->shipping_1_amount()->CurrencyValue(), copyShipping ? money(4.25) : Money{});
    EXPECT_EQ(i->custom_shipping1()->flag(), copyShipping);
    EXPECT_EQ(i->custom_shipping_carrier1()->text(), copyShipping ? QStringLiteral("Courier") : QString());
    EXPECT_TRUE(i->WinningBidderNotification()->flag());
    EXPECT_TRUE(i->UseKyCheckout()->flag());
    EXPECT_TRUE(i->AutopayAccepted()->flag());
    // The three flags are set raw: no event of theirs.
    EXPECT_FALSE(modified.contains(QStringLiteral("wb_auto_send")));
    // Without shipping nothing is logged at all. With it, the events come from the shipping
    // fields, which are set in the ordinary way.
    EXPECT_EQ(modified.isEmpty(), !copyShipping);
  }
}

TEST_F(UsrBatchItem, ThePreviewGoesThroughTheTemplateInterface) {
  AppMembers::setFactory(AppMember::TemplateList, [](CKyApp&) -> ObjectRef { return std::make_shared<RecordingTemplates>(); });
  // The storefront templates are application members of their own and do not come from the
  // template list. Giving each its own name lets the result show which was chosen.
  AppMembers::setFactory(AppMember::StorefrontWidthTemplate,
                         [](CKyApp&) -> ObjectRef { return std::make_shared<RecordingTemplate>(QStringLiteral("width")); });
  AppMembers::setFactory(AppMember::StorefrontHeightTemplate,
                         [](CKyApp&) -> ObjectRef { return std::make_shared<RecordingTemplate>(QStringLiteral("height")); });
  start();
  auto i = item();
  i->site()->setValue(QStringLiteral("ebay"));
  i->title()->setValue(QStringLiteral("Lamp"));
  i->CounterStyle()->setValue(2);
  const QString missing = QStringLiteral(
      "<BODY><B> Template not available ! </B><BR>Template has been deleted or you have not yet synchronized this "
      "QdPro version</BODY>");
  EXPECT_EQ(i->GetPreviewHTML(), missing);  // "Blank Template" is no saved template here
  i->TemplateName()->setValue(QStringLiteral("Shiny"));
  // Read from left: counter style 2, title, site, checkout off, no entries in ItemSpecific1,
  // autopay off and FixedPrice as "false". Nothing follows the last semicolon because no shipping
  // option is on.
  EXPECT_EQ(i->GetPreviewHTML(), QStringLiteral("Shiny body: 2;Lamp;ebay;-;0;-;false;"));
  // Turns on the second standard service while the first stays off, and adds a custom one.
  i->shipping_option_2()->setValue(true);
  i->shipping_2_carrier()->setValue(QStringLiteral("UPS"));
  i->shipping_2_amount()->setValue(QStringLiteral("6.50"));
  i->custom_shipping()->setValue(true);
  i->custom_shipping_carrier()->setValue(QStringLiteral("Van"));
  i->UseKyCheckout()->setValue(true);
  i->ItemSpecific1()->Dict().setItem(QStringLiteral("a"), QStringLiteral("b"));
  // Both services share a single row, standard on the left and custom on the right, with an empty
  // last cell. UPS moves up to the first row because the first service is off. Amounts are taken
  // from ValueText(), so the test does not fix their format.
  EXPECT_EQ(i->GetPreviewHTML(), QStringLiteral("Shiny body: 2;Lamp;ebay;checkout;1;-;false;[UPS|") +
                                     i->shipping_2_amount()->ValueText() + QStringLiteral("|Van|") +
                                     i->custom_shipping_amount()->ValueText() + QStringLiteral("|]"));

  // The storefront: the first picture's shape picks the template.
  auto s = item();
  s->site()->setValue(QStringLiteral("ky_sf"));
  s->title()->setValue(QStringLiteral("Book"));
  // Without a picture there is no shape to go by, and the width template is the fallback.
  EXPECT_TRUE(s->GetPreviewHTML().startsWith(QStringLiteral("width store: Book;0;")));
  s->Images()->Add(QStringLiteral("tall.jpg"), std::make_shared<Picture>(QSize(100, 300)));
  EXPECT_TRUE(s->GetPreviewHTML().startsWith(QStringLiteral("height store: Book;1;")));
  // Only the first picture counts, so the tall one has to go before the next shape can be tested.
  s->Images()->Clear();
  // A square picture takes the width template too; of the shapes tried here, only the one taller
  // than wide selects the height template.
  s->Images()->Add(QStringLiteral("wide.jpg"), std::make_shared<Picture>(QSize(300, 300)));
  EXPECT_TRUE(s->GetPreviewHTML().startsWith(QStringLiteral("width store: Book;1;")));
}

TEST_F(UsrBatchItem, TheAllocatorLendsBatchItemsAndCopiesGoBackThroughTheLease) {
  start();
  auto* alloc = dynamic_cast<IAllocItem*>(app().ItemFactory().get());
  ASSERT_TRUE(alloc);
  // Filled in by ialloc() with the number of the loan, which the item then also reports through
  // token().
  qint32 token = 0;
  ItemLease lent(alloc->ialloc(false, IAllocItem::kTBATCH, IAllocItem::kTLOCKED, QString(), token, QString(), QString()));
  const auto i = std::dynamic_pointer_cast<CUsrBatchItem>(lent.ref());
  ASSERT_TRUE(i);
  EXPECT_GT(token, 0);
  EXPECT_EQ(i->token(), token);
  i->site()->setValue(QStringLiteral("ebay"));
  i->title()->setValue(QStringLiteral("Lamp"));
  {
    // A copy is a loan of its own with its own token, so it gets its own lease, which ends with
    // this block while the first item stays on loan.
    ItemLease copy(i->Copy());
    const auto c = std::dynamic_pointer_cast<CUsrBatchItem>(copy.ref());
    ASSERT_TRUE(c);
    EXPECT_NE(c.get(), i.get());
    EXPECT_NE(c->token(), token);
    EXPECT_EQ(c->title()->text(), QStringLiteral("Lamp"));
    // The copy has to take the previous site along with the field values, or its next change of
    // site would start from nothing.
    EXPECT_EQ(c->previousSite(), QStringLiteral("ebay"));
  }
  // The list: composite key, and the commits.
  auto list = std::make_shared<FakeBatchList>();
  list->file = root.filePath(QStringLiteral("b.kyb"));
  // The list is passed as a plain pointer and must stay alive until the item is detached again
  // below.
  i->init(list.get(), QStringLiteral("12"));
  EXPECT_EQ(i->key(), QStringLiteral("B7.BatchItem12"));
  // Adding and deleting hand the list the short key 12, while a modification hands over the item
  // itself. This is why the recorded keys differ in form.
  EXPECT_TRUE(i->CommitAdd());
  EXPECT_EQ(list->added, QStringList{"12"});
  EXPECT_TRUE(i->CommitModify());
  EXPECT_EQ(list->modified, QStringList{"B7.BatchItem12"});
  EXPECT_TRUE(i->CommitDelete());
  EXPECT_EQ(list->deleted, QStringList{"12"});
  // The list was declared after the lease and is therefore destroyed first. Detaching the item
  // here keeps it from going back to the allocator with a pointer to a list that is gone.
  i->init(nullptr, QString());

  // Reset: no list, defaults, no previous site.
  i->MultiEdit();
  // Set so that the reset has something to clear; the check below expects it to be false again.
  i->setMultiEdit(true);
  ASSERT_TRUE(i->Reset());
  EXPECT_EQ(i->title()->text(), QString());
  EXPECT_EQ(i->previousSite(), QString());
  EXPECT_FALSE(i->MultiEdit());
  EXPECT_EQ(i->Parent(), nullptr);
}

TEST_F(UsrBatchItem, TheStorefrontCategoryTypeAndThePictureLimitComeFromTheSite) {
  start();
  auto i = item();
  // "pa" is the answer whenever no type can be found. The steps below reach it without a site, on
  // a site without FixedTLC and with an unknown category.
  EXPECT_EQ(i->GetCategoryType(), QStringLiteral("pa"));
  i->site()->setValue(QStringLiteral("ebay"));
  EXPECT_EQ(i->maxImages(), 12);
  i->Category()->setValue(QStringLiteral("253"));
  EXPECT_EQ(i->GetCategoryType(), QStringLiteral("pa"));  // no FixedTLC
  i->site()->setValue(QStringLiteral("ky_sf"));
  i->Category()->setValue(QStringLiteral("s1"));
  // Here FixedTLC is set and s1 lies on the shelf of type "bk", so the type comes from the
  // catalogue.
  EXPECT_EQ(i->GetCategoryType(), QStringLiteral("bk"));
  // Values that the checks refuse, stored as read from a file.
  i->Category()->SetRawValue(QStringLiteral("zz"));
  EXPECT_EQ(i->GetCategoryType(), QStringLiteral("pa"));
  i->site()->SetRawValue(QStringLiteral("nowhere"));
  // An unknown site gives the same -1 as no site, so a caller needs to handle just one value for
  // "no limit known".
  EXPECT_EQ(i->maxImages(), -1);
  // The test sets both the LUID and the status for a submitted item, and clears both again below.
  // SetValidStatus() returns the status to the text that a new item starts with.
  i->luid()->setValue(QStringLiteral("L1"));
  i->status()->setValue(QStringLiteral("Sent"));
  EXPECT_TRUE(i->IsSubmitted());
  i->ResetLUID();
  i->SetValidStatus();
  EXPECT_FALSE(i->IsSubmitted());
  EXPECT_EQ(i->status()->text(), QStringLiteral("Valid"));
}

// The item in its batch file, lent by the application's allocator: a read and a
// save leave its stream as it was (the built-in eBay row allows no fixed price),
// and the upload status of a full save reaches its Status field.
TEST_F(UsrBatchItem, AnItemOfABatchFileReadsAndSavesUnchangedAndTakesItsUploadStatus) {
  start(true);
  auto* alloc = dynamic_cast<CItemAllocator*>(app().ItemFactory().get());
  ASSERT_TRUE(alloc);
  const QString path = root.filePath(QStringLiteral("b.kyb"));
  // Declared outside the block because it has to outlive the first list: it is the text that the
  // second save is compared with.
  QString stored;
  {
    auto list = test::TestBatchList::make("BatchList", IAllocItem::kTBATCH, path, alloc);
    qint32 t = 0;
    // The key 5 and the path tie the item to its place in the batch file, where its text is kept
    // as the stream "5.xml".
    ItemLease lent(alloc->ialloc(true, IAllocItem::kTBATCH, IAllocItem::kTLOCKED, QStringLiteral("5"), t, path, QString()));
    const auto i = std::dynamic_pointer_cast<CUsrBatchItem>(lent.ref());
    ASSERT_TRUE(i);
    i->site()->setValue(QStringLiteral("ebay"));
    i->FixedPrice()->SetRawValue(QStringLiteral("true"));
    i->SiteSpecific()->Dict().setItem(QStringLiteral("binprice"), QStringLiteral("3.00"));
    i->title()->setValue(QStringLiteral("Lamp"));
    CUtlXMLWriter w;
    // Directs the output into the list's own split writer, so each item goes to its own stream and
    // can be read back with DoRead().
    w.setwriterObj(list->GetSplitWriter());
    ASSERT_TRUE(list->data().Save(w, nullptr));
    stored = list->GetSplitWriter()->DoRead(QStringLiteral("5.xml"));
    ASSERT_TRUE(stored.contains(QStringLiteral("Lamp")));
    // The item goes back to the allocator before its list is cleaned up; the end of the test keeps
    // to the same order.
    lent.release();
    list->ObjectCleanup();
  }
  // A new list on the same path, so that the second half works from what was stored in the file.
  auto list = test::TestBatchList::make("BatchList", IAllocItem::kTBATCH, path, alloc);
  qint32 domain = IAllocItem::kTBATCH;
  ItemLease read(alloc->igetk(QStringLiteral("5"), path, QString(), domain, IAllocItem::kTLOCKED));
  const auto i = std::dynamic_pointer_cast<CUsrBatchItem>(read.ref());
  ASSERT_TRUE(i);
  EXPECT_EQ(i->FixedPrice()->text(), QStringLiteral("true"));
  EXPECT_EQ(i->previousSite(), QStringLiteral("ebay"));
  EXPECT_FALSE(i->IsModified());
  // Saves the item by itself. Unlike CommitModify(), this must not correct anything: the fixed
  // price and the binprice option stay as stored, and the stream comes out identical.
  ASSERT_TRUE(alloc->isaveo(read.ref()));
  EXPECT_EQ(list->GetSplitWriter()->DoRead(QStringLiteral("5.xml")), stored);

  auto statuses = std::make_shared<DictionaryObject>();
  // Statuses are looked up by the item's short key, so this entry applies to item 5 alone.
  statuses->dict.setItem(QStringLiteral("5"), QStringLiteral("Sent"));
  CUtlXMLWriter w;
  w.setwriterObj(list->GetSplitWriter());
  // This save passes the statuses along, where the first one passed null. Its success is asked for
  // afterwards through LastSaveOk().
  list->data().WriteXML(w, statuses.get());
  EXPECT_TRUE(list->data().LastSaveOk());
  // The status has to reach the item that is on loan as well as the stream, or a later save of
  // that item would write the old status back.
  EXPECT_EQ(i->status()->text(), QStringLiteral("Sent"));
  EXPECT_TRUE(list->GetSplitWriter()->DoRead(QStringLiteral("5.xml")).contains(QStringLiteral("Sent")));
  read.release();
  list->ObjectCleanup();
}
