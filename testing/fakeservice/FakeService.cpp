/*
 * Runs a small HTTP server on the loopback address that plays the service for tests. handleRequest
 * has answerFor work out the proper answer, records the request, and then sends the answer through
 * respond or, when a fault matches, hands it to misbehave. A POST is read as a remote call and
 * answered by a handler, a script file below m_root or a built-in reply; other methods go to
 * plainGet. Call useTls before start, since listening takes up the TLS settings of that moment,
 * and baseUrl after start, when the port is known.
 */
#include "FakeService.h"

#include <zlib.h>
#include <algorithm>
#include <sstream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>

namespace ky::fake {
namespace {

QByteArray methodName(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get:
      return "GET";
    case QHttpServerRequest::Method::Post:
      return "POST";
    case QHttpServerRequest::Method::Put:
      return "PUT";
    case QHttpServerRequest::Method::Delete:
      return "DELETE";
    case QHttpServerRequest::Method::Head:
      return "HEAD";
    default:
      return "OTHER";
  }
}

QByteArray reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

QByteArray typeOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("xml")) return "text/xml";
  if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) return "text/html";
  if (suffix == QLatin1String("txt")) return "text/plain";
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "image/jpeg";
  if (suffix == QLatin1String("gif")) return "image/gif";
  return "application/octet-stream";
}

QByteArray readFile(const QString& path, bool* ok) {
  // ok tells a missing file from an empty one; both give empty data.
  QFile f(path);
  *ok = f.open(QIODevice::ReadOnly);
  return *ok ? f.readAll() : QByteArray();
}

// The status line and the header lines of an answer, up to the blank line.
QByteArray headBytes(const FakeAnswer& a, qint64 contentLength, bool close) {
  // Serves the answers written straight to the socket, past QHttpServerResponder. A negative
  // contentLength leaves the Content-Length line out, and the client then has to read until the
  // connection closes.
  QByteArray h = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonOf(a.status) + "\r\n";
  h += "Content-Type: " + a.contentType + "\r\n";
  for (const auto& p : a.headers) h += p.first + ": " + p.second + "\r\n";
  if (contentLength >= 0) h += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
  if (close) h += "Connection: close\r\n";
  return h + "\r\n";
}

QByteArray xmlText(const QString& s) {
  QString t = s;
  t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  t.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  t.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  return t.toLatin1();
}

// A file below root named by a relative path; empty when the path leaves root.
QString below(const QString& root, const QString& relative) {
  // cleanPath resolves the ".." steps before the comparison, and the slash at the end of base
  // keeps a sibling out: for the root "/t/site", "../site2/a" becomes "/t/site2/a" and gives an
  // empty string.
  const QString cleaned = QDir::cleanPath(QDir(root).filePath(relative));
  const QString base = QDir::cleanPath(root) + QLatin1Char('/');
  return cleaned.startsWith(base) ? cleaned : QString();
}

// The client sends its key in hexadecimal; the RSA library takes binary digits.
QString hexToBits(const QString& hex) {
  // Each hexadecimal digit becomes four binary ones, leading zeros kept, after a plus sign: "1F"
  // gives "+00011111". One character that is no hexadecimal digit makes the whole result empty.
  QString out = QStringLiteral("+");
  for (QChar c : hex) {
    bool ok = false;
    const int v = QString(c).toInt(&ok, 16);
    if (!ok) return QString();
    out += QStringLiteral("%1").arg(v, 4, 2, QLatin1Char('0'));
  }
  return out;
}

}  // namespace

FakeService::FakeService(QObject* parent) : QAbstractHttpServer(parent) {
  // A random default, so that a cookie from one service is not taken for that of another;
  // setSessionCookie replaces it.
  m_cookieValue = QString::number(QRandomGenerator::global()->generate64(), 36);
}

FakeService::~FakeService() = default;

