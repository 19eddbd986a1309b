// The checks of the batch item: the handlers of its fields and the item-level
// checks of its site and listing type.
#include <pugixml.hpp>

#include "app/AppMembers.h"
#include "app/CGblEbayDomain.h"
#include "app/CGblEbayDomainList.h"
#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppConst.h"
#include "app/CUsrPrefs.h"
#include "app/IListingTemplateList.h"
#include "app/ISiteHost.h"
#include "app/KyGlobals.h"
#include "app/ListingTexts.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrShipping.h"
#include "listings/CValidationNotifier.h"

namespace ky {
namespace {

const Money kZero{};
// Kept as a double, so prices go through asDouble before they are compared with it.
constexpr double kMinDutchPrice = 0.99;

// Text that cannot be read as an amount becomes zero, so the price checks report it the same way
// as a price that was left out.
Money money(const Variant& v) {
  bool ok = false;
  const Money m = v.toMoney(&ok);
  return ok ? m : Money{};
}
// Undoes the fixed-point scale. Only the comparisons with kMinDutchPrice use it; the other price
// comparisons stay in exact Money values.
double asDouble(Money m) { return static_cast<double>(m.scaled) / Money::kScale; }
// An unreadable number becomes 0, which the duration and quantity checks of a non-store item then
// refuse like a missing one.
qint64 whole(const Variant& v) {
  bool ok = false;
  const qint64 n = v.toLong(&ok);
  return ok ? n : 0;
}
bool ebaySite(const QString& id) { return id == QLatin1String("ebay") || id == QLatin1String("ebaymotors"); }
// Category types for which the ebaymotors checks refuse a quantity above one, both for auctions
// and for fixed price items.
bool restrictedMotorsType(const QString& type) {
  return type == QLatin1String("pv") || type == QLatin1String("mc") || type == QLatin1String("ov");
}

std::shared_ptr<CUsrPrefs> prefs() { return KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs); }
// Empty when the preferences are not available. One mode makes checkField demand a weight on its
// own, another makes checkItem demand it only for a calculated carrier.
QString weightMode() {
  const std::shared_ptr<CUsrPrefs> p = prefs();
  return p ? p->RequiresWeightMode()->text() : QString();
}

// The field a structured value under check stands for: the one it holds, else the
// field itself (a structured field checks its own content with an empty value).
template <class F>
const F* structuredValue(const Variant& value, const F* own) {
  // The result is a borrowed pointer, into the checked value or into the item, so it must not be
  // kept longer than either. An object of another type is passed over and the item's own field is
  // used.
  if (value.isObject())
    if (const auto* other = dynamic_cast<const F*>(value.toObject().get())) return other;
  return own;
}

}  // namespace

bool CUsrBatchItem::isStorefront() const { return m_site && m_site->text() == kStorefront; }

// The type the checks work with: "false" for an auction, "true" for a fixed price, "store" for a
// store item. A site that does not allow fixed prices turns it into "false" whatever is stored: a
// stored "true" is then checked as an auction. The stored field is not changed, and a site missing
// from the catalogue leaves the stored type in force.
QString CUsrBatchItem::listingType() const {
  const QString stored = m_FixedPrice ? m_FixedPrice->text() : QStringLiteral("false");
  const std::shared_ptr<CGblSite> s = catalogueSite();
  return (s && !s->AllowFixedPrice()) ? QStringLiteral("false") : stored;
}

