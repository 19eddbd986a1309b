/*
 * Maps stream keys to open streams and caches the folder objects above them, while the back end
 * does the storage work. findStream keeps one shared CSysStorageBaseStream per key in m_streams
 * and gives each caller a view of its own on it; when the last view leaves, forgetStream removes
 * the entry. Writes end in refresh, which commits at once or leaves the commit to UpdateEnd.
 */
#include "foundation/storage/CSysStorageBase.h"

#include "foundation/storage/CSysStorageBaseStream.h"
#include "foundation/storage/CSysStreamBinary.h"
#include "foundation/base/DebugSink.h"
#include "foundation/storage/ISysStorageINT.h"

namespace ky {

CSysStorageBase::CSysStorageBase(ISysStorageINT* backend, const QString& key, const QString& path)
    : m_backend(backend), m_key(key), m_path(path) {}

CSysStorageBase::~CSysStorageBase() { Finalize(); }

void CSysStorageBase::init() {
  if (m_backend) m_backend->INTRecurseDirs();
}

// "a\b/c" gives "a/b" and "c"; "c" alone gives "" and "c". The outputs must not be the string
// passed as key, because the folder path is written before the name is cut from it.
void CSysStorageBase::splitKey(const QString& key, QString* folderPath, QString* name) {
  const qsizetype cut = std::max(key.lastIndexOf(QLatin1Char('/')), key.lastIndexOf(QLatin1Char('\\')));
  if (cut < 0) {
    folderPath->clear();
    *name = key;
    return;
  }
  *folderPath = key.left(cut);
  folderPath->replace(QLatin1Char('\\'), QLatin1Char('/'));
  *name = key.mid(cut + 1);
}

void CSysStorageBase::addFolder(const QString& folderPath, const ObjectRef& folder) {
  if (!m_folders.Exists(folderPath)) m_folders.Add(folderPath, Variant(folder));
}

// Recurses to the parent first: for "a/b/c" with just "a" cached it makes "b" in "a", then "c" in
// "a/b". A failed step adds nothing, and callers notice by the missing cache entry.
void CSysStorageBase::ensureFolder(const QString& folderPath, bool create) {
  if (m_folders.Exists(folderPath) || !create || !m_backend) return;
  QString parentPath, name;
  splitKey(folderPath, &parentPath, &name);
  ObjectRef parent;
  if (!parentPath.isEmpty()) {
    ensureFolder(parentPath, create);
    if (!m_folders.Exists(parentPath)) return;
    parent = folder(parentPath);
  } else {
    parent = m_backend->INTRootDir();
  }
  if (!parent) return;
  ObjectRef made = m_backend->INTMkDir(parent, name);
  if (made) m_folders.Add(folderPath, Variant(made));
}

ObjectRef CSysStorageBase::folderForDelete(const QString& folderPath) {
  if (!m_folders.Exists(folderPath) && m_backend) m_backend->INTRecurseDirs();
  return folder(folderPath);
}

SysStreamRef CSysStorageBase::newView(const std::shared_ptr<CSysStorageBaseStream>& stream) {
  auto view = std::make_shared<CSysStreamBinary>();
  view->INTInit(stream);
  return view;
}

SysStreamRef CSysStorageBase::findStream(const QString& key, int kind, Find mode) {
  if (kind != ISysStream::Binary) {
    kyErr(QStringLiteral("CSysStorageBase: stream '%1' cannot be opened as kind %2, only as a text stream (0)")
              .arg(key)
              .arg(kind));
    return nullptr;
  }
  if (!m_backend) {
    kyErr(QStringLiteral("CSysStorageBase: storage '%1' is closed; stream '%2' is not available").arg(m_key, key));
    return nullptr;
  }
  // An open key is answered without asking the back end, so Get also finds a stream that was
  // created but not yet written.
  if (m_streams.Exists(key)) {
    if (mode == Find::Create) return nullptr;
    return newView(m_streams.item(key).objectAs<CSysStorageBaseStream>());
  }

  QString folderPath, name;
  splitKey(key, &folderPath, &name);
  if (!folderPath.isEmpty()) ensureFolder(folderPath, mode != Find::Get);
  const ObjectRef folderObject = folderPath.isEmpty() ? m_backend->INTRootDir() : folder(folderPath);
  ObjectRef streamObject = folderObject ? m_backend->INTGetStreamObject(folderObject, name) : nullptr;

  if (mode == Find::Get && !streamObject) return nullptr;
  if (mode == Find::Create && streamObject) return nullptr;

  // For a new stream streamObject is null; the back end's stream is made by the first
  // WriteContents.
  auto shared = std::make_shared<CSysStorageBaseStream>(this, key, streamObject);
  m_streams.Add(key, Variant(shared));
  return newView(shared);
}

bool CSysStorageBase::DeleteStream(const QString& key) {
  if (!m_backend) return false;
  QString folderPath, name;
  splitKey(key, &folderPath, &name);
  ObjectRef folderObject = folderPath.isEmpty() ? m_backend->INTRootDir() : folderForDelete(folderPath);
  bool deleted = false;
  if (folderObject) deleted = m_backend->INTDeleteStream(folderObject, name);
  // The entry goes before the views are told, so a call back into forgetStream finds nothing to
  // remove; shared keeps the object alive meanwhile.
  if (m_streams.Exists(key)) {
    auto shared = m_streams.item(key).objectAs<CSysStorageBaseStream>();
    m_streams.Remove(key);
    if (shared) {
      shared->detachAll();
      ObjectDelete(shared);
    }
  }
  // Does not go through refresh(), so m_inUpdate does not hold it back.
  const bool committed = m_backend->INTRaiseRefresh();
  return deleted && committed;
}

// Inside an update, true means the commit was noted, not done; UpdateEnd gives its result.
bool CSysStorageBase::refresh() {
  if (m_inUpdate) {
    m_refreshPending = true;
    return true;
  }
  return m_backend ? m_backend->INTRaiseRefresh() : false;
}

// Brackets do not nest: a second start clears the pending mark, and the first UpdateEnd ends the
// bracket.
void CSysStorageBase::UpdateStart() {
  m_inUpdate = true;
  m_refreshPending = false;
}

bool CSysStorageBase::UpdateEnd() {
  m_inUpdate = false;
  if (!m_refreshPending) return true;
  m_refreshPending = false;
  return m_backend ? m_backend->INTRaiseRefresh() : false;
}

void CSysStorageBase::forgetStream(const CSysStorageBaseStream* stream) {
  if (!stream || !m_streams.Exists(stream->key())) return;
  // The key may belong to a newer stream by now, which an older object must not remove.
  if (m_streams.item(stream->key()).toObject().get() != stream) return;
  // Keep the stream alive while the dictionary lets go of it: its caller is inside it.
  ObjectRef keep = m_streams.item(stream->key()).toObject();
  m_streams.Remove(stream->key());
  ObjectDelete(keep);
}

// The back end pointer is cleared first, so calls made during the teardown find the storage
// closed. Calling it again is harmless, as the destructor does.
void CSysStorageBase::Finalize() {
  m_backend = nullptr;
  for (const auto& entry : m_streams) ObjectDelete(entry.second.toObject());
  m_streams.RemoveAll();
  m_folders.RemoveAll();
}

}  // namespace ky