bool FakeService::useTls(const QString& certificatePem, const QString& keyPem) {
  // Only the first certificate of the file is used, and the key has to be RSA in PEM form. On
  // failure m_tls stays as it was, so baseUrl goes on naming the old scheme.
  const QList<QSslCertificate> certs = QSslCertificate::fromPath(certificatePem, QSsl::Pem);
  QFile kf(keyPem);
  if (certs.isEmpty() || !kf.open(QIODevice::ReadOnly)) return false;
  const QSslKey key(kf.readAll(), QSsl::Rsa, QSsl::Pem);
  if (key.isNull()) return false;
  sslSetup(certs.first(), key);
  m_tls = true;
  return true;
}

bool FakeService::start(const QString& root, quint16 port) {
  m_root = root;
  // With port 0 the system picks a free port; listen returns the port in use, or 0 when it could
  // not listen.
  m_port = listen(QHostAddress::LocalHost, port);
  return m_port != 0;
}

QString FakeService::baseUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
}

void FakeService::setSessionCookie(const QString& name, const QString& value) {
  m_cookieName = name;
  m_cookieValue = value;
}

QList<FakeRequest> FakeService::requestsNamed(const QString& requestName) const {
  QList<FakeRequest> out;
  for (const FakeRequest& r : m_requests)
    if (r.requestName == requestName) out << r;
  return out;
}

QByteArray FakeService::gzip(const QByteArray& data) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  // deflateBound then gives room enough for the whole result, so the single deflate call with
  // Z_FINISH completes it.
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = uInt(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.truncate(qsizetype(zs.total_out));
  deflateEnd(&zs);
  return out;
}

void FakeService::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

bool FakeService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  FakeRequest r;
  r.index = int(m_requests.size());
  r.method = methodName(request.method());
  r.url = request.url();
  r.secure = m_tls;
  r.peerPort = socket->peerPort();
  r.headers = request.headers();
  r.body = request.body();
  // answerFor also fills in r (parts, command, requestName), so it has to run before r is stored
  // and before takeFault compares the name. It runs even when a fault then hides the answer: call
  // counts and listing numbers move on although the client sees only an error.
  FakeAnswer answer = answerFor(r);
  m_requests << r;
  if (m_echo) {
    std::printf("%s %s %s -> %d\n", r.method.constData(), qPrintable(r.url.path()), qPrintable(r.requestName),
                answer.status);
    std::fflush(stdout);
  }
  // The request is recorded and announced before any byte of the answer is written, so a test that
  // has the answer finds the request in the list.
  emit requestReceived(r.index);
  if (const std::optional<FakeFault> fault = takeFault(r))
    misbehave(request, socket, r, answer, *fault);
  else
    respond(request, socket, r, answer);
  return true;
}

FakeAnswer FakeService::answerFor(FakeRequest& r) {
  if (r.method == "POST") {
    if (!r.readRemoteCall()) return FakeAnswer::failure(QStringLiteral("BAD_REQUEST"), r.multipartError);
    // Counted before remoteCall, because scripted looks for the number of the current call,
    // starting at 1. A body that cannot be read is not counted and is answered with a FAILURE
    // envelope.
    m_calls[r.requestName] += 1;
    return remoteCall(r);
  }
  return plainGet(r);
}

