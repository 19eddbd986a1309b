/*
 * Copies what the eBay panel needs from a batch item into a plain EbayItemFacts. Each record field
 * is tested for null first, so a field the item lacks keeps the struct's default, such as "false"
 * for fixedPrice.
 */
#include "EbayItemFacts.h"

#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"

namespace ky {

EbayItemFacts EbayItemFacts::fromBatchItem(const CUsrBatchItem& item) {
  EbayItemFacts f;
  f.multiEdit = item.MultiEdit();
  if (item.AutopayAccepted()) f.autopayAccepted = item.AutopayAccepted()->flag();
  if (item.FixedPrice()) f.fixedPrice = item.FixedPrice()->text();
  if (item.WinningBidderNotification()) f.winningBidderNotification = item.WinningBidderNotification()->flag();
  if (item.UseKyCheckout()) f.useKyCheckout = item.UseKyCheckout()->flag();
  if (item.Images()) f.pictures = item.Images()->names();
  return f;
}

}  // namespace ky
