#pragma once

#include <QString>

namespace ky {

// Where the web service's public RSA key comes from: the deployment's
// configuration. Both texts are binary-digit numbers, with or without a leading
// "+": the modulus of 400 digits and the exponent of 9.
class IServiceKeySource {
 public:
  virtual ~IServiceKeySource() = default;
  virtual QString ServiceKeyN() const = 0;
  virtual QString ServiceKeyE() const = 0;
};

}  // namespace ky
