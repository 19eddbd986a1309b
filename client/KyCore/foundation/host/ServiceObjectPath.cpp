#include "foundation/host/ServiceObjectPath.h"

#include <QFileInfo>
#include <QStringList>

namespace ky {
namespace {

QString parentOf(const QString& path) {
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
  return cut <= 0 ? QStringLiteral("/") : path.left(cut);
}

bool within(const QString& canonical, const QString& base) {
  return canonical == base || canonical.startsWith(base + QLatin1Char('/'));
}

bool refuse(QString* reason, const char* why) {
  if (reason) *reason = QString::fromLatin1(why);
  return false;
}

}  // namespace

bool ServiceObjectPath::checkName(const QString& name, bool allowSubfolders, QString* reason) {
  if (name.isEmpty()) return refuse(reason, "the name is empty");
  if (name.contains(QChar(0))) return refuse(reason, "the name holds NUL");
  if (name.contains(QLatin1Char('\\'))) return refuse(reason, "the name holds a backslash");
  if (name.startsWith(QLatin1Char('/'))) return refuse(reason, "the name is absolute");
  const QStringList parts = name.split(QLatin1Char('/'));
  if (parts.size() > 1 && !allowSubfolders)
    return refuse(reason, "the name names a sub-folder, which this folder does not keep");
  for (const QString& p : parts)
    if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
      return refuse(reason, "the name has an empty, '.' or '..' part");
  return true;
}

bool ServiceObjectPath::staysInside(const QString& folder, const QString& path) {
  const QString base = QFileInfo(folder).canonicalFilePath();
  if (base.isEmpty()) return false;
  QString probe = path;
  // The deepest part of the path that exists decides; what does not exist yet will
  // be made below it.
  while (!QFileInfo::exists(probe) && !QFileInfo(probe).isSymLink()) {
    const QString up = parentOf(probe);
    if (up == probe) return false;
    probe = up;
  }
  const QString canonical = QFileInfo(probe).canonicalFilePath();
  return !canonical.isEmpty() && within(canonical, base);
}

QString ServiceObjectPath::resolve(const QString& folder, const QString& name, bool allowSubfolders,
                                   QString* reason) {
  if (!checkName(name, allowSubfolders, reason)) return QString();
  QString root = folder;
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  if (root.isEmpty()) {
    refuse(reason, "the group has no folder");
    return QString();
  }
  const QString target = root + QLatin1Char('/') + name;
  // A folder that does not exist yet holds no link; once it exists, every link on the
  // way and the file itself must stay inside it. (A dangling link resolves to
  // nothing and is refused.)
  if (QFileInfo::exists(root) && !staysInside(root, target)) {
    refuse(reason, "the name leads out of the folder");
    return QString();
  }
  return target;
}

}  // namespace ky
