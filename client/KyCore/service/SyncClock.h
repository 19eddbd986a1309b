#pragma once

#include <QtGlobal>

namespace ky {

// The clock of the synchronisation engine and its participants: the current
// instant, from which the phase-2 timings, the transfer speed, the clock
// difference's time stamp and the time of the last run are taken. The default
// reads the system clock; tests install one they move by hand.
class SyncClock {
 public:
  virtual ~SyncClock() = default;
  // Milliseconds since 1 January 1970, universal time.
  virtual qint64 nowMSecsSinceEpoch() const;
};

}  // namespace ky
