/*
 * Holds one factory for the whole program and turns both a missing factory and one that throws
 * into a null pointer, which callers have to test for.
 */
#include "controls/ISpellChecker.h"

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {
ISpellChecker::Factory& factory() {
  static ISpellChecker::Factory f;
  return f;
}
}  // namespace

void ISpellChecker::setFactory(Factory f) { factory() = std::move(f); }

std::unique_ptr<ISpellChecker> ISpellChecker::create() {
  if (!factory()) return nullptr;
  try {
    return factory()();
  } catch (...) {
    kyErr(QStringLiteral("SpellButton: the spell checker could not be made"));
    return nullptr;
  }
}

}  // namespace ky