// Finds the rule by comparing the field's address with the item's members; a field without a
// branch passes. The value is the one under check, which need not be stored yet, while other
// fields are read as they stand. ok is only ever set to false here, so the caller has to pass it
// in as true.
void CUsrBatchItem::checkField(IDatField& field, const Variant& value, bool& ok, QString& msg) {
  auto refuse = [&](const QString& text) {
    ok = false;
    msg = text;
  };
  IDatField* f = &field;
  if (f == m_title.get()) {
    checkTitle(value, ok, msg);
  } else if (f == m_desc.get()) {
    // An editor body without content counts as no description. The length is taken in QString's
    // 16-bit units with the markup included: 65535 passes, 65536 is refused.
    const QString d = value.toString();
    if (d.isEmpty() || d == QLatin1String("<BODY></BODY>")) refuse(QStringLiteral("Description must be set"));
    else if (d.size() > 65535) refuse(QStringLiteral("Description is too long"));
  } else if (f == m_site.get()) {
    // With no site list at hand no id can be confirmed, so even a correct one is refused as
    // invalid.
    const QString id = value.toString();
    const std::shared_ptr<CGblSiteList> sites = KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList);
    if (id.isEmpty()) refuse(QStringLiteral("Site must be set"));
    else if (!sites || !sites->SiteById(id)) refuse(QStringLiteral("Invalid site '") + id + QLatin1Char('\''));
  } else if (f == m_Duration.get()) {
    if (!isStorefront() && whole(value) <= 0) refuse(QStringLiteral("Duration must be set"));
  } else if (f == m_qty.get()) {
    // A store item may have a quantity of 0 here, because its stock may lie in the available
    // quantity; checkItem makes sure that the two are not both zero.
    const qint64 n = whole(value);
    if (isStorefront() && n < 0) refuse(QStringLiteral("Quantity must be >= 0"));
    else if (!isStorefront() && n <= 0) refuse(QStringLiteral("Quantity must be > 0"));
  } else if (f == m_QtyAvail.get()) {
    if (isStorefront() && whole(value) < 0) refuse(QStringLiteral("Quantity available must be >= 0"));
  } else if (f == m_Reserve.get()) {
    if (money(value) < kZero) refuse(QStringLiteral("Reserve must be >= 0"));
  } else if (f == m_Weight.get()) {
    // Covers only the mode that asks a weight of every item. The mode tied to calculated shipping
    // depends on the carriers too and is left to checkItem.
    if (money(value) <= kZero && weightMode() == KyGlobals::KyAppConst().USR_SHIP_REQUIRES_WEIGHT_ALL())
      refuse(QStringLiteral("Weight must be set"));
  } else if (f == m_shipping_1_carrier.get()) {
    // A carrier is required only while its own option is ticked, and one made of blanks counts as
    // missing. The other three carrier checks work the same way.
    if (m_shipping_option_1->flag() && value.toString().trimmed().isEmpty())
      refuse(QStringLiteral("Shipping carrier 1 must be set"));
  } else if (f == m_shipping_2_carrier.get()) {
    if (m_shipping_option_2->flag() && value.toString().trimmed().isEmpty())
      refuse(QStringLiteral("Shipping carrier 2 must be set"));
  } else if (f == m_custom_shipping_carrier.get()) {
    if (m_custom_shipping->flag() && value.toString().trimmed().isEmpty())
      refuse(QStringLiteral("Custom shipping carrier must be set"));
  } else if (f == m_custom_shipping_carrier1.get()) {
    if (m_custom_shipping1->flag() && value.toString().trimmed().isEmpty())
      refuse(QStringLiteral("Custom shipping carrier 2 must be set"));
  } else if (f == m_shipping_1_amount.get()) {
    // The cost of an option that is not ticked is ignored, so a leftover amount does not block the
    // item.
    if (m_shipping_option_1->flag() && money(value) < kZero)
      refuse(QStringLiteral("Shipping cost 1 must be a positive number"));
  } else if (f == m_shipping_2_amount.get()) {
    if (m_shipping_option_2->flag() && money(value) < kZero)
      refuse(QStringLiteral("Shipping cost 2 must be a positive number"));
  } else if (f == m_custom_shipping_amount.get()) {
    if (m_custom_shipping->flag() && money(value) < kZero)
      refuse(QStringLiteral("Custom shipping cost must be a positive number"));
  } else if (f == m_custom_shipping_amount1.get()) {
    if (m_custom_shipping1->flag() && money(value) < kZero)
      refuse(QStringLiteral("Custom shipping cost 2 must be a positive number"));
  } else if (f == m_WinningBidderNotification.get()) {
    // The rule that some shipping option must be set is attached to this flag, because the flag's
    // new value decides whether the rule applies.
    checkShippingOption(value, ok, msg);
  } else if (f == m_StartBid.get()) {
    checkStartBid(value, ok, msg);
  } else if (f == m_BuyNowPrice.get()) {
    checkBuyNowPrice(value, ok, msg);
  } else if (f == m_Category.get()) {
    checkCategory(value, ok, msg);
  } else if (f == m_TemplateName.get()) {
    checkTemplate(value, ok, msg);
  } else if (f == m_Images.get() || f == m_glints.get()) {
    // Both picture fields count towards one limit, so a change to either runs the same check; the
    // field argument tells which set is being replaced.
    checkPictures(field, value, ok, msg);
  } else if (f == m_ItemSpecific1.get() || f == m_ItemSpecific2.get()) {
    checkItemSpecifics(field, value, ok, msg);
  } else if (f == m_SiteSpecific.get()) {
    checkSiteSpecific(value, ok, msg);
  }
}

