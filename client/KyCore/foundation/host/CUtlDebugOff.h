#pragma once

#include <QObject>
#include <QString>

#include "foundation/base/IDebug.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

// The sink of normal use: errors and notes go to JdPro.log in the root folder, the
// other informational entries are dropped. Every entry is one open-append-close of the file, and a
// failed write never makes the caller's operation fail.
class CUtlDebugOff : public QObject, public IDebug {
  Q_OBJECT
 public:
  explicit CUtlDebugOff(QObject* parent = nullptr);

  static constexpr const char* kLogFileName = "JdPro.log";

  void ObjectCleanup() {}
  // "yymmdd hh:mm:ss LEVEL msg" with the current local date and time.
  static QString formatMsg(const QString& errtype, const QString& msg);
  // Appends msg and CR LF to the log file; false when the file could not be written.
  static bool recordMsg(const QString& msg);
  // The log file's path: JdPro.log in the root folder.
  static QString logFilePath();

  void log(const QString& msg) override;
  void err(const QString& msg) override;
  // Written as a LOG line.
  void note(const QString& msg) override;

 signals:
  void errWritten(const QString& err);

 private:
  InstanceCount mvarCount{"CUtlDebugOff"};
};

}  // namespace ky
