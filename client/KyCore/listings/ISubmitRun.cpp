/*
 * Keeps one process-wide factory that wraps a CSync as an ISubmitRun; until one is installed, of()
 * gives null.
 */
#include "listings/ISubmitRun.h"

namespace ky {
namespace {

ISubmitRun::Factory& factory() {
  static ISubmitRun::Factory f;
  return f;
}

}  // namespace

std::unique_ptr<ISubmitRun> ISubmitRun::of(CSync& sync) { return factory() ? factory()(sync) : nullptr; }

void ISubmitRun::setFactory(Factory f) { factory() = std::move(f); }

}  // namespace ky
