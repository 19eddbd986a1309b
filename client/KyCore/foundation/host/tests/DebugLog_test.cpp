/*
 * Checks the debug log: the layout of a line, which messages each of the two sinks writes to
 * JdPro.log, and what happens when that file cannot be written. Where a sink is installed,
 * setDebugSink takes it over, kyLog, kyErr and kyNote feed it, and the file is read back through
 * the TestRoot, which is made first because the log lands in its folder. The errWritten signal is
 * watched beside the file, since errors are announced as well as written.
 */
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "TestRoot.h"
#include "foundation/host/CUtlDebugOff.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"

using namespace ky;

namespace {

// Appends to a list the test owns, because the view itself is handed away as a unique_ptr.
class RecordingView : public IDebugView {
 public:
  explicit RecordingView(QStringList* sink) : m_sink(sink) {}
  void AddText(const QString& text) override { m_sink->append(text); }

 private:
  QStringList* m_sink;
};

// Captures date, time, level and text in that order. The blank after the level is required even
// when the text is empty.
const QRegularExpression kLine(QStringLiteral(R"(^(\d{6}) (\d{2}:\d{2}:\d{2}) (LOG|ERR) (.*)$)"));

}  // namespace

TEST(DebugLog, FormatMsgHasDateTimeLevelAndText) {
  struct Case {
    const char* level;
    QString msg;
  } cases[] = {{"ERR", QStringLiteral("disk full")}, {"LOG", QStringLiteral("")}, {"LOG", QStringLiteral("a b  c")}};
  for (const auto& c : cases) {
    const QDateTime before = QDateTime::currentDateTime();
    const QString line = CUtlDebugOff::formatMsg(QString::fromLatin1(c.level), c.msg);
    auto m = kLine.match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    EXPECT_EQ(m.captured(3), QString::fromLatin1(c.level));
    EXPECT_EQ(m.captured(4), c.msg);
    // The stamp has a two-digit year, so the century goes in front: "240131" and "09:05:00" become
    // "2024013109:05:00".
    const QDateTime stamped =
        QDateTime::fromString(QStringLiteral("20") + m.captured(1) + m.captured(2), QStringLiteral("yyyyMMddHH:mm:ss"));
    EXPECT_LE(qAbs(stamped.secsTo(before)), 2);
  }
}

TEST(DebugLog, NormalModeWritesErrorsOnly) {
  test::TestRoot root;
  auto off = std::make_unique<CUtlDebugOff>();
  // Connected before the move: afterwards `off` is null, while the sink object stays where it is
  // and the spy still hears it.
  QSignalSpy spy(off.get(), &CUtlDebugOff::errWritten);
  setDebugSink(std::move(off));

  kyLog(QStringLiteral("not written"));
  EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("JdPro.log"))));

  kyErr(QStringLiteral("first \u00e9rror"));
  kyErr(QStringLiteral("second"));
  const QStringList lines = root.logLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" ERR first \u00e9rror")));
  EXPECT_TRUE(kLine.match(lines[1]).hasMatch());
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("first \u00e9rror"));

  // The file is single-byte: the accented letter is one byte.
  QFile f(root.filePath(QStringLiteral("JdPro.log")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // In UTF-8 the letter would be the two bytes C3 A9 and this would fail.
  EXPECT_TRUE(f.readAll().contains("first \xe9rror\r\n"));
}

// A note (something done to the seller's files unasked) stays in normal use too, as a
// LOG line that counts as no error.
TEST(DebugLog, NormalModeKeepsNotesAsLogLines) {
  test::TestRoot root;
  auto off = std::make_unique<CUtlDebugOff>();
  QSignalSpy spy(off.get(), &CUtlDebugOff::errWritten);
  setDebugSink(std::move(off));
  kyLog(QStringLiteral("not written"));
  kyNote(QStringLiteral("picture moved to the trash"));
  const QStringList lines = root.logLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(kLine.match(lines[0]).hasMatch());
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" LOG picture moved to the trash"))) << lines[0].toStdString();
  EXPECT_EQ(spy.count(), 0);
  setDebugSink(nullptr);
}

TEST(DebugLog, TestModeWritesEverythingAndShowsIt) {
  test::TestRoot root;
  QStringList shown;
  setDebugViewFactory([&shown] { return std::make_unique<RecordingView>(&shown); });
  auto on = std::make_unique<CUtlDebugOn>();
  QSignalSpy spy(on.get(), &CUtlDebugOn::errWritten);
  setDebugSink(std::move(on));

  kyLog(QStringLiteral("hello"));
  kyErr(QStringLiteral("bad"));
  const QStringList lines = root.logLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" LOG hello")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" ERR bad")));
  EXPECT_EQ(shown, (QStringList{QStringLiteral("hello"), QStringLiteral("ERR: bad")}));
  EXPECT_EQ(spy.count(), 1);
  // The sink and the factory both lead to the local list `shown`, so both are taken out before it
  // goes.
  setDebugSink(nullptr);
  setDebugViewFactory(nullptr);
}

TEST(DebugLog, SwitchingModesKeepsEveryLineAndCountsInstances) {
  test::TestRoot root;
  // Counted against a starting value, so instances alive before the test do not matter.
  const qint64 onBefore = getNoOfAliveInstances(QStringLiteral("CUtlDebugOn"));
  for (int i = 0; i < 2; ++i) {
    setDebugSink(std::make_unique<CUtlDebugOn>());
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUtlDebugOn")), onBefore + 1);
    kyLog(QStringLiteral("on %1").arg(i));
    setDebugSink(std::make_unique<CUtlDebugOff>());
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUtlDebugOn")), onBefore);
    kyErr(QStringLiteral("off %1").arg(i));
  }
  // Two rounds of one kyLog under the test sink and one kyErr under the normal sink make four
  // lines.
  EXPECT_EQ(root.logLines().size(), 4);
}

TEST(DebugLog, UnwritableLogNeverFailsTheCaller) {
  test::TestRoot root;
  // A folder where the log file should be: every write fails.
  ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("JdPro.log")));
  EXPECT_FALSE(CUtlDebugOff::recordMsg(QStringLiteral("x")));
  // The entry is lost, but the sink still tells its listeners and returns normally.
  CUtlDebugOff sink;
  QSignalSpy spy(&sink, &CUtlDebugOff::errWritten);
  sink.err(QStringLiteral("still fine"));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("still fine"));
  // The failed writes must not have removed or replaced the folder.
  EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("JdPro.log"))).isDir());
}
