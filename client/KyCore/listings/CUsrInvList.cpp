/*
 * Loads, converts and saves the inventory file and lends its items folder by folder. Load reads
 * the file without write access, scans its storages and hands header and scan to finishLoad, which
 * builds the folders and only then opens the split writer. The folders sit in three registers that
 * have to change together: m_folders (name to number), m_byKey and m_byName. Items write their own
 * streams, so Save writes just the header, and group work gathers several saves into one. An
 * import runs through GetXML and then SaveFromImporter, which shares convert with the old layout.
 */
#include "listings/CUsrInvList.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

#include "app/AppQuestions.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/IProgressView.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/NetUtilities.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/ItemLease.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/storage/CSplitWriter.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/storage/CompoundStorage.h"
#include "foundation/records/DatText.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvItemFolder.h"

namespace ky {
namespace {

const QString kInv = QStringLiteral("inv");
// The presence of this stream in the root marks the current layout. Load looks for it before
// kOldStream, so a converted file that still holds the old stream is not converted again.
const QString kHeader = QStringLiteral("folders.xml");
const QString kOldStream = QStringLiteral("inv.dat");

// Gives null when the object held is not a folder, so callers test the result before using it.
std::shared_ptr<CUsrInvItemFolder> folderIn(const Variant& v) {
  return std::dynamic_pointer_cast<CUsrInvItemFolder>(v.toObject());
}

// The text of a stream of an open storage; false when it is missing or unreadable.
bool readStream(CSysStorageOLE& storage, const QString& name, QString* text) {
  // Cleared first, so that a false result leaves no text of an earlier call behind.
  text->clear();
  SysStreamRef stream = storage.GetStream(name);
  if (!stream) return false;
  const bool ok = stream->ReadContents();
  if (ok) *text = stream->contents();
  // Runs whether or not the read succeeded; the text has been copied out by then.
  stream->Finalize();
  return ok;
}

bool parse(const QString& text, pugi::xml_document& doc) {
  // load_buffer makes its own copy of the bytes, so the document stays valid after this array is
  // gone. Text without any element fails to parse, which the callers treat like damaged XML.
  const QByteArray bytes = text.toUtf8();
  return doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default,
                         pugi::encoding_utf8);
}

// An element's XML as the parser gives it, without indentation or declaration.
QString nodeText(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return QString::fromStdString(out.str());
}

IAppHost::Answer warn(const QString& text) {
  return AppQuestions::ask(QStringLiteral("QdPro"), text, IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
}

}  // namespace

// The writer is made in the initialiser list because m_data->init below already takes it. It has
// no file yet: finishLoad, convert and GetXML give it the path.
CUsrInvList::CUsrInvList()
    : DatItemForwarder(CDatInvItemList::create()), m_writer(std::make_shared<CSplitWriter>()),
      m_byKey(std::make_shared<Dictionary>()) {
  m_data->init(this, nullptr, QStringLiteral("Inventory"), QString(), QStringLiteral("InvList"), m_writer);
  m_nextKey = CDatFieldLong::create();
  m_nextKey->init(this, QStringLiteral("NextKey"), QStringLiteral("NextKey"), 0, 0, QString(), true, false);
  m_folders = CDatFieldDict::create();
  m_folders->init(this, QStringLiteral("Folders"), QStringLiteral("Folders"), nullptr, QString(), QString(), false,
                  false);
  m_folderNextKey = CDatFieldLong::create();
  m_folderNextKey->init(this, QStringLiteral("FolderNextKey"), QStringLiteral("FolderNextKey"), 0, 0, QString(), false,
                        false);
}

// The call is qualified because a destructor runs its own class's version anyway; this says so
// openly.
CUsrInvList::~CUsrInvList() {
  CUsrInvList::ObjectCleanup();
  kyLog(QStringLiteral("CUsrInvList TERMINATE"));
}

// Releases everything the list shares with the application and the allocator. It may run before
// the destructor calls it again: m_loaded and m_published are false by then, so the allocator and
// the application's folders are not touched twice.
void CUsrInvList::ObjectCleanup() {
  m_progress.reset();
  m_walkFolder.reset();
  m_walkNames.clear();
  m_defaultFolder.reset();
  if (m_byKey) {
    for (const auto& entry : *m_byKey)
      if (auto f = folderIn(entry.second)) f->ObjectCleanup();
    m_byKey->RemoveAll();
    // Withdraws the folders only if the application still holds this very dictionary; one
    // published since by another list stays in place.
    if (m_published && KyGlobals::KyApp().UsrInvFolders() == m_byKey) KyGlobals::KyApp().setUsrInvFolders(nullptr);
    m_published = false;
  }
  m_byName.RemoveAll();
  m_importDoc.reset();
  if (m_loaded) {
    // The allocator cleans up for this path while the writer and the data half still exist; both
    // are let go further down.
    if (auto* alloc = ItemFactory()) alloc->icleanup(m_path);
    m_loaded = false;
  }
  if (m_writer) m_writer->ObjectCleanup();
  if (m_data) m_data = ObjectDelete(m_data);
  m_nextKey.reset();
  m_folders.reset();
  m_folderNextKey.reset();
}

IAllocItem* CUsrInvList::ItemFactory() {
  return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get());
}

// ----- key counters and folders

qint32 CUsrInvList::NextKey() const { return m_nextKey ? m_nextKey->number() : 0; }
// After ObjectCleanup the field is gone: setting then does nothing and NextKey answers 0. The
// folder counter behaves the same way.
void CUsrInvList::setNextKey(qint32 v) {
  if (m_nextKey) m_nextKey->SetRawValue(v);
}
qint32 CUsrInvList::FolderNextKey() const { return m_folderNextKey ? m_folderNextKey->number() : 0; }
void CUsrInvList::setFolderNextKey(qint32 v) {
  if (m_folderNextKey) m_folderNextKey->SetRawValue(v);
}

