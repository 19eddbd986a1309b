/*
 * Runs the application object through start-up, use and clean-up against a test root folder. A
 * test usually writes JdPro.ini first, calls init, and then checks accessors, log lines, files or
 * emitted signals. Fake members come in through AppMembers factories, and questions to the user
 * end up in a string list instead of a dialog. The application object, the factories, the question
 * handler and the KYPRO_ROOT variable belong to the whole process, so the fixture resets them
 * around each test. Settings have to be in the file before init.
 */
#include "app/CKyApp.h"
#include "foundation/storage/StorageScrambleKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "TestRoot.h"
#include "app/AppLocks.h"
#include "app/AppMembers.h"
#include "app/AppQuestions.h"
#include "app/ClipboardFormats.h"
#include "app/IAppPictureList.h"
#include "app/KyGlobals.h"
#include "foundation/storage/CSplitWriter.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppConfig.h"
#include "foundation/items/IItemIterator.h"
#include "foundation/base/InstanceRegistry.h"
#include "TestPaths.h"

using namespace ky;

namespace {

// A member object for the registry tests: it records its clean-up in a shared list.
class Recorder : public KyObject {
 public:
  // The log is shared, not owned, because the entries are read after the recorder itself may be
  // gone.
  Recorder(QString name, std::shared_ptr<QStringList> log) : m_name(std::move(name)), m_log(std::move(log)) {}
  QString typeName() const override { return QStringLiteral("Recorder"); }
  // Only an explicit clean-up leaves an entry. A recorder that is merely destroyed stays silent,
  // which lets a test tell the two apart.
  void ObjectCleanup() override { *m_log << m_name; }

 private:
  QString m_name;
  std::shared_ptr<QStringList> m_log;
};

// Fake picture library that notes which kind of init was called and with which folders. Setting
// initResult to false makes the full init fail.
class PictureList : public KyObject, public IAppPictureList {
 public:
  QString typeName() const override { return QStringLiteral("PictureList"); }
  bool init(const QString& dir, const QString& thumbDir) override {
    calls << QStringLiteral("init ") + dir + QLatin1Char(' ') + thumbDir;
    // The flag has to be read from inside the call, because it is false again once
    // ExecuteInitImgList has returned.
    executingSeen = KyGlobals::KyApp().ExecutingInitImgList();
    return initResult;
  }
  void lightinit(const QString& dir, const QString& thumbDir) override {
    calls << QStringLiteral("lightinit ") + dir + QLatin1Char(' ') + thumbDir;
  }
  // One fixed name is enough to show that the caller's dictionary reached this object.
  void GetDeletes(Dictionary& d) override { d.setItem(QStringLiteral("gone.jpg"), true); }

