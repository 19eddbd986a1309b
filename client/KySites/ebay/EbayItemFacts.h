#pragma once

#include <QString>
#include <QStringList>

namespace ky {

class CUsrBatchItem;

// What the eBay panel reads of the batch item it edits: the multi-edit mark, the
// flags and listing type that decide the payment check, and the item's pictures
// for the gallery list. The panel never writes the item.
struct EbayItemFacts {
  bool multiEdit = false;
  bool autopayAccepted = false;
  QString fixedPrice = QStringLiteral("false");
  bool winningBidderNotification = false;
  bool useKyCheckout = false;
  QStringList pictures;

  static EbayItemFacts fromBatchItem(const CUsrBatchItem& item);
};

}  // namespace ky
