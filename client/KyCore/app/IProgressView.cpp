/*
 * Keeps one process-wide progress-window factory in a function-local static, created on first use;
 * setting another replaces it.
 */
#include "app/IProgressView.h"

namespace ky {
namespace {
ProgressViewFactory& factorySlot() {
  static ProgressViewFactory factory;
  return factory;
}
}  // namespace

void setProgressViewFactory(ProgressViewFactory factory) { factorySlot() = std::move(factory); }

std::unique_ptr<IProgressView> createProgressView() { return factorySlot() ? factorySlot()() : nullptr; }

}  // namespace ky
