// The handlers of the catalogues' synchronisation groups: how a downloaded file
// reaches the catalogue's folder, how a file the service dropped goes, and which
// names from the service are refused.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CGblCounter.h"
#include "app/CGblCounterList.h"
#include "app/CGblPartner.h"
#include "app/CGblPartnerList.h"
#include "app/CGblSiteList.h"
#include "app/CGblTemplateList.h"
#include "app/CatalogueFolder.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"

using namespace ky;
using test::errorMentions;
using test::loggedError;
using test::loggedInfo;

namespace {

// Gives 0 when the path cannot be examined. A rename within one file system keeps the inode, which
// lets a test tell a moved file from a copied one.
ino_t inodeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Paths with different device numbers lie on different file systems, between which a plain rename
// fails.
dev_t deviceOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

// Every path below a folder with its contents, links as their targets.
QStringList snapshot(const QString& folder) {
  QStringList out;
  // The iterator does not follow links, so a linked folder appears as one entry and its contents
  // must be captured by a snapshot of their own.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    const QFileInfo fi(p);
    if (fi.fileName() == QLatin1String("JdPro.log")) continue;  // the log grows, of course
    // Asked before isDir(), which follows links and would list a link to a folder as a plain
    // folder.
    if (fi.isSymLink())
      out << p + QStringLiteral(" -> ") + fi.symLinkTarget();
    else if (fi.isDir())
      out << p + QLatin1Char('/');
    else
      out << p + QStringLiteral(": ") + QString::fromLatin1(test::readTextFile(p));
  }
  // The iterator promises no order, and two snapshots are compared as lists.
  out.sort();
  return out;
}

struct Notice {
  QString text;
  int indent;
};

// Gives each test a root with small catalogue files, a folder for downloads, and lists that
// collect what a catalogue reports. The catalogues themselves are made in the test bodies, because
// some tests change the folders first.
class CatalogueFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    setDebugSink(std::make_unique<CUtlDebugOn>());
    // The main files hold no entries but must exist: without counters.xml, for one, making the
    // counter list produces a quit message, as the last test shows.
    test::writeTextFile(root.filePath(QStringLiteral("sites/sites5.xml")), "<sites/>");
    test::writeTextFile(root.filePath(QStringLiteral("counters/counters.xml")), "<counters/>");
    test::writeTextFile(root.filePath(QStringLiteral("partners/partners.xml")), "<partners/>");
    // Lies under the same root as the catalogue folders, so a download can normally be renamed
    // into place without copying.
    QDir().mkpath(root.filePath(QStringLiteral("temp")));
  }
  // A downloaded file in the root's temporary folder.
  QString download(const QByteArray& bytes, const QString& name = QStringLiteral("dl.tmp")) {
    const QString p = root.filePath(QStringLiteral("temp/") + name);
    test::writeTextFile(p, bytes);
    return p;
  }
  // The callbacks keep a pointer to the fixture. That holds because the catalogues are locals of
  // the test bodies and go before it. Catalogues passed here share the same two lists, so a test
  // that listens to a second one clears them first.
  void listen(CatalogueFolder& f) {
    f.setNotices([this](const QString& t, int i) { notices.push_back({t, i}); },
                 [this](const QString& s) { statuses << s; });
  }
  QStringList noticeTexts() const {
    QStringList out;
    for (const Notice& n : notices) out << n.text;
    return out;
  }

  test::TestRoot root;
  test::RecordedQuestions questions;
  std::vector<Notice> notices;
  QStringList statuses;
};

}  // namespace

TEST_F(CatalogueFiles, ADownloadedFileReplacesTheOldOneByARename) {
  CGblSiteList sites(root.path(), nullptr);
  listen(sites.files());
  const QString target = root.filePath(QStringLiteral("sites/ebay.xml"));
  test::writeTextFile(target, "old");
  const QString dl = download("new");
  // Has to be read before AddFile, since the download's path no longer exists afterwards.
  const ino_t downloaded = inodeOf(dl);

  ASSERT_TRUE(sites.AddFile(QStringLiteral("ebay.xml"), dl));
  EXPECT_EQ(test::readTextFile(target), QByteArray("new"));
  EXPECT_EQ(inodeOf(target), downloaded);  // the same file, renamed: never a half-written copy
  EXPECT_FALSE(QFile::exists(dl));
  // Replacing the old file is reported to the user as a single saving notice. The DELETING line
  // checked below appears in the log.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, QStringLiteral("Saving site 'ebay.xml' locally."));
  EXPECT_EQ(notices[0].indent, 1);
  const QStringList lines = root.logLines();
  EXPECT_TRUE(loggedInfo(lines, QStringLiteral("DELETING SITE FILE ebay.xml")));
  EXPECT_TRUE(loggedInfo(lines, QStringLiteral("WRITING SITE FILE ebay.xml")));

  // A changed file is stored the same way: no delete first.
  const QString changed = download("newer");
  ASSERT_TRUE(sites.ModFile(QStringLiteral("ebay.xml"), changed));
  EXPECT_EQ(test::readTextFile(target), QByteArray("newer"));
  // The notices still hold those of AddFile, so this covers both ways of storing.
  EXPECT_FALSE(noticeTexts().contains(QStringLiteral("Deleting local site 'ebay.xml'.")));
}

