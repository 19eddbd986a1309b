#pragma once

#include <QString>
#include <functional>

#include "EbayCheckoutDialogState.h"

namespace ky {
class ISiteNotifier;
}

namespace ky::ebay {

// The eBay panel's two dialogs of their own: the item location and the checkout
// details. The panel reaches them only through this, so that the dialogs can be
// given to it (EBay::setDefaultDialogs, EBay::setDialogs); until then
// UnavailableEbayDialogs says they are not available and changes nothing.
class IEbayDialogs {
 public:
  virtual ~IEbayDialogs() = default;

  // The item location dialog on the panel's city text and region and country
  // positions; true after OK, with the three changed in place.
  virtual bool editItemLocation(QString& cityState, int& region, int& country) = 0;
  // The checkout dialog on the panel's checkout values (`profile`: a profile's);
  // true after OK, with `dialog` holding the values. The dialog checks its values
  // on OK with `check` and its own notifier (the panel's reader: false keeps the dialog open, with the
  // red captions and the formatted amounts in its argument).
  virtual bool editCheckout(EbayCheckoutDialogState& dialog, bool profile,
                            const std::function<bool(EbayCheckoutDialogState&, ISiteNotifier*)>& check) = 0;
};

}  // namespace ky::ebay
