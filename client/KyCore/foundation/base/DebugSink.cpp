#include "foundation/base/DebugSink.h"

namespace ky {
namespace {
std::unique_ptr<IDebug>& sinkSlot() {
  static std::unique_ptr<IDebug> sink;
  return sink;
}
}  // namespace

IDebug* debugSink() { return sinkSlot().get(); }

void setDebugSink(std::unique_ptr<IDebug> sink) {
  // The old sink goes first, so that a test-mode window closes before a new one opens.
  sinkSlot().reset();
  sinkSlot() = std::move(sink);
}

void kyLog(const QString& msg) {
  if (IDebug* s = debugSink()) s->log(msg);
}

void kyErr(const QString& msg) {
  if (IDebug* s = debugSink()) s->err(msg);
}

void kyNote(const QString& msg) {
  if (IDebug* s = debugSink()) s->note(msg);
}

}  // namespace ky
