#pragma once

namespace ky {

// What the picture selector asks of the batch listing editor that holds it: whether
// its site host has a hit counter chosen (the sites that allow one more picture
// without a counter). The store listing and inventory editors do not implement it.
class IImgSelHost {
 public:
  virtual ~IImgSelHost() = default;
  virtual bool IsCounterSet() const = 0;
};

}  // namespace ky
