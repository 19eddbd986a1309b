#pragma once

#include "foundation/records/CDatItem.h"

namespace ky {

// The data half of an inventory item: a plain record (CDatItem) that writes itself
// into its own stream "<n>.xml", n the key number of its key ("InvItem17" -> 17),
// inside the folder named by the key number of its "FolderKey" field ("f3" -> 3).
// WriteXML's `other` as for CDatBatchItem.
class CDatInvItem : public CDatItem {
 public:
  CDatInvItem() = default;
  ~CDatInvItem() override;
  static std::shared_ptr<CDatInvItem> create() { return std::make_shared<CDatInvItem>(); }

  QString typeName() const override { return QStringLiteral("CDatInvItem"); }

  void WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other = nullptr) override;

  // The stream and folder names of the item.
  QString streamName() const;
  QString folderName();

 private:
  InstanceCount m_countInv{classCounters<CDatInvItem>("CDatInvItem")};
};

}  // namespace ky
