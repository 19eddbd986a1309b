#pragma once

#include "IEbayDialogs.h"

namespace ky::ebay {

// The panel's dialogs: the item location and checkout dialogs that the eBay
// plug-ins share.
class EbayDialogs : public IEbayDialogs {
 public:
  bool editItemLocation(QString& cityState, int& region, int& country) override;
  bool editCheckout(EbaySiteLogic& site, QWidget* panel) override;
};

}  // namespace ky::ebay
