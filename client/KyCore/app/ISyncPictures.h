#pragma once

#include <QString>

#include "foundation/base/KyObject.h"

namespace ky {

// What the synchronisation engine asks of the picture library besides its run:
// its folder (named in the advice of a failed picture run) and the addition of a
// picture file (the test run).
class ISyncPictures {
 public:
  virtual ~ISyncPictures() = default;
  virtual QString ImageDirPath() const = 0;
  // Adds the file to the library (folder: none for the default folder); the new
  // picture, the existing one when duplicates are allowed, or none.
  virtual ObjectRef AddFile(const QString& path, bool showMessages, const ObjectRef& folder, bool allowDuplicate,
                            bool& alreadyExists) = 0;
};

}  // namespace ky
