#pragma once

#include <QString>

#include "foundation/base/KyObject.h"

namespace ky {

// What the picture sets of records need from a picture library: whether it holds
// a picture of a name, and the picture object. The picture and Glintline
// libraries install themselves when they are loaded; until then no library is
// installed and the sets keep every name unchecked.
class IImageLookup {
 public:
  virtual ~IImageLookup() = default;
  virtual bool holds(const QString& name) const = 0;
  // The picture of that name, or none.
  virtual ObjectRef image(const QString& name) const = 0;
};

// The picture library (for CDatFieldImgSet) and the Glintline library (for
// CDatFieldGlintSet); not owned, nullptr when none is loaded.
IImageLookup* imageLibrary();
void setImageLibrary(IImageLookup* library);
IImageLookup* glintLibrary();
void setGlintLibrary(IImageLookup* library);

}  // namespace ky
