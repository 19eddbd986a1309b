#pragma once

#include "foundation/records/IDatItem.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

// An edit of a record: a new record is edited in place, an existing one on a
// copy that Commit writes back (Paste) and commits, or RollBack drops.
class CDatEditor : public KyObject {
 public:
  CDatEditor() = default;
  ~CDatEditor() override;
  static std::shared_ptr<CDatEditor> create() { return std::make_shared<CDatEditor>(); }

  QString typeName() const override { return QStringLiteral("CDatEditor"); }

  // The working record.
  const DatItemRef& DataItem() const { return m_data; }
  bool isNewItem() const { return m_new; }
  // Starts editing: a new item in place, an existing one on its Copy. False when
  // there is no item or it gives no copy.
  bool StartEdit(const DatItemRef& item, bool NewItem);
  // Validates the working record (false and nothing else when it fails), pastes it
  // into an existing item, then commits: CommitAdd for a new item, CommitModify
  // for an existing one when it is modified or force is set. With bDestroy the
  // edit ends and the editor lets go of the item and the copy.
  bool Commit(bool force, bool bDestroy);
  // Ends the edit without writing back: drops the copy; a new item, which no
  // list holds yet, is released.
  bool RollBack();
  void ObjectCleanup() override;

 private:
  // Lets go of the edited item: items lent by the allocator go back to it, the
  // others stay with their list.
  void releaseItem();
  void releaseCopy();

  DatItemRef m_item;
  DatItemRef m_data;
  bool m_owned = false;
  bool m_new = false;
  InstanceCount m_count{"CDatEditor"};
};

}  // namespace ky
