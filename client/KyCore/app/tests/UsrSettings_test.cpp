/*
 * Checks when CUsrSettings touches settings.dat and what it reads back from it. The fixture gives
 * each test its own TestRoot, and the tests prepare or inspect the file directly through the
 * helpers in ky::test. Decoded stream text shows which values were stored, while a comparison of
 * raw file bytes shows that nothing was rewritten. Load has to come before Save, and an open group
 * holds a save back until the outermost EndGroupWork.
 */
#include <QFile>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "TestRoot.h"
#include "app/CUsrSettings.h"
#include "app/UserDataFile.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"

using namespace ky;

namespace {

class UsrSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::prepareAppTestEnv(); }
  QString path() const { return UserDataFile::dataDir() + QStringLiteral("/settings.dat"); }
  QString stream() const {
    return test::readDataStream(path(), QStringLiteral("settings"), QStringLiteral("settings.dat"));
  }
  test::TestRoot root;
};

}  // namespace

// Save without a prior Load must leave the disk alone, both when the file is absent and when it
// holds values. Otherwise an object still full of defaults could replace the stored settings.
TEST_F(UsrSettingsTest, NothingIsWrittenBeforeLoad) {
  {
    CUsrSettings fresh;
    fresh.setAnnTitle1(QStringLiteral("never"));
    fresh.Save();
  }
  EXPECT_FALSE(QFile::exists(path()));

  ASSERT_TRUE(test::writeDataStream(path(), QStringLiteral("settings"), QStringLiteral("settings.dat"),
                                    QStringLiteral("<UsrSets key=\"\"><ANN_TITLE1>kept</ANN_TITLE1></UsrSets>")));
  const QByteArray before = test::fileBytes(path());
  CUsrSettings fresh;
  fresh.setAnnTitle1(QStringLiteral("never"));
  fresh.Save();
  EXPECT_EQ(test::fileBytes(path()), before);
}

TEST_F(UsrSettingsTest, SaveInsideAGroupWaitsForTheOutermostEnd) {
  CUsrSettings sets;
  sets.Load();  // no file yet: defaults, nothing written
  EXPECT_FALSE(QFile::exists(path()));

  sets.StartGroupWork();
  sets.setAnnTitle1(QStringLiteral("first"));
  sets.Save();
  sets.Save();
  EXPECT_FALSE(QFile::exists(path()));
  sets.EndGroupWork();
  EXPECT_TRUE(stream().contains(QStringLiteral("first")));

  // Depth goes 1, 2, then 1 after the first EndGroupWork, so the save stays pending. Only the
  // return to 0 writes "second".
  sets.StartGroupWork();
  sets.StartGroupWork();
  sets.setAnnTitle1(QStringLiteral("second"));
  sets.Save();
  sets.EndGroupWork();
  EXPECT_FALSE(stream().contains(QStringLiteral("second")));
  EXPECT_TRUE(sets.savePending());
  sets.EndGroupWork();
  EXPECT_TRUE(stream().contains(QStringLiteral("second")));
  EXPECT_FALSE(sets.savePending());

  // A group without a save writes nothing.
  const QByteArray before = test::fileBytes(path());
  // The setter changes memory only. With no Save in the group, "third" must not reach the file.
  sets.setAnnTitle1(QStringLiteral("third"));
  sets.StartGroupWork();
  sets.EndGroupWork();
  EXPECT_EQ(test::fileBytes(path()), before);
  EXPECT_EQ(sets.groupDepth(), 0);
}

