/*
 * Turns the engine's signal-driven picture synchronisation into a blocking call, by running a
 * local event loop until one of the two end signals has set the result.
 */
#include "shell/AlbumPictureSync.h"

#include <QEventLoop>
#include <QObject>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "service/CSync.h"

namespace ky {

bool AlbumPictureSync::run() {
  auto sync = KyGlobals::KyApp().memberAs<CSync>(AppMember::sync);
  if (!sync) {
    kyErr(QStringLiteral("The pictures cannot be synchronised: there is no synchronisation engine"));
    return false;
  }
  QEventLoop loop;
  bool ended = false, ok = false;
  const auto done = QObject::connect(sync.get(), &CSync::SyncComplete, &loop, [&](bool good) {
    ended = true;
    ok = good;
    loop.quit();
  });
  const auto failed = QObject::connect(sync.get(), &CSync::SyncErrorRaised, &loop, [&](const QString&) {
    ended = true;
    ok = false;
    loop.quit();
  });
  // Either signal may already have arrived inside SyncImages; a quit sent before exec has no
  // effect, so without the ended test the loop could wait without end.
  if (sync->SyncImages() && !ended) loop.exec();
  QObject::disconnect(done);
  QObject::disconnect(failed);
  return ended && ok;
}

}  // namespace ky
