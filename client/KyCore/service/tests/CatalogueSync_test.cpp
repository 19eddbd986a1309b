// The downloaded catalogues in a standard run against the fake service: each takes
// part through its folder group, a scripted map for the "Sites" group brings a new
// site index and site file, the counters' map a new counter file, and catalogues
// made afterwards read what arrived.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "ServiceTestEnv.h"
#include "SyncRunTest.h"
#include "app/AppMembers.h"
#include "app/CGblCounter.h"
#include "app/CGblCounterList.h"
#include "app/CGblEbayDomainList.h"
#include "app/CGblPartnerList.h"
#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CGblTemplateList.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "service/CSync.h"

using namespace ky;
using namespace ky::test;

namespace {

const QByteArray kEbay =
    "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><categories><cat name=\"Coins\" value=\"253\"/>"
    "</categories></site>";
const QByteArray kAmazon = "<site num=\"2\" id=\"amazon\"><fullName>Amazon</fullName><categories/></site>";

fake::FakeGroupObject object(const QString& name, qint64 timestamp, const QByteArray& content) {
  fake::FakeGroupObject o;
  o.name = name;
  o.timestamp = timestamp;
  o.content = content;
  return o;
}

class CatalogueRun : public SyncRunTest {
 protected:
  void writeRootFiles() override {
    SyncRunTest::writeRootFiles();
    writeFile(rootFile(QStringLiteral("sites/ebay.xml")), kEbay);
  }
  bool runStandard() {
    return runSync([this] { return sync->SyncPrefs(); });
  }
  QStringList groupsAsked() const {
    QStringList g;
    for (const auto& r : service->requestsNamed(QStringLiteral("GroupMapReq"))) g << r.attribute("group");
    return g;
  }

};

TEST_F(CatalogueRun, EveryCatalogueTakesPartThroughItsGroup) {
  ASSERT_TRUE(runStandard());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  // The service's order of participants: counters, standard templates, logos,
  // graphics, saved templates, sites, item specifics, partners, then the
  // preferences.
  EXPECT_EQ(groupsAsked(), (QStringList{QStringLiteral("COUNTERS"), QStringLiteral("CUSTOMTEMPLATES"),
                                        QStringLiteral("LOGOS"), QStringLiteral("GRAPHICS"),
                                        QStringLiteral("SAVEDTEMPLATES"), QStringLiteral("SITES"),
                                        QStringLiteral("EATTR"), QStringLiteral("PARTNERS"), QStringLiteral("PREFS")}));
  // Without a map in the answers nothing changes; each catalogue says so in its words.
  for (const char* expected : {"Comparing local and online site descriptions.", "Comparing local and online counters.",
                               "Comparing local and online item specifics descriptions.",
                               "Local and online site descriptions are identical."})
    EXPECT_TRUE(lines.contains(QString::fromLatin1(expected))) << expected << "\n" << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(QFile(rootFile(QStringLiteral("sites/ebay.xml"))).size(), kEbay.size());
}

TEST_F(CatalogueRun, AScriptedSitesMapDownloadsASiteFileThatTheCatalogueReads) {
  auto sites = KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList);
  ASSERT_TRUE(sites);
  EXPECT_FALSE(sites->SiteById(QStringLiteral("amazon")));

  fake::FakeGroup map;
  map.tag = QStringLiteral("Sites");
  map.timestamp = 1700000000;
  map.objects << object(QStringLiteral("sites5.xml"), 1700000000, "<sites><s file='ebay.xml'/><s file='amazon.xml'/></sites>")
              << object(QStringLiteral("ebay.xml"), 1600000000, kEbay)
              << object(QStringLiteral("amazon.xml"), 1700000000, kAmazon);
  service->setGroupMap(QStringLiteral("SITES"), map);
  fake::FakeGroup counters;
  counters.tag = QStringLiteral("Counters");
  counters.timestamp = 1700000000;
  counters.objects << object(QStringLiteral("counters.xml"), 1700000000,
                             "<c><counter num=\"4\" mod=\"0\"><name>Blue</name><image>blue.gif</image></counter>"
                             "<counter num=\"9\" mod=\"0\"><name>Green</name><image>green.gif</image></counter></c>");
  service->setGroupMap(QStringLiteral("COUNTERS"), counters);

