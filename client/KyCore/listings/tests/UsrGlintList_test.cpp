// The Glintline library over glints.dat and its folder, the group events with which
// a run brings pictures and attributes, and the logo and graphics folders.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "TestRoot.h"
#include "app/UserDataFile.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/host/IImageLookup.h"
#include "listings/CUsrGlintList.h"
#include "listings/CUsrGraphicsList.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrLogoList.h"

using namespace ky;

namespace {

// Fixture for the picture library. Pictures lie in a folder under the temporary root, downloads in
// a second one, and the document that lists the pictures in the application's data folder. A test
// that needs existing content writes pictures and document first and then calls open, because init
// is what reads them.
class UsrGlintList : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    setDebugSink(std::make_unique<CUtlDebugOn>());
    glints = root.filePath(QStringLiteral("glints"));
    QDir().mkpath(glints);
    QDir().mkpath(root.filePath(QStringLiteral("temp")));
  }
  std::shared_ptr<CUsrGlintList> open() {
    auto l = std::make_shared<CUsrGlintList>();
    // A non-fatal expectation, since a fatal one can't be used in a function that returns a value.
    // The list is handed out even if init failed.
    EXPECT_TRUE(l->init(glints, glints));
    return l;
  }
  QString file() const { return UserDataFile::dataDir() + QStringLiteral("/glints.dat"); }
  // Reads the file anew on each call, so it shows only what has been saved. Changes that exist
  // just in the list's memory are not visible here.
  QString stored() const { return test::readDataStream(file(), QStringLiteral("glints"), QStringLiteral("glints.dat")); }
  void store(const QString& xml) const {
    ASSERT_TRUE(test::writeDataStream(file(), QStringLiteral("glints"), QStringLiteral("glints.dat"), xml));
  }
  // The size is what matters, not the content: an entry's checksum is compared with the number of
  // bytes in the file, so 120 bytes match checksum="120".
  void picture(const QString& name, qsizetype size) const {
    test::putFileBytes(glints + QLatin1Char('/') + name, QByteArray(size, 'g'));
  }
  // A download of `size` bytes in the temporary folder.
  QString download(const QString& name, qsizetype size) const {
    const QString p = root.filePath(QStringLiteral("temp/") + name);
    test::putFileBytes(p, QByteArray(size, 'd'));
    return p;
  }
  // The names of the stored Glint elements, in order.
  QStringList storedNames() const {
    pugi::xml_document doc;
    const QByteArray text = stored().toUtf8();
    doc.load_buffer(text.constData(), size_t(text.size()));
    QStringList out;
    // A missing root element gives an empty list, because pugixml's null nodes simply have no
    // children.
    for (pugi::xml_node g : doc.child("Glints").children("Glint")) out << QString::fromUtf8(g.attribute("name").value());
    return out;
  }

  test::TestRoot root;
  QString glints;
};

// Without an existing document, init creates one that has only the root element. It also makes the
// list available through glintLibrary, and ObjectCleanup withdraws it again, even though the test
// still holds the object.
TEST_F(UsrGlintList, AFirstRunWritesADocumentWithOnlyItsRoot) {
  auto l = open();
  EXPECT_EQ(l->count(), 0);
  EXPECT_EQ(stored(), QStringLiteral("<Glints appVersion=\"1.0.100\"/>"));
  EXPECT_EQ(glintLibrary(), l.get());
  l->ObjectCleanup();
  EXPECT_EQ(glintLibrary(), nullptr);
}