FakeAnswer FakeService::remoteCall(const FakeRequest& r) {
  // The order decides who answers: a test's handler replaces everything, even the password check
  // of login; a script file replaces the built-in replies that follow.
  if (const auto h = m_rpcHandlers.constFind(r.requestName); h != m_rpcHandlers.constEnd()) return (*h)(r);
  const QString& name = r.requestName;
  // Comes before the script lookup because login does that lookup itself, after checking the
  // account, and adds the session cookie to a scripted answer as well.
  if (name == QLatin1String("LoginReq")) return login(r);
  if (const std::optional<FakeAnswer> s = scripted(r)) return *s;
  if (name == QLatin1String("TimeSynchReq")) {
    bool ok = false;
    const qint64 client = r.attribute("timestamp").toLongLong(&ok);
    // Service time less client time, in seconds. With the clock at 1000, an offset of 30 and a
    // client at 990 the delta is 40. Without a readable timestamp the client's clock is taken to
    // agree with this machine's.
    const qint64 delta = ok ? QDateTime::currentSecsSinceEpoch() + m_clockOffset - client : m_clockOffset;
    return FakeAnswer::success("<TimeSynchResp delta=\"" + QByteArray::number(delta) + "\"/>\r\n");
  }
  if (name == QLatin1String("VersionReq"))
    return FakeAnswer::success(
        "<VersionResp>\r\n<BenefitsURL></BenefitsURL>\r\n<Dir></Dir>\r\n<Build>XXXX</Build>\r\n"
        "<Payment_partners></Payment_partners>\r\n</VersionResp>\r\n");
  if (name == QLatin1String("AnnouncementsReq")) return FakeAnswer::success("<AnnouncementsResp/>\r\n");
  if (name == QLatin1String("GroupMapReq")) {
    const QString group = r.attribute("group");
    if (const auto g = m_groups.constFind(group); g != m_groups.constEnd()) return groupMap(group, *g);
    // No map: the client keeps its group as it is.
    return FakeAnswer::success();
  }
  if (name == QLatin1String("GroupActionReq")) return FakeAnswer::success("<GroupActionResp/>\r\n");
  if (name == QLatin1String("SubmitReq"))
    return FakeAnswer::success("<SubmitResp luid=\"" + QByteArray::number(m_nextListingId++) +
                               "\" completed=\"true\"/>\r\n");
  return FakeAnswer::failure(QStringLiteral("UNKNOWN_REQUEST"), QStringLiteral("Unknown request ") + name);
}

FakeAnswer FakeService::login(const FakeRequest& r) {
  const QString user = r.attribute("userId");
  const auto account = m_accounts.constFind(user);
  if (user.isEmpty() || account == m_accounts.constEnd() || *account != r.attribute("password"))
    return FakeAnswer::failure(QStringLiteral("LOGIN_FAILED"), QStringLiteral("Invalid user id or password"));
  // Reached only with a known user and the right password, so a refused login leaves the values of
  // the last good one in place.
  m_clientN = hexToBits(r.attribute("N"));
  m_clientE = hexToBits(r.attribute("E"));
  FakeAnswer a;
  if (const std::optional<FakeAnswer> s = scripted(r)) {
    a = *s;
  } else {
    QByteArray status;
    for (const auto& s : m_loginStatus)
      status += "<KyStatus status=\"" + s.first.toLatin1() + "\">" + xmlText(s.second) + "</KyStatus>\r\n";
    a = FakeAnswer::success(status);
  }
  a.headers.append({"Set-Cookie", m_cookieName.toLatin1() + '=' + m_cookieValue.toLatin1() + "; path=/"});
  return a;
}

std::optional<FakeAnswer> FakeService::scripted(const FakeRequest& r) const {
  if (m_root.isEmpty()) return std::nullopt;
  const QString name = r.requestName;
  QStringList candidates;
  // From the most special to the most general: the second GroupMapReq, for the group "Sites",
  // tries rpc/GroupMapReq.2.xml, rpc/GroupMapReq.Sites.xml and rpc/GroupMapReq.xml. The number
  // counts the calls of that name over all groups.
  candidates << QStringLiteral("rpc/%1.%2.xml").arg(name).arg(m_calls.value(name));
  const QString group = r.attribute("group");
  if (!group.isEmpty()) candidates << QStringLiteral("rpc/%1.%2.xml").arg(name, group);
  candidates << QStringLiteral("rpc/%1.xml").arg(name);
  for (const QString& c : candidates) {
    const QString path = below(m_root, c);
    bool ok = false;
    const QByteArray text = path.isEmpty() ? QByteArray() : readFile(path, &ok);
    // The file goes out unchanged, so it has to hold the whole response envelope. An empty file
    // counts as a script too.
    if (ok) return FakeAnswer::xml(text);
  }
  return std::nullopt;
}

QString FakeService::groupBaseUrl(const QString& group) const {
  // The closing slash matters: the relative object addresses in the map are resolved against this
  // one, and without it the group's name would be replaced.
  return baseUrl() + QStringLiteral("/groups/") + QString::fromLatin1(QUrl::toPercentEncoding(group)) +
         QLatin1Char('/');
}

