/*
 * Follows the system clock, so readings can jump when that is set.
 */
#include "service/SyncClock.h"

#include <QDateTime>

namespace ky {

qint64 SyncClock::nowMSecsSinceEpoch() const { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace ky
