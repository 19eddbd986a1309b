// Where requests go: https with certificate checks, passwords only where the
// configuration allows them, redirects, the download host, the proxy, the renewal
// of the network object, and what downloads into a file leave behind.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QTest>
#include <QUrlQuery>

#include "AppTestEnv.h"
#include "ServiceTestEnv.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/host/NetUtilities.h"
#include "service/CSysRemote.h"
#include "service/ServiceAddresses.h"

using namespace ky;
using namespace ky::test;
using fake::FakeFault;

namespace {

// Tests here start a request through rpc, wait until events has counted its end, then read the
// fake service's list to see what was really sent. Both records keep growing within a test, so a
// literal such as waitForEnds(3) means three ends since the test began, failed requests included.
class RemoteAddresses : public ServiceTest {
 protected:
  // Takes the count of ends before starting, so it works after any number of earlier requests and
  // returns on an error as well as on an answer; callers look at events to tell which. The
  // expected size need not be true: page.txt brings 15 bytes against the default of 100 and still
  // arrives.
  void get(const QString& url, const QString& file = QString(), qint64 expected = 100) {
    const int before = events.ends();
    rpc->startRequestGet(url, expected, file);
    ASSERT_TRUE(events.waitForEnds(before + 1));
  }
  // Makes the process trust (or stop trusting) the test certificate.
  static void trust(const QString& cert, bool on) {
    // The default configuration belongs to the whole process, so a change made here reaches later
    // tests too unless it is undone.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = conf.caCertificates();
    const QList<QSslCertificate> ours = QSslCertificate::fromPath(cert);
    for (const QSslCertificate& c : ours) {
      // Removing before adding keeps a single copy when the certificate is trusted twice, and
      // makes the same loop serve for taking it out.
      cas.removeAll(c);
      if (on) cas << c;
    }
    conf.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(conf);
  }
};

}  // namespace

// These rules work on plain URLs, so the test needs neither the fixture nor a running service.
TEST(ServiceAddressRules, RedirectsStayOnTheHostAndNeverLoseTheEncryption) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  // Host names compare without regard to case, and a missing port counts as the scheme's default,
  // so https with and without :443 are equal. Going from http to https may change the port from 80
  // to 443, but 8080 or 8443 on the same host is refused. The last case begins with the right host
  // name, which a prefix comparison would let through.
  const QList<Case> cases{
      {"http://a.example/x", "http://a.example/y", true},
      {"http://a.example/x", "http://A.EXAMPLE/y", true},
      {"http://a.example/x", "https://a.example/y", true},
      {"https://a.example/x", "https://a.example:443/y", true},
      {"https://a.example/x", "http://a.example/y", false},
      {"http://a.example/x", "http://b.example/y", false},
      {"http://a.example/x", "http://a.example:8080/y", false},
      {"https://a.example/x", "https://a.example:8443/y", false},
      {"http://a.example/x", "ftp://a.example/y", false},
      {"http://a.example/x", "http://a.example.evil.example/y", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ServiceAddresses::redirectAllowed(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))),
              c.allowed)
        << c.from << " -> " << c.to;

  const ServiceAddresses named(
      {QStringLiteral("http://127.0.0.1:8080/my/client"), QStringLiteral("https://secure.example/my/client")});
  // For plain http the scheme, host and port must match a configured address, while the path is
  // free: /other passes on port 8080, and the very same path fails on 8081.
  EXPECT_TRUE(named.secretsAllowedTo(QUrl(QStringLiteral("http://127.0.0.1:8080/other"))));
  EXPECT_TRUE(named.secretsAllowedTo(QUrl(QStringLiteral("https://anything.example/x"))));
  EXPECT_FALSE(named.secretsAllowedTo(QUrl(QStringLiteral("http://127.0.0.1:8081/my/client"))));
  // This host is configured for https alone; naming it there does not open it for secrets over
  // http.
  EXPECT_FALSE(named.secretsAllowedTo(QUrl(QStringLiteral("http://secure.example/my/client"))));
  // The host test ignores scheme, port and case. It compares names and does not resolve them, so
  // localhost is not taken for 127.0.0.1.
  EXPECT_TRUE(named.isServiceHost(QUrl(QStringLiteral("https://SECURE.example:9/"))));
  EXPECT_FALSE(named.isServiceHost(QUrl(QStringLiteral("http://localhost:8080/"))));
}

