#pragma once

#include <QAbstractHttpServer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

#include "FakeAnswer.h"
#include "FakeFault.h"
#include "FakeGroup.h"
#include "FakeRequest.h"
#include "FakeServiceKey.h"

class QTcpSocket;

namespace ky::fake {

// A small stand-in for the web service, for the tests and for trying the program
// by hand. It listens on 127.0.0.1 only and speaks the service's protocol: remote
// calls are multipart POSTs whose "KyClientCommand" part holds a KyClientRequest
// (compressed ones are inflated), answered with a KyClientResponse; every other
// GET serves a file.
//
// Where answers come from, first match wins:
// 1. a handler set with setRpcHandler (by request name) or setGetHandler (by the
//    beginning of the path);
// 2. the scripted answers under the root folder:
//      rpc/<Request>.<n>.xml     the answer to the n-th call of that request (from 1)
//      rpc/<Request>.<group>.xml for a request with a `group` attribute
//      rpc/<Request>.xml         every call of that request
//      get/<path of the address> the body of a GET
//    (a scripted LoginReq answer is used for a login with the right password);
// 3. the built-in answers: LoginReq checks the accounts and sets the session
//    cookie, TimeSynchReq gives the clock difference, VersionReq, AnnouncementsReq,
//    GroupMapReq answers the map set with setGroupMap for its group (the
//    objects served at <base>/groups/<group>/<name>), else a plain success, as
//    GroupActionReq and SubmitReq do; the banner
//    (client_redirect.x with dest=ad) gives the banner page; any other request
//    fails with "UNKNOWN_REQUEST", any other GET is 404.
//
// Faults (addFault) make it misbehave on the requests they match. Every request is
// recorded in memory, never on disk: the tests check what arrived.
//
// To add a request of the protocol, give it a built-in answer in remoteCall()
// (FakeService.cpp) or let the tests script it.
class FakeService : public QAbstractHttpServer {
  Q_OBJECT
 public:
  using Handler = std::function<FakeAnswer(const FakeRequest&)>;

  explicit FakeService(QObject* parent = nullptr);
  ~FakeService() override;

  // Serves https with this certificate and private key (PEM files); before start.
  bool useTls(const QString& certificatePem, const QString& keyPem);
  // Listens on 127.0.0.1 (port 0: a free one) and answers from root.
  bool start(const QString& root, quint16 port = 0);
  quint16 port() const { return m_port; }
  QString root() const { return m_root; }
  // "http://127.0.0.1:<port>" (https with TLS).
  QString baseUrl() const;
  // The client pages' base address to configure as serverURL: baseUrl + "/my/client".
  QString clientUrl() const { return baseUrl() + QStringLiteral("/my/client"); }

  void addAccount(const QString& user, const QString& password) { m_accounts.insert(user, password); }
  // The cookie set by every accepted login (default: KYSESSION and a random value).
  void setSessionCookie(const QString& name, const QString& value);
  QString sessionCookieName() const { return m_cookieName; }
  QString sessionCookieValue() const { return m_cookieValue; }
  // A KyStatus element of an accepted login's answer.
  void addLoginStatus(const QString& status, const QString& text) { m_loginStatus.append({status, text}); }
  // Answers go gzip-compressed to requests that accept it.
  void setCompressAnswers(bool on) { m_compress = on; }
  // Seconds the service's clock runs ahead of the client's.
  void setClockOffset(int seconds) { m_clockOffset = seconds; }
  // An empty handler removes the one set before.
  void setRpcHandler(const QString& requestName, Handler handler) {
    if (handler) m_rpcHandlers.insert(requestName, std::move(handler));
    else m_rpcHandlers.remove(requestName);
  }
  void setGetHandler(const QString& pathPrefix, Handler handler) {
    m_getHandlers.append({pathPrefix, std::move(handler)});
  }
  // The map answered to GroupMapReq for `group`, and its objects served by GET.
  void setGroupMap(const QString& group, const FakeGroup& map) { m_groups.insert(group, map); }
  void clearGroupMap(const QString& group) { m_groups.remove(group); }
  // The address under which the objects of a group are served (the map's BaseURL).
  QString groupBaseUrl(const QString& group) const;
  // Every delete and update the GroupActionReqs brought (of one group, or of all).
  QList<FakeGroupAction> groupActions(const QString& group = QString()) const;

  void addFault(const FakeFault& fault) { m_faults.append(fault); }
  // Body bytes the last slow answer had sent when it ended or the client went away.
  qsizetype trickledBytes() const { return m_trickled; }
  void clearFaults() { m_faults.clear(); }
  // Prints one line per request (method, path, request name) to standard output.
  void setEcho(bool on) { m_echo = on; }
  // The page of the built-in banner answer; none (an empty page) unless one is set.
  void setBanner(const QByteArray& html) { m_banner = html; }

  const QList<FakeRequest>& requests() const { return m_requests; }
  QList<FakeRequest> requestsNamed(const QString& requestName) const;
  int count(const QString& requestName) const { return int(requestsNamed(requestName).size()); }
  void clearRequests() { m_requests.clear(); }

  const FakeServiceKey& key() const { return FakeServiceKey::shared(); }
  // The public key the client sent with its last login (binary digits).
  QString clientKeyN() const { return m_clientN; }
  QString clientKeyE() const { return m_clientE; }

  // A gzip member (RFC 1952) of the data.
  static QByteArray gzip(const QByteArray& data);

 signals:
  void requestReceived(int index);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  FakeAnswer answerFor(FakeRequest& r);
  FakeAnswer remoteCall(const FakeRequest& r);
  FakeAnswer plainGet(const FakeRequest& r);
  FakeAnswer login(const FakeRequest& r);
  FakeAnswer groupMap(const QString& group, const FakeGroup& map) const;
  std::optional<FakeAnswer> scripted(const FakeRequest& r) const;
  std::optional<FakeFault> takeFault(const FakeRequest& r);
  bool matches(const FakeFault& f, const FakeRequest& r) const;
  void respond(const QHttpServerRequest& request, QTcpSocket* socket, const FakeRequest& r, FakeAnswer a);
  // A transfer that starts and then goes quiet, with the connection left open.
  static void stallMidBody(QTcpSocket* socket, const FakeAnswer& a, const FakeFault& f);
  void misbehave(const QHttpServerRequest& request, QTcpSocket* socket, const FakeRequest& r, FakeAnswer a,
                 const FakeFault& f);

  QString m_root;
  quint16 m_port = 0;
  bool m_tls = false;
  bool m_compress = false;
  bool m_echo = false;
  int m_clockOffset = 0;
  QHash<QString, QString> m_accounts;
  QString m_cookieName = QStringLiteral("KYSESSION");
  QString m_cookieValue;
  QList<QPair<QString, QString>> m_loginStatus;
  QHash<QString, Handler> m_rpcHandlers;
  QList<QPair<QString, Handler>> m_getHandlers;
  QList<FakeFault> m_faults;
  QHash<QString, FakeGroup> m_groups;
  QList<FakeRequest> m_requests;
  QHash<QString, int> m_calls;
  QString m_clientN, m_clientE;
  int m_nextListingId = 1000;
  qsizetype m_trickled = 0;
  QByteArray m_banner;
};

}  // namespace ky::fake