// Blanks alone are no title, yet the length is taken untrimmed, so leading and trailing blanks use
// up room. With a limit of 55, a text of 55 passes and one of 56 fails. A limit of 0 or less, or a
// site missing from the catalogue, means no length check.
void CUsrBatchItem::checkTitle(const Variant& value, bool& ok, QString& msg) {
  const QString t = value.toString();
  if (t.trimmed().isEmpty()) {
    ok = false;
    msg = QStringLiteral("Title must be set");
    return;
  }
  const std::shared_ptr<CGblSite> s = catalogueSite();
  if (s && s->maxTitleLength() > 0 && t.size() > s->maxTitleLength()) {
    ok = false;
    msg = QStringLiteral("Title too long. Maximum length is ") + QString::number(s->maxTitleLength());
  }
}

// For a storefront item this field holds the store price; for an auction it is the starting bid.
// With the types "true" and "store" on other sites it is not looked at, since their price is taken
// from the Buy Now field.
void CUsrBatchItem::checkStartBid(const Variant& value, bool& ok, QString& msg) {
  const Money v = money(value);
  if (isStorefront()) {
    if (v == kZero) ok = false, msg = QStringLiteral("Store Price must be set");
    else if (v < kZero) ok = false, msg = QStringLiteral("Store Price must be > 0");
  } else if (listingType() == QLatin1String("false")) {
    if (v == kZero) ok = false, msg = QStringLiteral("Starting Bid must be set");
    else if (v < kZero) ok = false, msg = QStringLiteral("Starting Bid must be > 0");
  }
}

// One field serves three purposes, chosen by listingType: the fixed price, the store price, or an
// auction's optional Buy Now price. The first two must not be zero, whereas zero in an auction
// means that no such price is offered, unless immediate payment is on.
void CUsrBatchItem::checkBuyNowPrice(const Variant& value, bool& ok, QString& msg) {
  const Money v = money(value);
  const QString type = listingType();
  auto refuse = [&](const QString& text) {
    ok = false;
    msg = text;
  };
  if (type == QLatin1String("true")) {
    if (v == kZero) refuse(QStringLiteral("Fixed Price must be set"));
    else if (v < kZero) refuse(QStringLiteral("Fixed Price must be > 0"));
  } else if (type == QLatin1String("store")) {
    if (v == kZero) refuse(QStringLiteral("Store Price must be set"));
    else if (v < kZero) refuse(QStringLiteral("Store Price must be > 0"));
  } else if (type == QLatin1String("false")) {
    if (v < kZero) {
      refuse(QStringLiteral("Buy Now Price must be > 0"));
    } else if (m_AutopayAccepted->flag() && ebaySite(m_site->text())) {
      // Immediate payment on the eBay sites makes the price mandatory and caps it. The cap is in
      // whole units and is scaled to Money first: with a cap of 2000, a price of 2000.00 passes
      // and 2000.01 is refused. A site missing from the catalogue has no cap to test.
      const std::shared_ptr<CGblSite> s = catalogueSite();
      if (v == kZero)
        refuse(QStringLiteral("For auctions with Immediate Payment you must enter a Buy It Now price"));
      else if (s && v > Money{qint64(s->maxInstantPayment()) * Money::kScale})
        refuse(QStringLiteral("For auctions with Immediate Payment the Buy It Now price cannot be more than $") +
               QString::number(s->maxInstantPayment()));
    }
  }
}

