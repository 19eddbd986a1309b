/*
 * Keeps small texts as separate streams of one compound file and finds their key numbers by
 * enumeration. Reads, writes and enumeration first go through openOnDemand, then work on the root
 * or on a folder handle from folderStorage. Folder handles stay in m_folders between calls,
 * because each also carries the enumeration position that GetFirst starts and GetNext continues.
 * Changes inside a folder are committed on the folder first and on the root after it, and closing
 * keeps that order.
 */
#include "foundation/storage/CSplitWriter.h"

#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/storage/CompoundStorage.h"
#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

const QString kBatch = QStringLiteral("batch");
const QString kInv = QStringLiteral("inv");

// A cached folder: the sub-storage handle, which also keeps the enumeration position.
class SplitFolder : public KyObject {
 public:
  explicit SplitFolder(CompoundStorage s) : storage(std::move(s)) {}
  QString typeName() const override { return QStringLiteral("SplitFolder"); }
  CompoundStorage storage;
};

// Gives null for a value that holds no SplitFolder. The pointer is borrowed from the cache entry,
// so it must not be used after that entry is removed.
CompoundStorage* storageIn(const Variant& v) {
  auto f = std::dynamic_pointer_cast<SplitFolder>(v.toObject());
  return f ? &f->storage : nullptr;
}

}  // namespace

CSplitWriter::CSplitWriter() : m_kind(kBatch) {}

CSplitWriter::~CSplitWriter() { ObjectCleanup(); }

void CSplitWriter::ObjectCleanup() {
  m_folders.RemoveAll();
  m_uncached.reset();
  if (m_storage) {
    m_storage->Finalize();
    m_storage.reset();
  }
}

// Cuts off four characters whatever they are; the extension is not checked. "12.xml" gives 12,
// "item7.xml" gives its trailing 7 and "items.xml" gives -1. "-5.xml" comes back as -5, which the
// enumeration passes over like -1.
qint64 CSplitWriter::elementKeyNumber(const QString& name) {
  if (name.size() < 4) return -1;
  const QString key = name.left(name.size() - 4);
  if (key.isEmpty()) return -1;
  bool ok = false;
  const qint64 whole = key.trimmed().toLongLong(&ok);
  // A whole number outside 32 bits, such as "3000000000", ends here with -1 and is not tried for
  // trailing digits.
  if (ok) return whole >= INT32_MIN && whole <= INT32_MAX ? whole : -1;
  qsizetype start = key.size();
  while (start > 0 && key[start - 1].isDigit() && key[start - 1].unicode() < 0x80) --start;
  if (start == key.size()) return -1;
  const qint64 trailing = key.mid(start).toLongLong(&ok);
  return ok && trailing <= INT32_MAX ? trailing : -1;
}

bool CSplitWriter::IsOpened() const { return m_storage && m_storage->hasRoot(); }

bool CSplitWriter::IsReadOnly() const { return m_storage && m_storage->isReadOnly(); }

// An open file is accepted whatever kind it was opened under; the argument matters just when the
// file has to be opened here.
bool CSplitWriter::openOnDemand(const QString& kind) {
  if (IsOpened()) return true;
  if (m_path.isEmpty()) return false;
  return OpenStorage(kind) && IsOpened();
}

bool CSplitWriter::commitRoot() {
  if (!IsOpened() || IsReadOnly()) return false;
  if (m_storage->rootStorage().commit()) return true;
  kyErr(QStringLiteral("CSplitWriter: commit of '%1' failed: %2").arg(m_path, m_storage->rootStorage().errorText()));
  return false;
}

