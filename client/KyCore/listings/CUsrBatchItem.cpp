/*
 * Holds one listing of a batch as a set of typed fields around a wrapped data item, m_data, and
 * keeps them in line with the chosen site. The constructor makes the fields with this item as
 * their owner; their checks arrive at FieldValidate and their changes at RaiseModified, where a
 * changed site runs siteChanged. ReadXML holds the checks back until the values are in, and
 * normalizeListing runs before an item is added or committed. The Paste methods fill the fields
 * from other sources, and GetPreviewHTML renders them with a listing template.
 */
#include "listings/CUsrBatchItem.h"

#include <pugixml.hpp>

#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/CUsrPrefs.h"
#include "app/IListingTemplate.h"
#include "app/IListingTemplateList.h"
#include "app/IPreviewPicture.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/Utilities.h"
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
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/IInvItemSource.h"

namespace ky {
namespace {

const QString kLabel = QStringLiteral("Batch Item");
const QString kTag = QStringLiteral("BatchItem");

// The field makers of each kind letter.
void makeField(std::shared_ptr<CDatFieldString>& f, IDatItem* item, const QString& key, const char* label,
               const char* def, int maxChars, bool req, bool) {
  f = CDatFieldString::create();
  QString value = QString::fromLatin1(def);
  // The launch time's default is the application's.
  if (key == KyGlobals::KyAppConst().USR_BATCH_LAUNCH()) {
    const QString launch = KyGlobals::KyApp().DefaultLaunch();
    // An empty application default leaves the one from the field list.
    if (!launch.isEmpty()) value = launch;
  }
  f->init(item, key, QString::fromLatin1(label), value, maxChars, QString(), req);
}
void makeField(std::shared_ptr<CDatFieldLong>& f, IDatItem* item, const QString& key, const char* label, int def,
               int maxChars, bool req, bool) {
  f = CDatFieldLong::create();
  f->init(item, key, QString::fromLatin1(label), def, maxChars, QString(), req);
}
void makeField(std::shared_ptr<CDatFieldBoolean>& f, IDatItem* item, const QString& key, const char* label, bool def,
               int maxChars, bool req, bool) {
  f = CDatFieldBoolean::create();
  f->init(item, key, QString::fromLatin1(label), def, maxChars, QString(), req);
}
// The default is left unnamed: amounts start as Money{}. Among the field kinds this one alone uses
// fourDecimals.
void makeField(std::shared_ptr<CDatFieldCurrency>& f, IDatItem* item, const QString& key, const char* label, int,
               int maxChars, bool req, bool fourDecimals) {
  f = CDatFieldCurrency::create();
  f->init(item, key, QString::fromLatin1(label), Money{}, maxChars, QString(), true, req, false, fourDecimals);
}
// The two unnamed numbers are the field list's default and length, unused here; they stay in the
// signature so that one macro can call every makeField.
void makeField(std::shared_ptr<CDatFieldImgSet>& f, IDatItem* item, const QString& key, const char* label, int, int,
               bool req, bool) {
  f = CDatFieldImgSet::create();
  f->init(item, key, QString::fromLatin1(label), nullptr, QString(), QString(), req);
}
void makeField(std::shared_ptr<CDatFieldGlintSet>& f, IDatItem* item, const QString& key, const char* label, int, int,
               bool req, bool) {
  f = CDatFieldGlintSet::create();
  f->init(item, key, QString::fromLatin1(label), nullptr, QString(), QString(), req);
}
void makeField(std::shared_ptr<CDatFieldDict>& f, IDatItem* item, const QString& key, const char* label, int, int,
               bool req, bool) {
  f = CDatFieldDict::create();
  f->init(item, key, QString::fromLatin1(label), nullptr, QString(), QString(), req);
}

// The kind arrives as text from the macro's #kind; just its first letter is compared.
constexpr bool isFourDecimals(const char* kind) { return kind[0] == 'W'; }

std::shared_ptr<CGblSiteList> siteCatalogue() {
  return KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList);
}

IAllocItem* allocator() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

// The object of an allocator's answer as a batch item, or none.
std::shared_ptr<CUsrBatchItem> asBatchItem(const DatItemRef& item) {
  return std::dynamic_pointer_cast<CUsrBatchItem>(item);
}

// Whether an amount field's value is a number other than 0.
bool nonZeroAmount(const IDatField* f) {
  if (!f) return false;
  bool ok = false;
  // Text that is no number leaves ok false and counts as no amount, so PasteInvItem keeps the
  // item's own value.
  const double d = f->Value().toDouble(&ok);
  return ok && d != 0;
}

// Blank text and the entry "Choose one" are no carrier; PasteInvItem then leaves the item's
// carrier alone.
bool usableCarrier(const IDatField* f) {
  if (!f) return false;
  const QString t = f->Value().toString().trimmed();
  return !t.isEmpty() && t != QLatin1String("Choose one");
}

Variant fieldValue(const IDatField* f) { return f ? f->Value() : Variant(); }

}  // namespace

