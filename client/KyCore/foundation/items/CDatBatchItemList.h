#pragma once

#include <QStringList>

#include "foundation/items/CDatSplitList.h"
#include "foundation/base/Dictionary.h"

namespace ky {

class CUtlXMLWriter;

// The data half of the batch list. Its items live in the batch file, one stream
// each ("<key>.xml" at the root), beside the header stream "items.xml":
//
//   <BatchList key="BatchList0" appVersion="..."><NextKey>13</NextKey></BatchList>
//
// ReadXML reads every item stream into an item that the typed list creates
// (CreateChild), links it to its key in the allocator and shows it in the batch
// window (an IBatchLoadSink given as `Other`). WriteXML is a full save (Save).
class CDatBatchItemList : public CDatSplitList {
 public:
  CDatBatchItemList();
  ~CDatBatchItemList() override;
  static std::shared_ptr<CDatBatchItemList> create() { return std::make_shared<CDatBatchItemList>(); }

  QString typeName() const override { return QStringLiteral("CDatBatchItemList"); }

  // The node is not read: the items come from the split file. True only when every
  // item read gave true; false at once for an item stream that is not XML.
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override;
  // Save with the statuses of a "Dictionary" `other`.
  void WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other = nullptr) override;

  // A full save into the split file that is xmlWriter's output object. statuses
  // (may be null) maps key numbers to new status texts (the answers of an upload):
  // an item with a non-empty new status is written even when not modified. Each
  // modified or re-statused item goes into its own stream and loses its modified
  // flag once written; then the header. The writes are committed once, at the end.
  // False when any write failed: the items that were not written stay modified.
  bool Save(CUtlXMLWriter& xmlWriter, const Dictionary* statuses);
  bool LastSaveOk() const { return m_lastSaveOk; }
  // The keys of the items the last Save wrote and found modified (their flags are
  // cleared): a caller that throws the written file away marks them modified again.
  const QStringList& LastWritten() const { return m_lastWritten; }

  // The key numbers of every item stream at the root of a batch file, whatever
  // other streams lie beside them.
  static QList<qint64> itemNumbersOnDisk(CSplitWriter& writer);

 protected:
  bool isBatch() const override { return true; }

 private:
  bool m_lastSaveOk = true;
  QStringList m_lastWritten;
  InstanceCount m_count{"CDatBatchItemList"};
};

}  // namespace ky
