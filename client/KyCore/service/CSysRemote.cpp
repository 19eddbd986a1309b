/*
 * Carries one HTTP transfer at a time: a remote call by POST, a GET into memory or a GET into a
 * file, told apart by m_kind. A start method stores the request, so that it can be repeated, and
 * send creates the reply and starts an idle timer and an overall deadline. onFinished then sorts
 * the outcome into connection failure, redirect, HTTP error or success and ends in a signal or,
 * through failOrResend, in another attempt. Each attempt has its own number in m_attempt, by which
 * the handlers ignore signals of earlier replies. abandon must run before a new transfer takes
 * over the shared members.
 */
#include "service/CSysRemote.h"

#include <QFile>
#include <limits>
#include <utility>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslError>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrSettings.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/Win1252.h"
#include "foundation/host/NetUtilities.h"
#include "service/AnswerLimits.h"
#include "service/RemoteCompression.h"
#include "service/RemoteMultipart.h"
#include "service/ServiceAddresses.h"
#include "service/SingleSendBody.h"

namespace ky {
namespace {

// The texts of the connection failures, by code.
QString connectionErrorText(int code) {
  switch (code) {
    case 1:
      return QStringLiteral("Unable to resolve server name");
    case 2:
      return QStringLiteral("Unable to establish connection");
    case 3:
      return QStringLiteral("Failure on sending to server");
    case 4:
      return QStringLiteral("Server has closed connection");
    default:
      return QStringLiteral("General server error");
  }
}

// Errors of the connection itself, as opposed to an answer with an HTTP status.
bool isConnectionError(QNetworkReply::NetworkError e) {
  // Qt numbers connection and proxy errors below 200 and protocol errors from 300 to 399; the 200s
  // mostly mirror HTTP statuses. So ContentNotFoundError (203) is no connection error and reaches
  // httpFailed with its status, while ContentReSendError (205) is picked out by name.
  const int v = int(e);
  return (v >= 1 && v < 200) || (v >= 300 && v < 400) || e == QNetworkReply::ContentReSendError;
}

// Reduces Qt's errors to the codes that connectionErrorText words and ResponseError reports. Code
// 1 has a further effect: connectionFailed does not retry it.
int connectionErrorCode(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
      return 1;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
      return 2;
    case QNetworkReply::ContentReSendError:
      return 3;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
      return 4;
    default:
      return 5;
  }
}

// The answer's header as one text: the status line, then one line per header
// (a header given more than once, as Set-Cookie, gives one line per value).
QString headerTextOf(QNetworkReply* reply, int status, const QString& reason) {
  QString t =
      QStringLiteral("HTTP/1.1 ") + QString::number(status) + QLatin1Char(' ') + reason + QStringLiteral("\r\n");
  for (const auto& pair : reply->rawHeaderPairs()) {
    for (const QByteArray& value : pair.second.split('\n'))
      t += fromWin1252(pair.first) + QStringLiteral(": ") + fromWin1252(value) + QStringLiteral("\r\n");
  }
  return t;
}

// The value of a header line as the transport has always read it: from two
// characters after the ":" that follows `name` (letter case ignored) up to the
// next line feed, without a carriage return. found is false without such a line.
QString headerValue(const QString& header, const QString& name, bool* found = nullptr) {
  if (found) *found = false;
  const qsizetype at = header.indexOf(name, 0, Qt::CaseInsensitive);
  if (at < 0) return QString();
  const qsizetype colon = header.indexOf(QLatin1Char(':'), at);
  qsizetype end = header.indexOf(QLatin1Char('\n'), colon);
  if (end < 0) end = header.size();
  // Skips the colon and the one blank after it. In "Content-Length: 12" the colon is at 14, so the
  // value starts at 16 and reads "12".
  QString v = header.mid(colon + 2, end - colon - 2);
  if (v.endsWith(QLatin1Char('\r'))) v.chop(1);
  if (found) *found = true;
  return v;
}

// The target of a redirect: the line that begins with "LOCATION:" (any case).
QString locationOf(const QString& header) {
  const qsizetype at = header.indexOf(QStringLiteral("\nLOCATION:"), 0, Qt::CaseInsensitive);
  if (at < 0) return QString();
  // The search text is 10 characters long, so this is the position just after the colon. The
  // leading line feed in it keeps names that merely end in "location" from matching, and the
  // status line ensures that each header follows a line feed.
  const qsizetype from = at + 10;
  qsizetype end = header.indexOf(QLatin1Char('\n'), from);
  if (end < 0) end = header.size();
  QString v = header.mid(from, end - from);
  v.remove(QLatin1Char('\r'));
  return v.trimmed();
}

// Leading and trailing blanks of an inflated answer go.
QByteArray trimBlanks(const QByteArray& b) {
  qsizetype from = 0, to = b.size();
  while (from < to && b[from] == ' ') ++from;
  while (to > from && b[to - 1] == ' ') --to;
  return b.mid(from, to - from);
}

// Rewrites a file with CRLF line ends. Existing CRLF pairs are first reduced to LF, since
// otherwise the second replacement would turn them into CR CR LF. The whole file is held in
// memory, and QSaveFile leaves the old content in place when writing fails.
bool normaliseLineEnds(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QByteArray text = in.readAll();
  in.close();
  text.replace("\r\n", "\n");
  text.replace("\n", "\r\n");
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return false;
  return out.commit();
}

std::shared_ptr<CKyAppCfg> config() { return KyGlobals::KyApp().cfg(); }

std::shared_ptr<CUsrSettings> userSettings() { return KyGlobals::KyApp().memberAs<CUsrSettings>(AppMember::UsrSets); }

}  // namespace

