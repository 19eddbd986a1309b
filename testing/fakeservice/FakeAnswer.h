#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ky::fake {

// What the fake service answers to one request.
struct FakeAnswer {
  int status = 200;
  QByteArray contentType = "text/xml";
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;  // further header lines
  // Whether the body may go gzip-compressed (when the service compresses and the
  // request accepts it). A body that is already gzip data sets this false and adds
  // its own Content-Encoding header.
  bool mayCompress = true;
  // Sent without a Content-Length header, the end marked by closing the connection.
  bool withoutLength = false;

  // <KyClientResponse><ResponseStatus status="SUCCESS"/>inner</KyClientResponse>
  static FakeAnswer success(const QByteArray& inner = QByteArray());
  // A failure status with its failCode and message.
  static FakeAnswer failure(const QString& failCode, const QString& message);
  static FakeAnswer xml(const QByteArray& text);
  static FakeAnswer bytes(const QByteArray& data, const QByteArray& contentType);
  static FakeAnswer notFound();
};

}  // namespace ky::fake
