/*
 * Keeps an ordered list of shipping service names and checks carrier and amount texts against
 * fields of the user's preferences. The list starts with both priority variants and is rebuilt
 * from the fixed table on a reset, so positions handed out before it can shift. The checks first
 * decide whether a carrier is named, then give the texts to the preference fields, and answer with
 * one bit per refused text or a single true or false. The preferences are fetched anew on each
 * call and may be missing.
 */
#include "listings/CUsrShipping.h"

#include <array>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldString.h"

namespace ky {
namespace {

// The order here becomes the order of the list, and so the positions that ShipCarrier and
// ShipOptionInt work with. The two priority names must equal the class constants exactly, since
// ResetShippingCarriers compares whole strings.
const char* const kServices[] = {
    "USPS First Class", "USPS Priority (fixed)", "USPS Priority (calculated)", "USPS Express Mail", "USPS Media Mail",
    "USPS Parcel Post", "Fed Ex First Overnight", "Fed Ex Priority Overnight", "Fed Ex Overnight", "Fed Ex 2nd Day",
    "Fed Ex Express Saver", "Fed Ex Ground", "Fed Ex Home Delivery", "UPS Next Day", "UPS 2nd Day", "UPS Ground",
    "DHL Next Day", "DHL 2nd Day", "DHL Ground"};

std::shared_ptr<CUsrPrefs> prefs() { return KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs); }

// The preference carrier and amount fields of rows 1 to 4.
std::array<IDatField*, 2> rowFields(CUsrPrefs& p, int row) {
  // A number outside 1 to 4 gives two null fields, which passes() counts as refused.
  switch (row) {
    case 1: return {p.ShipCarrier1(), p.ShipAmount1()};
    case 2: return {p.ShipCarrier2(), p.ShipAmount2()};
    case 3: return {p.ShipCarrierCust(), p.ShipAmountCust()};
    case 4: return {p.ShipCarrierCust1(), p.ShipAmountCust1()};
    default: return {nullptr, nullptr};
  }
}

}  // namespace

// The list starts in its long form without asking the preferences; the short form can only appear
// after ResetShippingCarriers.
CUsrShipping::CUsrShipping() {
  for (const char* s : kServices) m_services << QString::fromLatin1(s);
}

CUsrShipping::~CUsrShipping() = default;

void CUsrShipping::setInPrefs(bool v) {
  m_inPrefs = v;
  ResetShippingCarriers();
}

void CUsrShipping::ResetShippingCarriers() {
  bool certified = false;
  // Missing preferences count as not certified.
  if (const std::shared_ptr<CUsrPrefs> p = prefs()) certified = p->UspsApiCertified()->flag();
  m_services.clear();
  for (const char* s : kServices) {
    const QString name = QString::fromLatin1(s);
    // In the short form the fixed variant's place is taken by the common name and the calculated
    // variant is dropped. The 19 names become 18, and "USPS Express Mail" moves from index 3 to
    // index 2.
    if (!m_inPrefs && !certified && (name == kPriorityFixed || name == kPriorityCalculated)) {
      if (name == kPriorityFixed) m_services << kPriority;
      continue;
    }
    m_services << name;
  }
}

// The index is 0-based, unlike the result of ShipOptionInt; one out of range gives an empty
// string.
QString CUsrShipping::ShipCarrier(int iItem) const { return m_services.value(iItem); }

bool CUsrShipping::ShipOption(QString& sOption) const {
  if (sOption == kPriority) {
    sOption = kPriorityFixed;
    return true;
  }
  return m_services.contains(sOption);
}

int CUsrShipping::ShipOptionInt(QString& sOption) const {
  // In the short list "USPS Priority" is found at index 1 and gives 2 with the text unchanged. In
  // the long list it is absent, so the text becomes the fixed variant, also at index 1, and the
  // answer is again 2.
  int at = static_cast<int>(m_services.indexOf(sOption)) + 1;
  if (at == 0 && sOption == kPriority) {
    sOption = kPriorityFixed;
    at = static_cast<int>(m_services.indexOf(sOption)) + 1;
  }
  return at;
}

bool CUsrShipping::rowNamed(int row, const QString& carrier) const {
  // ShipOption may rewrite its argument, so it works on a copy and the caller's text reaches the
  // preference field as it was given.
  QString c = carrier;
  return row <= 2 ? ShipOption(c) : ShipOptionCust(c);
}

bool CUsrShipping::passes(IDatField* field, const QString& text) {
  if (!field) return false;
  Variant v(text);
  return field->isValid(v);
}

