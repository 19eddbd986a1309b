/*
 * Passes each request straight to the Show function of the matching dialog and hands its answer
 * back unchanged.
 */
#include "EbayDialogs.h"

#include "dlgCheckout.h"
#include "frmItemLocation.h"

namespace ky::ebay {

bool EbayDialogs::editItemLocation(QString& cityState, int& region, int& country) {
  return frmItemLocation::Show(cityState, region, country);
}

bool EbayDialogs::editCheckout(EbaySiteLogic& site, QWidget* panel) { return dlgCheckout::Show(site, panel); }

}  // namespace ky::ebay
