#pragma once

namespace ky {

// The picture album's synchronisation when the main window gives none: a run of
// the pictures (CSync.SyncImages) on the application's engine, waited for with the
// events running. True when the run completed well; false when it could not start
// (no engine, a run already going) or ended with an error.
class AlbumPictureSync {
 public:
  static bool run();
};

}  // namespace ky