TEST_F(CatalogueFiles, AFailedMoveKeepsTheOldFile) {
  CGblSiteList sites(root.path(), nullptr);
  listen(sites.files());
  const QString target = root.filePath(QStringLiteral("sites/ebay.xml"));
  test::writeTextFile(target, "old");

  // The downloaded file is gone, for a new file and for a changed one.
  EXPECT_FALSE(sites.AddFile(QStringLiteral("ebay.xml"), root.filePath(QStringLiteral("temp/none.tmp"))));
  // Both handlers must find out that the source is missing without having touched the old file,
  // which is why its contents are checked after the two calls.
  EXPECT_FALSE(sites.ModFile(QStringLiteral("ebay.xml"), root.filePath(QStringLiteral("temp/none.tmp"))));
  EXPECT_EQ(test::readTextFile(target), QByteArray("old"));

  // The target is a folder that a rename cannot replace.
  test::writeTextFile(root.filePath(QStringLiteral("sites/amazon.xml/inside")), "kept");
  // The folder amazon.xml is not empty, and a rename cannot put a file over a folder. The failure
  // therefore comes from the target this time, with a good source.
  const QString dl = download("new");
  EXPECT_FALSE(sites.AddFile(QStringLiteral("amazon.xml"), dl));
  EXPECT_EQ(test::readTextFile(root.filePath(QStringLiteral("sites/amazon.xml/inside"))), QByteArray("kept"));
  // The download survives a failed move, so its data is not lost.
  EXPECT_EQ(test::readTextFile(dl), QByteArray("new"));

  // Each of the three attempts gives a pair, the saving notice and then the error, in the order of
  // the calls.
  EXPECT_EQ(noticeTexts(), (QStringList{"Saving site 'ebay.xml' locally.", "Error on saving site 'ebay.xml' locally.",
                                        "Saving site 'ebay.xml' locally.", "Error on saving site 'ebay.xml' locally.",
                                        "Saving site 'amazon.xml' locally.", "Error on saving site 'amazon.xml' locally."}));
  const QStringList lines = root.logLines();
  EXPECT_TRUE(loggedError(lines, QStringLiteral("Error saving downloaded site 'ebay.xml'")));
  EXPECT_TRUE(loggedError(lines, QStringLiteral("Error saving downloaded site 'amazon.xml'")));
  // The WRITING line stands for a finished store, so a failed one must not log it.
  EXPECT_FALSE(loggedInfo(lines, QStringLiteral("WRITING SITE FILE ebay.xml")));
}

TEST_F(CatalogueFiles, ADownloadOnAnotherFileSystemIsCopiedBesideTheTargetAndRenamed) {
  // On Linux /dev/shm is usually a file system in memory, separate from the one that holds the
  // test root.
  QTemporaryDir other(QStringLiteral("/dev/shm/jdpro-XXXXXX"));
  // With equal device numbers a rename would succeed and the copying path would go untested, so
  // the test is skipped and does not pass without proof.
  if (!other.isValid() || deviceOf(other.path()) == deviceOf(root.path()))
    GTEST_SKIP() << "no second file system for the temporary file";
  CGblCounterList counters(root.path());
  const QString target = root.filePath(QStringLiteral("counters/c1.gif"));
  test::writeTextFile(target, "old");
  const QString dl = other.filePath(QStringLiteral("dl.tmp"));
  test::writeTextFile(dl, "new");
  ASSERT_TRUE(counters.AddFile(QStringLiteral("c1.gif"), dl));
  EXPECT_EQ(test::readTextFile(target), QByteArray("new"));
  // The source must be removed explicitly on this path, as copying, unlike a rename, leaves it in
  // place.
  EXPECT_FALSE(QFile::exists(dl));
  // No temporary copy is left beside the target.
  EXPECT_EQ(QDir(root.filePath(QStringLiteral("counters"))).entryList(QDir::Files),
            (QStringList{"c1.gif", "counters.xml"}));
}