TEST_F(RemoteAddresses, HttpsLoginWithCertificateChecks) {
  QString cert, key;
  // The skip leaves the test before the trust settings are touched, so there is nothing to undo.
  if (!makeCertificate(cert, key)) GTEST_SKIP() << "openssl could not make a test certificate";
  ASSERT_TRUE(startService(cert, key));
  // The application starts again after the https service is up, so that its configured address is
  // the new one; the check below makes sure of it.
  restartApp({});
  ASSERT_TRUE(rpc->Url().startsWith(QLatin1String("https://127.0.0.1:")));

  // A certificate the process does not trust: no connection, nothing sent.
  trust(cert, false);
  // The call asks for a login first, so an empty request list afterwards proves that the password
  // did not leave either.
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  ASSERT_TRUE(events.waitForEnds(1));
  EXPECT_EQ(events.order.last(), QStringLiteral("error 2"));
  EXPECT_EQ(events.errorMessages.last(), QStringLiteral("Unable to establish connection"));
  EXPECT_TRUE(service->requests().isEmpty());
  EXPECT_TRUE(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Certificate check failed")));

  // Trusted: the login and the parked request go over TLS.
  trust(cert, true);
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  // Two ends stand for the failed call and this one. The login adds no end of its own, although
  // the service sees two requests, LoginReq and then the parked VersionReq.
  ASSERT_TRUE(events.waitForEnds(2));
  EXPECT_EQ(events.order.last(), QStringLiteral("complete"));
  ASSERT_EQ(service->requests().size(), 2);
  EXPECT_TRUE(service->requests().at(0).secure);
  EXPECT_EQ(service->requests().at(0).requestName, QStringLiteral("LoginReq"));

  // A redirect from https to http is refused.
  script(QStringLiteral("get/page.html"), QByteArray("<p>page</p>"));
  service->addFault(FakeFault::of(FakeFault::Kind::RedirectToHttp));
  get(service->baseUrl() + QStringLiteral("/page.html"));
  EXPECT_EQ(events.order.last(), QStringLiteral("error 5"));
  // The third request is the page itself, sent after the login and the call.
  EXPECT_EQ(service->requests().size(), 3);
  // Takes the certificate out of the process-wide list again, so that tests run later do not
  // inherit it.
  trust(cert, false);
}

TEST_F(RemoteAddresses, APasswordGoesOverPlainHttpOnlyToAnAddressTheConfigurationNames) {
  // localhost reaches the same fake service, so the name is the sole difference from the
  // configured address and must be what decides.
  const QString unnamed = QString(rpc->Url()).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  rpc->setUrl(unnamed);
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  ASSERT_TRUE(events.waitForEnds(1));
  EXPECT_EQ(events.order.last(), QStringLiteral("error 5"));
  // The refusal has to come before sending; an error after the login had gone out would be too
  // late.
  EXPECT_TRUE(service->requests().isEmpty());

  // A request without a password may go there; the configured address takes the login.
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), false);
  ASSERT_TRUE(events.waitForEnds(2));
  EXPECT_EQ(events.order.last(), QStringLiteral("complete"));
  rpc->setUrl(KyGlobals::KyApp().cfg()->ServerRpcURL());
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  ASSERT_TRUE(events.waitForEnds(3));
  // The first call was refused and the second needed no login, which leaves the one sent to the
  // configured address.
  EXPECT_EQ(service->count(QStringLiteral("LoginReq")), 1);
}

