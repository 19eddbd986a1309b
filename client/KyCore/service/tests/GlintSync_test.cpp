// The Glintline pictures ("GLINTS") in a run against the fake service: the pictures
// the service hosts are downloaded with their attributes, and a second run, with
// the list's preset map now holding them, fetches nothing again.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "ServiceTestEnv.h"
#include "SyncRunTest.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "listings/CUsrGlintList.h"
#include "listings/CUsrImg.h"
#include "service/CSync.h"

using namespace ky;
using namespace ky::test;

namespace {

// Runs the sync of the "GLINTS" group and checks what reached the list, the folder and the preset
// map. The fixture holds the application's own list, so the test sees the object the run changes,
// and it counts downloads by request path. The one test scripts a map with a single picture and
// runs twice against it.
class GlintRun : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the lines
    // below would run on a half-made environment.
    if (HasFatalFailure()) return;
    glints = KyGlobals::KyApp().memberAs<CUsrGlintList>(AppMember::GlintList);
    ASSERT_TRUE(glints);
  }
  void TearDown() override {
    // Let go before the base class tears down, so the fixture does not keep the list alive past
    // that point.
    glints.reset();
    SyncRunTest::TearDown();
  }
  bool runGlints() {
    return runSync([this] { return sync->SyncBatches(nullptr, false, false, true); });
  }
  int picturesFetched() const {
    int n = 0;
    for (const fake::FakeRequest& r : service->requests())
      if (r.path().startsWith(QLatin1String("/groups/GLINTS/"))) ++n;
    return n;
  }

  std::shared_ptr<CUsrGlintList> glints;
};

TEST_F(GlintRun, DownloadsOnceWithTheServicesAttributes) {
  fake::FakeGroupObject a;
  a.name = QStringLiteral("big-boat.jpg");
  a.timestamp = 1650000000;
  a.content = QByteArray(3000, 'b');
  // Deliberately not the content's length of 3000 bytes: the picture must still be stored whole.
  a.checksum = QStringLiteral("2048");
  a.extraAttributes = " width=\"800\" height=\"600\" size=\"2\" autorenew=\"1\" expires=\"1660000000\"";
  fake::FakeGroup map;
  map.tag = QStringLiteral("Glints");
  map.itemTag = QStringLiteral("Glint");
  map.timestamp = 1700000000;
  map.objects << a;
  service->setGroupMap(QStringLiteral("GLINTS"), map);

  ASSERT_TRUE(runGlints());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Comparing local and online Glintline images.")))
      << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Saving Glintline image 'big-boat.jpg' locally.")))
      << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(picturesFetched(), 1);
  auto img = glints->glint(QStringLiteral("big-boat.jpg"));
  ASSERT_TRUE(img);
  // The content is 3000 times the letter b and no readable image, so the width can only come from
  // the map's attribute.
  EXPECT_EQ(img->FullWidth(), 800);
  EXPECT_EQ(img->GetGlintExpires(), QStringLiteral("1660000000"));
  EXPECT_EQ(QFileInfo(rootFile(QStringLiteral("glints/big-boat.jpg"))).size(), 3000);
  // The entry is the announced timestamp and checksum joined by a colon, not the 3000 bytes
  // stored.
  EXPECT_EQ(glints->presetMap().item(QStringLiteral("big-boat.jpg")).toString(), QStringLiteral("1650000000:2048"));

  // The second run finds the picture in the preset map and fetches nothing.
  ASSERT_TRUE(runGlints());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  // The count covers the latest run alone; the first run's download would make it 1.
  EXPECT_EQ(picturesFetched(), 0) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(glints->glint(QStringLiteral("big-boat.jpg")));
}

}  // namespace