const Dictionary& CUsrInvList::FolderNumbers() const {
  // A static empty dictionary, so that the returned reference stays valid when the field is gone.
  static const Dictionary none;
  return m_folders ? m_folders->Dict() : none;
}

std::vector<std::pair<QString, QString>> CUsrInvList::FolderGetAll() const {
  std::vector<std::pair<QString, QString>> out;
  for (const auto& f : Folders()) out.emplace_back(f->Name(), f->key());
  return out;
}

std::vector<std::shared_ptr<CUsrInvItemFolder>> CUsrInvList::Folders() const {
  std::vector<std::shared_ptr<CUsrInvItemFolder>> out;
  if (!m_byKey) return out;
  for (const auto& entry : *m_byKey)
    if (auto f = folderIn(entry.second)) out.push_back(f);
  return out;
}

std::shared_ptr<CUsrInvItemFolder> CUsrInvList::FolderGet(const QString& folderKey) const {
  if (!m_byKey) return nullptr;
  // Skips a prefix of six characters in front of the folder's own key: "Folderf3" looks up "f3". A
  // shorter text gives an empty key, which names no folder.
  const QString k = folderKey.mid(6);
  return m_byKey->Exists(k) ? folderIn(m_byKey->item(k)) : nullptr;
}

std::shared_ptr<CUsrInvItemFolder> CUsrInvList::FolderByName(const QString& name) const {
  return m_byName.Exists(name) ? folderIn(m_byName.item(name)) : nullptr;
}

// Makes a folder and enters it in all three registers, but creates no storage and writes no
// header; the callers do that. A name already listed gives null. The number is the larger of
// FolderNextKey and the highest number in use plus one: with FolderNextKey 3 and folders 0 and 5,
// the new folder gets 6 and the counter goes to 7. The default folder gets 0 in any case.
std::shared_ptr<CUsrInvItemFolder> CUsrInvList::createFolder(const QString& name, bool isDefault) {
  if (!m_folders || m_folders->Dict().Exists(name)) return nullptr;
  // A number already in use would put two folders into one storage.
  qint32 number = std::max(0, FolderNextKey());
  for (const auto& f : Folders()) number = std::max(number, f->number() + 1);
  if (isDefault) number = 0;
  auto folder = std::make_shared<CUsrInvItemFolder>();
  folder->setup(number, name, isDefault, nullptr, m_path);
  m_folders->Dict().setItem(name, number);
  m_byKey->setItem(folder->key(), Variant(std::static_pointer_cast<KyObject>(folder)));
  m_byName.setItem(name, Variant(std::static_pointer_cast<KyObject>(folder)));
  setFolderNextKey(std::max(FolderNextKey(), number + 1));
  return folder;
}

void CUsrInvList::createDefaultFolder() {
  // Starts the counter over; createFolder then raises it to 1, as the default folder takes number
  // 0. finishLoad lifts it further if the file holds storages with higher numbers.
  setFolderNextKey(0);
  m_defaultFolder = createFolder(kDefaultFolderName, true);
  // With the writer not open the storage is left out here; finishLoad checks for it once more.
  if (m_defaultFolder && m_writer->IsOpened()) m_writer->CreateFolder(m_defaultFolder->storageName());
  publishFolders();
}

void CUsrInvList::publishFolders() {
  // Hands out the dictionary itself, not a copy, so folders added or removed later show up for its
  // users without publishing again. Items find their folder by FolderKey through it.
  KyGlobals::KyApp().setUsrInvFolders(m_byKey);
  m_published = true;
}

// ----- loading and saving

QString CUsrInvList::FilePathOf(const CKyAppCfg& cfg) { return cfg.DataDir() + QStringLiteral("/inv.dat"); }

// Sorts the file into one of four cases: no file, the current layout, the old layout, or a file
// with neither stream. The first and last count as fresh and get a header in finishLoad. False
// means that the inventory was not loaded.
bool CUsrInvList::Load() {
  const std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg();
  if (!cfg || !m_data) return false;
  m_path = FilePathOf(*cfg);
  QString header;
  bool fresh = !QFileInfo::exists(m_path);
  DiskScan disk;
  if (!fresh) {
    // Read only until the inventory has loaded: a file that is refused, or that has to
    // be kept aside first, is not written to.
    CSysStorageOLE storage;
    storage.init(kInv, m_path, CompoundFile::Access::ReadOnly);
    if (!storage.hasRoot()) {
      kyErr(QStringLiteral("CUsrInvList.Load: '%1' could not be opened; it is left as it is").arg(m_path));
      return false;
    }
    CompoundStorage& root = storage.rootStorage();
    // Once the header stream exists it has to be readable. Falling through to the old layout or to
    // a fresh inventory would end in a new header over one that may still be recovered.
    if (root.elementKind(kHeader) != CompoundEntryKind::None) {
      if (!readStream(storage, kHeader, &header)) {
        kyErr(QStringLiteral("CUsrInvList.Load: the header of '%1' cannot be read; the file is left as it is")
                  .arg(m_path));
        return false;
      }
    } else if (root.elementKind(kOldStream) != CompoundEntryKind::None) {
      QString old;
      const bool read = readStream(storage, kOldStream, &old);
      // Closed before the conversion, which opens the same file for writing.
      storage.Finalize();
      if (!read || !convertOldLayout(old, &header, &disk)) return false;
      // Not fresh: convert has just written a header, and convertOldLayout has read it back
      // together with a new scan.
      return finishLoad(header, false, disk);
    } else {
      // A new inventory whose header was never written: its folder storages are kept.
      fresh = true;
    }
    // The scan also runs for a file without a header, so that its item and folder numbers are not
    // given out again.
    disk = scanDisk(root);
    storage.Finalize();
  }
  return finishLoad(header, fresh, disk);
}

