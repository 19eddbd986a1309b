#pragma once

#include <QString>

class QWidget;

namespace ky {
class EbaySiteLogic;
}

namespace ky::ebay {

// The eBay panel's two dialogs of their own: the item location and the checkout
// details. The panel reaches them only through this, so that a test can answer in
// their place (EBay::setDefaultDialogs, EBay::setDialogs); by default they are the
// shared eBay dialogs (EbayDialogs).
class IEbayDialogs {
 public:
  virtual ~IEbayDialogs() = default;

  // The item location dialog on the panel's city text and region and country
  // positions; true after OK, with the three changed in place.
  virtual bool editItemLocation(QString& cityState, int& region, int& country) = 0;
  // The checkout dialog on the site's checkout record; true after OK, with the
  // record holding the dialog's values and the checkout captions of `panel` black
  // again. After Cancel the record is as it was.
  virtual bool editCheckout(EbaySiteLogic& site, QWidget* panel) = 0;
};

}  // namespace ky::ebay
