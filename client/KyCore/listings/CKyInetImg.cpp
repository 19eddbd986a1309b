/*
 * Fetches one picture address into a local file while the caller waits in a nested event loop.
 * RetrieveUrlBinaryFile resets the state flags, checks disk space and address, then starts the
 * request; the reply's signals feed onHeader and onData, which set those flags directly or through
 * the HTTP... methods. The loop ends once running() turns false, whether by completion, error,
 * cancellation, abort or idle time-out. Afterwards the flags are turned into a result code, and a
 * file that is not whole is removed.
 */
#include "listings/CKyInetImg.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>

#include "foundation/base/DebugSink.h"
#include "foundation/host/NetUtilities.h"

namespace ky {
namespace {

// The error number of a transfer that failed below HTTP (connection refused, reset,
// TLS): kept apart from the HTTP status numbers and from the result codes.
constexpr qint32 kTransportErrorBase = 20000;
// The output file could not be written.
constexpr int kWriteFailed = 1;

}  // namespace

CKyInetImg::CKyInetImg() = default;

CKyInetImg::~CKyInetImg() = default;

qint64 CKyInetImg::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

// Whole seconds are compared, so with a time-out of 60 an idle time of 60,999 ms still gives 60
// and passes; 61,000 ms is the first that counts as timed out.
bool CKyInetImg::timedOut() const { return m_timeout > 0 && (now() - m_lastActivity) / 1000 > m_timeout; }

bool CKyInetImg::running() const { return !m_hasCanceled && m_ok && !m_ready && !m_aborted && !timedOut(); }

qint32 CKyInetImg::CheckDiskSpace(const QString& outFile, qint32 needed) const {
  const QString dir = QFileInfo(outFile).absolutePath();
  if (!QFileInfo(dir).isDir()) return ResultNoDrive;
  const QStorageInfo disk(dir);
  if (!disk.isValid() || !disk.isReady()) return ResultNoDrive;
  if (disk.bytesAvailable() < needed) return ResultNoSpace;
  return 0;
}

// Compares the counted bytes with the size on disk, so the output file must be closed first;
// buffered bytes would otherwise be missing from the size. Zero bytes count as incomplete.
qint32 CKyInetImg::CheckFile(const QString& outFile) const {
  const QFileInfo fi(outFile);
  if (!fi.isFile()) return ResultNoFile;
  if (m_transferred == 0 || m_transferred != fi.size()) return ResultIncomplete;
  return ResultComplete;
}

qint32 CKyInetImg::GetLengthFromHeader(const QString& sHeader) {
  const qsizetype at = sHeader.indexOf(QLatin1String("Content-Length:"), 0, Qt::CaseInsensitive);
  if (at < 0) return -1;
  const qsizetype end = sHeader.indexOf(QLatin1String("\r\n"), at + 1);
  if (end < 0) return -1;
  // For "Content-Length: 512\r\n" at is 0, from is 15 and end is 19; the four characters between
  // trim to "512".
  const qsizetype from = at + qsizetype(sizeof("Content-Length:") - 1);
  bool ok = false;
  const qint64 n = sHeader.mid(from, end - from).trimmed().toLongLong(&ok);
  if (!ok || n < 0) return -1;
  // A length beyond the 32-bit range is above every limit.
  return n > 0x7fffffff ? 0x7fffffff : qint32(n);
}

// ----- the transfer's events

void CKyInetImg::HTTPReady(int code) {
  (void)code;
  m_ready = true;
}

// Keeps the latest chunk, not the whole body; the "404 Object Not Found" test after the wait looks
// at this chunk.
void CKyInetImg::HTTPDataReceived(const QByteArray& DataReceived) { m_lastData = DataReceived; }

void CKyInetImg::HTTPDataTransferred(qint64 ByteCount) {
  m_transferred = ByteCount;
  if (ByteCount > 0) m_lastActivity = now();
}

void CKyInetImg::HTTPError(int errcode, const QString& errdesc) {
  m_ok = false;
  m_errorNumber = errcode;
  m_errorCode = ErrHttp;
  kyLog(QStringLiteral("Picture download failed: ") + QString::number(errcode) + QLatin1Char(' ') + errdesc);
}

void CKyInetImg::HTTPObjectError(int code) {
  m_ok = false;
  m_errorNumber = code;
  m_errorCode = ErrObject;
}

void CKyInetImg::onHeader(QNetworkReply* reply) {
  if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
  m_lastActivity = now();
  if (!m_checkLength) return;
  QString header;
  for (const auto& [name, value] : reply->rawHeaderPairs())
    header += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
  if (header.isEmpty()) return;
  m_announced = GetLengthFromHeader(header);
  if (m_announced > m_maxImageSize) {
    // Stopped before any of the body is written; the check stays armed.
    m_hasCanceled = true;
    m_errorCode = ErrTooLarge;
    return;
  }
  m_checkLength = false;
}

void CKyInetImg::onData(QNetworkReply* reply, QFile& out) {
  if (m_hasCanceled || !m_ok) return;
  const QByteArray data = reply->readAll();
  if (data.isEmpty()) return;
  // With a limit of 1000 and 900 bytes stored, a chunk of 100 still fits; one of 101 is dropped
  // whole and ends the transfer.
  if (m_transferred + data.size() > m_maxImageSize) {
    // No announced length (or a wrong one): the body is cut at the limit.
    m_hasCanceled = true;
    m_errorCode = ErrTooLarge;
    return;
  }
  if (out.write(data) != data.size()) {
    kyErr(QStringLiteral("Picture download: the file ") + out.fileName() + QStringLiteral(" cannot be written"));
    HTTPObjectError(kWriteFailed);
    return;
  }
  HTTPDataReceived(data);
  HTTPDataTransferred(m_transferred + data.size());
}

// ----- one download

qint32 CKyInetImg::RetrieveUrlBinaryFile(const QString& strURL, qint32 SrcFileSize, qint32 totalSoFarIn,
                                         qint32 totalMaxIn, const QString& UrlOutFile) {
  m_totalSoFar = totalSoFarIn;
  m_totalMax = totalMaxIn;
  m_errorCode = ErrNone;
  m_checkLength = true;
  // A cancel or abort set before the call is cleared here, so it has to come while the transfer
  // waits.
  m_hasCanceled = false;
  m_ready = false;
  m_aborted = false;
  m_ok = true;
  m_maxImageSize = SrcFileSize;
  m_transferred = 0;
  m_announced = -1;
  m_lastData.clear();
  m_errorNumber = 0;

  // Runs before the file is opened, as does the address check: when either fails, a file already
  // at this path stays as it was and ErrorCode is still ErrNone, so the caller must look at the
  // result.
  qint32 result = CheckDiskSpace(UrlOutFile, SrcFileSize);
  if (result != 0) return result;

  const QUrl url(strURL.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    kyLog(QStringLiteral("Picture download: '") + strURL + QStringLiteral("' is no http or https address"));
    return ResultBadAddress;
  }
  QFile out(UrlOutFile);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    kyErr(QStringLiteral("Picture download: the file ") + UrlOutFile + QStringLiteral(" cannot be made"));
    return ResultNoFile;
  }

