#pragma once

#include <QString>
#include <array>

namespace ky {

// The checkout dialog's controls as plain data, for the dialog's own check on OK.
struct EbayCheckoutDialogState {
  bool chkUseCheckout = false;
  bool chkAllowEdit = false;
  bool chkDisplay = false;
  bool chkInclude = false;
  QString instructions;
  QString insuranceFee;
  QString ipShippingFee;
  QString ipShippingXFee;
  QString ipTax;
  int insuranceOption = -1;  // 0 Not Offered, 1 Optional, 2 Required, 3 Included in S&H
  int taxState = 0;          // position in the tax states; 0 "No Sales Tax"
  QString taxStateCode = QStringLiteral("none");
  // Red (true) or black caption of each checkout value, in EbayLabel order.
  std::array<bool, 5> red{};
};

}  // namespace ky