  QStringList calls;
  bool executingSeen = false;
  bool initResult = true;
};

// Gives each test an empty question list and an application object that no earlier test has
// touched.
class App : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value inherited from the shell would replace the folder that the tests pass to init.
    qunsetenv("KYPRO_ROOT");
    questions = std::make_shared<QStringList>();
    // The handler holds its own reference to the list and answers Ok at once, so no test waits for
    // a user.
    AppQuestions::setHandler([q = questions](const QString& title, const QString& text, IAppHost::Buttons,
                                             IAppHost::Icon) {
      *q << title + QStringLiteral(": ") + text;
      return IAppHost::Answer::Ok;
    });
  }
  void TearDown() override {
    KyGlobals::KyAppCleanup();
    // Several factories capture locals of the test body by reference, and those are gone by now.
    // An empty factory in every slot keeps the next test from calling them.
    for (int i = 0; i < static_cast<int>(AppMember::Count); ++i) AppMembers::setFactory(static_cast<AppMember>(i), {});
    AppQuestions::setHandler({});
    qunsetenv("KYPRO_ROOT");
  }
  // Opening with WriteOnly truncates, so a second call replaces the whole file. The text matters
  // only to an init that comes later.
  void writeIni(const QByteArray& text) {
    QFile f(root.filePath(QStringLiteral("JdPro.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // The folder goes in as a named variable because init can write another path back into it.
  bool initApp(bool buildSync = false) {
    QString dir = root.path();
    return app().init(dir, QStringLiteral("JdPro"), QStringLiteral("100"), buildSync);
  }
  static CKyApp& app() { return KyGlobals::KyApp(); }

  test::TestRoot root;
  std::shared_ptr<QStringList> questions;
};

TEST_F(App, InitOnAFreshRoot) {
  writeIni("[general]\r\ntestmode=True\r\n");  // test mode: informational lines reach the log file
  QString dir = root.path();
  ASSERT_TRUE(app().init(dir, QStringLiteral("JdPro"), QStringLiteral("100"), false));
  // Without the environment variable init leaves the caller's folder as it was.
  EXPECT_EQ(dir, root.path());
  EXPECT_EQ(app().RootDir(), root.path());
  EXPECT_EQ(app().AppVersion(), QStringLiteral("100"));
  EXPECT_EQ(app().cfg()->IniFileName(), root.filePath(QStringLiteral("JdPro.ini")));
  // Both sides are compared as IAppHost pointers, since the address of a base part can differ from
  // that of the whole object.
  EXPECT_EQ(&appHost(), static_cast<IAppHost*>(&app()));
  EXPECT_TRUE(app().DebugMode());
  EXPECT_NE(dynamic_cast<CUtlDebugOn*>(debugSink()), nullptr);
  EXPECT_EQ(app().DefaultLaunch(), QStringLiteral("now"));
  // Start-up is complete when init returns, unless the pictures are postponed as in a later test.
  EXPECT_FALSE(app().isInitializing());
  ASSERT_TRUE(app().TemplatesConsts());
  EXPECT_EQ(app().TemplatesConsts()->Count(), 0);
  EXPECT_EQ(app().fixedPriceForbided(), (QStringList{"ebay_st_duration", "ebay_st_featured", "private"}));
  EXPECT_EQ(app().ebayStoreForbided().size(), 9);
  EXPECT_EQ(app().ebayAuctionForbided(), (QStringList{"ebay_st_duration", "ebay_st_featured"}));
  EXPECT_TRUE(QFile::exists(AppLocks::rootLockPath(root.path())));
  EXPECT_TRUE(questions->isEmpty());

  const QStringList lines = root.logLines();
  auto logged = [&](const QString& text) {
    // Only the end of a line is compared, so whatever stands before LOG has no influence.
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(QStringLiteral(" LOG ") + text); });
  };
  EXPECT_TRUE(logged(QStringLiteral("version='100'")));
  EXPECT_TRUE(logged(QStringLiteral("Using root directory of '") + root.path() + QLatin1Char('\'')));
  EXPECT_TRUE(logged(QStringLiteral("Test mode = True")));
}

TEST_F(App, ClipboardFormatsAreRegisteredOnceAsMimeTypes) {
  ASSERT_TRUE(initApp());
  // The order must match clipboardFormatNames(), because ids[i] is checked against names[i] below.
  const qint16 ids[] = {app().idOleFormatText(),       app().idOleFormatInvItem(),       app().idOleFormatInvItemProxy(),
                        app().idOleFormatBatch(),      app().idOleFormatBatchItem(),     app().idOleFormatBatchItemProxy(),
                        app().idOleFormatImg(),        app().idOleFormatImgFromList(),   app().idOleFormatGlintFromList(),
                        app().idOleFormatImgToTrash(), app().idOleFormatProfileItem()};
  const QStringList& names = CKyApp::clipboardFormatNames();
  ASSERT_EQ(names.size(), 11);
  QSet<qint16> seen;
  for (int i = 0; i < 11; ++i) {
    EXPECT_NE(ids[i], 0) << names[i].toStdString();
    seen.insert(ids[i]);
    EXPECT_EQ(ClipboardFormats::mimeType(ids[i]), QStringLiteral("application/x-") + names[i]);
    EXPECT_EQ(ClipboardFormats::idForMimeType(QStringLiteral("application/x-") + names[i]), ids[i]);
    EXPECT_EQ(ClipboardFormats::Register(names[i]), ids[i]) << "a name registers once";
  }
  // Eleven different values in the set prove that no two formats share an id.
  EXPECT_EQ(seen.size(), 11);
  // An id that no format received gives an empty type.
  EXPECT_EQ(ClipboardFormats::mimeType(1), QString());
}

TEST_F(App, RootFromTheEnvironmentVariable) {
  QTemporaryDir other;
  ASSERT_TRUE(other.isValid());
  // The variable wins over the argument: init is given root.path(), uses the other folder and
  // reports it back through dir.
  qputenv("KYPRO_ROOT", other.path().toLocal8Bit());
  QString dir = root.path();
  ASSERT_TRUE(app().init(dir, QStringLiteral("JdPro"), QStringLiteral("100"), false));
  EXPECT_EQ(dir, other.path());
  EXPECT_EQ(app().RootDir(), other.path());
  EXPECT_EQ(app().cfg()->IniFileName(), other.path() + QStringLiteral("/JdPro.ini"));
}

TEST_F(App, WithoutRootTheLibraryFolderIsTheRoot) {
  const QString libraryDir = ky::test::binaryPath("/client/KyCore");
  // There is no init here, so RootDir has to find a folder by itself. Canonical paths make two
  // spellings of the same folder, for instance through a link, compare equal.
  EXPECT_EQ(QFileInfo(app().RootDir()).canonicalFilePath(), QFileInfo(libraryDir).canonicalFilePath());
}

TEST_F(App, TheFoundationReadsTheConfigurationThroughTheApplication) {
  writeIni("[general]\r\ntimeDiff=-25\r\nautoUpBuildNum=120\r\n");
  // Remembered so that the last line can check that the clean-up puts the earlier configuration
  // back.
  IAppConfig* before = &appConfig();
  ASSERT_TRUE(initApp());
  bool ok = false;
  EXPECT_EQ(appConfig().TimeDiff(&ok), -25);
  EXPECT_TRUE(ok);
  EXPECT_EQ(appConfig().AutoUpBuildNum(), QStringLiteral("120"));
  // A value set through the interface must be visible in the application's own configuration,
  // where a boolean is kept as the text True.
  appConfig().setAutoUpNeedToUpdate(true);
  EXPECT_EQ(app().cfg()->CfgValue("general", "autoUpNeedToUpdate"), QStringLiteral("True"));
  // Text that is no number must turn ok to false, so a caller can tell it from a real difference
  // of zero.
  app().cfg()->setCfgValue("general", "timeDiff", "soon");
  appConfig().TimeDiff(&ok);
  EXPECT_FALSE(ok);
  KyGlobals::KyAppCleanup();
  EXPECT_EQ(&appConfig(), before);
}

TEST_F(App, FakeVersionReplacesTheBuildNumber) {
  writeIni("[general]\r\nfakeVersion=9999\r\n");
  ASSERT_TRUE(initApp());
  // The ini value takes precedence over the 100 that initApp passes.
  EXPECT_EQ(app().AppVersion(), QStringLiteral("9999"));
}

TEST_F(App, TheStorageKeyOfTheConfigurationScramblesTheDataFiles) {
  writeIni("[general]\r\nstorageKey=AbcdefGhijkl\r\n");
  ASSERT_TRUE(initApp());
  EXPECT_EQ(StorageScrambleKey::value(), QByteArray("AbcdefGhijkl"));
  // The key never reaches the log.
  for (const QString& line : root.logLines()) EXPECT_FALSE(line.contains(QStringLiteral("AbcdefGhijkl"))) << line.toStdString();
  // The key is static and not part of the application object, so the first one is replaced before
  // the second start.
  StorageScrambleKey::setValue(QByteArray());

  // The configuration was read by the old object. Only a new one, made after this clean-up, picks
  // up the rewritten file.
  KyGlobals::KyAppCleanup();
  writeIni("[general]\r\nstorageKey=short\r\n");
  ASSERT_TRUE(initApp());
  // A key that is not accepted falls back to the built-in default and does not make init fail.
  EXPECT_EQ(StorageScrambleKey::value(), QByteArray(StorageScrambleKey::kDefault));
}

TEST_F(App, DebugModeIsKeptForTheNextStart) {
  ASSERT_TRUE(initApp());
  EXPECT_FALSE(app().DebugMode());
  app().setDebugMode(true);
  EXPECT_NE(dynamic_cast<CUtlDebugOn*>(debugSink()), nullptr);
  // Switching the mode changes the running sink and also the configuration, which is where the
  // next start finds it.
  EXPECT_EQ(app().cfg()->CfgValue("general", "testmode"), QStringLiteral("True"));
  app().setDebugMode(false);
  EXPECT_EQ(app().cfg()->CfgValue("general", "testmode"), QStringLiteral("False"));
}

TEST_F(App, PostponedPicturesKeepStartUpOpenAndInitLate) {
  writeIni("[general]\r\nImagesPostponed=True\r\n");
  auto list = std::make_shared<PictureList>();
  // The factory hands out one list that the test also holds, so its recorded calls can be read
  // afterwards.
  AppMembers::setFactory(AppMember::ImgList, [list](CKyApp&) { return list; });
  ASSERT_TRUE(initApp());
  // With ImagesPostponed set, init returns successfully but start-up still counts as running.
  EXPECT_TRUE(app().isInitializing());
  EXPECT_EQ(app().ImgList(), list);
  const QString folders = root.filePath("images") + QLatin1Char(' ') + root.filePath("thumbs");
  // The first request does only the light init. The full one waits for ExecuteInitImgList.
  EXPECT_EQ(list->calls, QStringList{QStringLiteral("lightinit ") + folders});
  EXPECT_EQ(app().ImgList(), list);
  app().ExecuteInitImgList();
  // The complete call list also shows that the second ImgList() did not repeat the light init.
  EXPECT_EQ(list->calls, (QStringList{QStringLiteral("lightinit ") + folders, QStringLiteral("init ") + folders}));
  EXPECT_TRUE(list->executingSeen);
  EXPECT_FALSE(app().ExecutingInitImgList());
  Dictionary deleted;
  // The kind IMAGES leads to the picture library, whose fake adds gone.jpg.
  app().GetDeletes(deleted, QStringLiteral("IMAGES"));
  EXPECT_TRUE(deleted.Exists(QStringLiteral("gone.jpg")));
}

TEST_F(App, PictureLibraryThatCannotInitReadsAsNoObject) {
  int made = 0;
  AppMembers::setFactory(AppMember::ImgList, [&made](CKyApp&) {
    ++made;
    auto l = std::make_shared<PictureList>();
    // The first list made fails its init and each later one succeeds.
    l->initResult = made > 1;
    return l;
  });
  ASSERT_TRUE(initApp());
  // The failed list is dropped, not kept: this call makes list 1 and returns null, the next makes
  // list 2 and returns it, so made ends at 2.
  EXPECT_EQ(app().ImgList(), nullptr);
  EXPECT_NE(app().ImgList(), nullptr);
  EXPECT_EQ(made, 2);
}

TEST_F(App, MembersAreMadeOnFirstUseAndReleasedInOrder) {
  auto cleaned = std::make_shared<QStringList>();
  QHash<QString, int> made;
  for (int i = 0; i < static_cast<int>(AppMember::Count); ++i) {
    const auto m = static_cast<AppMember>(i);
    // A Recorder does not implement IAppPictureList, so it cannot take the place of the picture
    // library.
    if (m == AppMember::ImgList || m == AppMember::GlintList) continue;
    AppMembers::setFactory(m, [m, cleaned, &made](CKyApp&) {
      ++made[AppMembers::name(m)];
      return std::make_shared<Recorder>(AppMembers::name(m), cleaned);
    });
  }
  // With buildSync set, the sync member is made during init. The others wait for their first use.
  ASSERT_TRUE(initApp(true));
  EXPECT_EQ(made.value("sync"), 1);
  EXPECT_EQ(made.value("SiteList"), 0) << "nothing else before first use";
  const ObjectRef sites = app().SiteList();
  EXPECT_EQ(app().SiteList(), sites);
  EXPECT_EQ(made.value("SiteList"), 1);
  // Touches the remaining members, so that the clean-up below has all of them to deal with.
  for (auto get : {&CKyApp::CounterList, &CKyApp::TemplateList, &CKyApp::EbayDomainList, &CKyApp::UsrInvList,
                   &CKyApp::UsrProfileList, &CKyApp::PartnerList, &CKyApp::UsrPartnerList, &CKyApp::UsrPrefs,
                   &CKyApp::Statistics, &CKyApp::UsrSets, &CKyApp::GblTemplateList})
    EXPECT_NE((app().*get)(), nullptr);

  app().ObjectCleanup();
  // The order is fixed and does not follow creation: SiteList was made before CounterList but is
  // cleaned fourth. UsrSets, GblTemplateList and Statistics are missing on purpose, as this step
  // leaves them alone.
  EXPECT_EQ(*cleaned, (QStringList{"sync", "CounterList", "TemplateList", "SiteList", "EbayDomainList", "UsrInvList",
                                   "UsrProfileList", "PartnerList", "UsrPartnerList", "UsrPrefs"}));
  // Emptied so that the next check sees only what the final clean-up adds.
  cleaned->clear();
  KyGlobals::KyAppCleanup();
  // What the clean-up leaves goes with the object, Statistics and RSA without clean-up.
  EXPECT_EQ(*cleaned, (QStringList{"GblTemplateList", "UsrSets"}));
}

TEST_F(App, StartUpMakesTheKeyPairWithTheConfiguredServiceKey) {
  // 400 ones in all. The ini value has a plus sign in front, which PublicKeyN() leaves out.
  const QString n = QString(399, QLatin1Char('1')).prepend(QLatin1Char('1'));
  writeIni("[general]\r\nserviceKeyN=+" + n.toLatin1() + "\r\nserviceKeyE=100000001\r\n");
  ASSERT_TRUE(initApp());
  const std::shared_ptr<CRSA> rsa = app().RSA();
  ASSERT_TRUE(rsa);
  EXPECT_EQ(app().RSA(), rsa);
  EXPECT_EQ(rsa->PublicKeyN(), n);
  EXPECT_EQ(rsa->PublicKeyE(), QStringLiteral("100000001"));
  EXPECT_FALSE(rsa->SecretKeyN().isEmpty()) << "the client keys are made at start-up";
  app().ObjectCleanup();
  // The test still holds the old pair, so its address cannot be reused and the comparison is
  // reliable.
  EXPECT_NE(app().RSA(), rsa) << "the clean-up drops the key pair";
}

TEST_F(App, InventoryThatFailsToLoadIsTriedAgain) {
  int tries = 0;
  AppMembers::setFactory(AppMember::UsrInvList, [&tries](CKyApp&) -> ObjectRef {
    // Tries 1 and 2 give nothing and try 3 gives an object, which is then kept. The reset forces
    // try 4, hence the final count of four.
    return ++tries < 3 ? nullptr : std::make_shared<Recorder>("inv", std::make_shared<QStringList>());
  });
  ASSERT_TRUE(initApp());
  EXPECT_EQ(app().UsrInvList(), nullptr);
  EXPECT_EQ(app().UsrInvList(), nullptr);
  const ObjectRef inv = app().UsrInvList();
  EXPECT_NE(inv, nullptr);
  EXPECT_EQ(app().UsrInvList(), inv);
  // The variable inv keeps the old object alive, so a new one cannot turn up at the same address.
  app().ResetUsrInvList();
  EXPECT_NE(app().UsrInvList(), inv);
  EXPECT_EQ(tries, 4);
}

// An inventory as the allocator sees it: only its split writer matters here.
class Inventory : public KyObject, public IItemIterator {
 public:
  QString typeName() const override { return QStringLiteral("Inventory"); }
  DatItemRef GetFirst(qint32) override { return nullptr; }
  DatItemRef GetNext(qint32) override { return nullptr; }
  DatItemRef GetByKey(const QString&, qint32, const QString&) override { return nullptr; }
  qint32 count() override { return 0; }
  std::shared_ptr<CSplitWriter> GetSplitWriter() override { return writer; }
  // Each inventory has its own writer, so an equal pointer shows which inventory it came from.
  std::shared_ptr<CSplitWriter> writer = std::make_shared<CSplitWriter>();
};

TEST_F(App, InventorySplitWriterOnlyOfALoadedInventory) {
  int loads = 0;
  std::shared_ptr<Inventory> inventory;
  AppMembers::setFactory(AppMember::UsrInvList, [&](CKyApp&) -> ObjectRef {
    ++loads;
    // Also stored in the test's variable, because the application hands it out only as a general
    // object.
    return inventory = std::make_shared<Inventory>();
  });
  ASSERT_TRUE(initApp());
  EXPECT_EQ(app().GetInvSplitObject(), nullptr);
  EXPECT_EQ(loads, 0) << "asking for the writer does not load the inventory";
  ASSERT_NE(app().UsrInvList(), nullptr);
  EXPECT_EQ(app().GetInvSplitObject(), inventory->writer);
  app().ResetUsrInvList();
  // After a reset the writer is gone and asking for it does not load again, which the final count
  // of one load confirms.
  EXPECT_EQ(app().GetInvSplitObject(), nullptr);
  // Something that is no item list in the inventory's place gives no writer either.
  app().setUsrInvList(std::make_shared<Recorder>("inv", std::make_shared<QStringList>()));
  EXPECT_EQ(app().GetInvSplitObject(), nullptr);
  EXPECT_EQ(loads, 1);
}

TEST_F(App, AMemberNobodyProvidesReadsAsNoObject) {
  ASSERT_TRUE(initApp());
  AppMembers::setFactory(AppMember::SiteList, {});  // the catalogues register one: take it away
  // A member without a factory gives null and leaves its name in the log, so the cause can be
  // found.
  EXPECT_EQ(app().SiteList(), nullptr);
  const QStringList lines = root.logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("SiteList"); }));
}

