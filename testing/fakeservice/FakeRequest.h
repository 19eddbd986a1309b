#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <memory>
#include <pugixml.hpp>

namespace ky::fake {

// One part of a multipart form as it arrived.
struct FakePart {
  QByteArray headers;      // the part's header lines, CR LF between them
  QString name;            // name="..." of its Content-Disposition
  QString fileName;        // filename="...", empty when it has none
  QByteArray contentType;  // its Content-Type line's value, empty when none
  QByteArray content;
};

// A request the fake service received, kept for the tests to check, and what the
// service read out of it.
class FakeRequest {
 public:
  int index = 0;      // 0 for the first request the service received
  QByteArray method;  // "GET", "POST", ...
  QUrl url;
  bool secure = false;   // came in over TLS
  quint16 peerPort = 0;  // the client's end of the connection
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  // ----- a remote call (a multipart POST)
  QList<FakePart> parts;
  bool multipartOk = false;
  QString multipartError;  // why the body is not a well-formed form
  bool commandCompressed = false;
  QByteArray commandBytes;                       // the command as the service read it (inflated)
  QString command;                               // the same as text (Windows-1252)
  QString requestName;                           // the element inside KyClientRequest, e.g. "LoginReq"
  std::shared_ptr<pugi::xml_document> document;  // the parsed command

  QString path() const { return url.path(); }
  QUrlQuery query() const { return QUrlQuery(url); }
  // The value of a header (name case ignored), empty when absent.
  QByteArray header(const QByteArray& name) const;
  bool hasHeader(const QByteArray& name) const;
  // The request element inside the envelope (null when there is none).
  pugi::xml_node requestElement() const;
  // An attribute of the request element, empty when absent.
  QString attribute(const char* name) const;
  // The value of a cookie in the request's Cookie line, empty when absent.
  QString cookie(const QString& name) const;

  // Reads the multipart body into parts and the command (inflating a compressed
  // one); false with multipartError when the body breaks the form's rules.
  bool readRemoteCall();
};

}  // namespace ky::fake