void CUsrBatchItem::checkCategory(const Variant& value, bool& ok, QString& msg) {
  const QString v = value.toString();
  // Both the empty text and "0" stand for no category chosen.
  const bool unset = v.isEmpty() || v == QLatin1String("0");
  const std::shared_ptr<CGblSite> s = catalogueSite();
  auto refuse = [&](const QString& text) {
    ok = false;
    msg = text;
  };
  // Uses the site without a null test, so it may be called only after s has been checked, as every
  // use below does.
  auto unknown = [&](const QString& c) { return !s->Category(c); };
  if (isStorefront()) {
    const std::shared_ptr<CGblSiteList> sites = KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList);
    // With a depth of 0 or less there is no store category to choose, so one that is still stored
    // is refused; with a greater depth a category is required.
    if (SFCategDepth(sites.get()) <= 0) {
      if (!unset) refuse(QStringLiteral("Category is obsolete"));
    } else if (unset) {
      refuse(QStringLiteral("Category must be set"));
    } else if (s && unknown(v)) {
      refuse(QStringLiteral("Category is invalid for ") + s->FullName());
    }
    return;
  }
  if (unset) {
    refuse(QStringLiteral("Category must be set"));
    return;
  }
  // Categories can be looked up only in the site's catalogue entry; without it any category that
  // is set passes.
  if (!s) return;
  if (s->TwoCategories()) {
    const QString all = v.trimmed().isEmpty() ? QStringLiteral(" ") : v;
    const QStringList parts = all.split(QLatin1Char(','));
    // The two categories share one value, separated by a comma: "12, 34" is looked up as "12" and
    // "34". When both are unknown, the message about the second replaces the first.
    if (unknown(parts.value(0).trimmed())) refuse(QStringLiteral("First Category is invalid for ") + s->FullName());
    if (parts.size() == 2 && unknown(parts.value(1).trimmed()))
      refuse(QStringLiteral("Second Category is invalid for ") + s->FullName());
  } else if (unknown(v)) {
    refuse(QStringLiteral("Category is invalid for ") + s->FullName());
  }
}

void CUsrBatchItem::checkTemplate(const Variant& value, bool& ok, QString& msg) {
  const QString name = value.toString().trimmed();
  // No name and the mark of a deleted template are both accepted, so neither is looked up in the
  // list.
  if (name.isEmpty() || name == kTemplateDeleted) return;
  auto* list = dynamic_cast<IListingTemplateList*>(KyGlobals::KyApp().TemplateList().get());
  // The stored name stays: the seller chooses another template (or the template
  // comes back with the next synchronisation).
  if (list && !list->HasTemplate(name)) {
    ok = false;
    msg = QStringLiteral("Template is no longer available");
  }
}

void CUsrBatchItem::checkPictures(IDatField& field, const Variant& value, bool& ok, QString& msg) {
  // A negative maximum means that the site sets no limit.
  const int max = maxImages();
  if (max < 0) return;
  const DatPictureSet* images = m_Images.get();
  const DatPictureSet* glints = m_glints.get();
  // The set under check takes the place of the stored one, and the other set is read from the
  // item, so the total is what the item would hold once the value is accepted.
  if (&field == m_Images.get()) images = structuredValue<DatPictureSet>(value, images);
  else glints = structuredValue<DatPictureSet>(value, glints);
  const int total = images->count() + glints->count();
  if (total <= max) return;
  const std::shared_ptr<CGblSite> s = catalogueSite();
  const bool extra = s && s->ExtraImageForCounter();
  // Some sites grant one more picture when no counter is shown. With a maximum of 6 and counter
  // style 0, 7 pictures pass and 8 fail; with another counter style 7 already fail.
  if (extra && m_CounterStyle->number() == 0 && total <= max + 1) return;
  ok = false;
  msg = QStringLiteral("Site ") + (s ? s->FullName() : QString()) + QStringLiteral(" only supports ") +
        QString::number(max) + QStringLiteral(" image(s)");
  if (extra) msg += QStringLiteral(" and an extra one if you don't choose a counter");
}

