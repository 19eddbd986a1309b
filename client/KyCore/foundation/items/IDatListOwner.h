#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace ky {

class IAllocItem;

// What the data half of the batch list or the inventory needs of its typed list
// beyond IDatItem and IItemIterator: the item allocator, the progress display and,
// for the inventory, its key counters and folders.
class IDatListOwner {
 public:
  virtual ~IDatListOwner() = default;

  virtual IAllocItem* ItemFactory() = 0;
  // The list's file (its items are linked to it in the allocator); empty for a list
  // without one.
  virtual QString FileName() const { return QString(); }

  // The list's title as the seller named it (the batch's title in upload notices).
  virtual QString ListTitle() const { return QString(); }
  // Progress of the batch list's long walks.
  virtual void ProgressStart(const QString& text, int maximum) { (void)text, (void)maximum; }
  virtual void ProgressStep(int n) { (void)n; }
  virtual void ProgressEnd() {}
  // Whether checking the list shows its progress.
  virtual bool ValidatorProgressBar() const { return false; }

  // The inventory's key counters and folders (folder name, folder key).
  virtual qint32 NextKey() const { return 0; }
  virtual void setNextKey(qint32 v) { (void)v; }
  virtual qint32 FolderNextKey() const { return -1; }
  virtual void setFolderNextKey(qint32 v) { (void)v; }
  virtual std::vector<std::pair<QString, QString>> FolderGetAll() const { return {}; }
};

}  // namespace ky