CUsrBatchItem::CUsrBatchItem() : DatItemForwarder(CDatBatchItem::create()) {
  m_data->init(this, nullptr, kLabel, QString(), kTag);
  const CKyAppConst& c = KyGlobals::KyAppConst();
// The makeField overload follows from the type of the m_ member; the kind is passed on as text to
// find the four-decimal amounts.
#define KY_BATCH_ITEM_MAKE(prop, kind, constName, label, def, maxChars, req) \
  makeField(m_##prop, this, c.USR_BATCH_##constName(), label, def, maxChars, req, isFourDecimals(#kind));
  KY_BATCH_ITEM_FIELDS(KY_BATCH_ITEM_MAKE)
#undef KY_BATCH_ITEM_MAKE
}

CUsrBatchItem::~CUsrBatchItem() {
  kyLog(QStringLiteral("CUsrBatchItem TERMINATE"));
  CUsrBatchItem::ObjectCleanup();
}

// Can run twice, once by hand and again from the destructor: m_data is tested, and resetting an
// empty pointer does nothing. Afterwards the fields are null, which is why several methods test
// m_data or a field first.
void CUsrBatchItem::ObjectCleanup() {
  if (m_data) m_data = ObjectDelete(m_data);
#define KY_BATCH_ITEM_DROP(prop, ...) m_##prop.reset();
  KY_BATCH_ITEM_FIELDS(KY_BATCH_ITEM_DROP)
#undef KY_BATCH_ITEM_DROP
}

void CUsrBatchItem::init(IDatItem* parentIn, const QString& keyIn) {
  if (m_data) m_data->init(this, parentIn, kLabel, keyIn, kTag);
}

QString CUsrBatchItem::key() const {
  if (!m_data) return QString();
  const IDatItem* list = m_data->Parent();
  // Own key 7 in a list with key L gives "L.BatchItem7"; without a list the text starts with the
  // dot.
  return (list ? list->key() : QString()) + QLatin1Char('.') + kTag + m_data->key();
}

void CUsrBatchItem::setParent(IDatItem* parent) {
  if (m_data) m_data->setParent(parent);
}

std::shared_ptr<CGblSite> CUsrBatchItem::catalogueSite() const {
  if (!m_site || m_site->text().isEmpty()) return nullptr;
  const std::shared_ptr<CGblSiteList> sites = siteCatalogue();
  return sites ? sites->SiteById(m_site->text()) : nullptr;
}

// The name belongs to the owning list, so an item without a list, or in one that is no
// IDatListOwner, has an empty file name.
QString CUsrBatchItem::fileName() const {
  const auto* owner = dynamic_cast<const IDatListOwner*>(Parent());
  return owner ? owner->FileName() : QString();
}

// ----- reading and events

bool CUsrBatchItem::ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other) {
  ResetItemValidity();
  if (!m_data) return false;
  // The fields' own rules (length, kind) apply while reading; the item's handlers
  // run once all values are in, over the values read, so that no check sees a
  // field before it was read and no refused value is dropped.
  m_loading = true;
  const bool ok = m_data->ReadXML(node, isValidIn, other);
  m_loading = false;
  // Reading is no change of site: the site read is the one a later change starts from.
  m_prevSite = m_site ? m_site->text() : QString();
  bool valid = true;
  for (const DatFieldRef& f : m_data->Fields()) {
    // A picture set whose pictures are missing has reported it while reading.
    if ((f.get() == m_Images.get() || f.get() == m_glints.get()) && !m_validity.ImagesValid) continue;
    bool fieldOk = true;
    QString msg;
    // Called directly because m_loading made FieldValidate pass everything over during the read.
    checkField(*f, f->Value(), fieldOk, msg);
    if (!fieldOk) {
      RaiseFieldInvalid(f.get(), msg);
      valid = false;
    }
  }
  valid = checkItem() && valid;
  // Combined with the earlier answer, so a failure found while reading is not lifted. The return
  // value speaks of the reading itself, not of validity.
  isValidIn = isValidIn && valid;
  return ok;
}

