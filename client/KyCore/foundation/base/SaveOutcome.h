#pragma once

#include "foundation/base/KyObject.h"

namespace ky {

// The `Other` of an item's WriteXML into its own stream: the item records here
// whether its stream was written, so that a save can report a failed write.
class SaveOutcome : public KyObject {
 public:
  QString typeName() const override { return QStringLiteral("SaveOutcome"); }

  bool written = false;
};

}  // namespace ky