// Turns an inventory held in one stream into one stream per item. The order matters: parse, back
// up, convert, then read the result from the file. On failure it returns false and Load stops. As
// convert writes the header last, a conversion that stopped before that is tried again at the next
// load.
bool CUsrInvList::convertOldLayout(const QString& old, QString* header, DiskScan* disk) {
  pugi::xml_document doc;
  if (!parse(old, doc)) {
    kyErr(QStringLiteral("CUsrInvList.Load: the inventory of the old layout in '%1' cannot be read").arg(m_path));
    return false;
  }
  // The old file is copied aside before anything is written into it.
  const QString backup = BackupName(m_path, false);
  BackupFile(m_path, false);
  if (backup.isEmpty() || QFileInfo(backup).size() != QFileInfo(m_path).size()) {
    kyErr(QStringLiteral("CUsrInvList.Load: no backup of '%1' could be made; it is not converted").arg(m_path));
    return false;
  }
  bool wrote = false;
  // Both results are needed: convert returns true with wrote still false when the document lacks a
  // counter or the Folders element.
  if (!convert(doc, true, &wrote) || !wrote) {
    kyErr(QStringLiteral("CUsrInvList.Load: '%1' was not converted; its old layout stays in use").arg(m_path));
    return false;
  }
  // Header and scan are taken from the file as written, not from the document in memory, so
  // finishLoad works on what a later load would find.
  CSysStorageOLE storage;
  const bool read = storage.init(kInv, m_path, CompoundFile::Access::ReadOnly) && storage.hasRoot() &&
                    readStream(storage, kHeader, header);
  if (read) *disk = scanDisk(storage.rootStorage());
  storage.Finalize();
  return read;
}

// Walks the storages of the root and notes the numbers in use and the streams that cannot be read.
// Only storages named by a whole number from 0 up are folders: "3" counts, "abc" and "-1" do not.
CUsrInvList::DiskScan CUsrInvList::scanDisk(const CompoundStorage& root) {
  DiskScan disk;
  for (const CompoundEntry& folder : root.entries()) {
    if (folder.kind != CompoundEntryKind::Storage) continue;
    bool whole = false;
    const qint32 number = folder.name.toInt(&whole);
    if (!whole || number < 0) continue;
    // Entered before the storage is opened: a folder that is there but unreadable must not look
    // like one whose storage was deleted, or finishLoad would drop it.
    disk.storages.insert(number);
    const CompoundStorage sub = root.openStorage(folder.name);
    if (!sub.isValid()) {
      disk.unreadableFolders << number;
      continue;
    }
    for (const CompoundEntry& e : sub.entries()) {
      if (e.kind != CompoundEntryKind::Stream) continue;
      const qint64 n = CSplitWriter::elementKeyNumber(e.name);
      if (n < 0) continue;
      // Counted before the text is read, so a damaged item keeps its number as well. With "41.xml"
      // as the highest stream, the next new item gets 42 or more.
      disk.highestItem = std::max(disk.highestItem, n);
      QString text;
      pugi::xml_document doc;
      // An item is unreadable when its stream does not open, when its record cannot be read, or
      // when the record's text does not parse.
      const CompoundStream stream = sub.openStream(e.name);
      if (!stream.isValid() || !CSysStorageOLE::readRecord(stream, &text) || !dattext::parseRecordText(text, doc))
        disk.unreadable[number] << n;
    }
  }
  return disk;
}

// Decides whether a damaged file may be opened. With nothing lost it returns true and no copy is
// made; otherwise the file is copied first, and a failed copy returns false, so that finishLoad
// stops before anything is written. On success, dropped names the streams finishLoad removes. It
// needs m_byKey filled already.
bool CUsrInvList::keepDamagedFileAside(const DiskScan& disk, QList<std::pair<QString, QString>>* dropped) {
  // Only what a folder of the inventory would show counts: a storage no folder lists
  // shows nothing anyway.
  const auto folderName = [this](qint32 n) {
    const QString key = QStringLiteral("f%1").arg(n);
    const auto f = m_byKey->Exists(key) ? folderIn(m_byKey->item(key)) : nullptr;
    return f ? f->Name() : QString();
  };
  QStringList lost;
  int count = 0;
  const auto note = [&](const QString& what) {
    // Every loss is counted, but only the first kListedDamagedItems are named. If that limit were
    // 10, twelve losses would give ten names and "2 more".
    if (++count <= kListedDamagedItems) lost << what;
  };
  QList<qint32> folders = disk.unreadable.keys();
  // Sorted, so that the message names the losses by rising folder and item number.
  std::sort(folders.begin(), folders.end());
  for (const qint32 f : folders) {
    const QString name = folderName(f);
    if (name.isEmpty()) continue;
    QList<qint64> numbers = disk.unreadable.value(f);
    std::sort(numbers.begin(), numbers.end());
    for (const qint64 n : numbers) {
      note(QStringLiteral("%1 in folder '%2'").arg(CUsrInvItem::kKeyPrefix + QString::number(n), name));
      // Stream first, then storage, in the order RemoveStream takes them: item 17 of folder 3
      // becomes ("17.xml", "3").
      dropped->append({QString::number(n) + QStringLiteral(".xml"), QString::number(f)});
    }
  }
  // A folder that does not open counts as one loss, since its items cannot be told apart. It adds
  // nothing to dropped, so its storage stays in the file.
  for (const qint32 f : disk.unreadableFolders)
    if (const QString name = folderName(f); !name.isEmpty()) note(QStringLiteral("every item in folder '%1'").arg(name));
  if (count == 0) {
    dropped->clear();
    return true;
  }
  if (count > kListedDamagedItems) lost << QStringLiteral("%1 more").arg(count - kListedDamagedItems);
  const QString items = lost.join(QStringLiteral(", "));
  const QString aside = CSysStorageOLE::asideName(m_path);
  // QFile::copy does not overwrite: an existing file of that name makes it fail, and the load is
  // refused.
  if (!QFile::copy(m_path, aside)) {
    kyErr(QStringLiteral("CUsrInvList.Load: '%1' is damaged and no copy of it could be made; it is left as it is")
              .arg(m_path));
    warn(QStringLiteral("The inventory file '%1' is damaged, and no copy of it could be kept: it is not opened.\r\n\r\n"
                        "These items could not be read: %2.")
             .arg(m_path, items));
    dropped->clear();
    return false;
  }
  kyErr(QStringLiteral("CUsrInvList.Load: '%1' is damaged (%2 items cannot be read: %3); it was copied to '%4'")
            .arg(m_path)
            .arg(count)
            .arg(items, aside));
  warn(QStringLiteral("The inventory file '%1' is damaged. These items could not be read and are not shown: %2."
                      "\r\n\r\nThe file as it was is kept as '%3'.")
           .arg(m_path, items, aside));
  return true;
}