// Both timers fire once per start. onIdleTimeout starts its timer again itself when data has moved
// in the meantime.
CSysRemote::CSysRemote() {
  m_idle.setSingleShot(true);
  connect(&m_idle, &QTimer::timeout, this, &CSysRemote::onIdleTimeout);
  m_deadline.setSingleShot(true);
  connect(&m_deadline, &QTimer::timeout, this, &CSysRemote::onDeadline);
  makeHttp();
}

CSysRemote::~CSysRemote() {
  kyLog(QStringLiteral("CSysRemote TERMINATE"));
  abandon();
  dropSink();
  m_http.reset();
  // Retired managers whose deleteLater has not run yet are deleted here. The QPointer is null for
  // those already gone, and deleting null does nothing.
  for (const auto& old : m_retired) delete old.data();
  m_retired.clear();
  m_jar.clear();
  m_files.clear();
}

// Leaves the object without a manager, so send answers with startFailure until makeHttp creates
// another.
void CSysRemote::ObjectCleanup() {
  abandon();
  dropSink();
  m_kind = Kind::Idle;
  m_http.reset();
  m_jar.clear();
}

// Puts a new network manager in place and applies the stored proxy to it. The old one is released
// through deleteLater because a renewal can happen inside a signal of its own reply: a retry runs
// from onFinished through resend to renewalRule.
void CSysRemote::makeHttp() {
  if (m_http) {
    QNetworkAccessManager* old = m_http.release();
    old->deleteLater();
    // Entries whose manager has been deleted are dropped here, which keeps the list from growing
    // with each renewal.
    std::erase_if(m_retired, [](const QPointer<QNetworkAccessManager>& p) { return p.isNull(); });
    m_retired.emplace_back(old);
  }
  m_http = std::make_unique<QNetworkAccessManager>();
  // Cookies, redirects and caching are the transport's own business.
  m_http->setCookieJar(nullptr);
  m_http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  ++m_generation;
  applyProxy();
}

void CSysRemote::setProxy(const QString& proxy) {
  m_proxy = proxy;
  applyProxy();
}

// Connects directly when the setting is blank or names no host. Port 80 holds unless
// ParseProxyText finds another one.
void CSysRemote::applyProxy() {
  if (!m_http) return;
  if (m_proxy.trimmed().isEmpty()) {
    m_http->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return;
  }
  QString host;
  int port = 80;
  ParseProxyText(m_proxy, host, port);
  if (host.isEmpty()) {
    kyErr(QStringLiteral("The proxy setting '") + m_proxy + QStringLiteral("' names no host; connecting directly"));
    m_http->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return;
  }
  m_http->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port)));
}

// Gives the folder part of the last address, including its final slash: a path /a/b.xml yields
// /a/. The address really sent is preferred, since a redirect or the download host may have
// changed it. Without a slash the result is empty.
QString CSysRemote::BaseURL() const {
  const QString& u = m_requestedUrl.isEmpty() ? m_url : m_requestedUrl;
  return u.left(u.lastIndexOf(QLatin1Char('/')) + 1);
}

// A missing, unreadable, zero or negative setting falls back to the default number of seconds.
int CSysRemote::idleMilliseconds() const {
  bool ok = false;
  const int s = config()->CfgValue(QStringLiteral("general"), QStringLiteral("HttpIdleTimeout")).trimmed().toInt(&ok);
  return (ok && s > 0 ? s : kDefaultIdleSeconds) * 1000;
}

