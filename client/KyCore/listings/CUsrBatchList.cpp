/*
 * Keeps the listings of one batch and moves them between the item allocator, the batch file and
 * the windows. The allocator holds the items under m_fileName, so that name is the link between
 * list, items and file and must change in step with all three. Loading reads a batch file's header
 * and item streams, or takes a converted foreign document whose items stay in memory until a save.
 * Saving writes in place, or fills a new file that is then renamed over its target. Walks run over
 * a snapshot of keys that leaves out items waiting for deletion, and signals tell the windows of
 * changes.
 */
#include "listings/CUsrBatchList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <pugixml.hpp>
#include <sstream>
#include <unistd.h>

#include "app/AppMembers.h"
#include "app/AppQuestions.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/IProgressView.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/base/SaveOutcome.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/NetUtilities.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/IBatchLoadSink.h"
#include "foundation/items/ItemLease.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/storage/CSplitWriter.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "listings/CUsrBatchItem.h"
#include "listings/IForeignBatchConverter.h"

namespace ky {
namespace {

// The same storage name goes to init and to OpenStorage throughout, so that reading and writing
// meet in one storage.
const QString kBatch = QStringLiteral("batch");
const QString kCannotSave = QStringLiteral("Cannot save batch");
// The new file of a save, beside its target until it is whole.
const QString kSavingSuffix = QStringLiteral(".saving");

// Compares the last three characters in lower case, so the ending matches whatever case the path
// is written in. A path that does not match goes to the foreign reader in Load.
bool isBatchPath(const QString& path) { return path.right(3).toLower() == CUsrBatchList::kExtension; }

// Gives none for an empty reference as well as for an item of another class, so callers need a
// single test.
std::shared_ptr<CUsrBatchItem> asBatchItem(const DatItemRef& item) { return std::dynamic_pointer_cast<CUsrBatchItem>(item); }

// An element's XML as the parser gives it, without indentation or declaration.
QString nodeText(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return QString::fromStdString(out.str());
}

// A missing element, text that is no number and a number beyond 32 bits all give 0: " 12 " reads
// as 12, "12a" as 0. The callers raise the next key from the items afterwards, so a 0 here does
// not stand when items have higher numbers.
qint32 nodeNumber(const pugi::xml_node& node) {
  bool ok = false;
  const qint32 n = QString::fromUtf8(node.text().get()).trimmed().toInt(&ok);
  return ok ? n : 0;
}

// Brings an item's key down to its bare number, the form used for stream names, for allocator
// links and in m_deleted. All three must use it, or a deleted item would not be recognised in a
// walk.
QString keyNumberText(const QString& key) { return QString::number(KeyNumber(key)); }

// Two spellings of one existing file, such as a link and its target, count as the same.
// canonicalFilePath is empty for a missing file, which would make any two missing files equal, so
// those are compared by absolute path.
bool sameFile(const QString& a, const QString& b) {
  if (a == b) return true;
  const QFileInfo fa(a), fb(b);
  const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
  const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
  return ca == cb;
}

// Makes a rename in the folder of path durable.
void syncFolder(const QString& path) {
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
  // The rename has already happened by now, so a folder that cannot be opened is no reason to
  // report the save as failed.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

IAppHost::Answer tell(const QString& title, const QString& text, IAppHost::Icon icon) {
  return AppQuestions::ask(title, text, IAppHost::Buttons::Ok, icon);
}

}  // namespace

CUsrBatchList::CUsrBatchList()
    : DatItemForwarder(CDatBatchItemList::create()), m_writer(std::make_shared<CSplitWriter>()) {
  m_nextKey = CDatFieldLong::create();
  m_nextKey->init(this, QStringLiteral("NextKey"), QStringLiteral("NextKey"), 0, 0, QString(), true, false);
  // Read once while the list is built. The flag decides whether changes mark the whole list as
  // modified or are left to the saving of single items.
  if (const auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs))
    m_autoSave = prefs->EnableBatchAutoSave()->Value().toBool();
}

CUsrBatchList::~CUsrBatchList() {
  // Named with its class because a virtual call in a destructor goes no further down than this
  // class anyway.
  CUsrBatchList::ObjectCleanup();
  kyLog(QStringLiteral("CUsrBatchList TERMINATE"));
}

// Can run twice, by a caller and then by the destructor: the cleared file name ends the second
// release early, and data already gone is skipped. The allocator is released before the name is
// cleared because it finds the items by that name.
void CUsrBatchList::ObjectCleanup() {
  m_progress.reset();
  releaseAllocatorFile();
  m_fileName.clear();
  if (m_writer) m_writer->ObjectCleanup();
  if (m_data) m_data = ObjectDelete(m_data);
  m_nextKey.reset();
  m_converter.reset();
  m_keys.clear();
}

void CUsrBatchList::releaseAllocatorFile() {
  if (m_fileName.isEmpty()) return;
  if (IAllocItem* alloc = ItemFactory()) {
    // Another list may have taken over the same file since. Its items stay; they are dropped only
    // when the file has no owner or this list is the owner.
    const ObjectRef owner = alloc->iparent(m_fileName);
    if (!owner || owner.get() == static_cast<KyObject*>(this)) alloc->icleanup(m_fileName);
  }
}

// None when the application has no factory or it is not an item allocator, so callers test the
// result before use.
IAllocItem* CUsrBatchList::ItemFactory() {
  return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get());
}

// ----- names

qint32 CUsrBatchList::ListUid() {
  // A negative value means that no number was drawn yet. The first request draws one, and the list
  // keeps it from then on.
  if (m_listUid < 0) m_listUid = KyGlobals::KyApp().NextListUid();
  return m_listUid;
}

