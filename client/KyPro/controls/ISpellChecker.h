#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace ky {

// The spell checker the spell button runs on a text box: it attaches to the box,
// runs its own dialog over the text and tells what came of it. The spell-check
// library installs its factory when it is present; without one there is no checker.
class ISpellChecker {
 public:
  // Start's code for a check the user cancelled.
  static constexpr qint32 kCancelled = -17;

  virtual ~ISpellChecker() = default;
  // The text box to check (not owned).
  virtual void setWindow(QWidget* textBox) = 0;
  // Runs the check on the box: a negative code other than kCancelled means no
  // errors were found, 0 a finished check. May throw when the check fails.
  virtual qint32 Start() = 0;
  // Words the user replaced in the last check.
  virtual qint32 WordsReplacedCount() const = 0;

  using Factory = std::function<std::unique_ptr<ISpellChecker>()>;
  static void setFactory(Factory factory);
  // A new checker, or none when no checker is installed (or it cannot be made).
  static std::unique_ptr<ISpellChecker> create();
};

}  // namespace ky
