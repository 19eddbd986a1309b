#include "foundation/items/CDatBatchItemList.h"

#include <algorithm>
#include <pugixml.hpp>

#include "foundation/items/CDatBatchItem.h"
#include "foundation/storage/CSplitWriter.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatText.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/host/IAppHost.h"
#include "foundation/items/IBatchLoadSink.h"
#include "foundation/items/IDatListOwner.h"
#include "foundation/items/IItemIterator.h"
#include "foundation/base/SaveOutcome.h"

namespace ky {

CDatBatchItemList::CDatBatchItemList() : CDatSplitList(CDatBatchItem::create()) {}

CDatBatchItemList::~CDatBatchItemList() { kyLog(QStringLiteral("CDatBatchItemList TERMINATE")); }

QList<qint64> CDatBatchItemList::itemNumbersOnDisk(CSplitWriter& writer) {
  QList<qint64> numbers;
  if (!writer.IsOpened() && !writer.OpenStorage(QStringLiteral("batch"))) return numbers;
  // The whole directory, not the split writer's walk: that walk ends at the first
  // short name, and an item after it would be missed.
  for (const CompoundEntry& e : writer.storage()->rootStorage().entries()) {
    if (e.kind != CompoundEntryKind::Stream) continue;
    const qint64 n = CSplitWriter::elementKeyNumber(e.name);
    if (n >= 0) numbers.append(n);
  }
  return numbers;
}

bool CDatBatchItemList::ReadXML(const pugi::xml_node&, bool& isValidIn, KyObject* other) {
  const std::shared_ptr<CSplitWriter> writer = m_writer;
  IDatListOwner* progress = owner();
  if (!writer || !m_item) return false;
  const QList<qint64> numbers = itemNumbersOnDisk(*writer);
  if (progress) progress->ProgressStart(QStringLiteral("Loading batch..."), static_cast<int>(numbers.size()));
  IAllocItem* alloc = progress ? progress->ItemFactory() : nullptr;
  IBatchLoadSink* sink = dynamic_cast<IBatchLoadSink*>(other);
  bool result = true;
  for (const qint64 n : numbers) {
    const QString key = QString::number(n);
    const QString text = writer->DoRead(key + QStringLiteral(".xml"));
    if (text.isEmpty()) continue;
    pugi::xml_document doc;
    if (!dattext::parseRecordText(text, doc)) {
      kyErr(QStringLiteral("CDatBatchItemList: item stream '%1.xml' of '%2' is not well-formed XML")
                .arg(key, writer->fileName()));
      if (progress) progress->ProgressEnd();
      return false;
    }
    const pugi::xml_node root = doc.document_element();
    DatItemRef item = m_item->CreateChild(root);
    if (!item) {
      result = false;
      continue;
    }
    const bool read = item->ReadXML(root, isValidIn);
    // Reading sets the fields one by one, which marks the item modified; it holds
    // just what its stream holds, so it is not (as an item the allocator reads by
    // key). The no-preserve pool can then give its object to the next item instead
    // of keeping it, and the load never writes an item to the swap file.
    item->setIsModified(false);
    if (alloc) alloc->ilinkt(item->token(), QString(), key, QString());
    if (sink) {
      sink->AddRow(*item);
      appHost().DoEvents();
      sink->AccumulateRequiredBehavior(*item);
    }
    if (progress) progress->ProgressStep(1);
    result = read && result;
  }
  if (progress) progress->ProgressEnd();
  return result;
}

void CDatBatchItemList::WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other) {
  auto* d = dynamic_cast<DictionaryObject*>(other);
  Save(xmlWriter, d ? &d->dict : nullptr);
}

bool CDatBatchItemList::Save(CUtlXMLWriter& xmlWriter, const Dictionary* statuses) {
  m_lastSaveOk = false;
  m_lastWritten.clear();
  IItemIterator* it = iterator();
  const std::shared_ptr<CSplitWriter> writer = writerFor(xmlWriter);
  if (!it || !writer) {
    kyErr(QStringLiteral("CDatBatchItemList.Save: the list has no items or no file to save to"));
    return false;
  }
  if (!writer->IsOpened() && !writer->OpenStorage(QStringLiteral("batch"))) {
    kyErr(QStringLiteral("CDatBatchItemList.Save: '%1' could not be opened").arg(writer->fileName()));
    return false;
  }
  const std::shared_ptr<CSysStorageOLE> storage = writer->storage();
  storage->UpdateStart();
  bool ok = true;
  qint64 maxKey = 0;
  QStringList written;  // keys whose flag this save cleared
  for (DatItemRef item = it->GetFirst(IAllocItem::kTNOPRESERVE); item; item = it->GetNext(IAllocItem::kTNOPRESERVE)) {
    const qint64 n = CDatBatchItem::keyNumber(item->key());
    maxKey = std::max(maxKey, n);
    bool toWrite = false;
    const QString number = QString::number(n);
    if (statuses && statuses->Exists(number)) {
      const QString status = statuses->item(number).toString();
      for (const DatFieldRef& f : item->Fields())
        // The batch item's status field, whose key is "Status" (letter case not compared).
        if (f->key().compare(QLatin1String("status"), Qt::CaseInsensitive) == 0) {
          f->letValue(status);
          break;
        }
      toWrite = !status.isEmpty();
    }
    bool done = true;
    if (item->IsModified() || toWrite) {
      auto outcome = std::make_shared<SaveOutcome>();
      item->WriteXML(xmlWriter, outcome.get());
      done = outcome->written;
      if (done && item->IsModified()) written.append(number);
    }
    if (done)
      item->setIsModified(false);
    else
      ok = false;
    appHost().DoEvents();
  }
  // The next key lies above every item stream in the file as well, so that a new
  // item never takes the stream of one the walk did not see.
  for (const qint64 n : itemNumbersOnDisk(*writer)) maxKey = std::max(maxKey, n);

  CUtlXMLWriter header;
  header.init();
  header.setPretty(true);
  const QString version = appHost().AppVersion();
  header.TagPush(u"BatchList", {XmlAttribute(u"key", u"BatchList0"), XmlAttribute(u"appVersion", version)});
  header.TagPush(u"NextKey");
  header.writeData(QString::number(maxKey + 1));
  header.TagPop();
  header.TagPop();
  if (!writer->DoWrite(QStringLiteral("items.xml"), header.contents())) ok = false;
  if (!storage->UpdateEnd()) {
    kyErr(QStringLiteral("CDatBatchItemList.Save: '%1' could not be committed").arg(writer->fileName()));
    ok = false;
    // Nothing reached the disk: the items written are modified again.
    for (const QString& key : written)
      if (DatItemRef item = it->GetByKey(key, IAllocItem::kTNOPRESERVE, QString())) item->setIsModified(true);
  }
  m_lastWritten = written;
  m_lastSaveOk = ok;
  return ok;
}

}  // namespace ky