// The common end of the load paths. It rebuilds the folders from the header, settles damage, opens
// the writer, completes the default folder and raises the counters. Nothing is written to the file
// before keepDamagedFileAside has agreed.
bool CUsrInvList::finishLoad(const QString& header, bool fresh, const DiskScan& disk) {
  if (!fresh) {
    pugi::xml_document doc;
    if (!parse(header, doc)) {
      kyErr(QStringLiteral("CUsrInvList.Load: the header of '%1' is no XML; the file is left as it is").arg(m_path));
      return false;
    }
    auto numbers = std::make_shared<DictionaryObject>();
    bool valid = true;
    m_data->ReadXML(doc.document_element(), valid, numbers.get());
    // Emptied and filled again below, so the field lists only the folders that are accepted.
    m_folders->Dict().RemoveAll();
    for (const auto& [name, number] : numbers->dict) {
      const qint32 n = static_cast<qint32>(number.toLong());
      // Number 0 is the default folder, and there is one: a further entry with that number is
      // passed over.
      if (n == 0 && m_defaultFolder) continue;
      auto folder = std::make_shared<CUsrInvItemFolder>();
      const bool isDefault = n == 0;
      // The default folder takes its fixed name, whatever the header calls it.
      const QString folderName = isDefault ? kDefaultFolderName : name;
      folder->setup(n, folderName, isDefault, nullptr, m_path);
      if (m_byKey->Exists(folder->key()) || m_byName.Exists(folderName)) {
        kyErr(QStringLiteral("CUsrInvList.Load: folder '%1' (%2) is listed twice; the first entry is kept")
                  .arg(name, folder->key()));
        continue;
      }
      // The default folder is exempt, as its missing storage is created further down. For another
      // folder, say number 4 with no storage "4", the entry is left out and the header is written
      // again at the end.
      if (!isDefault && !disk.storages.contains(n)) {
        // Its storage went with a deletion that stopped before the header was written:
        // the deletion is finished here, so nothing is ever saved into a missing storage.
        kyErr(QStringLiteral("CUsrInvList.Load: folder '%1' has no storage in '%2'; its deletion is finished")
                  .arg(folderName, m_path));
        m_repairHeader = true;
        continue;
      }
      m_folders->Dict().setItem(folderName, n);
      m_byKey->setItem(folder->key(), Variant(std::static_pointer_cast<KyObject>(folder)));
      m_byName.setItem(folderName, Variant(std::static_pointer_cast<KyObject>(folder)));
      if (isDefault) m_defaultFolder = folder;
    }
  }
  QList<std::pair<QString, QString>> dropped;  // stream, folder storage
  if (!keepDamagedFileAside(disk, &dropped)) return false;
  if (!m_writer->IsOpened()) {
    // The file is opened for writing only here, after the header was parsed and damage was dealt
    // with. The writer stays open for the items.
    m_writer->init(m_path, kInv);
    if (!m_writer->OpenStorage(kInv)) {
      kyErr(QStringLiteral("CUsrInvList.Load: '%1' could not be opened for its items").arg(m_path));
      return false;
    }
  }
  // The copy aside holds them: the file in use goes on without, so that the next
  // load is not told of them again.
  for (const auto& [stream, fld] : dropped)
    if (!m_writer->RemoveStream(stream, fld))
      kyErr(QStringLiteral("CUsrInvList.Load: the unreadable stream '%1/%2' stays in '%3'").arg(fld, stream, m_path));
  // Reached by a fresh inventory, and by one whose header gave no usable folder.
  if (m_byKey->Count() == 0) createDefaultFolder();
  publishFolders();
  if (m_defaultFolder && !m_writer->ExistFolder(m_defaultFolder->storageName()))
    m_writer->CreateFolder(m_defaultFolder->storageName());
  // Numbers on disk are never handed out again: an item or a folder storage written
  // by a save that stopped before the header was written keeps its own.
  if (disk.highestItem + 1 > NextKey()) setNextKey(qint32(std::min<qint64>(disk.highestItem + 1, INT32_MAX)));
  // A storage "4" with FolderNextKey at 3 raises the counter to 5, so a new folder cannot land in
  // a storage that already holds streams.
  for (const qint32 n : disk.storages)
    if (n + 1 > FolderNextKey()) setFolderNextKey(n + 1);
  // shared_from_this needs a shared_ptr that already owns the list, so Load cannot be called from
  // a constructor or on a list held by value.
  if (IAllocItem* alloc = ItemFactory()) alloc->isetparent(m_path, shared_from_this());
  // From here on ObjectCleanup has to clean up the allocator for this path.
  m_loaded = true;
  // A new file gets its header at once, so that it reads as an inventory of this layout;
  // a header that listed a folder without storage is written again without it.
  if (fresh || m_repairHeader) Save();
  m_repairHeader = false;
  return true;
}

