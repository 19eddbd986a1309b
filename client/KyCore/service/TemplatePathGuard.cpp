#include "service/TemplatePathGuard.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

bool refuse(const QString& name, const char* what, const char* reason) {
  kyErr(QStringLiteral("Refused the %1 name '%2': %3").arg(QLatin1String(what), name, QLatin1String(reason)));
  return false;
}

// The deepest existing folder on the way to path, canonical.
QString deepestExisting(QString path) {
  while (!path.isEmpty()) {
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    const QString up = info.path();
    if (up == path) break;
    path = up;
  }
  return QString();
}

}  // namespace

QString TemplatePathGuard::resolve(const QString& folder, const QString& name, bool allowSubfolders, const char* what) {
  QString relative = name;
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (relative.endsWith(QLatin1Char('/'))) relative.chop(1);
  if (relative.isEmpty()) {
    refuse(name, what, "empty");
    return QString();
  }
  if (relative.contains(QChar(0)) || relative.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(relative)) {
    refuse(name, what, "not a relative name");
    return QString();
  }
  const QStringList parts = relative.split(QLatin1Char('/'));
  if (!allowSubfolders && parts.size() > 1) {
    refuse(name, what, "names a sub-folder");
    return QString();
  }
  for (const QString& part : parts)
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
      refuse(name, what, "an empty, \".\" or \"..\" part");
      return QString();
    }
  const QString path = QDir(folder).filePath(relative);
  const QString base = QFileInfo(folder).exists() ? QFileInfo(folder).canonicalFilePath() : QDir::cleanPath(folder);
  const QString reached = deepestExisting(path);
  if (!reached.isEmpty() && QFileInfo(folder).exists() && reached != base &&
      !reached.startsWith(base + QLatin1Char('/'))) {
    refuse(name, what, "leads out of its folder");
    return QString();
  }
  return path;
}

}  // namespace ky