bool CUsrBatchItem::Validate() {
  ResetItemValidity();
  if (!m_data) return false;
  bool ok = true;
  // isValid() stands first so that every field is asked, even after one has failed.
  for (const DatFieldRef& f : m_data->Fields()) ok = f->isValid() && ok;
  // Unlike in ReadXML, the item check runs just when all fields passed.
  if (ok) ok = checkItem();
  return ok;
}

void CUsrBatchItem::FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) {
  if (m_loading) return;
  checkField(field, valueIn, isValidIn, msg);
}

void CUsrBatchItem::RaiseModified(KyObject* child, bool) {
  // The site is settled before the handlers are told, so they see the item with its dependent
  // fields already adjusted. The guard keeps a report of the site field during that work from
  // starting it again.
  if (m_site && child == m_site.get() && !m_inSiteChange) siteChanged();
  if (m_onFieldModified) m_onFieldModified(dynamic_cast<IDatField*>(child));
  if (m_fieldListeners.empty()) return;
  // A copy: a listener may remove itself (or another) while it runs.
  const auto listeners = m_fieldListeners;
  for (const auto& [id, listener] : listeners)
    if (listener) listener(dynamic_cast<IDatField*>(child));
}

int CUsrBatchItem::addFieldModifiedListener(FieldModifiedHandler h) {
  // Ids are counted up and not handed out again after a removal, so an old id cannot hit a newer
  // listener.
  m_fieldListeners.emplace_back(++m_nextListener, std::move(h));
  return m_nextListener;
}

// During a round of RaiseModified the copied list is in use, so a listener removed then may still
// be called once.
void CUsrBatchItem::removeFieldModifiedListener(int id) {
  std::erase_if(m_fieldListeners, [id](const auto& l) { return l.first == id; });
}

// Sorts the failure into one of three flags by the field concerned; a null field counts as
// general. The flags are only lowered here and the messages add up, so a check has to begin with
// ResetItemValidity, as ReadXML and Validate do.
void CUsrBatchItem::RaiseFieldInvalid(IDatField* field, const QString& msg) {
  if (field && (field == m_SiteSpecific.get() || field == m_ItemSpecific.get() || field == m_ItemSpecific1.get() ||
                field == m_ItemSpecific2.get()))
    m_validity.SiteSpecificValid = false;
  else if (field && (field == m_Images.get() || field == m_glints.get()))
    m_validity.ImagesValid = false;
  else
    m_validity.GeneralValid = false;
  m_validity.Message += QStringLiteral("\r\n    ") + msg;
  if (m_onFieldInvalid) m_onFieldInvalid(field, msg);
}

