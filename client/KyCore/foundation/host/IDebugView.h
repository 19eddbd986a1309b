#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace ky {

// The "Debug Output" window of test mode, as the core sees it. The windows library
// installs a factory; without one, test mode only writes the file.
class IDebugView {
 public:
  virtual ~IDebugView() = default;
  virtual void AddText(const QString& text) = 0;
};

using DebugViewFactory = std::function<std::unique_ptr<IDebugView>()>;
void setDebugViewFactory(DebugViewFactory factory);
std::unique_ptr<IDebugView> createDebugView();

}  // namespace ky
