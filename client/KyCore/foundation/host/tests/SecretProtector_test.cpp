/*
 * Checks how SecretProtector seals texts into a prefixed ASCII form and opens them again, and how
 * it looks after the key file behind that. A protector is given a key path, and the file appears
 * there when the first value is sealed. Opening reports failure through an ok flag, an empty
 * result and a log line naming the field, while a value without the prefix passes through
 * unchanged. The other tests cover file permissions, damaged keys, threads racing to create the
 * key, and the per-user instance.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "TestRoot.h"
#include "foundation/host/SecretProtector.h"

using namespace ky;

namespace {

// The mask drops the file-type bits and keeps the permission bits. A file that cannot be examined
// gives 0, which matches none of the expected modes.
mode_t fileMode(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Each test gets a new fixture and so starts without a key. The folder data/JdPro is not made
// here, so the protector has to create it. Keys live outside `root`, whose log the tests read.
class SecretProtectorTest : public ::testing::Test {
 protected:
  QString keyPath(const QString& name = QStringLiteral("key")) const { return m_keys.filePath(QStringLiteral("data/JdPro/") + name); }
  bool logMentions(const QString& text) const {
    for (const QString& line : root.logLines())
      if (line.contains(text)) return true;
    return false;
  }

  test::TestRoot root;
  QTemporaryDir m_keys;
};

// Besides a plain word: an empty text, letters beyond Latin-1 with one that needs a surrogate
// pair, a text that starts with the prefix yet must still be sealed, and a long one.
const QString kSecrets[] = {
    QStringLiteral("hunter2"),
    QStringLiteral(""),
    QStringLiteral("p\u00e4ss w\u00f6rd \u20ac \U0001F511"),
    QStringLiteral("jdpsec1:looks-like-the-prefix"),
    QString(3000, QLatin1Char('x')),
};

}  // namespace

TEST_F(SecretProtectorTest, RoundTripsAndHidesThePlainText) {
  SecretProtector sp(keyPath());
  for (const QString& plain : kSecrets) {
    const QString stored = sp.protect(plain);
    ASSERT_TRUE(SecretProtector::isProtected(stored)) << stored.toStdString();
    // Every text contains the empty one, so these checks could not hold for it. The second rules
    // out a stored form that is merely base64 of the plain text.
    if (!plain.isEmpty()) {
      EXPECT_FALSE(stored.contains(plain));
      EXPECT_FALSE(stored.contains(QString::fromLatin1(plain.toUtf8().toBase64())));
    }
    // The stored form is plain ASCII, so it fits the single-byte files.
    for (QChar c : stored) EXPECT_LT(c.unicode(), 128);
    bool ok = false;
    EXPECT_EQ(sp.unprotect(stored, QStringLiteral("UserPasswd"), &ok), plain);
    EXPECT_TRUE(ok);
  }
  EXPECT_TRUE(root.logLines().isEmpty());
}

// Without a nonce of its own for each value, two equal passwords would be recognisable by their
// equal stored texts.
TEST_F(SecretProtectorTest, EachValueGetsItsOwnNonce) {
  SecretProtector sp(keyPath());
  const QString a = sp.protect(QStringLiteral("same"));
  const QString b = sp.protect(QStringLiteral("same"));
  EXPECT_NE(a, b);
  EXPECT_EQ(sp.unprotect(b, QStringLiteral("f")), QStringLiteral("same"));
}

// The prefix counts only at the very start, in lower case and with its colon; near misses are
// ordinary values and come back with ok true.
TEST_F(SecretProtectorTest, ValueWithoutPrefixIsTakenAsItStands) {
  SecretProtector sp(keyPath());
  const QString values[] = {QStringLiteral("plain old password"), QStringLiteral(""), QStringLiteral("JDPSEC1:upper"),
                            QStringLiteral(" jdpsec1:leading blank"), QStringLiteral("jdpsec1")};
  for (const QString& v : values) {
    EXPECT_FALSE(SecretProtector::isProtected(v)) << v.toStdString();
    bool ok = false;
    EXPECT_EQ(sp.unprotect(v, QStringLiteral("f"), &ok), v);
    EXPECT_TRUE(ok);
  }
  // Reading plain values never needs the key, so none is made.
  EXPECT_FALSE(QFileInfo::exists(keyPath()));
}

TEST_F(SecretProtectorTest, KeyFileIsPrivateAndKeptAcrossInstances) {
  QString stored;
  {
    SecretProtector sp(keyPath());
    stored = sp.protect(QStringLiteral("kept"));
  }
  ASSERT_TRUE(QFileInfo::exists(keyPath()));
  EXPECT_EQ(fileMode(keyPath()), mode_t(0600));
  EXPECT_EQ(fileMode(QFileInfo(keyPath()).absolutePath()), mode_t(0700));
  EXPECT_EQ(QFileInfo(keyPath()).size(), 32);
  // No temporary file is left beside the key.
  EXPECT_EQ(QDir(QFileInfo(keyPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

  // The first protector is gone by now, so the key can only come from the file.
  SecretProtector again(keyPath());
  EXPECT_EQ(again.unprotect(stored, QStringLiteral("f")), QStringLiteral("kept"));
}

TEST_F(SecretProtectorTest, DamagedValueOrWrongKeyGivesEmptyAndLogsTheField) {
  SecretProtector sp(keyPath());
  const QString secret = QStringLiteral("s3cr3t-value");
  const QString stored = sp.protect(secret);
  QString flipped = stored;
  // Five from the end keeps clear of base64 padding and of a last character whose spare bits might
  // not matter.
  const qsizetype at = flipped.size() - 5;
  // Swapping A and B always changes the character and keeps it valid base64, so the damage has to
  // be noticed in the content.
  flipped[at] = flipped[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

  struct Case {
    const char* what;
    QString value;
    bool otherKey;
  } cases[] = {
      {"one character changed", flipped, false},
      {"cut short", stored.left(stored.size() - 4), false},
      {"prefix only", QStringLiteral("jdpsec1:"), false},
      {"not base64", QStringLiteral("jdpsec1:!!!not base64!!!"), false},
      {"too short for a nonce", QStringLiteral("jdpsec1:AAAA"), false},
      {"another user's key", stored, true},
  };
  SecretProtector other(keyPath(QStringLiteral("other")));
  int n = 0;
  for (const auto& c : cases) {
    // A name of its own for each case, so that a log line from an earlier case cannot satisfy the
    // check.
    const QString field = QStringLiteral("field_%1").arg(++n);
    bool ok = true;
    const QString got = (c.otherKey ? other : sp).unprotect(c.value, field, &ok);
    EXPECT_TRUE(got.isEmpty()) << c.what;
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(logMentions(field)) << c.what;
  }
  // The log may name the field but must not show the value.
  for (const QString& line : root.logLines()) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST_F(SecretProtectorTest, DamagedKeyFileIsNotReplaced) {
  const QString path = keyPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("short");
  }
  SecretProtector sp(path);
  // Five bytes are no key, where a good file has 32. Sealing then gives an empty text, not the
  // plain one.
  EXPECT_TRUE(sp.protect(QStringLiteral("x")).isEmpty());
  bool ok = true;
  EXPECT_TRUE(sp.unprotect(QStringLiteral("jdpsec1:AAAA"), QStringLiteral("UserPasswd"), &ok).isEmpty());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(logMentions(QStringLiteral("UserPasswd")));
  // Secrets sealed under the old key may still be recovered from the file, so it stays.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("short"));
}

TEST_F(SecretProtectorTest, RacingFirstUsesEndWithOneKey) {
  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<SecretProtector>> protectors;
  // Separate instances share nothing but the path, so agreement on one key has to come about
  // through the file.
  for (int i = 0; i < kThreads; ++i) protectors.push_back(std::make_unique<SecretProtector>(keyPath()));
  std::vector<QString> stored(kThreads);
  // Holds the threads back until all have been started, so that their first uses overlap as far as
  // possible.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      // Each thread writes only its own element of a vector that was sized beforehand, so no lock
      // is needed.
      stored[i] = protectors[i]->protect(QStringLiteral("v%1").arg(i));
    });
  go = true;
  for (auto& t : threads) t.join();

  // Reads the key that ended up in the file; a value sealed with any other key would fail to open
  // here.
  SecretProtector reader(keyPath());
  for (int i = 0; i < kThreads; ++i) {
    bool ok = false;
    EXPECT_EQ(reader.unprotect(stored[i], QStringLiteral("f"), &ok), QStringLiteral("v%1").arg(i));
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(QDir(QFileInfo(keyPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SecretProtectorTest, CurrentUserKeyLivesInTheUserDataFolder) {
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  const QString home = m_keys.filePath(QStringLiteral("xdg"));
  // Set before the instance is asked for, so that its key goes into the test's folder and not the
  // real user's.
  qputenv("XDG_DATA_HOME", QFile::encodeName(home));
  SecretProtector& sp = SecretProtector::forCurrentUser();
  EXPECT_EQ(&sp, &SecretProtector::forCurrentUser());
  const QString stored = sp.protect(QStringLiteral("mine"));
  // A null array means the variable was not set, so it is removed again and not left empty.
  if (saved.isNull()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", saved);

  // The variable has been put back by now, so the instance must not depend on it after its first
  // use.
  EXPECT_EQ(sp.unprotect(stored, QStringLiteral("f")), QStringLiteral("mine"));
  const QDir folder(home + QStringLiteral("/JdPro"));
  const QStringList files = folder.entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(fileMode(folder.filePath(files.first())), mode_t(0600));
  // Never inside the program's root folder.
  EXPECT_FALSE(folder.absolutePath().startsWith(root.path()));
}
