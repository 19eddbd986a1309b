// The picture library ("IMAGES") in a picture run against the fake service: a local
// picture the service lacks is uploaded, a picture only the service has is
// downloaded into the library, and a picture the seller removed is deleted on the
// service, its file moved to the trash once the service has answered.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <utility>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "ServiceTestEnv.h"
#include "SyncRunTest.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgList.h"
#include "service/CSync.h"

using namespace ky;
using namespace ky::test;

namespace {

QByteArray pictureBytes(int w, int h, const char* format) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(30, 120, 200));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format, 90);
  return bytes;
}

class PictureRun : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    if (HasFatalFailure()) return;
    pictures = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
    ASSERT_TRUE(pictures);
  }
  void writeRootFiles() override {
    SyncRunTest::writeRootFiles();
    local = pictureBytes(64, 48, "jpg");
    writeFile(rootFile(QStringLiteral("images/local.jpg")), local);
    writeFile(rootFile(QStringLiteral("images/drop.jpg")), pictureBytes(30, 30, "jpg"));
  }
  void TearDown() override {
    pictures.reset();
    SyncRunTest::TearDown();
  }
  bool runPictures() {
    return runSync([this] { return sync->SyncImages(); });
  }
  // The service lists both pictures of the library as they are here ("drop.jpg" first), and a
  // full run compares them; the map, for a test to change.
  fake::FakeGroup listBothPictures() {
    fake::FakeGroup map;
    map.tag = QStringLiteral("Images");
    map.timestamp = 1700000000;
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("drop.jpg"), test::fileBytes(rootFile(QStringLiteral("images/drop.jpg")))},
                                      std::pair{QStringLiteral("local.jpg"), local}}) {
      fake::FakeGroupObject o;
      o.name = name;
      o.timestamp = 1600000000;
      o.content = bytes;
      map.objects << o;
    }
    service->setGroupMap(QStringLiteral("IMAGES"), map);
    KyGlobals::KyApp().setForceFullImagesSync(true);
    EXPECT_TRUE(runPictures());
    EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
    return map;
  }

  std::shared_ptr<CUsrImgList> pictures;
  QByteArray local;
};

TEST_F(PictureRun, UploadsDownloadsAndDeletesAfterTheServiceAnswered) {
  ASSERT_TRUE(pictures->imageNamed(QStringLiteral("local.jpg")));
  ASSERT_TRUE(pictures->SyncGroup());
  fake::FakeGroupObject d;
  d.name = QStringLiteral("drop.jpg");
  d.timestamp = 1600000000;
  d.content = test::fileBytes(rootFile(QStringLiteral("images/drop.jpg")));
  fake::FakeGroup map;
  map.tag = QStringLiteral("Images");
  map.timestamp = 1700000000;
  map.objects << d;
  service->setGroupMap(QStringLiteral("IMAGES"), map);
  KyGlobals::KyApp().setForceFullImagesSync(true);

  // First run: the picture both sides hold is mapped, the local one goes up.
  ASSERT_TRUE(runPictures());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Comparing local and online Standard images.")))
      << lines.join(QLatin1Char('\n')).toStdString();
  QString uploadTime;
  int uploads = 0;
  for (const fake::FakeGroupAction& a : service->groupActions(QStringLiteral("IMAGES"))) {
    EXPECT_EQ(a.action, QStringLiteral("Update"));
    EXPECT_EQ(a.name, QStringLiteral("local.jpg"));
    EXPECT_EQ(a.file, local);
    uploadTime = a.timestamp;
    ++uploads;
  }
  EXPECT_EQ(uploads, 1);
  ASSERT_TRUE(pictures->SyncGroup()->items().contains(QStringLiteral("drop.jpg")));

  // The seller removes a picture in the album: the file stays until the service answers.
  auto drop = pictures->imageNamed(QStringLiteral("drop.jpg"));
  ASSERT_TRUE(drop);
  ASSERT_TRUE(pictures->Del(drop, false));
  EXPECT_TRUE(pictures->SyncGroup()->Actions().item(QStringLiteral("drop.jpg")).toString().startsWith(QStringLiteral("Remove:")));
  EXPECT_TRUE(QFileInfo::exists(rootFile(QStringLiteral("images/drop.jpg"))));

  // Second run: the service has the upload and a new picture.
  const QByteArray remote = pictureBytes(120, 60, "png");
  fake::FakeGroupObject up;
  up.name = QStringLiteral("local.jpg");
  up.timestamp = uploadTime.toLongLong();
  up.content = local;
  fake::FakeGroupObject o;
  o.name = QStringLiteral("remote.png");
  o.timestamp = 1700000000;
  o.content = remote;
  map.objects << up << o;
  service->setGroupMap(QStringLiteral("IMAGES"), map);
  ASSERT_TRUE(runPictures());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  int deletes = 0;
  for (const fake::FakeGroupAction& a : service->groupActions(QStringLiteral("IMAGES"))) {
    if (a.action != QLatin1String("Delete")) continue;
    ++deletes;
    EXPECT_EQ(a.name, QStringLiteral("drop.jpg"));
  }
  EXPECT_EQ(deletes, 1);

  auto got = pictures->imageNamed(QStringLiteral("remote.png"));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->FullWidth(), 120);
  EXPECT_EQ(got->folder(), pictures->DefaultFolder());
  EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("images/remote.png"))), remote);
  EXPECT_TRUE(QFileInfo::exists(rootFile(QStringLiteral("thumbs/remote.png"))));
  EXPECT_TRUE(lines.contains(QStringLiteral("Saving Standard image 'remote.png' locally.")));

  // The confirmed deletion: the file is in the trash, not gone.
  EXPECT_FALSE(QFileInfo::exists(rootFile(QStringLiteral("images/drop.jpg"))));
  EXPECT_TRUE(QFileInfo::exists(CUsrImgList::trashDir() + QStringLiteral("/drop.jpg")));
  EXPECT_TRUE(pictures->pendingErase().isEmpty());
  EXPECT_TRUE(sync->ImagesDeleted());
  EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("images/local.jpg"))), local);
}

