#pragma once

#include "foundation/records/IDatItem.h"

namespace ky {

// Makes the typed item objects the allocator lends out: a new batch item
// (IAllocItem::kTBATCH, no list, empty key) or inventory item (kTINVENTORY, no
// list, empty key, no folder). The listing model implements it; the object's
// typeName is the one the release routine hands back to the allocator.
class IAllocItemMaker {
 public:
  virtual ~IAllocItemMaker() = default;
  virtual DatItemRef NewItem(qint32 domain) = 0;
};

}  // namespace ky