TEST_F(UsrSettingsTest, ValuesRoundTrip) {
  {
    CUsrSettings sets;
    sets.Load();
    sets.setAnnTitle1(QStringLiteral("T1"));
    // Markup and a ready-made entity must come back literally, so storing has to escape the
    // ampersand of "&amp;" once more.
    sets.setAnnTitle2(QStringLiteral("T2 <b>&amp;</b>"));
    // XML parsers turn a raw CR LF into LF, so this value shows whether the CR survives storage.
    sets.setAnnDetail1(QStringLiteral("D1\r\nline 2"));
    sets.setAnnDetail2(QStringLiteral("D2"));
    sets.setAnnId1(QStringLiteral("17"));
    sets.setAnnId2(QStringLiteral("18"));
    sets.setAnnTimestamp(QStringLiteral("12/24/2024"));
    sets.setModeGzip(true);
    sets.setSendGzip(false);
    ASSERT_TRUE(sets.Save());
  }
  const QString text = stream();
  pugi::xml_document doc;
  const QByteArray utf8 = text.toUtf8();
  ASSERT_TRUE(doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size())));
  EXPECT_EQ(QString::fromUtf8(doc.child("UsrSets").child_value("MODE_GZIP")).trimmed(), QStringLiteral("1"));
  EXPECT_EQ(QString::fromUtf8(doc.child("UsrSets").child_value("SEND_GZIP")).trimmed(), QStringLiteral("0"));
  const char* order[] = {"ANN_TITLE1", "ANN_TITLE2", "ANN_DETAIL1", "ANN_DETAIL2", "ANN_ID1",
                         "ANN_ID2",    "ANN_TIMESTAMP", "MODE_GZIP", "SEND_GZIP"};
  // indexOf gives -1 for a missing element, and -1 is not greater than this start value, so a
  // missing first element fails as well as a wrong order.
  qsizetype last = -1;
  for (const char* e : order) {
    const qsizetype at = text.indexOf(QStringLiteral("<%1>").arg(QLatin1String(e)));
    EXPECT_GT(at, last) << e;
    last = at;
  }
  CUsrSettings sets;
  sets.Load();
  EXPECT_EQ(sets.AnnTitle1(), QStringLiteral("T1"));
  EXPECT_EQ(sets.AnnTitle2(), QStringLiteral("T2 <b>&amp;</b>"));
  EXPECT_EQ(sets.AnnDetail1(), QStringLiteral("D1\r\nline 2"));
  EXPECT_EQ(sets.AnnDetail2(), QStringLiteral("D2"));
  EXPECT_EQ(sets.AnnId1(), QStringLiteral("17"));
  EXPECT_EQ(sets.AnnId2(), QStringLiteral("18"));
  EXPECT_EQ(sets.AnnTimestamp(), QStringLiteral("12/24/2024"));
  EXPECT_TRUE(sets.ModeGzip());
  EXPECT_FALSE(sets.SendGzip());
  // The backup already matches after one save, so it holds the current content and not an earlier
  // state.
  EXPECT_EQ(test::fileBytes(path() + QStringLiteral(".bak")), test::fileBytes(path()));
}

TEST_F(UsrSettingsTest, StoredNumbersAndMissingElements) {
  setDebugSink(std::make_unique<CUtlDebugOn>());
  ASSERT_TRUE(test::writeDataStream(path(), QStringLiteral("settings"), QStringLiteral("settings.dat"),
                                    QStringLiteral("<UsrSets key=\"\"><ANN_TITLE1>a</ANN_TITLE1><ANN_TITLE2>b</ANN_TITLE2>"
                                                   "<ANN_DETAIL1/><ANN_DETAIL2/><ANN_ID1>1</ANN_ID1><ANN_ID2/>"
                                                   "<ANN_TIMESTAMP/><MODE_GZIP>5</MODE_GZIP></UsrSets>")));
  CUsrSettings sets;
  sets.Load();
  EXPECT_EQ(sets.AnnTitle2(), QStringLiteral("b"));
  EXPECT_EQ(sets.AnnId1(), QStringLiteral("1"));
  // A stored 5 reads as true, although Save itself writes 1.
  EXPECT_TRUE(sets.ModeGzip());
  // SEND_GZIP is absent from the stored text: it falls back to false, and the gap is logged.
  EXPECT_FALSE(sets.SendGzip());
  bool logged = false;
  for (const QString& line : root.logLines())
    logged = logged || line.contains(QStringLiteral("Mandatory field (SEND_GZIP) not found"));
  EXPECT_TRUE(logged);
}

TEST_F(UsrSettingsTest, DamagedFileIsKept) {
  UserDataFile::dataDir();
  test::putFileBytes(path(), "no compound file");
  {
    CUsrSettings sets;
    sets.Load();
    sets.setAnnTitle1(QStringLiteral("x"));
    // After a failed Load, Save must refuse, or the defaults would replace bytes that might still
    // be rescued.
    EXPECT_FALSE(sets.Save());
  }
  EXPECT_EQ(test::fileBytes(path()), QByteArray("no compound file"));
  // Load and Save together ask the user just once.
  EXPECT_EQ(root.questions.size(), 1);
}
