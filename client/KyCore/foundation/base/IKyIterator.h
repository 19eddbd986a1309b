#pragma once

#include "foundation/base/KyObject.h"

namespace ky {

// A plain walk over objects; finished once GetFirst or GetNext found nothing.
class IKyIterator {
 public:
  virtual ~IKyIterator() = default;

  virtual ObjectRef GetFirst() = 0;
  virtual ObjectRef GetNext() = 0;
  virtual bool IsFinished() = 0;
  // Clears the finished state.
  virtual bool Reset() = 0;
  // Releases what the walk holds.
  virtual void ObjectCleanup() = 0;
};

}  // namespace ky
