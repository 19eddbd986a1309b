#pragma once

#include "foundation/records/CDatItem.h"

namespace ky {

// The data half of a batch item: a plain record (CDatItem) that writes itself into
// its own stream "<key>.xml" at the root of its batch file. The split file is the
// output object of the XML writer it is given (CUtlXMLWriter::writerObj).
//
// WriteXML's `other`: a "Dictionary" object receives the item's XML under "xml"
// and nothing is written to the file (the allocator's swap-out uses it); a
// SaveOutcome records whether the stream was written; anything else is ignored.
class CDatBatchItem : public CDatItem {
 public:
  CDatBatchItem() = default;
  ~CDatBatchItem() override;
  static std::shared_ptr<CDatBatchItem> create() { return std::make_shared<CDatBatchItem>(); }

  QString typeName() const override { return QStringLiteral("CDatBatchItem"); }

  void WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other = nullptr) override;

  // The writing shared by the item data halves: the record element into the
  // emptied writer, then to `other` or to stream `stream` of folder `folder`.
  // False when the stream was not written.
  static bool writeOwnStream(CDatItem& item, CUtlXMLWriter& xmlWriter, KyObject* other, const QString& stream,
                             const QString& folder);
  // The key number of a key: the whole text as a number, else its trailing
  // digits, else -1.
  static qint64 keyNumber(const QString& key);

 private:
  InstanceCount m_countBatch{classCounters<CDatBatchItem>("CDatBatchItem")};
};

}  // namespace ky
