/*
 * Keeps streams as records inside a compound file, on disk or in memory. init or initMemory opens
 * the file, takes its root storage and then starts the shared CSysStorageBase, which calls back
 * through the INT methods. Folders and streams travel between the two as OleFolder and OleStream
 * objects wrapping the engine's handles. Text passes through buildRecord and putRecord on its way
 * in and through readRecord on its way out, and INTRaiseRefresh commits before it announces a
 * change. On release the shared part goes first, then the root handle, then the file.
 */
#include "foundation/storage/CSysStorageOLE.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/storage/CSysStorageBase.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/storage/SysStreamRecord.h"

namespace ky {
namespace {

// The engine's handles as the shared part keeps them.
class OleFolder : public KyObject {
 public:
  explicit OleFolder(CompoundStorage s) : storage(std::move(s)) {}
  QString typeName() const override { return QStringLiteral("OleFolder"); }
  CompoundStorage storage;
};

class OleStream : public KyObject {
 public:
  explicit OleStream(CompoundStream s) : stream(std::move(s)) {}
  QString typeName() const override { return QStringLiteral("OleStream"); }
  CompoundStream stream;
};

// The pointer leads into the object behind the reference, so it is good just as long as something
// keeps that object alive. A null reference or an object of another class gives null.
const CompoundStorage* storageOf(const ObjectRef& o) {
  auto f = dynamic_cast<const OleFolder*>(o.get());
  return f ? &f->storage : nullptr;
}

const CompoundStream* streamOf(const ObjectRef& o) {
  auto s = dynamic_cast<const OleStream*>(o.get());
  return s ? &s->stream : nullptr;
}

// Sub-storages deeper than this are not entered into the folder cache.
constexpr int kMaxFolderDepth = 32;

}  // namespace

CSysStorageOLE::CSysStorageOLE(QObject* parent) : QObject(parent) {}

CSysStorageOLE::~CSysStorageOLE() { ObjectCleanup(); }

void CSysStorageOLE::ObjectCleanup() {
  m_base = ObjectDelete(m_base);
  // Changes made since the last commit (a removal or rename at the root, writes of an
  // unfinished update) are kept, as they would be in a file changed in place.
  closeFile(true);
}

// Lets go of the root handle before the file it belongs to. Does nothing more when no file is
// open, so Finalize followed by the destructor closes the file once.
void CSysStorageOLE::closeFile(bool commit) {
  m_root = CompoundStorage();
  if (!m_file) return;
  // A file opened read-only is never written, not even what its opening mended.
  if (m_file->isReadOnly()) commit = false;
  // A failed commit is logged but not reported to the caller; the file object is released either
  // way.
  if (m_file->isOpen() &&
      !m_file->close(commit ? CompoundFile::CloseMode::Commit : CompoundFile::CloseMode::Discard))
    kyErr(QStringLiteral("CSysStorageOLE: committing '%1' on closing failed: %2")
              .arg(m_file->path(), m_file->errorText()));
  m_file.reset();
}

QString CSysStorageOLE::path() const { return m_base ? m_base->path() : QString(); }

// Empty for a file on disk, as well as when no file is open.
QByteArray CSysStorageOLE::memoryImage() const { return m_file && m_memory ? m_file->image() : QByteArray(); }

QString CSysStorageOLE::asideName(const QString& path) {
  QString candidate = path + QStringLiteral(".damaged");
  // Counting starts at 2 because the first candidate has no number: if "kb.dat.damaged" exists,
  // "kb.dat.damaged2" is tried next, then "kb.dat.damaged3".
  for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = path + QStringLiteral(".damaged%1").arg(n);
  return candidate;
}

// Callers set m_root beforehand, since INTRootDir and INTRecurseDirs give nothing while it is
// invalid. The result is true even without a root, so a true result from init does not prove that
// a file is open; hasRoot tells that.
bool CSysStorageOLE::startBase(const QString& key, const QString& path) {
  m_base = std::make_shared<CSysStorageBase>(this, key, path);
  m_base->init();
  return true;
}

bool CSysStorageOLE::initMemory(const QString& key) {
  // As in init, an earlier file is committed and released before the new one takes its place.
  m_base = ObjectDelete(m_base);
  closeFile(true);
  m_memory = true;
  m_file = std::make_unique<CompoundFile>();
  if (!m_file->createInMemory()) {
    kyErr(QStringLiteral("CSysStorageOLE.init: a memory storage could not be made: %1").arg(m_file->errorText()));
    m_file.reset();
    return false;
  }
  m_root = m_file->root();
  return startBase(key, QString());
}

// On failure m_file is null again and m_root stays invalid, so the storage is left without a file.
bool CSysStorageOLE::createFile(const QString& path) {
  m_file = std::make_unique<CompoundFile>();
  if (!m_file->create(path)) {
    kyErr(QStringLiteral("CSysStorageOLE.init: file '%1' could not be created: %2").arg(path, m_file->errorText()));
    m_file.reset();
    return false;
  }
  m_root = m_file->root();
  return true;
}

bool CSysStorageOLE::init(const QString& key, const QString& path, CompoundFile::Access access) {
  // An earlier file of this object is committed and let go first.
  m_base = ObjectDelete(m_base);
  closeFile(true);
  m_memory = false;

  if (access == CompoundFile::Access::ReadOnly) {
    m_file = std::make_unique<CompoundFile>();
    if (m_file->open(path, CompoundFile::Access::ReadOnly)) {
      m_root = m_file->root();
      return startBase(key, path);
    }
    // The error is read before m_file is reset, because it lives in that object. A missing file is
    // an expected case here and is not logged.
    const bool missing = m_file->error() == CompoundError::NotFound;
    if (!missing)
      kyErr(QStringLiteral("CSysStorageOLE.init: file '%1' could not be opened: %2").arg(path, m_file->errorText()));
    m_file.reset();
    return !missing && startBase(key, path);
  }

  // The existence test comes before the open, so that a missing file is created at once and does
  // not reach the question about a damaged file.
  if (!QFileInfo::exists(path)) return createFile(path) && startBase(key, path);

  // A write-protected file gets its write permission back on disk before it is opened for writing;
  // the protection is not restored afterwards.
  if (!(QFile::permissions(path) & QFileDevice::WriteOwner)) {
    kyLog(QStringLiteral("File '") + path + QStringLiteral("' was read-only !!!!!"));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
  }
  m_file = std::make_unique<CompoundFile>();
  if (m_file->open(path)) {
    m_root = m_file->root();
    return startBase(key, path);
  }

  kyErr(QStringLiteral("CSysStorageOLE.init: file '%1' could not be opened: %2").arg(path, m_file->errorText()));
  // The file object is released before the file is renamed below. With the keys "batch" and "inv"
  // this leaves the storage running without a root, and the user is not asked.
  m_file.reset();
  if (key == QLatin1String("batch") || key == QLatin1String("inv")) return startBase(key, path);

  // The damaged file is kept under another name in its folder, never deleted.
  const QString aside = asideName(path);
  // The new name is worked out before the question is put, so that the user sees the same name the
  // rename uses.
  const QString question = QStringLiteral("There was an error opening the '") + path + QStringLiteral("' file.") +
                           QLatin1Char('\r') + QStringLiteral("Do you want to continue ?") + QLatin1Char('\r') +
                           QStringLiteral("(The file will be moved to '") + aside +
                           QStringLiteral("' and a new one will be created instead.)");
  if (appHost().MsgBox(question, IAppHost::Buttons::YesNo, IAppHost::Icon::Critical) == IAppHost::Answer::Yes) {
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    // QFile::rename does not overwrite an existing target. When it fails, init stops here, because
    // createFile on the same path would otherwise meet the file that was to be kept.
    if (!QFile::rename(path, aside)) {
      kyErr(QStringLiteral("CSysStorageOLE.init: file '%1' could not be moved to '%2'; it is left as it is")
                .arg(path, aside));
      return false;
    }
    kyLog(QStringLiteral("CSysStorageOLE.init: damaged file '%1' moved to '%2'").arg(path, aside));
    if (!createFile(path)) return false;
  } else {
    // Should QuitProgram return, control goes on to startBase with no root, and nothing is created
    // at the path.
    appHost().QuitProgram(QStringLiteral("Fatal error."));
  }
  return startBase(key, path);
}

bool CSysStorageOLE::commitChanges() { return m_base && m_base->refresh(); }

void CSysStorageOLE::Finalize() {
  // The shared part is finalized while the file is still open; after that the file is committed
  // and closed.
  if (m_base) m_base->Finalize();
  m_base.reset();
  closeFile(true);
}

bool CSysStorageOLE::INTRaiseRefresh() {
  // Without a root there is nothing to commit, so the result is false and no signal goes out.
  if (!m_root.isValid()) return false;
  if (!m_root.commit()) {
    kyErr(QStringLiteral("CSysStorageOLE: commit of '%1' failed: %2").arg(path(), m_root.errorText()));
    return false;
  }
  // Emitted after the commit succeeded, so handlers are not told of changes that failed to commit.
  emit refresh();
  return true;
}

bool CSysStorageOLE::buildRecord(const QString& name, const QString& text, QByteArray* record) {
  QString error;
  if (SysStreamRecord::build(text, record, &error)) return true;
  kyErr(QStringLiteral("Stream '%1' is not written: %2").arg(name, error));
  return false;
}

bool CSysStorageOLE::putRecord(const CompoundStream& stream, const QByteArray& record) {
  if (stream.writeAll(record)) return true;
  kyErr(QStringLiteral("Stream '%1' could not be written: %2").arg(stream.name(), stream.errorText()));
  return false;
}

// The record is complete before the stream is touched: a text that build refuses leaves the old
// record in place.
bool CSysStorageOLE::writeRecord(const CompoundStream& stream, const QString& text) {
  QByteArray record;
  return buildRecord(stream.name(), text, &record) && putRecord(stream, record);
}

bool CSysStorageOLE::readRecord(const CompoundStream& stream, QString* text) {
  text->clear();
  const QByteArray bytes = stream.readAll();
  // The error state is tested rather than the byte count, since an empty array alone does not tell
  // a failed read from an empty stream. Bytes that were read but form no record are a separate
  // failure with its own message.
  if (stream.error() != CompoundError::None) {
    kyErr(QStringLiteral("Stream '%1' could not be read: %2").arg(stream.name(), stream.errorText()));
    return false;
  }
  if (!SysStreamRecord::read(bytes, text)) {
    kyErr(QStringLiteral("Stream '%1' holds no text record").arg(stream.name()));
    return false;
  }
  return true;
}

bool CSysStorageOLE::INTReadData(const ObjectRef& stream, QString* text) {
  text->clear();
  const CompoundStream* s = streamOf(stream);
  // No stream object means that nothing was written yet: the text is empty and the read counts as
  // successful. INTWriteData, in contrast, fails without one.
  if (!s) return true;
  return readRecord(*s, text);
}

bool CSysStorageOLE::INTWriteData(const ObjectRef& stream, const QString& text) {
  const CompoundStream* s = streamOf(stream);
  return s && writeRecord(*s, text);
}

ObjectRef CSysStorageOLE::INTWriteDataNew(const QString& key, const QString& text) {
  // An over-long text is refused before an empty element is left behind.
  QByteArray record;
  if (!buildRecord(key, text, &record)) return nullptr;
  // The null argument makes INTOLEStream create the element. The returned reference also keeps
  // alive the handle that s points to.
  ObjectRef stream = INTOLEStream(key, nullptr);
  const CompoundStream* s = streamOf(stream);
  return s && putRecord(*s, record) ? stream : nullptr;
}

// Hands back a given stream unchanged; otherwise creates one in the sub-storage named by the key's
// folder path, or in the root when that path is empty. Sub-storages are not created here: the
// folder must already be in the shared part's cache, or the result is null.
ObjectRef CSysStorageOLE::INTOLEStream(const QString& key, const ObjectRef& stream) {
  kyLog(QStringLiteral("CSysStorageOLE.INTOLEStream"));
  if (stream) return stream;
  QString folderPath, name;
  CSysStorageBase::splitKey(key, &folderPath, &name);
  kyLog(QStringLiteral("CSysStorageOLE.INTOLEStream 2"));
  CompoundStorage parent = m_root;
  if (!folderPath.isEmpty()) {
    const CompoundStorage* cached = m_base ? storageOf(m_base->folder(folderPath)) : nullptr;
    if (!cached) {
      kyErr(QStringLiteral("CSysStorageOLE: stream '%1' cannot be made: '%2' holds no sub-storage '%3'")
                .arg(key, path(), folderPath));
      return nullptr;
    }
    // The handle is copied out of the cache, so the pointer into the cached object is not needed
    // past this point.
    parent = *cached;
  }
  kyLog(QStringLiteral("CSysStorageOLE.INTOLEStream 3"));
  CompoundStream created = parent.createStream(name);
  if (!created.isValid()) {
    kyErr(QStringLiteral("CSysStorageOLE: stream '%1' could not be made in '%2': %3")
              .arg(key, path(), parent.errorText()));
    return nullptr;
  }
  kyLog(QStringLiteral("CSysStorageOLE.INTOLEStream 4"));
  return std::make_shared<OleStream>(created);
}

// Enters the sub-storages of one level into the folder cache and descends into each. Paths are
// joined with "/": "b" found inside "a" becomes "a/b". The root is depth 0, so the call at depth
// 31 still enters paths of 32 names, and the call at depth 32 returns at once.
void CSysStorageOLE::recurse(const CompoundStorage& storage, const QString& folderPath, int depth) {
  if (depth >= kMaxFolderDepth) return;
  const QList<CompoundEntry> entries = storage.entries();
  if (storage.error() != CompoundError::None) return;
  for (const CompoundEntry& e : entries) {
    if (e.kind != CompoundEntryKind::Storage) continue;
    const QString path = folderPath.isEmpty() ? e.name : folderPath + QLatin1Char('/') + e.name;
    // A folder already in the cache keeps its handle, so a repeated walk opens just the new ones
    // but still descends into all it finds.
    if (!m_base->hasFolder(path)) {
      CompoundStorage sub = storage.openStorage(e.name);
      if (!sub.isValid()) return;
      m_base->addFolder(path, std::make_shared<OleFolder>(sub));
    }
    // The handle is fetched back from the cache so that old and new folders are treated alike. The
    // cache must keep the entry during the descent, as sub is a plain pointer into it.
    const CompoundStorage* sub = storageOf(m_base->folder(path));
    if (sub) recurse(*sub, path, depth + 1);
  }
}

void CSysStorageOLE::INTRecurseDirs() {
  if (m_base && m_root.isValid()) recurse(m_root, QString(), 0);
}

ObjectRef CSysStorageOLE::INTRootDir() {
  if (!m_root.isValid()) return nullptr;
  // Each call makes a new wrapper around a copy of the root handle, so two results are not the
  // same object.
  return std::make_shared<OleFolder>(m_root);
}

bool CSysStorageOLE::INTDeleteStream(const ObjectRef& folder, const QString& name) {
  const CompoundStorage* s = storageOf(folder);
  if (!s) return false;
  if (!s->destroyElement(name)) {
    kyErr(QStringLiteral("CSysStorageOLE: stream '%1' could not be deleted from '%2': %3")
              .arg(name, path(), s->errorText()));
    return false;
  }
  return true;
}

ObjectRef CSysStorageOLE::INTGetStreamObject(const ObjectRef& folder, const QString& name) {
  const CompoundStorage* s = storageOf(folder);
  if (!s) return nullptr;
  // The kind is tested first, so a missing name or a sub-storage of that name gives null quietly
  // and no open is tried.
  if (s->elementKind(name) != CompoundEntryKind::Stream) return nullptr;
  CompoundStream stream = s->openStream(name);
  if (!stream.isValid()) return nullptr;
  return std::make_shared<OleStream>(stream);
}

}  // namespace ky
