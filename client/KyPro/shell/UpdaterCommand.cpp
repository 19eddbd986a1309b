/*
 * Checks the update address first and only then assembles the updater's path and arguments;
 * nothing is started here.
 */
#include "shell/UpdaterCommand.h"

#include <QDir>
#include <QUrl>

namespace ky {

bool UpdaterCommand::IsUsableBaseUrl(const QString& url) {
  if (url.isEmpty()) return false;
  for (const QChar c : url)
    if (c.isSpace() || c.category() == QChar::Other_Control) return false;
  // StrictMode makes the parser reject malformed text instead of repairing it. QUrl lower-cases
  // the scheme, so "HTTPS" passes the comparison too.
  const QUrl u(url, QUrl::StrictMode);
  return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
}

std::optional<UpdaterCommand> UpdaterCommand::build(const QString& installFolder, const QString& baseUrl,
                                                    const QString& proxy, qint64 processId, QString* error) {
  if (!IsUsableBaseUrl(baseUrl)) {
    if (error) *error = QStringLiteral("The update address '%1' is not an https address without blanks.").arg(baseUrl);
    return std::nullopt;
  }
  UpdaterCommand c;
  const QString folder = QDir::cleanPath(installFolder);
  c.program = folder + QLatin1Char('/') + kUpdaterName;
  // The meaning of each argument lies in its position; an empty proxy becomes "." so that its
  // place is never an empty string.
  c.arguments = {folder,
                 QStringLiteral("JdPro"),
                 QStringLiteral("TRUE"),
                 baseUrl,
                 proxy.isEmpty() ? QStringLiteral(".") : proxy,
                 QString::number(processId)};
  return c;
}

}  // namespace ky
