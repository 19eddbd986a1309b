// "Import Image Files" driven as a user drives it: the entries of a batch are set,
// Import is pressed, the result list is read; pictures come from local files and
// from the fake service on 127.0.0.1.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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
#include "ui/frmGetPictures.h"
#include "TestPaths.h"

using namespace ky;

namespace {


// Saving a picture does not create its folder, so the folder is made here on first use.
QString shotPath(const QString& name) {
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

// Starts the application over a folder of its own, with a fake service answering under /pics/ and
// /huge/. Questions the application would put to the user are collected in asked and answered with
// Ok, so no test waits for a person.
class GetPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    QFile ini(root.filePath(QStringLiteral("JdPro.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The pictures do not come from this server address: the tests build theirs from
    // service.baseUrl().
    ini.write("[general]\r\ntestmode=True\r\nserverURL=http://127.0.0.1:9/my/client\r\n");
    ini.close();
    QString rootDir = root.path();
    ASSERT_TRUE(KyGlobals::KyApp().init(rootDir, QStringLiteral("JdPro"), QStringLiteral("1200"), false));
    // The handler captures the fixture, which lives for one test, so TearDown() has to take it
    // away again.
    AppQuestions::setHandler([this](const QString& title, const QString& text, IAppHost::Buttons, IAppHost::Icon) {
      asked << title + QStringLiteral(" | ") + text;
      return IAppHost::Answer::Ok;
    });
    ASSERT_TRUE(service.start(root.filePath(QStringLiteral("service"))));
    service.setGetHandler(QStringLiteral("/pics/"), [](const fake::FakeRequest& r) {
      // The first size follows from the length of the path: "/pics/one.png" has 13 characters and
      // gives 13 * 4 = 52.
      fake::FakeAnswer a = fake::FakeAnswer::bytes(test::pictureBytes(r.url.path().size() * 4, 90, "PNG"), "image/png");
      a.mayCompress = false;
      return a;
    });
    service.setGetHandler(QStringLiteral("/huge/"), [](const fake::FakeRequest&) {
      // 358401 is 350 * 1024 + 1, a body the first test expects to be refused for its length. A
      // run of one letter would shrink to almost nothing, so compression is ruled out.
      fake::FakeAnswer a = fake::FakeAnswer::bytes(QByteArray(358401, 'x'), "image/png");
      a.mayCompress = false;
      return a;
    });
    library = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
    ASSERT_TRUE(library);
    local = root.filePath(QStringLiteral("mine"));
    QDir().mkpath(local);
  }
  void TearDown() override {
    // The test's share of the list is given up before the application that handed it out is
    // cleaned up.
    library.reset();
    AppQuestions::setHandler({});
    KyGlobals::KyAppCleanup();
  }
  QString url(const QString& path) const { return service.baseUrl() + path; }
  // Returns the full path because the result list names an entry exactly as it was given.
  QString localFile(const QString& name, const QByteArray& bytes) const {
    const QString p = local + QLatin1Char('/') + name;
    test::putFileBytes(p, bytes);
    return p;
  }
  // Shows the window with these entries and presses Import.
  void import(frmGetPictures& w, const QStringList& entries) {
    Dictionary d;
    // The entry is the key and the value stays empty, so the keys alone tell the window what to
    // import.
    for (const QString& e : entries) d.setItem(e, Variant());
    w.setDictionaryImages(d);
    w.show();
    EXPECT_EQ(w.lblTotalMessageCounter()->text(), QStringLiteral("0 of ") + QString::number(entries.size()));
    EXPECT_FALSE(w.cmdDetails()->isVisible());
    EXPECT_FALSE(w.lstFiles()->isVisible());
    EXPECT_EQ(w.cmdMainButton()->text(), QStringLiteral("Cancel"));
    // The callers read the results straight after this click, so they rely on the import having
    // ended when it returns.
    QTest::mouseClick(w.btnDownload(), Qt::LeftButton);
  }

  test::TestRoot root;
  fake::FakeService service;
  std::shared_ptr<CUsrImgList> library;
  QString local;
  QStringList asked;
};

TEST_F(GetPictures, ImportsTwoAddressesAndReportsTheBadOne) {
  frmGetPictures w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Import Image Files"));
  const QString one = url(QStringLiteral("/pics/one.png"));
  const QString two = url(QStringLiteral("/pics/two.png"));
  const QString big = url(QStringLiteral("/huge/big.png"));
  const QString ftp = QStringLiteral("ftp://127.0.0.1/pics/three.png");
  import(w, {two, big, one, ftp});

  // The entries go in unsorted. The expected order is ftp before http, then /huge/ before /pics/,
  // then one before two.
  const QString dots = QStringLiteral(" ....... ");
  // Sorted by exact character order, the addresses in the second pass.
  EXPECT_EQ(w.results(), (QStringList{ftp + dots + QStringLiteral("skiped."),
                                      big + dots + QStringLiteral("cannot be imported (The length is greater than max allowed size!)."),
                                      one + dots + QStringLiteral("copied."), two + dots + QStringLiteral("copied.")}));
  EXPECT_TRUE(library->imageNamed(QStringLiteral("one.png")));
  EXPECT_TRUE(library->imageNamed(QStringLiteral("two.png")));
  EXPECT_FALSE(library->imageNamed(QStringLiteral("big.png")));
  // A failed download is reported, not counted as an error of the pictures.
  EXPECT_FALSE(w.CopyImageFilesWithErrors());
  EXPECT_EQ(w.cmdMainButton()->text(), QStringLiteral("Finish"));
  // Skipped and refused entries count as handled too, so the counter and the bar both reach 4.
  EXPECT_EQ(w.lblTotalMessageCounter()->text(), QStringLiteral("4 of 4"));
  EXPECT_EQ(w.prgTotalFiles()->value(), 4);
  // Neither the copied pictures nor the refused one may leave a file behind in the temporary
  // folder.
  EXPECT_TRUE(QDir(KyGlobals::KyApp().cfg()->tempDir(false)).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();

  // Details show the list at the window's full height, and hide it again.
  EXPECT_FALSE(w.lstFiles()->isVisible());
  const int shortHeight = w.height();
  QTest::mouseClick(w.cmdDetails(), Qt::LeftButton);
  EXPECT_EQ(w.cmdDetails()->text(), QStringLiteral("<< Details"));
  EXPECT_TRUE(w.lstFiles()->isVisible());
  EXPECT_EQ(w.height(), 550);
  EXPECT_LT(shortHeight, 550);
  EXPECT_TRUE(w.grab().save(shotPath(QStringLiteral("frmGetPictures.png")), "PNG"));
  QTest::mouseClick(w.cmdDetails(), Qt::LeftButton);
  EXPECT_EQ(w.height(), shortHeight);

  QTest::mouseClick(w.cmdMainButton(), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(GetPictures, LocalFilesAreCheckedBeforeTheyAreCopied) {
  const QString good = localFile(QStringLiteral("a.jpg"), test::pictureBytes(60, 40, "JPG"));
  // These bytes are no picture, and there are more of them than the /huge/ answer has. The
  // expected message still names the format, not the length.
  const QString large = localFile(QStringLiteral("large.jpg"), QByteArray(400000, 'j'));
  // The content is a PNG under a name ending in .gif, and the entry is expected to be refused.
  const QString gif = localFile(QStringLiteral("c.gif"), test::pictureBytes(10, 10, "PNG"));
  const QString missing = local + QStringLiteral("/missing.png");
  {
    frmGetPictures w;
    import(w, {good, large, gif, missing});
    const QString dots = QStringLiteral(" ....... ");
    EXPECT_EQ(w.results(), (QStringList{good + dots + QStringLiteral("copied."),
                                        gif + dots + QStringLiteral("image with wrong format."),
                                        large + dots + QStringLiteral("image with wrong format."),
                                        missing + dots + QStringLiteral("image with wrong format.")}));
    // Unlike a failed download in the test before, a local file that is refused sets the error
    // flag.
    EXPECT_TRUE(w.CopyImageFilesWithErrors());
    EXPECT_TRUE(library->imageNamed(QStringLiteral("a.jpg")));
  }
  // The second import of the same picture finds it in the library.
  frmGetPictures again;
  import(again, {good});
  EXPECT_EQ(again.results(), QStringList{good + QStringLiteral(" ....... already exists.")});
  // A picture that is already in the library is reported but does not count as an error.
  EXPECT_FALSE(again.CopyImageFilesWithErrors());
}

TEST_F(GetPictures, CancelStopsTheRunningDownloadAndTheRest) {
  // The answer stops partway through its body, so this download is still running when Cancel is
  // pressed.
  service.addFault(fake::FakeFault::of(fake::FakeFault::Kind::StallMidBody, QStringLiteral("/pics/a-stall.png")));
  const QString stall = url(QStringLiteral("/pics/a-stall.png"));
  const QString after = url(QStringLiteral("/pics/b-after.png"));
  frmGetPictures w;
  QTimer press;
  press.setSingleShot(true);
  QObject::connect(&press, &QTimer::timeout, [&w] { QTest::mouseClick(w.cmdMainButton(), Qt::LeftButton); });
  // Armed before import(), which does not return until the import is over. The timer fires while
  // the Import click is still being handled.
  press.start(300);
  import(w, {after, stall});
  // a-stall.png sorts before b-after.png although it is given second, so it is the one
  // interrupted. Its reason is empty, and the entry after it gets no line at all.
  EXPECT_EQ(w.results(), QStringList{stall + QStringLiteral(" ....... cannot be imported ().")});
  // Looked up with and without the hyphen, so the check holds whichever form of the name the
  // library would keep.
  EXPECT_FALSE(library->imageNamed(QStringLiteral("bafter.png")));
  EXPECT_FALSE(library->imageNamed(QStringLiteral("b-after.png")));
  EXPECT_EQ(w.cmdMainButton()->text(), QStringLiteral("Finish"));
  EXPECT_TRUE(w.isVisible());
}

TEST_F(GetPictures, AnAddressEndingInDotDotWritesNothingOutsideTheTemporaryFolder) {
  const QString temp = KyGlobals::KyApp().cfg()->tempDir(false);
  // Taken before the import, hidden files included, to be compared with the same listing
  // afterwards.
  const QStringList above = QDir(root.path()).entryList(QDir::Files | QDir::Hidden);
  frmGetPictures w;
  import(w, {url(QStringLiteral("/pics/.."))});
  // The wording of the result is left open; what matters here is which files exist afterwards.
  ASSERT_EQ(w.results().size(), 1);
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), above);
  EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::Hidden).isEmpty());
  for (const QString& f : test::filesBelow(root.path()))
    EXPECT_FALSE(QFileInfo(f).fileName() == QLatin1String("..")) << f.toStdString();
}

TEST_F(GetPictures, StartCopyFilesShowsTheWindowUntilFinish) {
  const QString one = url(QStringLiteral("/pics/one.png"));
  frmGetPictures w;
  Dictionary d;
  d.setItem(one, Variant());
  w.setDictionaryImages(d);
  // Queued before StartCopyFiles(), which blocks until the window closes. The first click returns
  // with the import done, so the second one finds the main button as Finish.
  QTimer::singleShot(0, &w, [&w] {
    QTest::mouseClick(w.btnDownload(), Qt::LeftButton);
    QTest::mouseClick(w.cmdMainButton(), Qt::LeftButton);
  });
  w.StartCopyFiles();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.CopyImageFilesWithErrors());
  EXPECT_TRUE(library->imageNamed(QStringLiteral("one.png")));
}

}  // namespace
