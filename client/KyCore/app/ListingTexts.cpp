/*
 * Builds display texts and small lookups from the stored settings. The payment text comes from a
 * fixed table whose rows each decide from the preferences, the partner list and the site name
 * whether they appear. GetPaymentBySiteNum and SFCategDepth come in pairs: one overload fetches
 * its objects from the application and hands them to the other, which works only on what it is
 * given and accepts absent objects.
 */
#include "app/ListingTexts.h"

#include <QHash>
#include <functional>

#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/IUserPartners.h"
#include "app/KyGlobals.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldString.h"

namespace ky {
namespace {

// An absent field counts as switched off, so the table rows can pass field pointers without
// testing them.
bool on(const CDatFieldBoolean* f) { return f && f->flag(); }

// Without a partner list no partner counts as accepted, which leaves out the ProPay, PayPal and
// escrow rows.
bool accepted(const IUserPartners* partners, const char* name) {
  return partners && partners->partnerAccepted(QString::fromLatin1(name));
}

// One line of the payment text. A row with a null `text` must supply `ownText`, because the
// listing loop then calls it without a test.
struct PaymentRow {
  // The text, or none when the row makes its own (escrow, other).
  const char* text;
  std::function<bool(CUsrPrefs&, const IUserPartners*, const QString& siteName)> included;
  // Called only after `included` returned true for the same preferences, so it may rely on what
  // that test established.
  std::function<QString(CUsrPrefs&)> ownText;
};

// The payment methods in the order they are listed.
const std::vector<PaymentRow>& paymentRows() {
  // Built once, on the first call. The order of the push_back calls is the order in the finished
  // text.
  static const std::vector<PaymentRow> rows = [] {
    using P = CUsrPrefs&;
    using U = const IUserPartners*;
    using S = const QString&;
    std::vector<PaymentRow> r;
    r.push_back({"c2it(sm) by Citibank", [](P p, U, S) { return on(p.c2itAccepted()) && p.c2it(); }, {}});
    r.push_back({"ProPay", [](P, U u, S) { return accepted(u, "propay_accepted"); }, {}});
    r.push_back({"PayPal", [](P, U u, S) { return accepted(u, "paypal_accepted"); }, {}});
    r.push_back({"Yahoo! Pay Direct", [](P p, U, S) { return on(p.PayDirectAccepted()); }, {}});
    // The one row that looks at the site: the name must be exactly "amazon", in lower case.
    r.push_back({"Amazon 1-Click",
                 [](P p, U, S site) { return site == QLatin1String("amazon") && on(p.AmazonAccepted()); }, {}});
    r.push_back({nullptr, [](P, U u, S) { return accepted(u, "escrow_accepted"); },
                 [](P p) {
                   // The partner list decides whether escrow appears, the preferences only add the
                   // amount: "25.00" gives "Escrow: $25.00", a missing or blank one plain
                   // "Escrow".
                   const QString amount = p.escrowAmount() ? p.escrowAmount()->ValueText().trimmed() : QString();
                   return amount.isEmpty() ? QStringLiteral("Escrow") : QStringLiteral("Escrow: $") + amount;
                 }});
    r.push_back({"Direct Credit Card Payment", [](P p, U, S) { return on(p.CCDirectAccepted()); }, {}});
    r.push_back({"Visa/MasterCard", [](P p, U, S) { return on(p.MasterAccepted()); }, {}});
    r.push_back({"American Express", [](P p, U, S) { return on(p.AmExAccepted()); }, {}});
    r.push_back({"Discover", [](P p, U, S) { return on(p.DiscoverAccepted()); }, {}});
    r.push_back({"Money Order", [](P p, U, S) { return on(p.MoneyOrderAccepted()); }, {}});
    r.push_back({"Personal Check", [](P p, U, S) { return on(p.CheckAccepted()); }, {}});
    r.push_back({"COD", [](P p, U, S) { return on(p.CODAccepted()); }, {}});
    r.push_back({nullptr,
                 [](P p, U, S) {
                   // Also makes sure that the description exists and is not blank, since the row's
                   // own text reads it without a test and would otherwise add an empty entry.
                   return on(p.otherAccepted()) && p.otherDescription() &&
                          !p.otherDescription()->Value().toString().trimmed().isEmpty();
                 },
                 [](P p) { return p.otherDescription()->Value().toString().trimmed(); }});
    r.push_back({"Online Payment Services by Verisign",
                 [](P p, U, S) { return on(p.CCVerisignAccepted()) && p.Verisign(); }, {}});
    return r;
  }();
  return rows;
}

}  // namespace

QString GetPaymentBySiteNum(CUsrPrefs* prefs, const IUserPartners* partners, const QString& siteName,
                            const QString& strSeparator, bool bAutopay, const QString& bListingType) {
  // The leading space is a placeholder that is removed at the end. With ", " and two methods the
  // text grows to " , PayPal, COD", loses the space and then the first separator, and ends as
  // "PayPal, COD". With "|" it stays "|PayPal|COD".
  QString text = QStringLiteral(" ");
  bool listMethods = true;
  if (bAutopay) {
    text += strSeparator + QStringLiteral("PayPal Immediate Payment Required");
    // The listing type is compared as exact text, so "True" does not match and the other methods
    // follow the autopay entry.
    if (bListingType == QLatin1String("true") || bListingType == QLatin1String("store")) listMethods = false;
  }
  if (listMethods) {
    // Absent preferences also discard an autopay entry already added. Autopay with type "true" or
    // "store" skips this block and keeps its text.
    if (!prefs) return QString();
    for (const PaymentRow& row : paymentRows()) {
      if (!row.included(*prefs, partners, siteName)) continue;
      text += strSeparator + (row.text ? QString::fromLatin1(row.text) : row.ownText(*prefs));
    }
  }
  text.remove(0, 1);
  if (strSeparator == QLatin1String(", ") && text.startsWith(strSeparator)) text.remove(0, strSeparator.size());
  return text;
}

QString GetPaymentBySiteNum(const QString& siteName, const QString& strSeparator, bool bAutopay,
                            const QString& bListingType) {
  CKyApp& app = KyGlobals::KyApp();
  const std::shared_ptr<CUsrPrefs> prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  const ObjectRef partners = app.UsrPartnerList();
  // The cast gives null when there is no list or it does not implement IUserPartners, which the
  // callee treats as no accepted partners. The two local references keep both objects alive during
  // the call.
  return GetPaymentBySiteNum(prefs.get(), dynamic_cast<const IUserPartners*>(partners.get()), siteName, strSeparator,
                             bAutopay, bListingType);
}

QString ShippingServiceCode(const QString& name) {
  static const QHash<QString, QString> codes = [] {
    const std::pair<const char*, const char*> rows[] = {
        {"USPS First Class", "1"},         {"USPS Priority", "2"},
        {"USPS Priority (fixed)", "2"},    {"USPS Priority (calculated)", "1002"},
        {"USPS Express Mail", "3"},        {"USPS Media Mail", "12"},
        {"USPS Parcel Post", "13"},        {"Fed Ex Overnight", "4"},
        {"Fed Ex 2nd Day", "5"},           {"Fed Ex Express Saver", "6"},
        {"Fed Ex Ground", "14"},           {"Fed Ex First Overnight", "16"},
        {"Fed Ex Priority Overnight", "17"}, {"Fed Ex Home Delivery", "18"},
        {"UPS Next Day", "7"},             {"UPS 2nd Day", "8"},
        {"UPS Ground", "9"},               {"DHL Ground", "10"},
        {"DHL 2nd Day", "11"},             {"DHL Next Day", "15"},
    };
    QHash<QString, QString> h;
    for (const auto& [service, code] : rows) h.insert(QString::fromLatin1(service), QString::fromLatin1(code));
    return h;
  }();
  // Case and spacing must match: "USPS Priority" gives "2", while "usps priority" comes back
  // unchanged, as does a text that is already a code.
  return codes.value(name, name);
}

QString GetCategoryTooltipText(const CGblSiteCatOrGrp* categ) {
  if (!categ) return QString();
  const std::vector<std::shared_ptr<CGblSiteCatOrGrp>> path = categ->ParentArray();
  QString text;
  // The last entry is the root, which is left out; the walk goes top-most first.
  for (size_t i = path.size() - 1; i-- > 0;) {
    const CGblSiteCatOrGrp& n = *path[i];
    // For a path of Category, Sub, Group and root the walk starts at index 2 and ends at 0, giving
    // "Group->Sub->Category". A node that is itself a group also gets the arrow, just before its
    // bracketed value.
    text += n.desc();
    if (n.IsGrp()) text += QStringLiteral("->");
  }
  return text + QStringLiteral(" (") + categ->CatValue() + QLatin1Char(')');
}

qint16 SFCategDepth(const CGblSiteList* sites) {
  // No site list and no storefront site both give 0, so callers cannot tell the two apart.
  if (!sites) return 0;
  const std::shared_ptr<CGblSite> site = sites->SiteByNum(KyGlobals::STOREFRONT_ID());
  return site ? site->CategoryDepth() : 0;
}

qint16 SFCategDepth() {
  const std::shared_ptr<CGblSiteList> sites = KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList);
  return SFCategDepth(sites.get());
}

IconPlacement SizeIcon(int iLeft, int iTop) {
  IconPlacement p;
  p.frame = QRect(iLeft, iTop, 24, 24);
  // The offset of 4 is (24 - 16) / 2. For (10, 20) the frame starts there and the icon at (14,
  // 24); the border flags keep their defaults.
  p.icon = QRect(iLeft + 4, iTop + 4, 16, 16);
  return p;
}

}  // namespace ky