void CUsrBatchItem::siteChanged() {
  const QString fresh = m_site->text();
  // The first site given to an item clears nothing; neither does setting the same site again.
  if (fresh != m_prevSite && !m_prevSite.isEmpty()) {
    m_inSiteChange = true;
    // A buy-now price kept among the old site's options is taken into the field
    // before those options go.
    moveBuyNowPrice(m_prevSite);
    m_Category->SetRawValue(QString());
    m_Category1->SetRawValue(QString());
    m_SiteSpecific->Dict().RemoveAll();
    m_ItemSpecific1->Dict().RemoveAll();
    m_ItemSpecific2->Dict().RemoveAll();
    const std::shared_ptr<CGblSite> s = catalogueSite();
    const std::vector<qint16> durations = s ? s->DurationOptions() : std::vector<qint16>{};
    const qint32 duration = m_Duration->number();
    // With durations 3, 5 and 7 on offer, a 7 stays and a 10 becomes 0. When catalogueSite() gives
    // nothing, the list is empty and the duration goes to 0 as well.
    if (std::find(durations.begin(), durations.end(), duration) == durations.end()) m_Duration->SetRawValue(0);
    if (!s || !s->supportsTemplates()) m_TemplateName->SetRawValue(kBlankTemplate);
    setIsModified(true);
    m_inSiteChange = false;
  }
  m_prevSite = fresh;
  if (!m_inSiteChange) {
    m_inSiteChange = true;
    // Runs for a first site as well, whose options were left in place and may hold a buy-now
    // price.
    normalizeListing();
    m_inSiteChange = false;
  }
}

// The site is a parameter because siteChanged needs the options of the previous site, while
// normalizeListing passes the present one. The price is kept under option names that differ by
// site; for sites not named here nothing moves. The answer tells whether something changed.
bool CUsrBatchItem::moveBuyNowPrice(const QString& siteId) {
  if (!m_SiteSpecific || !m_BuyNowPrice) return false;
  Dictionary& d = m_SiteSpecific->Dict();
  auto take = [&](const QString& option) {
    const Variant v = d.item(option);
    m_BuyNowPrice->setValue(v.toString());
    d.Remove(option);
  };
  bool changed = false;
  if (siteId == QLatin1String("ebay") || siteId == QLatin1String("ebaymotors")) {
    if (d.Exists(QStringLiteral("binprice"))) take(QStringLiteral("binprice")), changed = true;
  } else if (siteId == QLatin1String("yahoo")) {
    if (d.Exists(QStringLiteral("BidOrBuyPrice"))) take(QStringLiteral("BidOrBuyPrice")), changed = true;
  } else if (siteId == QLatin1String("amazon")) {
    const QString takeIt = QStringLiteral("selling-take-it");
    const QString takeItPrice = QStringLiteral("selling-take-it-price");
    if (d.Exists(takeIt)) {
      // The price counts just when the take-it option is "Y". With "N" and a price of 20 the field
      // keeps its value, and both options are still removed below.
      if (d.item(takeIt).toString() == QLatin1String("Y")) m_BuyNowPrice->setValue(d.item(takeItPrice).toString());
      changed = true;
    }
    if (d.Exists(takeIt) || d.Exists(takeItPrice)) {
      d.Remove(takeIt);
      d.Remove(takeItPrice);
      changed = true;
    }
  }
  if (changed) setIsModified(true);
  return changed;
}

bool CUsrBatchItem::normalizeListing() {
  if (!m_FixedPrice) return false;
  bool changed = false;
  const std::shared_ptr<CGblSite> s = catalogueSite();
  // An unknown site changes nothing here; a known one without fixed prices forces "false", also
  // over "store".
  if (s && !s->AllowFixedPrice() && m_FixedPrice->text() != QLatin1String("false")) {
    m_FixedPrice->SetRawValue(QStringLiteral("false"));
    setIsModified(true);
    changed = true;
  }
  if (m_site && moveBuyNowPrice(m_site->text())) changed = true;
  return changed;
}

// ----- commits

bool CUsrBatchItem::CommitModify() {
  // Comes before the list is told, so that the list sees the settled values.
  normalizeListing();
  setIsModified(true);
  if (IDatItem* list = Parent()) list->RaiseModified(this, false);
  return true;
}

bool CUsrBatchItem::CommitDelete() {
  IDatItem* list = Parent();
  if (!list || !m_data) return false;
  const bool ok = list->DeleteChildren(m_data->key());
  appHost().DoEvents();
  return ok;
}