// The time allowed grows with the expected size. The integer division comes first, so only full
// blocks of kBytesPerExtraSecond add a second and a smaller remainder adds nothing. The sum is
// formed in 64 bits and limited to the int range that QTimer takes.
int CSysRemote::deadlineMilliseconds() const {
  bool ok = false;
  const int s = config()->CfgValue(QStringLiteral("general"), QStringLiteral("HttpDeadline")).trimmed().toInt(&ok);
  const qint64 base = qint64(ok && s > 0 ? s : AnswerLimits::kDefaultDeadlineSeconds) * 1000;
  const qint64 extra = std::max<qint64>(m_expectedSize, 0) / AnswerLimits::kBytesPerExtraSecond * 1000;
  return int(std::min<qint64>(base + extra, std::numeric_limits<int>::max()));
}

// The largest number of bytes the current answer may bring. A maxBytes of 0 or less selects the
// default of the kind, so a remote call redirected to a GET, which passes 0, keeps the limit of a
// remote call.
qint64 CSysRemote::answerCap() const {
  switch (m_kind) {
    case Kind::GetFile:
      return m_maxBytes > 0 ? m_maxBytes : AnswerLimits::kCatalogueFile;
    case Kind::GetMemory:
      return m_maxBytes > 0 ? m_maxBytes : AnswerLimits::kRemoteCall;
    default:
      return AnswerLimits::kRemoteCall;
  }
}

// Counts requests and renews the manager once the count exceeds the threshold. With a threshold of
// 3 the fourth request already runs on the new manager, and counting restarts from 0 after it.
// Zero turns renewal off, and a negative value also holds the counter at 0.
void CSysRemote::renewalRule() {
  ++m_requestCount;
  const int threshold = config()->ResetHttpThreshold();
  if (threshold > 0 && m_requestCount > threshold) {
    abandon();
    makeHttp();
    kyLog(QStringLiteral("The HTTP object was renewed after %1 requests").arg(threshold));
    m_requestCount = 0;
  } else if (threshold < 0) {
    m_requestCount = 0;
  }
}

// Starts a remote call. With resend set, the address, command and file list passed in are ignored
// and those stored by the first attempt are used; the body is built afresh from them. A new call
// clears the retry and redirect counts.
void CSysRemote::startRequestRPC(const QString& URL, const QString& command, const std::shared_ptr<CUtlArray>& fileList,
                                 bool resend) {
  kyLog(QStringLiteral("*********RPC**********"));
  abandon();
  dropSink();
  renewalRule();
  if (resend) {
    ++m_resendCount;
  } else {
    m_resendCount = 0;
    m_url = URL;
    m_command = command;
    m_files.clear();
    if (fileList) {
      for (const Variant& v : *fileList) m_files << v.toString();
    }
    m_callViaGet = false;
    m_redirects = 0;
  }

  RemoteMultipart::Options options;
  const auto cfg = config();
  const auto settings = userSettings();
  options.gzipSupport = cfg->GzipSupport();
  options.sendGzipInf = cfg->SendGZipInf();
  options.sendGzip = settings && settings->SendGzip();
  options.modeGzip = settings && settings->ModeGzip();
  const RemoteMultipart::Body body = RemoteMultipart::build(m_command, m_files, options);
  // The log gets the body's separate logged form, masked once more, and not the bytes that are
  // sent.
  kyLog(QStringLiteral("-----------------SENDING--------------\r\n") + m_mask.mask(body.logged) +
        QStringLiteral("--------------------------------------\r\n"));

  // Set before the refusal test, because refuseSecrets puts the kind back to Idle when it stops
  // the request.
  m_kind = Kind::RemoteCall;
  const QUrl url(m_url);
  // The session cookies go out only to a host that counts as the service's own.
  const QString cookieLine = ServiceAddresses(cfg.get()).isServiceHost(url) ? m_jar.cookieLine() : QString();
  // An estimate that serves both as the total reported by Activity and as the size from which the
  // deadline is worked out.
  m_expectedSize = body.bytes.size() + cookieLine.size() + body.contentType.size() + 200;
  if (refuseSecrets(url, m_command)) return;
  send(url, &body.bytes, body.contentType, cookieLine);
}

// The entry for callers, which clears the redirect state of an earlier request. redirected calls
// startGet directly instead, so that the redirect count and m_callViaGet survive the hop.
void CSysRemote::startRequestGet(const QString& URL, qint64 expectedSize, const QString& fileName, bool resend,
                                 qint64 maxBytes) {
  if (!resend) {
    m_callViaGet = false;
    m_redirects = 0;
  }
  startGet(URL, expectedSize, fileName, resend, maxBytes);
}

