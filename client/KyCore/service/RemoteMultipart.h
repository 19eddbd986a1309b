#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ky {

// The body of a remote call: a multipart form whose first part, "KyClientCommand",
// holds the command and whose further parts, "KyClientFile1", "KyClientFile2", ...,
// hold the attached files, and the content-type text that announces it. Text goes
// on the wire one byte per character (Windows-1252).
class RemoteMultipart {
 public:
  RemoteMultipart() = delete;

  struct Options {
    bool gzipSupport = false;  // the compression library is there
    bool sendGzip = false;     // the service accepts compressed commands
    bool modeGzip = false;     // the service may answer compressed
    int sendGzipInf = 512;     // commands longer than this many characters are compressed
  };

  struct Body {
    QByteArray bytes;
    // "multipart/form-data; boundary=..." and, after CR LF each, further header lines.
    QString contentType;
    // The body as the log shows it: file contents replaced by "[contents of <path>]",
    // a compressed command by its plain text.
    QString logged;
    bool compressed = false;
    // False when an attached file could not be read; bytes and contentType are then empty.
    bool filesRead = true;
  };

  static Body build(const QString& command, const QStringList& files, const Options& options);

  // 29 dashes and up to 10 decimal digits of a fresh random number.
  static QString newBoundary();
};

}  // namespace ky
