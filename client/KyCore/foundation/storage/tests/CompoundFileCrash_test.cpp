// A process killed at any moment of its commits leaves a file that opens with the state of
// its last finished commit.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "CfbTestFormat.h"
#include "CompoundTestContents.h"
#include "foundation/storage/CompoundFile.h"

using namespace ky;

namespace {

// Paths of streams ("f1/3.xml") and storages ("f1/") with the streams' contents.
using Model = ky::test::CompoundContents;

CompoundStorage folderOf(const CompoundFile& f, const QString& folder) {
  return folder.isEmpty() ? f.root() : f.root().openStorage(folder);
}

// One commit's worth of changes, the same for every run with the same number: a few
// item writes (small, mini-stream and large), now and then a delete, a rename or a
// folder created or removed. Applied to the model and, when given, to the file.
bool step(int i, Model& m, CompoundFile* f) {
  std::mt19937 rng(quint32(i) * 2654435761u);
  const QString folders[] = {QString(), QStringLiteral("f1"), QStringLiteral("f2")};
  const int changes = 1 + int(rng() % 3);
  for (int c = 0; c < changes; ++c) {
    const QString folder = folders[rng() % 3];
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    if (!folder.isEmpty() && !m.count(prefix)) {
      m[prefix];
      if (f && !f->root().createStorage(folder).isValid()) return false;
    }
    const QString name = QStringLiteral("%1.xml").arg(rng() % 25);
    const int op = int(rng() % 12);
    if (op < 8) {
      const qsizetype sizes[] = {10, 900, 3000, 4096, 20000};
      const QByteArray data = test::countingBytes(sizes[rng() % 5], i);
      m[prefix + name] = data;
      if (f && !folderOf(*f, folder).createStream(name, true).write(0, data)) return false;
    } else if (op < 10 && m.count(prefix + name)) {
      m.erase(prefix + name);
      if (f && !folderOf(*f, folder).destroyElement(name)) return false;
    } else if (op < 11 && m.count(prefix + name)) {
      const QString to = QStringLiteral("r%1_%2.xml").arg(i).arg(c);
      m[prefix + to] = m[prefix + name];
      m.erase(prefix + name);
      if (f && !folderOf(*f, folder).renameElement(name, to)) return false;
    } else if (!folder.isEmpty()) {
      for (auto it = m.begin(); it != m.end();) it = it->first.startsWith(prefix) ? m.erase(it) : std::next(it);
      if (f && !f->root().destroyElement(folder)) return false;
    }
  }
  return !f || f->commit();
}

Model modelAfter(int last) {
  Model m;
  for (int i = 0; i <= last; ++i) step(i, m, nullptr);
  return m;
}

// The child: continues the numbered commits from `first` on the file and reports each
// finished commit's number through the pipe, until it is killed.
[[noreturn]] void runChild(const QString& path, int first, int fd) {
  CompoundFile f;
  const bool ok = first == 0 ? f.create(path) : f.open(path);
  if (!ok) _exit(3);
  Model m = modelAfter(first - 1);
  for (int i = first; i < first + 100000; ++i) {
    if (!step(i, m, &f)) {
      fprintf(stderr, "commit %d failed: %s\n", i, qPrintable(f.errorText()));
      _exit(4);
    }
    if (::write(fd, &i, sizeof i) != sizeof i) _exit(5);
  }
  _exit(0);
}

}  // namespace

TEST(CompoundFileCrash, KilledWriterLeavesTheLastFinishedCommit) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("crash.cfs"));
  std::mt19937 rng(7);
  int next = 0;  // number of the first commit the next child makes
  int kills = 0;
  for (int round = 0; round < 40; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      runChild(path, next, fds[1]);
    }
    ::close(fds[1]);
    // Kill at a different moment each round. The child first finishes a few commits, so
    // that the rounds make progress however slowly a loaded machine runs them; then it
    // runs on for anything from a fraction of a commit to several commits.
    int reported = next - 1;
    int n;
    const int finished = int(rng() % 4);
    for (int w = 0; w < finished && ::read(fds[0], &n, sizeof n) == sizeof n; ++w) reported = n;
    ::usleep(useconds_t(200 + rng() % 60000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++kills;
    ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "child failed with " << WEXITSTATUS(status);
    while (::read(fds[0], &n, sizeof n) == sizeof n) reported = n;
    ::close(fds[0]);

    if (next == 0 && reported < 0 && !QFileInfo::exists(path)) continue;  // killed before the file existed
    CompoundFile f;
    ASSERT_TRUE(f.open(path)) << "round " << round << ": " << f.errorText().toStdString();
    const Model onDisk = test::compoundContents(f);
    // The commit after the last reported one may have finished before the report.
    if (onDisk == modelAfter(reported)) {
      next = reported + 1;
    } else {
      ASSERT_TRUE(onDisk == modelAfter(reported + 1)) << "round " << round << ": the file holds neither commit "
                                                      << reported << " nor " << reported + 1;
      next = reported + 2;
    }
    ASSERT_EQ(test::inspectCfb([&] {
                QFile in(path);
                return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
              }())
                  .problem,
              QString());
  }
  EXPECT_GT(kills, 30);
  EXPECT_GT(next, 10);  // the children made progress across the rounds
}
