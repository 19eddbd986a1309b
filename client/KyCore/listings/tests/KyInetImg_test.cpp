// Picture downloads against the fake service on 127.0.0.1: the size limit (on the
// announced length before the body, and on a body without one), the idle time-out
// on a test clock, cancelling, the disk check and the addresses taken.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "FakeService.h"
#include "TestRoot.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/CUtlDebugOn.h"
#include "listings/CKyInetImg.h"
#include "listings/CWebImageImport.h"

using namespace ky;

namespace {

// The importer's own limit, so the boundary cases kCap and kCap + 1 follow it when it changes.
constexpr qint32 kCap = CWebImageImport::kMaxPictureSize;

// Byte i is the letter at i % 26, so body(28) ends in "ab". The tests compare sizes, not contents.
QByteArray body(qsizetype n) {
  QByteArray b(n, '\0');
  for (qsizetype i = 0; i < n; ++i) b[i] = char('a' + i % 26);
  return b;
}

// Each test gets its own folder and service. Members are destroyed in reverse order of
// declaration, so the service goes before the root folder it works in; keep root declared first.
class KyInetImg : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    setDebugSink(std::make_unique<CUtlDebugOn>());
    out = root.filePath(QStringLiteral("temp"));
    // The target folder has to exist before a download: a missing one ends in ResultNoDrive
    // instead of a transfer.
    QDir().mkpath(out);
    ASSERT_TRUE(service.start(root.filePath(QStringLiteral("service"))));
  }
  // Serves `bytes` at /pics/<name>, with or without a Content-Length header.
  void serve(const QString& name, const QByteArray& bytes, bool withLength = true, int status = 200) {
    // The handler is called after serve() has returned, so it holds its own copies of the
    // arguments.
    service.setGetHandler(QStringLiteral("/pics/") + name, [bytes, withLength, status](const fake::FakeRequest&) {
      fake::FakeAnswer a = fake::FakeAnswer::bytes(bytes, "image/jpeg");
      a.withoutLength = !withLength;
      // A compressed body would have another length than the one the tests announce, count and
      // compare.
      a.mayCompress = false;
      a.status = status;
      return a;
    });
  }
  QString address(const QString& name) const { return service.baseUrl() + QStringLiteral("/pics/") + name; }
  QString target(const QString& name) const { return out + QLatin1Char('/') + name; }

  test::TestRoot root;
  fake::FakeService service;
  QString out;
};

TEST_F(KyInetImg, TheSizeLimitHoldsWithAndWithoutAnAnnouncedLength) {
  struct Case {
    const char* name;
    qsizetype size;
    bool withLength;
    int status;
    qint16 errorCode;
    qint32 result;
    bool fileKept;
  };
  // Two channels report the outcome. A picture over the limit returns 0 and sets ErrTooLarge,
  // while a failed request returns the HTTP status itself, 404 here, and sets ErrHttp. The sizes
  // sit on both sides of the boundary: kCap passes, kCap + 1 does not.
  const Case cases[] = {
      {"at-cap.jpg", kCap, true, 200, 0, CKyInetImg::ResultComplete, true},
      {"over-cap.jpg", kCap + 1, true, 200, CKyInetImg::ErrTooLarge, 0, false},
      {"small.jpg", 1000, true, 200, 0, CKyInetImg::ResultComplete, true},
      // Without a length the count never matches it: the body is whole all the same.
      {"unannounced.jpg", 1000, false, 200, 0, CKyInetImg::ResultIncomplete, true},
      {"unannounced-at-cap.jpg", kCap, false, 200, 0, CKyInetImg::ResultIncomplete, true},
      {"unannounced-over.jpg", kCap + 1, false, 200, CKyInetImg::ErrTooLarge, 0, false},
      {"unannounced-huge.jpg", 3 * kCap, false, 200, CKyInetImg::ErrTooLarge, 0, false},
      {"missing.jpg", 200, true, 404, CKyInetImg::ErrHttp, 404, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    serve(name, body(c.size), c.withLength, c.status);
    // A new downloader for each case, so no error code or byte count carries over from the one
    // before.
    CKyInetImg d;
    const qint32 r = d.RetrieveUrlBinaryFile(address(name), kCap, 0, 0, target(name));
    EXPECT_EQ(d.ErrorCode(), c.errorCode);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(QFileInfo::exists(target(name)), c.fileKept);
    if (c.fileKept) {
      EXPECT_EQ(QFileInfo(target(name)).size(), c.size);
    }
    // A refused picture never gets more of its body written than the limit.
    EXPECT_LE(d.bytesTransferred(), kCap);
  }
}

// The table above lets a refused transfer count up to kCap bytes. Here the header alone must
// decide, so the count has to stay at 0 while the announced length can still be read afterwards.
TEST_F(KyInetImg, AnAnnouncedOversizeIsRefusedBeforeAnyOfTheBody) {
  serve(QStringLiteral("big.jpg"), body(kCap + 1));
  CKyInetImg d;
  d.RetrieveUrlBinaryFile(address(QStringLiteral("big.jpg")), kCap, 0, 0, target(QStringLiteral("big.jpg")));
  EXPECT_EQ(d.ErrorCode(), CKyInetImg::ErrTooLarge);
  EXPECT_EQ(d.announcedLength(), kCap + 1);
  EXPECT_EQ(d.bytesTransferred(), 0);
  EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("big.jpg"))));
  EXPECT_EQ(CWebImageImport::getErrorMessage(d.ErrorCode()), QStringLiteral("The length is greater than max allowed size!"));
}

