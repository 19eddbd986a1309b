/*
 * Builds the form body of a remote call in two passes. The first collects the command and the
 * files as parts; the second, once a boundary is found that occurs in none of their contents,
 * joins them into the bytes to send and, in parallel, the text for the log. The content-type text
 * comes last, since it depends on the boundary and on whether the command was compressed.
 */
#include "service/RemoteMultipart.h"

#include <QFile>
#include <QRandomGenerator>
#include <vector>

#include "foundation/base/DebugSink.h"
#include "foundation/base/Win1252.h"
#include "service/RemoteCompression.h"

namespace ky {
namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

struct Part {
  QByteArray headers;  // the header lines, CR LF between them
  QByteArray content;
  QString loggedContent;
};

}  // namespace

QString RemoteMultipart::newBoundary() {
  const double r = QRandomGenerator::global()->generateDouble();
  // The product stays below 10000000000, hence at most 10 digits, too many for a 32-bit integer.
  // It is not padded: 0.5 gives 5000000000, a tiny number may give a single digit.
  return QString(29, QLatin1Char('-')) + QString::number(qint64(r * 10000000000.0));
}

RemoteMultipart::Body RemoteMultipart::build(const QString& command, const QStringList& files, const Options& o) {
  Body body;
  std::vector<Part> parts;
  parts.reserve(size_t(files.size()) + 1);

  Part cmd;
  cmd.headers = QByteArrayLiteral("Content-Disposition: form-data; name=\"KyClientCommand\"");
  const QByteArray plain = toWin1252(command);
  QByteArray packed;
  // Compression is tried last, after the cheap tests, and when it fails the command goes out
  // plain. With the default limit, 512 characters stay plain and 513 are compressed. A call with
  // files sends its command plain.
  if (o.gzipSupport && o.sendGzip && files.isEmpty() && command.size() > o.sendGzipInf &&
      RemoteCompression::compressCommand(plain, packed)) {
    cmd.content = packed;
    cmd.loggedContent = QStringLiteral("[compressed] ") + command;
    body.compressed = true;
  } else {
    cmd.content = plain;
    cmd.loggedContent = command;
  }
  parts.push_back(std::move(cmd));

  int n = 0;
  for (const QString& path : files) {
    ++n;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      kyErr(QStringLiteral("Error in opening file ") + path);
      body.filesRead = false;
      return body;
    }
    Part p;
    p.content = f.readAll();
    // readAll returns what it got even when reading breaks off, so the error state has to be asked
    // for. Nothing has been put into body.bytes yet, so a failure returns no partial body.
    if (f.error() != QFileDevice::NoError) {
      kyErr(QStringLiteral("Error in opening file ") + path);
      body.filesRead = false;
      return body;
    }
    p.headers = QByteArrayLiteral("Content-Disposition: form-data; name=\"KyClientFile") + QByteArray::number(n) +
                QByteArrayLiteral("\"; filename=\"") + toWin1252(path) + QByteArrayLiteral("\"") + kCrLf +
                QByteArrayLiteral("Content-Type: application/octet-stream");
    p.loggedContent = QStringLiteral("[contents of ") + path + QLatin1Char(']');
    parts.push_back(std::move(p));
  }

  // A boundary that occurs inside a part would cut that part short: draw again.
  QString boundary;
  QByteArray b;
  for (;;) {
    boundary = newBoundary();
    b = boundary.toLatin1();
    bool clash = false;
    for (const Part& p : parts) clash = clash || p.content.contains(b);
    if (!clash) break;
  }

  qsizetype total = 0;
  // Each part needs 10 bytes besides headers, content and boundary: 2 for the dashes, 2 and 4 for
  // the line ends around the headers, 2 after the content. The 12 covers that; the 8 below covers
  // the closing line's 6.
  for (const Part& p : parts) total += p.headers.size() + p.content.size() + b.size() + 12;
  body.bytes.reserve(total + b.size() + 8);
  QString logged;
  for (const Part& p : parts) {
    const QByteArray head = QByteArrayLiteral("--") + b + kCrLf + p.headers + kCrLf + kCrLf;
    body.bytes += head;
    body.bytes += p.content;
    body.bytes += kCrLf;
    // Shares the head with the real body but takes loggedContent, so file contents and Base64 text
    // stay out of the log.
    logged += fromWin1252(head) + p.loggedContent + QStringLiteral("\r\n");
  }
  const QByteArray tail = QByteArrayLiteral("--") + b + QByteArrayLiteral("--") + kCrLf;
  body.bytes += tail;
  logged += fromWin1252(tail);
  body.logged = logged;

  body.contentType = QStringLiteral("multipart/form-data; boundary=") + boundary;
  // Further header lines travel inside the content-type text, so whoever sends it must pass the
  // line breaks on unchanged.
  if (o.modeGzip && files.isEmpty()) body.contentType += QStringLiteral("\r\nAccept-Encoding: gzip, deflate");
  // A compressed command is always announced, also while the service has not asked
  // for compressed answers: unannounced, it would reach the service as garbage.
  if (body.compressed)
    body.contentType += QStringLiteral("\r\nContent-Encoding: gzip\r\nContent-Transfer-Encoding: base64");
  return body;
}

}  // namespace ky
