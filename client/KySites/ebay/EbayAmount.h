#pragma once

#include <QString>

#include "foundation/base/Variant.h"

namespace ky {

// The amounts of the eBay checkout details (shipping, additional shipping,
// insurance, the tax percentage): typed and shown in the user's number format,
// stored in the dictionary in the one fixed form of amounts ("1234.5").
class EbayAmount {
 public:
  enum class Kind { Blank, Number, Invalid };
  struct Reading {
    Kind kind = Kind::Blank;
    Money value;
    QString shown;  // "#,##0.00" in the user's format, for a number
    QString stored;  // the fixed form, for a number
  };

  // A typed text: blank, a number of the user's format (not negative), or invalid.
  static Reading read(const QString& typed);
  // The text to show for a stored value: the fixed form (or the older grouped
  // form "1,234.50") shown in the user's format; any other text unchanged.
  static QString shownFromStored(const QString& stored);
};

}  // namespace ky
