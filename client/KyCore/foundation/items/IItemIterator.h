#pragma once

#include <QString>
#include <memory>

#include "foundation/records/IDatItem.h"

namespace ky {

class CSplitWriter;

// A list of allocator items (the batch list, the inventory and its folders): its
// items one by one from the item allocator with a lock type, and its file's split
// writer, through which the allocator reads and counts item streams.
class IItemIterator {
 public:
  virtual ~IItemIterator() = default;

  virtual DatItemRef GetFirst(qint32 lLockType) = 0;
  virtual DatItemRef GetNext(qint32 lLockType) = 0;
  virtual DatItemRef GetByKey(const QString& key, qint32 lLockType, const QString& fld) = 0;
  virtual qint32 count() = 0;
  virtual std::shared_ptr<CSplitWriter> GetSplitWriter() = 0;
};

}  // namespace ky
