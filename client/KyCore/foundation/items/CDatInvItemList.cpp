/*
 * Reads and writes the inventory's header: the next item key, the folder names with their numbers,
 * and the next folder key. The items themselves are not touched here. The counters and folders
 * belong to the typed list reached through owner(), so SaveHeader asks it for their current
 * values, while ReadXML sets its counters but hands the folders to the caller's dictionary.
 */
#include "foundation/items/CDatInvItemList.h"

#include "foundation/items/CDatBatchItem.h"
#include "foundation/items/CDatInvItem.h"
#include "foundation/storage/CSplitWriter.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatText.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/host/IAppHost.h"
#include "foundation/items/IDatListOwner.h"

#include <pugixml.hpp>

namespace ky {

CDatInvItemList::CDatInvItemList() : CDatSplitList(CDatInvItem::create()) {}

CDatInvItemList::~CDatInvItemList() { kyLog(QStringLiteral("CDatInvItemList TERMINATE")); }

bool CDatInvItemList::ReadXML(const pugi::xml_node& node, bool&, KyObject* other) {
  const pugi::xml_node next = node.child("NextKey");
  if (!next) return false;
  const QString nextKey = QString::fromUtf8(next.text().get());
  const QString folderNextKey = QString::fromUtf8(node.child("FolderNextKey").text().get());
  // Without a dictionary the call only checks that the header has a NextKey. With one but no
  // owner, the folders are still filled in and the counters are skipped.
  if (auto* folders = dynamic_cast<DictionaryObject*>(other)) {
    if (IDatListOwner* o = owner()) {
      o->setNextKey(static_cast<qint32>(CDatBatchItem::keyNumber(nextKey)));
      o->setFolderNextKey(static_cast<qint32>(CDatBatchItem::keyNumber(folderNextKey)));
    }
    for (const pugi::xml_node& v : node.child("Folders").children("value")) {
      bool okNumber = false;
      const qint32 number = QString::fromUtf8(v.text().get()).trimmed().toInt(&okNumber);
      // A folder whose text is not a number is kept under number 0 rather than dropped.
      folders->dict.setItem(dattext::attributeText(v.attribute("key")), okNumber ? number : 0);
    }
  }
  return true;
}

void CDatInvItemList::WriteXML(CUtlXMLWriter& xmlWriter, KyObject*) { SaveHeader(xmlWriter); }

bool CDatInvItemList::SaveHeader(CUtlXMLWriter& xmlWriter) {
  const std::shared_ptr<CSplitWriter> writer = writerFor(xmlWriter);
  IDatListOwner* o = owner();
  if (!writer || !o) {
    kyErr(QStringLiteral("CDatInvItemList: the header has no file to go to"));
    return false;
  }
  // The header is built in a writer of its own; the caller's xmlWriter serves only to find the
  // split file, and its contents stay as they were.
  CUtlXMLWriter header;
  header.init();
  header.setPretty(true);
  const QString version = appHost().AppVersion();
  header.TagPush(u"InvList", {XmlAttribute(u"key", u"InvList"), XmlAttribute(u"appVersion", version)});
  header.TagPush(u"NextKey");
  header.writeData(QString::number(o->NextKey()));
  header.TagPop();
  header.TagPush(u"Folders");
  for (const auto& [name, key] : o->FolderGetAll()) {
    header.TagPush(u"value", {XmlAttribute(u"key", name)});
    // Only the number of the folder key is stored: "f3" is written as 3, the form ReadXML parses
    // with toInt.
    header.writeData(QString::number(CDatBatchItem::keyNumber(key)));
    header.TagPop();
  }
  header.TagPop();
  header.TagPush(u"FolderNextKey");
  header.writeData(QString::number(o->FolderNextKey()));
  header.TagPop();
  header.TagPop();
  return writer->DoWrite(QStringLiteral("folders.xml"), header.contents());
}

void CDatInvItemList::ObjectCleanup() {
  CDatSplitList::ObjectCleanup();
  // The base cleanup leaves the split writer alone, so this list gives up its share here.
  m_writer.reset();
}

}  // namespace ky