// A cached handle is returned whatever cache and open say. The result is owned by m_folders or,
// when not cached, by m_uncached, where the next uncached open replaces it.
CompoundStorage* CSplitWriter::folderStorage(const QString& fld, bool cache, bool open) {
  if (m_folders.Exists(fld)) return storageIn(m_folders.item(fld));
  if (!open || !IsOpened()) return nullptr;
  CompoundStorage sub = m_storage->rootStorage().openStorage(fld);
  if (!sub.isValid()) return nullptr;
  if (!cache) {
    m_uncached = std::make_unique<CompoundStorage>(sub);
    return m_uncached.get();
  }
  m_folders.Add(fld, Variant(std::make_shared<SplitFolder>(sub)));
  return storageIn(m_folders.item(fld));
}

bool CSplitWriter::init(const QString& FileName, const QString& stgType) {
  m_path = FileName;
  m_kind = stgType;
  CloseStorage();
  return true;
}

bool CSplitWriter::OpenStorage(const QString& stgType) {
  if (m_path.isEmpty()) return false;
  // Dropping the reference releases a storage no other writer shares.
  m_storage.reset();
  m_uncached.reset();
  auto storage = std::make_shared<CSysStorageOLE>();
  const bool ok = storage->init(stgType, m_path);
  // Kept even when init fails: IsOpened asks for the root, not for the pointer, so a storage
  // without a root counts as closed and openOnDemand tries again.
  m_storage = storage;
  m_kind = stgType;
  return ok && storage->hasRoot();
}

bool CSplitWriter::OpenStorageReadOnly(const QString& stgType) {
  if (m_path.isEmpty()) return false;
  m_folders.RemoveAll();
  m_storage.reset();
  m_uncached.reset();
  auto storage = std::make_shared<CSysStorageOLE>();
  const bool ok = storage->init(stgType, m_path, CompoundFile::Access::ReadOnly);
  m_storage = storage;
  m_kind = stgType;
  return ok && storage->hasRoot();
}

bool CSplitWriter::CloseStorage() {
  if (!m_path.isEmpty() && m_storage) {
    // A file opened for reading only has nothing to commit.
    const bool open = IsOpened() && !IsReadOnly();
    // Folders are committed while their handles are still cached, and the handles are gone before
    // Finalize. A failed commit is logged but does not change the result.
    if (open) CommitFolders();
    m_folders.RemoveAll();
    m_uncached.reset();
    if (open) commitRoot();
    if (IsOpened()) m_storage->Finalize();
    m_storage.reset();
  }
  m_kind = kBatch;
  return true;
}

void CSplitWriter::Assign(const std::shared_ptr<CSysStorageOLE>& o, const QString& FileName, const QString& stgType) {
  m_uncached.reset();
  m_storage = o;
  m_path = FileName;
  m_kind = stgType;
}

bool CSplitWriter::DoWrite(const QString& file, const QString& content, const QString& fld) {
  if (!openOnDemand(m_kind)) {
    kyErr(QStringLiteral("CSplitWriter.DoWrite: '%1' is not open; stream '%2' is not written").arg(m_path, file));
    return false;
  }
  if (!fld.isEmpty()) {
    CompoundStorage* folder = folderStorage(fld, true, true);
    if (!folder) {
      kyErr(QStringLiteral("CSplitWriter.DoWrite: '%1' has no folder '%2'").arg(m_path, fld));
      return false;
    }
    // The record is built first: a text too long for it leaves the old item as it is.
    QByteArray record;
    if (!CSysStorageOLE::buildRecord(fld + QLatin1Char('/') + file, content, &record)) return false;
    CompoundStream stream = folder->createStream(file, true);
    if (!stream.isValid()) {
      kyErr(QStringLiteral("CSplitWriter.DoWrite: stream '%1/%2' could not be made: %3")
                .arg(fld, file, folder->errorText()));
      return false;
    }
    if (!CSysStorageOLE::putRecord(stream, record)) return false;
    if (!folder->commit()) {
      kyErr(QStringLiteral("CSplitWriter.DoWrite: commit of '%1' failed: %2").arg(m_path, folder->errorText()));
      return false;
    }
    return commitRoot();
  }
  // Root items go through a stream object of the storage, whose write asks for the commit itself,
  // so commitRoot is not called here.
  SysStreamRef stream = m_storage->GetOrCreateStream(file);
  if (!stream) return false;
  const bool ok = stream->setContents(content) && stream->WriteContents();
  // Reached after a failed write too, so the stream object is finalized on both paths.
  stream->Finalize();
  return ok;
}