// Four entries, one for each outcome. whole.jpg has 120 bytes and a checksum of 120, so it becomes
// a picture. partial.jpg has 50 bytes instead of 99 and loses its file. gone.jpg has no file at
// all, and ../escape.jpg names a place outside the folder. Only the first is counted.
TEST_F(UsrGlintList, OnlyWholeFilesBecomePictures) {
  picture(QStringLiteral("whole.jpg"), 120);
  picture(QStringLiteral("partial.jpg"), 50);
  store(QStringLiteral("<Glints appVersion=\"1\">"
                       "<Glint name=\"whole.jpg\" checksum=\"120\" timestamp=\"1600\" width=\"640\" height=\"480\" "
                       "size=\"2\" autorenew=\"1\" expires=\"1700\"/>"
                       "<Glint name=\"partial.jpg\" checksum=\"99\" timestamp=\"1601\"/>"
                       "<Glint name=\"gone.jpg\" checksum=\"10\" timestamp=\"1602\"/>"
                       "<Glint name=\"../escape.jpg\" checksum=\"0\" timestamp=\"1603\"/>"
                       "</Glints>"));
  auto l = open();
  ASSERT_EQ(l->count(), 1);
  auto img = l->glint(QStringLiteral("whole.jpg"));
  ASSERT_TRUE(img);
  // The picture's key is its category, "z", and its name joined by a colon.
  EXPECT_EQ(img->key(), QStringLiteral("z:whole.jpg"));
  EXPECT_EQ(img->PictureCategory(), QStringLiteral("z"));
  EXPECT_EQ(img->FullWidth(), 640);
  EXPECT_EQ(img->OrigImagePath(), img->PicturePath());
  EXPECT_EQ(img->GetGlintAutorenew(), QStringLiteral("1"));
  EXPECT_EQ(img->GetGlintExpires(), QStringLiteral("1700"));
  EXPECT_EQ(l->presetMap().Keys(), QStringList{QStringLiteral("whole.jpg")});
  // The first part is the entry's timestamp. The second is 2048 in every preset expected in these
  // tests, whatever the entry's size attribute says.
  EXPECT_EQ(l->presetMap().item(QStringLiteral("whole.jpg")).toString(), QStringLiteral("1600:2048"));
  // The partial download is deleted, its entry stays; the missing ones go with the
  // next save, which the refresh itself does not make.
  EXPECT_FALSE(QFileInfo::exists(glints + QStringLiteral("/partial.jpg")));
  EXPECT_EQ(l->glintsWrites(), 0);
  EXPECT_EQ(storedNames().size(), 4);
  l->SaveGlints();
  EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("whole.jpg"), QStringLiteral("partial.jpg")}));
  // The path that ../escape.jpg leads to from the picture folder.
  EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/escape.jpg")));
}

TEST_F(UsrGlintList, ADamagedFileIsPutAsideAndStartedAfresh) {
  // The text breaks off inside an attribute, so it can't be parsed. The list still opens: the file
  // is kept under a new name and an empty document takes its place.
  ASSERT_TRUE(test::writeDataStream(file(), QStringLiteral("glints"), QStringLiteral("glints.dat"),
                                    QStringLiteral("<Glints><Glint name=")));
  auto l = open();
  EXPECT_EQ(l->count(), 0);
  EXPECT_EQ(stored(), QStringLiteral("<Glints appVersion=\"1.0.100\"/>"));
  EXPECT_TRUE(QFileInfo::exists(file() + QStringLiteral(".damaged")));
}

// Clears pictures, presets and document together, so that list, folder and file agree afterwards.
// Only files that belong to an entry are removed from the folder.
TEST_F(UsrGlintList, DeleteMapForgetsEverythingLocal) {
  picture(QStringLiteral("a.jpg"), 10);
  picture(QStringLiteral("b.jpg"), 20);
  picture(QStringLiteral("other.txt"), 5);
  store(QStringLiteral("<Glints appVersion=\"1\"><Glint name=\"a.jpg\" checksum=\"10\" timestamp=\"5\"/>"
                       "<Glint name=\"b.jpg\" checksum=\"20\" timestamp=\"6\"/></Glints>"));
  auto l = open();
  ASSERT_EQ(l->count(), 2);
  l->DeleteMap();
  EXPECT_EQ(l->count(), 0);
  EXPECT_TRUE(l->presetMap().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(glints + QStringLiteral("/a.jpg")));
  EXPECT_FALSE(QFileInfo::exists(glints + QStringLiteral("/b.jpg")));
  // A file that was no Glintline picture is not the list's to delete.
  EXPECT_TRUE(QFileInfo::exists(glints + QStringLiteral("/other.txt")));
  EXPECT_EQ(stored(), QStringLiteral("<Glints appVersion=\"1.0.100\"/>"));
  Dictionary deletes;
  // The dictionary is filled beforehand, so the test also shows that GetDeletes empties what it is
  // given. An untouched dictionary would fail the check.
  deletes.setItem(QStringLiteral("x"), QStringLiteral("1"));
  l->GetDeletes(deletes);
  EXPECT_TRUE(deletes.isEmpty());
}

