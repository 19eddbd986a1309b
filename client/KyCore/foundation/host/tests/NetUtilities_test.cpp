/*
 * Checks the network and file helpers: reading proxy settings, building and opening the service's
 * addresses with their login code, naming and making backup copies, and creating folders. The
 * login, the browser and the desktop's proxy query are replaced by fakes installed through setter
 * functions, so no real browser or desktop setting is involved. The login and browser are
 * installed as plain pointers to locals of a test, which therefore sets them back to null before
 * it ends. File tests work inside a TestRoot folder.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "TestRoot.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IBrowser.h"
#include "foundation/host/IServiceLogin.h"
#include "foundation/host/NetUtilities.h"

using namespace ky;

namespace {

// The expected codes in BuildUrlEncodesEveryValue are hashes that include this text and kSuffix,
// so changing either one changes every "code=" value there.
const QString kPrefix = QStringLiteral("PREFIXaaaaaaaaaaaaaaaaaa");  // 24 characters
const QString kSuffix = QStringLiteral("SUFFIXbbbbbbbbbbbbbbb");     // 21 characters

// The fields are open so that a test can change the user or password while the login stays
// installed.
struct FakeLogin : IServiceLogin {
  QString server = QStringLiteral("http://127.0.0.1:9/my/client");
  QString user, password;
  QString ServerURL() const override { return server; }
  QString UserId() const override { return user; }
  QString UserPassword() const override { return password; }
  QString LoginCodePrefix() const override { return kPrefix; }
  QString LoginCodeSuffix() const override { return kSuffix; }
};

// Keeps the addresses in the order they were opened and reports success without opening anything.
struct RecordingBrowser : IBrowser {
  QStringList opened;
  bool OpenAddress(const QString& address) override {
    opened << address;
    return true;
  }
};

// Sets or clears the proxy environment for one test and restores it afterwards.
class ProxyEnv {
 public:
  // Whether a variable was set is kept beside its value, so that one set to an empty text comes
  // back as set and not as removed.
  ProxyEnv() {
    for (const char* n : kNames) {
      m_saved.push_back(qgetenv(n));
      m_had.push_back(qEnvironmentVariableIsSet(n));
      qunsetenv(n);
    }
  }
  // Also takes out the desktop query, so that no lambda of one test is left behind for the next.
  ~ProxyEnv() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (m_had[i])
        qputenv(kNames[i], m_saved[i]);
      else
        qunsetenv(kNames[i]);
    }
    setSystemProxyQuery({});
  }
  // Only these names are saved and cleared; a test that sets another proxy variable has to add it
  // here.
  static constexpr const char* kNames[] = {"http_proxy", "https_proxy"};

 private:
  std::vector<QByteArray> m_saved;
  std::vector<bool> m_had;
};

// An ASSERT needs a function returning void, and on failure it leaves only this helper: the
// calling test goes on. Existing content is replaced.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace

// A bad port still yields the host, with port 80 and a false result: "proxy:70000" is above 65535
// and gives "proxy", 80, false. A missing port is no error and also means 80. Scheme, user and
// password are dropped, and the brackets of an IPv6 host are removed.
TEST(NetUtilities, ProxyTextGivesHostAndPort) {
  struct Case {
    const char* text;
    const char* host;
    int port;
    bool result;
  } cases[] = {
      {"proxy:8080", "proxy", 8080, true},
      {"proxy", "proxy", 80, true},
      {"proxy:70000", "proxy", 80, false},
      {"proxy:65535", "proxy", 65535, true},
      {"proxy:40000", "proxy", 40000, true},
      {"proxy:0", "proxy", 80, false},
      {"proxy:abc", "proxy", 80, false},
      {"http://user:pw@cache.local:3128/", "cache.local", 3128, true},
      {"https://secure.proxy:443", "secure.proxy", 443, true},
      {"http://[::1]:8118", "::1", 8118, true},
      {"", "", 80, false},
      {"http://:8080", "", 80, false},
  };
  for (const auto& c : cases) {
    QString host;
    // Starts at a value no row expects, so a call that leaves the port untouched is noticed.
    int port = -1;
    EXPECT_EQ(ParseProxyText(QString::fromLatin1(c.text), host, port), c.result) << c.text;
    EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

// The order is http_proxy, then https_proxy, then the desktop query. Each step removes the source
// that answered before, so the next one has to show.
TEST(NetUtilities, SystemProxyPrefersEnvironmentThenDesktop) {
  ProxyEnv env;
  int desktopAsked = 0;
  setSystemProxyQuery([&](QString& host, int& port) {
    ++desktopAsked;
    host = QStringLiteral("desktop.proxy");
    port = 8000;
    return true;
  });
  QString host;
  int port = 0;

  qputenv("https_proxy", "http://second:2222");
  qputenv("http_proxy", "http://first:1111");
  EXPECT_TRUE(GetSystemProxy(host, port));
  EXPECT_EQ(host, QStringLiteral("first"));
  EXPECT_EQ(port, 1111);

  qunsetenv("http_proxy");
  // Emptied so that the name from the previous step cannot pass for a new answer.
  host.clear();
  EXPECT_TRUE(GetSystemProxy(host, port));
  EXPECT_EQ(host, QStringLiteral("second"));
  EXPECT_EQ(port, 2222);
  // As long as a variable gives the answer, the desktop must not be asked at all.
  EXPECT_EQ(desktopAsked, 0);

  qunsetenv("https_proxy");
  host.clear();
  EXPECT_TRUE(GetSystemProxy(host, port));
  EXPECT_EQ(host, QStringLiteral("desktop.proxy"));
  EXPECT_EQ(port, 8000);
  EXPECT_EQ(desktopAsked, 1);

  setSystemProxyQuery([](QString&, int&) { return false; });
  // With no proxy found the host keeps what the caller put in, but the port is still written: it
  // goes from 8000 to 80.
  host = QStringLiteral("preset");
  EXPECT_FALSE(GetSystemProxy(host, port));
  EXPECT_EQ(host, QStringLiteral("preset"));
  EXPECT_EQ(port, 80);
}

// The digest is 32 upper-case hex digits. An empty text gives the digest of zero bytes, not an
// empty result.
TEST(NetUtilities, Md5HexOfWindows1252Bytes) {
  struct Case {
    QString text;
    const char* hex;
  } cases[] = {
      {QString(), "D41D8CD98F00B204E9800998ECF8427E"},
      {QStringLiteral("abc"), "900150983CD24FB0D6963F7D28E17F72"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5Hex(c.text), QString::fromLatin1(c.hex));
}

TEST(NetUtilities, BuildUrlEncodesEveryValue) {
  test::TestRoot root;  // application version "1.0.100"
  FakeLogin login;
  setServiceLogin(&login);
  struct Case {
    QString dest, user, password;
    const char* expected;
  } cases[] = {
      {QStringLiteral("help"), QStringLiteral("u"), QStringLiteral("secret"),
       "http://127.0.0.1:9/my/client/client_redirect.x?dest=help&prouser=u"
       "&code=5965110E6B0F682C8D1A8B8D268275CE&build=1.0.100"},
      // "&" and "=" of the user id must not add or change parameters; the code is
      // made of the plain user id and the password's Windows-1252 bytes.
      {QStringLiteral("faq"), QStringLiteral("a&b=c"), QStringLiteral("p\u00e4ssw\u00f6rd\u20ac"),
       "http://127.0.0.1:9/my/client/client_redirect.x?dest=faq&prouser=a%26b%3Dc"
       "&code=3F4F1FDA79F4C0248DC3485A87EF29F4&build=1.0.100"},
      // Characters outside the code page count as "?" in the code.
      {QStringLiteral("x&y"), QStringLiteral("u"), QStringLiteral("\u043f\u0430"),
       "http://127.0.0.1:9/my/client/client_redirect.x?dest=x%26y&prouser=u"
       "&code=E2C8DF1379292401CA8A114E8CCEE0F1&build=1.0.100"},
  };
  for (const auto& c : cases) {
    // The installed login is changed in place, so BuildURL has to read the user and password anew
    // on every call.
    login.user = c.user;
    login.password = c.password;
    EXPECT_EQ(BuildURL(c.dest), QString::fromLatin1(c.expected));
  }
  setServiceLogin(nullptr);
  // Without a login there is no address, not one with empty parameters.
  EXPECT_TRUE(BuildURL(QStringLiteral("help")).isEmpty());
}

TEST(NetUtilities, BrowsegoOpensAddressWithoutLoggingIt) {
  test::TestRoot root;
  setDebugSink(std::make_unique<CUtlDebugOn>());  // informational lines reach the file
  FakeLogin login;
  login.user = QStringLiteral("seller");
  login.password = QStringLiteral("Hunter2Secret");
  setServiceLogin(&login);
  RecordingBrowser rec;
  setBrowser(&rec);

  browsego(QStringLiteral("acp"), QStringLiteral("item=12"));
  browsego(QStringLiteral("help"));

  ASSERT_EQ(rec.opened.size(), 2);
  EXPECT_EQ(rec.opened[0], BuildURL(QStringLiteral("acp")) + QStringLiteral("&item=12"));
  EXPECT_EQ(rec.opened[1], BuildURL(QStringLiteral("help")));
  // Built the same way as the code inside the address, so finding it in a log line would show that
  // the address had been logged.
  const QString code = MD5Hex(kPrefix + login.user + login.password + kSuffix);
  const QStringList lines = root.logLines();
  // With an empty log the loop below would pass without checking anything.
  EXPECT_FALSE(lines.isEmpty());
  for (const QString& line : lines) {
    EXPECT_FALSE(line.contains(code)) << line.toStdString();
    EXPECT_FALSE(line.contains(login.password)) << line.toStdString();
    EXPECT_FALSE(line.contains(kPrefix)) << line.toStdString();
  }
  setBrowser(nullptr);
  setServiceLogin(nullptr);
}

// The plain ".bck" name comes first, then the lowest free number: with "x.dat.bck" and
// "x.dat1.bck" present the answer is "x.dat0.bck". With overwrite the plain name is given even
// when it is taken.
TEST(NetUtilities, BackupNames) {
  test::TestRoot root;
  const QString file = root.filePath(QStringLiteral("x.dat"));
  struct Case {
    QStringList present;
    bool overwrite;
    const char* expected;
  } cases[] = {
      {{}, false, "x.dat.bck"},
      {{QStringLiteral("x.dat.bck")}, false, "x.dat0.bck"},
      {{QStringLiteral("x.dat.bck"), QStringLiteral("x.dat0.bck")}, false, "x.dat1.bck"},
      {{QStringLiteral("x.dat.bck"), QStringLiteral("x.dat0.bck")}, true, "x.dat.bck"},
      {{QStringLiteral("x.dat.bck"), QStringLiteral("x.dat1.bck")}, false, "x.dat0.bck"},
  };
  for (const auto& c : cases) {
    for (const QString& n : QDir(root.path()).entryList({QStringLiteral("*.bck")})) QFile::remove(root.filePath(n));
    for (const QString& n : c.present) writeFile(root.filePath(n), "old");
    // Only the name is worked out; x.dat itself does not exist in this test.
    EXPECT_EQ(BackupName(file, c.overwrite), root.filePath(QString::fromLatin1(c.expected)));
  }
  EXPECT_TRUE(BackupName(QString(), false).isEmpty());
}

TEST(NetUtilities, BackupFileCopiesWithoutReplacing) {
  test::TestRoot root;
  const QString file = root.filePath(QStringLiteral("inv.dat"));
  BackupFile(file, false);  // no file: nothing happens
  EXPECT_TRUE(QDir(root.path()).entryList({QStringLiteral("*.bck")}).isEmpty());

  writeFile(file, "first");
  // An empty result goes with a copy that was made, as the contents read below confirm.
  EXPECT_TRUE(BackupFile(file, false).isEmpty());
  writeFile(file, "second");
  BackupFile(file, false);
  EXPECT_EQ(readFile(root.filePath(QStringLiteral("inv.dat.bck"))), QByteArray("first"));
  EXPECT_EQ(readFile(root.filePath(QStringLiteral("inv.dat0.bck"))), QByteArray("second"));

  writeFile(file, "third");
  BackupFile(file, true);
  EXPECT_EQ(readFile(root.filePath(QStringLiteral("inv.dat.bck"))), QByteArray("third"));
  // With overwrite the first backup is replaced, so the numbering does not go on to 1.
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("inv.dat1.bck"))));
}

// The result is true only when the call made the folder, so one that already exists gives false.
// The rows run in order: the second expects what the first created.
TEST(NetUtilities, CreatePathMakesMissingParents) {
  test::TestRoot root;
  ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("a")));
  writeFile(root.filePath(QStringLiteral("plain")), "x");
  struct Case {
    QString path;
    bool result;
  } cases[] = {
      {root.filePath(QStringLiteral("a/b/c")), true},
      {root.filePath(QStringLiteral("a/b/c")), false},  // exists now
      {root.filePath(QStringLiteral("a")), false},
      {root.filePath(QStringLiteral("d/")), true},
      {root.filePath(QStringLiteral("plain/sub")), false},  // parent is a file
      {QStringLiteral("nofolder"), false},
      {QString(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(CreatePath(c.path), c.result) << c.path.toStdString();
  EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("a/b/c"))).isDir());
  EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("d"))).isDir());
}
