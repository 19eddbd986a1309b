// Runs after every service test (CTest fixture clean-up): no file under the test
// roots, the logs among them, may hold the test password, the login code or the
// session cookie's value.
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "ServiceTestEnv.h"

using namespace ky::test;

TEST(ServiceSecretScan, NoSecretInAnyFileOrLogLine) {
  const QStringList roots = QDir(serviceTestRootsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  if (roots.isEmpty()) GTEST_SKIP() << "no service test left a root folder in this run";
  int files = 0, logins = 0, maskedLogins = 0;
  for (const QString& root : roots) {
    const QString folder = serviceTestRootsDir() + QLatin1Char('/') + root;
    // Every test runs in test mode: each root has a log, so the scan reads what was logged.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/JdPro.log"))) << qPrintable(root) << " has no log";
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
      const QByteArray bytes = f.readAll();
      ++files;
      for (const QString& secret : testSecrets()) {
        EXPECT_FALSE(bytes.contains(secret.toLatin1())) << qPrintable(path) << " holds a secret";
        EXPECT_FALSE(bytes.contains(secret.toLatin1().toBase64())) << qPrintable(path) << " holds a secret in Base64";
      }
      if (path.endsWith(QLatin1String("/JdPro.log")) && bytes.contains("<LoginReq userId=")) {
        ++logins;
        if (bytes.contains("<LoginReq userId=\"seller-one\" password=\"********\"")) ++maskedLogins;
      }
    }
  }
  EXPECT_GT(files, 0);
  // Where a login was logged, the log shows it with the password masked.
  EXPECT_EQ(maskedLogins > 0, logins > 0);
}