TEST_F(KyInetImg, AnIdleTransferTimesOutOnTheClockAndASteadyOneDoesNot) {
  // Milliseconds, declared outside both blocks because the clock functions and timers in them hold
  // a reference to it.
  qint64 clock = 1'000'000;
  // Idle: the header and a few bytes, then nothing while the clock moves on 61 seconds.
  serve(QStringLiteral("stall.jpg"), body(5000));
  fake::FakeFault stall = fake::FakeFault::of(fake::FakeFault::Kind::StallMidBody, QStringLiteral("/pics/stall.jpg"));
  stall.chunk = 100;
  service.addFault(stall);
  {
    CKyInetImg d;
    d.setClock([&clock] { return clock; });
    d.setPollInterval(10);
    bool advanced = false;
    QTimer later;
    // This callback can only run if the blocking download call keeps the event loop going. Waiting
    // for the first bytes puts the jump in the middle of the body, and the flag allows it once:
    // 1,000,000 becomes 1,061,000. No time-out is set here, so the default has to be the one that
    // those 61 seconds exceed.
    QObject::connect(&later, &QTimer::timeout, [&] {
      if (d.bytesTransferred() > 0 && !advanced) {
        clock += 61'000;
        advanced = true;
      }
    });
    later.start(20);
    const qint32 r = d.RetrieveUrlBinaryFile(address(QStringLiteral("stall.jpg")), kCap, 0, 0, target(QStringLiteral("stall.jpg")));
    EXPECT_TRUE(advanced);
    EXPECT_EQ(r, CKyInetImg::ResultTimeout);
    // A time-out shows in the result only; the error code stays 0, unlike after a cancel.
    EXPECT_EQ(d.ErrorCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("stall.jpg"))));
  }
  // Steady: the clock moves 3 seconds per 10 ms, the data comes every 20 ms; the
  // transfer takes far longer than the time-out on the clock and still completes.
  serve(QStringLiteral("slow.jpg"), body(1500));
  // 1500 bytes in chunks of 50 make 30 chunks, about 600 ms of real time. The clock gains some 180
  // seconds meanwhile, three times the time-out, but only about 6 seconds between two chunks, so
  // the time-out must count from the last data and not from the start.
  fake::FakeFault slow = fake::FakeFault::of(fake::FakeFault::Kind::Slow, QStringLiteral("/pics/slow.jpg"));
  slow.chunk = 50;
  slow.delayMs = 20;
  service.addFault(slow);
  {
    CKyInetImg d;
    d.setClock([&clock] { return clock; });
    d.setPollInterval(10);
    d.setTimeout(60);
    const qint64 start = clock;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { clock += 3000; });
    tick.start(10);
    const qint32 r = d.RetrieveUrlBinaryFile(address(QStringLiteral("slow.jpg")), kCap, 0, 0, target(QStringLiteral("slow.jpg")));
    EXPECT_EQ(r, CKyInetImg::ResultComplete);
    EXPECT_EQ(d.ErrorCode(), 0);
    // Guards the test itself: a transfer that ended within 60 seconds on the clock would complete
    // without proving anything.
    EXPECT_GT(clock - start, 60'000);
    EXPECT_EQ(QFileInfo(target(QStringLiteral("slow.jpg"))).size(), 1500);
  }
}

TEST_F(KyInetImg, CancellingStopsTheDownloadAndLeavesNoFile) {
  serve(QStringLiteral("stall.jpg"), body(5000));
  service.addFault(fake::FakeFault::of(fake::FakeFault::Kind::StallMidBody, QStringLiteral("/pics/stall.jpg")));
  CKyInetImg d;
  // Real time, not the test clock. The stalled body keeps the call below waiting until this fires
  // from its event loop.
  QTimer::singleShot(200, [&d] { d.setHasCanceled(true); });
  const qint32 r = d.RetrieveUrlBinaryFile(address(QStringLiteral("stall.jpg")), kCap, 0, 0, target(QStringLiteral("stall.jpg")));
  // A result of 0 is also what an oversized picture gives, so a caller needs ErrorCode() to tell
  // the two apart.
  EXPECT_EQ(r, 0);
  EXPECT_EQ(d.ErrorCode(), CKyInetImg::ErrCanceled);
  EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("stall.jpg"))));
}

