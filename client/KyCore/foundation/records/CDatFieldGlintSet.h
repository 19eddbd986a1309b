#pragma once

#include <memory>

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/DatPictureSet.h"

namespace ky {

// The enlargeable Glintline pictures of an item from the Glintline library;
// entries are "glint" elements. Picture-list keys of Glintline pictures carry the
// prefix "z:", which IsUsed ignores.
class CDatFieldGlintSet : public DatPictureSet {
 public:
  CDatFieldGlintSet() : DatPictureSet(classCounters<CDatFieldGlintSet>("CDatFieldGlintSet"), "glint", true) {}
  static std::shared_ptr<CDatFieldGlintSet> create() { return DatRecordAllocator<CDatFieldGlintSet>::make(); }

  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn,
            const CDatFieldGlintSet* defaultValue = nullptr, const QString& XMLTagName = QString(),
            const QString& XMLImageTagName = QString(), bool mandatory = false, bool derived = false) {
    bindSet(parentIn, keyIn, labelIn, defaultValue, XMLTagName, XMLImageTagName, mandatory, derived);
  }

  bool IsUsed(const QString& Name) const override;
  std::shared_ptr<CDatFieldGlintSet> Copy() const;
  // The first picture, or none.
  const Entry* GetFirstImage() const { return m_entries.empty() ? nullptr : &m_entries.front(); }
};

}  // namespace ky
