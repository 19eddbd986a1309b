/*
 * Formats error and note entries and appends them to the log file, one open, write and close per
 * entry. Informational entries passed to log() are dropped. The entry points ignore the result of
 * recordMsg, so a failed write stays silent.
 */
#include "foundation/host/CUtlDebugOff.h"

#include <QDateTime>
#include <QDir>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/host/IAppHost.h"
#include "foundation/base/Win1252.h"

namespace ky {

CUtlDebugOff::CUtlDebugOff(QObject* parent) : QObject(parent) {}

QString CUtlDebugOff::formatMsg(const QString& errtype, const QString& msg) {
  const QDateTime now = QDateTime::currentDateTime();
  return now.toString(QStringLiteral("yyMMdd HH:mm:ss ")) + errtype + QLatin1Char(' ') + msg;
}

QString CUtlDebugOff::logFilePath() {
  return QDir(appHost().RootDir()).filePath(QString::fromLatin1(kLogFileName));
}

bool CUtlDebugOff::recordMsg(const QString& msg) {
  QByteArray line = toWin1252(msg);
  line.append("\r\n");
  const QByteArray path = QFile::encodeName(logFilePath());
  // O_APPEND makes the kernel place each write at the current end of the file, even when another
  // process has just extended it.
  const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // One write call per line, so that lines of several processes never interleave.
  const char* p = line.constData();
  qsizetype left = line.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      // Interrupted by a signal before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // After a short write, say 30 of 50 bytes, the loop goes on with the remaining 20.
    p += n;
    left -= n;
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

void CUtlDebugOff::log(const QString&) {}

void CUtlDebugOff::note(const QString& msg) { recordMsg(formatMsg(QStringLiteral("LOG"), msg)); }

void CUtlDebugOff::err(const QString& msg) {
  recordMsg(formatMsg(QStringLiteral("ERR"), msg));
  // Emitted even when the line could not be written.
  emit errWritten(msg);
}

}  // namespace ky
