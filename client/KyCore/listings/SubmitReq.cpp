/*
 * Writes one batch item as the SubmitReq XML document for the service. write() first finds the
 * item's site in the catalogue, then puts out the fields in a fixed sequence, with extra elements
 * for some sites and some optional ones left out when blank or zero. The helpers above it turn
 * amounts, flags and numbers into the service's text form. The Yahoo security key is encrypted on
 * the way, by an installed encryptor or else with the application's RSA key.
 */
#include "listings/SubmitReq.h"

#include "app/AppMembers.h"
#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppConst.h"
#include "app/CRSA.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "app/ListingTexts.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/host/Utilities.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrShipping.h"

namespace ky {
namespace {

const QString kSecurityKey = QStringLiteral("yahoo_security_key");
const QString kCheckBoxPrefix = QStringLiteral("CCHHKKBBXX");

// One encryptor for the whole process, empty until setEncryptor() installs it; it then takes the
// place of the RSA key.
SubmitReq::Encryptor& encryptor() {
  static SubmitReq::Encryptor e;
  return e;
}

// An empty result means failure: without an installed encryptor there must be a public key.
// write() relies on this to refuse the item.
QString encrypt(const QString& text) {
  if (encryptor()) return encryptor()(text);
  const std::shared_ptr<CRSA> rsa = KyGlobals::KyApp().RSA();
  if (!rsa || rsa->PublicKeyN().isEmpty()) return QString();
  return KyGlobals::RSAEncrypt(text, rsa->PublicKeyN(), rsa->PublicKeyE());
}

void element(CUtlXMLWriter& w, QStringView name, const QString& text) {
  w.TagPush(name);
  w.writeData(text);
  w.TagPop();
}

// The amount for the service: plain digits, a point and the field's decimals (two,
// four for the weight), whatever form the field's text has; "0.00" when blank.
QString clean(const CDatFieldCurrency* f) {
  const int decimals = f->decimals();
  qint64 scaled = f->CurrencyValue().scaled;
  if (decimals == 2) {
    // Four stored decimals to two, half to even.
    const qint64 q = scaled / 100, r = scaled % 100;
    // Only a remainder of exactly 50 looks at whether q is even: 12.345 is stored as 123450, q
    // 1234 is even and stays, giving 12.34; 12.355 has q 1235, which is odd and becomes 12.36.
    // Division truncates toward zero, so a negative amount has a negative remainder and is rounded
    // by -1: -1.006 becomes -1.01.
    scaled = q + ((r > 50 || r < -50 || ((r == 50 || r == -50) && (q % 2 != 0))) ? (r > 0 ? 1 : -1) : 0);
  }
  const qint64 unit = decimals == 2 ? 100 : 10000;
  // The sign is kept apart because the whole part alone would lose it: -0.50 has a whole part of
  // 0.
  const bool negative = scaled < 0;
  const quint64 a = negative ? quint64(-scaled) : quint64(scaled);
  return (negative ? QStringLiteral("-") : QString()) + QString::number(a / unit) + QLatin1Char('.') +
         QStringLiteral("%1").arg(a % unit, decimals, 10, QLatin1Char('0'));
}

QString flag(const CDatFieldBoolean* f) { return f->flag() ? QStringLiteral("true") : QStringLiteral("false"); }
QString number(const CDatFieldLong* f) { return QString::number(f->number()); }
// Text that cannot be read as an amount, such as a blank one, counts as zero, so write() leaves
// the optional element out.
bool zero(const CDatFieldCurrency* f) {
  bool ok = false;
  const Money m = f->Value().toMoney(&ok);
  return !ok || m == Money{};
}

// ItemSpecific1 and ItemSpecific2: the catalogue's ids by name, every other key an
// attribute with its chosen values.
void itemSpecificSet(CUtlXMLWriter& w, QStringView name, const Dictionary& d) {
  const CKyAppConst& c = KyGlobals::KyAppConst();
  w.TagPush(name);
  for (const auto& [key, value] : d) {
    if (key == c.CS_ID()) {
      element(w, u"cs_id", value.toString());
    } else if (key == c.CATEG_ID()) {
      element(w, u"category_id", value.toString());
    } else {
      w.TagPush(u"Var", {{u"attr_id", key}});
      QString text = value.toString();
      // The attribute's value is itself a key-value list in text form, value ids to their texts,
      // and each entry becomes a Value element. Text that does not parse as such a list leaves the
      // Var element empty.
      if (const std::optional<Dictionary> entries = ParseKeyValueList(text)) {
        for (const auto& [id, entry] : *entries) {
          const QString entryText = entry.toString();
          w.TagPush(u"Value", {{u"val_id", id}});
          w.writeData(entryText);
          w.TagPop();
        }
      }
      w.TagPop();
    }
  }
  w.TagPop();
}

}  // namespace

void SubmitReq::setEncryptor(Encryptor e) { encryptor() = std::move(e); }

// Keeps what it needs of the item by way of m_item and reads the fields only when write() is
// called.
SubmitReq::SubmitReq(const CUsrBatchItem& item) : m_item(item) {}

// On false, error holds a phrase about the item ("its site ..."), meant to follow the item's name.
// The writer may then hold elements that were opened and never closed, so its content must not be
// sent.
bool SubmitReq::write(CUtlXMLWriter& w, bool& askHasStore, QString& error) const {
  const CUsrBatchItem& i = m_item;
  CKyApp& app = KyGlobals::KyApp();
  const std::shared_ptr<CGblSiteList> sites = app.memberAs<CGblSiteList>(AppMember::SiteList);
  const QString siteId = i.site()->text();
  // Looked up before anything is written, so an unknown site leaves the writer untouched.
  const std::shared_ptr<CGblSite> site = sites ? sites->SiteById(siteId) : nullptr;
  if (!site) {
    error = QStringLiteral("its site '") + siteId + QStringLiteral("' is not in the site catalogue");
    return false;
  }
  w.setPretty(false);
  w.TagPush(u"SubmitReq");
  w.TagPush(u"Auction");
  element(w, u"Title", i.title()->text());
  element(w, u"Desc", i.desc()->text());
  element(w, u"SKU", i.SKU()->text());
  element(w, u"ISBN", i.ISBN()->text());
  element(w, u"StartBid", clean(i.StartBid()));
  element(w, u"Reserve", clean(i.Reserve()));
  element(w, u"Qty", number(i.qty()));
  element(w, u"Duration", number(i.Duration()));
  element(w, u"CounterStyle", number(i.CounterStyle()));
  element(w, u"Template", QStringLiteral("0"));
  element(w, u"template_name", i.TemplateName()->text());
  // The service gets the site's number from the catalogue; the item itself holds the text id,
  // which the comparisons below use.
  element(w, u"SiteId", QString::number(site->num()));
  element(w, u"Category", i.Category()->text());
  element(w, u"use_ky_checkout", flag(i.UseKyCheckout()));
  const bool ebay = siteId == QLatin1String("ebay") || siteId == QLatin1String("ebaymotors");
  // Written only for the two eBay sites and only when accepted; otherwise the element is absent
  // rather than "false".
  if (ebay && i.AutopayAccepted()->flag()) element(w, u"autopay_accepted", QStringLiteral("true"));
  if (!i.Category1()->text().isEmpty()) element(w, u"second_category", i.Category1()->text());
  const QString category = i.Category()->text().trimmed();
  if (siteId == CUsrBatchItem::kStorefront) {
    // The site list cannot be null here, since the item's own site was found through it.
    const std::shared_ptr<CGblSite> store = sites->SiteById(CUsrBatchItem::kStorefront);
    const std::shared_ptr<CGblSiteCatOrGrp> cat = (store && !category.isEmpty()) ? store->Category(category) : nullptr;
    // A blank category, or one the catalogue does not know, goes out as "Other".
    element(w, u"CategoryName", cat ? cat->ParentText() : QStringLiteral("Other"));
    element(w, u"QtyAvail", number(i.QtyAvail()));
  } else if (siteId == QLatin1String("ebaymotors")) {
    const std::shared_ptr<CGblSite> motors = sites->SiteById(QStringLiteral("ebaymotors"));
    const std::shared_ptr<CGblSiteCatOrGrp> cat = (motors && !category.isEmpty()) ? motors->Category(category) : nullptr;
    // The same fallback for eBay Motors: without a catalogue entry the default type is sent.
    element(w, u"category_type", cat ? cat->CatType() : KyGlobals::KyAppConst().DEFAULT_TLC());
  }
  element(w, u"Launch", i.launch()->text());
  element(w, u"wb_auto_send", flag(i.WinningBidderNotification()));
  element(w, u"shipping_option_1", flag(i.shipping_option_1()));
  element(w, u"shipping_1_carrier", ShippingServiceCode(i.shipping_1_carrier()->text()));
  // With the calculated priority carrier no fixed amount is sent. The comparison is with the
  // item's own carrier text, not with the service code written above.
  if (i.shipping_1_carrier()->text() != CUsrShipping::kPriorityCalculated)
    element(w, u"shipping_1_amount", clean(i.shipping_1_amount()));
  element(w, u"shipping_option_2", flag(i.shipping_option_2()));
  element(w, u"shipping_2_carrier", ShippingServiceCode(i.shipping_2_carrier()->text()));
  if (i.shipping_2_carrier()->text() != CUsrShipping::kPriorityCalculated)
    element(w, u"shipping_2_amount", clean(i.shipping_2_amount()));
  element(w, u"custom_shipping", flag(i.custom_shipping()));
  element(w, u"custom_shipping_amount", clean(i.custom_shipping_amount()));
  element(w, u"custom_shipping_carrier", i.custom_shipping_carrier()->text());
  element(w, u"custom_shipping_1", flag(i.custom_shipping1()));
  element(w, u"custom_shipping_amount_1", clean(i.custom_shipping_amount1()));
  element(w, u"custom_shipping_carrier_1", i.custom_shipping_carrier1()->text());
  element(w, u"BuyNow", clean(i.BuyNowPrice()));
  // Despite its name the element carries the listing type in lower case, not a flag.
  element(w, u"fixed_price", i.listingType().toLower());
  if (!zero(i.Weight())) element(w, u"weight", clean(i.Weight()));
  // One side that is not zero is enough to send all three, as length:width:height; 10, 0 and 4
  // become "10.00:0.00:4.00".
  if (!zero(i.Length()) || !zero(i.width()) || !zero(i.height()))
    element(w, u"dimensions", clean(i.Length()) + QLatin1Char(':') + clean(i.width()) +
                                  QLatin1Char(':') + clean(i.height()));
  w.TagPush(u"Images");
  // Only the names go into the request. The enclosing element is written even when the item has no
  // pictures, and the same holds for the glints below.
  for (const auto& e : i.Images()->entries()) w.TagEmpty(u"Image", {{u"name", e.name}});
  w.TagPop();
  w.TagPush(u"Glints");
  for (const auto& e : i.glints()->entries()) w.TagEmpty(u"Glint", {{u"name", e.name}});
  w.TagPop();
  w.TagPush(u"SiteSpecific");
  for (const auto& [key, value] : i.SiteSpecific()->Dict()) {
    QString text = value.toString();
    // Only a key that is filled in is encrypted; a blank one is written as it is.
    if (siteId == QLatin1String("yahoo") && key == kSecurityKey && !text.isEmpty()) {
      text = encrypt(text);
      // Stops here rather than send an empty value in place of the seller's key.
      if (text.isEmpty()) {
        error = QStringLiteral("its Yahoo security key could not be encrypted for the service");
        return false;
      }
    }
    w.TagPush(u"Var", {{u"name", key}});
    w.writeData(text);
    w.TagPop();
  }
  w.TagPop();
  // Unlike SiteSpecific, the three item-specific sets are left out altogether when they are empty.
  if (!i.ItemSpecific1()->Dict().isEmpty()) itemSpecificSet(w, u"ItemSpecific1", i.ItemSpecific1()->Dict());
  if (!i.ItemSpecific2()->Dict().isEmpty()) itemSpecificSet(w, u"ItemSpecific2", i.ItemSpecific2()->Dict());
  if (!i.ItemSpecific()->Dict().isEmpty()) {
    w.TagPush(u"ItemSpecific");
    for (const auto& [key, value] : i.ItemSpecific()->Dict()) {
      // The prefix marks a check box and is not part of the name: "CCHHKKBBXXSigned" is written
      // with the name "Signed" and the type "CB".
      if (key.startsWith(kCheckBoxPrefix)) {
        const QString name = key.mid(kCheckBoxPrefix.size());
        w.TagPush(u"Var", {{u"name", name}, {u"type", u"CB"}});
      } else {
        w.TagPush(u"Var", {{u"name", key}});
      }
      w.writeData(value.toString());
      w.TagPop();
    }
    w.TagPop();
  }
  const std::shared_ptr<CUsrPrefs> prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  // Missing preferences count as having no store.
  const bool hasStore = prefs && prefs->hasStore()->flag();
  // Asks the service whether the seller has a store. Setting askHasStore tells the caller that the
  // question is in this request, and items written later with the same flag do not ask again.
  if (!hasStore && !askHasStore && siteId == CUsrBatchItem::kStorefront) {
    askHasStore = true;
    element(w, u"check_has_shop", QStringLiteral("true"));
  }
  w.TagPop();
  w.TagPop();
  return true;
}

}  // namespace ky
