/*
 * Checks a listing by driving the panel logic through bind, fill and read in that order, because
 * the reader works on the form that the fill has just produced.
 */
#include "EbayValidation.h"

#include "foundation/records/CDatFieldDict.h"
#include "listings/CUsrBatchItem.h"

namespace ky {

void EbayValidation::Validate(const Dictionary& stored, const std::optional<EbayItemFacts>& item,
                              const QString& categoryType, bool& isValid, ISiteNotifier* notifier) {
  m_logic.init(std::make_shared<Dictionary>(stored), item, categoryType);
  m_logic.FillForm();
  m_logic.ReadForm(isValid, notifier);
}

void EbayValidation::ValidateItem(const CUsrBatchItem& item, bool& isValid, ISiteNotifier* notifier) {
  const CDatFieldDict* site = item.SiteSpecific();
  // An item without an eBay dictionary is checked as an empty one, not skipped.
  const Dictionary stored = site ? site->Dict() : Dictionary();
  Validate(stored, EbayItemFacts::fromBatchItem(item), item.GetCategoryType(), isValid, notifier);
}

}  // namespace ky