// The const_cast is there because the first call may have to draw the list's number; later calls
// change nothing.
QString CUsrBatchList::key() const { return QString::number(const_cast<CUsrBatchList*>(this)->ListUid()); }

// A filed batch shows its stored title, or else the name of its existing file. A new batch gets
// its number instead, since its m_fileName is only an invented name.
QString CUsrBatchList::title() const {
  if (!m_isNew && !m_title.isEmpty()) return m_title;
  if (!m_isNew && QFileInfo(m_fileName).isFile()) return QFileInfo(m_fileName).fileName();
  return QStringLiteral("New Batch #") + key();
}

qint32 CUsrBatchList::NextKey() const { return m_nextKey ? m_nextKey->number() : 0; }

void CUsrBatchList::setNextKey(qint32 v) {
  if (m_nextKey) m_nextKey->SetRawValue(v);
}

bool CUsrBatchList::ValidatorProgressBar() const { return KyGlobals::KyApp().ValidatorProgressBar(); }

// Only the folder is remembered: for /data/lists/a it is /data/lists.
void CUsrBatchList::setBatchDir(const QString& path) const {
  if (const std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg()) cfg->setBatchDir(QFileInfo(path).absolutePath());
}

// ----- initialisation and loading

void CUsrBatchList::initialise() {
  if (!m_data) return;
  // Each call draws a fresh number, so a list that is initialised again gets a new data key.
  const QString dataKey = QStringLiteral("BatchListSplit") + QString::number(KyGlobals::KyApp().NextBatchListId());
  m_data->init(this, nullptr, QStringLiteral("Batch"), dataKey, QStringLiteral("BatchList"), m_writer);
  if (m_fileName.isEmpty()) {
    // A list without a file still needs a name for its items in the allocator. List number 5
    // becomes "-5", while the writer gets an empty path.
    m_fileName = QStringLiteral("-") + QString::number(ListUid());
    m_writer->init(QString(), kBatch);
  }
  // Items the allocator swaps in again find their list through the owner of the file.
  if (IAllocItem* alloc = ItemFactory(); alloc && !weak_from_this().expired())
    alloc->isetparent(m_fileName, shared_from_this());
}

void CUsrBatchList::LoadNew() { initialise(); }

// Sets up the state of a load, hands over to one of two readers and clears m_loading on success
// and failure alike. CreateChild lends items differently while that flag is set, so it must not
// stay on after a failed load.
bool CUsrBatchList::Load(const QString& path, const ObjectRef& objForm) {
  QElapsedTimer timer;
  timer.start();
  const std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg();
  const bool showTime = cfg && cfg->DisplayBatchLoadTime();
  m_loading = true;
  m_cancelPressed = false;
  // Held weakly, so the list does not keep a window alive; sink() gives none once the window is
  // gone.
  m_sink = objForm;
  bool result = false;
  // Two answers come back: the return value says whether a list was read at all, result what the
  // reading reported. Only the first decides whether the folder is remembered.
  const bool done = isBatchPath(path) ? loadBatchFile(path, objForm, result) : loadForeign(path, objForm, result);
  m_loading = false;
  if (!done) return false;
  setBatchDir(path);
  // Whole seconds with the rest cut off, so 2900 ms is shown as 2.
  if (showTime)
    tell(QStringLiteral("QdPro"),
         QStringLiteral("BatchList loaded in ") + QString::number(timer.elapsed() / 1000) + QStringLiteral(" seconds"),
         IAppHost::Icon::None);
  return result;
}

bool CUsrBatchList::loadBatchFile(const QString& path, const ObjectRef& objForm, bool& result) {
  // Must come before m_fileName changes, because the previous file's items can be found only under
  // the old name.
  releaseAllocatorFile();
  m_isNew = false;
  m_fileName = path;
  m_title = QFileInfo(path).fileName();
  // A missing file is not made here: there is nothing to read.
  if (!QFileInfo(path).isFile()) {
    kyErr(QStringLiteral("CUsrBatchList.Load: '%1' does not exist").arg(path));
    return false;
  }
  // The writer may still hold the previous file, so it is closed before it is pointed at the new
  // path.
  m_writer->CloseStorage();
  m_writer->init(path, kBatch);
  // Read only until the file has loaded: a file that is refused stays exactly as it
  // was, also where opening it mended its allocation table in memory.
  if (!m_writer->OpenStorageReadOnly(kBatch)) {
    kyErr(QStringLiteral("CUsrBatchList.Load: '%1' could not be opened as a batch file").arg(path));
    m_writer->CloseStorage();
    return false;
  }
  bool oldLayout = false;
  // The header stream marks the present layout. Only when it gives no text is the single stream of
  // the old layout tried, which holds all the items in one document.
  QString text = m_writer->DoRead(kHeaderStream);
  if (text.isEmpty()) {
    text = m_writer->DoRead(kOldStream);
    oldLayout = true;
  }
  if (text.isEmpty()) {
    kyErr(QStringLiteral("CUsrBatchList.Load: '%1' holds no batch list").arg(path));
    m_writer->CloseStorage();
    return false;
  }
  pugi::xml_document doc;
  const QByteArray bytes = text.toUtf8();
  const pugi::xml_parse_result parsed =
      doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    kyErr(QStringLiteral("Parsing error:: ") + QString::fromUtf8(parsed.description()));
    m_writer->CloseStorage();
    return false;
  }
  // Done only after the text has parsed, so a refused file does not set up the data half or take
  // over the allocator's entry.
  initialise();
  const pugi::xml_node root = doc.document_element();
  // Only a first value. If the header says 5 but the file holds an item 7, the loop further down
  // raises the next key to 8.
  if (const pugi::xml_node nk = root.child("NextKey")) setNextKey(nodeNumber(nk));
  if (oldLayout) {
    // The conversion writes into the file (after copying it aside).
    m_writer->CloseStorage();
    if (!m_writer->OpenStorage(kBatch) || !convertOldLayout(path, doc)) {
      m_writer->CloseStorage();
      return false;
    }
  }
  // The storage is normally still open from the header or the conversion; it is opened here only
  // if something closed it in between.
  if (!m_writer->IsOpened() && !m_writer->OpenStorage(kBatch)) return false;
  IAllocItem* alloc = ItemFactory();
  if (alloc) alloc->isetparent(path, shared_from_this());
  bool valid = true;
  result = m_data->ReadXML(root, valid, objForm.get());
  // A header older than its items (a save that stopped between the two) must not
  // hand out the key of an item in the file.
  for (const qint64 n : CDatBatchItemList::itemNumbersOnDisk(*m_writer))
    if (n + 1 > NextKey()) setNextKey(qint32(n + 1));
  // Raising the next key and reading the items are not changes by the seller, so a freshly loaded
  // list counts as saved.
  m_data->setIsModified(false);
  // The items read their streams through the split writer, which opens the file again when needed.
  m_writer->CloseStorage();
  return true;
}

