#pragma once

#include <QString>

#include "foundation/base/KyObject.h"

namespace ky {

// What the synchronisation engine asks of a batch container (the participant
// that wraps one batch for an upload run) besides ISync. The container answers
// for the batch item it holds: its current item, or its first item before it has
// started.
class ISyncContainer {
 public:
  virtual ~ISyncContainer() = default;

  // The number of batch items in the container's batch.
  virtual int count() const = 0;
  // False when the container holds no item (an empty batch).
  virtual bool HasSyncItem() const = 0;
  // The held item's title as shown (without markup).
  virtual QString SyncItemTitle() const = 0;
  // The held item's template name (blank: none chosen).
  virtual QString SyncItemTemplateName() const = 0;
  // The held item's batch list, and its title.
  virtual ObjectRef SyncItemList() const = 0;
  virtual QString SyncItemListTitle() const = 0;
  // True when the item's pictures are still valid, else False with the reason.
  virtual bool SyncItemNeedToRevalidate(QString& message) = 0;
  // Tells the item's list (and its windows) that the item changed.
  virtual void SyncItemRaiseModified() = 0;
};

}  // namespace ky
