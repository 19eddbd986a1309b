#pragma once

#include <QDateTime>

namespace ky {

// The time as the start-up windows see it. The program uses the system clock; the
// tests install one they move by hand, so that the splash's minimum time is tested
// without waiting for it.
class ShellClock {
 public:
  virtual ~ShellClock() = default;
  virtual QDateTime now() const;

  // The clock in use: the system clock unless another was installed.
  static ShellClock& current();
  // Installs a clock (not owned); none restores the system clock.
  static void install(ShellClock* clock);
};

}  // namespace ky
