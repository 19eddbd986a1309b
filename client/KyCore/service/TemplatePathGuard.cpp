/*
 * Normalises a name's separators, leaves the checking to ServiceObjectPath and logs a refusal with
 * its reason.
 */
#include "service/TemplatePathGuard.h"

#include "foundation/base/DebugSink.h"
#include "foundation/host/ServiceObjectPath.h"

namespace ky {

QString TemplatePathGuard::resolve(const QString& folder, const QString& name, bool allowSubfolders, const char* what) {
  QString relative = name;
  // Backslashes are turned first so the loop below also strips a trailing one: "a\b\" becomes
  // "a/b".
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (relative.endsWith(QLatin1Char('/'))) relative.chop(1);
  QString reason;
  const QString path = ServiceObjectPath::resolve(folder, relative, allowSubfolders, &reason);
  if (path.isEmpty())
    kyErr(QStringLiteral("Refused the %1 name '%2': %3").arg(QLatin1String(what), name, reason));
  return path;
}

}  // namespace ky