TEST_F(RemoteAddresses, TheSignedInAddressCarriesTheLoginCodeThatTheLogNeverShows) {
  auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  // The user has to be set before BuildURL, which puts the login code into the address.
  prefs->UserChanges(kUser, kPassword);
  script(QStringLiteral("get/my/client/client_redirect.x"), QByteArray("<html>banner</html>"));
  const QString address = BuildURL(QStringLiteral("ad"));
  ASSERT_TRUE(address.contains(testLoginCode()));
  get(address + QStringLiteral("&counter=3"));
  EXPECT_EQ(events.getTexts.last(), QStringLiteral("<html>banner</html>"));
  EXPECT_EQ(service->requests().last().query().queryItemValue(QStringLiteral("code")), testLoginCode());
  // The base is the address up to its last slash, with the page name and the query, and so the
  // code, cut off.
  EXPECT_EQ(rpc->BaseURL(), service->clientUrl() + QLatin1Char('/'));

  // A redirect keeps the code out of the log too.
  service->addFault(FakeFault::of(FakeFault::Kind::RedirectOtherHost, QString(), 1));
  get(address);
  // The log is read after both requests, so one check covers the plain download and the refused
  // redirect.
  const QString log = logLines().join(QLatin1Char('\n'));
  EXPECT_FALSE(log.contains(testLoginCode()));
  EXPECT_FALSE(log.contains(kPassword));
}

TEST_F(RemoteAddresses, DownloadsIntoAFileGoToTheDownloadHost) {
  // Two names for one service: the Host header then shows which of them a request was addressed
  // to.
  const QString host = QString(service->baseUrl()).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  restartApp({QStringLiteral("downloadHost=") + host});
  script(QStringLiteral("get/files/a.bin"), QByteArray("file a"));
  const QString address = service->baseUrl() + QStringLiteral("/files/a.bin?v=2");
  get(address, rootFile(QStringLiteral("a.bin")));
  EXPECT_EQ(service->requests().last().header("Host"), host.mid(7).toLatin1());
  EXPECT_EQ(service->requests().last().query().queryItemValue(QStringLiteral("v")), QStringLiteral("2"));
  EXPECT_EQ(fileBytes(rootFile(QStringLiteral("a.bin"))), QByteArray("file a"));
  // The base follows the host that was really asked, not the one in the address passed in.
  EXPECT_EQ(rpc->BaseURL(), host + QStringLiteral("/files/"));

  // Into memory, and remote calls, keep their address.
  get(address);
  EXPECT_EQ(service->requests().last().header("Host"), service->baseUrl().mid(7).toLatin1());
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), false);
  ASSERT_TRUE(events.waitForEnds(3));
  EXPECT_EQ(service->requests().last().header("Host"), service->baseUrl().mid(7).toLatin1());
}

TEST_F(RemoteAddresses, TextDownloadsGetWindowsLineEndsAndTheContentLengthIsKept) {
  script(QStringLiteral("get/t/page.txt"), QByteArray("one\ntwo\r\nthree\n"));
  script(QStringLiteral("get/t/data.bin"), QByteArray("one\ntwo\r\n"));
  get(service->baseUrl() + QStringLiteral("/t/page.txt"), rootFile(QStringLiteral("page.txt")));
  // A lone line feed gains a carriage return, while the pair after "two" is left as it is and not
  // doubled.
  EXPECT_EQ(fileBytes(rootFile(QStringLiteral("page.txt"))), QByteArray("one\r\ntwo\r\nthree\r\n"));
  // This is the length the service sent, 4 + 5 + 6 = 15 bytes, although the converted file holds
  // 17.
  EXPECT_EQ(rpc->ContentLength(), 15);
  get(service->baseUrl() + QStringLiteral("/t/data.bin"), rootFile(QStringLiteral("data.bin")));
  EXPECT_EQ(fileBytes(rootFile(QStringLiteral("data.bin"))), QByteArray("one\ntwo\r\n"));
  EXPECT_EQ(rpc->ContentLength(), 9);

  // An answer without Content-Length, ended by closing the connection.
  service->setGetHandler(QStringLiteral("/open"), [](const fake::FakeRequest&) {
    fake::FakeAnswer a = fake::FakeAnswer::bytes("until the end", "application/octet-stream");
    a.withoutLength = true;
    return a;
  });
  get(service->baseUrl() + QStringLiteral("/open"), rootFile(QStringLiteral("open.bin")));
  EXPECT_EQ(events.order.last(), QStringLiteral("get"));
  EXPECT_EQ(fileBytes(rootFile(QStringLiteral("open.bin"))), QByteArray("until the end"));
  // With no length announced the value is -1, which keeps it apart from an empty answer of length
  // 0.
  EXPECT_EQ(rpc->ContentLength(), -1);
  // No temporary files stay behind.
  EXPECT_EQ(QDir(rootDir()).entryList({QStringLiteral("*.bin*")}, QDir::Files),
            (QStringList{QStringLiteral("data.bin"), QStringLiteral("open.bin")}));
}

