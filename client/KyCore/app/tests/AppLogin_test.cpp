/*
 * Starts the application object on its own root folder for each test and checks what it does with
 * the signed-in user: the addresses it builds, the secrets it must keep out of files and log
 * lines, its version and clock routines, and the proxy it finds. The fixture writes the ini file,
 * initialises the shared application object and installs a browser that records addresses. Tests
 * that inspect the log clean the application up first, so that what it writes on release is
 * inspected too.
 */
#include <QFile>
#include <QUrlQuery>
#include <QUrl>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CStatistics.h"
#include "app/CUsrPrefs.h"
#include "app/CUsrSettings.h"
#include "app/KyGlobals.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/host/IBrowser.h"
#include "foundation/host/NetUtilities.h"
#include "foundation/host/Utilities.h"
#include "foundation/base/Win1252.h"

using namespace ky;

namespace {

// These repeat the phrases in the ini text of SetUp; change both together.
const QString kPrefix = QStringLiteral("PREFIXaaaaaaaaaaaaaaaaaa");
const QString kSuffix = QStringLiteral("SUFFIXbbbbbbbbbbbbbbb");

// The decoded "code" parameter of an address, or an empty text when the address has none.
QString codeOf(const QString& address) {
  return QUrlQuery(QUrl(address).query()).queryItemValue(QStringLiteral("code"));
}

// Stands in for the real browser: it notes the address, opens nothing and reports success.
struct RecordingBrowser : IBrowser {
  QStringList opened;
  bool OpenAddress(const QString& address) override {
    opened << address;
    return true;
  }
};

// The application object started on a fresh root, in test mode so that every log
// line is written.
class AppLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    QFile ini(root.filePath(QStringLiteral("JdPro.ini")));
    // A failed ASSERT here skips the test body, but TearDown still runs.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[general]\r\ntestmode=True\r\nserverURL=http://127.0.0.1:9/my/client\r\n"
              "loginCodePrefix=PREFIXaaaaaaaaaaaaaaaaaa\r\nloginCodeSuffix=SUFFIXbbbbbbbbbbbbbbb\r\n");
    // Closed before init, so that the application starts with the complete file on disk.
    ini.close();
    QString rootDir = root.path();
    ASSERT_TRUE(KyGlobals::KyApp().init(rootDir, QStringLiteral("JdPro"), QStringLiteral("1200"), false));
    setBrowser(&browser);
  }
  void TearDown() override {
    // The browser is a member of the fixture and dies with it, so the global pointer is reset
    // first.
    setBrowser(nullptr);
    // Runs while root still exists, as members are destroyed after TearDown. Some tests have
    // already cleaned up by then, so a second call must do no harm.
    KyGlobals::KyAppCleanup();
  }
  test::TestRoot root;
  RecordingBrowser browser;
};

}  // namespace

TEST_F(AppLoginTest, SignedInAddressFromPreferencesAndConfiguration) {
  CKyApp& app = KyGlobals::KyApp();
  auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  ASSERT_TRUE(prefs);
  EXPECT_EQ(app.memberAs<CUsrPrefs>(AppMember::UsrPrefs), prefs);  // one instance
  ASSERT_TRUE(app.memberAs<CUsrSettings>(AppMember::UsrSets));
  ASSERT_TRUE(app.memberAs<CStatistics>(AppMember::Statistics));

  // The & and = in the name would split the query if they were not escaped, and the password has
  // letters outside ASCII. The expected code below depends on name, password and both phrases, so
  // changing one of them changes it.
  prefs->UserChanges(QStringLiteral("a&b=c"), QStringLiteral("p\u00e4ssw\u00f6rd\u20ac"));
  const QString url = BuildURL(QStringLiteral("help"));
  EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:9/my/client/client_redirect.x?dest=help&prouser=a%26b%3Dc"
                                "&code=3F4F1FDA79F4C0248DC3485A87EF29F4&build=1200"));
  const QUrlQuery query(QUrl(url).query());
  EXPECT_EQ(query.queryItemValue(QStringLiteral("prouser"), QUrl::FullyDecoded), QStringLiteral("a&b=c"));
  // dest, prouser, code and build; an unescaped & in the name would add a fifth.
  EXPECT_EQ(query.queryItems().size(), 4);
}