bool CUsrBatchList::convertOldLayout(const QString& path, const pugi::xml_document& doc) {
  // The file is copied aside before anything is written into it.
  const QString backup = BackupName(path, false);
  BackupFile(path, false);
  // The outcome of the copy is checked on disk: the backup must exist and have the same size as
  // the original, so a copy cut short by a full disk stops the conversion.
  if (backup.isEmpty() || !QFileInfo(backup).isFile() || QFileInfo(backup).size() != QFileInfo(path).size()) {
    kyErr(QStringLiteral("CUsrBatchList.Load: no backup of '%1' could be made; it is not converted").arg(path));
    return false;
  }
  const pugi::xml_node root = doc.document_element();
  ProgressStart(QStringLiteral("Converting batch to new format..."),
                int(std::distance(root.begin(), root.end())));
  const std::shared_ptr<CSysStorageOLE> storage = m_writer->storage();
  // The item streams and the header are collected into one update that UpdateEnd closes, so the
  // conversion is one step for the file.
  storage->UpdateStart();
  bool ok = true;
  QString nextKey;
  qint32 maxKey = 0;
  for (const pugi::xml_node node : root.children()) {
    const QString name = QString::fromUtf8(node.name());
    if (name == QLatin1String("NextKey")) {
      nextKey = nodeText(node);
    } else if (name == QLatin1String("BatchItem")) {
      // The item's number becomes its stream name, key number 7 giving 7.xml, so an item without
      // one cannot be placed. The loop still goes on, which logs every such item, but the header
      // is then not written.
      const qint32 n = KeyNumber(QString::fromUtf8(node.attribute("key").value()));
      if (n < 0) {
        kyErr(QStringLiteral("CUsrBatchList: an item of '%1' has no key number and cannot be converted").arg(path));
        ok = false;
      } else if (!m_writer->DoWrite(QString::number(n) + QStringLiteral(".xml"), nodeText(node))) {
        ok = false;
      }
      maxKey = std::max(maxKey, n);
    }
    ProgressStep(1);
  }
  // Without a stored next key it follows from the highest item: items 3 and 9 give 10, no items
  // give 1.
  if (nextKey.isEmpty()) nextKey = QStringLiteral("<NextKey>%1</NextKey>").arg(maxKey + 1);
  // The header last: until it is in the file, the file reads in its old layout.
  if (ok)
    ok = m_writer->DoWrite(kHeaderStream, QStringLiteral("<BatchList key=\"BatchList%1\" appVersion=\"%2\">\r\n")
                                                  .arg(KyGlobals::KyApp().NextBatchListId())
                                                  .arg(appHost().AppVersion()) +
                                              nextKey + QStringLiteral("\r\n</BatchList>"));
  // UpdateEnd stands first in the condition on purpose: with ok first, a failed conversion would
  // skip the call and leave the update open.
  ok = storage->UpdateEnd() && ok;
  ProgressEnd();
  if (!ok) kyErr(QStringLiteral("CUsrBatchList.Load: '%1' was not converted; its old layout stays in use").arg(path));
  return ok;
}

bool CUsrBatchList::loadForeign(const QString& path, const ObjectRef& objForm, bool& result) {
  // A converter already set on the list goes before one made here.
  std::shared_ptr<IForeignBatchConverter> converter = m_converter;
  if (!converter) converter = IForeignBatchConverter::make();
  if (!converter) {
    kyErr(QStringLiteral("CUsrBatchList.Load: '%1' is not a batch file and no reader of other programs' files is installed")
              .arg(path));
    tell(QStringLiteral("QdPro"), QStringLiteral("The file '%1' cannot be opened: it is not a batch file.").arg(path),
         IAppHost::Icon::Critical);
    return false;
  }
  const std::shared_ptr<pugi::xml_document> doc = converter->GetXML(path);
  // Taken over before the document is tested, so that after a failed load the caller can still
  // tell a cancel by the seller from an unreadable file.
  m_cancelPressed = converter->BCancelPressed();
  if (!doc || !doc->document_element()) return false;
  // Up to this point the list is unchanged: a missing converter, a cancel or an empty document
  // leaves the present batch as it was.
  releaseAllocatorFile();
  m_isNew = true;
  // An invented name that serves the allocator only. With m_isNew set, Save and SaveItemAs refuse
  // it as a target and ask for a real one.
  m_fileName = QStringLiteral("BatchList.Batch") + QString::number(ListUid());
  m_title.clear();
  m_writer->CloseStorage();
  m_writer->init(QString(), kBatch);
  initialise();
  if (const pugi::xml_node nk = doc->document_element().child("NextKey")) setNextKey(nodeNumber(nk));
  IAllocItem* alloc = ItemFactory();
  if (alloc) alloc->isetparent(m_fileName, shared_from_this());
  if (!readForeignDocument(*doc, dynamic_cast<IBatchLoadSink*>(objForm.get()))) return false;
  if (converter->ValidationChangedValues())
    tell(QStringLiteral("VudozEzedoz opening"),
         QStringLiteral("Some of your auction items have a wrong format or are incomplete. They were marked with a "
                        "'!' in the 'Title' field."),
         IAppHost::Icon::Information);
  // The items live only in memory and the swap file until the list is saved.
  m_data->setIsModified(true);
  result = true;
  return true;
}

