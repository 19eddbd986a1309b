/*
 * Checks how the statistics counters behave in memory and in info.map, where they are stored as
 * info elements of the stream stats.xml. A test calls init() on a CStatistics object, changes
 * counters through it and reads the stream back with streamText() or stored(), so the file is
 * judged apart from the object's own account of it. GetStatisticInfo() supplies the view from
 * memory. A test that needs a special file writes it before init(). The last tests cover files
 * that cannot be read and the copy that a save leaves beside the file.
 */
#include <QDateTime>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "TestRoot.h"
#include "app/CStatistics.h"
#include "app/UserDataFile.h"

using namespace ky;

namespace {

class StatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::prepareAppTestEnv(); }

  QString mapPath() const { return UserDataFile::dataDir() + QStringLiteral("/info.map"); }
  QString streamText() const { return test::readDataStream(mapPath(), QStringLiteral("stats"), QStringLiteral("stats.xml")); }

  // The stored info elements as name -> (value, timestamp).
  std::map<std::string, std::pair<std::string, std::string>> stored() const {
    std::map<std::string, std::pair<std::string, std::string>> out;
    pugi::xml_document doc;
    const QByteArray utf8 = streamText().toUtf8();
    // Text that does not parse gives an empty map. A lookup such as stored()["INV_ITEM_COUNT"]
    // then yields empty strings, so the comparison fails instead of crashing.
    if (!doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()))) return out;
    for (pugi::xml_node info : doc.child("Map").child("Statistics").children("info"))
      out[info.attribute("key").value()] = {info.attribute("value").value(), info.attribute("timestamp").value()};
    return out;
  }

  test::TestRoot root;
};

}  // namespace

TEST_F(StatisticsTest, FirstRunMakesAnEmptyMap) {
  // The stamp is in whole seconds and the clock may tick during init(), so it is held between two
  // readings instead of being compared with one.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  CStatistics stats;
  ASSERT_TRUE(stats.init());
  pugi::xml_document doc;
  const QByteArray utf8 = streamText().toUtf8();
  ASSERT_TRUE(doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size())));
  const pugi::xml_node map = doc.document_element();
  EXPECT_STREQ(map.name(), "Map");
  EXPECT_GE(map.attribute("timestamp").as_llong(), before);
  EXPECT_LE(map.attribute("timestamp").as_llong(), QDateTime::currentSecsSinceEpoch());
  EXPECT_EQ(QString::fromUtf8(map.attribute("appVersion").value()), root.AppVersion());
  ASSERT_TRUE(map.child("Statistics"));
  EXPECT_FALSE(map.child("Statistics").first_child());
  EXPECT_TRUE(stats.GetStatisticInfo().isEmpty());
}

TEST_F(StatisticsTest, CountersChangeInFileAndMemory) {
  CStatistics stats;
  ASSERT_TRUE(stats.init());

  // SetValue takes the number by reference and raises a negative one to zero, so -5 comes back as
  // 0 and is stored as 0.
  qint64 negative = -5;
  EXPECT_TRUE(stats.SetValue(STAT_INV_ITEM_COUNT, negative));
  EXPECT_EQ(negative, 0);
  EXPECT_EQ(stored()["INV_ITEM_COUNT"].first, "0");

  qint64 seven = 7, three = 3;
  EXPECT_TRUE(stats.SetValue(STAT_INV_FOLD_COUNT, seven));
  // Make the stored change time old, to see MaxValue refresh it without changing the value.
  QString text = streamText();
  // The replacement hits every element with this same stamp, which is harmless because only the
  // stamp of INV_FOLD_COUNT is checked afterwards. The ASSERT on "1" below proves that the text
  // was really found and replaced.
  const std::string oldStamp = stored()["INV_FOLD_COUNT"].second;
  text.replace(QString::fromStdString("timestamp=\"" + oldStamp + "\""), QStringLiteral("timestamp=\"1\""));
  ASSERT_TRUE(test::writeDataStream(mapPath(), QStringLiteral("stats"), QStringLiteral("stats.xml"), text));
  ASSERT_EQ(stored()["INV_FOLD_COUNT"].second, "1");
  // The larger of 7 and 3 is the 7 already there, yet the element must be written again with a new
  // stamp.
  EXPECT_TRUE(stats.MaxValue(STAT_INV_FOLD_COUNT, three));
  EXPECT_EQ(stored()["INV_FOLD_COUNT"].first, "7");
  EXPECT_NE(stored()["INV_FOLD_COUNT"].second, "1");

  // This counter has no element yet, so the first call counts from zero: 0 + 10 + 10 = 20.
  EXPECT_TRUE(stats.AddValue(STAT_MRL_ITEM_COUNT, 10));
  EXPECT_TRUE(stats.AddValue(STAT_MRL_ITEM_COUNT, 10));
  EXPECT_EQ(stored()["MRL_ITEM_COUNT"].first, "20");

  // A counter that was set to zero is still listed, while counters that were never touched are
  // left out.
  EXPECT_EQ(stats.GetStatisticInfo(), QStringLiteral("&INV_ITEM_COUNT=0&INV_FOLD_COUNT=7&MRL_ITEM_COUNT=20"));

  // A second object reads what the first wrote.
  CStatistics again;
  ASSERT_TRUE(again.init());
  EXPECT_EQ(again.GetStatisticInfo(), stats.GetStatisticInfo());
}

