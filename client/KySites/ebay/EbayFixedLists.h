#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "EbayChoiceList.h"
#include "foundation/base/Dictionary.h"

namespace ky {

// The eBay panel's lists that do not depend on the listing: who pays shipping, the
// relist counts, the sales-tax states, the eBay Stores durations of the site
// record and the seller's eBay Stores categories. A panel fills them once and keeps
// them for its life.
class EbayFixedLists {
 public:
  // Position 0 "Buyer pays shipping", position 1 "Seller pays shipping".
  static const QStringList& shipmentTexts();
  // "1" to "10", the values of "auto_resubmit_counter".
  static const QStringList& relistCounts();
  // State name -> code, "No Sales Tax" -> "none" first, then the 50 states and
  // the District of Columbia in the checkout dialog's order.
  static const Dictionary& taxStates();

  // The durations list from the site record's durations (days as text, or "GTC";
  // display text, possibly empty), in their order. The item data is the number
  // of days, -1 for "GTC". A key that is neither is left out.
  static EbayChoiceList storeDurations(const Dictionary* durations);
  // The categories list from the seller's preference text (pairs "number=name"
  // joined by ";"): "None" (0), each category numbered 2 or more in number order
  // as "Category <n-1> - <name>" (n), and "Other" (1) last when category 1 is
  // "Other". Every pair with a whole number counts, however sparse the numbering;
  // a later pair with the same number wins.
  static EbayChoiceList storeCategories(const QString& preferenceText);

  // The item data of a durations entry as the dictionary stores it: -1 is "GTC".
  static QString durationValue(int data);
};

}  // namespace ky
