/*
 * Looks up headers and cookies of a received request and takes a remote call's multipart body
 * apart. readRemoteCall fills the parts, then the command, then the XML document, and stops at the
 * first broken rule with multipartError set. requestElement and attribute read that document, so
 * without one they give a null node and an empty string. Copies of a request share one document.
 */
#include "FakeRequest.h"

#include <zlib.h>
#include <QRegularExpression>

namespace ky::fake {
namespace {

QString latin(const QByteArray& b) {
  // The client writes Windows-1252; the characters the tests use are the same in Latin-1.
  return QString::fromLatin1(b);
}

QString dispositionValue(const QByteArray& headers, const char* key) {
  // The semicolon or space before the key keeps "name" from matching inside filename="a.txt",
  // where an "e" stands before those letters.
  const QRegularExpression re(QStringLiteral("[;\\s]%1=\"([^\"]*)\"").arg(QLatin1String(key)));
  const QRegularExpressionMatch m = re.match(latin(headers));
  return m.hasMatch() ? m.captured(1) : QString();
}

// Inflates a whole zlib stream, growing the output by 64 KB a round and cutting it back to what
// was produced. Input that ends too early runs into Z_BUF_ERROR and fails.
bool inflateZlib(const QByteArray& in, QByteArray& out) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  zs.avail_in = uInt(in.size());
  int rc = Z_OK;
  out.clear();
  while (rc == Z_OK) {
    const qsizetype done = out.size();
    out.resize(done + 65536);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + done);
    zs.avail_out = 65536;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(done + 65536 - qsizetype(zs.avail_out));
    if (rc == Z_BUF_ERROR) break;
  }
  // Bytes left over after the end of the stream count as an error too.
  const bool ok = rc == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  return ok;
}

}  // namespace

QByteArray FakeRequest::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return QByteArray();
}

bool FakeRequest::hasHeader(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

pugi::xml_node FakeRequest::requestElement() const {
  if (!document) return pugi::xml_node();
  // parse_default drops the white space between tags, so the first child is the request element
  // and not a line break.
  return document->document_element().first_child();
}

QString FakeRequest::attribute(const char* name) const {
  return QString::fromUtf8(requestElement().attribute(name).value());
}

QString FakeRequest::cookie(const QString& name) const {
  for (const QString& pair : latin(header("Cookie")).split(QStringLiteral("; "))) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    // Only the first equals sign divides the pair, so a value may hold more of them: "a=b=c" gives
    // "b=c" for "a".
    if (eq > 0 && pair.left(eq) == name) return pair.mid(eq + 1);
  }
  return QString();
}

bool FakeRequest::readRemoteCall() {
  multipartOk = false;
  const QString type = latin(header("Content-Type"));
  const QString prefix = QStringLiteral("multipart/form-data; boundary=");
  if (!type.startsWith(prefix)) {
    multipartError = QStringLiteral("the Content-Type is not a multipart form: ") + type;
    return false;
  }
  const QByteArray boundary = "--" + type.mid(prefix.size()).toLatin1();
  const QByteArray end = boundary + "--\r\n";
  if (!body.startsWith(boundary + "\r\n")) {
    multipartError = QStringLiteral("the body does not begin with the boundary line");
    return false;
  }
  if (!body.endsWith("\r\n" + end)) {
    multipartError = QStringLiteral("the body does not end with the closing boundary line");
    return false;
  }
  // Between the first boundary line and the closing one: parts joined by CR LF boundary CR LF.
  const qsizetype from = boundary.size() + 2;
  // Cuts off the first boundary line and the closing one with the CR LF before it. With boundary
  // "--B" and a body of 34 bytes, 34 - 5 - 7 - 2 leaves 20 bytes of parts.
  const QByteArray inner = body.mid(from, body.size() - from - end.size() - 2);
  const QByteArray separator = "\r\n" + boundary + "\r\n";
  qsizetype at = 0;
  parts.clear();
  for (;;) {
    const qsizetype next = inner.indexOf(separator, at);
    const QByteArray raw = inner.mid(at, next < 0 ? -1 : next - at);
    const qsizetype split = raw.indexOf("\r\n\r\n");
    if (split < 0) {
      multipartError = QStringLiteral("a part has no blank line after its headers");
      return false;
    }
    FakePart p;
    p.headers = raw.left(split);
    p.content = raw.mid(split + 4);
    p.name = dispositionValue(p.headers, "name");
    p.fileName = dispositionValue(p.headers, "filename");
    for (const QByteArray& line : p.headers.split('\n')) {
      if (line.trimmed().toLower().startsWith("content-type:")) p.contentType = line.mid(13).trimmed();
    }
    parts << p;
    if (next < 0) break;
    at = next + separator.size();
  }
  if (parts.isEmpty() || parts.first().name != QLatin1String("KyClientCommand")) {
    multipartError = QStringLiteral("the first part is not KyClientCommand");
    return false;
  }
  commandBytes = parts.first().content;
  // The header says gzip, but the content has to be base64 text of a zlib stream, which is what
  // inflateZlib reads.
  commandCompressed = header("Content-Encoding").contains("gzip");
  if (commandCompressed) {
    if (header("Content-Transfer-Encoding") != "base64") {
      multipartError = QStringLiteral("a compressed command without Content-Transfer-Encoding: base64");
      return false;
    }
    QByteArray plain;
    if (!inflateZlib(QByteArray::fromBase64(commandBytes), plain)) {
      multipartError = QStringLiteral("the compressed command does not inflate");
      return false;
    }
    commandBytes = plain;
  }
  command = latin(commandBytes);
  document = std::make_shared<pugi::xml_document>();
  // The text is turned into UTF-8 and the parser told so, which makes it pass over any encoding
  // named in the XML declaration. load_buffer keeps its own copy, so utf8 may go away.
  const QByteArray utf8 = command.toUtf8();
  if (!document->load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)) {
    multipartError = QStringLiteral("the command is not XML");
    return false;
  }
  requestName = QString::fromUtf8(requestElement().name());
  multipartOk = true;
  return true;
}

}  // namespace ky::fake
