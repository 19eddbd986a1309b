#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/base/KyObject.h"

namespace ky {

class CUsrBatchItem;
class CUsrBatchList;

// What the main window asks of a batch window (its type name is "frmBatchManager"):
// its mode, its selection, its batch list and the listing commands it carries out.
// A batch window is a QWidget that implements IForm and this.
class IBatchWindow {
 public:
  static inline const QString kTypeName = QStringLiteral("frmBatchManager");

  virtual ~IBatchWindow() = default;
  // True for an import preview (the validator behaviour).
  virtual bool IsValidator() const = 0;
  virtual int SelectedCount() const = 0;
  // The listings of the selected rows in row order, each held for the caller: it
  // stays that listing for as long as its pointer (or a copy of it) lives, however
  // many other listings are read meanwhile.
  virtual std::vector<std::shared_ptr<CUsrBatchItem>> SelectedItems() const = 0;
  // The window's batch list, as the synchronisation takes it.
  virtual ObjectRef BatchList() const = 0;
  // A new item of the window's list with the shipping copied and not linked; none on failure.
  virtual std::shared_ptr<CUsrBatchItem> NewItem() = 0;
  // Edit Batch Listing; throws when the editor cannot be opened.
  virtual void EditSelItem() = 0;
  // A new, empty batch listing; throws when it cannot be made.
  virtual void AddItem() = 0;
  // The batch list itself (none once the window has closed).
  virtual std::shared_ptr<CUsrBatchList> UsrBatchList() const { return nullptr; }
  // The batch's title as the window shows it, and the path of its batch file
  // (empty while the batch was never saved).
  virtual QString BatchTitle() const { return QString(); }
  virtual QString BatchFileName() const { return QString(); }
  // True while the batch has no file of its own.
  virtual bool BatchIsNew() const { return true; }
};

}  // namespace ky
