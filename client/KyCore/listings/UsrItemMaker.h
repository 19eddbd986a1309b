#pragma once

#include "foundation/items/IAllocItemMaker.h"

namespace ky {

// The typed items that the item allocator lends: CUsrBatchItem for the batch
// domain, CUsrInvItem for the inventory. The listing model installs it as the
// allocator's default maker when the core loads.
class UsrItemMaker : public IAllocItemMaker {
 public:
  DatItemRef NewItem(qint32 domain) override;
};

}  // namespace ky
