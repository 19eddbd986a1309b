#pragma once

#include "IEbayDialogs.h"

namespace ky::ebay {

// The panel's dialogs while none are given: each says so and changes nothing.
class UnavailableEbayDialogs : public IEbayDialogs {
 public:
  bool editItemLocation(QString& cityState, int& region, int& country) override;
  bool editCheckout(EbayCheckoutDialogState& dialog, bool profile,
                    const std::function<bool(EbayCheckoutDialogState&, ISiteNotifier*)>& check) override;

  static QString itemLocationMessage();
  static QString checkoutMessage();
};

}  // namespace ky::ebay