// Turns each BatchItem element into an allocator item linked under its number. The first item
// without a key number, or for which no item is lent, ends the whole load.
bool CUsrBatchList::readForeignDocument(pugi::xml_document& doc, IBatchLoadSink* sink) {
  IAllocItem* alloc = ItemFactory();
  if (!alloc) return false;
  qint32 maxKey = -1;
  for (const pugi::xml_node node : doc.document_element().children()) {
    const QString name = QString::fromUtf8(node.name());
    if (name == QLatin1String("NextKey")) {
      setNextKey(nodeNumber(node));
    } else if (name == QLatin1String("BatchItem")) {
      const qint32 n = KeyNumber(QString::fromUtf8(node.attribute("key").value()));
      if (n < 0) {
        kyErr(QStringLiteral("CUsrBatchList.Load: a converted item has no key number"));
        return false;
      }
      const DatItemRef item = CreateChild(node);
      if (!item) return false;
      bool valid = true;
      // The validity result is not used: an item with wrong values stays in the list, to be put
      // right by the seller.
      item->ReadXML(node, valid);
      // No file holds the item yet, so it has to count as unsaved.
      item->setIsModified(true);
      // CreateChild made the item with an empty key; only now that its number is known can it be
      // linked under it.
      alloc->ilinkt(item->token(), QString(), QString::number(n), QString());
      maxKey = std::max(maxKey, n);
      if (sink) {
        sink->AddRow(*item);
        appHost().DoEvents();
        // The window colours the record's row and chooses its preview mode from it.
        sink->AccumulateRequiredBehavior(*item);
      }
    }
  }
  // Starts from -1, so a document without items raises nothing. With a highest item of 12 and a
  // next key of 4, the next key becomes 13.
  if (maxKey + 1 > NextKey()) setNextKey(maxKey + 1);
  return true;
}

// ----- saving

void CUsrBatchList::showSaveError(const QString& text) const { tell(kCannotSave, text, IAppHost::Icon::Critical); }

// Stops at the first invalid item with one message, before anything is written. It uses the list's
// only walk position, so it must not run inside another walk.
bool CUsrBatchList::validateAll() {
  for (DatItemRef item = GetFirst(IAllocItem::kTNOPRESERVE); item; item = GetNext(IAllocItem::kTNOPRESERVE)) {
    if (!item->Validate()) {
      showSaveError(QStringLiteral("A Batch item is not valid! Please check!"));
      return false;
    }
  }
  return true;
}

QString CUsrBatchList::headerText() const {
  return QStringLiteral("<BatchList key=\"BatchList%1\"  appVersion=\"%2\">\r\n<NextKey>%3</NextKey>\r\n</BatchList>")
      .arg(key(), appHost().AppVersion())
      .arg(NextKey());
}

// Writes the changes of the whole list into the given writer and opens its storage if needed. The
// storage stays open afterwards, and closing it is up to the caller.
bool CUsrBatchList::writeAll(const std::shared_ptr<CSplitWriter>& writer, const Dictionary* statuses) {
  if (!writer || !m_data) return false;
  if (!writer->IsOpened() && !writer->OpenStorage(kBatch)) return false;
  const std::shared_ptr<CSysStorageOLE> storage = writer->storage();
  // The removals go into the commit of the save.
  storage->UpdateStart();
  // Needed for a new file as well: it starts as a copy of the current one and so still carries the
  // streams of the deleted items.
  for (const QString& n : m_deleted.Keys()) writer->RemoveStream(n + QStringLiteral(".xml"));
  m_xml.init();
  m_xml.setPretty(true);
  m_xml.setwriterObj(writer);
  const bool ok = m_data->Save(m_xml, statuses);
  // m_xml is shared by all saves. The writer is taken out again so that a later use for plain
  // text, as in SaveInOldFormat, does not go into this file.
  m_xml.setwriterObj(nullptr);
  storage->UpdateEnd();
  return ok;
}

// Writes one item and the header without touching the other streams. WriteXML reports through the
// outcome object whether the item reached its stream, and the header is written only if it did.
bool CUsrBatchList::writeItem(const std::shared_ptr<CSplitWriter>& w, CUsrBatchItem& item) {
  CSplitWriter& writer = *w;
  if (!writer.IsOpened() && !writer.OpenStorage(kBatch)) return false;
  const std::shared_ptr<CSysStorageOLE> storage = writer.storage();
  storage->UpdateStart();
  m_xml.init();
  m_xml.setwriterObj(w);
  auto outcome = std::make_shared<SaveOutcome>();
  item.WriteXML(m_xml, outcome.get());
  m_xml.setwriterObj(nullptr);
  bool ok = outcome->written;
  // The item's stream and the header that counts it become durable together.
  if (ok) ok = writer.DoWrite(kHeaderStream, headerText());
  // The update is closed also when the writing failed, which is why UpdateEnd is called before ok
  // is looked at.
  ok = storage->UpdateEnd() && ok;
  if (!ok) kyErr(QStringLiteral("CUsrBatchList: item %1 could not be written to '%2'").arg(item.key(), writer.fileName()));
  return ok;
}