TEST_F(UsrGlintList, ADownloadJoinsWithTheServicesAttributes) {
  auto l = open();
  int added = 0;
  QObject::connect(l.get(), &CUsrGlintList::GlintAdded, [&added](CUsrImg*) { ++added; });
  // A pugixml node is only a handle into its document, so the document has to live as long as the
  // element is used below.
  pugi::xml_document map;
  pugi::xml_node el = map.append_child("Glint");
  el.append_attribute("name") = "new.jpg";
  el.append_attribute("timestamp") = 1700000000;
  el.append_attribute("width") = 800;
  el.append_attribute("height") = 600;
  el.append_attribute("size") = 3;
  el.append_attribute("autorenew") = 1;
  el.append_attribute("expires") = 1800000000;
  const QString path = download(QStringLiteral("new.jpg"), 333);
  // One download passes through two calls, AddFile with the file alone and AddFileObj with the
  // service's element. GlintAdded comes once for the pair, and afterwards the file is in the
  // picture folder and gone from the temporary one.
  ASSERT_TRUE(l->AddFile(QStringLiteral("new.jpg"), path));
  l->AddFileObj(QStringLiteral("new.jpg"), path, el);
  EXPECT_EQ(added, 1);
  auto img = l->glint(QStringLiteral("new.jpg"));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->FullHeight(), 600);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(QFileInfo(glints + QStringLiteral("/new.jpg")).size(), 333);
  EXPECT_EQ(l->presetMap().item(QStringLiteral("new.jpg")).toString(), QStringLiteral("1700000000:2048"));
  // The checksum of 333 is the size of the download, as the service's element has none. The other
  // attributes are taken from that element.
  EXPECT_EQ(stored(), QStringLiteral("<Glints appVersion=\"1.0.100\"><Glint name=\"new.jpg\" checksum=\"333\" "
                                     "timestamp=\"1700000000\" width=\"800\" height=\"600\" size=\"3\" autorenew=\"1\" "
                                     "expires=\"1800000000\"/></Glints>"));

  // The same name again replaces picture and element.
  const QString again = download(QStringLiteral("new.jpg"), 444);
  // Replacing must not add a second entry: the count stays at 1, the name is stored once, and the
  // file has the new size of 444 bytes.
  l->ModFileObj(QStringLiteral("new.jpg"), again, el);
  EXPECT_EQ(l->count(), 1);
  EXPECT_EQ(storedNames(), QStringList{QStringLiteral("new.jpg")});
  EXPECT_EQ(QFileInfo(glints + QStringLiteral("/new.jpg")).size(), 444);

  // A name that would lead out of the folder is never placed.
  const QString evil = download(QStringLiteral("evil.jpg"), 10);
  // AddFile is left out here, so the refusal has to come from AddFileObj itself. From the picture
  // folder the name would lead to evil.jpg directly under the root, which is checked next.
  l->AddFileObj(QStringLiteral("../evil.jpg"), evil, el);
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("evil.jpg"))));
  EXPECT_FALSE(l->glint(QStringLiteral("../evil.jpg")));
}

// A change is applied when the renewal or the expiry differs from the stored entry. A new
// timestamp alone is ignored, but it is taken over together with one of the other two.
TEST_F(UsrGlintList, OnlyRenewalOrExpiryChangesAreApplied) {
  picture(QStringLiteral("g.jpg"), 10);
  store(QStringLiteral("<Glints appVersion=\"1\"><Glint name=\"g.jpg\" checksum=\"10\" timestamp=\"5\" width=\"1\" "
                       "height=\"1\" size=\"0\" autorenew=\"0\" expires=\"100\"/></Glints>"));
  auto l = open();
  int changed = 0;
  QObject::connect(l.get(), &CUsrGlintList::GlintChanged, [&changed](CUsrImg*) { ++changed; });
  struct Case {
    const char* what;
    int timestamp, autorenew, expires;
    bool applied;
    const char* preset;
  };
  // The rows build on one another, starting from timestamp 5, renewal 0 and expiry 100. Row 1
  // changes only the timestamp, so the preset keeps 5. Row 2 switches renewal on and takes 10, row
  // 3 brings expiry 200 and takes 11. Row 4 repeats both values, so its 12 is dropped and 11
  // stays. Their order can't be changed without new expectations.
  const Case cases[] = {
      {"a new time stamp only", 9, 0, 100, false, "5:2048"},
      {"renewal switched on", 10, 1, 100, true, "10:2048"},
      {"a new expiry", 11, 1, 200, true, "11:2048"},
      {"nothing new", 12, 1, 200, false, "11:2048"},
  };
  // A running total, because the signal counter is not reset between the rows.
  int expectedSignals = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pugi::xml_document map;
    pugi::xml_node el = map.append_child("Glint");
    el.append_attribute("timestamp") = c.timestamp;
    el.append_attribute("autorenew") = c.autorenew;
    el.append_attribute("expires") = c.expires;
    // Taken before each change, so a row expects exactly one more write if it is applied and none
    // if it is not.
    const int writes = l->glintsWrites();
    l->ChangeFileObj(QStringLiteral("g.jpg"), el);
    if (c.applied) ++expectedSignals;
    EXPECT_EQ(changed, expectedSignals);
    EXPECT_EQ(l->glintsWrites(), writes + (c.applied ? 1 : 0));
    EXPECT_EQ(l->presetMap().item(QStringLiteral("g.jpg")).toString(), QString::fromLatin1(c.preset));
  }
  // The file's checksum stays that of the download.
  EXPECT_TRUE(stored().contains(QStringLiteral("checksum=\"10\"")));
}

