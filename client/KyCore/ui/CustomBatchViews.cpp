/*
 * Answers the core's batch-file requests with windows; the picture import uses a local window that
 * is gone when the call returns and reports copy errors through withErrors, not the result.
 */
#include "ui/CustomBatchViews.h"

#include <QApplication>

#include "ui/frmAsk4AuctionStatus.h"
#include "ui/frmGetPictures.h"

namespace ky {

bool CustomBatchViews::SelectStatusForAuctions(const QList<AuctionStatusEntry>& statuses, QList<qint16>* chosen) {
  return frmAsk4AuctionStatus::SelectStatusForAuctions(statuses, chosen);
}

bool CustomBatchViews::CopyImageFiles(const Dictionary& images, bool* withErrors) {
  frmGetPictures w(QApplication::activeWindow());
  w.setDictionaryImages(images);
  w.StartCopyFiles();
  *withErrors = w.CopyImageFilesWithErrors();
  return true;
}

}  // namespace ky
