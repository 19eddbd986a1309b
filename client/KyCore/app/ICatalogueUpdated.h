#pragma once

namespace ky {

// A catalogue that tells whether the last synchronisation changed it in a way
// that needs a restart of the program (the site catalogue's categories).
class ICatalogueUpdated {
 public:
  virtual ~ICatalogueUpdated() = default;
  virtual bool Updated() const = 0;
};

}  // namespace ky
