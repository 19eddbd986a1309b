#pragma once

namespace ky {

// The captions against which the eBay panel reports its checks. The widget
// plug-in maps each to its control; the first five checkout ones are in the order
// of EbayFormState::checkoutRed.
enum class EbayLabel : int {
  ShippingFee,
  ShippingXFee,
  Insurance,
  SalesTax,
  Instructions,
  ShipmentOptionsFrame,
  ShipmentDestinationsFrame,
  PaymentFrame,
  ItemLocationFrame,
  DetailsFrame,
  Count
};

}  // namespace ky
