// Real processes on one root folder: the single-instance rule, the end of a
// program through QuitProgram, and configuration writes cut short by a kill.
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "app/CUtlIniFile.h"
#include "TestPaths.h"

namespace {

// This is the limit for one blocking wait, not a pause: a wait returns as soon as its event comes,
// so a passing run does not spend the 30 seconds.
constexpr int kWaitMs = 30000;

// The child inherits this process's environment plus KYPRO_ROOT, so two children given the same
// root compete for it. The caller owns the QProcess, whose destructor kills a child still running;
// a test that returns early through ASSERT therefore leaves no holder behind.
std::unique_ptr<QProcess> startChild(const QString& root, const QStringList& args) {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KYPRO_ROOT"), root);
  p->setProcessEnvironment(env);
  p->start(ky::test::binaryPath(APP_TEST_CHILD), args);
  // EXPECT is needed here because ASSERT returns without a value, which does not compile in a
  // function that returns one.
  EXPECT_TRUE(p->waitForStarted(kWaitMs)) << p->errorString().toStdString();
  return p;
}

// Waits for the child's "READY" line; false when it ended or timed out first.
bool waitReady(QProcess& p) {
  // Output is collected over several reads, since the marker can arrive split between two of them.
  QByteArray out;
  while (!out.contains("READY\n")) {
    if (p.state() == QProcess::NotRunning) return false;
    // A failed wait counts as the end only when nothing is buffered; bytes that arrived earlier
    // are still read and searched.
    if (!p.waitForReadyRead(kWaitMs) && p.bytesAvailable() == 0) return false;
    out += p.readAllStandardOutput();
  }
  return true;
}

struct Ended {
  int exitCode = -1;
  QString err;
};

Ended finish(QProcess& p) {
  EXPECT_TRUE(p.waitForFinished(kWaitMs));
  // An exit code has meaning only after a normal exit, so a crash or a kill is given as -1.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(SingleInstance, SecondStartOnTheSameRootIsRefusedUntilTheFirstEnds) {
  QTemporaryDir root;
  QTemporaryDir otherRoot;
  ASSERT_TRUE(root.isValid() && otherRoot.isValid());

  auto first = startChild(root.path(), {QStringLiteral("hold")});
  // The first child must hold the root before the second starts; without this wait the two would
  // race and either could be refused.
  ASSERT_TRUE(waitReady(*first)) << first->readAllStandardError().toStdString();

  auto second = startChild(root.path(), {QStringLiteral("hold")});
  const Ended refused = finish(*second);
  EXPECT_NE(refused.exitCode, 0);
  // A crash would also pass the check for a non-zero code, so the message is what proves a
  // refusal.
  EXPECT_TRUE(refused.err.contains(QStringLiteral("Already running"))) << refused.err.toStdString();

  // Another root is another instance's business.
  auto elsewhere = startChild(otherRoot.path(), {QStringLiteral("hold")});
  EXPECT_TRUE(waitReady(*elsewhere)) << elsewhere->readAllStandardError().toStdString();
  // Closing its standard input is how the test ends a "hold" child, which then has to exit with 0.
  elsewhere->closeWriteChannel();
  EXPECT_EQ(finish(*elsewhere).exitCode, 0);

  first->closeWriteChannel();
  EXPECT_EQ(finish(*first).exitCode, 0);

  auto third = startChild(root.path(), {QStringLiteral("hold")});
  EXPECT_TRUE(waitReady(*third)) << third->readAllStandardError().toStdString();
  third->closeWriteChannel();
  EXPECT_EQ(finish(*third).exitCode, 0);
}

TEST(SingleInstance, AKilledHolderLeavesTheRootFree) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  auto first = startChild(root.path(), {QStringLiteral("hold")});
  ASSERT_TRUE(waitReady(*first));
  // The kill gives the child no chance to clean up, so the root must become free without any help
  // from the holder.
  first->kill();
  first->waitForFinished(kWaitMs);

  auto next = startChild(root.path(), {QStringLiteral("hold")});
  EXPECT_TRUE(waitReady(*next)) << next->readAllStandardError().toStdString();
  next->closeWriteChannel();
  EXPECT_EQ(finish(*next).exitCode, 0);
}

TEST(QuitProgram, EndsTheProcessWithTheMessageLogged) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  auto p = startChild(root.path(), {QStringLiteral("quit"), QStringLiteral("Please reinstall the application !")});
  const Ended e = finish(*p);
  EXPECT_EQ(e.exitCode, 1);
  EXPECT_TRUE(e.err.contains(QStringLiteral("Please reinstall the application !"))) << e.err.toStdString();
  QFile log(root.filePath(QStringLiteral("JdPro.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("ERR Please reinstall the application !"));
}

TEST(ConfigurationWrite, AKillMidWriteLeavesTheOldOrTheNewFile) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString path = root.filePath(QStringLiteral("JdPro.ini"));
  const QByteArray head = "; kept by hand\r\n[general]\r\nserverURL=http://127.0.0.1:9/my/client\r\npayload=";
  const QByteArray tail = "\r\n\r\n[Debug]\r\nHooks=1\r\n";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head + "initial" + tail);
  }
  // A value cut short cannot match: "12:" followed by 700 x's lacks both the full 1500 and the
  // ":end".
  const QRegularExpression whole(QStringLiteral("^(initial|[0-9]+:x{1500}:end)$"));

  int sawNewValue = 0;
  for (int round = 0; round < 25; ++round) {
    auto writer = startChild(root.path(), {QStringLiteral("writeloop"), path});
    ASSERT_TRUE(waitReady(*writer)) << writer->readAllStandardError().toStdString();
    // The upper bound is exclusive, so the kill comes 1 to 39 ms after READY and hits the write
    // loop at varying points.
    QThread::msleep(QRandomGenerator::global()->bounded(1, 40));
    writer->kill();
    writer->waitForFinished(kWaitMs);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "round " << round;
    const QByteArray data = f.readAll();
    ASSERT_TRUE(data.startsWith(head) && data.endsWith(tail)) << "round " << round << ": " << data.left(200).toStdString();
    // What lies between head and tail is the payload; for the untouched file that is the 7 bytes
    // of "initial".
    const QString value = QString::fromLatin1(data.mid(head.size(), data.size() - head.size() - tail.size()));
    ASSERT_TRUE(whole.match(value).hasMatch()) << "round " << round << ": " << value.left(80).toStdString();
    EXPECT_EQ(ky::CUtlIniFile(path).readString(QStringLiteral("GENERAL"), QStringLiteral("Payload"), {}), value);
    if (value != QLatin1String("initial")) ++sawNewValue;
  }
  // The file is not reset between rounds. If it still held "initial" after all 25, no write would
  // have been put to the test.
  EXPECT_GT(sawNewValue, 0);
}

}  // namespace
