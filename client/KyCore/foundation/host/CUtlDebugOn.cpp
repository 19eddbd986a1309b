/*
 * Sends each entry to the log file through CUtlDebugOff and then to an optional view. The view is
 * made once, in the constructor, so a factory installed later has no effect on an existing sink.
 */
#include "foundation/host/CUtlDebugOn.h"

namespace ky {

namespace {
DebugViewFactory& viewFactory() {
  static DebugViewFactory factory;
  return factory;
}
}  // namespace

void setDebugViewFactory(DebugViewFactory factory) { viewFactory() = std::move(factory); }

std::unique_ptr<IDebugView> createDebugView() {
  return viewFactory() ? viewFactory()() : nullptr;
}

CUtlDebugOn::CUtlDebugOn(QObject* parent) : QObject(parent), m_view(createDebugView()) {}

CUtlDebugOn::~CUtlDebugOn() = default;

void CUtlDebugOn::log(const QString& msg) {
  CUtlDebugOff::recordMsg(CUtlDebugOff::formatMsg(QStringLiteral("LOG"), msg));
  if (m_view) m_view->AddText(msg);
}

void CUtlDebugOn::err(const QString& msg) {
  // m_off emits its own errWritten; listeners of this object depend on the emit below.
  m_off.err(msg);
  if (m_view) m_view->AddText(QStringLiteral("ERR: ") + msg);
  emit errWritten(msg);
}

}  // namespace ky