QString CSplitWriter::DoRead(const QString& file, const QString& fld) {
  if (!openOnDemand(fld.isEmpty() ? kBatch : kInv)) return {};
  if (!fld.isEmpty()) {
    CompoundStorage* folder = folderStorage(fld, false, true);
    if (!folder) return {};
    CompoundStream stream = folder->openStream(file);
    // The folder was needed just to open the stream. If it was not cached, the pointer in folder
    // is dangling from here on.
    m_uncached.reset();
    QString text;
    if (!stream.isValid() || !CSysStorageOLE::readRecord(stream, &text)) return {};
    return text;
  }
  SysStreamRef stream = m_storage->GetStream(file);
  if (!stream) return {};
  QString text;
  if (stream->ReadContents()) text = stream->contents();
  stream->Finalize();
  return text;
}

bool CSplitWriter::ExistFolder(const QString& fld) {
  if (!openOnDemand(kInv)) return false;
  return folderStorage(fld, true, true) != nullptr;
}

bool CSplitWriter::CreateFolder(const QString& fld) {
  if (!openOnDemand(kInv)) return false;
  if (ExistFolder(fld)) return true;
  CompoundStorage sub = m_storage->rootStorage().createStorage(fld, true);
  if (!sub.isValid()) {
    kyErr(QStringLiteral("CSplitWriter.CreateFolder: folder '%1' could not be made in '%2': %3")
              .arg(fld, m_path, m_storage->rootStorage().errorText()));
    return false;
  }
  m_folders.setItem(fld, Variant(std::make_shared<SplitFolder>(sub)));
  return sub.commit() && commitRoot();
}

bool CSplitWriter::RemoveFolder(const QString& fld) {
  if (!openOnDemand(kInv)) return false;
  // The cached handle goes first, so later calls do not find one for a folder that is gone.
  m_folders.Remove(fld);
  if (!m_storage->rootStorage().destroyElement(fld))
    kyErr(QStringLiteral("CSplitWriter.RemoveFolder: folder '%1' could not be removed from '%2': %3")
              .arg(fld, m_path, m_storage->rootStorage().errorText()));
  // Runs after a failed removal as well; the false below therefore tells the caller nothing about
  // success.
  m_storage->commitChanges();
  return false;
}

bool CSplitWriter::RemoveStream(const QString& streamName, const QString& fld) {
  if (!IsOpened() && (m_path.isEmpty() || !openOnDemand(m_kind))) return false;
  if (!fld.isEmpty()) {
    CompoundStorage* folder = folderStorage(fld, true, true);
    if (!folder || !folder->destroyElement(streamName)) return false;
    return folder->commit() && commitRoot();
  }
  // Committed as a root write is, so that a removal that reports success is durable.
  return m_storage->rootStorage().destroyElement(streamName) && m_storage->commitChanges();
}

bool CSplitWriter::RenameStream(const QString& streamSource, const QString& streamTarget, const QString& fld) {
  if (!IsOpened()) return false;
  if (!fld.isEmpty()) {
    CompoundStorage* folder = folderStorage(fld, true, true);
    if (!folder || !folder->renameElement(streamSource, streamTarget)) return false;
    return folder->commit() && commitRoot();
  }
  return m_storage->rootStorage().renameElement(streamSource, streamTarget) && m_storage->commitChanges();
}

bool CSplitWriter::CreateStorageFile(const QString& Name) {
  // A local storage leaves the file and handles held by this object as they are. The result is
  // taken before Finalize, while the root can still be asked for.
  CSysStorageOLE storage;
  const bool ok = storage.init(kBatch, Name) && storage.hasRoot();
  storage.Finalize();
  return ok;
}

