/*
 * Builds ready answers: success and failure wrap their content in the response envelope and go
 * through xml, which keeps the default status 200, so a failed call is still a good HTTP answer.
 */
#include "FakeAnswer.h"

namespace ky::fake {
namespace {

QByteArray escaped(const QString& s) {
  // The ampersand goes first: replaced later, it would escape again the ampersands that the other
  // replacements bring in. Characters outside Latin-1 are lost in toLatin1.
  QString t = s;
  t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  t.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  t.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  return t.toLatin1();
}

}  // namespace

FakeAnswer FakeAnswer::success(const QByteArray& inner) {
  return xml("<KyClientResponse>\r\n<ResponseStatus status=\"SUCCESS\"/>\r\n" + inner + "</KyClientResponse>\r\n");
}

FakeAnswer FakeAnswer::failure(const QString& failCode, const QString& message) {
  return xml("<KyClientResponse>\r\n<ResponseStatus status=\"FAILURE\" failCode=\"" + escaped(failCode) + "\">" +
             escaped(message) + "</ResponseStatus>\r\n</KyClientResponse>\r\n");
}

FakeAnswer FakeAnswer::xml(const QByteArray& text) {
  FakeAnswer a;
  a.body = text;
  return a;
}

FakeAnswer FakeAnswer::bytes(const QByteArray& data, const QByteArray& contentType) {
  FakeAnswer a;
  a.body = data;
  a.contentType = contentType;
  return a;
}

FakeAnswer FakeAnswer::notFound() {
  FakeAnswer a = bytes("Not Found", "text/plain");
  a.status = 404;
  return a;
}

}  // namespace ky::fake