FakeAnswer FakeService::groupMap(const QString& group, const FakeGroup& map) const {
  QByteArray inner = "<GroupMapResp";
  if (!map.withoutTimestamp) inner += " timestamp=\"" + QByteArray::number(map.timestamp) + "\"";
  inner += ">\r\n";
  if (!map.withoutMap) {
    inner += "<Map>\r\n<BaseURL>" + xmlText(groupBaseUrl(group)) + "</BaseURL>\r\n<" + map.tag.toLatin1() + ">\r\n";
    for (const FakeGroupObject& o : map.objects) {
      inner += "<" + map.itemTag.toLatin1() + " " + o.nameAttribute + "=\"" + xmlText(o.name) + "\" timestamp=\"" +
               QByteArray::number(o.timestamp) + "\"";
      // extraAttributes and inner are put in as raw XML, unlike the names and addresses, so they
      // have to be escaped already, and extraAttributes has to begin with a space.
      inner += o.extraAttributes;
      if (!o.withoutChecksum)
        inner += " checksum=\"" +
                 (o.checksum.isEmpty() ? QByteArray::number(o.content.size()) : xmlText(o.checksum)) + "\"";
      if (!o.inline_) {
        // Slashes in the name stay as they are and the rest is percent-encoded: "a b/c.txt" gives
        // "a%20b/c.txt". plainGet compares the decoded path with the name, so the two have to stay
        // in step.
        const QString url = o.url.isEmpty() ? QString::fromLatin1(QUrl::toPercentEncoding(o.name, "/")) : o.url;
        inner += " url=\"" + xmlText(url) + "\"";
      }
      if (o.inline_ && !o.inner.isEmpty()) inner += ">" + o.inner + "</" + map.itemTag.toLatin1() + ">\r\n";
      else inner += "/>\r\n";
    }
    inner += "</" + map.tag.toLatin1() + ">\r\n</Map>\r\n";
  }
  inner += "</GroupMapResp>\r\n";
  return FakeAnswer::success(inner);
}

// Works the list out anew from the recorded requests at each call, in order of arrival. An empty
// group takes the actions of all groups.
QList<FakeGroupAction> FakeService::groupActions(const QString& group) const {
  QList<FakeGroupAction> out;
  for (const FakeRequest& r : m_requests) {
    if (r.requestName != QLatin1String("GroupActionReq")) continue;
    const QString g = r.attribute("group");
    if (!group.isEmpty() && g != group) continue;
    for (pugi::xml_node a = r.requestElement().child("Actions").first_child(); a; a = a.next_sibling()) {
      if (a.type() != pugi::node_element) continue;
      FakeGroupAction act;
      act.group = g;
      act.action = QString::fromUtf8(a.name());
      act.name = QString::fromUtf8(a.attribute("name").value());
      act.timestamp = QString::fromUtf8(a.attribute("timestamp").value());
      for (pugi::xml_node c = a.first_child(); c; c = c.next_sibling()) {
        std::ostringstream os;
        // format_raw adds no indentation or line breaks. The text comes out as UTF-8, whatever
        // bytes the client sent, and includes the KyClientRequestFile element itself.
        c.print(os, "", pugi::format_raw);
        act.body += QByteArray::fromStdString(os.str());
      }
      if (const pugi::xml_node f = a.child("KyClientRequestFile")) {
        // The element only names a form part by its var attribute; the bytes are in the request's
        // parts. When no part has that name, hasFile stays false.
        const QString var = QString::fromUtf8(f.attribute("var").value());
        for (const FakePart& p : r.parts)
          if (p.name == var) {
            act.file = p.content;
            act.hasFile = true;
          }
      }
      out << act;
    }
  }
  return out;
}