// Writes the header at once, or only notes the wish while a group is open. True inside a group
// therefore means noted, not written; EndGroupWork reports the real result.
bool CUsrInvList::Save() {
  if (!m_data || !m_writer) return false;
  if (m_groupDepth > 0) {
    m_savePending = true;
    return true;
  }
  return writeHeader();
}

// Writes the header whatever the group depth. FolderDelete relies on this to get it into its own
// commit.
bool CUsrInvList::writeHeader() {
  CUtlXMLWriter xml;
  xml.init();
  xml.setwriterObj(m_writer);
  const bool ok = m_data->SaveHeader(xml);
  // The writer is detached from the local XML writer before that goes out of scope. HeaderWritten
  // is sent on failure too, with ok telling which.
  xml.setwriterObj(nullptr);
  emit HeaderWritten(ok);
  return ok;
}

// Splits a whole inventory document into one stream per item and writes the header last, and only
// if every item was written. The return value says that nothing failed, wrote that a header was
// really written; callers need both. Once the writer was opened it is closed again on return, so
// callers have to reopen it.
bool CUsrInvList::convert(const pugi::xml_document& docIn, bool progress, bool* wrote) {
  *wrote = false;
  m_writer->init(m_path, kInv);
  if (!m_writer->OpenStorage(kInv)) {
    kyErr(QStringLiteral("CUsrInvList: '%1' could not be opened to write the inventory").arg(m_path));
    return false;
  }
  pugi::xml_document doc;
  // Works on a copy: the FolderKey and folder entries added below do not reach the caller's
  // document.
  doc.reset(docIn);
  pugi::xml_node root = doc.document_element();
  pugi::xml_node folders = root.child("Folders");
  // Without both counters and the folder list no header can be put together, so nothing is
  // written. This is no failure, but wrote stays false.
  if (!root.child("NextKey") || !root.child("FolderNextKey") || !folders) {
    m_writer->CloseStorage();
    return true;
  }
  // Storages come before the items, and for listed folders that hold no items too; finishLoad
  // would take a listed folder without storage for a deleted one.
  for (pugi::xml_node v : folders.children("value"))
    m_writer->CreateFolder(QString::number(KeyNumber(QString::fromUtf8(v.text().get()).trimmed())));
  // The maximum counts all children of the root, the counters and the folder list included, so it
  // lies a little above the number of steps made.
  if (progress) ProgressStart(QStringLiteral("Converting inventory to new format..."),
                              static_cast<int>(std::distance(root.begin(), root.end())));
  int items = 0;
  int written = 0;
  bool defaultUsed = false;
  const QString defaultKey = QStringLiteral("f0");
  for (pugi::xml_node item : root.children("InvItem")) {
    ++items;
    const QString key = QString::fromUtf8(item.attribute("key").value());
    const qint32 n = KeyNumber(key);
    pugi::xml_node fk = item.child("FolderKey");
    qint32 folderNumber = fk ? KeyNumber(QString::fromUtf8(fk.text().get()).trimmed()) : -1;
    if (folderNumber < 0) {
      // An item that names no folder goes to the default folder instead of being left behind.
      kyLog(QStringLiteral("CUsrInvList: item '%1' names no folder; it goes to the default folder").arg(key));
      if (!fk) {
        // Puts the new element right after ItemSpecific2 if the item has one, else at its end.
        const pugi::xml_node after = item.child("ItemSpecific2");
        fk = after ? item.insert_child_after("FolderKey", after) : item.append_child("FolderKey");
      }
      fk.text().set(defaultKey.toUtf8().constData());
      folderNumber = 0;
      defaultUsed = true;
    }
    if (progress) ProgressStep(1);
    // Such an item is counted in items but not in written, so the header is held back for the
    // whole document.
    if (n < 0) {
      kyErr(QStringLiteral("CUsrInvList: an item with the key '%1' has no number and cannot be written").arg(key));
      continue;
    }
    const QString fld = QString::number(folderNumber);
    // An item may name a folder that the list lacks; its storage is made here so that the item can
    // still be written.
    if (!m_writer->ExistFolder(fld)) m_writer->CreateFolder(fld);
    if (m_writer->DoWrite(QString::number(n) + QStringLiteral(".xml"), nodeText(item), fld))
      ++written;
    else
      kyErr(QStringLiteral("CUsrInvList: item '%1' could not be written").arg(key));
  }
  // Items moved to the default folder need it in the header. If no entry has number 0, one is put
  // at the front of the list.
  if (defaultUsed) {
    bool listed = false;
    for (pugi::xml_node v : folders.children("value"))
      if (KeyNumber(QString::fromUtf8(v.text().get()).trimmed()) == 0) listed = true;
    if (!listed) {
      pugi::xml_node v = folders.prepend_child("value");
      v.append_attribute("key").set_value(kDefaultFolderName.toUtf8().constData());
      v.text().set("0");
    }
  }
  if (progress) ProgressEnd();
  // With 9 of 10 items written no header follows. An old file without one is then converted anew
  // at the next load.
  bool ok = written == items;
  if (!ok) {
    kyErr(QStringLiteral("CUsrInvList: %1 of %2 items were written; the header is not written")
              .arg(written)
              .arg(items));
  } else {
    // Only counters and folders go into the header; the items are found through their storages.
    // The version is that of the running program.
    const QString text = QStringLiteral("<InvList key=\"\" appVersion=\"%1\">\r\n").arg(appHost().AppVersion()) +
                         nodeText(root.child("NextKey")) + QStringLiteral("\r\n") + nodeText(folders) +
                         QStringLiteral("\r\n") + nodeText(root.child("FolderNextKey")) +
                         QStringLiteral("\r\n</InvList>");
    ok = m_writer->DoWrite(kHeader, text);
    *wrote = ok;
  }
  m_writer->CloseStorage();
  return ok;
}