  ASSERT_TRUE(runStandard());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  // The two changed files came; the site file both sides hold did not.
  QStringList got;
  for (const auto& r : service->requests())
    if (r.method == "GET" && r.path().startsWith(QLatin1String("/groups/"))) got << r.path();
  EXPECT_EQ(got, (QStringList{QStringLiteral("/groups/COUNTERS/counters.xml"), QStringLiteral("/groups/SITES/sites5.xml"),
                              QStringLiteral("/groups/SITES/amazon.xml")}));
  for (const char* expected : {"Comparing local and online site descriptions.", "Saving site 'sites5.xml' locally.",
                               "Saving site 'amazon.xml' locally.", "Site descriptions updated."})
    EXPECT_TRUE(lines.contains(QString::fromLatin1(expected))) << expected;
  // The catalogue in memory stays as read and tells that files changed ...
  EXPECT_TRUE(sites->Updated());
  EXPECT_FALSE(sites->SiteById(QStringLiteral("amazon")));
  // ... and a catalogue made again reads them.
  CGblSiteList fresh(rootDir(), KyGlobals::KyApp().cfg());
  ASSERT_TRUE(fresh.SiteById(QStringLiteral("amazon")));
  EXPECT_EQ(fresh.SiteById(QStringLiteral("amazon"))->FullName(), QStringLiteral("Amazon"));
  EXPECT_TRUE(fresh.SiteById(QStringLiteral("ebay")));
  CGblCounterList freshCounters(rootDir());
  ASSERT_TRUE(freshCounters.counter(9));
  EXPECT_EQ(freshCounters.counter(9)->Name(), QStringLiteral("Green"));

  // The next run finds both sides in step: nothing is fetched, Updated goes back.
  ASSERT_TRUE(runStandard());
  int gets = 0;
  for (const auto& r : service->requests()) gets += r.method == "GET" && r.path().startsWith(QLatin1String("/groups/"));
  EXPECT_EQ(gets, 0);
  EXPECT_FALSE(sites->Updated());
  fresh.ObjectCleanup();
  freshCounters.ObjectCleanup();
}

// The service sends its text files with line feeds, as text; the transport writes
// them with CR LF. What arrived is checked against the map, so the file is stored and
// counts as the service's own: the next run fetches nothing. A download that did
// fail is no update and asks for no restart.
TEST_F(CatalogueRun, ATextFileWithLineFeedsIsStoredOnceAndAFailedDownloadIsNoUpdate) {
  auto sites = KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList);
  ASSERT_TRUE(sites);
  const QByteArray index = "<sites>\n  <s file='ebay.xml'/>\n  <s file='amazon.xml'/>\n</sites>\n";
  const QByteArray amazon = "<site num=\"2\" id=\"amazon\">\n  <fullName>Amazon</fullName>\n  <categories/>\n</site>\n";
  for (const auto& [path, content] : {std::pair{"/groups/SITES/sites5.xml", index}, std::pair{"/groups/SITES/amazon.xml", amazon}}) {
    const QByteArray body = content;
    service->setGetHandler(QString::fromLatin1(path),
                           [body](const fake::FakeRequest&) { return fake::FakeAnswer::bytes(body, "text/xml"); });
  }
  fake::FakeGroup map;
  map.tag = QStringLiteral("Sites");
  map.timestamp = 1700000000;
  map.objects << object(QStringLiteral("sites5.xml"), 1700000000, index) << object(QStringLiteral("ebay.xml"), 1, kEbay)
              << object(QStringLiteral("amazon.xml"), 1700000000, amazon);
  service->setGroupMap(QStringLiteral("SITES"), map);
  const QString restart = QStringLiteral("Categories updated. You must restart Quendal Pro to load the new categories.");
  auto groupGets = [this] {
    QStringList got;
    for (const auto& r : service->requests())
      if (r.method == "GET" && r.path().startsWith(QLatin1String("/groups/SITES/"))) got << r.path();
    return got;
  };

  ASSERT_TRUE(runStandard());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(groupGets(), (QStringList{QStringLiteral("/groups/SITES/sites5.xml"), QStringLiteral("/groups/SITES/amazon.xml")}));
  EXPECT_FALSE(lines.contains(QStringLiteral("Error on downloading File 'amazon.xml'.")))
      << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Site descriptions updated.")));
  EXPECT_TRUE(lines.contains(restart));
  EXPECT_TRUE(sites->Updated());
  EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("sites/amazon.xml"))), QByteArray(amazon).replace("\n", "\r\n"));
  CGblSiteList fresh(rootDir(), KyGlobals::KyApp().cfg());
  ASSERT_TRUE(fresh.SiteById(QStringLiteral("amazon")));
  fresh.ObjectCleanup();

  // Both sides hold the same files now.
  ASSERT_TRUE(runStandard());
  EXPECT_TRUE(groupGets().isEmpty()) << groupGets().join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(lines.contains(QStringLiteral("Site descriptions updated.")));
  EXPECT_FALSE(lines.contains(restart));
  EXPECT_FALSE(sites->Updated());

  // A changed file arrives short of what the map announces: nothing is stored, and
  // the run says so instead of an update.
  const QByteArray before = test::fileBytes(rootFile(QStringLiteral("sites/amazon.xml")));
  map.objects[2].timestamp = 1800000000;
  map.objects[2].checksum = QString::number(amazon.size() + 40);
  service->setGroupMap(QStringLiteral("SITES"), map);
  ASSERT_TRUE(runStandard());
  EXPECT_EQ(groupGets(), QStringList{QStringLiteral("/groups/SITES/amazon.xml")});
  EXPECT_TRUE(lines.contains(QStringLiteral("Error on downloading File 'amazon.xml'.")))
      << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Error on site synchronization.")));
  EXPECT_FALSE(lines.contains(QStringLiteral("Site descriptions updated.")));
  EXPECT_FALSE(lines.contains(restart));
  EXPECT_FALSE(sites->Updated());
  EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("sites/amazon.xml"))), before);
}