FakeAnswer FakeService::plainGet(const FakeRequest& r) {
  const QString path = r.url.path();
  // The first handler whose prefix fits wins, ahead of groups and files, so a short prefix hides a
  // longer one after it.
  for (const auto& h : m_getHandlers)
    if (path.startsWith(h.first)) return h.second(r);
  if (path.startsWith(QLatin1String("/groups/"))) {
    // "/groups/Sites/a/b.txt" gives the group "Sites" and the object "a/b.txt". A path under
    // "/groups/" that finds no object ends as 404 and is not looked up among the files.
    const QString rest = path.mid(8);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const auto g = m_groups.constFind(rest.left(slash));
    if (slash > 0 && g != m_groups.constEnd()) {
      const QString name = rest.mid(slash + 1);
      for (const FakeGroupObject& o : g->objects)
        if (o.name == name) return FakeAnswer::bytes(o.content, "application/octet-stream");
    }
    return FakeAnswer::notFound();
  }
  if (m_root.isEmpty()) return FakeAnswer::notFound();
  // "/files/a.xml" is read from get/files/a.xml below m_root; the query plays no part in the name.
  const QString file = below(m_root, QStringLiteral("get") + path);
  bool ok = false;
  const QByteArray data = file.isEmpty() ? QByteArray() : readFile(file, &ok);
  // The banner stands in only when there is no such file, so a test can put its own page there.
  if (!ok && path.endsWith(QLatin1String("/client_redirect.x")) &&
      QUrlQuery(r.url).queryItemValue(QStringLiteral("dest")) == QLatin1String("ad"))
    return FakeAnswer::bytes(m_banner, "text/html");
  if (!ok) return FakeAnswer::notFound();
  return FakeAnswer::bytes(data, typeOf(file));
}

bool FakeService::matches(const FakeFault& f, const FakeRequest& r) const {
  // A fault used up stays in the list but no longer matches, so the next one that fits takes over.
  // A match that begins with a slash is compared with the path, for a POST too.
  if (f.times == 0) return false;
  if (f.match.isEmpty()) return true;
  if (f.match.startsWith(QLatin1Char('/'))) return r.url.path().startsWith(f.match);
  return r.requestName == f.match;
}

std::optional<FakeFault> FakeService::takeFault(const FakeRequest& r) {
  for (FakeFault& f : m_faults) {
    if (!matches(f, r)) continue;
    // A count of 2 goes to 1 and 0 and then stops matching; -1 is left alone and so lasts forever.
    if (f.times > 0) --f.times;
    return f;
  }
  return std::nullopt;
}

void FakeService::respond(const QHttpServerRequest& request, QTcpSocket* socket, const FakeRequest& r, FakeAnswer a) {
  // Compression comes before any length is taken, so Content-Length counts the compressed bytes.
  if (m_compress && a.mayCompress && r.header("Accept-Encoding").contains("gzip")) {
    a.body = gzip(a.body);
    a.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
  }
  if (a.withoutLength) {
    socket->write(headBytes(a, -1, true));
    socket->write(a.body);
    // disconnectFromHost waits until the pending bytes are written, so the body goes out whole
    // before the end that marks it.
    socket->disconnectFromHost();
    return;
  }
  QHttpServerResponder responder = makeResponder(request, socket);
  responder.writeStatusLine(QHttpServerResponder::StatusCode(a.status));
  responder.writeHeader("Content-Type", a.contentType);
  for (const auto& h : a.headers) responder.writeHeader(h.first, h.second);
  responder.writeHeader("Content-Length", QByteArray::number(a.body.size()));
  responder.writeBody(a.body);
}

