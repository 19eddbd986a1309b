// A picture from a web address reaches the picture library through the temporary
// folder, under a name that cannot lead out of it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "PictureFiles.h"
#include "FakeService.h"
#include "TestRoot.h"
#include "app/AppMembers.h"
#include "app/AppQuestions.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgList.h"
#include "listings/CWebImageImport.h"

using namespace ky;

namespace {


// Runs the import inside a test application, with a local fake service supplying the pictures.
// Questions to the user are recorded and answered with Ok, so that none can hold up a test.
class WebImageImport : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    // The settings must be written and closed before the application starts on this root. The
    // server address in them is not the fake service; the tests build their addresses with url().
    QFile ini(root.filePath(QStringLiteral("JdPro.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[general]\r\ntestmode=True\r\nserverURL=http://127.0.0.1:9/my/client\r\n");
    ini.close();
    QString rootDir = root.path();
    ASSERT_TRUE(KyGlobals::KyApp().init(rootDir, QStringLiteral("JdPro"), QStringLiteral("1200"), false));
    AppQuestions::setHandler([this](const QString& title, const QString& text, IAppHost::Buttons, IAppHost::Icon) {
      asked << title + QStringLiteral(" | ") + text;
      return IAppHost::Answer::Ok;
    });
    ASSERT_TRUE(service.start(root.filePath(QStringLiteral("service"))));
    // Every address below /pics/ answers the same picture.
    service.setGetHandler(QStringLiteral("/pics"), [](const fake::FakeRequest&) {
      fake::FakeAnswer a = fake::FakeAnswer::bytes(test::pictureBytes(120, 90, "PNG"), "image/png");
      a.mayCompress = false;
      return a;
    });
    service.setGetHandler(QStringLiteral("/huge"), [](const fake::FakeRequest&) {
      // One byte above the limit, the smallest size that has to be refused.
      fake::FakeAnswer a = fake::FakeAnswer::bytes(QByteArray(CWebImageImport::kMaxPictureSize + 1, 'x'), "image/png");
      a.mayCompress = false;
      return a;
    });
    temp = KyGlobals::KyApp().cfg()->tempDir(false);
    library = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
    ASSERT_TRUE(library);
  }
  void TearDown() override {
    // The fixture lets go of the library before the application is taken down, and removes the
    // question handler because that refers to the fixture.
    library.reset();
    AppQuestions::setHandler({});
    KyGlobals::KyAppCleanup();
  }
  QString url(const QString& path) const { return service.baseUrl() + path; }

  test::TestRoot root;
  fake::FakeService service;
  std::shared_ptr<CUsrImgList> library;
  QString temp;
  QStringList asked;
};

TEST_F(WebImageImport, APictureFromAnAddressJoinsTheLibraryAndTheTemporaryFileGoes) {
  CWebImageImport import;
  // An empty result means success; otherwise the text says what went wrong.
  EXPECT_EQ(import.insertWebImage(url(QStringLiteral("/pics/shoe.png")), QStringLiteral("shoe.png")), QString());
  auto img = library->imageNamed(QStringLiteral("shoe.png"));
  ASSERT_TRUE(img) << root.logLines().join(QLatin1Char('\n')).toStdString();
  // The width of the served picture, which shows that the downloaded bytes were really read as an
  // image.
  EXPECT_EQ(img->FullWidth(), 120);
  // Hidden and system files are listed as well, so no leftover goes unnoticed.
  EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
  EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WebImageImport, FailuresGiveTheirTexts) {
  CWebImageImport import;
  EXPECT_EQ(import.insertWebImage(url(QStringLiteral("/huge/big.png")), QStringLiteral("big.png")),
            QStringLiteral("The length is greater than max allowed size!"));
  // No handler is set for this path, so the download itself fails, unlike the case above, where
  // the size is the reason.
  EXPECT_EQ(import.insertWebImage(url(QStringLiteral("/nothing/here.png")), QStringLiteral("here.png")),
            QStringLiteral("An error occured retriving image!"));
  EXPECT_FALSE(library->imageNamed(QStringLiteral("big.png")));
  EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// The result of the import is not looked at; what counts is where files turn up, so the folders
// are recorded beforehand and compared afterwards.
TEST_F(WebImageImport, ANameThatWouldLeaveTheTemporaryFolderGetsACleanName) {
  const QStringList before = test::filesBelow(root.path());
  const QStringList aboveBefore = QDir(QFileInfo(temp).absolutePath()).entryList(QDir::Files | QDir::Hidden);
  CWebImageImport import;
  import.insertWebImage(url(QStringLiteral("/pics/..")), QStringLiteral(".."));
  // Nothing was written beside the temporary folder (its parent is the root).
  EXPECT_EQ(QDir(QFileInfo(temp).absolutePath()).entryList(QDir::Files | QDir::Hidden), aboveBefore);
  EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
  // Whatever arrived went only into the library's own folders.
  for (const QString& f : test::filesBelow(root.path())) {
    // Files that were there before the import are not its doing.
    if (before.contains(f)) continue;
    const QString rel = QDir(root.path()).relativeFilePath(f);
    EXPECT_TRUE(rel.startsWith(QLatin1String("images/")) || rel.startsWith(QLatin1String("thumbs/")) ||
                rel.startsWith(QLatin1String("data/")) || rel.endsWith(QLatin1String(".log")))
        << rel.toStdString();
  }
}

// SafeTempPath keeps a plain, unused file name and replaces others with a generated one.
TEST_F(WebImageImport, TheTemporaryNameStaysInsideTheFolder) {
  QDir().mkpath(temp);
  const QString outside = root.filePath(QStringLiteral("outside.png"));
  // Creates an empty file as the target of the link, which lies inside the folder but would lead a
  // write out of it.
  QFile(outside).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(outside, temp + QStringLiteral("/linked.png")));
  struct Case {
    const char* name;
    const char* file;
  };
  // Dot names, an empty name, separators of either kind, wildcard characters and an existing link
  // all get the generated name, with the extension kept where there is one: "a/b.png" becomes
  // "webimage1.png". The number stays at 1 because the call creates no file.
  const Case cases[] = {
      {"shoe.jpg", "shoe.jpg"},        {"..", "webimage1"},           {".", "webimage1"},
      {"", "webimage1"},               {"a/b.png", "webimage1.png"}, {"a\\b.jpg", "webimage1.jpg"},
      {"???", "webimage1"},            {"linked.png", "webimage1.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CWebImageImport::SafeTempPath(temp, QString::fromLatin1(c.name)),
              QDir::cleanPath(temp) + QLatin1Char('/') + QString::fromLatin1(c.file));
  }
  // A generated name is never one another file has.
  QFile(temp + QStringLiteral("/webimage1")).open(QIODevice::WriteOnly);
  // The file made just above takes webimage1, so the count moves on to 2.
  EXPECT_EQ(CWebImageImport::SafeTempPath(temp, QStringLiteral("..")), QDir::cleanPath(temp) + QStringLiteral("/webimage2"));
}

}  // namespace
