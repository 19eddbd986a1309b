/*
 * Copies a picture set and walks it with one position per set, so nested walks over the same set
 * disturb each other.
 */
#include "foundation/records/CDatFieldImgSet.h"

namespace ky {

std::shared_ptr<CDatFieldImgSet> CDatFieldImgSet::Copy() const {
  auto copy = create();
  copy->init(nullptr, key(), label(), nullptr, XMLTagName(), XMLValueTagName(), mandatory(), derived());
  copy->m_entries = m_entries;
  return copy;
}

const DatPictureSet::Entry* CDatFieldImgSet::GetFirstImage() {
  m_walk = 0;
  return GetNextImage();
}

const DatPictureSet::Entry* CDatFieldImgSet::GetNextImage() {
  // At the end the position stays put and further calls return null.
  if (m_walk >= m_entries.size()) return nullptr;
  return &m_entries[m_walk++];
}

}  // namespace ky
