/*
 * Looks up and copies Glintline picture sets on top of DatPictureSet.
 */
#include "foundation/records/CDatFieldGlintSet.h"

namespace ky {

bool CDatFieldGlintSet::IsUsed(const QString& Name) const {
  // "z:abc" is looked up as "abc", while a bare "z:" keeps its two characters.
  if (Name.size() > 2 && Name.startsWith(QLatin1String("z:"))) return DatPictureSet::IsUsed(Name.mid(2));
  return DatPictureSet::IsUsed(Name);
}

std::shared_ptr<CDatFieldGlintSet> CDatFieldGlintSet::Copy() const {
  auto copy = create();
  copy->init(nullptr, key(), label(), nullptr, XMLTagName(), XMLValueTagName(), mandatory(), derived());
  copy->m_entries = m_entries;
  return copy;
}

}  // namespace ky
