/*
 * Gives each service test its own root folder, a local fake service, a config file and a running
 * app with an RPC object whose signals are recorded. The config is written after the service has
 * started, since it carries that service's URL and key, and the app is initialised after that.
 * Signals go into lists that a test reads once the event loop has run. Root folders stay on disk
 * after a test, so the secret scan can read their logs and data files later.
 */
#include "ServiceTestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "AppTestEnv.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "TestPaths.h"

namespace ky::test {

// Upper-case hex MD5 of prefix, user, password and suffix joined without separators. The scan also
// looks for its lower-case form.
QString testLoginCode() {
  return QString::fromLatin1(
      QCryptographicHash::hash((kLoginPrefix + kUser + kPassword + kLoginSuffix).toLatin1(), QCryptographicHash::Md5)
          .toHex()
          .toUpper());
}

// A value added here is searched for under every test root by the secret scan.
QStringList testSecrets() { return {kPassword, kCookieValue, testLoginCode(), kSitePassword, kYahooSecurityKey}; }

QString serviceTestRootsDir() { return ky::test::binaryPath(JDPRO_SERVICE_TEST_ROOTS); }

// The lambdas hold `this`, so this object must stay at its address while rpc can emit. With rpc as
// context, the connections end when it is destroyed.
void RpcEvents::attach(CSysRemoteRPC* rpc) {
  QObject::connect(rpc, &CSysRemoteRPC::ResponseRPCComplete, rpc, [this](const RpcDocument& d) {
    order << QStringLiteral("complete");
    documents << d;
  });
  QObject::connect(rpc, &CSysRemoteRPC::ResponseGetComplete, rpc, [this](const QString& t) {
    order << QStringLiteral("get");
    getTexts << t;
  });
  QObject::connect(rpc, &CSysRemoteRPC::ResponseRPCError, rpc, [this](const QString& code, const QString& msg) {
    order << QStringLiteral("rpcError ") + code;
    rpcErrorCodes << code;
    rpcErrorMessages << msg;
  });
  QObject::connect(rpc, &CSysRemoteRPC::ResponseGeneralError, rpc, [this](int code, const QString& msg) {
    order << QStringLiteral("error %1").arg(code);
    errorCodes << code;
    errorMessages << msg;
  });
  QObject::connect(rpc, &CSysRemoteRPC::ResendRequest, rpc, [this](const QString& code, const QString&) {
    order << QStringLiteral("resend ") + code;
    resends << code;
  });
  QObject::connect(rpc, &CSysRemoteRPC::Activity, rpc, [this](qint64 cur, qint64 total) {
    // Progress goes only into its own list, so a check of `order` does not depend on how many
    // reports arrive.
    activity.append({cur, total});
  });
  QObject::connect(rpc, &CSysRemoteRPC::FetchUser, rpc,
                   [this](bool& cancel, QString& user, QString& password, int& tried) {
                     order << QStringLiteral("fetch %1").arg(tried);
                     fetchTries << tried;
                     // A test's own handler takes over the whole answer; without one the known
                     // account is given. The arguments are references, so what is set here goes
                     // back to the emitter.
                     if (onFetchUser) {
                       onFetchUser(cancel, user, password, tried);
                       return;
                     }
                     user = kUser;
                     password = kPassword;
                     tried = 3;
                   });
}

// Empties the recorded lists but keeps onFetchUser and the connections, so a test can go on with
// the same rpc.
void RpcEvents::clear() {
  order.clear();
  documents.clear();
  getTexts.clear();
  errorCodes.clear();
  errorMessages.clear();
  rpcErrorCodes.clear();
  rpcErrorMessages.clear();
  resends.clear();
  fetchTries.clear();
  activity.clear();
}

// Runs the event loop while waiting, so signals can still arrive. n is compared with the total
// from ends(), not with the number of new ones since the call.
bool RpcEvents::waitForEnds(int n, int timeoutMs) const {
  return QTest::qWaitFor([&] { return ends() >= n; }, timeoutMs);
}

void ServiceTest::SetUp() {
  prepareAppTestEnv();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QString name =
      QStringLiteral("%1.%2").arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()));
  // Parameterised tests have slashes in their names: "A/Suite.Case/0" becomes "A_Suite.Case_0",
  // one folder directly below the roots folder.
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  m_root = serviceTestRootsDir() + QLatin1Char('/') + name;
  // Clears what an earlier run left, so old logs and data files cannot affect this one.
  QDir(m_root).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(m_root + QStringLiteral("/service")));
  // A service that is already there is kept, so a fixture can start its own, with TLS for example,
  // before this runs.
  if (!service) {
    ASSERT_TRUE(startService());
  }
  m_extra = extraConfig();
  writeConfig(m_extra);
  startApp();
}