TEST_F(KyInetImg, NothingGoesOutForAMissingFolderOrAnAddressThatIsNoWebAddress) {
  const QString good = address(QStringLiteral("a.jpg"));
  // The picture does exist on the service, so in the first case only the missing folder can be the
  // reason for stopping.
  serve(QStringLiteral("a.jpg"), body(100));
  const QString missingDir = root.filePath(QStringLiteral("no/such/folder/a.jpg"));
  const struct {
    QString url, file;
    qint32 result;
  } cases[] = {
      {good, missingDir, CKyInetImg::ResultNoDrive},
      {QStringLiteral("ftp://127.0.0.1/a.jpg"), target(QStringLiteral("f.jpg")), CKyInetImg::ResultBadAddress},
      {QStringLiteral("file:///etc/passwd"), target(QStringLiteral("p.jpg")), CKyInetImg::ResultBadAddress},
      {QStringLiteral("a.jpg"), target(QStringLiteral("r.jpg")), CKyInetImg::ResultBadAddress},
  };
  // These refusals come back as the result with an error code of 0. The request list is emptied
  // for each case, so a request that did go out is blamed on the right address.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    service.clearRequests();
    CKyInetImg d;
    EXPECT_EQ(d.RetrieveUrlBinaryFile(c.url, kCap, 0, 0, c.file), c.result);
    EXPECT_EQ(d.ErrorCode(), 0);
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(c.file));
  }
}

TEST_F(KyInetImg, HttpsAddressesAreTaken) {
  const QString cert = root.filePath(QStringLiteral("cert.pem"));
  const QString key = root.filePath(QStringLiteral("key.pem"));
  QProcess p;
  // The certificate signs itself. -nodes leaves the key without a passphrase, and the
  // subjectAltName entry names the IP address, which the host check compares with the address in
  // the URL.
  p.start(QStringLiteral("openssl"),
          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
           QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
           QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
           QStringLiteral("subjectAltName=IP:127.0.0.1")});
  // waitForFinished() also returns false when the program could not be started, so a machine
  // without openssl skips the test instead of failing it.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) GTEST_SKIP() << "openssl could not make a test certificate";
  fake::FakeService secure;
  ASSERT_TRUE(secure.useTls(cert, key));
  ASSERT_TRUE(secure.start(root.filePath(QStringLiteral("secure"))));
  secure.setGetHandler(QStringLiteral("/pics/"), [](const fake::FakeRequest&) {
    fake::FakeAnswer a = fake::FakeAnswer::bytes(body(777), "image/png");
    a.mayCompress = false;
    return a;
  });
  const QString url = secure.baseUrl() + QStringLiteral("/pics/s.png");
  ASSERT_TRUE(url.startsWith(QLatin1String("https://")));

  // An unknown certificate is refused; a trusted one is taken.
  {
    CKyInetImg d;
    d.RetrieveUrlBinaryFile(url, kCap, 0, 0, target(QStringLiteral("s.png")));
    // A failed TLS handshake is reported with the same code as a bad HTTP status.
    EXPECT_EQ(d.ErrorCode(), CKyInetImg::ErrHttp);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("s.png"))));
  }
  // The default configuration belongs to the whole process. It is saved here, extended by the test
  // certificate as a further authority, and put back straight after the transfer, before the
  // checks, so that other tests do not inherit it.
  const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
  QSslConfiguration conf = before;
  QList<QSslCertificate> cas = conf.caCertificates();
  cas << QSslCertificate::fromPath(cert);
  conf.setCaCertificates(cas);
  QSslConfiguration::setDefaultConfiguration(conf);
  CKyInetImg d;
  const qint32 r = d.RetrieveUrlBinaryFile(url, kCap, 0, 0, target(QStringLiteral("s.png")));
  QSslConfiguration::setDefaultConfiguration(before);
  EXPECT_EQ(r, CKyInetImg::ResultComplete);
  EXPECT_EQ(d.ErrorCode(), 0);
  EXPECT_EQ(QFileInfo(target(QStringLiteral("s.png"))).size(), 777);
}

TEST(KyInetImgHeader, TheAnnouncedLengthIsReadFromTheHeaderText) {
  struct Case {
    const char* header;
    qint32 length;
  };
  // The name matches in any case, spaces around the number are dropped, and the line must end in
  // CRLF: "Content-Length: 12" without it gives -1. That value means no usable length, which
  // differs from an announced 0. A number too big for 32 bits becomes 0x7fffffff, so it still
  // counts as too large and does not wrap to a small or negative one.
  const Case cases[] = {
      {"Content-Type: image/png\r\nContent-Length: 12\r\n", 12},
      {"content-length:   358401  \r\nServer: x\r\n", 358401},
      {"CONTENT-LENGTH: 0\r\n", 0},
      {"Content-Length: 12", -1},
      {"Content-Length: twelve\r\n", -1},
      {"Content-Length: -5\r\n", -1},
      {"Content-Type: image/png\r\n", -1},
      {"", -1},
      {"Content-Length: 99999999999\r\n", 0x7fffffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(CKyInetImg::GetLengthFromHeader(QString::fromLatin1(c.header)), c.length);
  }
}

}  // namespace
