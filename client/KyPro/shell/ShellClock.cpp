/*
 * Keeps one process-wide pointer to a replacement clock, with UTC system time as the fallback.
 */
#include "shell/ShellClock.h"

namespace ky {
namespace {

ShellClock*& installed() {
  static ShellClock* clock = nullptr;
  return clock;
}

}  // namespace

QDateTime ShellClock::now() const { return QDateTime::currentDateTimeUtc(); }

ShellClock& ShellClock::current() {
  static ShellClock system;
  // Checked on each call, so an install applies at once.
  return installed() ? *installed() : system;
}

void ShellClock::install(ShellClock* clock) { installed() = clock; }

}  // namespace ky