// Checks the specifics of one category. The first field goes with the main category and the second
// with the second category, so a category change can make values that were valid before fail.
void CUsrBatchItem::checkItemSpecifics(IDatField& field, const Variant& value, bool& ok, QString& msg) {
  const std::shared_ptr<CGblSite> s = catalogueSite();
  if (!s || !s->SupportsItemSpecific()) return;
  const bool first = &field == m_ItemSpecific1.get();
  const CDatFieldDict* dictField = structuredValue<CDatFieldDict>(value, first ? m_ItemSpecific1.get() : m_ItemSpecific2.get());
  const Dictionary& dict = dictField->Dict();
  // An empty dictionary is let through when the undivided ItemSpecific field has content, so an
  // item holding its values there is not reported for missing ones.
  if (dict.isEmpty() && !m_ItemSpecific->Dict().isEmpty()) return;
  const QString category = first ? m_Category->text() : m_Category1->text();
  const std::shared_ptr<CGblEbayDomainList> domains =
      KyGlobals::KyApp().memberAs<CGblEbayDomainList>(AppMember::EbayDomainList);
  const std::shared_ptr<CGblEbayDomain> domain = domains ? domains->ebayDomainForListing(category) : nullptr;
  if (!domain) {
    // The category has no specifics to check against: stored values are left over and get refused,
    // while an empty dictionary is fine.
    if (!dict.isEmpty()) ok = false, msg = QStringLiteral("Item Specific information is obsolete");
    return;
  }
  // Validate gets a pointer it can write through, so it works on a copy and the check leaves the
  // field's values as they are.
  Dictionary values = dict;
  bool valid = true;
  QString text;
  domain->Validate(&values, category, valid, text);
  if (!valid) ok = false, msg = text;
}

// Leaves the rules to ValidateSiteSpecific and takes the refusal text from the notifier handed to
// it. Storefront items and items without a parent are not checked.
void CUsrBatchItem::checkSiteSpecific(const Variant& value, bool& ok, QString& msg) {
  if (isStorefront() || !Parent()) return;
  const CDatFieldDict* dictField = structuredValue<CDatFieldDict>(value, m_SiteSpecific.get());
  CValidationNotifier notifier;
  bool valid = true;
  // A copy again, so that nothing done to the dictionary during validation reaches the field.
  const auto dict = std::make_shared<Dictionary>(dictField->Dict());
  // weak_from_this().lock() yields null when no shared_ptr owns the item, where shared_from_this()
  // would throw.
  ValidateSiteSpecific(m_site->text(), dict, valid, &notifier, weak_from_this().lock(), GetCategoryType());
  if (!valid) {
    ok = false;
    msg = notifier.GetMessage();
  }
}

void CUsrBatchItem::checkShippingOption(const Variant& value, bool& ok, QString& msg) {
  if (m_multiEdit) return;
  // An option is needed when any one of three things holds: a storefront item, Ky checkout in use,
  // or the notification flag under check being set. An item with none of them passes without any
  // shipping option.
  if (!isStorefront() && !m_UseKyCheckout->flag() && !value.toBool()) return;
  if (!m_shipping_option_1->flag() && !m_shipping_option_2->flag() && !m_custom_shipping->flag() &&
      !m_custom_shipping1->flag()) {
    ok = false;
    msg = QStringLiteral("At least one shipping option must be set");
  }
}

// ----- item-level checks

bool CUsrBatchItem::fail(IDatField* field, const QString& msg) {
  // Reports the problem on the field and returns false, so a caller can write ok = fail(...) and
  // carry on with its next check.
  RaiseFieldInvalid(field, msg);
  return false;
}