bool CUsrBatchList::replaceFile(const QString& target, bool copyCurrent,
                                const std::function<bool(const std::shared_ptr<CSplitWriter>&)>& fill) {
  // Lies in the target's own folder, since a rename works only within one file system: saving to
  // lists/a fills lists/a.saving.
  const QString temp = target + kSavingSuffix;
  // What a save that was stopped left behind is no one's file.
  QFile::remove(temp);
  // Closed before the copy, so that the file is not copied while the list still has it open.
  m_writer->CloseStorage();
  // The copy brings along the streams that fill does not write; SaveItemAs relies on this for all
  // items but its own. A new list, or one whose file is gone, starts with an empty file.
  if (copyCurrent && QFileInfo(m_fileName).isFile() && !QFile::copy(m_fileName, temp)) {
    kyErr(QStringLiteral("CUsrBatchList: '%1' could not be copied to '%2'").arg(m_fileName, temp));
    return false;
  }
  auto writer = std::make_shared<CSplitWriter>();
  writer->init(temp, kBatch);
  bool ok = writer->OpenStorage(kBatch) && fill(writer);
  writer->CloseStorage();
  writer->ObjectCleanup();
  // Items read from the list's own file meanwhile opened it again.
  m_writer->CloseStorage();
  // The system's rename replaces an existing target in one step, so a reader finds either the old
  // or the new file. QFile::rename would refuse to overwrite.
  if (ok && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    kyErr(QStringLiteral("CUsrBatchList: '%1' could not be replaced").arg(target));
    ok = false;
  }
  if (!ok) {
    QFile::remove(temp);
    // The items written into the new file are not saved anywhere.
    for (const QString& k : m_data->LastWritten())
      if (DatItemRef item = GetByKey(k, IAllocItem::kTNOPRESERVE, QString())) item->setIsModified(true);
    // A list with a file goes back to its own one, so that its items can still be read after the
    // failed save.
    if (!m_isNew) m_writer->init(m_fileName, kBatch);
    return false;
  }
  syncFolder(target);
  return true;
}

void CUsrBatchList::setFile(const QString& path) {
  IAllocItem* alloc = ItemFactory();
  // The items move to the new name while m_fileName still holds the old one. In the other order
  // the allocator would have nothing to look them up by.
  if (alloc && m_fileName != path) alloc->ireplacelink(m_fileName, path);
  m_fileName = path;
  if (alloc) alloc->isetparent(path, shared_from_this());
  m_isNew = false;
  m_title = QFileInfo(path).fileName();
  m_writer->init(path, kBatch);
  // Sent last, so that a window asking for title() in its slot already gets the new name.
  emit TitleChanged();
}

// Checks the items, picks between writing in place and replacing the file, and clears the pending
// state only after success. With auto-save on, a plain save of a filed list returns true at once;
// save-as and the importer's save (bIgnoreInvalid) still write.
bool CUsrBatchList::Save(const QString& FileNameIn, bool bIgnoreInvalid, const ObjectRef& objCompleter,
                         bool bFromSaveAs) {
  // Such a list is saved item by item as it changes.
  if (!m_isNew && !bIgnoreInvalid && m_autoSave && !bFromSaveAs) return true;
  if (!m_data) return false;
  if (!bIgnoreInvalid && !validateAll()) return false;
  kyLog(QStringLiteral("save1"));
  const QString target = FileNameIn.isEmpty() ? m_fileName : FileNameIn;
  // The name of a new batch is invented, such as "-5", and would otherwise end up as a file in the
  // working folder.
  if (target.isEmpty() || (m_isNew && target == m_fileName)) {
    kyErr(QStringLiteral("CUsrBatchList.Save: a new batch needs a file name"));
    return false;
  }
  // In place only when the list's file still exists under that path. If it was removed meanwhile,
  // the save builds a new one through replaceFile.
  const bool inPlace = !m_isNew && !bFromSaveAs && sameFile(target, m_fileName) && QFileInfo(m_fileName).isFile();
  const auto* completer = dynamic_cast<DictionaryObject*>(objCompleter.get());
  const Dictionary* statuses = completer ? &completer->dict : nullptr;
  bool ok = false;
  if (inPlace) {
    if (!m_writer->IsOpened()) m_writer->init(m_fileName, kBatch);
    ok = writeAll(m_writer, statuses);
    m_writer->CloseStorage();
  } else {
    // The same writeAll serves both ways, here on the new file's writer. The current file is
    // copied first unless the list is new.
    ok = replaceFile(target, !m_isNew, [&](const std::shared_ptr<CSplitWriter>& w) { return writeAll(w, statuses); });
    if (ok) setFile(target);
  }
  if (!ok) {
    showSaveError(QStringLiteral("Cannot save to '") + target + QStringLiteral("'"));
    return false;
  }
  // The deleted items' streams are gone: they leave the allocator's file as well.
  if (IAllocItem* alloc = ItemFactory()) {
    // Maps each item number of the file to its allocator token, which iunlinkt needs; m_deleted
    // knows only the numbers.
    const Dictionary tokens = alloc->iquery(m_fileName, QString(), false, IAllocItem::kTBATCH);
    for (const QString& n : m_deleted.Keys())
      if (tokens.Exists(n) && !tokens.item(n).toString().isEmpty()) alloc->iunlinkt(tokens.item(n).toString().toInt());
  }
  // Emptied only after a successful save, so the removals are tried again after a failed one.
  m_deleted.RemoveAll();
  setBatchDir(m_fileName);
  m_data->setIsModified(false);
  if (bIgnoreInvalid) {
    // The importer's save: the allocator forgets the file's items.
    m_writer->CloseStorage();
    if (IAllocItem* alloc = ItemFactory()) {
      alloc->icleanup(m_fileName);
      m_writer = std::make_shared<CSplitWriter>();
      m_writer->init(m_fileName, kBatch);
      m_data->init(this, nullptr, m_data->label(), m_data->inner().key(), QStringLiteral("BatchList"), m_writer);
      alloc->isetparent(m_fileName, shared_from_this());
    }
    m_keys.clear();
    // The keys no longer match the allocator, so the next count() has to walk again instead of
    // using an empty snapshot.
    m_haveSnapshot = false;
  }
  return true;
}

