#pragma once

#include "listings/ICustomBatchViews.h"

namespace ky {

// The windows of reading another program's batch file: the state choice
// (frmAsk4AuctionStatus) and the picture import (frmGetPictures). CoreWindows
// installs one.
class CustomBatchViews : public ICustomBatchViews {
 public:
  bool SelectStatusForAuctions(const QList<AuctionStatusEntry>& statuses, QList<qint16>* chosen) override;
  bool CopyImageFiles(const Dictionary& images, bool* withErrors) override;
};

}  // namespace ky
