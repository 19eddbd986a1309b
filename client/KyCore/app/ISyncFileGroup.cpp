/*
 * Keeps one process-wide factory, replaced by setFactory, so that create() reaches the engine's
 * group class without linking to it.
 */
#include "app/ISyncFileGroup.h"

namespace ky {
namespace {

ISyncFileGroup::Factory& factorySlot() {
  static ISyncFileGroup::Factory f;
  return f;
}

}  // namespace

std::unique_ptr<ISyncFileGroup> ISyncFileGroup::create(ISyncFileGroupOwner& owner) {
  const Factory& f = factorySlot();
  return f ? f(owner) : nullptr;
}

void ISyncFileGroup::setFactory(Factory factory) { factorySlot() = std::move(factory); }

}  // namespace ky