// Starts a GET into a file when a file name is given, otherwise into memory. On a resend the
// parameters are ignored in favour of the stored ones, and the file is opened anew because
// dropSink has discarded the partial data.
void CSysRemote::startGet(const QString& URL, qint64 expectedSize, const QString& fileName, bool resend,
                          qint64 maxBytes) {
  kyLog(QStringLiteral("*********GET**********"));
  abandon();
  dropSink();
  renewalRule();
  if (resend) {
    ++m_resendCount;
  } else {
    m_resendCount = 0;
    m_expectedSize = expectedSize;
    m_maxBytes = maxBytes;
    m_targetFile = fileName;
    m_url = URL;
  }
  const auto cfg = config();
  QString address = m_url;
  QString cookieLine;
  if (!m_targetFile.isEmpty()) {
    m_kind = Kind::GetFile;
    const QString host = cfg->DownloadHost();
    const qsizetype scheme = address.indexOf(QStringLiteral("://"));
    const qsizetype path = scheme < 0 ? -1 : address.indexOf(QLatin1Char('/'), scheme + 3);
    // Exchanges everything before the path for the configured download host, so /dir/f.txt is
    // fetched from there under the same path. The search for the path starts 3 characters after
    // the scheme to pass over the two slashes. An address without a path stays as it is.
    if (!host.isEmpty() && path >= 0) address = host + address.mid(path);
    // QSaveFile collects the data beside the target and replaces it only on commit, so a failed
    // download leaves the earlier file as it was.
    m_sink = std::make_unique<QSaveFile>(m_targetFile);
    m_arrived = 0;
    if (!m_sink->open(QIODevice::WriteOnly)) {
      kyErr(QStringLiteral("Error in opening file ") + m_targetFile);
      m_sink.reset();
      m_kind = Kind::Idle;
      m_redirect.clear();
      emit ResponseError(5, QStringLiteral("Could not write the file '") + m_targetFile + QLatin1Char('\''));
      return;
    }
  } else {
    m_kind = Kind::GetMemory;
    // Only a GET into memory can carry the cookies; a file download is sent without them.
    if (ServiceAddresses(cfg.get()).isServiceHost(QUrl(address))) cookieLine = m_jar.cookieLine();
  }
  const QUrl url(address);
  if (!refuseSecrets(url, QString())) send(url, nullptr, QString(), cookieLine);
  // Cleared only now because redirected passes m_redirect itself as URL by reference; emptying it
  // before the copy into m_url would lose the address.
  m_redirect.clear();
}

// Stops a request that would take a secret to a place where it is not allowed. The log mask serves
// as the detector: if masking changes the command or the address, a secret is in it. True means
// refused, with ResponseError already emitted, so the caller must not send.
bool CSysRemote::refuseSecrets(const QUrl& url, const QString& text) {
  const QString address = url.toString(QUrl::FullyEncoded);
  const bool carries = ServiceLogMask::maskByRules(text) != text || ServiceLogMask::maskByRules(address) != address;
  if (!carries || ServiceAddresses(config().get()).secretsAllowedTo(url)) return false;
  kyErr(QStringLiteral("A request carrying a password or login code to '") + url.host() +
        QStringLiteral("' was refused: it would go over plain http to an address the configuration does not name"));
  m_kind = Kind::Idle;
  dropSink();
  emit ResponseError(5, QStringLiteral("Could not connect to remote site: a password may only be sent over https"));
  return true;
}