  QNetworkAccessManager http;
  QString proxyHost;
  int proxyPort = 0;
  // A text that ParseProxyText refuses leads to a direct connection. NoProxy is set explicitly so
  // that an application-wide proxy does not step in.
  if (!m_proxy.trimmed().isEmpty() && ParseProxyText(m_proxy, proxyHost, proxyPort))
    http.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxyHost, quint16(proxyPort)));
  else
    http.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // The limit counts the picture's own bytes, so the answer comes uncompressed.
  request.setRawHeader("Accept-Encoding", "identity");

  QEventLoop wait;
  QTimer poll;
  m_lastActivity = now();
  QNetworkReply* reply = http.get(request);
  const auto check = [this, &wait] {
    if (!running()) wait.quit();
  };
  connect(reply, &QNetworkReply::metaDataChanged, &wait, [this, reply, check] {
    onHeader(reply);
    check();
  });
  connect(reply, &QNetworkReply::readyRead, &wait, [this, reply, &out, check] {
    onData(reply, out);
    check();
  });
  // Takes the last bytes first, then judges. An HTTP status of 400 or more wins over Qt's own
  // error number, so a missing page gives 404; a refused connection, Qt's error 1, gives 20001.
  connect(reply, &QNetworkReply::finished, &wait, [this, reply, &out, check] {
    onData(reply, out);
    if (!m_hasCanceled && m_ok) {
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      if (status.isValid() && status.toInt() >= 400)
        HTTPError(status.toInt(), reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
      else if (reply->error() != QNetworkReply::NoError)
        HTTPError(kTransportErrorBase + int(reply->error()), reply->errorString());
      else
        HTTPReady(status.toInt());
    }
    check();
  });
  // Setting HasCanceled or going idle raises no signal, so the timer looks at the flags and the
  // clock.
  connect(&poll, &QTimer::timeout, &wait, check);
  poll.start(m_pollMs);
  if (running()) wait.exec();
  poll.stop();

  // Fixed here, before the clock moves on during the clean-up.
  const bool timed = !m_hasCanceled && m_ok && !m_ready && !m_aborted && timedOut();
  // abort() emits finished at once; still connected, the handler would record an error over the
  // real outcome.
  reply->disconnect(&wait);
  if (reply->isRunning()) reply->abort();
  delete reply;
  out.close();

  // A canceled or oversized download returns 0; ErrorCode tells the two apart, -6 or -1.
  result = 0;
  if (!m_hasCanceled) {
    if (m_ready) {
      // Without an announced length m_announced is -1 and cannot equal the count, so even a good
      // answer gives ResultIncomplete here; the test of whole below keeps its file.
      if (m_lastData.contains("404 Object Not Found")) result = ResultNotFound;
      else if (m_announced == m_transferred) result = CheckFile(UrlOutFile);
      else result = ResultIncomplete;
    } else if (timed) {
      result = ResultTimeout;
    } else if (m_aborted) {
      result = ResultAborted;
    } else {
      result = m_errorNumber;
    }
  } else if (m_errorCode != ErrTooLarge) {
    m_errorCode = ErrCanceled;
  }
  if (m_errorCode == ErrTooLarge)
    kyLog(QStringLiteral("Picture download: '") + strURL + QStringLiteral("' is larger than ") +
          QString::number(m_maxImageSize) + QStringLiteral(" bytes; refused"));

  // Only a whole answer stays: complete, or (without an announced length) ended by
  // the server within the limit. Everything else leaves no file for the callers.
  const bool whole = m_errorCode == ErrNone &&
                     (result == ResultComplete ||
                      (result == ResultIncomplete && m_ready && m_announced < 0 && m_transferred > 0 &&
                       QFileInfo(UrlOutFile).size() == m_transferred));
  if (!whole) QFile::remove(UrlOutFile);
  return result;
}

}  // namespace ky