// With next false the enumeration starts over, then moves on until a name yields a number of 0 or
// more: "items.xml" followed by "3.xml" gives "3". A name shorter than four characters ends the
// walk just as the end of the directory does.
QString CSplitWriter::walk(CompoundStorage& storage, bool next) {
  for (;;) {
    CompoundEntryKind kind = CompoundEntryKind::None;
    const QString name = storage.enumDirectory(next, &kind);
    next = true;
    if (kind == CompoundEntryKind::None) return {};
    if (name.size() < 4) return {};
    const qint64 n = elementKeyNumber(name);
    if (n >= 0) return QString::number(n);
  }
}

QString CSplitWriter::GetFirst(const QString& fld) {
  if (!openOnDemand(fld.isEmpty() ? kBatch : kInv)) return {};
  // The kind the file was opened under decides between root and folder, not whether fld is empty.
  // The folder is cached so that GetNext finds its position again.
  CompoundStorage* storage = m_kind == kInv ? folderStorage(fld, true, true) : &m_storage->rootStorage();
  return storage ? walk(*storage, false) : QString();
}

QString CSplitWriter::GetNext(const QString& fld) {
  if (!openOnDemand(fld.isEmpty() ? kBatch : kInv)) return {};
  // A folder that is not cached has no position to continue, so it is not opened and the result is
  // the empty text.
  CompoundStorage* storage = m_kind == kInv ? folderStorage(fld, false, false) : &m_storage->rootStorage();
  return storage ? walk(*storage, true) : QString();
}

// Uses the same enumeration position as GetFirst and GetNext, so a count made in the middle of a
// walk moves it; the walk must then start again with GetFirst.
int CSplitWriter::GetCount(const QString& fld) {
  if (!openOnDemand(fld.isEmpty() ? kBatch : kInv)) return 0;
  CompoundStorage* storage = m_kind == kInv ? folderStorage(fld, true, true) : &m_storage->rootStorage();
  if (!storage) return 0;
  int count = 0;
  for (bool next = false;; next = true) {
    CompoundEntryKind kind = CompoundEntryKind::None;
    const QString name = storage->enumDirectory(next, &kind);
    if (kind == CompoundEntryKind::None) break;
    // Elements of a folder count without a look at their names. At the root "items.xml", "1.xml"
    // and "2.xml" count as 2.
    if (!fld.isEmpty()) {
      ++count;
      continue;
    }
    if (name.size() < 4) return 0;
    if (elementKeyNumber(name) >= 0) ++count;
  }
  return count;
}

// The handle stays cached afterwards. For a folder that is not cached just the root is committed.
// On a file opened for reading only the result is false, because commitRoot refuses.
bool CSplitWriter::FreeFolder(const QString& fld) {
  bool ok = true;
  if (m_folders.Exists(fld))
    if (CompoundStorage* s = storageIn(m_folders.item(fld)); s && !s->commit()) {
      kyErr(QStringLiteral("CSplitWriter.FreeFolder: commit of folder '%1' of '%2' failed: %3")
                .arg(fld, m_path, s->errorText()));
      ok = false;
    }
  if (IsOpened() && !commitRoot()) ok = false;
  return ok;
}

// Leaves the root uncommitted; CloseStorage commits it next. Emptying the cache also drops the
// folders' enumeration positions, so GetNext gives the empty text until a folder is cached again.
bool CSplitWriter::CommitFolders() {
  bool ok = true;
  for (const auto& entry : m_folders)
    if (CompoundStorage* s = storageIn(entry.second); s && !s->commit()) {
      kyErr(QStringLiteral("CSplitWriter.CommitFolders: commit of folder '%1' of '%2' failed: %3")
                .arg(entry.first, m_path, s->errorText()));
      ok = false;
    }
  m_folders.RemoveAll();
  return ok;
}

}  // namespace ky