// Builds the request and starts the transfer. On false the failure has already been signalled
// through startFailure.
bool CSysRemote::send(const QUrl& url, const QByteArray* body, const QString& contentTypeText,
                      const QString& cookieLine) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    startFailure(url.isValid() ? QStringLiteral("unsupported address") : QStringLiteral("invalid address"));
    return false;
  }
  if (!m_http) {
    startFailure(QStringLiteral("the transport was released"));
    return false;
  }
  m_requestedUrl = url.toString(QUrl::FullyEncoded);
  QNetworkRequest req(url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  req.setRawHeader("User-Agent", "JdPro");
  bool acceptSet = false;
  if (!contentTypeText.isEmpty()) {
    // The content type text can hold several header lines. The first is the bare Content-Type
    // value, and the following ones are split at their colon into name and value; a line without a
    // name before the colon is skipped.
    const QStringList lines = contentTypeText.split(QStringLiteral("\r\n"));
    req.setRawHeader("Content-Type", toWin1252(lines.first()));
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(QLatin1Char(':'));
      if (colon <= 0) continue;
      const QByteArray name = toWin1252(lines[i].left(colon).trimmed());
      req.setRawHeader(name, toWin1252(lines[i].mid(colon + 1).trimmed()));
      if (name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0) acceptSet = true;
    }
  }
  // Without a word of ours, the network layer would ask for compressed answers itself.
  if (!acceptSet) req.setRawHeader("Accept-Encoding", "identity");
  // Drops the first eight characters, the length of "Cookie: ", because setRawHeader writes the
  // header name itself.
  if (!cookieLine.isEmpty()) req.setRawHeader("Cookie", toWin1252(cookieLine.mid(8)));
  if (scheme == QLatin1String("https")) {
    QSslConfiguration ssl = req.sslConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    req.setSslConfiguration(ssl);
  }

  QNetworkReply* reply = nullptr;
  if (body) {
    // A call goes again only by the retry rule (failOrResend), never by the network
    // layer's own re-send after a closed connection.
    auto* once = new SingleSendBody(*body);
    req.setHeader(QNetworkRequest::ContentLengthHeader, QVariant::fromValue(qint64(body->size())));
    reply = m_http->post(req, once);
    // The reply becomes the owner of the body, which therefore lives as long as the transfer reads
    // from it.
    if (reply)
      once->setParent(reply);
    else
      delete once;
  } else {
    reply = m_http->get(req);
  }
  if (!reply) {
    startFailure(QStringLiteral("no transfer"));
    return false;
  }
  // The lambdas below capture this number, so a queued signal of an older attempt no longer
  // matches m_attempt and is ignored.
  const quint64 tag = ++m_attempt;
  m_reply = reply;
  m_sent = m_received = 0;
  connect(reply, &QNetworkReply::finished, this, [this, reply, tag] { onFinished(reply, tag); });
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, tag] { onHeaderArrived(reply, tag); });
  connect(reply, &QNetworkReply::readyRead, this, [this, reply, tag] { onReadyRead(reply, tag); });
  connect(reply, &QNetworkReply::downloadProgress, this,
          [this, tag](qint64 received, qint64) { onProgress(tag, -1, received); });
  connect(reply, &QNetworkReply::uploadProgress, this, [this, tag](qint64 sent, qint64) { onProgress(tag, sent, -1); });
  // The errors are only logged and not ignored, so Qt ends the transfer with a handshake error,
  // which becomes code 2.
  connect(reply, &QNetworkReply::sslErrors, this, [this, tag](const QList<QSslError>& errors) {
    if (tag != m_attempt) return;
    for (const QSslError& e : errors) kyErr(QStringLiteral("Certificate check failed: ") + e.errorString());
  });
  m_body.clear();
  m_bodyBytes = 0;
  m_idleMs = idleMilliseconds();
  m_lastData.start();
  m_idle.start(m_idleMs);
  m_deadline.start(deadlineMilliseconds());
  return true;
}

// Reports a request that never became a transfer. It bypasses failOrResend, so nothing is retried.
void CSysRemote::startFailure(const QString& reason) {
  kyLog(QStringLiteral("*********ERR**********"));
  kyLog(QStringLiteral("RPC ERROR: ") + reason);
  m_kind = Kind::Idle;
  dropSink();
  emit ResponseError(5, QStringLiteral("Could not connect to remote site"));
}

// Ends the running transfer without any signal to the subscribers. The reply is forgotten and
// disconnected before abort, because abort emits finished at once and onFinished would treat that
// as a failure. m_kind and the file sink stay as they are: a retry still needs the kind, and
// callers drop the sink themselves.
void CSysRemote::abandon() {
  m_idle.stop();
  m_deadline.stop();
  m_body.clear();
  if (!m_reply) return;
  QNetworkReply* r = m_reply;
  m_reply = nullptr;
  disconnect(r, nullptr, this, nullptr);
  r->abort();
  r->deleteLater();
}

// Also closes the kept connections, so that the next attempt opens a new one. The stored request
// and m_kind survive for resend.
void CSysRemote::resetHttp() {
  abandon();
  if (m_http) m_http->clearConnectionCache();
}

// cancelWriting discards the collected data, so the target file keeps its earlier content.
void CSysRemote::dropSink() {
  if (!m_sink) return;
  m_sink->cancelWriting();
  m_sink.reset();
}

void CSysRemote::Reset() { resetHttp(); }

// Emits no signal of its own. Setting Idle also tells failOrResend, when the cancel comes from a
// ResendRequest subscriber, to give up the retry.
void CSysRemote::CancelRequest() {
  kyLog(QStringLiteral("*********CANCEL**********"));
  abandon();
  dropSink();
  m_resendCount = 0;
  m_kind = Kind::Idle;
  m_callViaGet = false;
}

// Refuses an answer by its announced length before the body is collected. An answer that announces
// none is caught by the running count in onReadyRead.
void CSysRemote::onHeaderArrived(QNetworkReply* reply, quint64 tag) {
  if (tag != m_attempt || reply != m_reply) return;
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > answerCap())
    refuseOversized(QStringLiteral("announces %1 bytes").arg(length.toLongLong()));
}

