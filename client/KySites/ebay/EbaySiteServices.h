#pragma once

#include <QString>
#include <memory>

#include "foundation/base/Dictionary.h"

namespace ky {

// What the eBay panel asks of the rest of the program: the accepted payment
// methods, the picture library, the eBay site record's limits, the seller's store
// categories and the question before a paid option. EbayCoreServices answers from
// the application object; tests and benchmarks give their own.
class EbaySiteServices {
 public:
  virtual ~EbaySiteServices() = default;

  // The payment methods accepted for a listing, joined by ", "; empty for none.
  virtual QString paymentText(bool autopay, const QString& listingType) const = 0;
  // Whether the standard picture library holds a picture of that name.
  virtual bool libraryHasPicture(const QString& name) const = 0;
  // The eBay site record's eBay Stores durations (none when it defines none).
  virtual std::shared_ptr<const Dictionary> storeDurations() const = 0;
  // The eBay site record's longest subtitle.
  virtual int maxSubtitleLength() const = 0;
  // The seller's eBay Stores categories as the preference holds them.
  virtual QString storeCategoriesText() const = 0;
  // Whether a paid option is confirmed before it is ticked (a setting).
  virtual bool confirmPaidOptions() const = 0;
  // Asks the seller about a paid option just chosen; true keeps it.
  virtual bool askPaidOption() = 0;
};

}  // namespace ky
