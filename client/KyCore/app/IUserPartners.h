#pragma once

#include <QString>

namespace ky {

// What the core's text routines read of the seller's partner list (which belongs to
// the listing model above this folder): whether a partner is accepted.
class IUserPartners {
 public:
  virtual ~IUserPartners() = default;
  // True when the list holds an entry of exactly that name and it is accepted.
  virtual bool partnerAccepted(const QString& name) const = 0;
};

}  // namespace ky
