#pragma once

#include <QString>
#include <optional>

#include "EbayItemFacts.h"
#include "EbaySiteLogic.h"
#include "foundation/base/Dictionary.h"

namespace ky {

class CUsrBatchItem;
class EbaySiteServices;
class ISiteNotifier;

// The headless check of eBay listings (the core's validation, the upload chooser):
// the eBay panel's fill and listing reader run on a copy of the stored dictionary,
// so checking never changes an item. One object serves any number of checks; its
// fixed lists are filled at the first.
class EbayValidation {
 public:
  explicit EbayValidation(EbaySiteServices& services) : m_logic(services) {}

  // Checks a stored eBay dictionary for the listing described by `item` (none: a
  // profile). Problems go to the notifier; isValid is only ever cleared.
  void Validate(const Dictionary& stored, const std::optional<EbayItemFacts>& item, const QString& categoryType,
                bool& isValid, ISiteNotifier* notifier);
  // The same for a batch item's own eBay dictionary.
  void ValidateItem(const CUsrBatchItem& item, bool& isValid, ISiteNotifier* notifier);

 private:
  EbaySiteLogic m_logic;
};

}  // namespace ky