// Deleting has to reach every place that knows the picture: list, presets, folder and document.
// The document is examined after an explicit save, and the list remembers in picturesDeleted that
// something was removed.
TEST_F(UsrGlintList, DelFileRemovesPictureFileAndEntry) {
  picture(QStringLiteral("g.jpg"), 10);
  store(QStringLiteral("<Glints appVersion=\"1\"><Glint name=\"g.jpg\" checksum=\"10\" timestamp=\"5\"/></Glints>"));
  auto l = open();
  int deleted = 0;
  QObject::connect(l.get(), &CUsrGlintList::GlintDeleted, [&deleted](CUsrImg*) { ++deleted; });
  EXPECT_TRUE(l->DelFile(QStringLiteral("g.jpg")));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(l->count(), 0);
  EXPECT_TRUE(l->picturesDeleted());
  EXPECT_FALSE(l->presetMap().Exists(QStringLiteral("g.jpg")));
  EXPECT_FALSE(QFileInfo::exists(glints + QStringLiteral("/g.jpg")));
  l->SaveGlints();
  EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(UsrGlintList, ALightInitReadsNothing) {
  picture(QStringLiteral("g.jpg"), 10);
  store(QStringLiteral("<Glints appVersion=\"1\"><Glint name=\"g.jpg\" checksum=\"10\" timestamp=\"5\"/></Glints>"));
  // Created directly and not through open, which would call init and read the document at once.
  CUsrGlintList l;
  l.lightinit(glints, glints);
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.SyncGroup(), nullptr);
  EXPECT_EQ(l.GlintDirPath(), glints);
  // A full init may follow a light one on the same object. It then loads the entry and creates the
  // sync group.
  EXPECT_EQ(l.init(glints, glints), true);
  EXPECT_EQ(l.count(), 1);
  EXPECT_NE(l.SyncGroup(), nullptr);
}

TEST_F(UsrGlintList, LogosAndGraphicsKeepTheirFolders) {
  struct Case {
    bool graphics;
    const char* name;
    const char* stored;  // relative to the root; empty: refused
  };
  // The two lists treat names differently. Logos accept a plain file name only, so even a
  // subfolder is refused. Graphics accept subfolders, but no path that leaves their folder.
  const Case cases[] = {
      {false, "shop.gif", "logos/shop.gif"},
      {false, "sub/shop.gif", ""},
      {false, "../shop.gif", ""},
      {true, "buttons/next.gif", "graphics/buttons/next.gif"},
      {true, "top.gif", "graphics/top.gif"},
      {true, "../../escape.gif", ""},
  };
  // The constructors alone create the two folders, as nothing else is called before the checks
  // below.
  CUsrLogoList logos(root.path());
  CUsrGraphicsList graphics(root.path());
  EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("logos"))).isDir());
  EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("graphics"))).isDir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made again for each row, so that no row depends on what the one before did with its
    // download.
    const QString path = download(QStringLiteral("dl"), 12);
    const bool ok = c.graphics ? graphics.AddFile(QString::fromLatin1(c.name), path)
                               : logos.AddFile(QString::fromLatin1(c.name), path);
    // An empty expected path marks a refusal, so its first character decides which result is
    // right.
    EXPECT_EQ(ok, *c.stored != 0);
    if (*c.stored) {
      EXPECT_EQ(QFileInfo(root.filePath(QString::fromLatin1(c.stored))).size(), 12);
      EXPECT_TRUE(c.graphics ? graphics.DelFile(QString::fromLatin1(c.name)) : logos.DelFile(QString::fromLatin1(c.name)));
      EXPECT_FALSE(QFileInfo::exists(root.filePath(QString::fromLatin1(c.stored))));
    }
  }
  // The places the refused names point to: ../shop.gif from the logos folder is the root itself,
  // and ../../escape.gif from the graphics folder is the folder above the root.
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("shop.gif"))));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(root.path()).absolutePath() + QStringLiteral("/escape.gif")));
}

}  // namespace
