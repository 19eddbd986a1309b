/*
 * Checks how the site catalogue is built from an index file and one XML file per site, and what
 * happens when any of them is damaged. A test writes site files and an index through the fixture,
 * calls load, and then compares the sites, their category trees, the recorded messages and the
 * log. The files must be written before load, since the catalogue reads them while it is
 * constructed. Damage has graded results: a default value, a skipped entry, a built-in row for a
 * known file name, or a stop of the program. Recent categories and the fixed-price switch come
 * from the configuration object that the fixture shares with each catalogue.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyAppCfg.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"

using namespace ky;
using test::errorMentions;
using test::loggedError;
using test::loggedInfo;

namespace {

// The tree has a category on every level down to the fourth (Coins, World, Asia, Japan) and one
// group without children. Four elements carry a value, 253, 300, 401 and 99, which is the expected
// category count. FixedTLC is left out on purpose for the tests of the category types.
const QByteArray kEbay = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<site num="1" id="ebay">
  <fullName>eBay</fullName>
  <GUIClassName>KySiteEbay.Ebay</GUIClassName>
  <MaxImages>12</MaxImages>
  <CategoryNumber>2</CategoryNumber>
  <MaxTitleLength>55</MaxTitleLength>
  <MaxSubtitleLength>50</MaxSubtitleLength>
  <MaxInstantPayment>10000</MaxInstantPayment>
  <ExtraImageForCounter>1</ExtraImageForCounter>
  <AuctionDurationOptions><d>1</d><d>3</d><d>7</d></AuctionDurationOptions>
  <DurationOptions><d>5</d><d>10</d></DurationOptions>
  <StoreDurationOptions><d name="30 days">30</d><d>GTC</d></StoreDurationOptions>
  <categories>
    <grp name="Coins" type="coins">
      <cat name="US" value="253"/>
      <grp name="World"><cat name="Europe" value="300"/><grp name="Asia"><cat name="Japan" value="401"/></grp></grp>
    </grp>
    <cat name="Other" value="99" type="misc"/>
    <grp name="Empty"/>
  </categories>
</site>)";

// The counterpart to kEbay: fixed top-level types, a single list of durations and no store
// durations. Its group element is called shelf and not grp, so the tree must not depend on that
// name.
const QByteArray kStore = R"(<site num="78" id="ky_sf">
  <fullName>My Tarsel Store</fullName>
  <SupportsTemplates>false</SupportsTemplates>
  <FixedTLC>True</FixedTLC>
  <DurationOptions><d>30</d><d>90</d></DurationOptions>
  <categories>
    <shelf name="Books" type="bk"><cat name="Novels" value="s1"/></shelf>
    <cat name="Caf&#233;" value="s2" type="fd"/>
  </categories>
</site>)";

// The smallest usable site. Everything but number, id, name and an empty tree is missing, so what
// it reports beyond these shows the defaults.
const QByteArray kAmazon = R"(<site num="2" id="amazon"><fullName>Amazon</fullName><categories/></site>)";

class SiteCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    setDebugSink(std::make_unique<CUtlDebugOn>());  // informational lines reach the log too
    // The configuration has to exist before load, which hands it to the catalogue. Several tests
    // change it between SetUp and load.
    cfg = std::make_shared<CKyAppCfg>();
    // The path has no extension; the settings end up in JdPro.ini in the same root, where the test
    // of the recent categories reads them.
    cfg->init(root.filePath(QStringLiteral("JdPro")));
  }
  QString sites() const { return root.filePath(QStringLiteral("sites")); }
  void site(const QString& file, const QByteArray& xml) { test::writeTextFile(sites() + QLatin1Char('/') + file, xml); }
  // Writes the index in the order given, which becomes the order of the catalogue. Names go into
  // the attribute unescaped, so they must not contain quotes, ampersands or angle brackets.
  void index(const QStringList& files) {
    QByteArray xml = "<sites>";
    for (const QString& f : files) xml += "<site file=\"" + f.toUtf8() + "\"/>";
    site(QStringLiteral("sites5.xml"), xml + "</sites>");
  }
  // Each call reads the files anew into a separate catalogue. The callback appends to the
  // fixture's progress list, which is not cleared between calls.
  std::shared_ptr<CGblSiteList> load() {
    return std::make_shared<CGblSiteList>(root.path(), cfg, [this](const QString& m) { progress << m; });
  }
  QString path(const QString& file) const { return sites() + QLatin1Char('/') + file; }
  // The text for a site file that is replaced or left out while the program goes on.
  static QString cannotStart(const QString& path) {
    return QStringLiteral("QdPro cannot start properly !\r\nError reading file '") + path +
           QStringLiteral("' !\r\nPlease synchronize immediately and restart the application !");
  }
  // The text that goes with a stop of the program; the tests expect the same string as question
  // and as quit message.
  static QString cannotContinue(const QString& path) {
    return QStringLiteral("QdPro cannot continue !\r\nError reading file '") + path +
           QStringLiteral("' !\r\nPlease reinstall the application !");
  }

  test::TestRoot root;
  test::RecordedQuestions questions;
  std::shared_ptr<CKyAppCfg> cfg;
  QStringList progress;
};

// Turns a node vector into text so that order and gaps can be compared at once. An empty slot
// becomes "-" and the root, which has no name of its own, becomes "<root>".
QStringList names(const std::vector<std::shared_ptr<CGblSiteCatOrGrp>>& nodes) {
  QStringList out;
  for (const auto& n : nodes) out << (n ? (n->isRoot() ? QStringLiteral("<root>") : n->desc()) : QStringLiteral("-"));
  return out;
}

}  // namespace

TEST_F(SiteCatalogue, ReadsTheSitesOfTheIndexInOrder) {
  site(QStringLiteral("ebay.xml"), kEbay);
  site(QStringLiteral("ky.xml"), kStore);
  site(QStringLiteral("amazon.xml"), kAmazon);
  index({"ebay.xml", "ky.xml", "amazon.xml"});
  auto list = load();
  ASSERT_TRUE(list->indexRead());
  EXPECT_EQ(progress, (QStringList{"Reading ebay.xml", "Reading ky.xml", "Reading amazon.xml"}));
  EXPECT_TRUE(questions.entries().empty());
  EXPECT_TRUE(root.quitMessages.isEmpty());

  // Positions run from 1 to count. The vector from sites therefore has one slot more than there
  // are sites, with null at index 0, and asking for position 0 or 4 gives null.
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->GetSiteAt(0), nullptr);
  EXPECT_EQ(list->GetSiteAt(4), nullptr);
  const auto all = list->sites();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], nullptr);
  EXPECT_EQ(all[1]->Id(), QStringLiteral("ebay"));
  EXPECT_EQ(all[2]->Id(), QStringLiteral("ky_sf"));
  EXPECT_EQ(all[3]->Id(), QStringLiteral("amazon"));
  // The search goes by the site's own number and not by its position: number 78 stands at position
  // 2.
  EXPECT_EQ(list->SiteByNum(78), all[2]);
  EXPECT_EQ(list->SiteById(QStringLiteral("ebay")), all[1]);
  EXPECT_EQ(list->SiteById(QStringLiteral("EBAY")), nullptr);
  EXPECT_EQ(list->SiteByNum(87), nullptr);

  const CGblSite& ebay = *all[1];
  EXPECT_EQ(ebay.num(), 1);
  EXPECT_EQ(ebay.FullName(), QStringLiteral("eBay"));
  EXPECT_EQ(ebay.GUIClassName(), QStringLiteral("KySiteEbay.Ebay"));
  // kEbay says nothing about templates, so this is the default for a file that was read. A
  // built-in row has false instead.
  EXPECT_TRUE(ebay.supportsTemplates());
  EXPECT_EQ(ebay.maxImages(), 12);
  EXPECT_EQ(ebay.MaxGlintlines(), 0);
  // Comes from CategoryNumber, which is 2 in kEbay; the store has no such element and gets false.
  EXPECT_TRUE(ebay.TwoCategories());
  EXPECT_TRUE(ebay.ExtraImageForCounter());
  EXPECT_FALSE(ebay.FixedTLC());
  EXPECT_EQ(ebay.maxTitleLength(), 55);
  EXPECT_EQ(ebay.maxSubtitleLength(), 50);
  EXPECT_EQ(ebay.maxInstantPayment(), 10000);
  EXPECT_EQ(ebay.DurationOptions(), (std::vector<qint16>{1, 3, 7}));
  EXPECT_EQ(ebay.FPDurationOptions(), (std::vector<qint16>{5, 10}));  // no FPDurationOptions: DurationOptions
  ASSERT_TRUE(ebay.StoreDurations());
  // The text of each d element is the key and its name attribute the value, so "30" leads to "30
  // days" while GTC, which has no name, leads to an empty string.
  EXPECT_EQ(ebay.StoreDurations()->Keys(), (QStringList{"30", "GTC"}));
  EXPECT_EQ(ebay.StoreDurations()->item(QStringLiteral("30")).toString(), QStringLiteral("30 days"));
  EXPECT_EQ(ebay.StoreDurations()->item(QStringLiteral("GTC")).toString(), QString());
  EXPECT_TRUE(ebay.SupportsItemSpecific());
  EXPECT_EQ(ebay.CategoryDepth(), 4);
  EXPECT_EQ(ebay.categoryCount(), 4);

  const CGblSite& store = *all[2];
  EXPECT_FALSE(store.supportsTemplates());
  // With no MaxImages in the file the value is -1, which a caller must not take for a count.
  EXPECT_EQ(store.maxImages(), -1);
  EXPECT_EQ(store.MaxGlintlines(), 64);  // the storefront's default
  EXPECT_FALSE(store.TwoCategories());
  EXPECT_EQ(store.maxInstantPayment(), 2000);
  EXPECT_EQ(store.DurationOptions(), (std::vector<qint16>{30, 90}));  // both from DurationOptions
  EXPECT_EQ(store.FPDurationOptions(), (std::vector<qint16>{30, 90}));
  // Without StoreDurationOptions there is no object at all, not an empty one, so callers have to
  // test for null before they ask for keys.
  EXPECT_EQ(store.StoreDurations(), nullptr);
  EXPECT_FALSE(store.SupportsItemSpecific());
  EXPECT_EQ(store.CategoryDepth(), 2);
  ASSERT_TRUE(store.Category(QStringLiteral("s2")));
  EXPECT_EQ(store.Category(QStringLiteral("s2"))->desc(), QString::fromUtf8("Caf\u00e9"));

  const CGblSite& amazon = *all[3];
  EXPECT_TRUE(amazon.DurationOptions().empty());
  EXPECT_EQ(amazon.CategoryDepth(), 0);
  EXPECT_EQ(amazon.GUIClassName(), QString());

  // What the plug-in hosts are handed: every site in catalogue order, ProgIDs as data.
  const auto plugIns = list->SitePlugIns();
  // Unlike the vector from sites, this one starts at index 0 and has no empty slot: three sites
  // give three records.
  ASSERT_EQ(plugIns.size(), 3u);
  EXPECT_EQ(plugIns[0].num, 1);
  EXPECT_EQ(plugIns[0].Id, QStringLiteral("ebay"));
  EXPECT_EQ(plugIns[0].GUIClassName, QStringLiteral("KySiteEbay.Ebay"));
  EXPECT_EQ(plugIns[1].num, 78);
  EXPECT_EQ(plugIns[1].Id, QStringLiteral("ky_sf"));
  EXPECT_EQ(plugIns[2].Id, QStringLiteral("amazon"));
  EXPECT_EQ(plugIns[2].GUIClassName, QString());
}

TEST_F(SiteCatalogue, CategoryTreeOfSeveralLevels) {
  site(QStringLiteral("ebay.xml"), kEbay);
  site(QStringLiteral("ky.xml"), kStore);
  index({"ebay.xml", "ky.xml"});
  auto list = load();
  const auto ebay = list->SiteById(QStringLiteral("ebay"));
  ASSERT_TRUE(ebay);

  const auto rootNode = ebay->Categories();
  ASSERT_TRUE(rootNode);
  EXPECT_TRUE(rootNode->IsGrp());
  EXPECT_EQ(rootNode->desc(), QString());
  EXPECT_EQ(rootNode->Parent(), nullptr);
  EXPECT_EQ(rootNode->CatType(), QString());
  // The first slot of the children is null and the real ones begin at index 1, in file order.
  // Groups and categories share the one list, and the empty group is kept.
  EXPECT_EQ(names(rootNode->GrpChildren()), (QStringList{"-", "Coins", "Other", "Empty"}));

  const auto japan = ebay->Category(QStringLiteral("401"));
  ASSERT_TRUE(japan);
  EXPECT_FALSE(japan->IsGrp());
  EXPECT_EQ(japan->CatValue(), QStringLiteral("401"));
  EXPECT_EQ(japan->RawCatType(), QString());  // below the top level
  // Japan has no type of its own and takes that of its top-level ancestor. The file gives "coins"
  // for that group, but without FixedTLC the top level counts as "pa".
  EXPECT_EQ(japan->CatType(), QStringLiteral("pa"));  // eBay has no fixed top-level types
  // The array begins with the node itself and ends with the root; the text in the next check runs
  // the other way and leaves the root out.
  EXPECT_EQ(names(japan->ParentArray()), (QStringList{"Japan", "Asia", "World", "Coins", "<root>"}));
  EXPECT_EQ(japan->ParentText(), QStringLiteral("Coins->World->Asia->Japan"));
  EXPECT_EQ(japan->Parent()->desc(), QStringLiteral("Asia"));
  EXPECT_TRUE(japan->Parent()->IsGrp());
  // A category has no children, yet its vector still holds the null slot, so an empty vector is
  // not the sign of a leaf.
  EXPECT_TRUE(japan->GrpChildren().size() == 1u && japan->GrpChildren()[0] == nullptr);

  const auto other = ebay->Category(QStringLiteral("99"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->ParentArray().size(), 2u);  // the category and the root
  EXPECT_EQ(other->ParentText(), QStringLiteral("Other"));
  EXPECT_EQ(other->RawCatType(), QStringLiteral("pa"));

  // Node objects are views: two asks give objects of the same node; an unknown value finds nothing.
  EXPECT_TRUE(ebay->Category(QStringLiteral("401"))->sameNode(*japan));
  // Three steps up from Japan pass Asia and World and reach Coins, which is the root's first real
  // child at index 1.
  EXPECT_TRUE(japan->Parent()->Parent()->Parent()->sameNode(*rootNode->GrpChildren()[1]));
  EXPECT_FALSE(japan->Parent()->sameNode(*japan));
  EXPECT_EQ(ebay->Category(QStringLiteral("402")), nullptr);
  // An empty value finds nothing either, although groups exist that have no value.
  EXPECT_EQ(ebay->Category(QString()), nullptr);

  // With fixed top-level types the top level carries the file's type.
  const auto store = list->SiteById(QStringLiteral("ky_sf"));
  // Novels has no type attribute; "bk" comes from the shelf Books above it.
  EXPECT_EQ(store->Category(QStringLiteral("s1"))->CatType(), QStringLiteral("bk"));
  EXPECT_EQ(store->Category(QStringLiteral("s1"))->Parent()->RawCatType(), QStringLiteral("bk"));
  EXPECT_EQ(store->Category(QStringLiteral("s2"))->RawCatType(), QStringLiteral("fd"));

  // A node stays readable after its site is released.
  list->ObjectCleanup();
  // The node is asked once more after the cleanup and after the list is gone, so it must keep hold
  // of what it needs to name itself and its ancestors.
  list.reset();
  EXPECT_EQ(japan->ParentText(), QStringLiteral("Coins->World->Asia->Japan"));
}

TEST_F(SiteCatalogue, CategoryDepthCountsEveryLevel) {
  // Depth is the longest path below the root, with the root itself not counted. Groups count like
  // categories: an empty group alone gives 1, and a group inside a group gives 2 although there is
  // no category at all.
  struct Case {
    const char* categories;
    int depth;
  } cases[] = {
      {"<categories/>", 0},
      {"<categories><cat name='a' value='1'/><cat name='b' value='2'/></categories>", 1},
      {"<categories><g name='g'><cat name='a' value='1'/></g></categories>", 2},
      {"<categories><g name='g'/></categories>", 1},
      {"<categories><g name='g'/><cat name='a' value='1'/></categories>", 1},
      {"<categories><g name='g'><g name='h'/></g></categories>", 2},
  };
  // Each round overwrites the same site file and loads a new catalogue, so no tree is carried over
  // from the case before.
  for (const Case& c : cases) {
    site(QStringLiteral("amazon.xml"), QByteArray("<s num='2' id='amazon'><fullName>A</fullName>") + c.categories + "</s>");
    index({"amazon.xml"});
    auto list = load();
    ASSERT_EQ(list->count(), 1) << c.categories;
    EXPECT_EQ(list->GetSiteAt(1)->CategoryDepth(), c.depth) << c.categories;
  }
}

TEST_F(SiteCatalogue, TextsInEitherEncodingAndOnlyElementsAreNodes) {
  // ISO-8859-1 as declared (the parser converts it), and UTF-8 with a value that is no ASCII.
  site(QStringLiteral("amazon.xml"), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><s num='2' id='amazon'>"
                                                "<fullName>Caf\xe9</fullName><categories>text<g name='Th\xe9'>"
                                                "<!-- a note --><cat name='\xc9t\xe9' value='1'/></g></categories></s>"));
  // This file has no XML declaration, so it is read as UTF-8, where the two bytes c3 a9 are one é.
  // The file above stores the same letter as the single byte e9.
  site(QStringLiteral("yahoo.xml"), QByteArray("<s num='3' id='yahoo'><fullName>Y</fullName><categories>"
                                               "<cat name='\xc3\xa9t\xc3\xa9' value='\xc3\xa9-1'/></categories></s>"));
  index({"amazon.xml", "yahoo.xml"});
  auto list = load();
  const auto amazon = list->SiteById(QStringLiteral("amazon"));
  ASSERT_TRUE(amazon);
  EXPECT_EQ(amazon->FullName(), QString::fromUtf8("Caf\u00e9"));
  ASSERT_TRUE(amazon->Category(QStringLiteral("1")));
  EXPECT_EQ(amazon->Category(QStringLiteral("1"))->ParentText(), QString::fromUtf8("Th\u00e9->\u00c9t\u00e9"));
  // The loose text before the group makes no node: after the null slot there is only the group.
  EXPECT_EQ(names(amazon->Categories()->GrpChildren()), (QStringList{"-", QString::fromUtf8("Th\u00e9")}));
  // The note inside the group is not counted, and childCount leaves out the null slot as well, so
  // the single category gives 1.
  EXPECT_EQ(amazon->Categories()->GrpChildren()[1]->childCount(), 1);
  const auto yahoo = list->SiteById(QStringLiteral("yahoo"));
  ASSERT_TRUE(yahoo->Category(QString::fromUtf8("\u00e9-1")));
  EXPECT_EQ(yahoo->Category(QString::fromUtf8("\u00e9-1"))->desc(), QString::fromUtf8("\u00e9t\u00e9"));
}

TEST_F(SiteCatalogue, BuiltInRowsStandInForSiteFilesThatCannotBeRead) {
  // The expected built-in rows, which are chosen by file name. The damaged files all claim number
  // 1 and id x, so any of that showing up in a site would mean that part of a damaged file was
  // used.
  struct Row {
    const char* file;
    qint16 num;
    const char* id;
    const char* fullName;
    const char* gui;
  } rows[] = {
      {"ky.xml", 78, "ky_sf", "My Store", "KySiteKy.Ky"},
      {"ebay.xml", 1, "ebay", "eBay", "KySiteEbay.Ebay"},
      {"ebaymotors.xml", 87, "ebaymotors", "eBay Motors", "KySiteEbayMotors.EbayMotors"},
      {"amazon.xml", 2, "amazon", "Amazon", "KySiteAmazon.Amazon"},
      {"yahoo.xml", 3, "yahoo", "Yahoo!", "KySiteYahoo.Yahoo"},
  };
  // Missing, not well-formed, and well-formed without what a site needs.
  const QByteArray damaged[] = {QByteArray(), "<site num='1' id='x'><fullName>cut", "<site num='1' id='x'><categories/></site>"};
  for (const QByteArray& contents : damaged) {
    // The folder is emptied for each round. For the empty contents no site file is written
    // afterwards, which makes the case of the missing files.
    QDir(sites()).removeRecursively();
    QStringList files;
    for (const Row& r : rows) {
      files << QString::fromLatin1(r.file);
      if (!contents.isEmpty()) site(QString::fromLatin1(r.file), contents);
    }
    index(files);
    // The recorded questions keep growing over the three rounds; this mark separates the ones of
    // the current round.
    const size_t before = questions.entries().size();
    auto list = load();
    ASSERT_EQ(list->count(), 5) << contents.constData();
    for (int i = 0; i < 5; ++i) {
      const Row& r = rows[i];
      // Rows count from 0 and catalogue positions from 1.
      const CGblSite& s = *list->GetSiteAt(i + 1);
      SCOPED_TRACE(std::string(r.file) + " / " + contents.toStdString());
      EXPECT_EQ(s.num(), r.num);
      EXPECT_EQ(s.Id(), QString::fromLatin1(r.id));
      EXPECT_EQ(s.FullName(), QString::fromLatin1(r.fullName));
      EXPECT_EQ(s.GUIClassName(), QString::fromLatin1(r.gui));
      EXPECT_FALSE(s.supportsTemplates());
      // The limits of a built-in row differ from the defaults of a file that lacks the elements: 7
      // images and not -1, and a title length of 45 and not 0.
      EXPECT_EQ(s.maxImages(), 7);
      EXPECT_EQ(s.MaxGlintlines(), 0);
      EXPECT_FALSE(s.TwoCategories());
      EXPECT_FALSE(s.ExtraImageForCounter());
      EXPECT_FALSE(s.FixedTLC());
      EXPECT_EQ(s.maxTitleLength(), 45);
      EXPECT_EQ(s.maxSubtitleLength(), 45);
      EXPECT_EQ(s.maxInstantPayment(), 2000);
      EXPECT_EQ(s.DurationOptions(), (std::vector<qint16>{3, 5, 7, 10}));
      EXPECT_EQ(s.FPDurationOptions(), (std::vector<qint16>{3, 5, 7, 10}));
      ASSERT_TRUE(s.StoreDurations());
      EXPECT_EQ(s.StoreDurations()->Keys(), (QStringList{"30", "60", "90", "120", "GTC"}));
      EXPECT_EQ(s.StoreDurations()->item(QStringLiteral("GTC")).toString(), QStringLiteral("Good 'Til Cancelled (GTC)"));
      // Only GTC has a display text among the built-in durations; the numbered ones give an empty
      // string.
      EXPECT_EQ(s.StoreDurations()->item(QStringLiteral("30")).toString(), QString());
      EXPECT_EQ(s.CategoryDepth(), 0);
      // A built-in site still has a root node, one without children, so callers can walk its tree
      // without a special case.
      ASSERT_TRUE(s.Categories());
      EXPECT_EQ(s.Categories()->childCount(), 0);
      EXPECT_TRUE(errorMentions(root.logLines(), QStringLiteral("Site file ") + path(QString::fromLatin1(r.file)) +
                                                    QStringLiteral(" cannot be used")));
    }
    // The storefront's file is replaced silently; every other one tells the user.
    std::vector<test::RecordedQuestions::Entry> shown(questions.entries().begin() + static_cast<long>(before),
                                                      questions.entries().end());
    // Five files fail but four messages appear, because ky.xml stands first in the rows and is
    // replaced without one. That is also why message i belongs to row i + 1.
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(shown[i].title, QStringLiteral("Fatal error"));
      EXPECT_EQ(shown[i].icon, IAppHost::Icon::Critical);
      EXPECT_EQ(shown[i].text, cannotStart(path(QString::fromLatin1(rows[i + 1].file))));
    }
    EXPECT_TRUE(root.quitMessages.isEmpty());
  }
}

TEST_F(SiteCatalogue, AnUnknownSiteFileThatCannotBeParsedStopsTheProgram) {
  site(QStringLiteral("ebay.xml"), kEbay);
  site(QStringLiteral("newsite.xml"), "<site num='5' id='new'><fullName>broken");
  site(QStringLiteral("amazon.xml"), kAmazon);
  index({"ebay.xml", "newsite.xml", "amazon.xml"});
  auto list = load();
  const QString fatal = cannotContinue(path(QStringLiteral("newsite.xml")));
  // No built-in row exists for this file name, so XML that breaks off stops the program, where the
  // same damage in ebay.xml would only bring a message and a replacement.
  EXPECT_EQ(root.quitMessages, QStringList{fatal});
  ASSERT_EQ(questions.entries().size(), 1u);
  EXPECT_EQ(questions.entries()[0].title, QStringLiteral("Fatal error"));
  EXPECT_EQ(questions.entries()[0].text, fatal);
  // Where the stop returns (the tests' host), the site is left out and no crash follows.
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(list->SiteById(QStringLiteral("new")), nullptr);
}

TEST_F(SiteCatalogue, AnUnknownSiteFileWithoutCategoriesIsLeftOutWithAMessage) {
  site(QStringLiteral("newsite.xml"), "<site num='5' id='new'><fullName>New</fullName></site>");
  site(QStringLiteral("amazon.xml"), kAmazon);
  index({"newsite.xml", "amazon.xml"});
  auto list = load();
  // This file is well-formed and merely lacks its categories. That leaves the site out with a
  // message but does not stop the program, even though no built-in row can take its place.
  EXPECT_TRUE(root.quitMessages.isEmpty());
  EXPECT_EQ(questions.texts(), QStringList{cannotStart(path(QStringLiteral("newsite.xml")))});
  // Amazon is second in the index but gets position 1, so a site that is left out leaves no gap.
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->GetSiteAt(1)->Id(), QStringLiteral("amazon"));
  EXPECT_TRUE(loggedError(root.logLines(), QStringLiteral("Site file ") + path(QStringLiteral("newsite.xml")) +
                                               QStringLiteral(" cannot be used (it has no categories); the site is left out")));
}

TEST_F(SiteCatalogue, AnIndexThatCannotBeReadStopsTheProgram) {
  for (const QByteArray& contents : {QByteArray(), QByteArray("<sites><site file='ebay.xml'>")}) {
    // In the first round nothing is written after this, so the index is missing; in the second it
    // breaks off inside the XML.
    QDir(sites()).removeRecursively();
    if (!contents.isEmpty()) site(QStringLiteral("sites5.xml"), contents);
    // The stops of the earlier round are dropped because the list is compared as a whole: each
    // load must ask for exactly one stop.
    root.quitMessages.clear();
    auto list = load();
    const QString fatal = cannotContinue(path(QStringLiteral("sites5.xml")));
    EXPECT_EQ(root.quitMessages, QStringList{fatal});
    EXPECT_EQ(questions.entries().back().title, QStringLiteral("Fatal error"));
    EXPECT_EQ(questions.entries().back().text, fatal);
    // indexRead is what tells a failed index from one that was read but gave no sites, since the
    // count is 0 in both cases.
    EXPECT_FALSE(list->indexRead());
    EXPECT_EQ(list->count(), 0);
  }
}

TEST_F(SiteCatalogue, ARepeatedSiteIdIsSkippedAndLogged) {
  site(QStringLiteral("ebay.xml"), kEbay);
  site(QStringLiteral("ebay2.xml"), "<site num='9' id='ebay'><fullName>Second</fullName><categories/></site>");
  site(QStringLiteral("amazon.xml"), kAmazon);
  index({"ebay.xml", "ebay2.xml", "amazon.xml"});
  auto list = load();
  ASSERT_EQ(list->count(), 2);
  // The first site with an id wins. The second is dropped whole, so its number 9 cannot be found
  // either, and Amazon moves up to position 2.
  EXPECT_EQ(list->SiteById(QStringLiteral("ebay"))->FullName(), QStringLiteral("eBay"));
  EXPECT_EQ(list->SiteByNum(9), nullptr);
  EXPECT_EQ(list->GetSiteAt(2)->Id(), QStringLiteral("amazon"));
  EXPECT_TRUE(loggedError(root.logLines(), path(QStringLiteral("sites5.xml")) +
                                               QStringLiteral(": a second site with the id 'ebay' (ebay2.xml) is left out")));
  EXPECT_TRUE(root.quitMessages.isEmpty());
}

TEST_F(SiteCatalogue, ARepeatedCategoryValueIsSkippedAndLogged) {
  site(QStringLiteral("amazon.xml"), R"(<s num='2' id='amazon'><fullName>A</fullName><categories>
      <g name='Books'><cat name='Novels' value='7'/><cat name='Again' value='7'/><cat name='NoValue'/></g>
      <cat name='Music' value='8'/></categories></s>)");
  index({"amazon.xml"});
  auto list = load();
  const auto amazon = list->GetSiteAt(1);
  ASSERT_TRUE(amazon);
  EXPECT_EQ(amazon->Category(QStringLiteral("7"))->desc(), QStringLiteral("Novels"));
  // The left-out categories are missing from the tree itself and not only from the search by
  // value: of the three in Books just Novels remains.
  EXPECT_EQ(names(amazon->Category(QStringLiteral("7"))->Parent()->GrpChildren()), (QStringList{"-", "Novels"}));
  EXPECT_EQ(amazon->Category(QStringLiteral("8"))->desc(), QStringLiteral("Music"));
  // Novels and Music are counted; the repeated value and the category without a value are not.
  EXPECT_EQ(amazon->categoryCount(), 2);
  const QStringList lines = root.logLines();
  EXPECT_TRUE(loggedError(lines, path(QStringLiteral("amazon.xml")) +
                                     QStringLiteral(": a second category with the value 7 is left out (Again)")));
  EXPECT_TRUE(loggedError(lines, path(QStringLiteral("amazon.xml")) +
                                     QStringLiteral(": a category without a value is left out (NoValue)")));
}

TEST_F(SiteCatalogue, AnUnreadableValueIsReportedAndTakesTheDefault) {
  // The first site's values must not carry over to the second.
  site(QStringLiteral("ebay.xml"), kEbay);
  site(QStringLiteral("amazon.xml"), R"(<s num='2' id='amazon'><fullName>A</fullName>
      <MaxImages>many</MaxImages><MaxTitleLength>99999</MaxTitleLength><SupportsTemplates>perhaps</SupportsTemplates>
      <DurationOptions><d>3</d><d>x</d><d>7</d></DurationOptions><categories/></s>)");
  index({"ebay.xml", "amazon.xml"});
  auto list = load();
  const auto amazon = list->SiteById(QStringLiteral("amazon"));
  ASSERT_TRUE(amazon);
  // kEbay was read just before with 12 images and a title length of 55. Either number here would
  // mean that values leak from one site to the next.
  EXPECT_EQ(amazon->maxImages(), -1);
  // 99999 is a number but is refused like text, and the default of 0 is used; it is not cut down
  // to some largest value.
  EXPECT_EQ(amazon->maxTitleLength(), 0);
  EXPECT_TRUE(amazon->supportsTemplates());
  // Only the entry that cannot be read is dropped from the list; the ones before and after it stay
  // in order.
  EXPECT_EQ(amazon->DurationOptions(), (std::vector<qint16>{3, 7}));
  const QStringList lines = root.logLines();
  const QString file = path(QStringLiteral("amazon.xml"));
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(": the value 'many' of MaxImages cannot be read; -1 is used")));
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(": the value '99999' of MaxTitleLength cannot be read; 0 is used")));
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(": the value 'perhaps' of SupportsTemplates cannot be read; true is used")));
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(": the value 'x' of DurationOptions cannot be read; no entry is used")));

  // A site number that cannot be read makes the file unusable.
  site(QStringLiteral("amazon.xml"), "<s num='two' id='amazon'><fullName>A</fullName><categories/></s>");
  // The second load uses the same index with the changed file. The name tells where the site came
  // from: "A" would be the file, "Amazon" is the built-in row.
  list = load();
  EXPECT_EQ(list->SiteById(QStringLiteral("amazon"))->FullName(), QStringLiteral("Amazon"));  // the built-in row
  EXPECT_TRUE(errorMentions(root.logLines(), QStringLiteral("its site number 'two' is not a number")));
}

TEST_F(SiteCatalogue, IndexEntriesOutsideTheSitesFolderAreNotRead) {
  // The file outside the folder holds a complete, usable site, so only the rule about the path can
  // keep it out of the catalogue.
  test::writeTextFile(root.filePath(QStringLiteral("secret.xml")), kAmazon);
  site(QStringLiteral("ebay.xml"), kEbay);
  index({"../secret.xml", "/etc/hosts", "ebay.xml", ""});
  auto list = load();
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->GetSiteAt(1)->Id(), QStringLiteral("ebay"));
  // Progress is reported just for the entry that is really read; the relative path, the absolute
  // path and the empty name give no line.
  EXPECT_EQ(progress, QStringList{"Reading ebay.xml"});
  EXPECT_TRUE(root.quitMessages.isEmpty());
  EXPECT_TRUE(errorMentions(root.logLines(), QStringLiteral("the entry '../secret.xml' is left out")));
}

TEST_F(SiteCatalogue, RecentCategoriesLiveInTheConfiguration) {
  site(QStringLiteral("ebay.xml"), kEbay);
  index({"ebay.xml"});
  // GoTopList has to come first, because the reading position is kept in the site itself and stays
  // where the last walk left it. Asking once more past the end must give an empty string.
  auto walk = [](CGblSite& s) {
    QStringList ids;
    s.GoTopList();
    while (!s.IsEOFList()) ids << s.GetNextListCat();
    EXPECT_EQ(s.GetNextListCat(), QString());
    return ids;
  };
  {
    auto list = load();
    CGblSite& ebay = *list->GetSiteAt(1);
    EXPECT_TRUE(walk(ebay).isEmpty());
    // Each addition goes to the front, so the five come back in the opposite order.
    for (const char* id : {"10", "20", "30", "40", "50"}) ebay.AddMRUCats(QString::fromLatin1(id));
    EXPECT_EQ(walk(ebay), (QStringList{"50", "40", "30", "20", "10"}));
    ebay.AddMRUCats(QStringLiteral("30"));  // already there: only moves to the front
    EXPECT_EQ(walk(ebay), (QStringList{"30", "50", "40", "20", "10"}));
    ebay.AddMRUCats(QStringLiteral("60"));  // full: the least recent (10) goes, its entry is reused
    // Five entries are the limit. The sixth category pushes out the one used longest ago, and that
    // is 10.
    EXPECT_EQ(walk(ebay), (QStringList{"60", "30", "50", "40", "20"}));
    ebay.AddMRUCats(QString());  // ignored
    EXPECT_EQ(walk(ebay).size(), 5);
  }
  const QString ini = QString::fromLatin1(test::readTextFile(root.filePath(QStringLiteral("JdPro.ini"))));
  EXPECT_TRUE(ini.contains(QStringLiteral("[ebaycategory]"))) << ini.toStdString();
  // Each letter names an entry, most recent first. 10 to 50 fill a to e, which gives "edcba";
  // using 30 again moves c to the front for "cedba"; 60 then takes over a, the last one, and moves
  // it to the front.
  EXPECT_EQ(cfg->CfgValue(QStringLiteral("ebaycategory"), QStringLiteral("MRU")), QStringLiteral("acedb"));
  EXPECT_EQ(cfg->CfgValue(QStringLiteral("ebaycategory"), QStringLiteral("a")), QStringLiteral("60"));
  EXPECT_EQ(cfg->CfgValue(QStringLiteral("ebaycategory"), QStringLiteral("c")), QStringLiteral("30"));

  // A new catalogue reads them back.
  auto again = load();
  // The order survives because it is rebuilt from the order text and the entries, not from
  // anything the first catalogue held.
  EXPECT_EQ(walk(*again->GetSiteAt(1)), (QStringList{"60", "30", "50", "40", "20"}));
}

TEST_F(SiteCatalogue, ADamagedOrderTextNeverReadsOutsideTheEntries) {
  site(QStringLiteral("ebay.xml"), kEbay);
  index({"ebay.xml"});
  // Of this text only c, a and b are usable: z and ? name no entry, and the second c is a repeat.
  cfg->setCfgValue(QStringLiteral("ebaycategory"), QStringLiteral("MRU"), QStringLiteral("cazc?b"));
  cfg->setCfgValue(QStringLiteral("ebaycategory"), QStringLiteral("a"), QStringLiteral("1"));
  cfg->setCfgValue(QStringLiteral("ebaycategory"), QStringLiteral("b"), QStringLiteral("2"));
  cfg->setCfgValue(QStringLiteral("ebaycategory"), QStringLiteral("c"), QStringLiteral("3"));
  auto list = load();
  CGblSite& ebay = *list->GetSiteAt(1);
  QStringList ids;
  // The loop needs no step of its own, since GetNextListCat moves the position on.
  for (ebay.GoTopList(); !ebay.IsEOFList();) ids << ebay.GetNextListCat();
  EXPECT_EQ(ids, (QStringList{"3", "1", "2"}));
  EXPECT_TRUE(errorMentions(root.logLines(), QStringLiteral("the order text 'cazc?b'")));
  ebay.AddMRUCats(QStringLiteral("4"));  // the first free entry
  // Entries a to c are taken, so the new category goes into d and to the front. The order text is
  // written back without the damaged letters.
  EXPECT_EQ(cfg->CfgValue(QStringLiteral("ebaycategory"), QStringLiteral("MRU")), QStringLiteral("dcab"));
  EXPECT_EQ(cfg->CfgValue(QStringLiteral("ebaycategory"), QStringLiteral("d")), QStringLiteral("4"));
}

TEST_F(SiteCatalogue, FixedPricesFollowTheTreeOrTheConfiguration) {
  site(QStringLiteral("ebay.xml"), kEbay);
  site(QStringLiteral("amazon.xml"), kAmazon);
  site(QStringLiteral("yahoo.xml"), "<s num='3' id='yahoo'><fullName>Y</fullName><categories/></s>");
  index({"ebay.xml", "amazon.xml", "yahoo.xml"});
  // The section is named after the site's id. Yahoo has an equally empty tree but no such setting,
  // so the two sites differ only in the configuration.
  cfg->setCfgValue(QStringLiteral("amazon"), QStringLiteral("allowfixedprice"), QStringLiteral("True"));
  auto list = load();
  // No setting is made for eBay here; its category tree is what allows fixed prices.
  EXPECT_TRUE(list->SiteById(QStringLiteral("ebay"))->AllowFixedPrice());
  EXPECT_TRUE(list->SiteById(QStringLiteral("amazon"))->AllowFixedPrice());
  EXPECT_FALSE(list->SiteById(QStringLiteral("yahoo"))->AllowFixedPrice());
  // eBay without a category tree asks the configuration as well.
  CGblSite builtIn(cfg);
  builtIn.setBuiltIn(QStringLiteral("ebay.xml"));
  EXPECT_FALSE(builtIn.AllowFixedPrice());
}

TEST_F(SiteCatalogue, ReleasingTheCatalogueLogsEachSite) {
  site(QStringLiteral("ebay.xml"), kEbay);
  site(QStringLiteral("amazon.xml"), kAmazon);
  index({"ebay.xml", "amazon.xml"});
  // Only the difference to this number is checked, so objects that are alive for other reasons do
  // not disturb the test.
  const qint64 before = getNoOfAliveInstances(QStringLiteral("CGblSite"));
  auto list = load();
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CGblSite")), before + 2);
  ObjectDelete(list);
  // ObjectDelete has emptied the catalogue while the test still holds it, so it can be asked and
  // answers 0.
  EXPECT_EQ(list->count(), 0);
  list.reset();
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CGblSite")), before);
  const QStringList lines = root.logLines();
  // The whole end of the line is compared, so the line of CGblSiteList is not counted, and the
  // exact 2 would also show a site that logs its end twice.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.endsWith(QStringLiteral(" LOG CGblSite TERMINATE")); }), 2);
  EXPECT_TRUE(loggedInfo(lines, QStringLiteral("CGblSiteList TERMINATE")));
}
