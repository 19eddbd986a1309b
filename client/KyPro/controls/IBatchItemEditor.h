#pragma once

namespace ky {

// What the site host control asks of the batch listing editor that holds it: the
// number of pictures the seller chose (the counter rule of sites that allow one
// more picture without a hit counter). The editor window implements it; a profile
// editor does not.
class IBatchItemEditor {
 public:
  virtual ~IBatchItemEditor() = default;
  virtual int ImagesNumber() const = 0;
};

}  // namespace ky