bool CUsrBatchItem::CommitAdd() {
  IDatItem* list = Parent();
  if (!list) return false;
  normalizeListing();
  const QString n = QString::number(KeyNumber(key()));
  IAllocItem* alloc = allocator();
  // Linked to the batch file first: if that fails, the list has not been touched.
  // shared_from_this() requires that the item is held by a shared_ptr.
  if (!alloc || !alloc->ilinko(shared_from_this(), fileName(), n, QString())) {
    kyErr(QStringLiteral("CUsrBatchItem.CommitAdd: item ") + n + QStringLiteral(" could not be linked to its batch file"));
    return false;
  }
  return list->AddChildren(n, Variant(shared_from_this()).toObject());
}

// ----- copies

void CUsrBatchItem::Paste(IDatItem& src) {
  if (!m_data) return;
  m_data->Paste(src);
  if (auto* other = dynamic_cast<CUsrBatchItem*>(&src)) {
    // Validity and starting site come along from another batch item alone. Taking the pasted site
    // as the previous one keeps a later change measured from it.
    m_validity = other->m_validity;
    m_prevSite = m_site->text();
  }
}

DatItemRef CUsrBatchItem::Copy() {
  IAllocItem* alloc = allocator();
  if (!alloc) return nullptr;
  qint32 token = 0;
  ItemLease lease(alloc->ialloc(false, IAllocItem::kTBATCH, IAllocItem::kTLOCKED, QString(), token, fileName(),
                                QString()));
  const std::shared_ptr<CUsrBatchItem> copy = asBatchItem(lease.ref());
  if (!copy) {
    kyErr(QStringLiteral("CUsrBatchItem.Copy: the allocator gave no batch item"));
    return nullptr;
  }
  // The copy has this item's key but belongs to no list until one is set.
  copy->init(nullptr, m_data ? m_data->key() : QString());
  copy->Paste(*this);
  return lease.take();
}

DatItemRef CUsrBatchItem::Clone(const std::shared_ptr<CUsrBatchItem>& cloned) {
  // A given item is filled in place and returned, without an allocation. Otherwise a new one is
  // asked for without a file name, where Copy passes the item's own.
  if (cloned) {
    cloned->Paste(*this);
    return cloned;
  }
  IAllocItem* alloc = allocator();
  if (!alloc) return nullptr;
  qint32 token = 0;
  ItemLease lease(alloc->ialloc(true, IAllocItem::kTBATCH, IAllocItem::kTLOCKED, QString(), token, QString(), QString()));
  const std::shared_ptr<CUsrBatchItem> copy = asBatchItem(lease.ref());
  if (!copy) {
    kyErr(QStringLiteral("CUsrBatchItem.Clone: the allocator gave no batch item"));
    return nullptr;
  }
  copy->Paste(*this);
  return lease.take();
}

bool CUsrBatchItem::Reset() {
  if (!m_data) return false;
  m_data->init(this, nullptr, kLabel, QString(), kTag);
  resetFields();
  // Cleared after the fields, since resetting the site may pass through siteChanged. With no
  // previous site, the next one set counts as the first and clears nothing.
  m_prevSite.clear();
  ResetItemValidity();
  m_multiEdit = false;
  IsError = false;
  // Last, because resetting the fields may mark the item as modified.
  m_data->setIsModified(false);
  return true;
}

// ----- own members

void CUsrBatchItem::ResetLUID() { m_luid->setValue(QString()); }
void CUsrBatchItem::ResetStatus() { m_status->setValue(QStringLiteral("Valid")); }
// A filled luid is the sign of a submitted listing, so ResetLUID makes the item count as not
// submitted again.
bool CUsrBatchItem::IsSubmitted() const { return m_luid && !m_luid->text().isEmpty(); }

int CUsrBatchItem::maxImages() const {
  const std::shared_ptr<CGblSite> s = catalogueSite();
  // -1 stands for an unknown site and must not be read as a limit.
  return s ? s->maxImages() : -1;
}

