#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

class QFile;
class QNetworkReply;

namespace ky {

// One HTTP(S) download of a picture address into a local file, with a size limit,
// an idle time-out, a check of the free disk space and cancellation. The call
// blocks its caller but lets pending events run while the transfer goes on, so a
// window's Cancel button can set HasCanceled meanwhile.
//
// The limit is checked against the answer's Content-Length as soon as the header
// arrives, before any of the body is written; an answer without one is cut once
// its body passes the limit. Both are refused with ErrorCode -1. A download that
// did not arrive whole leaves no output file behind, so no caller ever takes a
// fragment for a picture.
class CKyInetImg : public QObject, public KyObject {
  Q_OBJECT
 public:
  // Result codes of RetrieveUrlBinaryFile besides HTTP and transfer error numbers.
  enum Result : qint32 {
    ResultComplete = 1,       // the file arrived complete
    ResultNoSpace = 8,        // less free space than the limit on the output's disk
    ResultNoDrive = 32,       // the output's folder does not exist
    ResultIncomplete = 64,    // the byte count differs from the announced length or the file, or is 0
    ResultNoFile = 128,       // the output file is missing
    ResultNotFound = 404,     // the last data said "404 Object Not Found"
    ResultTimeout = 10060,    // no data for longer than Timeout
    ResultAborted = 80000,    // AbortHTTP
    ResultBadAddress = 12005  // the address is no http or https address: nothing was started
  };
  enum Error : qint16 { ErrNone = 0, ErrTooLarge = -1, ErrObject = -2, ErrHttp = -3, ErrCanceled = -6 };

  // Milliseconds since the epoch; the tests install a clock of their own.
  using Clock = std::function<qint64()>;

  CKyInetImg();
  ~CKyInetImg() override;

  QString typeName() const override { return QStringLiteral("CKyInetImg"); }
  void ObjectCleanup() override {}

  // Downloads strURL into UrlOutFile. SrcFileSize is the size limit and the free
  // space asked for; the two totals are kept and not used.
  qint32 RetrieveUrlBinaryFile(const QString& strURL, qint32 SrcFileSize, qint32 totalSoFarIn, qint32 totalMaxIn,
                               const QString& UrlOutFile);

  QString Proxy() const { return m_proxy; }
  void setProxy(const QString& v) { m_proxy = v; }
  // Idle time-out in seconds; 0 or less: none.
  qint16 Timeout() const { return m_timeout; }
  void setTimeout(qint16 v) { m_timeout = v; }
  qint32 MaxImageSize() const { return m_maxImageSize; }
  void setMaxImageSize(qint32 v) { m_maxImageSize = v; }
  qint16 ErrorCode() const { return m_errorCode; }
  void setErrorCode(qint16 v) { m_errorCode = v; }
  bool HasCanceled() const { return m_hasCanceled; }
  void setHasCanceled(bool v) { m_hasCanceled = v; }

  // ----- the transfer's events (called by the transfer, public for its tests)
  void HTTPReady(int code);
  void HTTPDataReceived(const QByteArray& DataReceived);
  void HTTPDataTransferred(qint64 ByteCount);
  void HTTPError(int errcode, const QString& errdesc);
  void HTTPObjectError(int code);
  void AbortHTTP() { m_aborted = true; }

  // The Content-Length of an answer header (any case), -1 when it has none, has no
  // line end after it or is no number.
  static qint32 GetLengthFromHeader(const QString& sHeader);

  void setClock(Clock clock) { m_clock = std::move(clock); }
  // How often the wait looks at the clock, in milliseconds.
  void setPollInterval(int ms) { m_pollMs = ms; }
  qint64 bytesTransferred() const { return m_transferred; }
  qint32 announcedLength() const { return m_announced; }

 private:
  qint32 CheckDiskSpace(const QString& outFile, qint32 needed) const;
  qint32 CheckFile(const QString& outFile) const;
  bool running() const;
  bool timedOut() const;
  qint64 now() const;
  void onHeader(QNetworkReply* reply);
  void onData(QNetworkReply* reply, QFile& out);

  QString m_proxy;
  qint16 m_timeout = 60;
  qint32 m_maxImageSize = 0;
  qint16 m_errorCode = 0;
  bool m_hasCanceled = false;
  bool m_ready = false;
  bool m_ok = true;
  bool m_aborted = false;
  bool m_checkLength = true;
  qint32 m_errorNumber = 0;
  qint64 m_transferred = 0;
  qint32 m_announced = -1;
  QByteArray m_lastData;
  qint64 m_lastActivity = 0;
  qint32 m_totalSoFar = 0;
  qint32 m_totalMax = 0;
  Clock m_clock;
  int m_pollMs = 100;
  InstanceCount mvarCount{"CKyInetImg"};
};

}  // namespace ky
