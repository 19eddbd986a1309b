#pragma once

#include "foundation/items/IAllocItemMaker.h"

namespace ky {

// The typed items that the item allocator lends: CUsrBatchItem for the batch
// domain. The listing model installs it as the allocator's default maker when the
// core loads. The inventory item is not part of the model yet: for that domain it
// makes nothing (and says so in the log).
class UsrItemMaker : public IAllocItemMaker {
 public:
  DatItemRef NewItem(qint32 domain) override;
};

}  // namespace ky
