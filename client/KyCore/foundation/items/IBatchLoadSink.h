#pragma once

#include <QString>

#include "foundation/base/Dictionary.h"
#include "foundation/records/IDatItem.h"

namespace ky {

// What the batch window does for the batch list while a batch file is read into
// it, and the upload states it keeps per row. The window implements it and hands
// itself (a KyObject) to the list's load as `Other`.
class IBatchLoadSink {
 public:
  virtual ~IBatchLoadSink() = default;

  // One row for the item just read (its texts from the item's fields, its key as
  // the row key); lets pending events run. False when the row could not be added.
  virtual bool AddRow(IDatItem& child) = 0;
  // Colours the item's row by its validity and gathers the note of an invalid one.
  virtual void AccumulateRequiredBehavior(IDatItem& item) = 0;
  // The upload status text the window keeps for the row of sKey (empty when none).
  virtual void NeedSyncStatus(const QString& sKey, QString& sStatus) = 0;
  // The upload status texts of all rows, keyed by item key.
  virtual void NeedSyncStatusAll(Dictionary& dStatusAll) = 0;
};

}  // namespace ky
