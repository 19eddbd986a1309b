/*
 * Writes an item's record XML either into a dictionary or into a stream of the split file behind
 * the XML writer. Other item types share writeOwnStream and pass their own stream and folder
 * names; batch items pass an empty folder.
 */
#include "foundation/items/CDatBatchItem.h"

#include "foundation/storage/CSplitWriter.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/base/SaveOutcome.h"

namespace ky {

CDatBatchItem::~CDatBatchItem() { kyLog(QStringLiteral("CDatBatchItem TERMINATE")); }

qint64 CDatBatchItem::keyNumber(const QString& key) {
  // The split writer reads an element name less its last four characters.
  return CSplitWriter::elementKeyNumber(key + QStringLiteral(".xml"));
}

bool CDatBatchItem::writeOwnStream(CDatItem& item, CUtlXMLWriter& xmlWriter, KyObject* other, const QString& stream,
                                   const QString& folder) {
  xmlWriter.init();
  const auto writer = std::dynamic_pointer_cast<CSplitWriter>(xmlWriter.writerObj());
  // The qualified call bypasses virtual dispatch: the item's own WriteXML override calls this
  // function, so a virtual call would recurse without end.
  item.CDatItem::WriteXML(xmlWriter);
  // A dictionary takes precedence and needs no split file, so a missing writer is an error only
  // below this point.
  if (auto* d = dynamic_cast<DictionaryObject*>(other)) {
    d->dict.setItem(QStringLiteral("xml"), xmlWriter.contents());
    return true;
  }
  bool ok = false;
  if (!writer)
    kyErr(QStringLiteral("%1 '%2': no split file to write to").arg(item.typeName(), item.key()));
  else
    ok = writer->DoWrite(stream, xmlWriter.contents(), folder);
  if (auto* outcome = dynamic_cast<SaveOutcome*>(other)) outcome->written = ok;
  return ok;
}

void CDatBatchItem::WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other) {
  writeOwnStream(*this, xmlWriter, other, key() + QStringLiteral(".xml"), QString());
}

}  // namespace ky