// The caller's XML writer only supplies the split writer to use; the text itself goes through
// m_xml. Without a split writer there, the list's own is used.
void CUsrBatchList::WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other) {
  auto writer = std::dynamic_pointer_cast<CSplitWriter>(xmlWriter.writerObj());
  if (!writer) writer = m_writer;
  const auto* statuses = dynamic_cast<DictionaryObject*>(other);
  writeAll(writer, statuses ? &statuses->dict : nullptr);
}

bool CUsrBatchList::ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject*) {
  return m_data && m_data->ReadXML(node, isValidIn, nullptr);
}

// Writes a single changed item into the list's file at once. A new list has no file, so it returns
// false there and the item stays modified.
bool CUsrBatchList::SaveItem(const std::shared_ptr<CUsrBatchItem>& item) {
  if (!item || m_isNew) return false;
  if (!m_writer->IsOpened()) m_writer->init(m_fileName, kBatch);
  const bool written = writeItem(m_writer, *item);
  m_writer->CloseStorage();
  if (!written) return false;
  item->setIsModified(false);
  // Links the item to the file under its number, so that GetByKey finds it by file name and
  // number.
  if (IAllocItem* alloc = ItemFactory()) alloc->ilinkt(item->token(), m_fileName, keyNumberText(item->key()), QString());
  // With auto-save each change goes to the file on its own, so nothing is left to save. Without it
  // other items may still be unsaved, and the list's flag stays.
  if (m_autoSave) m_data->setIsModified(false);
  return true;
}

// Saves one item under a file name and binds the list to that file. The other items come from the
// copy of the current file, so their unsaved changes are not in it and their flags stay set.
bool CUsrBatchList::SaveItemAs(const QString& FileNameIn, const std::shared_ptr<CUsrBatchItem>& bi) {
  if (!bi) return false;
  const QString target = FileNameIn.isEmpty() ? m_fileName : FileNameIn;
  if (target.isEmpty() || (m_isNew && target == m_fileName)) return false;
  if (!replaceFile(target, !m_isNew, [&](const std::shared_ptr<CSplitWriter>& w) { return writeItem(w, *bi); })) {
    showSaveError(QStringLiteral("Cannot save to '") + target + QStringLiteral("'"));
    return false;
  }
  setFile(target);
  bi->setIsModified(false);
  if (IAllocItem* alloc = ItemFactory()) alloc->ilinkt(bi->token(), m_fileName, keyNumberText(bi->key()), QString());
  setBatchDir(target);
  if (m_autoSave) m_data->setIsModified(false);
  return true;
}

// Takes the item out of the allocator and, for a list with a file, removes its stream at once
// without waiting for the next Save.
bool CUsrBatchList::RemoveItem(const std::shared_ptr<CUsrBatchItem>& item) {
  if (!item) return false;
  const QString n = keyNumberText(item->key());
  if (IAllocItem* alloc = ItemFactory()) alloc->iunlinkt(item->token());
  bool ok = true;
  if (!m_isNew) {
    if (!m_writer->IsOpened()) m_writer->init(m_fileName, kBatch);
    ok = m_writer->RemoveStream(n + QStringLiteral(".xml"));
    m_writer->CloseStorage();
  }
  // A deletion that was announced before is settled here, so it leaves the pending ones.
  if (m_deleted.Exists(n)) {
    m_deleted.Remove(n);
    item->setIsModified(false);
    if (m_autoSave) m_data->setIsModified(false);
  }
  return ok;
}

// Builds the complete text before the target is opened, so an invalid item ends the save with the
// target untouched. The list stays bound to its own file and its modified flags are kept.
bool CUsrBatchList::SaveInOldFormat(const QString& path) {
  QString text = QStringLiteral("<BatchList key=\"BatchList%1\"  appVersion=\"%2\">\r\n<NextKey>%3</NextKey>")
                     .arg(key(), kOldVersion)
                     .arg(NextKey());
  for (DatItemRef item = GetFirst(IAllocItem::kTNOPRESERVE); item; item = GetNext(IAllocItem::kTNOPRESERVE)) {
    if (!item->Validate()) {
      showSaveError(QStringLiteral("A Batch item is not valid! Please check!"));
      return false;
    }
    auto xml = std::make_shared<DictionaryObject>();
    // No split writer is set this time, so the item's XML comes back in the dictionary under "xml"
    // and not in a stream.
    m_xml.init();
    item->WriteXML(m_xml, xml.get());
    text += QStringLiteral("\r\n") + xml->dict.item(QStringLiteral("xml")).toString();
  }
  text += QStringLiteral("\r\n</BatchList>");
  // The list's own file is held open by its writer.
  if (sameFile(path, m_fileName)) m_writer->CloseStorage();
  CSplitWriter writer;
  writer.init(path, kBatch);
  const bool ok = writer.OpenStorage(kBatch) && writer.DoWrite(kOldStream, text);
  writer.CloseStorage();
  writer.ObjectCleanup();
  if (!ok) showSaveError(QStringLiteral("Cannot save to '") + path + QStringLiteral("'"));
  return ok;
}

// ----- items