int CUsrShipping::IntValidate(const QString& sShipping1, const QString& sAmount1, const QString& sShipping2,
                              const QString& sAmount2, const QString& sShipping3, const QString& sAmount3,
                              const QString& sShipping4, const QString& sAmount4, bool bForce) {
  const std::shared_ptr<CUsrPrefs> p = prefs();
  if (!p) {
    kyErr(QStringLiteral("CUsrShipping.IntValidate: the preferences are not available"));
    return 0;
  }
  const QString* carriers[] = {&sShipping1, &sShipping2, &sShipping3, &sShipping4};
  const QString* amounts[] = {&sAmount1, &sAmount2, &sAmount3, &sAmount4};
  int bits = 0;
  for (int row = 1; row <= 4; ++row) {
    const std::array<IDatField*, 2> f = rowFields(*p, row);
    const QString& carrier = *carriers[row - 1];
    const QString& amount = *amounts[row - 1];
    // Two bits per row, carrier below amount: row 3 shifts by 4, which gives 16 for the carrier
    // and 32 for the amount.
    const int carrierBit = 1 << (2 * (row - 1));
    const int amountBit = carrierBit << 1;
    const bool named = rowNamed(row, carrier);
    const bool blank = amount.trimmed().isEmpty();
    if (named && !bForce && !passes(f[0], carrier)) bits |= carrierBit;
    // An amount that is not blank is checked even when its row names no carrier. A blank one is
    // checked only for a named row under bForce.
    if ((named && bForce) || !blank) {
      if (!passes(f[1], amount)) bits |= amountBit;
    }
  }
  return bits;
}

Variant CUsrShipping::AllValidate(const QString& sShipping1, const QString& sAmount1, const QString& sShipping2,
                                  const QString& sAmount2, const QString& sShipping3, const QString& sAmount3,
                                  const QString& sShipping4, const QString& sAmount4) {
  const std::shared_ptr<CUsrPrefs> p = prefs();
  if (!p) {
    kyErr(QStringLiteral("CUsrShipping.AllValidate: the preferences are not available"));
    return Variant();
  }
  const QString* carriers[] = {&sShipping1, &sShipping2, &sShipping3, &sShipping4};
  const QString* amounts[] = {&sAmount1, &sAmount2, &sAmount3, &sAmount4};
  bool ok = true;
  for (int row = 1; row <= 4; ++row) {
    if (!rowNamed(row, *carriers[row - 1])) continue;
    const std::array<IDatField*, 2> f = rowFields(*p, row);
    // The call stands before "&& ok" so that it still runs after an earlier failure; otherwise the
    // later fields would not be asked and could not report their own refusals.
    ok = passes(f[0], *carriers[row - 1]) && ok;
    ok = passes(f[1], *amounts[row - 1]) && ok;
  }
  return Variant(ok);
}

int CUsrShipping::PairIntValidate(bool bCust, const QString& sShipping1, const QString& sAmount1) {
  const std::shared_ptr<CUsrPrefs> p = prefs();
  if (!p) {
    kyErr(QStringLiteral("CUsrShipping.PairIntValidate: the preferences are not available"));
    return 0;
  }
  QString carrier = sShipping1;
  const bool named = bCust ? ShipOptionCust(carrier) : ShipOption(carrier);
  if (!named) return 0;
  int bits = 0;
  if (!passes(p->ShipCarrier1(), sShipping1)) bits |= 1;
  if (!passes(p->ShipAmount1(), sAmount1)) bits |= 2;
  return bits;
}

int CUsrShipping::PairRetValidate(int iOption, bool bFiltered, const QString& sShipping, const QString& sAmount,
                                  QString& sRetShipping, QString& sRetAmount) {
  if (iOption < 1 || iOption > 4) return 0;
  const std::shared_ptr<CUsrPrefs> p = prefs();
  if (!p) {
    kyErr(QStringLiteral("CUsrShipping.PairRetValidate: the preferences are not available"));
    return 0;
  }
  const std::array<IDatField*, 2> f = rowFields(*p, iOption);
  // The results start as the given texts and are replaced only on failure. The early returns above
  // leave the caller's strings untouched.
  sRetShipping = sShipping;
  sRetAmount = sAmount;
  int bits = 0;
  if (!rowNamed(iOption, sShipping) || !passes(f[0], sShipping)) {
    bits |= 1;
    sRetShipping = f[0] ? f[0]->ValueText() : QString();
  }
  // With iOption 2, no carrier, no amount and bFiltered off, the answer is 1 + 2 = 3 and both
  // results come from the second row's preferences.
  if (sAmount.trimmed().isEmpty() || !passes(f[1], sAmount)) {
    bits |= 2;
    if (!bFiltered) sRetAmount = f[1] ? f[1]->ValueText() : QString();
  }
  if (bFiltered) {
    Variant v(sRetAmount.trimmed());
    // A blank amount skips the number test and keeps the bit 2 set above.
    if (!v.stringRef().isEmpty()) {
      bool number = false;
      const double d = v.toDouble(&number);
      if (!number) {
        kyErr(QStringLiteral("CUsrShipping.PairRetValidate: the amount '") + sRetAmount +
              QStringLiteral("' is no number"));
        return 0;
      }
      if (static_cast<qint64>(d) == 0) sRetAmount.clear();
    }
  }
  return bits;
}

}  // namespace ky
