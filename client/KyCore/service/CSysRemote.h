#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "service/RemoteCookieJar.h"
#include "service/ServiceLogMask.h"

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace ky {

class CUtlArray;

// The HTTP transport of the web-service client, owned and driven by CSysRemoteRPC:
// one request at a time, a remote call (a multipart POST of the command and the
// attached files), a GET into memory or a GET into a file. A start hands the
// request to Qt's network access and returns; the end of the transfer, an error
// or the inactivity time-out is reported through the signals, from the event loop.
//
// Between requests it keeps the session cookies of the web service (sent to the
// service's hosts only), compresses large commands, asks for and inflates
// compressed answers, follows redirects that stay on the host, sends failed
// requests again when asked to, rewrites the host of downloads into a file and
// replaces its network access object after the configured number of requests.
// Every attempt carries a number: the end of an attempt that was given up (a
// re-send, a cancel, a time-out) never completes a later one.
//
// No answer is taken in whole without a limit: each has a size cap by its kind
// (AnswerLimits; a download into a file stops at the length it was announced with),
// and each attempt has an overall deadline besides the inactivity time-out.
class CSysRemote : public QObject, public KyObject {
  Q_OBJECT
 public:
  enum class Kind { Idle = 0, GetFile = 1, GetMemory = 2, RemoteCall = 3 };

  // Seconds without any data in either direction after which a transfer is
  // given up ([general] HttpIdleTimeout of the configuration, else this).
  static constexpr int kDefaultIdleSeconds = 60;
  // Redirects followed one after the other before the request fails.
  static constexpr int kMaxRedirects = 10;

  CSysRemote();
  ~CSysRemote() override;

  QString typeName() const override { return QStringLiteral("CSysRemote"); }

  // A remote call of the command with the attached files (full paths; null or
  // empty for none). With resend the other arguments are ignored and the kept
  // request goes again.
  void startRequestRPC(const QString& URL, const QString& command, const std::shared_ptr<CUtlArray>& fileList,
                       bool resend);
  // A GET into memory (empty fileName) or into the file; expectedSize is for the
  // progress figures and the deadline. maxBytes caps the answer's body (0: the cap of
  // its kind, a remote call's for memory and a catalogue file's for a file); an answer
  // that brings or announces more fails with nothing written.
  void startRequestGet(const QString& URL, qint64 expectedSize, const QString& fileName, bool resend,
                       qint64 maxBytes = 0);
  // Abandons the current request; nothing more is reported of it.
  void CancelRequest();
  // Abandons the transfer in progress and closes the open connections.
  void Reset();

  // "host:port", or empty for a direct connection.
  QString Proxy() const { return m_proxy; }
  void setProxy(const QString& proxy);
  bool Retry() const { return m_retry; }
  void setRetry(bool on) { m_retry = on; }
  int NumRetry() const { return m_numRetry; }
  void setNumRetry(int n) { m_numRetry = n; }
  // The address of the current or last request up to and including its last "/".
  QString BaseURL() const;
  // Content-Length of the last completed GET into a file, -1 when it had none.
  qint64 ContentLength() const { return m_contentLength; }
  // The bytes of the last GET into a file as they arrived, before the line ends of
  // a text answer were rewritten (the file may then be longer); -1 before any.
  qint64 ArrivedSize() const { return m_arrived; }

  // Releases the network access object and empties the cookie jar.
  void ObjectCleanup() override;

  // The masking routine of every logged request and answer; the call object
  // registers the login password with it.
  ServiceLogMask& logMask() { return m_mask; }
  const ServiceLogMask& logMask() const { return m_mask; }
  const RemoteCookieJar& cookies() const { return m_jar; }
  Kind kind() const { return m_kind; }
  // How many network access objects this transport has made so far.
  int httpGeneration() const { return m_generation; }

 signals:
  // The request failed for good.
  void ResponseError(int errcode, const QString& errMsg);
  // A GET ended: the answer of a GET into memory, "" for a GET into a file.
  void ResponseGetComplete(const QString& resp);
  void ResponseRPCComplete(const QString& resp);
  // Bytes moved so far in the current transfer and the expected total.
  void Activity(qint64 currXfer, qint64 total);
  // A failed request is being sent again.
  void ResendRequest(const QString& errcode, const QString& errMsg);

 private:
  // maxBytes is kept for re-sends (a re-send's own is ignored).
  void startGet(const QString& URL, qint64 expectedSize, const QString& fileName, bool resend, qint64 maxBytes = 0);
  bool send(const QUrl& url, const QByteArray* body, const QString& contentTypeText, const QString& cookieLine);
  void startFailure(const QString& reason);
  bool refuseSecrets(const QUrl& url, const QString& text);
  void renewalRule();
  void makeHttp();
  void applyProxy();
  void abandon();
  void resetHttp();
  void dropSink();
  int idleMilliseconds() const;
  int deadlineMilliseconds() const;
  // The cap of the answer in progress.
  qint64 answerCap() const;
  // The answer passed its cap: given up, not sent again, reported as a failure.
  void refuseOversized(const QString& what);

  void onReadyRead(QNetworkReply* reply, quint64 tag);
  void onProgress(quint64 tag, qint64 sent, qint64 received);
  void onFinished(QNetworkReply* reply, quint64 tag);
  void onIdleTimeout();
  void onDeadline();
  void onHeaderArrived(QNetworkReply* reply, quint64 tag);

  void redirected(const QString& header);
  void httpFailed(int status, const QString& reason, const QString& header);
  void connectionFailed(int code, const QString& detail);
  void failOrResend(int code, const QString& message, bool resendable);
  void resend();
  void finishDownload(const QString& header);
  void completeInMemory(const QByteArray& answer);
  void logReady();
  QString fileSuffix() const;
  void takeCookies(const QString& header);

  InstanceCount mvarCount{"CSysRemote"};
  std::unique_ptr<QNetworkAccessManager> m_http;
  std::vector<QPointer<QNetworkAccessManager>> m_retired;  // replaced objects, deleted later
  int m_generation = 0;
  Kind m_kind = Kind::Idle;

  // The request kept for re-sending.
  QString m_url;
  QString m_command;
  QStringList m_files;
  qint64 m_expectedSize = 0;
  qint64 m_maxBytes = 0;  // the GET's own cap (0: its kind's)
  QString m_targetFile;
  // A redirected remote call continues as a GET into memory and completes as a call.
  bool m_callViaGet = false;
  int m_redirects = 0;

  QString m_requestedUrl;  // the address of the attempt in progress (after any rewrite)
  QString m_redirect;
  int m_resendCount = 0;
  int m_requestCount = 0;
  bool m_retry = false;
  int m_numRetry = 5;
  qint64 m_contentLength = -1;
  qint64 m_arrived = -1;
  QString m_proxy;

  RemoteCookieJar m_jar;
  ServiceLogMask m_mask;

  QNetworkReply* m_reply = nullptr;
  quint64 m_attempt = 0;
  qint64 m_sent = 0, m_received = 0;
  std::unique_ptr<QSaveFile> m_sink;
  QByteArray m_body;       // the answer of a memory kind as it arrives
  qint64 m_bodyBytes = 0;  // body bytes of the attempt in progress
  QTimer m_deadline;       // the attempt's overall time
  QTimer m_idle;
  QElapsedTimer m_lastData;  // since data last moved in the attempt in progress
  int m_idleMs = kDefaultIdleSeconds * 1000;
};

}  // namespace ky
