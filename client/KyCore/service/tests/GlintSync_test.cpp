// The Glintline pictures ("GLINTS") in a run against the fake service: the pictures
// the service hosts are downloaded with their attributes, and a second run, with
// the list's preset map now holding them, fetches nothing again.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "ServiceTestEnv.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "listings/CUsrGlintList.h"
#include "listings/CUsrImg.h"
#include "service/CSync.h"

using namespace ky;
using namespace ky::test;

namespace {

class GlintRun : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    writeFile(rootFile(QStringLiteral("sites/sites5.xml")), "<sites><s file='ebay.xml'/></sites>");
    writeFile(rootFile(QStringLiteral("sites/ebay.xml")),
              "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><categories/></site>");
    writeFile(rootFile(QStringLiteral("counters/counters.xml")),
              "<c><counter num=\"4\" mod=\"0\"><name>Blue</name><image>blue.gif</image></counter></c>");
    writeFile(rootFile(QStringLiteral("partners/partners.xml")),
              "<p><partner name=\"paypal_accepted\"><text>PayPal</text></partner></p>");
    writeFile(rootFile(QStringLiteral("ebayattrv2/attrmapv2.xml")), "<M/>");
    sync = KyGlobals::KyApp().memberAs<CSync>(AppMember::sync);
    ASSERT_TRUE(sync);
    QObject::connect(sync.get(), &CSync::NotifierMessage, [this](const QString& m) { lines << m.trimmed(); });
    QObject::connect(sync.get(), &CSync::SyncErrorRaised, [this](const QString& m) { errors << m; });
    QObject::connect(sync.get(), &CSync::SyncComplete, [this](bool ok) { completes << ok; });
    QObject::connect(sync.get(), &CSync::FetchUser, [](bool&, QString& user, QString& pw, int& tried) {
      user = kUser;
      pw = kPassword;
      tried = 3;
    });
    glints = KyGlobals::KyApp().memberAs<CUsrGlintList>(AppMember::GlintList);
    ASSERT_TRUE(glints);
  }
  void TearDown() override {
    glints.reset();
    sync.reset();
    ServiceTest::TearDown();
  }
  bool runGlints() {
    lines.clear();
    errors.clear();
    completes.clear();
    service->clearRequests();
    if (!sync->SyncBatches(nullptr, false, false, true)) return false;
    return QTest::qWaitFor([this] { return !errors.isEmpty() || !completes.isEmpty(); }, 30000);
  }
  int picturesFetched() const {
    int n = 0;
    for (const fake::FakeRequest& r : service->requests())
      if (r.path().startsWith(QLatin1String("/groups/GLINTS/"))) ++n;
    return n;
  }

  std::shared_ptr<CSync> sync;
  std::shared_ptr<CUsrGlintList> glints;
  QStringList lines, errors;
  QList<bool> completes;
};

TEST_F(GlintRun, DownloadsOnceWithTheServicesAttributes) {
  fake::FakeGroupObject a;
  a.name = QStringLiteral("big-boat.jpg");
  a.timestamp = 1650000000;
  a.content = QByteArray(3000, 'b');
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
  EXPECT_EQ(img->FullWidth(), 800);
  EXPECT_EQ(img->GetGlintExpires(), QStringLiteral("1660000000"));
  EXPECT_EQ(QFileInfo(rootFile(QStringLiteral("glints/big-boat.jpg"))).size(), 3000);
  EXPECT_EQ(glints->presetMap().item(QStringLiteral("big-boat.jpg")).toString(), QStringLiteral("1650000000:2048"));

  // The second run finds the picture in the preset map and fetches nothing.
  ASSERT_TRUE(runGlints());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(picturesFetched(), 0) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(glints->glint(QStringLiteral("big-boat.jpg")));
}

}  // namespace
