#pragma once

#include <QString>
#include <functional>

#include "EbayLabel.h"
#include "foundation/base/Dictionary.h"

namespace ky {

// Writes the checkout details into a site dictionary and checks them: the four
// amounts, the insurance offer against its fee and the tax state against its rate
// (for a listing; a profile is not held to the pairs), and the length of the
// payment instructions. Every value is checked and reported; an invalid one is
// not written.
class EbayCheckoutReader {
 public:
  enum class Mode { Item, Profile };

  // The values read, from the panel's record or from the open dialog. Amounts that
  // pass are replaced by their shown form.
  struct Values {
    bool useCheckout = false;
    bool allowEdit = false;
    bool include = false;
    bool display = false;
    QString instructions;
    QString shippingFee;
    QString shippingXFee;
    QString insuranceFee;
    QString tax;
    QString insuranceOption;  // as written to the dictionary
    QString taxState;         // as written to the dictionary
    bool insuranceCharged = false;  // the offer asks for a fee
    bool stateSet = false;          // a state charges the tax
  };

  using Invalid = std::function<void(const QString& key, EbayLabel label, const QString& msg)>;
  using Valid = std::function<void(EbayLabel label)>;

  static constexpr int kMaxInstructions = 500;
  static constexpr int kFirstInstructionsPart = 254;

  static void read(Mode mode, Values& v, Dictionary& d, bool& isValid, const Invalid& invalid, const Valid& valid);
};

}  // namespace ky
