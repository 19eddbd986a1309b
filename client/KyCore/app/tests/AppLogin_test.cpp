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
#include "foundation/CDatFieldSiteInfo.h"
#include "foundation/CDatFieldString.h"
#include "foundation/IBrowser.h"
#include "foundation/NetUtilities.h"
#include "foundation/Win1252.h"

using namespace ky;

namespace {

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
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[general]\r\ntestmode=True\r\nserverURL=http://127.0.0.1:9/my/client\r\n"
              "loginCodePrefix=PREFIXaaaaaaaaaaaaaaaaaa\r\nloginCodeSuffix=SUFFIXbbbbbbbbbbbbbbb\r\n");
    ini.close();
    QString rootDir = root.path();
    ASSERT_TRUE(KyGlobals::KyApp().init(rootDir, QStringLiteral("JdPro"), QStringLiteral("1200"), false));
    setBrowser(&browser);
  }
  void TearDown() override {
    setBrowser(nullptr);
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

  prefs->UserChanges(QStringLiteral("a&b=c"), QStringLiteral("p\u00e4ssw\u00f6rd\u20ac"));
  const QString url = Utilities::BuildURL(QStringLiteral("help"));
  EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:9/my/client/client_redirect.x?dest=help&prouser=a%26b%3Dc"
                                "&code=3F4F1FDA79F4C0248DC3485A87EF29F4&build=1200"));
  const QUrlQuery query(QUrl(url).query());
  EXPECT_EQ(query.queryItemValue(QStringLiteral("prouser"), QUrl::FullyDecoded), QStringLiteral("a&b=c"));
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
  ASSERT_TRUE(prefs->Save());
  Utilities::browsego(QStringLiteral("acp"));
  ASSERT_EQ(browser.opened.size(), 1);
  const QString code = QUrlQuery(QUrl(browser.opened[0]).query()).queryItemValue(QStringLiteral("code"));
  ASSERT_EQ(code.size(), 32);
  auto sets = app.memberAs<CUsrSettings>(AppMember::UsrSets);
  sets->setAnnTitle1(QStringLiteral("t"));
  sets->Save();
  KyGlobals::KyAppCleanup();  // everything released and written

  const QStringList files = test::filesBelow(root.path());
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
