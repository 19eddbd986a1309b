// Runs after every service test (CTest fixture clean-up): no file under the test
// roots, the logs among them, may hold the test password, the login code or the
// session cookie's value, in any of the forms a careless write would give them.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "SecretScan.h"
#include "ServiceTestEnv.h"
#include "foundation/storage/CompoundFile.h"
#include "foundation/storage/CompoundStorage.h"
#include "foundation/storage/CompoundStream.h"
#include "foundation/storage/SysStreamRecord.h"

using namespace ky::test;

// The scan finds what it is meant to find: secrets planted in the ways a fault
// would write them, and nothing in a file without them.
TEST(ServiceSecretScan, FindsPlantedSecretsInEveryForm) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString code = testLoginCode();
  const QList<std::pair<QString, QByteArray>> planted{
      {QStringLiteral("a/JdPro.log"),
       "LOG something\r\nLOG <LoginReq userId=\"seller-one\" password=\"" + kPassword.toLatin1() + "\"/>\r\n"},
      {QStringLiteral("b/JdPro.log"),
       "GET http://127.0.0.1/client_redirect.x?dest=ad&code=" + code.toLower().toLatin1()},
      {QStringLiteral("c/settings.dat"), "Cookie: KYSESSION=" + QUrl::toPercentEncoding(kCookieValue)},
      {QStringLiteral("d/deep/er/dump.bin"), kPassword.toLatin1().toBase64()},
      {QStringLiteral("e/.hidden"),
       QByteArray(reinterpret_cast<const char*>(kCookieValue.utf16()), kCookieValue.size() * 2)},
      {QStringLiteral("f/JdPro.log"), "LOG <LoginReq userId=\"seller-one\" password=\"********\"/>\r\n"},
  };
  // A data file whose stream holds the cookie value in its scrambled text.
  {
    ky::CompoundFile file;
    ASSERT_TRUE(file.createInMemory());
    ky::CompoundStorage inner = file.root().createStorage(QStringLiteral("settings"));
    QByteArray record;
    QString why;
    ASSERT_TRUE(ky::SysStreamRecord::build(QStringLiteral("<s session=\"") + kCookieValue + QStringLiteral("\"/>"),
                                           &record, &why));
    ASSERT_FALSE(record.contains(kCookieValue.toLatin1()));
    ASSERT_TRUE(inner.createStream(QStringLiteral("AnnTitle1")).writeAll(record));
    ASSERT_TRUE(file.commit());
    QFile f(dir.path() + QStringLiteral("/g/settings.dat"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/g")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file.image());
  }
  for (const auto& [name, bytes] : planted) {
    const QString path = dir.path() + QLatin1Char('/') + name;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QStringList found;
  for (const SecretHit& h : secretsIn(dir.path(), testSecrets())) found << QDir(dir.path()).relativeFilePath(h.path);
  found.sort();
  EXPECT_EQ(found, (QStringList{QStringLiteral("a/JdPro.log"), QStringLiteral("b/JdPro.log"),
                                QStringLiteral("c/settings.dat"), QStringLiteral("d/deep/er/dump.bin"),
                                QStringLiteral("e/.hidden"), QStringLiteral("g/settings.dat")}));
  const QList<SecretHit> first = secretsIn(dir.path() + QStringLiteral("/a"), testSecrets());
  ASSERT_EQ(first.size(), 1);
  EXPECT_EQ(first.first().line, 2);
}

TEST(ServiceSecretScan, NoSecretInAnyFileOrLogLine) {
  const QStringList roots = QDir(serviceTestRootsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  if (roots.isEmpty()) GTEST_SKIP() << "no service test left a root folder in this run";
  int files = 0, logins = 0, maskedLogins = 0;
  for (const QString& root : roots) {
    const QString folder = serviceTestRootsDir() + QLatin1Char('/') + root;
    // Every test runs in test mode: each root has a log, so the scan reads what was logged.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/JdPro.log"))) << qPrintable(root) << " has no log";
    const QList<SecretHit> hits = secretsIn(folder, testSecrets(), &files);
    EXPECT_TRUE(hits.isEmpty()) << "a secret in:\n" << qPrintable(describeHits(hits));
    QFile log(folder + QStringLiteral("/JdPro.log"));
    if (log.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = log.readAll();
      if (bytes.contains("<LoginReq userId=")) {
        ++logins;
        if (bytes.contains("<LoginReq userId=\"seller-one\" password=\"********\"")) ++maskedLogins;
      }
    }
  }
  EXPECT_GT(files, 0);
  // Each log that shows a login shows it masked (in a whole run, many do).
  EXPECT_EQ(maskedLogins, logins);
}