std::shared_ptr<CUsrBatchItem> CUsrBatchList::NewItem(const std::shared_ptr<CUsrBatchItem>& child, bool bCopyShipping,
                                                      bool bLinked) {
  // The number is used up even if no item can be lent below. A gap does no harm, while a number
  // given twice would let two items share one stream. With a next key of 7 the item gets 7 and the
  // field moves to 8.
  const QString newKey = QString::number(NextKey());
  setNextKey(NextKey() + 1);
  std::shared_ptr<CUsrBatchItem> item = child;
  // An item passed in keeps its values and only receives the new key; the preferences' defaults go
  // to a newly lent item alone.
  if (!item) {
    IAllocItem* alloc = ItemFactory();
    if (!alloc) return nullptr;
    qint32 token = 0;
    ItemLease lease(alloc->ialloc(bLinked, IAllocItem::kTBATCH, IAllocItem::kTLOCKED, newKey, token, m_fileName,
                                  QString()));
    item = asBatchItem(lease.ref());
    if (!item) {
      kyErr(QStringLiteral("CUsrBatchList.NewItem: the allocator gave no batch item"));
      return nullptr;
    }
    // Ends the lease, which up to here hands the item back on an early return. From now on the
    // caller holds the locked item.
    lease.take();
    item->ApplyPAMPreferences(bCopyShipping);
  }
  item->init(this, newKey);
  return item;
}

DatItemRef CUsrBatchList::CreateChild(const pugi::xml_node&) {
  IAllocItem* alloc = ItemFactory();
  if (!alloc) return nullptr;
  qint32 token = 0;
  // During a load many items pass through one after the other, so they are lent without being
  // preserved; otherwise the caller gets a locked item to work on.
  ItemLease lease(alloc->ialloc(true, IAllocItem::kTBATCH, m_loading ? IAllocItem::kTNOPRESERVE : IAllocItem::kTLOCKED,
                                QString(), token, m_fileName, QString()));
  const std::shared_ptr<CUsrBatchItem> item = asBatchItem(lease.ref());
  if (!item) return nullptr;
  // The key is still unknown and is left empty; it comes with the item's XML.
  item->init(this, QString());
  return lease.take();
}

DatItemRef CUsrBatchList::Copy() {
  auto copy = std::make_shared<CUsrBatchList>();
  // The copy needs its own name in the allocator before items are pasted, or they would have no
  // list to belong to. make_shared above is what lets initialise register it as owner.
  copy->LoadNew();
  copy->Paste(*this);
  return copy;
}

void CUsrBatchList::RaiseChildAdded(IDatItem* child) {
  // With auto-save the item is stored on its own, so the list itself has nothing pending.
  if (!m_autoSave) m_data->setIsModified(true);
  emit ChildAdded(dynamic_cast<CUsrBatchItem*>(child));
}

bool CUsrBatchList::AddChildren(const QString&, const ObjectRef& obj) {
  m_data->setIsModified(true);
  auto* child = dynamic_cast<CUsrBatchItem*>(obj.get());
  // Goes out with a null child when obj is not a listing, so slots have to accept null.
  emit ChildAdded(child);
  // The item joins the list through the allocator link its own add made; the list
  // reports the add so that the item's add (and an editor's commit) can tell the
  // seller's listing is in the batch. Anything that is not a listing is not added.
  return child != nullptr;
}

void CUsrBatchList::RaiseModified(KyObject* child, bool bNoValidation) {
  // Other children of the list, such as the NextKey field, also report here and must not appear as
  // changed listings.
  if (!child || child->typeName() != QLatin1String("CUsrBatchItem")) return;
  emit ChildModified(dynamic_cast<CUsrBatchItem*>(child), bNoValidation);
  if (!m_autoSave && m_data) m_data->setIsModified(true);
}

// The file already holds the new state, so unlike RaiseModified this leaves the list's modified
// flag alone.
void CUsrBatchList::RaiseChildStored(CUsrBatchItem* child) {
  if (child) emit ChildStored(child);
}

// Only notes the deletion: walks skip the item from now on, and its stream goes with the next Save
// or with RemoveItem.
void CUsrBatchList::RaiseChildToBeDeleted(IDatItem* child) {
  if (!child) return;
  const QString n = keyNumberText(child->key());
  m_deleted.setItem(n, n);
  if (!m_autoSave && m_data) m_data->setIsModified(true);
  emit ChildToBeDeleted(dynamic_cast<CUsrBatchItem*>(child));
}

// Looks the item up and announces its deletion; the lease gives it back on return. The result is
// false in every case, so it tells the caller nothing about success.
bool CUsrBatchList::DeleteChildren(const QString& sKey) {
  IAllocItem* alloc = ItemFactory();
  if (!alloc) return false;
  qint32 domain = IAllocItem::kTBATCH;
  ItemLease item(alloc->igetk(keyNumberText(sKey), m_fileName, QString(), domain, IAllocItem::kTLOCKED));
  if (item) RaiseChildToBeDeleted(item.get());
  return false;
}

void CUsrBatchList::raiseChildNotValid(IDatItem* child) { emit ChildNotValid(dynamic_cast<CUsrBatchItem*>(child)); }

// ----- walks

DatItemRef CUsrBatchList::GetFirst(qint32 lLockType) {
  // Takes a new snapshot of the keys, so items added during a walk are not visited. The list has
  // one position only: a second walk started inside a loop over the items would move the outer
  // one.
  m_keys.clear();
  m_nextIndex = 0;
  // Set before the allocator is looked for, so that count() gives 0 without one and does not walk
  // again each time.
  m_haveSnapshot = true;
  IAllocItem* alloc = ItemFactory();
  if (!alloc) return nullptr;
  for (const QString& k : alloc->iquery(m_fileName, QString(), false, IAllocItem::kTBATCH).Keys())
    if (!m_deleted.Exists(keyNumberText(k))) m_keys.append(k);
  return GetNext(lLockType);
}