TEST_F(CatalogueFiles, NamesThatWouldLeaveTheFolderChangeNothing) {
  QTemporaryDir outside;
  test::writeTextFile(outside.filePath(QStringLiteral("victim.txt")), "mine");
  CGblTemplateList templates(root.path());  // sub-folders allowed
  CGblSiteList sites(root.path(), nullptr);
  // The links are made after the catalogues, whose constructor provides the customtemplates
  // folder. They point out of the root, so a name can leave the folder without containing "..".
  ASSERT_TRUE(QFile::link(outside.path(), root.filePath(QStringLiteral("customtemplates/link"))));
  ASSERT_TRUE(QFile::link(outside.path(), root.filePath(QStringLiteral("sites/link"))));
  // Taken after the catalogues and links are in place, so that a difference at the end can only
  // come from the handlers called below. The outside folder needs its own snapshot because links
  // are not followed.
  const QStringList before = snapshot(outside.path()) + snapshot(root.path());

  // Covers steps to a parent, an absolute path, a backslash, an empty name, the folder itself, an
  // empty path part, and paths through a link to a present and to a new file. The last name holds
  // a null character, at which C file functions would stop and see just "x".
  const QString names[] = {
      QStringLiteral("../victim.txt"),   QStringLiteral("/etc/passwd"), QStringLiteral("a/../../b"),
      QStringLiteral("a\\b"),            QString(),                      QStringLiteral("."),
      QStringLiteral("a//b"),            QStringLiteral("link/victim.txt"), QStringLiteral("link/new.txt"),
      QStringLiteral("x") + QChar(0) + QStringLiteral("y"),
  };
  for (const QString& name : names) {
    const QString dl = download("evil", QStringLiteral("evil.tmp"));
    EXPECT_FALSE(templates.AddFile(name, dl)) << name.toStdString();
    // False means refused here, not absent: deleting an ordinary name that does not exist returns
    // true, as c3.gif shows in a later test.
    EXPECT_FALSE(templates.DelFile(name)) << name.toStdString();
    EXPECT_FALSE(sites.AddFile(name, dl)) << name.toStdString();
    EXPECT_FALSE(sites.DelFile(name)) << name.toStdString();
    // A refused download stays where it was. It is removed so that the temporary folder matches
    // the first snapshot again.
    QFile::remove(dl);
  }
  // A catalogue without sub-folders takes no "/" at all.
  const QString dl = download("evil", QStringLiteral("evil.tmp"));
  EXPECT_FALSE(sites.AddFile(QStringLiteral("sub/ebay.xml"), dl));
  QFile::remove(dl);
  // Joined into one text so that a failure shows the differing paths in readable form.
  EXPECT_EQ((snapshot(outside.path()) + snapshot(root.path())).join(u'\n').toStdString(), before.join(u'\n').toStdString());
  EXPECT_TRUE(errorMentions(root.logLines(), QStringLiteral("the name leads out of the folder")));
}

TEST_F(CatalogueFiles, TemplatesInSubFoldersMakeTheFoldersFirst) {
  // Removed first, so that the folder found below must have been made by the constructor.
  QDir(root.filePath(QStringLiteral("customtemplates"))).removeRecursively();
  CGblTemplateList templates(root.path());
  EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("customtemplates"))).isDir());
  EXPECT_TRUE(loggedInfo(root.logLines(), QStringLiteral("CREATING TEMPLATE FOLDER ") +
                                              root.filePath(QStringLiteral("customtemplates"))));
  listen(templates.files());
  // Neither shop nor shop/red exists yet. Both have to be made before the move, since a rename
  // does not create parent folders.
  ASSERT_TRUE(templates.AddFile(QStringLiteral("shop/red/layout.html"), download("<html/>")));
  EXPECT_EQ(test::readTextFile(root.filePath(QStringLiteral("customtemplates/shop/red/layout.html"))), QByteArray("<html/>"));
  const QStringList lines = root.logLines();
  // The log names the deepest folder, shop/red, with its full path, whereas the WRITING line gives
  // the name relative to the catalogue.
  EXPECT_TRUE(loggedInfo(lines, QStringLiteral("CREATING TEMPLATE FOLDER ") +
                                    root.filePath(QStringLiteral("customtemplates/shop/red"))));
  EXPECT_TRUE(loggedInfo(lines, QStringLiteral("WRITING TEMPLATE FILE shop/red/layout.html")));
  EXPECT_EQ(noticeTexts(), QStringList{"Saving template 'shop/red/layout.html' locally."});
}