TEST_F(PictureRun, ADeletionWhoseRunFailedIsNotConfirmedByTheNextRun) {
  fake::FakeGroup map = listBothPictures();
  ASSERT_FALSE(HasFailure());

  // The deletion is sent, but the transfer fails: the run ends without its answer.
  ASSERT_TRUE(pictures->Del(pictures->imageNamed(QStringLiteral("drop.jpg")), false));
  service->addFault(fake::FakeFault::of(fake::FakeFault::Kind::Status500, QStringLiteral("GroupActionReq")));
  ASSERT_TRUE(runPictures());
  EXPECT_FALSE(errors.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(rootFile(QStringLiteral("images/drop.jpg"))));

  // The seller gets the picture back (the album re-reads the folder); the next run's
  // answers are no answer to that deletion, and the file stays.
  pictures->Refresh(false);
  ASSERT_TRUE(pictures->imageNamed(QStringLiteral("drop.jpg")));
  service->clearFaults();
  ASSERT_TRUE(runPictures());
  EXPECT_TRUE(QFileInfo::exists(rootFile(QStringLiteral("images/drop.jpg"))));
  EXPECT_FALSE(QFileInfo::exists(CUsrImgList::trashDir() + QStringLiteral("/drop.jpg")));
}

// The library holds two pictures both sides know; a map answer none of whose entries
// can be used takes neither away, nor does it fetch anything.
TEST_F(PictureRun, AMapAnswerOfUnusableEntriesKeepsEveryPicture) {
  fake::FakeGroup map = listBothPictures();
  ASSERT_FALSE(HasFailure());
  const QByteArray dropBytes = map.objects[0].content;

  const auto unusable = [](const QByteArray& attribute, const QString& name) {
    fake::FakeGroupObject o;
    o.name = name;
    o.timestamp = 1800000000;
    o.content = "EVIL";
    o.nameAttribute = attribute;
    return o;
  };
  struct Case {
    const char* name;
    QList<fake::FakeGroupObject> objects;
  };
  const QList<Case> cases{
      {"entries without a name", {unusable("name", QString())}},
      {"refused names only", {unusable("name", QStringLiteral("../evil.jpg")), unusable("name", QStringLiteral("a/b.jpg"))}},
      {"the name spelt otherwise", {unusable("Name", QStringLiteral("drop.jpg")), unusable("NAME", QStringLiteral("x.jpg"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map.timestamp += 10;
    map.objects = c.objects;
    service->setGroupMap(QStringLiteral("IMAGES"), map);
    service->clearRequests();
    ASSERT_TRUE(runPictures());
    EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pictures->imageNamed(QStringLiteral("drop.jpg")));
    EXPECT_TRUE(pictures->imageNamed(QStringLiteral("local.jpg")));
    EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("images/drop.jpg"))), dropBytes);
    EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("images/local.jpg"))), local);
    EXPECT_FALSE(QFileInfo::exists(CUsrImgList::trashDir() + QStringLiteral("/drop.jpg")));
    EXPECT_FALSE(QFileInfo::exists(CUsrImgList::trashDir() + QStringLiteral("/local.jpg")));
    EXPECT_TRUE(service->groupActions(QStringLiteral("IMAGES")).isEmpty()) << "nothing is sent either";
    for (const auto& r : service->requests())
      EXPECT_FALSE(r.path().startsWith(QLatin1String("/groups/"))) << "fetched " << r.path().toStdString();
    EXPECT_TRUE(pictures->SyncGroup()->items().contains(QStringLiteral("drop.jpg")));
  }
}

// A picture the service no longer lists goes to the trash, and the log of normal
// use (errors only, otherwise) says which picture went, where it is now and why.
TEST_F(PictureRun, APictureTheServiceNoLongerListsGoesToTheTrashWithALogLine) {
  fake::FakeGroup map = listBothPictures();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(pictures->SyncGroup()->items().contains(QStringLiteral("drop.jpg")));

  map.objects.removeFirst();
  service->setGroupMap(QStringLiteral("IMAGES"), map);
  KyGlobals::KyApp().setDebugMode(false);
  // The log's lines so far (its last, empty piece after the final CR LF left out).
  const qsizetype before = logLines().size() - 1;
  ASSERT_TRUE(runPictures());
  const QStringList log = logLines().mid(before);
  KyGlobals::KyApp().setDebugMode(true);
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(QFileInfo::exists(rootFile(QStringLiteral("images/drop.jpg"))));
  const QString trashed = CUsrImgList::trashDir() + QStringLiteral("/drop.jpg");
  EXPECT_TRUE(QFileInfo::exists(trashed));
  EXPECT_FALSE(pictures->imageNamed(QStringLiteral("drop.jpg")));
  EXPECT_TRUE(pictures->imageNamed(QStringLiteral("local.jpg")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Deleting local Standard image 'drop.jpg'.")));
  QStringList noted;
  for (const QString& line : log)
    if (line.contains(QStringLiteral("drop.jpg"))) noted << line;
  ASSERT_EQ(noted.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(noted[0].endsWith(QStringLiteral(" LOG Standard image 'drop.jpg' moved to ") + trashed +
                                QStringLiteral(": the service no longer lists it")))
      << noted[0].toStdString();
}

}  // namespace