TEST_F(StatisticsTest, CategoryNames) {
  struct Case {
    STATISTICS_CATEGORY category;
    const char* name;
  } cases[] = {
      {STAT_INV_ITEM_COUNT, "INV_ITEM_COUNT"},     {STAT_INV_FOLD_COUNT, "INV_FOLD_COUNT"},
      {STAT_INV_XLS_COUNT, "INV_XLS_COUNT"},       {stat_inv_access_count, "INV_ACCESS_COUNT"},
      {STAT_INV_ODBC_COUNT, "INV_ODBC_COUNT"},     {STAT_INV_TEXT_COUNT, "INV_TEXT_COUNT"},
      {STAT_MRL_BATCH_COUNT, "MRL_BATCH_COUNT"},   {STAT_MRL_ITEM_COUNT, "MRL_ITEM_COUNT"},
      {STAT_BLACK_BATCH_COUNT, "BLACK_BATCH_COUNT"}, {STAT_BLACK_ITEM_COUNT, "BLACK_ITEM_COUNT"},
      {STAT_PROF_COUNT, "PROF_COUNT"},             {STAT_ALBUM_COUNT, "ALBUM_COUNT"},
  };
  for (const auto& c : cases) EXPECT_EQ(CStatistics::CounterName(c.category), QString::fromLatin1(c.name));
  EXPECT_TRUE(CStatistics::CounterName(static_cast<STATISTICS_CATEGORY>(19)).isEmpty());
  EXPECT_TRUE(CStatistics::CounterName(static_cast<STATISTICS_CATEGORY>(32)).isEmpty());
}

TEST_F(StatisticsTest, UnknownNamesAreLoadedButNotSent) {
  UserDataFile::dataDir();
  ASSERT_TRUE(test::writeDataStream(
      mapPath(), QStringLiteral("stats"), QStringLiteral("stats.xml"),
      QStringLiteral("<Map timestamp='5' appVersion='1'><Statistics>"
                     "<info key='ALBUM_COUNT' value='4' timestamp='5'/>"
                     "<info key='SOMETHING_ELSE' value='9' timestamp='5'/>"
                     "<info key='PROF_COUNT' value='2' timestamp='5'/>"
                     "</Statistics></Map>")));
  CStatistics stats;
  ASSERT_TRUE(stats.init());
  // The key is in capitals in the file, so this also shows that the lookup ignores case.
  EXPECT_TRUE(stats.counters().Exists(QStringLiteral("something_else")));
  EXPECT_EQ(stats.GetStatisticInfo(), QStringLiteral("&ALBUM_COUNT=4&PROF_COUNT=2"));
}

TEST_F(StatisticsTest, UnreadableFileIsKeptAndReported) {
  UserDataFile::dataDir();
  const QByteArray junk("this is not a compound file at all");
  test::putFileBytes(mapPath(), junk);
  CStatistics stats;
  EXPECT_FALSE(stats.init());
  qint64 one = 1;
  // After a failed init() each change must be refused, since a save would replace the unreadable
  // file.
  EXPECT_FALSE(stats.SetValue(STAT_PROF_COUNT, one));
  EXPECT_FALSE(stats.AddValue(STAT_PROF_COUNT, 1));
  EXPECT_EQ(test::fileBytes(mapPath()), junk);
  // Three calls failed on the same file, but the user is asked only once.
  EXPECT_EQ(root.questions.size(), 1);
  EXPECT_TRUE(root.questions.value(0).contains(mapPath()));
}

TEST_F(StatisticsTest, BrokenDocumentIsKeptAndReported) {
  UserDataFile::dataDir();
  // The container itself is readable here; only the XML breaks off, inside the info tag.
  const QString broken = QStringLiteral("<Map><Statistics><info key='PROF_COUNT' value='3'");
  ASSERT_TRUE(test::writeDataStream(mapPath(), QStringLiteral("stats"), QStringLiteral("stats.xml"), broken));
  const QByteArray before = test::fileBytes(mapPath());
  CStatistics stats;
  stats.init();
  EXPECT_FALSE(stats.AddValue(STAT_PROF_COUNT, 1));
  EXPECT_EQ(test::fileBytes(mapPath()), before);
  EXPECT_EQ(root.questions.size(), 1);
}

TEST_F(StatisticsTest, EverySaveKeepsALastGoodCopy) {
  CStatistics stats;
  ASSERT_TRUE(stats.init());
  EXPECT_TRUE(stats.AddValue(STAT_PROF_COUNT, 2));
  // The copy equals the newest save, not the one before it.
  EXPECT_EQ(test::fileBytes(mapPath() + QStringLiteral(".bak")), test::fileBytes(mapPath()));
  EXPECT_EQ(test::readDataStream(mapPath() + QStringLiteral(".bak"), QStringLiteral("stats"), QStringLiteral("stats.xml")),
            streamText());
}
