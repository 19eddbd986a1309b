/*
 * Drives CTester through its three jobs: reading a test command line, giving the addresses of test
 * servers, and turning events and logged errors into signals. Parsing and addresses are checked on
 * plain objects by their getters. The signal test catches what is emitted with QSignalSpy and
 * replaces the global debug sink halfway, so it depends on the order in which sinks and testers
 * are made. The fixture clears the application's global objects after each test.
 */
#include "app/CTester.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "TestRoot.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/CUtlDebugOn.h"

using namespace ky;

namespace {
class TesterTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the globals go while the test root still
  // exists.
  void TearDown() override { KyGlobals::KyAppCleanup(); }
  test::TestRoot m_root;
};
}  // namespace

TEST_F(TesterTest, ParseCmdTakesTheBatchAndPictureNames) {
  struct Case {
    QString line;
    bool result;
    QString batch, image;
  };
  // Parts are told apart by their ending, without regard to letter case, and not by position. In
  // the second case the picture comes first, blanks are trimmed, and the first of the two .kyb
  // names wins.
  const Case cases[] = {
      {QStringLiteral("-test&C:/b/items.kyb&shot.png"), true, QStringLiteral("C:/b/items.kyb"), QStringLiteral("shot.png")},
      {QStringLiteral("-TEST& pic.JPEG & list.KYB &more.kyb"), true, QStringLiteral("list.KYB"), QStringLiteral("pic.JPEG")},
      {QStringLiteral("-Test"), true, QString(), QString()},
      {QStringLiteral("-test&.kyb&a.txt"), true, QString(), QString()},  // too short, and no known ending
      {QStringLiteral("test&items.kyb&shot.png"), false, QString(), QString()},
      {QStringLiteral("  "), false, QString(), QString()},
  };
  for (const Case& c : cases) {
    CTester t;
    EXPECT_EQ(t.ParseCmd(c.line), c.result) << c.line.toStdString();
    EXPECT_EQ(t.Batch(), c.batch) << c.line.toStdString();
    EXPECT_EQ(t.image(), c.image) << c.line.toStdString();
    EXPECT_EQ(t.hasBatch(), !c.batch.isEmpty());
    EXPECT_EQ(t.hasImage(), !c.image.isEmpty());
  }
}

TEST_F(TesterTest, TestServers) {
  CTester t;
  t.SetServerString(QStringLiteral("localhost:8080"));
  EXPECT_EQ(t.TestServersCount(), 0);
  EXPECT_EQ(t.TestServers(0), QStringLiteral("http://localhost:8080/my/client"));
  t.SetServer(3, 5);
  // With servers 3 to 5 the count is 2, which is the last valid index: index 0 is server 3, index
  // 2 holds server 5, and index 3 gives an empty string.
  EXPECT_EQ(t.TestServersCount(), 2);
  EXPECT_EQ(t.TestServers(0), QStringLiteral("http://") + CTester::testServerHostPattern().arg(3) +
                                  QStringLiteral("/my/client"));
  EXPECT_TRUE(t.TestServers(2).contains(QLatin1Char('5')));
  EXPECT_TRUE(t.TestServers(3).isEmpty());
}

TEST_F(TesterTest, EventsAndTheLogsErrors) {
  CTester normal;  // on the normal sink the test root installed
  QSignalSpy debug(&normal, &CTester::SyncDebugError);
  kyErr(QStringLiteral("boom"));
  kyLog(QStringLiteral("not an error"));
  // One signal for two log calls shows that kyLog raises none. The assertion also guards the
  // indexing below.
  ASSERT_EQ(debug.size(), 1);
  EXPECT_EQ(debug[0][0].toString(), QStringLiteral("boom"));

  setDebugSink(std::make_unique<CUtlDebugOn>());
  // Made after the sink was replaced, so this tester is checked against the new sink.
  CTester testMode;
  QSignalSpy debug2(&testMode, &CTester::SyncDebugError);
  kyErr(QStringLiteral("in test mode"));
  ASSERT_EQ(debug2.size(), 1);
  EXPECT_EQ(debug2[0][0].toString(), QStringLiteral("in test mode"));

  QSignalSpy ok(&testMode, &CTester::SyncSucceded), err(&testMode, &CTester::SyncError),
      begin(&testMode, &CTester::SyncBegin);
  testMode.RaiseSucces(QStringLiteral("s1"));
  testMode.RaiseError(QStringLiteral("s2"), QStringLiteral("bad"));
  testMode.RaiseBegin(QStringLiteral("s3"), QStringLiteral("go"));
  ASSERT_EQ(ok.size(), 1);
  ASSERT_EQ(err.size(), 1);
  ASSERT_EQ(begin.size(), 1);
  EXPECT_EQ(err[0][1].toString(), QStringLiteral("bad"));
  EXPECT_EQ(begin[0][0].toString(), QStringLiteral("s3"));
}
