#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace ky {

// The progress window that the lists show while they load, as the core sees it.
// The windows library installs a factory; without one (programs without windows)
// no window is made and the lists load without it.
class IProgressView {
 public:
  virtual ~IProgressView() = default;

  // Shows the window without blocking when bForce is true or the application is
  // still starting up, and follows the application's IncreseProgressBar from then on.
  virtual void init(bool bForce) = 0;
  virtual void setText(const QString& text) = 0;
  virtual void setMax(float max) = 0;
  virtual int Max() const = 0;
  // Adds contor to the pending steps; the bar moves only once more than 10 are pending.
  virtual void Increase(int contor) = 0;
  // Hides the window; the list that showed it then drops it.
  virtual void hideWindow() = 0;
};

using ProgressViewFactory = std::function<std::unique_ptr<IProgressView>()>;
void setProgressViewFactory(ProgressViewFactory factory);
// A new progress window, or nullptr without a factory.
std::unique_ptr<IProgressView> createProgressView();

}  // namespace ky
