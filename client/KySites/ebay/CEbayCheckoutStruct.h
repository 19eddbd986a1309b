#pragma once

#include <QString>

namespace ky {

// The seller's checkout details of one listing or profile, as the eBay panel keeps
// them between its checkout dialog and the site dictionary. Amounts are held as
// the user sees them (the user's number format); the dictionary holds them in the
// stored fixed form.
struct CEbayCheckoutStruct {
  bool bUseCheckout = false;
  bool bAllowEdit = false;
  bool bInclude = false;
  bool bDisplay = false;
  QString sInstructions;
  QString sInsuranceFee = QStringLiteral("0.00");
  QString xInsuranceOption = QStringLiteral("0");
  QString sIpShippingFee = QStringLiteral("0.00");
  QString sIpShippingXFee = QStringLiteral("0.00");
  QString sIpTax = QStringLiteral("0");
  QString xIpTaxState = QStringLiteral("none");
};

}  // namespace ky