QString CUsrBatchItem::GetCategoryType() const {
  const QString fallback = KyGlobals::KyAppConst().DEFAULT_TLC();
  const std::shared_ptr<CGblSite> s = catalogueSite();
  // The catalogue is asked for the category just where FixedTLC() holds; in the remaining cases,
  // and for a category it does not find, the default is returned.
  if (!s || !s->FixedTLC()) return fallback;
  const std::shared_ptr<CGblSiteCatOrGrp> cat = s->Category(m_Category->text());
  return cat ? cat->CatType() : fallback;
}

void CUsrBatchItem::deleteForbidedSpecifics() {
  CKyApp& app = KyGlobals::KyApp();
  const QString type = m_FixedPrice->text();
  Dictionary& d = m_SiteSpecific->Dict();
  QStringList forbidden;
  if (type == QLatin1String("true")) {
    forbidden = app.fixedPriceForbided();
  } else if (type == QLatin1String("store")) {
    forbidden = app.ebayStoreForbided();
    // A store listing turns gallery "2" into "0"; other gallery values stay unless the list
    // forbids the key.
    if (d.Exists(QStringLiteral("gallery")) && d.item(QStringLiteral("gallery")).toString() == QLatin1String("2"))
      d.setItem(QStringLiteral("gallery"), QStringLiteral("0"));
  } else {
    // Any text besides "true" and "store", an empty one included, is handled as an auction.
    forbidden = app.ebayAuctionForbided();
  }
  for (const QString& k : forbidden) d.Remove(k);
}

void CUsrBatchItem::PasteProfileItemSite(const CUsrProfileItemSite& p) {
  // The category field stands for the rest: when it is there, the others are used without a test.
  if (!p.Category()) return;
  m_Category->setValue(p.Category()->Value());
  m_Category1->setValue(p.SecondCategory()->Value());
  m_CounterStyle->setValue(p.CounterStyle()->Value());
  m_Duration->setValue(p.Duration()->Value());
  m_SiteSpecific->setValue(Variant(std::static_pointer_cast<KyObject>(
      std::const_pointer_cast<IDatField>(p.SiteSpecific()->shared_from_this()))));
  m_TemplateName->setValue(p.TemplateName()->Value());
  // The profile's options may hold a buy-now price; it is moved into the field here and so
  // replaces the one PasteInvItem set earlier.
  normalizeListing();
}

