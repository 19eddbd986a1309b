/*
 * Looks an entry up by its text, case-sensitively, from the front.
 */
#include "EbayChoiceList.h"

namespace ky {

int EbayChoiceList::find(const QString& text) const {
  for (int i = 0; i < count(); ++i)
    if (m_entries[static_cast<size_t>(i)].text == text) return i;
  return -1;
}

}  // namespace ky