void CSysRemote::onReadyRead(QNetworkReply* reply, quint64 tag) {
  if (tag != m_attempt || reply != m_reply) return;
  m_lastData.start();
  // Read as it comes, so that no layer below holds more than the cap.
  const QByteArray data = reply->readAll();
  // Counts the bytes as they arrive, still compressed where gzip is used, and includes the bodies
  // of error answers.
  m_bodyBytes += data.size();
  if (m_bodyBytes > answerCap()) {
    refuseOversized(QStringLiteral("brings more than %1 bytes").arg(answerCap()));
    return;
  }
  if (m_kind != Kind::GetFile) {
    m_body += data;
    return;
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status < 200 || status > 299 || !m_sink) return;  // only the wanted answer goes into the file
  m_arrived += data.size();
  if (m_sink->write(data) != data.size()) {
    kyErr(QStringLiteral("Error in writing file ") + m_targetFile);
    // A write error ends the download without a retry and removes the partial data.
    abandon();
    dropSink();
    m_kind = Kind::Idle;
    emit ResponseError(5, QStringLiteral("Could not write the file '") + m_targetFile + QLatin1Char('\''));
  }
}

// Either count may be -1, which means not reported and never exceeds the stored one. If 500 bytes
// were sent and the upload then reports 0, the sum stays at 500; 120 received bytes make it 620.
// Each report also counts as a sign of life for the idle timer.
void CSysRemote::onProgress(quint64 tag, qint64 sent, qint64 received) {
  if (tag != m_attempt || !m_reply) return;
  m_lastData.start();
  // The network layer ends an upload with a report of 0 bytes: counts only grow.
  if (sent > m_sent) m_sent = sent;
  if (received > m_received) m_received = received;
  const qint64 n = m_sent + m_received;
  kyLog(QStringLiteral("*********TRANSFER**********"));
  kyLog(QStringLiteral("HTTPDataTransferred %1 (total=%2)").arg(n).arg(m_expectedSize));
  emit Activity(n, m_expectedSize);
}

void CSysRemote::onIdleTimeout() {
  if (!m_reply) return;
  // Data moved since the timer was set: wait for the rest of the interval.
  const qint64 quiet = m_lastData.elapsed();
  // Data does not restart the timer but only m_lastData. With an interval of 60000 ms and the last
  // data 20000 ms ago, the timer is set for the remaining 40000 ms.
  if (quiet < m_idleMs) {
    m_idle.start(int(m_idleMs - quiet));
    return;
  }
  kyErr(QStringLiteral("No data moved for %1 seconds: the transfer is given up").arg(m_idleMs / 1000));
  abandon();
  connectionFailed(4, QStringLiteral("inactivity time-out"));
}

// Limits the whole attempt even while data keeps moving, which the idle timer would allow without
// end. A retry gets a full new deadline from send.
void CSysRemote::onDeadline() {
  if (!m_reply) return;
  kyErr(QStringLiteral("The transfer did not end within %1 seconds: it is given up").arg(deadlineMilliseconds() / 1000));
  abandon();
  connectionFailed(4, QStringLiteral("overall time-out"));
}

// Gives up an answer above the cap without a retry. The cap and the suffix are read first because
// both depend on m_kind, which is set to Idle further down.
void CSysRemote::refuseOversized(const QString& what) {
  const qint64 cap = answerCap();
  const QString suffix = fileSuffix();
  kyErr(QStringLiteral("The answer of '") + m_mask.mask(m_requestedUrl) + QStringLiteral("' ") + what +
        QStringLiteral(", more than the %1 bytes it may bring: it is given up").arg(cap));
  abandon();
  dropSink();
  m_kind = Kind::Idle;
  m_callViaGet = false;
  emit ResponseError(5, QStringLiteral("The answer from the server is too large") + suffix);
}