void CUsrBatchItem::PasteInvItem(const IInvItemSource& inv, const QString& bFixed) {
  const QString storefront = KyGlobals::KyApp().cfg() ? KyGlobals::KyApp().cfg()->KyStoreFrontName() : QString();
  // The first test keeps an empty site from matching an empty storefront name.
  const bool isStorefront = !m_site->text().isEmpty() && m_site->text() == storefront;
  // 1.
  m_title->setValue(fieldValue(inv.title()));
  // Cut before setting: 30 characters for the SKU, 12 for the UPC, which goes into the ISBN field.
  m_SKU->setValue(fieldValue(inv.SKU()).toString().left(30));
  m_ISBN->setValue(fieldValue(inv.UPC()).toString().left(12));
  m_desc->setValue(fieldValue(inv.desc()));
  // 2. to 4.
  if (bFixed == QLatin1String("false")) {
    m_StartBid->setValue(fieldValue(inv.StartBid()));
    if (!isStorefront) m_Reserve->setValue(fieldValue(inv.PriceReserve()));
  }
  m_BuyNowPrice->setValue(fieldValue(inv.PriceBuy()));
  if (isStorefront) m_QtyAvail->setValue(fieldValue(inv.QtyNow()));
  m_qty->setValue(fieldValue(inv.QtyNow()));
  // 5.
  if (inv.Images()) m_Images->setValue(Variant(std::static_pointer_cast<KyObject>(inv.Images()->shared_from_this())));
  if (inv.glints()) m_glints->setValue(Variant(std::static_pointer_cast<KyObject>(inv.glints()->shared_from_this())));
  // 6. In this order: the checks of the shipping fields read the option flags as they stand.
  auto flag = [](IDatField* to, const IDatField* from) {
    if (from) to->setValue(from->Value());
  };
  auto amount = [](IDatField* to, const IDatField* from) {
    if (nonZeroAmount(from)) to->setValue(from->Value());
  };
  auto carrier = [](IDatField* to, const IDatField* from) {
    if (usableCarrier(from)) to->setValue(from->Value());
  };
  flag(m_custom_shipping.get(), inv.ShipOption());
  flag(m_custom_shipping1.get(), inv.ShipOptionCust1());
  amount(m_custom_shipping_amount.get(), inv.AmountCustom());
  amount(m_custom_shipping_amount1.get(), inv.AmountCustom1());
  carrier(m_custom_shipping_carrier.get(), inv.CarrierCustom());
  carrier(m_custom_shipping_carrier1.get(), inv.CarrierCustom1());
  amount(m_shipping_1_amount.get(), inv.Amount1());
  carrier(m_shipping_1_carrier.get(), inv.Carrier1());
  flag(m_shipping_option_1.get(), inv.ShipOption1());
  amount(m_shipping_2_amount.get(), inv.Amount2());
  carrier(m_shipping_2_carrier.get(), inv.Carrier2());
  flag(m_shipping_option_2.get(), inv.ShipOption2());
  // 7.
  m_Weight->setValue(fieldValue(inv.Weight()));
  m_Length->setValue(fieldValue(inv.Length()));
  m_width->setValue(fieldValue(inv.width()));
  m_height->setValue(fieldValue(inv.height()));
  // 8.
  const QString siteId = m_site->text();
  // Profile, categories and item specifics depend on the site, so without one the work ends here
  // with the general fields filled.
  if (siteId.isEmpty()) return;
  // 9.
  if (const std::shared_ptr<CUsrProfileItem> profile = inv.ProfileItem()) {
    const QString profileSite = siteId == QLatin1String("ebaymotors") ? QStringLiteral("ebay") : siteId;
    if (const std::shared_ptr<CUsrProfileItemSite> rec = profile->ItemSiteById(profileSite)) PasteProfileItemSite(*rec);
  }
  // 10.
  if (const CDatFieldDict* over = inv.OverrideCategories()) {
    // Follows the profile, so these categories win. "123, 456" splits into "123," and "456" and
    // gives 123 and 456 once the comma is gone; a single entry, or more than two, empties the
    // second category.
    const QString text = over->Dict().item(siteId).toString().trimmed();
    if (!text.isEmpty()) {
      const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      auto clean = [](QString s) { return s.trimmed().remove(QLatin1Char(',')); };
      m_Category->setValue(clean(parts.value(0)));
      m_Category1->setValue(parts.size() == 2 ? clean(parts.value(1)) : QString());
    }
  }
  // 11.
  if (const std::shared_ptr<CGblSite> s = catalogueSite(); s && s->SupportsItemSpecific()) {
    if (inv.ItemSpecific1()) CDatFieldDict::copyDict(inv.ItemSpecific1()->Dict(), m_ItemSpecific1->Dict());
    if (inv.ItemSpecific2()) CDatFieldDict::copyDict(inv.ItemSpecific2()->Dict(), m_ItemSpecific2->Dict());
    // The dictionaries were filled directly, past the fields' setValue, so the change is marked by
    // hand.
    setIsModified(true);
  }
}

