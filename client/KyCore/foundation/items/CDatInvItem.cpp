/*
 * Directs an inventory item's XML to a numbered stream in a numbered folder, using the writing
 * routine of the batch items.
 */
#include "foundation/items/CDatInvItem.h"

#include "foundation/items/CDatBatchItem.h"
#include "foundation/base/DebugSink.h"

namespace ky {

CDatInvItem::~CDatInvItem() { kyLog(QStringLiteral("CDatInvItem TERMINATE")); }

QString CDatInvItem::streamName() const {
  return QString::number(CDatBatchItem::keyNumber(key())) + QStringLiteral(".xml");
}

QString CDatInvItem::folderName() {
  for (const DatFieldRef& f : Fields())
    if (f->key() == QLatin1String("FolderKey")) return QString::number(CDatBatchItem::keyNumber(f->ValueText()));
  // An item without a FolderKey field gets the folder name "-1", the number keyNumber also gives
  // for text without one.
  return QString::number(-1);
}

void CDatInvItem::WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other) {
  CDatBatchItem::writeOwnStream(*this, xmlWriter, other, streamName(), folderName());
}

}  // namespace ky