TEST_F(AppLoginTest, NoFileAndNoLogLineHoldsThePassword) {
  const QString password = QStringLiteral("Test-Pass\u00e9-9876");
  const QString sitePassword = QStringLiteral("Site-Pass-5432");
  CKyApp& app = KyGlobals::KyApp();
  auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  ASSERT_TRUE(prefs);
  prefs->UserChanges(QStringLiteral("seller"), password);
  prefs->SiteInfo()->AddSiteInfo(1, QStringLiteral("ebayer"), sitePassword, QString(), true);
  ASSERT_TRUE(prefs->Save());
  // The second save runs with the first one's file already in place.
  ASSERT_TRUE(prefs->Save());
  browsego(QStringLiteral("acp"));
  ASSERT_EQ(browser.opened.size(), 1);
  // The code that goes into the address is treated as a third secret below, next to the two
  // passwords.
  const QString code = QUrlQuery(QUrl(browser.opened[0]).query()).queryItemValue(QStringLiteral("code"));
  ASSERT_EQ(code.size(), 32);
  auto sets = app.memberAs<CUsrSettings>(AppMember::UsrSets);
  sets->setAnnTitle1(QStringLiteral("t"));
  sets->Save();
  KyGlobals::KyAppCleanup();  // everything released and written

  const QStringList files = test::filesBelow(root.path());
  // Without log lines the loop over them would pass without checking anything.
  ASSERT_FALSE(root.logLines().isEmpty());
  for (const QString& secret : {password, sitePassword, code}) {
    const QByteArray forms[] = {secret.toUtf8(), toWin1252(secret),
                                QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)};
    for (const QString& file : files)
      for (const QByteArray& form : forms)
        EXPECT_FALSE(test::fileBytes(file).contains(form)) << file.toStdString();
    for (const QString& line : root.logLines()) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  }
}

TEST_F(AppLoginTest, LoginPhrasesAreReadFromTheConfigurationAndNeverLogged) {
  CKyApp& app = KyGlobals::KyApp();
  auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  ASSERT_TRUE(prefs);
  prefs->UserChanges(QStringLiteral("seller"), QStringLiteral("pw"));
  auto cfg = app.cfg();
  EXPECT_EQ(cfg->LoginCodePrefix(), kPrefix);
  EXPECT_EQ(cfg->LoginCodeSuffix(), kSuffix);

  // Both phrases as at the start, then a changed prefix, then neither key in the file.
  const struct {
    const char* prefix;  // nullptr: the key is removed
    const char* suffix;
  } cases[] = {{"PREFIXaaaaaaaaaaaaaaaaaa", "SUFFIXbbbbbbbbbbbbbbb"},
               {"OTHERcccccccccccccccccccc", "SUFFIXbbbbbbbbbbbbbbb"},
               {nullptr, nullptr}};
  for (const auto& c : cases) {
    QFile ini(cfg->IniFileName());
    // Each rewrite replaces the whole file, so testmode has to be repeated or the later log lines
    // could be missing.
    QByteArray text = "[general]\r\ntestmode=True\r\nserverURL=http://127.0.0.1:9/my/client\r\n";
    if (c.prefix) text += QByteArray("loginCodePrefix=") + c.prefix + "\r\n";
    if (c.suffix) text += QByteArray("loginCodeSuffix=") + c.suffix + "\r\n";
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text);
    ini.close();
    // Read on every use: a changed file changes the next address.
    const QString prefix = c.prefix ? QString::fromLatin1(c.prefix) : QString();
    const QString suffix = c.suffix ? QString::fromLatin1(c.suffix) : QString();
    // The code is the MD5 of prefix, user name, password and suffix in that order. A missing key
    // counts as an empty phrase, so the last case hashes just "sellerpw".
    EXPECT_EQ(codeOf(KyGlobals::BuildURL(QStringLiteral("help"))), MD5Hex(prefix + QStringLiteral("sellerpw") + suffix))
        << (c.prefix ? c.prefix : "no phrases");
  }

  KyGlobals::browsego(QStringLiteral("faq"));
  ASSERT_EQ(browser.opened.size(), 1);
  EXPECT_EQ(browser.opened[0], KyGlobals::BuildURL(QStringLiteral("faq"))) << "no extra parameters";
  // Cleaned up before the log is read, so that lines written on release are checked as well.
  KyGlobals::KyAppCleanup();
  ASSERT_FALSE(root.logLines().isEmpty());
  for (const QString& line : root.logLines()) {
    EXPECT_FALSE(line.contains(kPrefix)) << line.toStdString();
    EXPECT_FALSE(line.contains(kSuffix)) << line.toStdString();
    // Only the start of the second case's prefix, so a shortened copy in the log is found too.
    EXPECT_FALSE(line.contains(QStringLiteral("OTHERccc"))) << line.toStdString();
  }
}

