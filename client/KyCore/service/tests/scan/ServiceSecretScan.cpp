// Runs after every service test (CTest fixture clean-up): no file under the test
// roots, the logs among them, may hold the test password, the login code or the
// session cookie's value, in any of the forms a careless write would give them.
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>

#include "ServiceTestEnv.h"
#include "foundation/storage/CompoundFile.h"
#include "foundation/storage/CompoundStorage.h"
#include "foundation/storage/CompoundStream.h"
#include "foundation/storage/SysStreamRecord.h"

using namespace ky::test;

namespace {

// The byte forms of one secret that the scan looks for: as written, in lower and
// upper case (the login code is hexadecimal), percent-encoded, in Base64 and in
// UTF-16 (a QString dumped as it is held).
QList<QByteArray> formsOf(const QString& secret) {
  QList<QByteArray> forms;
  for (const QString& s : {secret, secret.toLower(), secret.toUpper()}) {
    const QByteArray latin = s.toLatin1();
    for (const QByteArray& f : {latin, QUrl::toPercentEncoding(s), latin.toBase64(),
                                QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2)}) {
      if (!forms.contains(f)) forms << f;
    }
  }
  return forms;
}

// The data files are compound files whose streams hold scrambled texts: a secret
// written into one would not show in its bytes. Each stream's text is searched
// too (with the built-in storage key, the one the tests run with).
void streamTextsOf(const ky::CompoundStorage& storage, QStringList& texts) {
  for (const ky::CompoundEntry& e : storage.entries()) {
    if (e.kind == ky::CompoundEntryKind::Storage) {
      streamTextsOf(storage.openStorage(e.name), texts);
    } else if (e.kind == ky::CompoundEntryKind::Stream) {
      const QByteArray bytes = storage.openStream(e.name).readAll();
      QString text;
      if (ky::SysStreamRecord::read(bytes, &text)) texts << text;
      texts << QString::fromLatin1(bytes);
    }
  }
}

QStringList compoundTexts(const QByteArray& bytes) {
  static const QByteArray kSignature = QByteArray::fromHex("d0cf11e0a1b11ae1");
  QStringList texts;
  if (!bytes.startsWith(kSignature)) return texts;
  ky::CompoundFile file;
  if (!file.openFromMemory(bytes)) return {QStringLiteral("(unreadable compound file)")};
  streamTextsOf(file.root(), texts);
  return texts;
}

struct Hit {
  QString path;
  qsizetype line = 0;  // 1-based line of the first occurrence; 0 inside a stream
  QString where;       // what was found there, when not the plain bytes
};

// Every file below `folder` that holds a form of one of the secrets.
QList<Hit> secretsIn(const QString& folder, const QStringList& secrets, int* filesRead = nullptr) {
  QList<QByteArray> forms;
  for (const QString& s : secrets) forms += formsOf(s);
  QList<Hit> hits;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      hits.append({path, 0, QStringLiteral("the file cannot be read")});
      continue;
    }
    const QByteArray bytes = f.readAll();
    if (filesRead) ++*filesRead;
    bool hit = false;
    for (const QByteArray& form : forms) {
      const qsizetype at = bytes.indexOf(form);
      if (at < 0) continue;
      hits.append({path, bytes.left(at).count('\n') + 1, QString()});
      hit = true;
      break;
    }
    if (hit) continue;
    for (const QString& text : compoundTexts(bytes)) {
      if (text == QLatin1String("(unreadable compound file)")) {
        hits.append({path, 0, QStringLiteral("a compound file the scan cannot read")});
        break;
      }
      const bool found = std::any_of(secrets.begin(), secrets.end(),
                                     [&](const QString& s) { return text.contains(s, Qt::CaseInsensitive); });
      if (found) {
        hits.append({path, 0, QStringLiteral("in the text of a stream")});
        break;
      }
    }
  }
  return hits;
}

QString describe(const QList<Hit>& hits) {
  QStringList l;
  for (const Hit& h : hits) l << QStringLiteral("%1:%2 %3").arg(h.path).arg(h.line).arg(h.where);
  return l.join(QLatin1Char('\n'));
}

}  // namespace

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
  for (const Hit& h : secretsIn(dir.path(), testSecrets())) found << QDir(dir.path()).relativeFilePath(h.path);
  found.sort();
  EXPECT_EQ(found, (QStringList{QStringLiteral("a/JdPro.log"), QStringLiteral("b/JdPro.log"),
                                QStringLiteral("c/settings.dat"), QStringLiteral("d/deep/er/dump.bin"),
                                QStringLiteral("e/.hidden"), QStringLiteral("g/settings.dat")}));
  const QList<Hit> first = secretsIn(dir.path() + QStringLiteral("/a"), testSecrets());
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
    const QList<Hit> hits = secretsIn(folder, testSecrets(), &files);
    EXPECT_TRUE(hits.isEmpty()) << "a secret in:\n" << qPrintable(describe(hits));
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
