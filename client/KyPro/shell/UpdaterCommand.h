#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ky {

// How the program starts its updater: the program path and its six arguments, as
// an argument vector (never one command line through a shell):
//   install folder, program name "JdPro", "TRUE" (the program is running and the
//   updater waits for it to end), the update base address, the proxy (host, a
//   colon and port) or ".", and the running program's process id.
struct UpdaterCommand {
  QString program;
  QStringList arguments;

  static inline const QString kUpdaterName = QStringLiteral("JdUpd");

  // The command, or none (with the reason in `error`) when the base address from
  // the service is not an https address without blanks.
  static std::optional<UpdaterCommand> build(const QString& installFolder, const QString& baseUrl,
                                             const QString& proxy, qint64 processId, QString* error = nullptr);
  // True for an absolute https address with a host and no blank or control character.
  static bool IsUsableBaseUrl(const QString& url);
};

}  // namespace ky