// Evaluates an ended transfer in a fixed order: size, connection, redirect, status, and only then
// the content. A reply that is no longer the current one is just deleted.
void CSysRemote::onFinished(QNetworkReply* reply, quint64 tag) {
  if (tag != m_attempt || reply != m_reply) {
    reply->deleteLater();
    return;
  }
  m_idle.stop();
  m_deadline.stop();
  // Forgotten before the outcome is handled, so that a retry or redirect started from here does
  // not abort this finished reply in abandon.
  m_reply = nullptr;
  disconnect(reply, nullptr, this, nullptr);
  const QNetworkReply::NetworkError err = reply->error();
  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
  const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  const QString header = headerTextOf(reply, status, reason);
  const QString detail = reply->errorString();
  const QByteArray rest = reply->readAll();
  reply->deleteLater();
  // The last bytes can arrive together with finished, without passing through onReadyRead, so they
  // are counted here and the cap is tested again.
  m_bodyBytes += rest.size();
  // For a file the earlier pieces are already in the sink and only the rest remains; otherwise the
  // collected pieces and the rest are joined, which leaves m_body empty.
  QByteArray body = m_kind == Kind::GetFile ? rest : std::exchange(m_body, QByteArray()) + rest;
  if (m_bodyBytes > answerCap()) {
    refuseOversized(QStringLiteral("brings more than %1 bytes").arg(answerCap()));
    return;
  }

  // Status 0 means that no HTTP answer came at all. It counts as a connection failure even if Qt
  // names no error, and then gets code 5.
  if (isConnectionError(err) || status == 0) {
    connectionFailed(connectionErrorCode(err), detail);
    return;
  }
  // Only 302 is followed. Other redirect statuses such as 301 or 307 fall under the next test and
  // end as HTTP errors.
  if (status == 302) {
    redirected(header);
    return;
  }
  if (status < 200 || status > 299) {
    httpFailed(status, reason, header);
    return;
  }
  if (m_kind == Kind::GetFile) {
    if (m_sink) m_arrived += body.size();
    if (m_sink && !body.isEmpty() && m_sink->write(body) != body.size()) {
      kyErr(QStringLiteral("Error in writing file ") + m_targetFile);
      // Without a sink, finishDownload reports the file as not written.
      dropSink();
    }
    finishDownload(header);
    return;
  }
  // The answer of a remote call or of a GET into memory.
  takeCookies(header);
  QByteArray answer = body;
  if (header.contains(QStringLiteral("Content-Encoding: gzip"), Qt::CaseInsensitive)) {
    QString why;
    // Data that does not inflate is treated like a transmission fault: the connections are closed
    // and the request may be repeated.
    if (!RemoteCompression::inflateGzip(body, answer, why)) {
      kyErr(QStringLiteral("The compressed answer could not be decoded: ") + why);
      resetHttp();
      failOrResend(5, QStringLiteral("Bad compressed answer from server") + fileSuffix(), true);
      return;
    }
    answer = trimBlanks(answer);
  }
  completeInMemory(answer);
}

// Cookies are accepted only from the service's own host, judged by the address really requested
// and not by the one first asked for.
void CSysRemote::takeCookies(const QString& header) {
  if (ServiceAddresses(config().get()).isServiceHost(QUrl(m_requestedUrl))) m_jar.takeFromHeader(header, m_mask);
}

void CSysRemote::logReady() {
  kyLog(QStringLiteral("*********READY**********"));
  kyLog(QStringLiteral("dataReady"));
  kyLog(QStringLiteral("In CSysRemote HTTP Ready!"));
}

// Delivers an answer held in memory. A GET that stands in for a redirected call is reported as a
// remote call, so the caller does not notice the detour. The state is reset before the signal,
// because a subscriber may start the next request from within it.
void CSysRemote::completeInMemory(const QByteArray& answer) {
  logReady();
  const bool asCall = m_kind == Kind::RemoteCall || m_callViaGet;
  m_kind = Kind::Idle;
  m_callViaGet = false;
  const QString text = fromWin1252(answer);
  if (asCall)
    emit ResponseRPCComplete(text);
  else
    emit ResponseGetComplete(text);
}

void CSysRemote::finishDownload(const QString& header) {
  logReady();
  m_kind = Kind::Idle;
  kyLog(QStringLiteral("++++++++++++++++++++ in HTTPReady, GetSaveToFile ++++++++++++++++++++"));
  kyLog(QStringLiteral("Header is :") + m_mask.mask(header) + QStringLiteral("\r\nFilename is :") + m_targetFile);
  // The commit is the moment at which the new file takes the target's place; a null sink means
  // that an earlier write failed.
  const bool written = m_sink && m_sink->commit();
  m_sink.reset();
  if (!written) {
    kyErr(QStringLiteral("Error in writing file ") + m_targetFile);
    emit ResponseError(5, QStringLiteral("Could not write the file '") + m_targetFile + QLatin1Char('\''));
    return;
  }
  const QString type = headerValue(header, QStringLiteral("Content-Type: "));
  kyLog(QStringLiteral("Comparing Content-Type (text/) with Received Content-Type: ") + type);
  // Only text files get their line ends rewritten. If that fails the file stays as received, the
  // fault is logged and the download still counts as complete.
  if (type.contains(QStringLiteral("text/"), Qt::CaseInsensitive) && !normaliseLineEnds(m_targetFile))
    kyErr(QStringLiteral("Error in rewriting the line ends of ") + m_targetFile);
  bool found = false;
  const QString length = headerValue(header, QStringLiteral("Content-Length: "), &found);
  kyLog(QStringLiteral("Getting Content-Length ") + length);
  bool ok = false;
  const qint64 n = length.trimmed().toLongLong(&ok);
  // Keeps the length the server announced, not the size after the line ends were rewritten; -1
  // stands for none or an unreadable one.
  m_contentLength = (found && ok && header.contains(QLatin1Char(' '))) ? n : -1;
  emit ResponseGetComplete(QString());
}

