/*
 * Keeps one inventory item: its fields, the folder and profile it belongs to, and its stream in
 * the inventory file. The field objects are built from one macro table and report back through
 * FieldValidate and RaiseModified, which check values and keep the total cost and the held profile
 * in step. Folder and profile are looked up by key on first use and then cached, so code that
 * changes a key must keep the cached object in line. Saving goes through the split writer of the
 * parent list, so an item needs a parent and a folder before SaveItem can succeed. The Commit
 * methods add the news to the parent, and the allocator is told where the item is stored after
 * each successful write.
 */
#include "listings/CUsrInvItem.h"

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/CUsrPrefs.h"
#include "app/IListingTemplate.h"
#include "app/IListingTemplateList.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/SaveOutcome.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/IItemIterator.h"
#include "foundation/items/ItemLease.h"
#include "foundation/storage/CSplitWriter.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrInvItemFolder.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"

namespace ky {
namespace {

const QString kLabel = QStringLiteral("Inventory Item");
const QString kTag = QStringLiteral("InvItem");
const QString kDefaultProfile = QStringLiteral("ProfileItem0");

QString tagOf(const char* tag) { return QString::fromLatin1(tag); }

// The makeField overloads share one parameter list so that the constructor's macro can call them
// all alike; the type of the member pointer picks the overload. Unnamed parameters are those the
// field type has no use for.
void makeField(std::shared_ptr<CDatFieldString>& f, IDatItem* item, const QString& key, const char* tag,
               const char* label, int maxChars, bool req, bool, bool derived, bool) {
  f = CDatFieldString::create();
  // The field table has no column for default values, so the profile key gets its default here;
  // other text fields start empty.
  const QString def = key == KyGlobals::KyAppConst().USR_INVITEM_PROFILE() ? kDefaultProfile : QString();
  f->init(item, key, QString::fromLatin1(label), def, maxChars, tagOf(tag), req, derived);
}
void makeField(std::shared_ptr<CDatFieldLong>& f, IDatItem* item, const QString& key, const char* tag,
               const char* label, int maxChars, bool req, bool, bool derived, bool) {
  f = CDatFieldLong::create();
  f->init(item, key, QString::fromLatin1(label), 0, maxChars, tagOf(tag), req, derived);
}
void makeField(std::shared_ptr<CDatFieldBoolean>& f, IDatItem* item, const QString& key, const char* tag,
               const char* label, int maxChars, bool req, bool, bool derived, bool) {
  f = CDatFieldBoolean::create();
  f->init(item, key, QString::fromLatin1(label), false, maxChars, tagOf(tag), req, derived);
}
void makeField(std::shared_ptr<CDatFieldCurrency>& f, IDatItem* item, const QString& key, const char* tag,
               const char* label, int maxChars, bool req, bool blank, bool derived, bool fourDecimals) {
  f = CDatFieldCurrency::create();
  // Here blank comes before req, unlike the parameter order of makeField; both are bool, so the
  // compiler would not notice a swap.
  f->init(item, key, QString::fromLatin1(label), Money{}, maxChars, tagOf(tag), blank, req, derived, fourDecimals);
}
void makeField(std::shared_ptr<CDatFieldImgSet>& f, IDatItem* item, const QString& key, const char* tag,
               const char* label, int, bool req, bool, bool derived, bool) {
  f = CDatFieldImgSet::create();
  f->init(item, key, QString::fromLatin1(label), nullptr, tagOf(tag), QString(), req, derived);
}
void makeField(std::shared_ptr<CDatFieldGlintSet>& f, IDatItem* item, const QString& key, const char* tag,
               const char* label, int, bool req, bool, bool derived, bool) {
  f = CDatFieldGlintSet::create();
  f->init(item, key, QString::fromLatin1(label), nullptr, tagOf(tag), QString(), req, derived);
}
void makeField(std::shared_ptr<CDatFieldDict>& f, IDatItem* item, const QString& key, const char* tag,
               const char* label, int, bool req, bool, bool derived, bool) {
  f = CDatFieldDict::create();
  f->init(item, key, QString::fromLatin1(label), nullptr, tagOf(tag), QString(), req, derived);
}

// Takes the kind column of the field table as text; a kind starting with 'W' gets four decimals.
// Only the currency overload uses the answer.
constexpr bool isFourDecimals(const char* kind) { return kind[0] == 'W'; }

// Null when there is no factory or it does not offer IAllocItem, so callers test the result. The
// pointer is borrowed and must not be deleted.
IAllocItem* allocator() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

QString inventoryPath() {
  const std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg();
  return cfg ? cfg->DataDir() + QStringLiteral("/inv.dat") : QString();
}

std::shared_ptr<CUsrProfileList> profileList() {
  return KyGlobals::KyApp().memberAs<CUsrProfileList>(AppMember::UsrProfileList);
}

// Lets PasteBatchItem read a field that may be absent: a null field gives an empty Variant.
Variant fieldValue(const IDatField* f) { return f ? f->Value() : Variant(); }

}  // namespace

CUsrInvItem::CUsrInvItem() : DatItemForwarder(CDatInvItem::create()) {
  // The data object is set up before the fields, which are then created with this item as their
  // owner; key and parent stay empty until init.
  m_data->init(this, nullptr, kLabel, QString(), kTag);
  const CKyAppConst& c = KyGlobals::KyAppConst();
#define KY_INV_ITEM_MAKE(prop, kind, constName, tag, label, maxChars, req, blank, derived) \
  makeField(m_##prop, this, c.constName(), tag, label, maxChars, req, blank, derived, isFourDecimals(#kind));
  KY_INV_ITEM_FIELDS(KY_INV_ITEM_MAKE)
#undef KY_INV_ITEM_MAKE
}

CUsrInvItem::~CUsrInvItem() {
  kyLog(QStringLiteral("CUsrInvItem TERMINATE"));
  CUsrInvItem::ObjectCleanup();
}

// Can run twice, once when called explicitly and again from the destructor. The disconnect comes
// first because the profile's Deleted handler captures this item and would otherwise outlive it.
void CUsrInvItem::ObjectCleanup() {
  QObject::disconnect(m_profileDeleted);
  m_profile.reset();
  m_folder.reset();
  if (m_data) m_data = ObjectDelete(m_data);
#define KY_INV_ITEM_DROP(prop, ...) m_##prop.reset();
  KY_INV_ITEM_FIELDS(KY_INV_ITEM_DROP)
#undef KY_INV_ITEM_DROP
}

void CUsrInvItem::init(IDatItem* parentIn, const QString& keyIn, const std::shared_ptr<CUsrInvItemFolder>& fold) {
  if (!m_data) return;
  m_data->init(this, parentIn, kLabel, keyIn, kTag);
  // Without a folder the folder key keeps its value, and folder() later looks the folder up by
  // that key.
  if (fold) {
    m_folder = fold;
    m_folderKey->SetRawValue(fold->key());
  }
}

// A key that reads as a whole number gets the prefix: "42" becomes kKeyPrefix followed by "42".
// Anything else, the empty key included, is stored as given.
void CUsrInvItem::setKey(const QString& key) {
  if (!m_data) return;
  bool number = false;
  key.toLongLong(&number);
  m_data->setKey(number ? kKeyPrefix + key : key);
}

// ----- folder and profile

std::shared_ptr<CUsrInvItemFolder> CUsrInvItem::folder() const {
  // The cached folder wins over the key, so code that changes m_folderKey has to set or reset
  // m_folder too. A failed lookup is not cached: the next call tries again.
  if (m_folder) return m_folder;
  const std::shared_ptr<Dictionary> folders = KyGlobals::KyApp().UsrInvFolders();
  if (!folders || !m_folderKey) return nullptr;
  const QString k = m_folderKey->text();
  if (k.isEmpty() || !folders->Exists(k)) return nullptr;
  m_folder = std::dynamic_pointer_cast<CUsrInvItemFolder>(folders->item(k).toObject());
  return m_folder;
}

// Replaces the held profile and moves the Deleted connection with it, so at most one profile is
// listened to. Const because ProfileItem() fills its cache through it.
void CUsrInvItem::holdProfile(const std::shared_ptr<CUsrProfileItem>& p) const {
  if (p == m_profile) return;
  QObject::disconnect(m_profileDeleted);
  m_profile = p;
  if (!p) return;
  // The profile going takes the item to the default profile.
  m_profileDeleted = QObject::connect(p.get(), &CUsrProfileItem::Deleted, p.get(), [this] {
    QObject::disconnect(m_profileDeleted);
    // Emptied before holdProfile(def) so that its test for an unchanged profile compares with null
    // and not with the profile that is going. Without a default profile the item then holds none.
    m_profile.reset();
    const std::shared_ptr<CUsrProfileList> list = profileList();
    const std::shared_ptr<CUsrProfileItem> def = list ? list->GetDefaultProfile() : nullptr;
    if (def && m_ProfileKey) m_ProfileKey->SetRawValue(def->key());
    holdProfile(def);
  });
}

std::shared_ptr<CUsrProfileItem> CUsrInvItem::ProfileItem() const {
  if (m_profile) return m_profile;
  const std::shared_ptr<CUsrProfileList> list = profileList();
  if (!list || !m_ProfileKey) return nullptr;
  std::shared_ptr<CUsrProfileItem> p = list->ProfileByKey(m_ProfileKey->text());
  // The key names no known profile: the item takes the default one and its key is rewritten to
  // match. With no default either, the key stays and the result is null.
  if (!p) {
    p = list->GetDefaultProfile();
    if (p) m_ProfileKey->SetRawValue(p->key());
  }
  holdProfile(p);
  return m_profile;
}

// ----- checks and events

void CUsrInvItem::FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) {
  // A value already found invalid keeps its first message.
  if (!isValidIn) return;
  if (&field == m_title.get()) {
    if (valueIn.toString().trimmed().isEmpty()) {
      isValidIn = false;
      msg = QStringLiteral("Title must be set");
    }
  } else if (&field == m_desc.get()) {
    // The limit counts UTF-16 units, as QString does: 65535 still passes, 65536 does not.
    if (valueIn.toString().size() > 65535) {
      isValidIn = false;
      msg = QStringLiteral("Description is too long");
    }
  }
}

// Checks the fields first, then how the three prices relate; a price of zero counts as not set.
// All three comparisons run, so one call can report several faults: start 10, reserve 8 and buy 5
// raises three.
bool CUsrInvItem::Validate() {
  if (!m_data || !m_data->Validate()) return false;
  bool ok = true;
  const Money start = m_StartBid->CurrencyValue();
  const Money reserve = m_PriceReserve->CurrencyValue();
  const Money buy = m_PriceBuy->CurrencyValue();
  const Money zero{};
  // The reserve must be strictly higher: start 10 with reserve 10 fails, while an instant buy of
  // 10 with start 10 passes below.
  if (reserve != zero && !(start < reserve)) {
    RaiseFieldInvalid(m_StartBid.get(), QStringLiteral("Reserve price must be greater than starting bid"));
    ok = false;
  }
  if (buy != zero && buy < start) {
    RaiseFieldInvalid(m_StartBid.get(), QStringLiteral("Instant buy must be greater than, or equal to, starting bid"));
    ok = false;
  }
  if (buy != zero && reserve != zero && buy < reserve) {
    RaiseFieldInvalid(m_PriceReserve.get(),
                      QStringLiteral("Instant buy must be greater than, or equal to, reserve price"));
    ok = false;
  }
  return ok;
}

void CUsrInvItem::RaiseModified(KyObject* child, bool) {
  if (child && (child == m_AvgCost.get() || child == m_QtyNow.get())) {
    const qint64 qty = m_QtyNow->number();
    // Multiplies the scaled integer directly, so no rounding occurs: a scaled average of 25000 and
    // a quantity of 3 give a scaled total of 75000.
    m_TotalCost->SetRawValue(Money{m_AvgCost->CurrencyValue().scaled * qty});
  } else if (child && child == m_ProfileKey.get()) {
    const std::shared_ptr<CUsrProfileList> list = profileList();
    // An unknown key drops the held profile; the next ProfileItem() call then falls back to the
    // default.
    holdProfile(list ? list->ProfileByKey(m_ProfileKey->text()) : nullptr);
  }
  // The handler gets null when the child is null or is not a field.
  if (m_onFieldModified) m_onFieldModified(dynamic_cast<IDatField*>(child));
}

void CUsrInvItem::RaiseFieldInvalid(IDatField* field, const QString& msg) {
  if (m_onFieldInvalid) m_onFieldInvalid(field, msg);
}

// ----- saving and moving

std::shared_ptr<CSplitWriter> CUsrInvItem::splitWriter() const {
  auto* list = dynamic_cast<IItemIterator*>(Parent());
  return list ? list->GetSplitWriter() : nullptr;
}

bool CUsrInvItem::writeStream() {
  const std::shared_ptr<CSplitWriter> writer = splitWriter();
  if (!writer || !m_data) {
    kyErr(QStringLiteral("CUsrInvItem '%1': no inventory file to write to").arg(key()));
    return false;
  }
  CUtlXMLWriter xml;
  xml.setwriterObj(writer);
  // WriteXML reports through this object, so success is read from its written flag and not from a
  // return value.
  auto outcome = std::make_shared<SaveOutcome>();
  m_data->WriteXML(xml, outcome.get());
  xml.setwriterObj(nullptr);
  return outcome->written;
}

// Write, link, clear the flag, in that order: if the write fails the item stays modified and the
// allocator's link is left as it was.
bool CUsrInvItem::SaveItem() {
  const std::shared_ptr<CUsrInvItemFolder> fold = folder();
  if (!fold) {
    kyErr(QStringLiteral("CUsrInvItem.SaveItem: item '%1' has no folder ('%2')").arg(key(), m_folderKey->text()));
    return false;
  }
  if (!writeStream()) return false;
  IAllocItem* alloc = allocator();
  if (alloc)
    alloc->ilinko(shared_from_this(), inventoryPath(), QString::number(KeyNumber(key())), fold->storageName());
  setIsModified(false);
  return true;
}

bool CUsrInvItem::MoveToFolder(const std::shared_ptr<CUsrInvItemFolder>& fold, int) {
  if (!fold || !m_data) return false;
  // Read before the key changes, because folder() may still have to look the old folder up by that
  // key.
  const std::shared_ptr<CUsrInvItemFolder> old = folder();
  const QString oldKey = m_folderKey->text();
  // Moving to the same folder succeeds without writing anything, so pending changes stay unsaved.
  if (old == fold) return true;
  // Folder and key are switched before the write so that the stream is written with the new folder
  // in place; both are put back if the write fails.
  m_folder = fold;
  m_folderKey->SetRawValue(fold->key());
  // The new stream first: until it is written the old one stays the item's.
  if (!writeStream()) {
    kyErr(QStringLiteral("CUsrInvItem.MoveToFolder: item '%1' stays in folder '%2'").arg(key(), oldKey));
    m_folder = old;
    m_folderKey->SetRawValue(oldKey);
    return false;
  }
  const QString stream = m_data->streamName();
  // A failure here is only logged and the move still counts as done, since the new stream is
  // already written; the old folder then keeps a leftover stream.
  if (old) {
    const std::shared_ptr<CSplitWriter> writer = splitWriter();
    if (!writer || !writer->RemoveStream(stream, old->storageName()))
      kyErr(QStringLiteral("CUsrInvItem.MoveToFolder: the old stream of item '%1' in folder '%2' stays")
                .arg(key(), old->key()));
  }
  if (IAllocItem* alloc = allocator()) {
    // The link to the old folder's storage is dropped before the item is linked under the new one.
    alloc->iunlinkt(m_token);
    alloc->ilinko(shared_from_this(), inventoryPath(), QString::number(KeyNumber(key())), fold->storageName());
  }
  setIsModified(false);
  return true;
}

bool CUsrInvItem::CommitModify() {
  // The parent hears of the change only once it is in the file.
  if (!SaveItem()) return false;
  if (IDatItem* list = Parent()) {
    list->RaiseModified(this, false);
    list->CommitModify();
  }
  return true;
}

bool CUsrInvItem::CommitAdd() {
  IDatItem* list = Parent();
  if (list) list->RaiseChildAdded(this);
  // Gives the host a turn between the announcement and the save, so other code may run here before
  // the item is in the file.
  appHost().DoEvents();
  const bool ok = SaveItem();
  if (list) list->CommitModify();
  if (!ok) {
    // Announced before its save: the windows take back the row of an item that is not in the file.
    kyErr(QStringLiteral("CUsrInvItem.CommitAdd: item '%1' could not be added to folder '%2'")
              .arg(key(), m_folderKey->text()));
    if (list) list->RaiseChildToBeDeleted(this);
  }
  return ok;
}

bool CUsrInvItem::CommitDelete() {
  const std::shared_ptr<CUsrInvItemFolder> fold = folder();
  if (!fold || !m_data) {
    kyErr(QStringLiteral("CUsrInvItem.CommitDelete: item '%1' has no folder; nothing is removed").arg(key()));
    return false;
  }
  const std::shared_ptr<CSplitWriter> writer = splitWriter();
  // The stream goes first: if it cannot be removed, the item keeps its link and its place in the
  // list.
  if (!writer || !writer->RemoveStream(m_data->streamName(), fold->storageName())) {
    kyErr(QStringLiteral("CUsrInvItem.CommitDelete: the stream of item '%1' could not be removed").arg(key()));
    return false;
  }
  if (IAllocItem* alloc = allocator()) alloc->iunlinkt(m_token);
  if (IDatItem* list = Parent()) list->RaiseChildToBeDeleted(this);
  return true;
}

// ----- copies

DatItemRef CUsrInvItem::Copy() {
  IAllocItem* alloc = allocator();
  if (!alloc) return nullptr;
  const std::shared_ptr<CUsrInvItemFolder> fold = folder();
  // A new token: the allocator gives the item itself back for its own token.
  qint32 token = 0;
  ItemLease lease(alloc->ialloc(false, IAllocItem::kTINVENTORY, IAllocItem::kTLOCKED, QString(), token, inventoryPath(),
                                fold ? fold->storageName() : QString()));
  const auto copy = std::dynamic_pointer_cast<CUsrInvItem>(lease.ref());
  if (!copy) {
    kyErr(QStringLiteral("CUsrInvItem.Copy: the allocator gave no inventory item"));
    return nullptr;
  }
  copy->init(nullptr, m_data ? m_data->key() : QString(), fold);
  copy->Paste(*this);
  return lease.take();
}

// Returns the item to its state after construction, without parent, key, folder or held profile.
bool CUsrInvItem::Reset() {
  if (!m_data) return false;
  m_data->init(this, nullptr, kLabel, QString(), kTag);
  resetFields();
  m_folder.reset();
  QObject::disconnect(m_profileDeleted);
  m_profile.reset();
  // Comes last so that the item ends up unmodified whatever the steps above did to the flag.
  m_data->setIsModified(false);
  return true;
}

// ----- batch items and the preview

void CUsrInvItem::PasteBatchItem(CUsrBatchItem& b) {
  m_title->setValue(b.title()->text().left(55));
  m_desc->setValue(fieldValue(b.desc()));
  m_PriceReserve->setValue(fieldValue(b.Reserve()));
  // The image and glint sets travel as objects inside a Variant; shared_from_this requires that a
  // shared_ptr already owns them.
  m_Images->setValue(Variant(std::static_pointer_cast<KyObject>(b.Images()->shared_from_this())));
  m_glints->setValue(Variant(std::static_pointer_cast<KyObject>(b.glints()->shared_from_this())));
  m_ShippingCustom->setValue(fieldValue(b.custom_shipping()));
  m_ShippingCustom1->setValue(fieldValue(b.custom_shipping1()));
  m_AmountCustom->setValue(fieldValue(b.custom_shipping_amount()));
  m_AmountCustom1->setValue(fieldValue(b.custom_shipping_amount1()));
  m_CarrierCustom->setValue(fieldValue(b.custom_shipping_carrier()));
  m_CarrierCustom1->setValue(fieldValue(b.custom_shipping_carrier1()));
  m_Shipping1->setValue(fieldValue(b.shipping_option_1()));
  m_Amount1->setValue(fieldValue(b.shipping_1_amount()));
  m_Carrier1->setValue(fieldValue(b.shipping_1_carrier()));
  m_Shipping2->setValue(fieldValue(b.shipping_option_2()));
  m_Amount2->setValue(fieldValue(b.shipping_2_amount()));
  m_Carrier2->setValue(fieldValue(b.shipping_2_carrier()));
  m_SKU->setValue(fieldValue(b.SKU()));
  m_UPC->setValue(fieldValue(b.ISBN()));
  m_StartBid->setValue(fieldValue(b.StartBid()));
  m_QtyNow->setValue(fieldValue(b.qty()));
  m_Weight->setValue(fieldValue(b.Weight()));
  m_Length->setValue(fieldValue(b.Length()));
  m_width->setValue(fieldValue(b.width()));
  m_height->setValue(fieldValue(b.height()));
  // BuyNowPrice is read after this call, so it carries whatever the call changes; the fields above
  // were read before it.
  b.normalizeListing();
  m_PriceBuy->setValue(fieldValue(b.BuyNowPrice()));
}

// Renders this item's own texts, pictures and shipping with the template, counter style and site
// of the given profile site. A missing template gives a fixed notice page instead of an empty
// string.
QString CUsrInvItem::GetPreviewHTML(const CUsrProfileItemSite& rec) {
  static const QString notAvailable = QStringLiteral(
      "<BODY><B> Template not available ! </B><BR>Template has been deleted or you have not yet synchronized this "
      "QdPro version</BODY>");
  CKyApp& app = KyGlobals::KyApp();
  auto* list = dynamic_cast<IListingTemplateList*>(app.TemplateList().get());
  const std::shared_ptr<IListingTemplate> tmpl =
      list && rec.TemplateName() ? list->Template(rec.TemplateName()->text()) : nullptr;
  if (!tmpl) return notAvailable;
  const std::shared_ptr<CUsrPrefs> prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  const bool checkout = prefs && prefs->UseKyCheckout() && prefs->UseKyCheckout()->flag();
  std::vector<QStringList> shipping;
  QStringList rows;
  // The order here is the order of the shipping rows in the preview.
  const std::pair<CDatFieldBoolean*, std::pair<CDatFieldString*, CDatFieldCurrency*>> options[] = {
      {m_Shipping1.get(), {m_Carrier1.get(), m_Amount1.get()}},
      {m_Shipping2.get(), {m_Carrier2.get(), m_Amount2.get()}},
      {m_ShippingCustom.get(), {m_CarrierCustom.get(), m_AmountCustom.get()}},
      {m_ShippingCustom1.get(), {m_CarrierCustom1.get(), m_AmountCustom1.get()}},
  };
  for (const auto& [option, row] : options)
    if (option->flag()) rows << row.first->ValueText() << row.second->ValueText();
  // All chosen options share one list of carrier and amount pairs closed by an empty string: two
  // options give five strings. With none chosen, shipping stays empty.
  if (!rows.isEmpty()) {
    rows << QString();
    shipping.push_back(rows);
  }
  return tmpl->BodyPreviewed(rec.CounterStyle(), m_Images.get(), m_title.get(), m_desc.get(),
                             rec.site() ? rec.site()->text() : QString(), checkout, m_ItemSpecific1->Dict(),
                             m_ItemSpecific2->Dict(), m_glints.get(), false, QString(), shipping);
}

}  // namespace ky
