/*
 * Holds the process-wide pointer to the installed windows, not owned here and null until set.
 */
#include "listings/ICustomBatchViews.h"

namespace ky {
namespace {
ICustomBatchViews*& viewsSlot() {
  static ICustomBatchViews* views = nullptr;
  return views;
}
}  // namespace

void setCustomBatchViews(ICustomBatchViews* views) { viewsSlot() = views; }
ICustomBatchViews* customBatchViews() { return viewsSlot(); }

}  // namespace ky