// First half of an import: reopens the file and returns its header as a document. The same
// document is kept in m_importDoc, so what the importer adds to it is what SaveFromImporter
// writes. Null when the file does not open or its header is missing or no XML.
std::shared_ptr<pugi::xml_document> CUsrInvList::GetXML() {
  // Closed and opened again, so that the header is read from the file afresh.
  m_writer->CloseStorage();
  m_writer->init(m_path, kInv);
  if (IAllocItem* alloc = ItemFactory()) alloc->isetparent(m_path, shared_from_this());
  if (!m_writer->OpenStorage(kInv)) return nullptr;
  const QString text = m_writer->DoRead(kHeader);
  auto doc = std::make_shared<pugi::xml_document>();
  if (text.isEmpty() || !parse(text, *doc)) {
    m_importDoc.reset();
    return nullptr;
  }
  m_importDoc = doc;
  return doc;
}

bool CUsrInvList::SaveFromImporter() {
  // Taken out of the member, so one GetXML serves one save: a second call without a new GetXML
  // returns false.
  const std::shared_ptr<pugi::xml_document> doc = std::move(m_importDoc);
  if (!doc) return false;
  bool wrote = false;
  const bool ok = convert(*doc, false, &wrote) && wrote;
  // The list goes on with the file as the import left it: its counters never fall
  // behind the header just written, and the import's new folders are known.
  m_writer->init(m_path, kInv);
  m_writer->OpenStorage(kInv);
  if (wrote) {
    const pugi::xml_node root = doc->document_element();
    // The larger value wins: with 50 in memory and 47 in the document the counter stays at 50, so
    // no number given out meanwhile is used twice.
    setNextKey(std::max(NextKey(), KeyNumber(QString::fromUtf8(root.child("NextKey").text().get()).trimmed())));
    for (pugi::xml_node v : root.child("Folders").children("value")) {
      const qint32 n = KeyNumber(QString::fromUtf8(v.text().get()).trimmed());
      const QString name = QString::fromUtf8(v.attribute("key").value());
      // Folders already known by number or name stay as they are. The default folder, number 0,
      // and entries without a number are passed over too.
      if (n <= 0 || m_byKey->Exists(QStringLiteral("f") + QString::number(n)) || m_byName.Exists(name)) continue;
      auto folder = std::make_shared<CUsrInvItemFolder>();
      folder->setup(n, name, false, nullptr, m_path);
      m_folders->Dict().setItem(name, n);
      m_byKey->setItem(folder->key(), Variant(std::static_pointer_cast<KyObject>(folder)));
      m_byName.setItem(name, Variant(std::static_pointer_cast<KyObject>(folder)));
      setFolderNextKey(std::max(FolderNextKey(), n + 1));
    }
    setFolderNextKey(std::max(
        FolderNextKey(), KeyNumber(QString::fromUtf8(root.child("FolderNextKey").text().get()).trimmed())));
  }
  if (!ok) kyErr(QStringLiteral("CUsrInvList.SaveFromImporter: the import was not written completely"));
  return ok;
}

// ----- items

std::shared_ptr<CUsrInvItem> CUsrInvList::NewItem(const std::shared_ptr<CUsrInvItemFolder>& fold) {
  IAllocItem* alloc = ItemFactory();
  // Without a folder the item goes to the default folder.
  const std::shared_ptr<CUsrInvItemFolder> folder = fold ? fold : m_defaultFolder;
  if (!alloc || !folder) return nullptr;
  // The number is used up before the allocator is asked, so a failed call leaves a gap rather than
  // a number given out twice. With NextKey at 17 the item becomes "InvItem17" and the counter 18.
  const QString key = CUsrInvItem::kKeyPrefix + QString::number(NextKey());
  m_nextKey->SetRawValue(NextKey() + 1);
  qint32 token = 0;
  ItemLease lease(alloc->ialloc(true, IAllocItem::kTINVENTORY, IAllocItem::kTLOCKED, QString(), token, m_path,
                                folder->storageName()));
  auto item = std::dynamic_pointer_cast<CUsrInvItem>(lease.ref());
  if (!item) {
    kyErr(QStringLiteral("CUsrInvList.NewItem: the allocator gave no inventory item"));
    return nullptr;
  }
  // Sets key, folder and FolderKey before the defaults are filled in. The item's stream is not
  // written here; that takes a SaveItem.
  item->init(this, key, folder);
  // A new item starts with the shipping amounts, carriers and options of the preferences. Without
  // preferences the fields stay as init left them.
  if (const auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs)) {
    item->Amount1()->SetRawValue(prefs->ShipAmount1()->Value());
    item->Amount2()->SetRawValue(prefs->ShipAmount2()->Value());
    item->Carrier1()->SetRawValue(prefs->ShipCarrier1()->Value());
    item->Carrier2()->SetRawValue(prefs->ShipCarrier2()->Value());
    item->CarrierCustom()->SetRawValue(prefs->ShipCarrierCust()->Value());
    item->AmountCustom()->SetRawValue(prefs->ShipAmountCust()->Value());
    item->CarrierCustom1()->SetRawValue(prefs->ShipCarrierCust1()->Value());
    item->AmountCustom1()->SetRawValue(prefs->ShipAmountCust1()->Value());
    item->Shipping1()->SetRawValue(prefs->ShipOption1()->Value());
    item->Shipping2()->SetRawValue(prefs->ShipOption2()->Value());
    item->ShippingCustom()->SetRawValue(prefs->ShipOptionCust()->Value());
    item->ShippingCustom1()->SetRawValue(prefs->ShipOptionCust1()->Value());
  }
  // Until here a return leaves the item with the lease; now it passes to the caller.
  lease.take();
  return item;
}