TEST_F(AppLoginTest, VersionAndClockRoutinesUseTheStartedApplication) {
  CKyApp& app = KyGlobals::KyApp();
  auto cfg = app.cfg();
  // The running build is 1200, set in SetUp. The comparison is by number: as text "99" would sort
  // after "1200", yet it must not count as newer. "XXXX" is accepted as not newer, while "abc"
  // must be reported as unreadable.
  const struct {
    const char* newVersion;
    bool newer;
    bool ok;
  } versions[] = {
      {"1201", true, true}, {"1200", false, true}, {"99", false, true}, {"XXXX", false, true}, {"abc", false, false}};
  for (const auto& v : versions) {
    // Starts as the opposite of the expected value, so a routine that leaves it untouched fails.
    bool ok = !v.ok;
    const Variant r = KyGlobals::VersionIsNewer(QString::fromLatin1(v.newVersion), &ok);
    EXPECT_EQ(r.type(), Variant::Type::Bool) << v.newVersion;
    EXPECT_EQ(r.toBool(), v.newer) << v.newVersion;
    EXPECT_EQ(ok, v.ok) << v.newVersion;
  }

  // An announced build newer than ours is pending; one that is not is cleared.
  cfg->setAutoUpNeedToUpdate(true);
  cfg->setAutoUpBuildNum(QStringLiteral("1300"));
  EXPECT_TRUE(KyGlobals::VersionNeedToUpdate());
  EXPECT_TRUE(cfg->AutoUpNeedToUpdate());
  cfg->setAutoUpBuildNum(QStringLiteral("1100"));
  EXPECT_FALSE(KyGlobals::VersionNeedToUpdate());
  // The question itself resets the stored flag once the announced build, 1100, is not above 1200.
  EXPECT_FALSE(cfg->AutoUpNeedToUpdate());

  // The configured clock difference reaches the service's clock.
  bool ok = false;
  const double without = KyGlobals::NowAtServer(&ok).days;
  EXPECT_TRUE(ok);
  cfg->setTimeDiff(3600);
  const double with = KyGlobals::NowAtServer(&ok).days;
  EXPECT_TRUE(ok);
  // The values are in days, so 3600 seconds are 1/24. The two readings happen at different
  // moments, and 5 seconds are allowed for that.
  EXPECT_NEAR(with - without, 3600.0 / 86400, 5.0 / 86400);
  // Goes through the untyped setter, because setTimeDiff is given a number and could not store
  // such a word.
  cfg->setCfgValue(QStringLiteral("general"), QStringLiteral("timeDiff"), QStringLiteral("soon"));
  KyGlobals::NowAtServer(&ok);
  EXPECT_FALSE(ok) << "an unreadable difference is reported";
}

TEST_F(AppLoginTest, DefaultProxyInfoIsTheSystemProxy) {
  // The environment variable comes with or without a scheme. Port 70000 is above 65535: the call
  // fails, but the host is still filled in and the port becomes 80. Without any proxy the host is
  // empty and the port is again 80.
  const struct {
    const char* env;    // http_proxy; empty: unset
    bool desktopFound;  // what the desktop reports when the environment is empty
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"http://127.0.0.1:3128", false, true, "127.0.0.1", 3128},
      {"127.0.0.1:65535", false, true, "127.0.0.1", 65535},
      {"127.0.0.1:70000", false, false, "127.0.0.1", 80},
      {"", true, true, "127.0.0.1", 8080},
      {"", false, false, "", 80},
  };
  CKyApp& app = KyGlobals::KyApp();
  for (const auto& c : cases) {
    // An empty entry removes the variable instead of setting it to an empty text.
    if (*c.env)
      qputenv("http_proxy", c.env);
    else
      qunsetenv("http_proxy");
    // Takes the place of the desktop's own proxy settings, so the result does not depend on the
    // machine running the test.
    setSystemProxyQuery([found = c.desktopFound](QString& host, int& port) {
      if (!found) return false;
      host = QStringLiteral("127.0.0.1");
      port = 8080;
      return true;
    });
    QString host;
    // No case expects -1, so a port that is left unset shows up.
    int port = -1;
    EXPECT_EQ(app.GetDefaultProxyInfo(host, port), c.ok) << c.env;
    EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.env;
    EXPECT_EQ(port, c.port) << c.env;
  }
  test::prepareAppTestEnv();  // no proxy for the tests that follow
}