void CUsrBatchItem::ApplyPAMPreferences(bool bCopyShipping) {
  const std::shared_ptr<CUsrPrefs> prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  if (!prefs) {
    kyErr(QStringLiteral("CUsrBatchItem.ApplyPAMPreferences: the preferences are not available"));
    return;
  }
  // The flag covers the shipping fields alone; the three settings below are taken over either way.
  if (bCopyShipping) {
    m_shipping_option_1->setValue(prefs->ShipOption1()->Value());
    m_shipping_1_carrier->setValue(prefs->ShipCarrier1()->Value());
    m_shipping_1_amount->setValue(prefs->ShipAmount1()->Value());
    m_shipping_option_2->setValue(prefs->ShipOption2()->Value());
    m_shipping_2_carrier->setValue(prefs->ShipCarrier2()->Value());
    m_shipping_2_amount->setValue(prefs->ShipAmount2()->Value());
    m_custom_shipping->setValue(prefs->ShipOptionCust()->Value());
    m_custom_shipping_carrier->setValue(prefs->ShipCarrierCust()->Value());
    m_custom_shipping_amount->setValue(prefs->ShipAmountCust()->Value());
    m_custom_shipping1->setValue(prefs->ShipOptionCust1()->Value());
    m_custom_shipping_carrier1->setValue(prefs->ShipCarrierCust1()->Value());
    m_custom_shipping_amount1->setValue(prefs->ShipAmountCust1()->Value());
  }
  m_WinningBidderNotification->SetRawValue(prefs->WBNAutoSend()->Value());
  m_UseKyCheckout->SetRawValue(prefs->UseKyCheckout()->Value());
  m_AutopayAccepted->SetRawValue(prefs->AutopayAccepted()->Value());
}

// ----- preview

QString CUsrBatchItem::GetPreviewHTML() {
  static const QString notAvailable = QStringLiteral(
      "<BODY><B> Template not available ! </B><BR>Template has been deleted or you have not yet synchronized this "
      "QdPro version</BODY>");
  CKyApp& app = KyGlobals::KyApp();
  const QString storefront = app.cfg() ? app.cfg()->KyStoreFrontName() : QStringLiteral("ky_sf");
  if (m_site->text() == storefront) {
    bool tall = false;
    if (m_Images->count() > 0) {
      if (const auto* pic = dynamic_cast<const IPreviewPicture*>(m_Images->entries().front().image.get())) {
        const QSize size = pic->PreviewSize();
        // Decided by the first picture: 600 by 800 is tall, while a square one or no picture uses
        // the width template.
        tall = size.width() < size.height();
      }
    }
    const auto tmpl =
        std::dynamic_pointer_cast<IListingTemplate>(tall ? app.StorefrontHeightTemplate() : app.StorefrontWidthTemplate());
    if (!tmpl) {
      kyErr(QStringLiteral("CUsrBatchItem.GetPreviewHTML: the storefront template is not available"));
      return notAvailable;
    }
    return tmpl->StorefrontBodyPreviewed(m_title.get(), m_Images.get(), m_desc.get(), m_StartBid.get(), m_qty.get());
  }
  auto* list = dynamic_cast<IListingTemplateList*>(app.TemplateList().get());
  const std::shared_ptr<IListingTemplate> tmpl = list ? list->Template(m_TemplateName->text()) : nullptr;
  if (!tmpl) return notAvailable;
  std::vector<QStringList> shipping;
  QStringList rows;
  const std::pair<CDatFieldBoolean*, std::pair<CDatFieldString*, CDatFieldCurrency*>> options[] = {
      {m_shipping_option_1.get(), {m_shipping_1_carrier.get(), m_shipping_1_amount.get()}},
      {m_shipping_option_2.get(), {m_shipping_2_carrier.get(), m_shipping_2_amount.get()}},
      {m_custom_shipping.get(), {m_custom_shipping_carrier.get(), m_custom_shipping_amount.get()}},
      {m_custom_shipping1.get(), {m_custom_shipping_carrier1.get(), m_custom_shipping_amount1.get()}},
  };
  // Each ticked option adds two cells, carrier and amount. Two ticked options give four cells and
  // the empty one added below; with none ticked, shipping stays empty.
  for (const auto& [option, row] : options)
    if (option->flag()) rows << row.first->ValueText() << row.second->ValueText();
  if (!rows.isEmpty()) {
    rows << QString();
    shipping.push_back(rows);
  }
  return tmpl->BodyPreviewed(m_CounterStyle.get(), m_Images.get(), m_title.get(), m_desc.get(), m_site->text(),
                             m_UseKyCheckout->flag(), m_ItemSpecific1->Dict(), m_ItemSpecific2->Dict(), m_glints.get(),
                             m_AutopayAccepted->flag(), m_FixedPrice->text(), shipping);
}

}  // namespace ky
