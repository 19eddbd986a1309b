/*
 * Keeps the process's converter factory in a function-local static, so that installers running
 * during static initialisation find it already built.
 */
#include "listings/IForeignBatchConverter.h"

namespace ky {
namespace {

IForeignBatchConverter::Factory& factory() {
  static IForeignBatchConverter::Factory f;
  return f;
}

}  // namespace

std::unique_ptr<IForeignBatchConverter> IForeignBatchConverter::make() {
  return factory() ? factory()() : nullptr;
}

void IForeignBatchConverter::setFactory(Factory f) { factory() = std::move(f); }

}  // namespace ky
