#pragma once

#include <gtest/gtest.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <pugixml.hpp>

#include "FakeService.h"
#include "service/CSysRemoteRPC.h"

// Readable failure messages for the texts the tests compare.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }

namespace ky::test {

// The service's test account and session cookie. None of them may ever appear in a
// log line or a file under the test roots (the secret scan checks that).
inline const QString kUser = QStringLiteral("seller-one");
inline const QString kPassword = QStringLiteral("Pw-x7Kq2vR9t");
inline const QString kCookieName = QStringLiteral("KYSESSION");
inline const QString kCookieValue = QStringLiteral("ck-4d9e2a7f1b66");
inline const QString kLoginPrefix = QStringLiteral("PFXq81bd");
inline const QString kLoginSuffix = QStringLiteral("SFXz03ke");
// A site account's password and a Yahoo security key that the preferences group
// receives encrypted from the service; in the clear they belong in memory only.
inline const QString kSitePassword = QStringLiteral("SitePw-93jXq4");
inline const QString kYahooSecurityKey = QStringLiteral("YKey-5tLm80wq");

// The login code of the test account (what signed-in addresses carry as "code").
QString testLoginCode();
// The secrets the scan looks for.
QStringList testSecrets();

// The folder that holds one root per test; it outlives the tests so that the scan
// can read it after the run.
QString serviceTestRootsDir();

// Everything the remote-call object raised, in order.
class RpcEvents {
 public:
  void attach(CSysRemoteRPC* rpc);
  // Forgets what was recorded (the subscriber's answer stays).
  void clear();

  // How the FetchUser subscriber answers; by default the test account.
  std::function<void(bool& cancel, QString& user, QString& password, int& tried)> onFetchUser;

  QStringList order;  // "complete", "get", "rpcError <code>", "error <code>", "resend <code>", "fetch <tried>"
  QList<RpcDocument> documents;
  QStringList getTexts;
  QList<int> errorCodes;
  QStringList errorMessages;
  QStringList rpcErrorCodes;
  QStringList rpcErrorMessages;
  QStringList resends;
  QList<int> fetchTries;
  QList<std::pair<qint64, qint64>> activity;

  // Answers that end a request: complete, get, rpcError, error.
  int ends() const { return int(documents.size() + getTexts.size() + errorCodes.size() + rpcErrorCodes.size()); }
  // Spins the event loop until `n` requests have ended (false after timeoutMs).
  bool waitForEnds(int n, int timeoutMs = 20000) const;
};

// One test against the fake service: a fresh root folder under the roots folder
// (named after the test) with the fake service's scripted answers in <root>/service,
// the configuration pointing at the service, the application object started on the
// root in test mode (every log line is written) and a remote-call object.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Lines for [general] besides the standard ones (before the application starts).
  virtual QStringList extraConfig() const { return {}; }
  // Starts the fake service (before the configuration is written); with TLS when
  // certificate and key are given.
  bool startService(const QString& cert = QString(), const QString& key = QString());
  // Stops the application object and starts it again with further [general] lines.
  void restartApp(const QStringList& extra);

  QString rootDir() const { return m_root; }
  QString rootFile(const QString& name) const { return m_root + QLatin1Char('/') + name; }
  QString serviceFile(const QString& name) const { return m_root + QStringLiteral("/service/") + name; }
  // Writes a file (with its folders) below the fake service's root.
  void script(const QString& name, const QByteArray& content) const;
  void writeFile(const QString& path, const QByteArray& content) const;
  QStringList logLines() const;
  // A writer holding one empty request element of that name.
  std::shared_ptr<CUtlXMLWriter> request(const QString& name) const;
  // A certificate for 127.0.0.1 made with openssl in the root; false when it cannot be made.
  bool makeCertificate(QString& cert, QString& key) const;

  std::unique_ptr<fake::FakeService> service;
  std::shared_ptr<CSysRemoteRPC> rpc;
  RpcEvents events;

 private:
  void writeConfig(const QStringList& extra);
  void startApp();
  QString m_root;
  QStringList m_extra;
};

}  // namespace ky::test