TEST_F(RemoteAddresses, TheProxyOfThePreferencesCarriesTheRequests) {
  script(QStringLiteral("get/via/proxy.txt"), QByteArray("through the proxy"));
  // The fake service plays the proxy: requests for a host that does not exist reach it.
  rpc->setProxy(QStringLiteral("127.0.0.1:%1").arg(service->port()));
  EXPECT_EQ(rpc->Proxy(), QStringLiteral("127.0.0.1:%1").arg(service->port()));
  get(QStringLiteral("http://service.invalid/via/proxy.txt"));
  // Names under .invalid never resolve, so this text can have come through the proxy alone. The
  // Host header still names the real target.
  EXPECT_EQ(events.getTexts.last(), QStringLiteral("through the proxy"));
  EXPECT_EQ(service->requests().last().header("Host"), QByteArray("service.invalid"));

  // An empty setting connects directly.
  rpc->setProxy(QString());
  get(service->baseUrl() + QStringLiteral("/via/proxy.txt"));
  EXPECT_EQ(service->requests().last().header("Host"), service->baseUrl().mid(7).toLatin1());
}

TEST_F(RemoteAddresses, TheNetworkObjectIsRenewedAfterTheThresholdAndCookiesSurvive) {
  restartApp({QStringLiteral("ResetHttpThreshold=3")});
  script(QStringLiteral("get/n.txt"), QByteArray("n"));
  CSysRemote* t = rpc->transport();
  // Generations are compared as differences from this value, so the test does not depend on where
  // the counter starts.
  const int first = t->httpGeneration();
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);  // login + call: requests 1 and 2
  ASSERT_TRUE(events.waitForEnds(1));
  QList<int> generations;
  // The counter is the number of the request on the wire; the login and the call were 1 and 2.
  for (int i = 3; i <= 8; ++i) {
    get(service->baseUrl() + QStringLiteral("/n.txt"));
    generations << t->httpGeneration() - first;
  }
  // Requests 4 and 8 run on new objects.
  EXPECT_EQ(generations, (QList<int>{0, 1, 1, 1, 1, 2}));
  const QList<fake::FakeRequest>& r = service->requests();
  ASSERT_EQ(r.size(), 8);
  // The same client port means the same connection. Indexes start at 0, so r[2] is request 3, the
  // last on the first object, and r[3] is request 4, the first on the second.
  EXPECT_EQ(r[1].peerPort, r[2].peerPort);  // one connection while the object lives
  EXPECT_NE(r[2].peerPort, r[3].peerPort);
  // Request 8 comes after two renewals and still carries the cookie, so cookies must be handed
  // from one network object to the next.
  EXPECT_EQ(r[7].cookie(kCookieName), kCookieValue);

  // A negative threshold never renews.
  restartApp({QStringLiteral("ResetHttpThreshold=-1")});
  // The transport is asked for anew after the restart instead of using t, which was taken from the
  // application before it.
  const int start = rpc->transport()->httpGeneration();
  // Five requests would pass the threshold of 3 used above, so an unchanged generation shows that
  // renewal is off.
  for (int i = 0; i < 5; ++i) get(service->baseUrl() + QStringLiteral("/n.txt"));
  EXPECT_EQ(rpc->transport()->httpGeneration(), start);
}