// Follows a 302 by a GET to the new address. Cookies of the redirecting answer are taken first, so
// that the next request can already carry them.
void CSysRemote::redirected(const QString& header) {
  kyLog(QStringLiteral("HTTP REDIRECT"));
  takeCookies(header);
  const QString location = locationOf(header);
  const QUrl from(m_requestedUrl);
  // A relative location is completed from the address that was requested.
  const QUrl to = from.resolved(QUrl(location));
  QString refusal;
  // The tests run in order and the count rises only for a hop that passed the first two.
  // kMaxRedirects hops are followed and the next one is refused.
  if (location.isEmpty())
    refusal = QStringLiteral("the answer names no new address");
  else if (!ServiceAddresses::redirectAllowed(from, to))
    refusal = QStringLiteral("the new address '") + to.host() + QStringLiteral("' leaves the host or the encryption");
  else if (++m_redirects > kMaxRedirects)
    refusal = QStringLiteral("too many redirects");
  if (!refusal.isEmpty()) {
    kyErr(QStringLiteral("HTTP redirect refused: ") + m_mask.mask(refusal));
    dropSink();
    m_kind = Kind::Idle;
    m_callViaGet = false;
    emit ResponseError(5, QStringLiteral("HTTP Error 302: the redirect was refused") + fileSuffix());
    return;
  }
  m_redirect = to.toString(QUrl::FullyEncoded);
  logReady();
  kyLog(QStringLiteral("CALLING startReqGet on ") + m_mask.mask(m_redirect));
  if (m_kind == Kind::RemoteCall) {
    // A redirected call fetches its answer from the new address.
    m_callViaGet = true;
    startGet(m_redirect, m_expectedSize, QString(), false, 0);
  } else {
    startGet(m_redirect, m_expectedSize, m_targetFile, false, m_maxBytes);
  }
}

// Handles each status outside 200 to 299 except 302. The connections are closed, and the request
// may be repeated whatever the status is.
void CSysRemote::httpFailed(int status, const QString& reason, const QString& header) {
  kyLog(QStringLiteral("*********HTTPERROR**********"));
  kyLog(QStringLiteral("HTTP HEADER: ") + m_mask.mask(header));
  kyErr(QStringLiteral("HTTP ERROR: code=") + QString::number(status) + QStringLiteral(" desc=") + reason);
  const QString message =
      QStringLiteral("HTTP Error ") + QString::number(status) + QStringLiteral(": ") + reason + fileSuffix();
  resetHttp();
  failOrResend(5, message, true);
}

void CSysRemote::connectionFailed(int code, const QString& detail) {
  kyErr(QStringLiteral("HTTP ERROR: code=") + QString::number(code) + QStringLiteral(" (") + m_mask.mask(detail) +
        QLatin1Char(')'));
  const QString message = connectionErrorText(code) + fileSuffix();
  // A name that does not resolve will not resolve on a second try either.
  if (code != 1) resetHttp();
  failOrResend(code, message, code != 1);
}

// Decides between another attempt and the final error. m_resendCount is raised by the start
// methods, so with m_numRetry at 2 the request goes out at most three times: once, then with
// counts 1 and 2. The third failure emits ResponseError.
void CSysRemote::failOrResend(int code, const QString& message, bool resendable) {
  if (resendable && m_retry && m_resendCount < m_numRetry) {
    kyErr(QStringLiteral("Retrying the request :") + QString::number(m_resendCount + 1) + QLatin1Char('/') +
          QString::number(m_numRetry));
    // A new request started by a subscriber raises m_attempt in send, so the comparison after the
    // signal shows that this one is out of date.
    const quint64 attempt = m_attempt;
    emit ResendRequest(QString::number(code), message);
    // The subscriber may have cancelled or started another request meanwhile.
    if (m_attempt != attempt || m_kind == Kind::Idle) return;
    resend();
    return;
  }
  dropSink();
  m_kind = Kind::Idle;
  m_callViaGet = false;
  emit ResponseError(code, message);
}

// The empty arguments are never used, because resend makes both start methods take the stored
// request.
void CSysRemote::resend() {
  if (m_kind == Kind::RemoteCall)
    startRequestRPC(QString(), QString(), nullptr, true);
  else
    startGet(QString(), 0, QString(), true);
}

// Names the target file in error texts, and only while m_kind is still GetFile; for other kinds it
// is empty.
QString CSysRemote::fileSuffix() const {
  if (m_kind != Kind::GetFile) return QString();
  return QStringLiteral(" when synchronizing file '") + m_targetFile + QLatin1Char('\'');
}

}  // namespace ky