TEST_F(CatalogueRun, ASiteFileTheServiceDropsIsDeletedAndANameOutsideIsRefused) {
  writeFile(rootFile(QStringLiteral("sites/old.xml")), "<site num=\"5\" id=\"old\"/>");
  writeFile(rootFile(QStringLiteral("victim.xml")), "keep");
  fake::FakeGroup map;
  map.tag = QStringLiteral("Sites");
  map.timestamp = 1700000000;
  map.objects << object(QStringLiteral("sites5.xml"), 1, "<sites><s file='ebay.xml'/></sites>")
              << object(QStringLiteral("ebay.xml"), 1, kEbay)
              << object(QStringLiteral("../victim.xml"), 1700000000, "EVIL")
              << object(QStringLiteral("sub/x.xml"), 1700000000, "EVIL");
  service->setGroupMap(QStringLiteral("SITES"), map);
  ASSERT_TRUE(runStandard());
  EXPECT_EQ(completes, QList<bool>{true});
  EXPECT_FALSE(QFileInfo::exists(rootFile(QStringLiteral("sites/old.xml"))));
  EXPECT_TRUE(lines.contains(QStringLiteral("Deleting local site 'old.xml'.")));
  QFile victim(rootFile(QStringLiteral("victim.xml")));
  ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
  EXPECT_EQ(victim.readAll(), "keep");
  EXPECT_FALSE(QFileInfo::exists(rootFile(QStringLiteral("sites/sub"))));
  EXPECT_TRUE(QFileInfo::exists(rootFile(QStringLiteral("sites/sites5.xml"))));
}

// A map answer none of whose entries the group can take changes nothing, whatever
// the group held; only a list without any entry empties the site folder.
TEST_F(CatalogueRun, AMapAnswerOfUnusableEntriesKeepsEverySiteFile) {
  const QByteArray index = "<sites><s file='ebay.xml'/><s file='amazon.xml'/></sites>";
  const auto nameless = [](const QByteArray& attribute, const QString& name) {
    fake::FakeGroupObject o = object(name, 1800000000, "EVIL");
    o.nameAttribute = attribute;
    return o;
  };
  struct Case {
    const char* name;
    QList<fake::FakeGroupObject> objects;
    bool kept;
  };
  const QList<Case> cases{
      {"entries without a name", {nameless("name", QString()), nameless("name", QString())}, true},
      {"refused names only", {nameless("name", QStringLiteral("../victim.xml")), nameless("name", QStringLiteral("a/b.xml"))},
       true},
      {"the name spelt otherwise", {nameless("Name", QStringLiteral("ebay.xml")), nameless("file", QStringLiteral("x.xml"))},
       true},
      {"a list of no entry at all", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(rootFile(QStringLiteral("sites/sites5.xml")), index);
    writeFile(rootFile(QStringLiteral("sites/ebay.xml")), kEbay);
    writeFile(rootFile(QStringLiteral("sites/amazon.xml")), kAmazon);
    fake::FakeGroup map;
    map.tag = QStringLiteral("Sites");
    map.timestamp = 1800000000;
    map.objects = c.objects;
    service->setGroupMap(QStringLiteral("SITES"), map);
    ASSERT_TRUE(runStandard());
    EXPECT_EQ(completes.last(), true);
    const QStringList left = QDir(rootFile(QStringLiteral("sites"))).entryList(QDir::Files, QDir::Name);
    if (c.kept) {
      EXPECT_EQ(left, (QStringList{"amazon.xml", "ebay.xml", "sites5.xml"}));
      EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("sites/ebay.xml"))), kEbay);
      EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("sites/sites5.xml"))), index);
      EXPECT_FALSE(lines.contains(QStringLiteral("Deleting local site 'ebay.xml'.")));
    } else {
      EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(',')).toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(rootFile(QStringLiteral("victim.xml"))));
  }
}

