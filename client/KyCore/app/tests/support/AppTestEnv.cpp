/*
 * Gives the app tests a controlled environment and direct access to files on disk. Streams are
 * read and written through CSysStorageOLE without the settings classes, so a test can prepare or
 * check a file independently. Stream and storage are each finalized before a helper returns.
 */
#include "AppTestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/host/NetUtilities.h"

namespace ky::test {

void prepareAppTestEnv() {
  // The static initializer runs once, so all tests share this folder, while the proxy settings
  // below are reset on each call.
  static QTemporaryDir* secretHome = [] {
    auto* dir = new QTemporaryDir();  // lives for the whole test program
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir->path()));
    return dir;
  }();
  (void)secretHome;
  qunsetenv("http_proxy");
  qunsetenv("https_proxy");
  setSystemProxyQuery([](QString&, int& port) {
    port = 80;
    return false;
  });
}

QString readDataStream(const QString& path, const QString& storageKey, const QString& stream, bool* found) {
  if (found) *found = false;
  // writeDataStream creates files through the same init, so a missing file is turned away first.
  if (!QFile::exists(path)) return QString();
  auto storage = std::make_shared<CSysStorageOLE>();
  if (!storage->init(storageKey, path)) return QString();
  QString text;
  if (SysStreamRef s = storage->GetStream(stream)) {
    text = s->contents();
    s->Finalize();
    if (found) *found = true;
  }
  storage->Finalize();
  return text;
}

bool writeDataStream(const QString& path, const QString& storageKey, const QString& stream, const QString& text) {
  auto storage = std::make_shared<CSysStorageOLE>();
  if (!storage->init(storageKey, path)) return false;
  bool ok = false;
  if (SysStreamRef s = storage->GetOrCreateStream(stream)) {
    ok = s->setContents(text) && s->WriteContents();
    s->Finalize();
  }
  storage->Finalize();
  return ok;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  // A missing file and an empty one both give an empty array.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putFileBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QStringList filesBelow(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  return out;
}

}  // namespace ky::test