// Supplies an empty item with neither key nor folder, and leaves NextKey alone. Unlike NewItem it
// gives the allocator no path and no storage, and it does not look at the XML node.
DatItemRef CUsrInvList::CreateChild(const pugi::xml_node&) {
  IAllocItem* alloc = ItemFactory();
  if (!alloc) return nullptr;
  qint32 token = 0;
  ItemLease lease(
      alloc->ialloc(false, IAllocItem::kTINVENTORY, IAllocItem::kTLOCKED, QString(), token, QString(), QString()));
  auto item = std::dynamic_pointer_cast<CUsrInvItem>(lease.ref());
  if (!item) return nullptr;
  item->init(this, QString(), nullptr);
  return lease.take();
}

void CUsrInvList::RaiseChildAdded(IDatItem* child) { emit ChildAdded(child); }
void CUsrInvList::RaiseChildToBeDeleted(IDatItem* child) { emit ChildToBeDeleted(child); }
void CUsrInvList::RaiseModified(KyObject* child, bool) {
  // Only changes of items are passed on. The list is also the parent of its own counters and
  // folder field, and their changes raise no signal.
  if (child && child->typeName() == QLatin1String("CUsrInvItem")) emit ChildModified(dynamic_cast<IDatItem*>(child));
}

// ----- folder operations

void CUsrInvList::showMessage(const QString& text) const { warn(text); }

// The name is compared and stored without outer blanks: " Books " and "Books" are the same folder.
// Null when the name is taken, with a message only if showError asks for it.
std::shared_ptr<CUsrInvItemFolder> CUsrInvList::FolderAdd(const QString& NameIn, bool showError) {
  const QString name = NameIn.trimmed();
  if (m_byName.Exists(name)) {
    if (showError) showMessage(QStringLiteral("Folder '%1' already exists.\r\nPlease choose another name.").arg(name));
    return nullptr;
  }
  std::shared_ptr<CUsrInvItemFolder> folder = createFolder(name, false);
  if (!folder) return nullptr;
  // The storage comes before the header: a stop in between leaves an unlisted storage, while the
  // other order would list a folder that the next load drops.
  m_writer->CreateFolder(folder->storageName());
  Save();
  emit FolderAdded(folder.get());
  return folder;
}

// Changes the name only. The number, and with it the key, the storage and the FolderKey of the
// items, stays the same, so no item has to be written.
bool CUsrInvList::FolderRename(const std::shared_ptr<CUsrInvItemFolder>& folder, const QString& newNameIn,
                               bool showError) {
  if (!folder) return false;
  const QString newName = newNameIn.trimmed();
  if (m_byName.Exists(newName)) {
    if (showError)
      showMessage(QStringLiteral("Folder '%1' already exists.\r\nPlease choose another name.").arg(newName));
    return false;
  }
  // finishLoad gives the default folder its fixed name at each load, so another name would not
  // last.
  if (folder->IsDefault()) {
    if (showError) showMessage(QStringLiteral("The default folder '%1' can not be renamed.").arg(folder->Name()));
    return false;
  }
  const QString oldName = folder->Name();
  Dictionary& numbers = m_folders->Dict();
  if (!numbers.Exists(oldName)) {
    if (showError) showMessage(QStringLiteral("Cannot find the folder '%1'.").arg(oldName));
    return false;
  }
  // Both registers kept by name move to the new one; m_byKey needs no change, as the key comes
  // from the number.
  numbers.setItem(newName, QString::number(folder->number()));
  numbers.Remove(oldName);
  folder->setName(newName);
  m_byName.Remove(oldName);
  m_byName.setItem(newName, Variant(std::static_pointer_cast<KyObject>(folder)));
  Save();
  emit FolderRenamed(folder.get(), oldName);
  return true;
}

bool CUsrInvList::folderHoldsItems(const CUsrInvItemFolder& folder) {
  // The writer counts the streams in the storage; the allocator is asked as well because an item
  // can be linked to the folder before it is saved.
  if (m_writer->GetCount(folder.storageName()) > 0) return true;
  IAllocItem* alloc = ItemFactory();
  return alloc && alloc->iquery(m_path, folder.storageName(), false, IAllocItem::kTINVENTORY).Count() > 0;
}

// Removes a folder with its storage. The default folder is refused, and so is one that still holds
// items unless deleteItems is set.
bool CUsrInvList::FolderDelete(const std::shared_ptr<CUsrInvItemFolder>& folder, bool deleteItems) {
  if (!folder || !m_byKey->Exists(folder->key())) return false;
  if (folder->IsDefault()) {
    kyErr(QStringLiteral("CUsrInvList.FolderDelete: the default folder is kept"));
    return false;
  }
  if (!deleteItems && folderHoldsItems(*folder)) {
    kyErr(QStringLiteral("CUsrInvList.FolderDelete: folder '%1' still holds items; it is kept").arg(folder->Name()));
    return false;
  }
  // Sent while the folder is still in the registers, so a receiver can look it up.
  emit FolderDeleted(folder.get());
  m_folders->Dict().Remove(folder->Name());
  m_byKey->Remove(folder->key());
  m_byName.Remove(folder->Name());
  // The storage and the header's entry go in one commit (inside group work too): a
  // stop in between must not leave a folder listed whose storage is gone.
  if (!m_writer->IsOpened()) m_writer->OpenStorage(kInv);
  const std::shared_ptr<CSysStorageOLE> storage = m_writer->storage();
  if (storage) storage->UpdateStart();
  m_writer->RemoveFolder(folder->storageName());
  // Not Save: with a group open that would only note the write, and the header would miss the
  // commit that removes the storage.
  const bool written = writeHeader();
  const bool committed = !storage || storage->UpdateEnd();
  if (!written || !committed)
    kyErr(QStringLiteral("CUsrInvList.FolderDelete: the deletion of folder '%1' was not written whole to '%2'")
              .arg(folder->Name(), m_path));
  return true;
}