// Needs no init. Batch list ids start at 0 and list uids at 1, and the two counters advance
// independently. The exact values hold because the fixture removes the application object after
// each test.
TEST_F(App, Counters) {
  EXPECT_EQ(app().NextBatchListId(), 0);
  EXPECT_EQ(app().NextBatchListId(), 1);
  EXPECT_EQ(app().NextBatchListId(), 2);
  EXPECT_EQ(app().NextListUid(), 1);
  EXPECT_EQ(app().NextListUid(), 2);
  EXPECT_EQ(app().NextListUid(), 3);
}

TEST_F(App, FileLocks) {
  ASSERT_TRUE(initApp());
  const QString file = root.filePath("batch.kyb");
  // An arbitrary start value that shows whether LockFile wrote to the handle.
  qintptr first = -7, second = -7;
  ASSERT_TRUE(app().LockFile(file, first));
  EXPECT_FALSE(app().LockFile(file, second));
  EXPECT_EQ(second, -7) << "a refused lock leaves the handle alone";
  qintptr otherFile = 0;
  // Locks are per file, so holding one does not block another.
  EXPECT_TRUE(app().LockFile(root.filePath("other.kyb"), otherFile));
  EXPECT_TRUE(app().UnlockFile(first));
  EXPECT_FALSE(app().UnlockFile(first)) << "a handle is released once";
  EXPECT_TRUE(app().LockFile(file, second));
  EXPECT_TRUE(app().UnlockFile(second));
  EXPECT_TRUE(app().UnlockFile(otherFile));
  EXPECT_FALSE(app().UnlockFile(0));
}