void FakeService::misbehave(const QHttpServerRequest& request, QTcpSocket* socket, const FakeRequest& r, FakeAnswer a,
                            const FakeFault& f) {
  // The client may hang up and the socket be deleted before a timer fires; the QPointer then turns
  // null, which the delayed code checks first.
  QPointer<QTcpSocket> s(socket);
  auto redirectTo = [&](const QString& location) {
    FakeAnswer moved = FakeAnswer::bytes("Moved", "text/plain");
    moved.status = 302;
    moved.headers.append({"Location", location.toLatin1()});
    respond(request, socket, r, moved);
  };
  switch (f.kind) {
    case FakeFault::Kind::Status500: {
      FakeAnswer e = FakeAnswer::bytes("Internal Server Error", "text/plain");
      e.status = 500;
      respond(request, socket, r, e);
      return;
    }
    case FakeFault::Kind::Stall:
      return;  // the connection stays open and silent
    case FakeFault::Kind::Late:
      QTimer::singleShot(f.delayMs, this, [s, a] {
        if (!s || s->state() != QAbstractSocket::ConnectedState) return;
        // Written directly and not through respond, so a late answer goes uncompressed whatever
        // the client accepts; the same holds for a slow one.
        s->write(headBytes(a, a.body.size(), true) + a.body);
        s->disconnectFromHost();
      });
      return;
    case FakeFault::Kind::Slow: {
      socket->write(headBytes(a, f.withoutLength ? -1 : a.body.size(), true));
      auto* timer = new QTimer(this);
      // Shared, because the count has to last from one tick to the next while the lambda's own
      // captures are constant.
      auto sent = std::make_shared<qsizetype>(0);
      // At least one byte a tick, or a chunk of 0 would never reach the end.
      const int chunk = qMax(1, f.chunk);
      m_trickled = 0;
      // The first bytes go after one delay, not at once. A body of 40 bytes in chunks of 16 takes
      // three ticks of 16, 16 and 8; the count then stands at 48, and m_trickled is held to 40. If
      // the client leaves early, m_trickled keeps the number of bytes handed to the socket until
      // then.
      connect(timer, &QTimer::timeout, this, [this, s, a, sent, chunk, timer] {
        if (!s || s->state() != QAbstractSocket::ConnectedState) {
          timer->deleteLater();
          return;
        }
        s->write(a.body.mid(*sent, chunk));
        *sent += chunk;
        m_trickled = std::min(*sent, a.body.size());
        if (*sent >= a.body.size()) {
          s->disconnectFromHost();
          timer->deleteLater();
        }
      });
      timer->start(f.delayMs);
      return;
    }
    case FakeFault::Kind::CutBody:
      // Half is rounded down, so of 41 bytes 20 are sent. An empty body cannot be cut: the
      // promised length 0 is kept.
      socket->write(headBytes(a, a.body.size(), true) + a.body.left(a.body.size() / 2));
      socket->disconnectFromHost();
      return;
    case FakeFault::Kind::WrongContentLength:
      socket->write(headBytes(a, a.body.size() + 1000, true) + a.body);
      socket->disconnectFromHost();
      return;
    case FakeFault::Kind::BadGzip:
      a.body = "this is not gzip data at all, only plain text";
      a.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
      // Without this respond could compress the text and so make it valid gzip data.
      a.mayCompress = false;
      respond(request, socket, r, a);
      return;
    case FakeFault::Kind::GzipBadCheck: {
      QByteArray packed = gzip(a.body);
      // A gzip member ends with four bytes of CRC-32 and four of length, so this is the first byte
      // of the CRC. The data still inflates, and the error shows only at the end.
      packed[packed.size() - 8] = char(packed[packed.size() - 8] ^ 0x5a);  // the CRC-32 of the trailer
      a.body = packed;
      a.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
      a.mayCompress = false;
      respond(request, socket, r, a);
      return;
    }
    case FakeFault::Kind::Redirect:
      redirectTo(f.location);
      return;
    case FakeFault::Kind::RedirectOtherHost:
      redirectTo(QStringLiteral("http://elsewhere.example") + r.url.path());
      return;
    case FakeFault::Kind::RedirectToHttp:
      redirectTo(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + r.url.path());
      return;
    case FakeFault::Kind::StallMidBody:
      stallMidBody(socket, a, f);
      return;
    case FakeFault::Kind::Drop:
      socket->disconnectFromHost();
      return;
  }
}

void FakeService::stallMidBody(QTcpSocket* socket, const FakeAnswer& a, const FakeFault& f) {
  // The header promises the full length, so the client goes on waiting on the open connection. The
  // body has to be longer than the chunk, or nothing is held back.
  socket->write(headBytes(a, a.body.size(), true) + a.body.left(qMax(1, f.chunk)));
  // Starts sending at once instead of when control returns to the event loop.
  socket->flush();
}

}  // namespace ky::fake
