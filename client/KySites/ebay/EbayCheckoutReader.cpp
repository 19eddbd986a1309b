/*
 * Turns the checkout values into dictionary keys. read() builds one Pass over the caller's
 * dictionary, result flag and callbacks, then sends the amounts and the instructions through it. A
 * Pass method removes its keys first and adds them again only for text that passes, so a rejected
 * value leaves no older one behind. isValid is only ever cleared here, so the caller has to set it
 * to true beforehand. With checkout off, the amounts are neither checked nor reported, but the
 * instructions still are.
 */
#include "EbayCheckoutReader.h"

#include "EbayAmount.h"
#include "EbayKeys.h"

namespace ky {

namespace {

using Mode = EbayCheckoutReader::Mode;

// A written key always goes to the end of the dictionary's order.
void setKey(Dictionary& d, const QString& key, const QString& value) {
  d.Remove(key);
  d.Add(key, value);
}

// Holds references only, so it must not outlive the read() call whose arguments it works on.
struct Pass {
  Dictionary& d;
  bool& isValid;
  const EbayCheckoutReader::Invalid& invalid;
  const EbayCheckoutReader::Valid& valid;

  void fail(const QString& key, EbayLabel label, const QString& msg) {
    invalid(key, label, msg);
    isValid = false;
  }

  // A plain amount: blank is left out, a number is written.
  void amount(const QString& key, EbayLabel label, QString& typed, const QString& msg) {
    d.Remove(key);
    const EbayAmount::Reading r = EbayAmount::read(typed);
    switch (r.kind) {
      case EbayAmount::Kind::Blank:
        valid(label);
        break;
      case EbayAmount::Kind::Number:
        // In a US number format, a typed "1234.5" is stored as "1234.5" while the caller's field
        // becomes "1,234.50".
        d.Add(key, r.stored);
        typed = r.shown;
        valid(label);
        break;
      case EbayAmount::Kind::Invalid:
        fail(key, label, msg);
        break;
    }
  }

  // An amount that must be above zero exactly when `charged` (a listing's
  // insurance against its offer, its tax against the state).
  void pairedAmount(Mode mode, const QString& key, EbayLabel label, QString& typed, bool charged,
                    const QString& notNumber, const QString& pairInvalid) {
    d.Remove(key);
    const EbayAmount::Reading r = EbayAmount::read(typed);
    switch (r.kind) {
      case EbayAmount::Kind::Blank:
        // A blank in a profile leaves the key out and calls neither callback.
        if (mode == Mode::Profile) break;
        if (charged) {
          fail(key, label, notNumber);
        } else {
          // For a listing, a blank that is not charged counts as zero and is written, so the key
          // is present.
          d.Add(key, moneyToString(Money{}));
          valid(label);
        }
        break;
      case EbayAmount::Kind::Number:
        // Both sides must agree: 5.00 without a charge fails, and so does 0.00 with one. A failing
        // number stays in the field as typed.
        if (mode == Mode::Item && (r.value.scaled > 0) != charged) {
          fail(key, label, pairInvalid);
        } else {
          d.Add(key, r.stored);
          typed = r.shown;
          valid(label);
        }
        break;
      case EbayAmount::Kind::Invalid:
        fail(key, label, notNumber);
        break;
    }
  }

  void instructions(const QString& text) {
    // Both parts go before the length check, so a shorter text cannot keep the old second part.
    d.Remove(EbayKeys::ipReturnPolicy);
    d.Remove(EbayKeys::ipReturnPolicy_1);
    // The untrimmed length counts: 500 passes, 501 fails.
    if (text.size() > EbayCheckoutReader::kMaxInstructions) {
      fail(EbayKeys::ipReturnPolicy, EbayLabel::Instructions,
           QStringLiteral("Payment 'instructions & return policy' field too long : max : ") +
               QString::number(EbayCheckoutReader::kMaxInstructions) + QStringLiteral(" characters"));
      return;
    }
    valid(EbayLabel::Instructions);
    if (text.trimmed().isEmpty()) return;
    const int first = EbayCheckoutReader::kFirstInstructionsPart;
    // The text is split untrimmed: 300 characters give 254 under the first key and 46 under the
    // second.
    d.Add(EbayKeys::ipReturnPolicy, text.left(first));
    if (text.size() > first) d.Add(EbayKeys::ipReturnPolicy_1, text.mid(first));
  }
};

}  // namespace

void EbayCheckoutReader::read(Mode mode, Values& v, Dictionary& d, bool& isValid, const Invalid& invalid,
                              const Valid& valid) {
  Pass p{d, isValid, invalid, valid};
  if (v.useCheckout) {
    setKey(d, EbayKeys::usingcheckout, QStringLiteral("on"));
    d.Remove(EbayKeys::taxincludesshipping);
    if (v.include) d.Add(EbayKeys::taxincludesshipping, QStringLiteral("on"));
    if (mode == Mode::Item) {
      setKey(d, EbayKeys::ipTaxState, v.taxState);
      setKey(d, EbayKeys::insuranceoption, v.insuranceOption);
    } else {
      d.Remove(EbayKeys::ipTaxState);
      // Only a blank state is left out of a profile; "none" is still written.
      if (!v.taxState.trimmed().isEmpty()) d.Add(EbayKeys::ipTaxState, v.taxState);
      d.Remove(EbayKeys::insuranceoption);
      if (v.insuranceOption != QLatin1String("0")) d.Add(EbayKeys::insuranceoption, v.insuranceOption);
    }
    p.amount(EbayKeys::ipShippingFee, EbayLabel::ShippingFee, v.shippingFee,
             QStringLiteral("Payment Details shipping fee amount is not a valid number"));
    p.amount(EbayKeys::ipShippingXFee, EbayLabel::ShippingXFee, v.shippingXFee,
             QStringLiteral("Payment Details shipping extra fee amount is not a valid number"));
    p.pairedAmount(mode, EbayKeys::insurancefee, EbayLabel::Insurance, v.insuranceFee, v.insuranceCharged,
                   QStringLiteral("Payment Details insurance fee amount is not a valid number"),
                   QStringLiteral("Payment Details insurance fee amount and offer pair invalid"));
    p.pairedAmount(mode, EbayKeys::ipTax, EbayLabel::SalesTax, v.tax, v.stateSet,
                   QStringLiteral("Payment Details tax fee amount is not a valid number"),
                   QStringLiteral("Payment Details tax fee amount and state pair invalid"));
  } else {
    setKey(d, EbayKeys::usingcheckout, QStringLiteral("off"));
    // Only a listing drops these keys; a profile keeps whatever the dictionary already held for
    // them.
    if (mode == Mode::Item) {
      for (const QString* k : {&EbayKeys::taxincludesshipping, &EbayKeys::ipTaxState, &EbayKeys::insuranceoption,
                               &EbayKeys::ipShippingFee, &EbayKeys::ipShippingXFee, &EbayKeys::insurancefee,
                               &EbayKeys::ipTax})
        d.Remove(*k);
    }
  }
  p.instructions(v.instructions);
  d.Remove(EbayKeys::totaleditable);
  if (v.allowEdit) d.Add(EbayKeys::totaleditable, QStringLiteral("on"));
  // Unlike totaleditable, this key is always written, with "off" for a clear option.
  setKey(d, EbayKeys::add_payment_instr, v.display ? QStringLiteral("on") : QStringLiteral("off"));
}

}  // namespace ky
