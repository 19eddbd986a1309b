/*
 * Tests the picture library: adding, renaming, refreshing, replacing and deleting pictures, the
 * thumbnails made for them, the folders that group them and the actions recorded for the sync
 * group. Each fixture test works in a root of its own, with pictures written to an outside
 * directory and then added, or put straight into the library's directory to be found by a load or
 * a refresh. Questions to the user go to a handler that logs them and gives the answer the test
 * has set. Opening a second list over the same directories plays the next run of the program, so
 * what it shows must have come from disk.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "PictureFiles.h"
#include "TestRoot.h"
#include "app/AppQuestions.h"
#include "app/IProgressView.h"
#include "app/KyGlobals.h"
#include "app/UserDataFile.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/CUtlDebugOn.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "listings/PictureThumbnail.h"

using namespace ky;

namespace {

using Folder = std::shared_ptr<CUsrImgFolder>;

// Holds the directories, the log of questions and the answer to give. Tests open their own lists
// through open(), so a test can put files in place before the library first looks at them.
class UsrImgList : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    setDebugSink(std::make_unique<CUtlDebugOn>());
    images = root.filePath(QStringLiteral("images"));
    thumbs = root.filePath(QStringLiteral("thumbs"));
    outside = root.filePath(QStringLiteral("outside"));
    QDir().mkpath(images);
    QDir().mkpath(thumbs);
    QDir().mkpath(outside);
    // The handler captures the fixture and reads the answer at the time of each question, so a
    // test can switch from Cancel to Ok between two calls. TearDown has to take the handler away
    // again, or a later question would reach a fixture that is gone.
    AppQuestions::setHandler([this](const QString& title, const QString& text, IAppHost::Buttons, IAppHost::Icon) {
      asked << title + QStringLiteral(" | ") + text;
      return answer;
    });
  }
  // Both the question handler and the record of names without a picture are global. Clearing them
  // keeps a name such as bad.jpg, marked by one test, from being known to the next.
  void TearDown() override {
    AppQuestions::setHandler({});
    KyGlobals::ClearNoImage();
  }
  // Every call builds a new list over the same two directories. Pictures already in the images
  // directory are taken in by init(), which is why some tests write files first and open
  // afterwards.
  std::shared_ptr<CUsrImgList> open() {
    auto l = std::make_shared<CUsrImgList>();
    EXPECT_TRUE(l->init(images, thumbs));
    return l;
  }
  // Drops the exists flag that AddFile hands back; a test that needs it calls AddFile itself. A
  // null folder puts the picture into the default folder.
  std::shared_ptr<CUsrImg> add(CUsrImgList& l, const QString& path, bool msg = false, const Folder& f = nullptr,
                               bool dup = false) {
    bool exists = false;
    return l.AddFile(path, msg, f, dup, exists);
  }
  // Writes the picture outside the library, so that adding it has to make a copy and a test can
  // tell the user's own file from the library's.
  QString made(const QString& name, int w = 40, int h = 30) {
    const QString p = outside + QLatin1Char('/') + name;
    EXPECT_TRUE(test::writePicture(p, w, h)) << name.toStdString();
    return p;
  }
  // Reads the size as stored in the file, without applying an orientation tag. An unreadable file
  // gives an invalid size, which matches none of the expected ones.
  static QSize sizeOf(const QString& path) { return QImageReader(path).size(); }
  // This file lies in the data directory, apart from images and thumbs. Lists opened one after the
  // other in a test share it, and that is how folders pass from one run to the next.
  QString foldersFile() const { return UserDataFile::dataDir() + QStringLiteral("/folders.dat"); }
  QString foldersText() const {
    return test::readDataStream(foldersFile(), QStringLiteral("folders"), QStringLiteral("folders.dat"));
  }

  test::TestRoot root;
  QString images, thumbs, outside;
  // Each entry is "title | text", in the order asked. Tests clear the log before a step whose
  // questions they count.
  QStringList asked;
  IAppHost::Answer answer = IAppHost::Answer::Ok;
};

// The longer side becomes 75 and the other follows in proportion: 600 x 400 gives 400 * 75 / 600 =
// 50. For 1000 x 20 the short side would be 1.5, so it is raised to 8.
TEST_F(UsrImgList, ThumbnailsFollowTheLongerSideRule) {
  struct Case {
    const char* file;
    // w and h are the size of the picture written, tw and th the size expected of its thumbnail.
    int w, h, tw, th;
  } cases[] = {
      {"wide.jpg", 600, 400, 75, 50},     // reduced
      {"small.png", 50, 20, 75, 30},      // enlarged until the longer side is 75
      {"strip.gif", 1000, 20, 75, 8},     // the 8-pixel floor
      {"tall.bmp", 30, 300, 8, 75},       // reduced: 7.5 pixels wide, kept at 8
      {"square.jpeg", 75, 75, 75, 75},
  };
  auto l = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto img = add(*l, made(QString::fromLatin1(c.file), c.w, c.h));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->FullWidth(), c.w);
    EXPECT_EQ(img->FullHeight(), c.h);
    // The list reports the size of the original through FullWidth and FullHeight, while ImagePath
    // leads to the thumbnail. Mixing the two up would show here, except in the square case, where
    // both are 75 x 75.
    EXPECT_EQ(sizeOf(img->ImagePath()), QSize(c.tw, c.th));
    EXPECT_EQ(img->ImagePath(), thumbs + QLatin1Char('/') + QString::fromLatin1(c.file));
    EXPECT_TRUE(QFileInfo(img->OrigImagePath()).isFile());
    // The full size is the byte count of the library's copy of the picture, not of the thumbnail.
    EXPECT_EQ(img->FullSize(), QFileInfo(img->OrigImagePath()).size());
  }
  // Portrait pictures follow the same rule: 20 x 50 is scaled by 1.5 to 30 x 75.
  EXPECT_EQ(PictureThumbnail::thumbnailSize(QSize(20, 50)), QSize(30, 75)) << "enlarged, no floor needed";
  // 2 * 75 / 70 is about 2.14 and stays 2, because the 8-pixel floor holds for reduced pictures
  // only.
  EXPECT_EQ(PictureThumbnail::thumbnailSize(QSize(2, 70)), QSize(2, 75)) << "enlarged pictures have no floor";
}

// The file stores 600 x 400 pixels with a tag that turns them, so the library has to report 400 x
// 600 and scale from that: 400 * 75 / 600 = 50 wide.
TEST_F(UsrImgList, ThumbnailHonoursTheExifOrientation) {
  const QString p = outside + QStringLiteral("/turned.jpg");
  ASSERT_TRUE(test::writeTurnedJpeg(p, 600, 400));
  auto l = open();
  auto img = add(*l, p);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->FullWidth(), 400);
  EXPECT_EQ(img->FullHeight(), 600);
  // The reader's size leaves orientation tags out of account, so 50 x 75 here shows that the
  // thumbnail's own pixels are turned.
  QImageReader r(img->ImagePath());
  EXPECT_EQ(r.size(), QSize(50, 75));
}

// Cleaning drops spaces, parentheses, letters outside ASCII and a leading dot, but keeps dots
// further inside. The 32-character limit counts the extension: 40 letters and ".jpeg" keep 32 - 5
// = 27 letters.
TEST_F(UsrImgList, NamesAreCleanedAndMadeUnique) {
  struct Case {
    QString in, out;
    // True only when the name was shortened for its length. Dropped characters do not count, as
    // the first three cases show, and neither does a name of exactly 32 characters.
    bool cut;
  } cases[] = {
      {QStringLiteral("My Photo (2).JPG"), QStringLiteral("MyPhoto2.JPG"), false},
      {QStringLiteral(".hidden..x.png"), QStringLiteral("hidden..x.png"), false},
      {QStringLiteral("Grüße ß.jpg"), QStringLiteral("Gre.jpg"), false},
      {QString(40, QLatin1Char('a')) + QStringLiteral(".jpeg"), QString(27, QLatin1Char('a')) + QStringLiteral(".jpeg"), true},
      {QString(40, QLatin1Char('b')), QString(32, QLatin1Char('b')), true},
      {QString(32, QLatin1Char('c')), QString(32, QLatin1Char('c')), false},
  };
  for (const Case& c : cases) {
    bool cut = false;
    const QString got = CUsrImgList::SanitizeName(c.in, &cut);
    EXPECT_EQ(got, c.out) << c.in.toStdString();
    EXPECT_EQ(got.size() <= 32, true);
    EXPECT_EQ(cut, c.cut) << c.in.toStdString();
  }
  auto l = open();
  // These files arrive after the list was opened and no refresh follows, so UniqueName can know of
  // them only by looking at the directory.
  test::writePicture(images + QStringLiteral("/ab.jpg"), 10, 10);
  test::writePicture(images + QStringLiteral("/ab_qdpro1.jpg"), 10, 10);
  // "a b.jpg" cleans to "ab.jpg", which is taken, and so is the name with suffix 1; the first free
  // number is 2.
  EXPECT_EQ(l->UniqueName(QStringLiteral("a b.jpg")), QStringLiteral("ab_qdpro2.jpg"));
  // A name that cleaning leaves as it was comes back without a suffix even though such a file
  // exists. Whether it may be added is decided by AddFile, which reports the duplicate.
  EXPECT_EQ(l->UniqueName(QStringLiteral("ab.jpg")), QStringLiteral("ab.jpg"));
  EXPECT_EQ(l->UniqueName(QStringLiteral("c d")), QStringLiteral("cd"));
}

// Goes through the ways an addition can end: cancelled by the user, shortened, refused as a
// duplicate, answered with the picture already there, or refused because the file is no usable
// picture.
TEST_F(UsrImgList, AddingAsksAboutLongNamesAndRefusesDuplicates) {
  auto l = open();
  const QString longName = QString(40, QLatin1Char('x')) + QStringLiteral(".jpeg");
  answer = IAppHost::Answer::Cancel;
  EXPECT_FALSE(add(*l, made(longName), true));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("File name too long... | File '") + longName)) << asked[0].toStdString();
  EXPECT_TRUE(l->Images().empty());
  answer = IAppHost::Answer::Ok;
  // The same file again, now with Ok as the answer: its 45 characters are cut to 32 and the
  // extension survives.
  auto img = add(*l, outside + QLatin1Char('/') + longName, true);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->Name().size(), 32);
  EXPECT_TRUE(img->Name().endsWith(QStringLiteral(".jpeg")));

  auto first = add(*l, made(QStringLiteral("My Photo (2).JPG")));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Name(), QStringLiteral("MyPhoto2.JPG"));
  bool exists = false;
  asked.clear();
  // The clash is found under the cleaned name MyPhoto2.JPG, yet the message names the file as the
  // user knows it. The exists flag tells this refusal from other failures.
  EXPECT_FALSE(l->AddFile(outside + QStringLiteral("/My Photo (2).JPG"), true, Folder(), false, exists));
  EXPECT_TRUE(exists);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], QStringLiteral("Already exists... | File 'My Photo (2).JPG' not added. Standard image already exists."));
  // With the duplicate argument set, the call returns the very object added before, not a second
  // picture of the same name.
  EXPECT_EQ(l->AddFile(outside + QStringLiteral("/My Photo (2).JPG"), false, Folder(), true, exists), first);

  // A missing file and a file that is no picture: no picture, the copy removed.
  asked.clear();
  EXPECT_FALSE(add(*l, outside + QStringLiteral("/none.jpg"), true));
  // 2000 bytes keep this file clear of the size check further down, so the refusal comes from its
  // content.
  test::putFileBytes(outside + QStringLiteral("/broken.jpg"), QByteArray(2000, 'z'));
  EXPECT_FALSE(add(*l, outside + QStringLiteral("/broken.jpg"), true));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[1], QStringLiteral("Can not read Standard image... | File 'broken.jpg' is corrupted."));
  EXPECT_FALSE(QFileInfo::exists(images + QStringLiteral("/broken.jpg")));
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/broken.jpg"))) << "the seller's own file stays";
  // A PNG below the threshold is refused.
  const QString tiny = made(QStringLiteral("tiny.png"), 2, 2);
  // Guards the premise of the next check: were the 2 x 2 picture not under 512 bytes, its refusal
  // would say nothing about the threshold.
  ASSERT_LT(QFileInfo(tiny).size(), 512);
  EXPECT_FALSE(add(*l, tiny));
}

// Writing the folders file for each picture would mean 200 writes for this drop. The test holds
// the drop to a single write and then checks that this one write contains all the pictures.
TEST_F(UsrImgList, ADropOfManyFilesWritesTheFoldersFileOnce) {
  auto l = open();
  auto mime = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (int i = 0; i < 200; ++i) urls << QUrl::fromLocalFile(made(QStringLiteral("p%1.jpg").arg(i), 12, 9));
  mime->setUrls(urls);
  // Taken just before the drop, so that writes made while opening the list do not count.
  const int before = l->foldersWrites();
  std::vector<std::shared_ptr<CUsrImg>> added;
  // No folder is given, so the pictures land in the default folder.
  l->OLEDrop(mime.get(), false, &added, nullptr, false);
  EXPECT_EQ(added.size(), 200u);
  EXPECT_EQ(l->foldersWrites() - before, 1);
  EXPECT_EQ(l->DefaultFolder()->numImages(), 200);
  pugi::xml_document doc;
  const QByteArray text = foldersText().toUtf8();
  ASSERT_TRUE(doc.load_buffer(text.constData(), static_cast<size_t>(text.size())));
  // The file stores the bare number of a folder: key "0" here is the folder whose key() is
  // "folder0" in memory.
  const pugi::xml_node def = doc.child("Folders").find_child_by_attribute("Folder", "key", "0");
  EXPECT_EQ(std::distance(def.children("Image").begin(), def.children("Image").end()), 200);
  // The stored size is that of the picture. A thumbnail's size would read 75 here, as 12 x 9 is
  // enlarged.
  EXPECT_STREQ(def.child("Image").attribute("width").value(), "12");
  EXPECT_STREQ(def.child("Image").attribute("height").value(), "9");
  // The group recorded each addition.
  ASSERT_TRUE(l->SyncGroup());
  EXPECT_TRUE(l->SyncGroup()->Actions().item(QStringLiteral("p7.jpg")).toString().startsWith(QStringLiteral("Add:")));
}

// The first half changes folders and pictures, the second opens a new list and checks what was
// kept. Folder numbers matter as much as names, since pictures are found again through them.
TEST_F(UsrImgList, FoldersKeepTheirPicturesAcrossRuns) {
  {
    // The inner block ends the first list before the second is opened, as the end of a run would.
    auto l = open();
    ASSERT_EQ(l->FolderGetAll().size(), 1u);
    EXPECT_EQ(l->DefaultFolder()->key(), QStringLiteral("folder0"));
    EXPECT_EQ(l->DefaultFolder()->Name(), QStringLiteral("Default"));
    EXPECT_FALSE(QFileInfo::exists(foldersFile())) << "nothing is written before the first change";
    // Names are trimmed before they are stored or compared, so the later "Cars" meets this one.
    Folder cars = l->FolderAdd(QStringLiteral("  Cars "), false);
    ASSERT_TRUE(cars);
    EXPECT_EQ(cars->Name(), QStringLiteral("Cars"));
    EXPECT_EQ(cars->key(), QStringLiteral("folder1"));
    // The second argument asks for a message to the user; with false, a refusal is silent.
    EXPECT_FALSE(l->FolderAdd(QStringLiteral("Cars"), true));
    EXPECT_EQ(asked.value(0), QStringLiteral("QdPro | Folder 'Cars' already exists.\r\nPlease choose another name."));
    QString same = QStringLiteral("Cars");
    EXPECT_FALSE(l->FolderRename(cars, same, false)) << "its own name is taken";
    QString other = QStringLiteral("Other");
    EXPECT_FALSE(l->FolderRename(l->DefaultFolder(), other, false));
    auto img = add(*l, made(QStringLiteral("car.png"), 100, 80), false, cars);
    ASSERT_TRUE(img);
    EXPECT_EQ(cars->numImages(), 1);
    EXPECT_FALSE(l->FolderDelete(cars, false)) << "not empty";
    EXPECT_FALSE(l->FolderDelete(l->DefaultFolder(), false));
    // FolderRename takes the name by reference and writes the trimmed form back, so the caller
    // sees the name really in use.
    QString renamed = QStringLiteral(" Autos ");
    EXPECT_TRUE(l->FolderRename(cars, renamed, false));
    EXPECT_EQ(renamed, QStringLiteral("Autos"));
    // This folder takes number 2 and is deleted at once. The number stays used up, which the last
    // check of the test relies on.
    Folder empty = l->FolderAdd(QStringLiteral("Empty"), false);
    EXPECT_TRUE(l->FolderDelete(empty, false));
    auto two = add(*l, made(QStringLiteral("two.jpg")), false, cars);
    // Setting no folder moves the picture to the default folder. Both counts follow: car.png stays
    // in its folder and two.jpg is now counted in the default one.
    l->FolderImgSet(two, nullptr);
    EXPECT_EQ(two->folder(), l->DefaultFolder());
    EXPECT_EQ(cars->numImages(), 1);
    EXPECT_EQ(l->DefaultFolder()->numImages(), 1);
  }
  auto l = open();
  ASSERT_EQ(l->FolderGetAll().size(), 2u);
  Folder autos = l->FolderGet(QStringLiteral("folder1"));
  ASSERT_TRUE(autos);
  EXPECT_EQ(autos->Name(), QStringLiteral("Autos"));
  ASSERT_TRUE(l->imageNamed(QStringLiteral("car.png")));
  EXPECT_EQ(l->imageNamed(QStringLiteral("car.png"))->folder(), autos);
  EXPECT_EQ(l->imageNamed(QStringLiteral("car.png"))->FullWidth(), 100);
  EXPECT_EQ(l->imageNamed(QStringLiteral("two.jpg"))->folder(), l->DefaultFolder());
  // Numbers 1 and 2 were handed out in the first run, so the next is 3. The counter must therefore
  // be stored with the folders rather than worked out from those still there.
  EXPECT_EQ(l->FolderAdd(QStringLiteral("Next"), false)->key(), QStringLiteral("folder3")) << "keys are not reused";
}

TEST_F(UsrImgList, ADamagedFoldersFileIsPutAsideNotOverwritten) {
  { auto l = open(); }
  QDir().mkpath(UserDataFile::dataDir());
  // The stream itself is well formed, but its text breaks off inside a folder's tag. Reading
  // succeeds and parsing fails, and folder "A" is not rescued from the remains.
  ASSERT_TRUE(test::writeDataStream(foldersFile(), QStringLiteral("folders"), QStringLiteral("folders.dat"),
                                    QStringLiteral("<Folders nextkey=\"3\"><Folder name=\"A\" key=\"1\"")));
  const QByteArray damaged = test::fileBytes(foldersFile());
  test::writePicture(images + QStringLiteral("/x.jpg"), 20, 20);
  auto l = open();
  EXPECT_EQ(l->FolderGetAll().size(), 1u);
  ASSERT_TRUE(l->imageNamed(QStringLiteral("x.jpg")));
  EXPECT_EQ(l->imageNamed(QStringLiteral("x.jpg"))->folder(), l->DefaultFolder());
  // This is the first change after the load, and it writes a new folders file. The old bytes must
  // be in the .damaged copy by then, or they would be lost.
  l->FolderAdd(QStringLiteral("New"), false);
  EXPECT_EQ(test::fileBytes(foldersFile() + QStringLiteral(".damaged")), damaged);
  EXPECT_TRUE(foldersText().contains(QStringLiteral("name=\"New\"")));
}

// Refresh compares the directory with the list and settles each difference in its own way: a name
// to clean, a file that is no picture, a new picture and one that vanished.
TEST_F(UsrImgList, RefreshRenamesSkipsDamagedFilesAndDropsVanishedOnes) {
  // Pictures the library found at its start: mapped, no action pending.
  test::writePicture(images + QStringLiteral("/ab.jpg"), 40, 30);
  test::writePicture(images + QStringLiteral("/gone.jpg"), 40, 30);
  auto l = open();
  ASSERT_TRUE(l->imageNamed(QStringLiteral("gone.jpg")));
  // Cleans to ab.jpg, which already belongs to another picture, so the refresh has to rename the
  // file to ab_qdpro1.jpg.
  test::writePicture(images + QStringLiteral("/a b.jpg"), 30, 30);
  test::putFileBytes(images + QStringLiteral("/bad.jpg"), QByteArray("\xff\xd8\xff\xe0 not really", 16));
  test::writePicture(images + QStringLiteral("/later.png"), 60, 60);
  ASSERT_TRUE(QFile::remove(images + QStringLiteral("/gone.jpg")));
  QStringList events;
  QObject::connect(l.get(), &CUsrImgList::ImageAdded, [&](CUsrImg* i) { events << QStringLiteral("added ") + i->Name(); });
  // The handler asks to cancel, but the file has already vanished, so the picture is dropped all
  // the same. Both events are still expected.
  QObject::connect(l.get(), &CUsrImgList::ImageToBeDeleted, [&](CUsrImg* i, bool canCancel, bool* cancel) {
    events << QStringLiteral("to be deleted ") + i->Name() + (canCancel ? QStringLiteral(" (may cancel)") : QString());
    *cancel = true;  // not looked at
  });
  QObject::connect(l.get(), &CUsrImgList::ImageDeleted, [&](CUsrImg* i) { events << QStringLiteral("deleted ") + i->Name(); });
  l->Refresh(false);
  EXPECT_TRUE(events.contains(QStringLiteral("added ab_qdpro1.jpg")));
  EXPECT_TRUE(events.contains(QStringLiteral("added later.png")));
  EXPECT_TRUE(events.contains(QStringLiteral("to be deleted gone.jpg")));
  EXPECT_TRUE(events.contains(QStringLiteral("deleted gone.jpg")));
  EXPECT_FALSE(l->imageNamed(QStringLiteral("gone.jpg")));
  EXPECT_FALSE(QFileInfo::exists(thumbs + QStringLiteral("/gone.jpg")));
  EXPECT_TRUE(QFileInfo::exists(images + QStringLiteral("/ab_qdpro1.jpg")));
  EXPECT_FALSE(QFileInfo::exists(images + QStringLiteral("/a b.jpg")));
  // The damaged file stays, out of the library, and is not reported as deleted.
  EXPECT_FALSE(l->imageNamed(QStringLiteral("bad.jpg")));
  EXPECT_TRUE(QFileInfo::exists(images + QStringLiteral("/bad.jpg")));
  // The unreadable file's name is remembered, which is how the library tells it from a file that
  // was deleted.
  EXPECT_TRUE(KyGlobals::NoImage(QStringLiteral("bad.jpg"), true, false, false));
  const Dictionary& actions = l->SyncGroup()->Actions();
  EXPECT_FALSE(actions.Exists(QStringLiteral("bad.jpg")));
  // To the sync group a rename is two actions: the old name is deleted and the new one added.
  EXPECT_TRUE(actions.item(QStringLiteral("a b.jpg")).toString().startsWith(QStringLiteral("Delete:")));
  EXPECT_TRUE(actions.item(QStringLiteral("ab_qdpro1.jpg")).toString().startsWith(QStringLiteral("Add:")));
  EXPECT_TRUE(actions.item(QStringLiteral("gone.jpg")).toString().startsWith(QStringLiteral("Delete:")));
  EXPECT_FALSE(actions.Exists(QStringLiteral("later.png"))) << "a found file only enters the map";
  EXPECT_TRUE(l->SyncGroup()->items().contains(QStringLiteral("later.png")));
}

// A deletion can be vetoed, can move the file to the trash at once or can leave it in place for
// later. The three pictures take one way each.
TEST_F(UsrImgList, DeletingMovesTheFileToTheTrashAndRecordsARemoval) {
  for (const char* n : {"keep.jpg", "drop.jpg", "gone.jpg"})
    test::writePicture(images + QLatin1Char('/') + QLatin1String(n), 40, 30);
  auto l = open();
  auto keep = l->imageNamed(QStringLiteral("keep.jpg"));
  auto drop = l->imageNamed(QStringLiteral("drop.jpg"));
  auto gone = l->imageNamed(QStringLiteral("gone.jpg"));
  ASSERT_TRUE(keep && drop && gone);
  bool cancel = true;
  // The handler reads the local variable at each signal, so changing it below changes the answer
  // without connecting again.
  auto c = QObject::connect(l.get(), &CUsrImgList::ImageToBeDeleted, [&](CUsrImg*, bool, bool* answerCancel) { *answerCancel = cancel; });
  // After a veto nothing may have changed: the picture is still listed, both its files exist and
  // no removal is recorded.
  EXPECT_FALSE(l->Del(keep, true));
  EXPECT_TRUE(l->imageNamed(QStringLiteral("keep.jpg")));
  EXPECT_TRUE(QFileInfo::exists(keep->OrigImagePath()));
  EXPECT_TRUE(QFileInfo::exists(keep->ImagePath()));
  EXPECT_FALSE(l->SyncGroup()->Actions().item(QStringLiteral("keep.jpg")).toString().startsWith(QStringLiteral("Remove")));
  cancel = false;
  EXPECT_TRUE(l->Del(drop, true));
  // With false as the second argument the picture's original stays in the images directory, while
  // drop.jpg above went to the trash at once.
  EXPECT_TRUE(l->Del(gone, false));
  EXPECT_FALSE(QFileInfo::exists(drop->OrigImagePath()));
  EXPECT_TRUE(QFileInfo::exists(CUsrImgList::trashDir() + QStringLiteral("/drop.jpg")));
  EXPECT_TRUE(QFileInfo::exists(gone->OrigImagePath())) << "the file stays until the service confirms";
  EXPECT_FALSE(QFileInfo::exists(drop->ImagePath()));
  Dictionary deletes;
  l->GetDeletes(deletes);
  EXPECT_EQ(deletes.Keys(), (QStringList{QStringLiteral("drop.jpg"), QStringLiteral("gone.jpg")}));
  // The value handed out is the part of the recorded action between its first and second colon: of
  // "a:b:c" it would be "b".
  EXPECT_EQ(deletes.item(QStringLiteral("gone.jpg")).toString(),
            l->SyncGroup()->Actions().item(QStringLiteral("gone.jpg")).toString().section(QLatin1Char(':'), 1, 1));
  Dictionary latest;
  l->LatestDeletes(latest);
  EXPECT_EQ(latest.Keys(), deletes.Keys());
  // After a good run: files of names the run did not erase go, those of held names stay.
  Dictionary pretenders, erased;
  // Both names are offered for clean-up. gone.jpg is no longer in the list, so its file moves to
  // the trash; keep.jpg is still held and must stay.
  pretenders.setItem(QStringLiteral("gone.jpg"), 1);
  pretenders.setItem(QStringLiteral("keep.jpg"), 1);
  l->RemoveLocalFiles(pretenders, erased);
  EXPECT_FALSE(QFileInfo::exists(images + QStringLiteral("/gone.jpg")));
  EXPECT_TRUE(QFileInfo::exists(CUsrImgList::trashDir() + QStringLiteral("/gone.jpg")));
  EXPECT_TRUE(QFileInfo::exists(images + QStringLiteral("/keep.jpg")));
  // The handler refers to a local variable that is destroyed before the list is, so the connection
  // is cut first.
  QObject::disconnect(c);
}

// Plays the changes that come from the group, where a picture arrives as a downloaded file
// together with the name it is to have.
TEST_F(UsrImgList, GroupEventsKeepTheReplacedPicture) {
  auto l = open();
  Folder cars = l->FolderAdd(QStringLiteral("Cars"), false);
  auto old = add(*l, made(QStringLiteral("car.jpg"), 40, 30), false, cars);
  ASSERT_TRUE(old);
  const QByteArray oldBytes = test::fileBytes(old->OrigImagePath());
  const QString download = root.filePath(QStringLiteral("dl.tmp"));
  // Written under a .png name and then renamed, so the download's own name does not tell its
  // format. It is then stored as car.jpg while holding PNG data.
  test::writePicture(download + QStringLiteral(".png"), 90, 45);
  ASSERT_TRUE(QFile::rename(download + QStringLiteral(".png"), download));
  EXPECT_TRUE(l->ModFile(QStringLiteral("car.jpg"), download));
  auto now = l->imageNamed(QStringLiteral("car.jpg"));
  ASSERT_TRUE(now);
  // The replacement goes to the default folder; it does not inherit the folder of the picture it
  // replaces.
  EXPECT_EQ(now->folder(), l->DefaultFolder());
  EXPECT_EQ(now->FullWidth(), 90);
  EXPECT_EQ(test::fileBytes(CUsrImgList::trashDir() + QStringLiteral("/car.jpg")), oldBytes);
  EXPECT_TRUE(l->picturesDeleted());
  // Erase: the deletion is being sent; the files wait for the service's answer.
  l->EraseFile(QStringLiteral("car.jpg"));
  EXPECT_TRUE(l->imageNamed(QStringLiteral("car.jpg")));
  EXPECT_TRUE(QFileInfo::exists(images + QStringLiteral("/car.jpg")));
  EXPECT_EQ(l->pendingErase(), QStringList{QStringLiteral("car.jpg")});
  // A download that is no picture stays in the folder, out of the library.
  test::putFileBytes(download, QByteArray(3000, 'q'));
  // True here means that the file was taken over, not that it is a picture. A caller that needs
  // the picture has to look it up by name.
  EXPECT_TRUE(l->AddFile(QStringLiteral("junk.jpg"), download));
  EXPECT_FALSE(l->imageNamed(QStringLiteral("junk.jpg")));
  EXPECT_TRUE(QFileInfo::exists(images + QStringLiteral("/junk.jpg")));
  EXPECT_TRUE(KyGlobals::NoImage(QStringLiteral("junk.jpg"), true, false, false));
}

TEST_F(UsrImgList, ALibraryPictureIsWhatTheListingPreviewReads) {
  // The template engine finds a picture's preview size, full-size file and width
  // through the preview interface of the image it is handed.
  auto l = open();
  auto img = add(*l, made(QStringLiteral("wide.jpg"), 600, 400));
  ASSERT_TRUE(img);
  // Goes through the base interface on purpose, since that is all the template engine is given;
  // the cast fails if the picture class stops offering the preview interface.
  const IImage* handed = img.get();
  const auto* preview = dynamic_cast<const IPreviewPicture*>(handed);
  ASSERT_NE(preview, nullptr);
  // At 96 dots per inch (no screen): 340 x 227, cut to 250 wide.
  EXPECT_EQ(preview->PreviewSize(), QSize(250, 167));
  EXPECT_EQ(preview->OrigImagePath(), img->OrigImagePath());
  EXPECT_EQ(preview->FullWidth(), 600);
}

// 100 x 50 comes to 56.69 x 28.35 and is rounded. 640 x 480 would be about 363 x 272, so the width
// is cut to 250 and the height follows in proportion, to 187.
TEST(UsrImg, PreviewSizeIsCappedAt250) {
  int w = 0, h = 0;
  CUsrImg::previewSize(640, 480, 15, 15, w, h);
  EXPECT_EQ(w, 250);
  EXPECT_EQ(h, 187);
  CUsrImg::previewSize(100, 50, 15, 15, w, h);
  EXPECT_EQ(w, 57);  // 56.69
  EXPECT_EQ(h, 28);  // 28.35
}

}  // namespace

namespace {

// Logs the calls that set up and hide the window, in order. It keeps only a reference to the log,
// so the log has to outlive it.
struct FakeProgress : IProgressView {
  explicit FakeProgress(QStringList& log) : m_log(log) { m_log << QStringLiteral("made"); }
  void init(bool bForce) override { m_log << QStringLiteral("init ") + (bForce ? QStringLiteral("forced") : QStringLiteral("start-up")); }
  void setText(const QString& text) override { m_log << text; }
  void setMax(float max) override { m_log << QStringLiteral("max ") + QString::number(static_cast<double>(max)); }
  int Max() const override { return 0; }
  void Increase(int) override {}
  void hideWindow() override { m_log << QStringLiteral("hidden"); }
  QStringList& m_log;
};

TEST_F(UsrImgList, AProgressWindowOnlyFromFiveHundredSteps) {
  QStringList log;
  setProgressViewFactory([&log] { return std::make_unique<FakeProgress>(log); });
  auto l = open();
  EXPECT_TRUE(log.isEmpty()) << "an empty folder shows no progress";
  l->InitProgress(499);
  EXPECT_TRUE(log.isEmpty());
  l->InitProgress(500);
  // The window made for 500 steps is kept: the expected log has one "made" and one maximum, and
  // 800 leaves no trace.
  l->InitProgress(800);
  EXPECT_EQ(log, (QStringList{QStringLiteral("made"), QStringLiteral("max 500"), QStringLiteral("Initializing Standard images"),
                              QStringLiteral("init start-up")}));
  // The factory captures the local log by reference, so it must not stay installed after the test.
  setProgressViewFactory({});
  l->ObjectCleanup();
}

}  // namespace