DatItemRef CUsrBatchList::GetNext(qint32 lLockType) {
  // The index moves on before the lookup, so an item that has gone since the snapshot is passed
  // over: of keys 1, 2 and 3 with 2 gone, the walk gives 1 and 3.
  while (m_nextIndex < m_keys.size())
    if (DatItemRef item = GetByKey(m_keys[m_nextIndex++], lLockType, QString())) return item;
  return nullptr;
}

// Expects the bare number as key. It does not look into m_deleted, so an item waiting for deletion
// is still found here.
DatItemRef CUsrBatchList::GetByKey(const QString& itemKey, qint32 lLockType, const QString&) {
  IAllocItem* alloc = ItemFactory();
  if (!alloc) return nullptr;
  qint32 domain = IAllocItem::kTBATCH;
  return alloc->igetk(itemKey, m_fileName, QString(), domain, lLockType);
}

// Counts the last snapshot and not the allocator's present items: after an add the number changes
// only with the next GetFirst.
qint32 CUsrBatchList::count() {
  if (!m_haveSnapshot) GetFirst(IAllocItem::kTNOPRESERVE);
  return qint32(m_keys.size());
}

std::shared_ptr<CSplitWriter> CUsrBatchList::GetSplitWriter() { return m_writer; }

// Gives the keys of the last snapshot, each one mapped to itself; before the first walk the
// dictionary is empty.
Dictionary CUsrBatchList::GetItemsKeys() const {
  Dictionary d;
  for (const QString& k : m_keys) d.setItem(k, k);
  return d;
}

IBatchLoadSink* CUsrBatchList::sink() const { return dynamic_cast<IBatchLoadSink*>(m_sink.lock().get()); }

QString CUsrBatchList::askStatus(const QString& itemKey) {
  QString status;
  // The slot answers by filling status through the reference, so it has to be connected directly;
  // a queued slot would run too late. The load's window is asked only if nobody answered.
  emit NeedSyncStatus(itemKey, status);
  if (status.isEmpty())
    if (IBatchLoadSink* s = sink()) s->NeedSyncStatus(itemKey, status);
  appHost().DoEvents();
  return status;
}

ObjectRef CUsrBatchList::withWindowState(const DatItemRef& item) {
  if (!item) {
    // Remembers that the walk reached its end; Reset clears this again.
    m_walkFinished = true;
    return nullptr;
  }
  // The window's table holds the state the seller sees; without an answer the
  // stored state stands (an empty one would let a sent listing go again).
  const QString status = askStatus(keyNumberText(item->key()));
  if (auto b = asBatchItem(item); b && !status.isEmpty()) b->status()->SetRawValue(status);
  return item;
}

// The walk without a lock type gives the same items, but first puts the state shown in the window
// into each one.
ObjectRef CUsrBatchList::GetFirst() { return withWindowState(GetFirst(IAllocItem::kTNOPRESERVE)); }

ObjectRef CUsrBatchList::GetNext() { return withWindowState(GetNext(IAllocItem::kTNOPRESERVE)); }

// Clears only the end mark. The position in the keys is set back by GetFirst, and the returned
// value is false in every case.
bool CUsrBatchList::Reset() {
  m_walkFinished = false;
  return false;
}

Dictionary CUsrBatchList::GetSyncStatusAll() {
  Dictionary all;
  emit NeedSyncStatusAll(all);
  // As in askStatus, the window of the load is asked only when no slot filled the dictionary.
  if (all.Count() == 0)
    if (IBatchLoadSink* s = sink()) s->NeedSyncStatusAll(all);
  appHost().DoEvents();
  return all;
}

// Uses the dictionary as a set: a picture used by several items appears once, as a key with an
// empty value.
Dictionary CUsrBatchList::RelatedBatchImages() {
  Dictionary names;
  for (DatItemRef i = GetFirst(IAllocItem::kTNOPRESERVE); i; i = GetNext(IAllocItem::kTNOPRESERVE)) {
    const auto item = asBatchItem(i);
    if (!item || !item->Images()) continue;
    // GetFirstImage and GetNextImage move a position inside the picture set, so the set must not
    // be walked elsewhere during this loop.
    for (const auto* e = item->Images()->GetFirstImage(); e; e = item->Images()->GetNextImage())
      names.setItem(e->name, QString());
  }
  return names;
}

// One item in another state ends the walk with false: two Sent and one Error give false. An empty
// batch gives false too, since nothing was sent.
bool CUsrBatchList::AllItemsSent() {
  bool any = false;
  for (DatItemRef i = GetFirst(IAllocItem::kTNOPRESERVE); i; i = GetNext(IAllocItem::kTNOPRESERVE)) {
    const auto item = asBatchItem(i);
    if (!item || item->status()->text() != CUsrBatchItem::kStatusSent) return false;
    any = true;
  }
  return any;
}

// ----- progress

void CUsrBatchList::ProgressStart(const QString& text, int maximum) {
  m_progress = createProgressView();
  // Without a progress view the work goes on unseen; ProgressStep and ProgressEnd test for it as
  // well.
  if (!m_progress) return;
  m_progress->setText(text);
  // At least 1, so that an empty document does not give the bar a range of zero.
  m_progress->setMax(float(std::max(1, maximum)));
  m_progress->init(true);
  appHost().DoEvents();
}

void CUsrBatchList::ProgressStep(int n) {
  if (m_progress) m_progress->Increase(n);
  // Runs also without a view, so the windows keep responding during a long conversion.
  appHost().DoEvents();
}

void CUsrBatchList::ProgressEnd() {
  if (m_progress) m_progress->hideWindow();
  m_progress.reset();
}

}  // namespace ky
