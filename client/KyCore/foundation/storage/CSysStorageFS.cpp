/*
 * Carries out the storage operations on plain files below one folder. init settles the root path
 * and hands this object to the shared CSysStorageBase, which reaches folders, files and text
 * through the INT methods. Files and folders pass between the two as FsEntry objects, which hold a
 * path and no open handle, so a read or write opens the file anew. Finalize and ObjectCleanup both
 * drop the shared part and the root entry, while m_path stays until the next init.
 */
#include "foundation/storage/CSysStorageFS.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "foundation/storage/CSysStorageBase.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/Win1252.h"

namespace ky {
namespace {

// A folder or a file of the folder storage: its path.
class FsEntry : public KyObject {
 public:
  explicit FsEntry(QString path) : path(std::move(path)) {}
  QString typeName() const override { return QStringLiteral("FsEntry"); }
  const QString path;
};

// Gives an empty path for a null reference or an object of another class; INTReadData and
// INTWriteData test for that.
QString pathOf(const ObjectRef& o) {
  auto e = std::dynamic_pointer_cast<FsEntry>(o);
  return e ? e->path : QString();
}

}  // namespace

CSysStorageFS::CSysStorageFS(QObject* parent) : QObject(parent) {}

CSysStorageFS::~CSysStorageFS() { ObjectCleanup(); }

void CSysStorageFS::ObjectCleanup() {
  m_base = ObjectDelete(m_base);
  m_root.reset();
}

bool CSysStorageFS::init(const QString& key, const QString& folderPath) {
  ObjectCleanup();
  QDir dir(folderPath);
  if (!dir.exists() && !QDir().mkpath(folderPath)) {
    kyErr(QStringLiteral("CSysStorageFS.init: folder '%1' could not be made").arg(folderPath));
    return false;
  }
  // The path is made absolute so that a later change of the working directory does not move the
  // storage.
  m_path = QDir::cleanPath(dir.absolutePath());
  m_root = std::make_shared<FsEntry>(m_path);
  // m_base is assigned before its init runs, because INTRecurseDirs does nothing while m_base is
  // null.
  m_base = std::make_shared<CSysStorageBase>(this, key, m_path);
  m_base->init();
  return true;
}

void CSysStorageFS::Finalize() {
  if (m_base) m_base->Finalize();
  m_base.reset();
  m_root.reset();
}

bool CSysStorageFS::INTRaiseRefresh() {
  emit refresh();
  return true;
}

bool CSysStorageFS::INTReadData(const ObjectRef& stream, QString* text) {
  text->clear();
  const QString path = pathOf(stream);
  // An entry without a path counts as an empty stream, not as an error.
  if (path.isEmpty()) return true;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    kyErr(QStringLiteral("CSysStorageFS: file '%1' could not be read: %2").arg(path, f.errorString()));
    return false;
  }
  *text = fromWin1252(f.readAll());
  return true;
}

// The write permission is added first because QSaveFile refuses to open over an existing file that
// is not writable. For a new file that step has no effect and its result is ignored.
bool CSysStorageFS::writeFile(const QString& path, const QString& text) {
  // Written beside the old file and renamed over it, so that a crash never leaves half a file.
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    kyErr(QStringLiteral("CSysStorageFS: file '%1' could not be written: %2").arg(path, f.errorString()));
    return false;
  }
  const QByteArray bytes = toWin1252(text);
  // Without a successful commit the temporary file is dropped and the old file keeps its content.
  if (f.write(bytes) != bytes.size() || !f.commit()) {
    kyErr(QStringLiteral("CSysStorageFS: file '%1' could not be written: %2").arg(path, f.errorString()));
    return false;
  }
  return true;
}

bool CSysStorageFS::INTWriteData(const ObjectRef& stream, const QString& text) {
  const QString path = pathOf(stream);
  return !path.isEmpty() && writeFile(path, text);
}

ObjectRef CSysStorageFS::INTWriteDataNew(const QString& key, const QString& text) {
  const QString path = INTFSFullPath(key, nullptr);
  if (!writeFile(path, text)) return nullptr;
  return std::make_shared<FsEntry>(path);
}

QString CSysStorageFS::INTFSFullPath(const QString& key, const ObjectRef&) {
  QString relative = key;
  // With m_path "/data/kb", the key "lists\main" becomes "/data/kb/lists/main".
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return m_path + QLatin1Char('/') + relative;
}

void CSysStorageFS::INTRecurseDirs() {
  if (!m_base || m_path.isEmpty()) return;
  QDirIterator it(m_path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  const QDir root(m_path);
  while (it.hasNext()) {
    const QString dir = it.next();
    // Folders are entered under their path relative to the root: "/data/kb/a/b" becomes "a/b".
    // Hidden folders are included.
    m_base->addFolder(root.relativeFilePath(dir), std::make_shared<FsEntry>(dir));
  }
}

bool CSysStorageFS::INTDeleteStream(const ObjectRef& folder, const QString& name) {
  const QString path = pathOf(folder) + QLatin1Char('/') + name;
  QFileInfo info(path);
  // A missing file, or a folder of that name, gives false without a log entry.
  if (!info.exists() || info.isDir()) return false;
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
  if (!QFile::remove(path)) {
    kyErr(QStringLiteral("CSysStorageFS: file '%1' could not be deleted").arg(path));
    return false;
  }
  return true;
}

ObjectRef CSysStorageFS::INTGetStreamObject(const ObjectRef& folder, const QString& name) {
  const QString path = pathOf(folder) + QLatin1Char('/') + name;
  QFileInfo info(path);
  if (!info.exists() || info.isDir()) return nullptr;
  return std::make_shared<FsEntry>(path);
}

ObjectRef CSysStorageFS::INTMkDir(const ObjectRef& folder, const QString& name) {
  const QString path = pathOf(folder) + QLatin1Char('/') + name;
  // mkpath also succeeds when the folder exists already, so asking twice is harmless.
  if (!QDir().mkpath(path)) {
    kyErr(QStringLiteral("CSysStorageFS: folder '%1' could not be made").arg(path));
    return nullptr;
  }
  return std::make_shared<FsEntry>(path);
}

}  // namespace ky
