/*
 * Checks start-up against throwaway root folders: emptying the temp folder, seeding the shipped
 * catalogues and, by running the JdPro binary as a child process, how a run ends when start-up
 * cannot go on. The first tests call ProgramStart directly and look at the files on disk
 * afterwards. The process tests must prepare the root before the child starts, since it is told of
 * the folder through its environment; they then judge it by exit code, standard error and the
 * files left behind. Each test works in its own QTemporaryDir.
 */
#include "shell/ProgramStart.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/AppLocks.h"
#include "TestPaths.h"

using namespace ky;

namespace {

// ASSERT_TRUE leaves only this helper when it fails: the test is marked as failed, but the caller
// still goes on.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("kept");
}

TEST(TempFolder, IsEmptiedOnlyWhenItIsTheRootsOwnTempFolder) {
  struct Case {
    const char* name;
    // How the path handed in is made from the root and an outside folder.
    std::function<QString(const QString& root, const QString& outside)> make;
    // Both the return value expected of CleanTempFolder and whether leftover.tmp has to be gone.
    bool emptied;
  };
  const Case cases[] = {
      {"the root's temp folder", [](const QString& root, const QString&) { return root + "/temp"; }, true},
      {"the same through a dot-dot path",
       [](const QString& root, const QString&) { return root + "/data/../temp"; }, true},
      {"a link named temp to a folder outside",
       [](const QString& root, const QString& outside) {
         // The second argument is the link's own path, so root/temp now leads outside, and
         // emptying through it would delete seller-notes.txt.
         QFile::link(outside, root + "/temp");
         return root + "/temp";
       },
       false},
      {"a folder of another name", [](const QString&, const QString& outside) { return outside; }, false},
      {"a temp folder elsewhere",
       [](const QString&, const QString& outside) {
         QDir().mkpath(outside + "/temp");
         touch(outside + "/temp/f.txt");
         return outside + "/temp";
       },
       false},
      {"the root's temp folder through a linked root",
       [](const QString& root, const QString& outside) {
         // outside/rootlink/temp resolves to root/temp, so comparing the two paths as plain
         // strings would wrongly refuse it.
         QFile::link(root, outside + "/rootlink");
         return outside + "/rootlink/temp";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString root = dir.path() + "/root", outside = dir.path() + "/outside";
    QDir().mkpath(root + "/data");
    QDir().mkpath(outside);
    touch(outside + "/seller-notes.txt");
    // This runs before root/temp is made, because the link case needs that name to be free.
    const QString path = c.make(root, outside);
    if (!QFileInfo(root + "/temp").exists()) {
      QDir().mkpath(root + "/temp");
    }
    // Through the link the file would land in the outside folder, so that case gets none.
    if (!QFileInfo(root + "/temp").isSymLink()) touch(root + "/temp/leftover.tmp");
    EXPECT_EQ(ProgramStart::CleanTempFolder(root, path), c.emptied);
    // The leftover survives only a refusal on a real temp folder; in the link case it was never
    // written, so it must be missing although emptied is false.
    EXPECT_EQ(QFile::exists(root + "/temp/leftover.tmp"), !c.emptied && !QFileInfo(root + "/temp").isSymLink());
    EXPECT_TRUE(QFile::exists(outside + "/seller-notes.txt"));  // nothing outside the root goes
    if (QFile::exists(outside + "/temp")) {
      EXPECT_TRUE(QFile::exists(outside + "/temp/f.txt"));
    }
  }
}

TEST(RootFolder, ANewRootGetsTheShippedCataloguesAndAnOldOneKeepsItsFiles) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/root";
  ASSERT_TRUE(ProgramStart::SeedRootFolder(root));
  for (const char* file : {"/sites/sites5.xml", "/sites/ebay.xml", "/sites/ky.xml", "/partners/partners.xml",
                           "/counters/counters.xml"}) {
    QFile f(root + QLatin1String(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    EXPECT_TRUE(f.readAll().startsWith("<?xml")) << file;
    EXPECT_TRUE(f.permissions() & QFileDevice::WriteOwner) << file;  // the service may replace it
  }
  // What the service sent stays as it is; a missing file is filled in.
  QFile downloaded(root + "/sites/sites5.xml");
  // WriteOnly truncates, so none of the shipped text is left and a second seeding that overwrote
  // the file would show.
  ASSERT_TRUE(downloaded.open(QIODevice::WriteOnly));
  downloaded.write("<sites><site file=\"ebay.xml\"/></sites>");
  // Closing flushes the text to disk before the second seeding and lets the same object be opened
  // again for reading.
  downloaded.close();
  ASSERT_TRUE(QFile::remove(root + "/partners/partners.xml"));
  ASSERT_TRUE(ProgramStart::SeedRootFolder(root));
  ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
  EXPECT_EQ(downloaded.readAll(), QByteArray("<sites><site file=\"ebay.xml\"/></sites>"));
  EXPECT_TRUE(QFile::exists(root + "/partners/partners.xml"));
}

// Starts from the system environment so the child keeps its search paths, then overrides four
// values. The offscreen platform needs no display, and leak detection is off because a leak report
// would make the exit code non-zero by itself, which is what the tests check.
QProcessEnvironment programEnvironment(const QString& root, const QString& data) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KYPRO_ROOT"), root);
  env.insert(QStringLiteral("XDG_DATA_HOME"), data);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  return env;
}

TEST(Program, ASecondProgramOnTheSameRootReportsAlreadyRunningAndFails) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/root";
  QDir().mkpath(root);
  // This test process plays the first program: it holds the root.
  ASSERT_EQ(AppLocks::lockRoot(root), AppLocks::RootLock::Taken);
  QProcess second;
  second.setProcessEnvironment(programEnvironment(root, dir.path() + "/data"));
  second.start(ky::test::binaryPath("/client/KyPro/JdPro"), {});
  ASSERT_TRUE(second.waitForFinished(60000));
  // A crash can give a non-zero code too, so the normal exit is checked separately.
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(second.exitCode(), 0);
  EXPECT_TRUE(second.readAllStandardError().contains("Already running"));
  EXPECT_FALSE(QFile::exists(root + "/temp"));  // it stopped before touching the root
}

TEST(Program, AFatalErrorOfTheCoreIsReportedAndEndsTheProgramWithItsFilesWhole) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/root";
  QDir().mkpath(root + "/sites");
  QFile index(root + "/sites/sites5.xml");
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  // The text breaks off inside a tag, so it is not well-formed XML.
  index.write("<sites><site file=");  // a damaged download
  index.close();
  QFile ini(root + "/JdPro.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // One value from each of two sections is looked for after the run, so a save that kept only part
  // of the file would be noticed.
  ini.write("[Window State]\nfrmMainMDI_WindowState=0\n[Debug]\nHooks=True\n");
  ini.close();
  QProcess program;
  program.setProcessEnvironment(programEnvironment(root, dir.path() + "/data"));
  program.start(ky::test::binaryPath("/client/KyPro/JdPro"), {});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_NE(program.exitCode(), 0);
  EXPECT_TRUE(program.readAllStandardError().contains("Error reading file"));
  // The configuration is still whole and no half-written file lies about.
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray text = ini.readAll();
  EXPECT_TRUE(text.contains("frmMainMDI_WindowState=0")) << text.toStdString();
  EXPECT_TRUE(text.contains("Hooks=True")) << text.toStdString();
  // Without QDir::Hidden, leftovers whose names start with a dot would be passed over.
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    const QString name = QFileInfo(f).fileName();
    // The prefix ends in a dot, so JdPro.ini itself passes while a name such as JdPro.ini.1 fails.
    EXPECT_FALSE(name.contains(QStringLiteral(".tmp")) || name.contains(QStringLiteral(".new")) ||
                 name.startsWith(QStringLiteral("JdPro.ini.")))
        << f.toStdString();
  }
}

}  // namespace