// Checks the rules that span several fields, which checkField cannot judge from one value. It does
// not stop at the first failure: each broken rule is raised on its field, and a field can be
// reported more than once.
bool CUsrBatchItem::checkItem() {
  bool ok = true;
  const QString type = listingType();
  const QString siteId = m_site->text();
  const Money start = money(m_StartBid->Value());
  const Money reserve = money(m_Reserve->Value());
  const qint32 qty = m_qty->number();
  const Dictionary& options = m_SiteSpecific->Dict();
  const bool auction = type == QLatin1String("false");
  // A reserve of zero means none. With a reserve of 10.00, a starting bid of 9.99 passes and one
  // of 10.00 is refused.
  if (auction && reserve != kZero && start >= reserve)
    ok = fail(m_Reserve.get(), QStringLiteral("Reserve price must be greater than starting bid"));
  if (reserve != kZero && qty > 1 && auction)
    ok = fail(m_Reserve.get(), QStringLiteral("Dutch auctions (quantity > 1) can not have a reserve price"));
  if (qty > 1 && options.item(QStringLiteral("auto_resubmit")).toString() == QLatin1String("true"))
    ok = fail(m_qty.get(), QStringLiteral("Dutch listings (quantity > 1) cannot be automatically relisted"));
  // The carriers count only while their options are ticked; a calculated carrier left behind in an
  // unticked option does not demand a weight.
  if (weightMode() == KyGlobals::KyAppConst().USR_SHIP_REQUIRES_WEIGHT_CALC() &&
      ((m_shipping_option_1->flag() && m_shipping_1_carrier->text() == CUsrShipping::kPriorityCalculated) ||
       (m_shipping_option_2->flag() && m_shipping_2_carrier->text() == CUsrShipping::kPriorityCalculated)) &&
      money(m_Weight->Value()) <= kZero)
    ok = fail(m_Weight.get(), QStringLiteral("Weight must be set"));
  // Completes the field checks, which accept 0 in either quantity of a store item: 0 and 5 pass, 0
  // and 0 do not.
  if (isStorefront() && qty == 0 && m_QtyAvail->number() == 0)
    ok = fail(m_QtyAvail.get(), QStringLiteral("At least one quantity must be set"));
  if (m_launch->text().isEmpty()) ok = fail(m_launch.get(), QStringLiteral("Launch time not set"));
  if (m_AutopayAccepted->flag() && ebaySite(siteId) &&
      options.item(QStringLiteral("usingcheckout")).toString() != QLatin1String("on"))
    ok = fail(m_SiteSpecific.get(),
              QStringLiteral("For listings with Immediate Payment you must specify eBay payment and shipping details. "
                             "Click on \"Payment Instructions & Details\", check \"I am specifying payment details\" "
                             "and enter relevant information"));
  const QString lower = siteId.toLower();
  // The type's own check stands before && ok, so it runs and reports its problems even when a rule
  // above has already failed.
  if (auction) ok = checkAuction(lower) && ok;
  else if (type == QLatin1String("true")) ok = checkFixedPrice(lower) && ok;
  else if (type == QLatin1String("store")) ok = checkStore(lower) && ok;
  return ok;
}