// With UseProLock off, a second lock on the same file succeeds too. Both handles change from -1 to
// 0, the value that UnlockFile refuses in the test above.
TEST_F(App, FileLocksOffByConfiguration) {
  writeIni("[general]\r\nUseProLock=False\r\n");
  ASSERT_TRUE(initApp());
  qintptr a = -1, b = -1;
  EXPECT_TRUE(app().LockFile(root.filePath("x"), a));
  EXPECT_TRUE(app().LockFile(root.filePath("x"), b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

TEST_F(App, SingleInstanceLockIsTakenWhateverTheConfigurationSays) {
  writeIni("[general]\r\nUseProLock=False\r\nIsRunningSoWhat=True\r\n");
  ASSERT_TRUE(initApp());
  EXPECT_FALSE(app().AlreadyRunning()) << "this process holds the root";
  // The switch covers the file locks only. Asking for the root again, even from this process,
  // finds it taken.
  EXPECT_EQ(AppLocks::lockRoot(root.path()), AppLocks::RootLock::Taken);
}

TEST_F(App, AppObjectLivesUntilCleanup) {
  writeIni("[general]\r\ntestmode=True\r\n");
  CKyApp* first = &KyGlobals::KyApp();
  EXPECT_EQ(&KyGlobals::KyApp(), first);
  ASSERT_TRUE(initApp());
  // This counter keeps running across tests, so the last check compares with the value noted here
  // and not with a fixed number.
  const qint64 created = getNoOfCreatedInstances("CKyApp");
  KyGlobals::KyAppCleanup();
  EXPECT_EQ(getNoOfAliveInstances("CKyApp"), 0);
  const QStringList lines = root.logLines();
  ASSERT_GE(lines.size(), 3);
  // Only the last lines are searched, as the shutdown messages must close the log.
  const QStringList tail = lines.mid(lines.size() - 4);
  auto indexOf = [&](const QString& text) {
    for (int i = 0; i < tail.size(); ++i)
      if (tail[i].endsWith(text)) return i;
    return -1;
  };
  const int a = indexOf("LOG KyAppCleanup called"), b = indexOf("LOG TERMINATING KY APP"),
            c = indexOf(QStringLiteral("LOG CKyApp TERMINATE (") + root.path() + ")");
  // A text that is not found gives -1. Requiring a to be at least 0 and the three to rise rules
  // that out for each of them.
  EXPECT_TRUE(a >= 0 && a < b && b < c) << tail.join('\n').toStdString();
  // The test root was the host before the application object took over.
  EXPECT_EQ(&appHost(), static_cast<IAppHost*>(&root)) << "the previous host comes back";

  // Asking again after the clean-up makes a new object.
  KyGlobals::KyApp();
  EXPECT_EQ(getNoOfCreatedInstances("CKyApp"), created + 1);
}

TEST_F(App, ForwardsEventsAndQuestions) {
  // The spies must be connected before the calls, since a signal emitted earlier is not recorded.
  QSignalSpy progress(&app(), &CKyApp::ProgressMsg);
  QSignalSpy prefs(&app(), &CKyApp::OpenPrefs);
  QSignalSpy bar(&app(), &CKyApp::IncreseProgressBar);
  app().TellProgress("Loading");
  app().DoOpenPrefsItemLocation();
  app().IncreaseProgress(4);
  ASSERT_EQ(progress.size(), 1);
  EXPECT_EQ(progress[0][0].toString(), QStringLiteral("Loading"));
  ASSERT_EQ(prefs.size(), 1);
  EXPECT_EQ(prefs[0][0].toString(), QStringLiteral("itemlocation"));
  ASSERT_EQ(bar.size(), 1);
  EXPECT_EQ(bar[0][0].toInt(), 4);

  app().MsgBox("Disk full", IAppHost::Buttons::Ok, IAppHost::Icon::Critical);
  app().MsgBox("Save?", IAppHost::Buttons::YesNo, IAppHost::Icon::Question);
  // The critical icon adds the word error to the title, while a question keeps the plain one. The
  // handler in SetUp joins title and text.
  EXPECT_EQ(*questions, (QStringList{"QdPro error: Disk full", "QdPro: Save?"}));
}

TEST_F(App, RelatedBatchImagesReplaceEmptiesTheOld) {
  auto old = std::make_shared<Dictionary>();
  old->setItem("a.jpg", true);
  app().setRelatedBatchImages(old);
  app().setRelatedBatchImages(std::make_shared<Dictionary>());
  // Replacing the dictionary empties the old one, so anyone who still holds it, like this test,
  // sees no entries.
  EXPECT_EQ(old->Count(), 0);
  EXPECT_NE(app().RelatedBatchImages(), old);
}

TEST_F(App, TempFilePathsLieInTheTempFolder) {
  ASSERT_TRUE(initApp());
  // The number in the name can differ from call to call, so several paths are tried.
  for (int i = 0; i < 20; ++i) {
    const QString p = app().GetTempFilePath("syncfile");
    const QFileInfo fi(p);
    EXPECT_EQ(fi.absolutePath(), root.filePath("temp"));
    EXPECT_FALSE(fi.exists());
    bool ok = false;
    // The prefix syncfile has eight letters, so what follows them must be a number from 0 to 9999.
    const int n = fi.fileName().mid(8).toInt(&ok);
    EXPECT_TRUE(fi.fileName().startsWith("syncfile") && ok && n >= 0 && n < 10000) << p.toStdString();
  }
}

TEST_F(App, BenchmarkReport) {
  writeIni("[general]\r\nAccumulateStats=True\r\n");
  ASSERT_TRUE(initApp());
  app().StartEnd(true, "load");
  app().StartEnd(false, "load");
  // An end without a start must not fail. It is reported with 0 ms.
  app().StartEnd(false, "never started");
  app().ShowStats(0, false);
  auto report = [&] {
    QFile f(root.filePath("data/acc.bnc"));
    // The text ends with a line break, so splitting gives one empty piece more: three written
    // lines become four entries.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).split("\r\n") : QStringList();
  };
  QStringList lines = report();
  ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
  EXPECT_TRUE(lines[0].startsWith("system time resolution=") && lines[0].endsWith(" nanoseconds"));
  EXPECT_TRUE(QRegularExpression("^load = [0-9]+ ms $").match(lines[1]).hasMatch()) << lines[1].toStdString();
  EXPECT_EQ(lines[2], QStringLiteral("never started = 0 ms "));
  EXPECT_EQ(lines[3], QString());

  app().ShowStats(42, true);
  lines = report();
  // The file was rewritten and the earlier timings are gone: the total, the resolution line and
  // the empty last piece are left.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("Total = 42"));
  EXPECT_TRUE(lines[1].startsWith("system time resolution="));
  // One question in total means that the first report, called with false, showed nothing.
  ASSERT_EQ(questions->size(), 1);
  EXPECT_TRUE(questions->at(0).startsWith("Benchmark statistics: Total = 42"));
}

TEST_F(App, TimingsOffWithoutTheSwitch) {
  ASSERT_TRUE(initApp());
  app().StartEnd(true, "load");
  app().StartEnd(false, "load");
  app().ShowStats(0, false);
  QFile f(root.filePath("data/acc.bnc"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The report is still written, but it has a single line and none for load.
  EXPECT_EQ(f.readAll().count("\r\n"), 1);
}

}  // namespace