// The rpc goes before the app globals, and the service last, so it still exists while the client
// shuts down.
void ServiceTest::TearDown() {
  if (rpc) rpc->ObjectCleanup();
  rpc.reset();
  KyGlobals::KyAppCleanup();
  service.reset();
}

// Without a certificate the service starts without TLS. False means that the certificate was not
// accepted or the start failed.
bool ServiceTest::startService(const QString& cert, const QString& key) {
  service = std::make_unique<fake::FakeService>();
  service->addAccount(kUser, kPassword);
  service->setSessionCookie(kCookieName, kCookieValue);
  if (!cert.isEmpty() && !service->useTls(cert, key)) return false;
  return service->start(m_root.isEmpty() ? QString() : m_root + QStringLiteral("/service"));
}

void ServiceTest::writeConfig(const QStringList& extra) {
  QList<QPair<QString, QString>> values{{QStringLiteral("testmode"), QStringLiteral("True")},
                                        {QStringLiteral("serverURL"), service->clientUrl()},
                                        {QStringLiteral("secureServerURL"), service->clientUrl()},
                                        {QStringLiteral("serviceKeyN"), service->key().N()},
                                        {QStringLiteral("serviceKeyE"), service->key().E()},
                                        {QStringLiteral("loginCodePrefix"), kLoginPrefix},
                                        {QStringLiteral("loginCodeSuffix"), kLoginSuffix},
                                        {QStringLiteral("HttpIdleTimeout"), QStringLiteral("10")}};
  // A further line replaces a standard one of the same key.
  for (const QString& line : extra) {
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Each line needs an '='.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = line.left(eq), value = line.mid(eq + 1);
    bool replaced = false;
    for (auto& v : values) {
      // Keys match in any case: "httpidletimeout=2" changes the standard 10 to 2 and keeps the
      // standard spelling. Among extra lines with the same key, the last one wins.
      if (v.first.compare(key, Qt::CaseInsensitive) == 0) {
        v.second = value;
        replaced = true;
      }
    }
    if (!replaced) values.append({key, value});
  }
  QByteArray text = "[general]\r\n";
  for (const auto& v : values) text += (v.first + QLatin1Char('=') + v.second).toLatin1() + "\r\n";
  writeFile(rootFile(QStringLiteral("JdPro.ini")), text);
}

void ServiceTest::startApp() {
  QString root = m_root;
  ASSERT_TRUE(KyGlobals::KyApp().init(root, QStringLiteral("JdPro"), QStringLiteral("1200"), false));
  rpc = std::make_shared<CSysRemoteRPC>();
  rpc->setUrl(KyGlobals::KyApp().cfg()->ServerRpcURL());
  // Starts from a fresh recorder, which also drops onFetchUser: a test sets its handler after
  // startApp or restartApp.
  events = RpcEvents();
  events.attach(rpc.get());
}

// Restarts only the client: the service keeps running and the root folder keeps its files. Lines
// from an earlier restartApp are not carried over; only extraConfig() and `extra` apply.
void ServiceTest::restartApp(const QStringList& extra) {
  if (rpc) rpc->ObjectCleanup();
  rpc.reset();
  KyGlobals::KyAppCleanup();
  m_extra = extraConfig() + extra;
  writeConfig(m_extra);
  startApp();
}

void ServiceTest::script(const QString& name, const QByteArray& content) const {
  writeFile(serviceFile(name), content);
}

// The ASSERT ends only this method: the failure is recorded, but the caller goes on.
void ServiceTest::writeFile(const QString& path, const QByteArray& content) const {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write(content);
}

// Empty when the log cannot be opened. A log that ends with a line break gives an empty last
// entry.
QStringList ServiceTest::logLines() const {
  QFile f(rootFile(QStringLiteral("JdPro.log")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

std::shared_ptr<CUtlXMLWriter> ServiceTest::request(const QString& name) const {
  auto w = rpc->GetXMLWriter();
  w->TagEmpty(name);
  return w;
}

bool ServiceTest::makeCertificate(QString& cert, QString& key) const {
  cert = rootFile(QStringLiteral("tls/cert.pem"));
  key = rootFile(QStringLiteral("tls/key.pem"));
  QDir().mkpath(rootFile(QStringLiteral("tls")));
  QProcess p;
  p.start(QStringLiteral("openssl"),
          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
           QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
           QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
  // Also false when openssl cannot be started or takes over 60 seconds; the exit code is read only
  // after the process has finished.
  return p.waitForFinished(60000) && p.exitCode() == 0 && QFileInfo::exists(cert);
}

}  // namespace ky::test