// Rules for auctions only. It expects the site id in lower case and, like checkItem, goes on after
// a failure so that the seller sees all problems at once.
bool CUsrBatchItem::checkAuction(const QString& siteLower) {
  bool ok = true;
  const Money buy = money(m_BuyNowPrice->Value());
  const Money start = money(m_StartBid->Value());
  const Money reserve = money(m_Reserve->Value());
  const qint32 qty = m_qty->number();
  const Dictionary& options = m_SiteSpecific->Dict();
  const bool ebay = siteLower == QLatin1String("ebay");
  QString label;
  if (ebaySite(siteLower)) {
    label = QStringLiteral("Buy it now");
    if (qty != 1) {
      if (buy > kZero) ok = fail(m_qty.get(), QStringLiteral("Dutch auctions (quantity > 1) can not have a Buy it now price"));
      if (options.item(QStringLiteral("private")).toString() == QLatin1String("on"))
        ok = fail(m_qty.get(), QStringLiteral("Dutch auctions (quantity > 1) can not be private"));
      if (asDouble(start) < kMinDutchPrice)
        ok = fail(m_StartBid.get(),
                  QStringLiteral("Dutch auctions (quantity > 1) must have a starting bid greater than $0.99"));
      if (siteLower == QLatin1String("ebaymotors") && restrictedMotorsType(GetCategoryType()))
        ok = fail(m_qty.get(), QStringLiteral("Dutch auctions (quantity > 1) are not allowed in this category"));
    }
  } else if (siteLower == QLatin1String("amazon")) {
    label = QStringLiteral("Take-it price");
  } else if (siteLower == QLatin1String("yahoo")) {
    label = QStringLiteral("Buy price");
  }
  // Zero means that no such price is offered, and there is nothing to compare.
  if (buy != kZero) {
    // On the eBay sites the price may equal the starting bid or the reserve; elsewhere it must be
    // higher. With both at 10.00 the item passes on ebay and fails on yahoo.
    const bool equalFails = !ebaySite(siteLower);
    const QString orEqual = ebay ? QStringLiteral(", or equal to,") : QString();
    if (buy < start || (equalFails && buy == start))
      ok = fail(m_StartBid.get(), label + QStringLiteral(" must be greater than") + orEqual + QStringLiteral(" starting bid"));
    if (buy < reserve || (equalFails && buy == reserve))
      ok = fail(m_Reserve.get(), label + QStringLiteral(" must be greater than") + orEqual + QStringLiteral(" reserve price"));
  }
  return ok;
}

// Only the two eBay sites have extra rules for this type. The fixed price is held in the Buy Now
// field, so problems with the price are raised there.
bool CUsrBatchItem::checkFixedPrice(const QString& siteLower) {
  if (!ebaySite(siteLower)) return true;
  bool ok = true;
  if (m_SiteSpecific->Dict().item(QStringLiteral("private")).toString() == QLatin1String("on"))
    ok = fail(m_BuyNowPrice.get(), QStringLiteral("Fixed Price item can not be private"));
  // A single piece has neither a category restriction nor a lowest price.
  if (m_qty->number() > 1) {
    if (siteLower == QLatin1String("ebaymotors") && restrictedMotorsType(GetCategoryType()))
      ok = fail(m_qty.get(), QStringLiteral("Fixed Price items having quantity > 1 are not allowed in this category"));
    if (asDouble(money(m_BuyNowPrice->Value())) < kMinDutchPrice)
      ok = fail(m_BuyNowPrice.get(), QStringLiteral("Fixed Price for items having quantity > 1 must be greater than $0.99"));
  }
  return ok;
}

bool CUsrBatchItem::checkStore(const QString& siteLower) {
  // These rules hold for ebay alone; ebaymotors is not included here.
  if (siteLower != QLatin1String("ebay")) return true;
  bool ok = true;
  if (m_SiteSpecific->Dict().item(QStringLiteral("private")).toString() == QLatin1String("on"))
    ok = fail(m_BuyNowPrice.get(), QStringLiteral("eBay Store item can not be private"));
  if (m_qty->number() > 1 && asDouble(money(m_BuyNowPrice->Value())) < kMinDutchPrice)
    ok = fail(m_BuyNowPrice.get(), QStringLiteral("Fixed Price for items having quantity > 1 must be greater than $0.99"));
  return ok;
}

// Returns true when both picture sets are valid. The item's validity is reset first, then the sets
// are asked in turn, the glints only if the images passed. The message is written only on failure;
// otherwise the caller's text stays.
bool CUsrBatchItem::NeedToRevalidate(QString& sReturnMessage) {
  ResetItemValidity();
  const bool ok = m_Images->isValid() && m_glints->isValid();
  if (!ok) sReturnMessage = m_validity.Message;
  return ok;
}

}  // namespace ky
