#pragma once

#include <QString>
#include <QtGlobal>

namespace ky {

class CtlThumbnailViewer;

// Implemented by hosts that order the pictures of a thumbnail viewer themselves (the
// albums order them by their sorted names list).
class IThumbnailSorter {
 public:
  virtual ~IThumbnailSorter() = default;

  // The 0-based place that key takes among all pictures of viewer ctl, the one being
  // added included. Asked for every key of a group, the answers are 0 to count - 1.
  virtual qint32 Key2ViewIndex(CtlThumbnailViewer& ctl, const QString& key) = 0;
  // The key at a place; the viewer itself never asks it.
  virtual QString ViewIndex2Key(CtlThumbnailViewer& ctl, qint32 viewIndex) = 0;
};

}  // namespace ky
