/*
 * Opens a debug window and forwards text to it, dropping the text once the window is destroyed.
 */
#include "ui/DebugViewAdapter.h"

namespace ky {

DebugViewAdapter::DebugViewAdapter() : m_window(new frmDebug) { m_window->show(); }

DebugViewAdapter::~DebugViewAdapter() { delete m_window.data(); }

void DebugViewAdapter::AddText(const QString& text) {
  if (m_window) m_window->AddText(text);
}

}  // namespace ky
