#pragma once

#include <QList>
#include <QString>

#include "foundation/base/Dictionary.h"

namespace ky {

// One entry of a VudozEzedoz Pro database's table of auction states.
struct AuctionStatusEntry {
  QString id;  // the status number as text
  QString text;
};

// The windows that reading another program's batch file needs, as the core sees
// them. The windows library installs them (CoreWindows); without them the state
// choice counts as cancelled and the pictures are not imported.
class ICustomBatchViews {
 public:
  virtual ~ICustomBatchViews() = default;

  // "Auctions status to import", modal: the states in the database's order of their
  // numbers. True with the chosen numbers when the user confirmed, false otherwise.
  virtual bool SelectStatusForAuctions(const QList<AuctionStatusEntry>& statuses, QList<qint16>* chosen) = 0;

  // "Import Image Files", modal, for the pictures (the keys of `images`). False when
  // the window could not be shown; else true with whether any picture failed.
  virtual bool CopyImageFiles(const Dictionary& images, bool* withErrors) = 0;
};

void setCustomBatchViews(ICustomBatchViews* views);
// The installed views, or nullptr.
ICustomBatchViews* customBatchViews();

}  // namespace ky
