/*
 * Creates one temporary folder on the first call and points XDG_DATA_HOME and KYPRO_ROOT into it,
 * so testRoot() must run before anything reads them.
 */
#include "StartupTestSupport.h"

#include <QDir>
#include <QFile>

namespace ky::test {

QString testRoot() {
  static QTemporaryDir* dir = [] {
    auto* d = new QTemporaryDir();  // lives for the whole test program
    QDir().mkpath(d->path() + QStringLiteral("/root"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(d->path() + QStringLiteral("/data")));
    qputenv("KYPRO_ROOT", QFile::encodeName(d->path() + QStringLiteral("/root")));
    return d;
  }();
  return dir->path() + QStringLiteral("/root");
}

}  // namespace ky::test
