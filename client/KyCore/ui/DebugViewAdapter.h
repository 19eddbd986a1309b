#pragma once

#include <QPointer>

#include "foundation/host/IDebugView.h"
#include "ui/frmDebug.h"

namespace ky {

// The core's IDebugView over a "Debug Output" window: it shows the window when
// made and closes it when the test-mode sink lets it go. A window already gone
// (the windows were taken down first) is left alone.
class DebugViewAdapter : public IDebugView {
 public:
  DebugViewAdapter();
  ~DebugViewAdapter() override;

  void AddText(const QString& text) override;
  frmDebug* window() const { return m_window.data(); }

 private:
  QPointer<frmDebug> m_window;
};

}  // namespace ky
