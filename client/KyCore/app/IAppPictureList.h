#pragma once

#include <QString>

#include "foundation/base/Dictionary.h"

namespace ky {

// What the application object asks of the picture and Glintline libraries: a full
// initialisation on their two folders, or a light one that defers the full one
// (postponed pictures), and the pictures deleted since the last synchronisation.
class IAppPictureList {
 public:
  virtual ~IAppPictureList() = default;
  // Full initialisation; false when the library cannot be used (that read of the
  // member then gives no object).
  virtual bool init(const QString& dir, const QString& thumbDir) = 0;
  virtual void lightinit(const QString& dir, const QString& thumbDir) = 0;
  // Adds the pictures deleted since the last synchronisation to `d`.
  virtual void GetDeletes(Dictionary& d) = 0;
};

}  // namespace ky