// A site file that brings more than the map announced is given up at that length,
// not read to its end, and the site file in the folder stays as it was.
TEST_F(CatalogueRun, ADownloadStopsAtTheLengthTheMapAnnounced) {
  writeFile(rootFile(QStringLiteral("sites/ebay.xml")), kEbay);
  fake::FakeGroup map;
  map.tag = QStringLiteral("Sites");
  map.timestamp = 1800000000;
  fake::FakeGroupObject big = object(QStringLiteral("ebay.xml"), 1800000000, QByteArray(1024 * 1024, 'x'));
  big.checksum = QStringLiteral("10");
  map.objects << big;
  service->setGroupMap(QStringLiteral("SITES"), map);
  fake::FakeFault slow = fake::FakeFault::of(fake::FakeFault::Kind::Slow, QStringLiteral("/groups/SITES/"));
  slow.delayMs = 10;
  slow.chunk = 4096;
  slow.withoutLength = true;
  service->addFault(slow);
  ASSERT_TRUE(runStandard());
  QTest::qWait(300);
  EXPECT_LT(service->trickledBytes(), 256 * 1024) << "the download was read on past its length";
  EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("sites/ebay.xml"))), kEbay);
}

TEST_F(CatalogueRun, TemplatesKeepSubFoldersAndItemSpecificsCheckADownloadFirst) {
  fake::FakeGroup templates;
  templates.tag = QStringLiteral("Customtemplates");
  templates.timestamp = 1700000000;
  templates.objects << object(QStringLiteral("classic/body.htm"), 1700000000, "<html>classic</html>");
  service->setGroupMap(QStringLiteral("CUSTOMTEMPLATES"), templates);
  const QByteArray goodMap = "<M><D name='1'><c>5</c></D></M>";
  fake::FakeGroup attrs;
  attrs.tag = QStringLiteral("EAttrv2");
  attrs.timestamp = 1700000000;
  attrs.objects << object(QStringLiteral("attrmapv2.xml"), 1700000000, "<M><D name='1'><c>5</c><c>5</c></D></M>")
                << object(QStringLiteral("notes/x.txt"), 1700000000, "sub-folders are not kept");
  service->setGroupMap(QStringLiteral("EATTR"), attrs);

  ASSERT_TRUE(runStandard());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  QFile body(rootFile(QStringLiteral("customtemplates/classic/body.htm")));
  ASSERT_TRUE(body.open(QIODevice::ReadOnly));
  EXPECT_EQ(body.readAll(), "<html>classic</html>");
  // The map that repeats a category is refused by the list's check: the old map stays.
  QFile map(rootFile(QStringLiteral("ebayattrv2/attrmapv2.xml")));
  ASSERT_TRUE(map.open(QIODevice::ReadOnly));
  EXPECT_EQ(map.readAll(), "<M/>");
  EXPECT_TRUE(lines.contains(QStringLiteral("Error on saving domain 'attrmapv2.xml' locally.")));
  EXPECT_FALSE(QFileInfo::exists(rootFile(QStringLiteral("ebayattrv2/notes"))));
  // A group that compared a map keeps it in the data folder, named by its tag.
  for (const char* tag : {"Customtemplates", "EAttrv2"})
    EXPECT_TRUE(QFileInfo::exists(KyGlobals::KyApp().cfg()->DataDir() + QLatin1Char('/') + QLatin1String(tag) +
                                  QStringLiteral(".map")))
        << tag;

  // Served whole and well formed, the map arrives.
  attrs.objects[0].content = goodMap;
  service->setGroupMap(QStringLiteral("EATTR"), attrs);
  ASSERT_TRUE(runStandard());
  map.close();
  ASSERT_TRUE(map.open(QIODevice::ReadOnly));
  EXPECT_EQ(map.readAll(), goodMap);
}

}  // namespace