TEST_F(CatalogueFiles, AFileTheServiceDroppedIsDeleted) {
  CGblCounterList counters(root.path());
  CGblPartnerList partners(root.path());
  int counterDeleted = 0, partnerDeleted = 0;
  // Counts an event without an object as 1 and one with an object as 100, so a total of 1 proves
  // both a single event and a null pointer. Two events with one object among them would give 101.
  QObject::connect(&counters, &CGblCounterList::CounterDeleted, [&](CGblCounter* c) { counterDeleted += c ? 100 : 1; });
  QObject::connect(&partners, &CGblPartnerList::PartnerDeleted, [&](CGblPartner* p) { partnerDeleted += p ? 100 : 1; });
  listen(counters.files());
  test::writeTextFile(root.filePath(QStringLiteral("counters/c2.gif")), "gif");
  ASSERT_TRUE(counters.DelFile(QStringLiteral("c2.gif")));
  EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("counters/c2.gif"))));
  EXPECT_EQ(counterDeleted, 1);
  EXPECT_EQ(statuses, QStringList{"Deleting local counters"});
  EXPECT_EQ(noticeTexts(), QStringList{"Deleting local counter 'c2.gif'."});
  EXPECT_EQ(notices[0].indent, 1);
  EXPECT_TRUE(loggedInfo(root.logLines(), QStringLiteral("Deleted local counter file c2.gif: the service no longer has it")));
  // Nothing to delete is no failure.
  EXPECT_TRUE(counters.DelFile(QStringLiteral("c3.gif")));

  // A name that is a folder is not deleted.
  listen(partners.files());
  // The partner catalogue reports into the same lists as the counters did, so their entries are
  // dropped before the exact comparisons below.
  notices.clear();
  statuses.clear();
  test::writeTextFile(root.filePath(QStringLiteral("partners/sub/x")), "x");
  // Writing sub/x has made "sub" a folder. Its name passes as a plain one, so the refusal must
  // come from what is found on disk.
  EXPECT_FALSE(partners.DelFile(QStringLiteral("sub")));
  EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("partners/sub/x"))));
  // The event follows a completed deletion only, while the status and the first notice are sent
  // even for this failed one.
  EXPECT_EQ(partnerDeleted, 0);
  EXPECT_EQ(statuses, QStringList{"Deleting local partner"});
  EXPECT_EQ(noticeTexts(), (QStringList{"Deleting local partner 'sub'.", "Error on deleting local partner 'sub'."}));
  EXPECT_TRUE(loggedError(root.logLines(), QStringLiteral("Error deleting partner 'sub'")));
}

TEST_F(CatalogueFiles, CounterAndPartnerEventsFollowStoredFiles) {
  CGblCounterList counters(root.path());
  CGblPartnerList partners(root.path());
  int counterAdded = 0, partnerAdded = 0;  // each event carries no object
  QObject::connect(&counters, &CGblCounterList::CounterAdded, [&](CGblCounter* c) { counterAdded += c ? 100 : 1; });
  QObject::connect(&partners, &CGblPartnerList::PartnerAdded, [&](CGblPartner* p) { partnerAdded += p ? 100 : 1; });
  ASSERT_TRUE(counters.AddFile(QStringLiteral("c1.gif"), download("a")));
  ASSERT_TRUE(counters.ModFile(QStringLiteral("c1.gif"), download("b")));
  EXPECT_FALSE(counters.AddFile(QStringLiteral("c2.gif"), root.filePath(QStringLiteral("temp/none"))));
  ASSERT_TRUE(partners.AddFile(QStringLiteral("p.xml"), download("p")));
  // Adding and changing c1.gif raise the same event, which makes two. The failed c2.gif adds
  // nothing.
  EXPECT_EQ(counterAdded, 2);
  EXPECT_EQ(partnerAdded, 1);
  const QStringList lines = root.logLines();
  // The counters' wording says FOLDER where the sites' says FILE. The texts are matched literally,
  // so a change of wording in the catalogue breaks this check.
  EXPECT_TRUE(loggedInfo(lines, QStringLiteral("DELETING COUNTER FOLDER c1.gif")));
  EXPECT_TRUE(loggedInfo(lines, QStringLiteral("WRITING COUNTER FILE c1.gif")));
  EXPECT_TRUE(loggedInfo(lines, QStringLiteral("WRITING PARTNER FILE p.xml")));
  EXPECT_TRUE(loggedError(lines, QStringLiteral("Error saving downloaded counter 'c2.gif'")));
}

TEST_F(CatalogueFiles, AMissingCatalogueFolderIsMadeForTheFirstFile) {
  QDir(root.filePath(QStringLiteral("counters"))).removeRecursively();
  CGblCounterList counters(root.path());  // no counters.xml: the program is told to stop
  // The message is recorded by the test root and does not end the process, so the catalogue stays
  // usable.
  EXPECT_EQ(root.quitMessages.size(), 1);
  // The missing main file itself can arrive as a download, which lets an installation without
  // counters recover through synchronisation.
  ASSERT_TRUE(counters.AddFile(QStringLiteral("counters.xml"), download("<counters/>")));
  EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("counters/counters.xml"))));
  EXPECT_TRUE(loggedInfo(root.logLines(), QStringLiteral("CREATING COUNTER FOLDER ") + root.filePath(QStringLiteral("counters"))));
}