// Moves an item to another folder, or to the default folder when none is given. Inside this method
// the parameter hides the helper folderIn.
bool CUsrInvList::FolderInvItemSet(const std::shared_ptr<CUsrInvItem>& invItem,
                                   const std::shared_ptr<CUsrInvItemFolder>& folderIn) {
  if (!invItem) return false;
  // Read before the move, as folder() gives the new one afterwards; the signal needs the old one.
  const std::shared_ptr<CUsrInvItemFolder> old = invItem->folder();
  const std::shared_ptr<CUsrInvItemFolder> target = folderIn ? folderIn : m_defaultFolder;
  if (!target) return false;
  // The move writes the item itself. If it fails, neither header nor signal follows.
  if (!invItem->MoveToFolder(target, -1)) return false;
  Save();
  emit FolderInvItemMoved(invItem.get(), old.get());
  return true;
}

// Collects the items whose ProfileKey equals the given key. A match is locked through its token
// before it joins the list; a refused lock ends the walk, and the matches found so far are
// returned.
std::vector<std::shared_ptr<CUsrInvItem>> CUsrInvList::GetProfileList(const QString& varProfileKey) {
  std::vector<std::shared_ptr<CUsrInvItem>> out;
  IAllocItem* alloc = ItemFactory();
  if (!alloc) return out;
  for (DatItemRef i = GetFirst(IAllocItem::kTNOPRESERVE); i; i = GetNext(IAllocItem::kTNOPRESERVE)) {
    auto item = std::dynamic_pointer_cast<CUsrInvItem>(i);
    if (!item || item->ProfileKey()->text() != varProfileKey) continue;
    if (!alloc->ilockt(item->token(), true)) break;
    out.push_back(item);
  }
  return out;
}

// Groups may nest. With two starts, saves in between write nothing until the second EndGroupWork,
// which then writes the header once.
void CUsrInvList::StartGroupWork() { ++m_groupDepth; }

bool CUsrInvList::EndGroupWork() {
  if (m_groupDepth > 0) --m_groupDepth;
  // True as well when an outer group is still open or nothing asked for a save; false only when a
  // pending header was not written.
  if (m_groupDepth > 0 || !m_savePending) return true;
  m_savePending = false;
  if (!m_data || !m_writer) return false;
  return writeHeader();
}

// ----- the walk over every folder

DatItemRef CUsrInvList::GetFirst(qint32 lLockType) {
  // The names are fixed at the start of the walk. A folder removed or renamed meanwhile is not
  // found under its old name and is passed over. The list keeps one walk position, so a second
  // GetFirst restarts a walk in progress.
  m_walkNames = m_byName.Keys();
  // GetNext steps forward before it reads, so -1 makes it begin with name 0.
  m_walkIndex = -1;
  m_walkFolder.reset();
  return GetNext(lLockType);
}

// Takes the next item of the current folder and, when that has none left, goes on to the following
// folder that yields one. Null marks the end of the whole walk.
DatItemRef CUsrInvList::GetNext(qint32 lLockType) {
  if (m_walkFolder)
    if (DatItemRef item = m_walkFolder->GetNext(lLockType)) return item;
  while (++m_walkIndex < m_walkNames.size()) {
    m_walkFolder = FolderByName(m_walkNames[m_walkIndex]);
    if (!m_walkFolder || m_walkFolder->count() <= 0) continue;
    // A folder can count items and still lend none, if none of them can be read; the loop then
    // moves on.
    if (DatItemRef item = m_walkFolder->GetFirst(lLockType)) return item;
  }
  m_walkFolder.reset();
  return nullptr;
}

// Here fld is a folder's name, not its key or number, and an unknown name gives null. Without it
// the folders are asked in turn and the first match is returned.
DatItemRef CUsrInvList::GetByKey(const QString& key, qint32 lLockType, const QString& fld) {
  if (!fld.isEmpty()) {
    const auto folder = FolderByName(fld);
    return folder ? folder->GetByKey(key, lLockType, QString()) : nullptr;
  }
  for (const QString& name : m_byName.Keys()) {
    const auto folder = FolderByName(name);
    if (DatItemRef item = folder ? folder->GetByKey(key, lLockType, QString()) : nullptr) return item;
  }
  return nullptr;
}

// Adds up the streams in the folders' storages. Items not yet saved have no stream and are not
// counted.
qint32 CUsrInvList::count() {
  qint32 n = 0;
  for (const auto& f : Folders()) n += m_writer->GetCount(f->storageName());
  return n;
}

// ----- progress

void CUsrInvList::ProgressStart(const QString& text, int maximum) {
  // There may be no view; the conversion then runs without one, as ProgressStep and ProgressEnd
  // test for it too.
  m_progress = createProgressView();
  if (!m_progress) return;
  m_progress->init(false);
  m_progress->setText(text);
  m_progress->setMax(static_cast<float>(maximum));
}

void CUsrInvList::ProgressStep(int n) {
  if (m_progress) m_progress->Increase(n);
  // Called with or without a view, so the host gets its turn at each item while a long conversion
  // runs.
  appHost().DoEvents();
}

void CUsrInvList::ProgressEnd() {
  if (m_progress) m_progress->hideWindow();
  m_progress.reset();
}

}  // namespace ky
