#pragma once

#include <memory>

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/DatPictureSet.h"

namespace ky {

// The pictures of an item from the picture library; entries are "image" elements.
class CDatFieldImgSet : public DatPictureSet {
 public:
  CDatFieldImgSet() : DatPictureSet(classCounters<CDatFieldImgSet>("CDatFieldImgSet"), "image", false) {}
  static std::shared_ptr<CDatFieldImgSet> create() { return DatRecordAllocator<CDatFieldImgSet>::make(); }

  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn,
            const CDatFieldImgSet* defaultValue = nullptr, const QString& XMLTagName = QString(),
            const QString& XMLImageTagName = QString(), bool mandatory = false, bool derived = false) {
    bindSet(parentIn, keyIn, labelIn, defaultValue, XMLTagName, XMLImageTagName, mandatory, derived);
  }

  // A new set bound to no record, holding the same pictures.
  std::shared_ptr<CDatFieldImgSet> Copy() const;

  // The walk: the first entry (none for an empty set), then each following one.
  const Entry* GetFirstImage();
  const Entry* GetNextImage();

 private:
  size_t m_walk = 0;
};

}  // namespace ky
