// The picture album and the Glintline album on a root of their own, against the fake
// service on 127.0.0.1 where a deletion needs a synchronisation: the texts of sizes
// and dates, the old mark, new folders, deleting (declined, failed, done), archiving
// on a change of service user, drops, and a picture of the album for a person to see.
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "ServiceTestEnv.h"
#include "SyncRunTest.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/ClipboardFormats.h"
#include "app/CKyAppCfg.h"
#include "app/CfgKeys.h"
#include "app/KyGlobals.h"
#include "foundation/host/Utilities.h"
#include "listings/CUsrGlintList.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "service/CSync.h"
#include "shell/AlbumNamesModel.h"
#include "shell/CTransferData.h"
#include "shell/CtlThumbnailViewer.h"
#include "shell/GlintAlbum.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/ctlAlbum.h"
#include "shell/frmListConfirmation.h"
#include "shell/frmMainMDI.h"
#include "TestPaths.h"

using namespace ky;
using namespace ky::test;

namespace {

// Encodes a one-colour picture in memory. The format is independent of any file name, which lets
// tests put PNG data into a file named .gif.
QByteArray pictureBytes(int w, int h, const char* format, QColor colour = QColor(30, 120, 200)) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format, 90);
  return bytes;
}

// ----- texts without a window

TEST(AlbumTexts, SizesAreRoundedHalfToEven) {
  // 1536 bytes are 1.5 KB and 2560 are 2.5 KB, and both round to the even 2, while 3584 at 3.5
  // goes to 4. The two albums differ below one KB: the picture album shows 0 KB for 512 bytes, the
  // other shows at least 1 KB, even for 0 bytes.
  struct Case {
    qint64 bytes;
    const char* picture;
    const char* glint;
  } cases[] = {
      {1536, "2 KB", "2 KB"}, {2560, "2 KB", "2 KB"}, {400, "0 KB", "1 KB"},  {500, "0 KB", "1 KB"},
      {512, "0 KB", "1 KB"},  {1000, "1 KB", "1 KB"}, {1024, "1 KB", "1 KB"}, {1535, "1 KB", "1 KB"},
      {3584, "4 KB", "4 KB"}, {0, "0 KB", "1 KB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumBase::SizeText(c.bytes), QString::fromLatin1(c.picture)) << c.bytes;
    EXPECT_EQ(AlbumBase::GlintSizeText(c.bytes), QString::fromLatin1(c.glint)) << c.bytes;
  }
}

TEST(AlbumTexts, ServiceDatesAreThePacificDayOfTheSeason) {
  // 2023-11-15 07:00 universal time: midnight in summer time, the evening before in winter.
  EXPECT_EQ(AlbumBase::ServiceDateText(1700031600, true), QStringLiteral("2023-11-15"));
  // Seven hours behind universal time gives 00:00 on the 15th, eight hours gives 23:00 on the
  // 14th. The flag therefore changes the day shown, not merely the hour.
  EXPECT_EQ(AlbumBase::ServiceDateText(1700031600, false), QStringLiteral("2023-11-14"));
  // A time of 0 means that there is no date and gives an empty text, not a day in 1969 or 1970.
  EXPECT_EQ(AlbumBase::ServiceDateText(0, true), QString());
  EXPECT_EQ(AlbumBase::ServiceDateText(0), QString());
}

TEST(AlbumTexts, OldPicturesAreThoseViewedBeforeTheThreshold) {
  // With 45 days the threshold lies 30 days back, with 15 days it is now. A picture viewed exactly
  // at the threshold is not old, one second earlier it is. A viewing time of 0 is not old,
  // although it lies before both thresholds.
  const qint64 now = 1700000000, day = 86400;
  struct Case {
    qint64 expireDays;
    qint64 viewed;
    bool old;
  } cases[] = {
      {45, now - 31 * day, true},  {45, now - 29 * day, false}, {45, now - 30 * day, false},
      {45, now - 30 * day - 1, true}, {45, 0, false},            {15, now - 1, true},
      {15, now, false},            {15, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AlbumBase::IsOld(c.viewed, AlbumBase::OldThreshold(now, c.expireDays)), c.old)
        << c.expireDays << " " << (now - c.viewed) / day;
}

TEST(AlbumTexts, ANewFolderTakesTheFirstFreeNumberWhateverTheCase) {
  // The numbering starts at 1 and ignores names of another form, such as Default.
  EXPECT_EQ(ctlAlbum::NewFolderName({QStringLiteral("Default")}), QStringLiteral("New Folder 1"));
  EXPECT_EQ(ctlAlbum::NewFolderName({QStringLiteral("Default"), QStringLiteral("new folder 1")}),
            QStringLiteral("New Folder 2"));
  // Both 1 and 2 are taken, whatever their order and case, so 3 is the first free number.
  EXPECT_EQ(ctlAlbum::NewFolderName({QStringLiteral("NEW FOLDER 2"), QStringLiteral("New Folder 1")}),
            QStringLiteral("New Folder 3"));
}

// ----- the album on a root

class Album : public SyncRunTest {
 protected:
  // Prepares the root through the base class, then takes over the message boxes and fetches the
  // picture library. A fatal failure in the base SetUp just returns from it, so it has to be
  // checked here before the application is used.
  void SetUp() override {
    SyncRunTest::SetUp();
    if (HasFatalFailure()) return;
    // Replaces the real message box: it records title and text and returns the next prepared
    // answer. With no answer prepared it says No, so an unexpected question declines instead of
    // blocking the run. It captures this, so TearDown has to remove it.
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon, ShellMessages::Answer) {
      asked << title + QStringLiteral(" | ") + text;
      return answers.isEmpty() ? ShellMessages::Answer::No : answers.takeFirst();
    });
    pictures = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
    ASSERT_TRUE(pictures);
  }
  // Undoes SetUp in reverse. The album goes first because it works on the library, then the
  // reference to the library, and the base class last, as it owns the environment under both.
  void TearDown() override {
    album.reset();
    pictures.reset();
    ShellMessages::setHandler({});
    SyncRunTest::TearDown();
  }
  // Puts three small pictures into the root. Their 64 x 48 size is what the row test expects, and
  // mapOnService reads the same files back as the content on the service.
  void writeRootFiles() override {
    SyncRunTest::writeRootFiles();
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
      writeFile(rootFile(QStringLiteral("images/") + QLatin1String(n)), pictureBytes(64, 48, "jpg"));
  }
  // The service holds the three pictures of the root with these times; a first run maps them.
  void mapOnService(qint64 ta, qint64 tb, qint64 tc) {
    // The map is built from the files on disk, so the service and the root hold the same bytes
    // under the same names and differ in nothing but the times passed in.
    fake::FakeGroup map;
    map.tag = QStringLiteral("Images");
    map.timestamp = 1700000000;
    const std::pair<const char*, qint64> objs[] = {{"a.jpg", ta}, {"b.jpg", tb}, {"c.jpg", tc}};
    for (const auto& [name, ts] : objs) {
      fake::FakeGroupObject o;
      o.name = QString::fromLatin1(name);
      o.timestamp = ts;
      o.content = fileBytes(rootFile(QStringLiteral("images/") + o.name));
      map.objects << o;
    }
    service->setGroupMap(QStringLiteral("IMAGES"), map);
    KyGlobals::KyApp().setForceFullImagesSync(true);
    // A failed assertion here leaves this helper alone; the calling test goes on.
    ASSERT_TRUE(runSync([this] { return sync->SyncImages(); }));
    // Exactly one completion, and a good one, is expected. The recorded errors are printed when
    // that fails.
    ASSERT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  }
  // The album as the main window fills it.
  void open() {
    // Tests prepare folders, times and settings before calling this, because the album takes over
    // what the library holds at this point.
    album = std::make_unique<ctlAlbum>();
    album->resize(900, 200);
    album->Initialize();
    // The pictures are added as one group between BeginUpdate and EndUpdate, and the folder to
    // show is chosen after that, when the rows exist.
    album->BeginUpdate();
    for (const auto& img : pictures->Images()) album->addImage(img);
    album->EndUpdate();
    album->SetDefaultFolder();
    // The tests ask for isVisible on parts of the album, and Qt reports a child as visible only
    // while its window is shown.
    album->show();
  }
  QString defaultKey() const { return pictures->DefaultFolder()->key(); }
  AlbumNamesModel* defaultNames() const { return album->namesModel(defaultKey()); }
  // A folder without a model gives an empty list, just like an empty folder. A test that must tell
  // them apart asks namesModel itself.
  QStringList rowsOf(const QString& folderKey) const {
    auto* m = album->namesModel(folderKey);
    return m ? m->keys() : QStringList();
  }
  // Answers the list confirmation that the next step shows.
  void answerConfirmation(bool yes) {
    // Has to be called before the step that opens the dialog, since that step does not return
    // until the dialog is closed. The timer fires inside the dialog's own event loop and presses
    // the button there. If no confirmation is open at that moment, nothing is pressed and the call
    // is used up.
    QTimer::singleShot(0, [yes] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<frmListConfirmation*>(w); c && c->isVisible())
          (yes ? c->yesButton() : c->noButton())->click();
    });
  }
  // Replaces the selection by the named rows. Names are turned into rows at the moment of the
  // call, so the helper also works after sorting.
  void selectRows(const QString& folderKey, const QStringList& names) {
    QTreeView* v = album->namesView(folderKey);
    auto* m = album->namesModel(folderKey);
    v->selectionModel()->clearSelection();
    for (const QString& n : names)
      v->selectionModel()->select(m->index(m->rowOf(n), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  void selectFolder(const QString& key) {
    for (int r = 0; r < album->folderModel()->rowCount(); ++r)
      if (album->folderModel()->item(r)->data(Qt::UserRole).toString() == key)
        album->folderList()->setCurrentIndex(album->folderModel()->index(r, 0));
    // Confirms that the album followed the change of the current row, since the steps after it act
    // on the selected folder.
    ASSERT_EQ(album->selectedFolderKey(), key);
  }
  // Looks at the disk, not at the library, so a test can see when the file itself goes.
  bool inImages(const QString& n) const { return QFileInfo::exists(rootFile(QStringLiteral("images/") + n)); }
  // Gives the names in the order in which the service received them. A test that deletes several
  // pictures sorts them first.
  QStringList serviceDeletes() const {
    QStringList out;
    for (const fake::FakeGroupAction& a : service->groupActions(QStringLiteral("IMAGES")))
      if (a.action == QLatin1String("Delete")) out << a.name;
    return out;
  }

  std::shared_ptr<CUsrImgList> pictures;
  // Empty until a test calls open, and released in TearDown before the library.
  std::unique_ptr<ctlAlbum> album;
  // One entry for each message, as title, a bar and the text.
  QStringList asked;
  // Taken from the front, one for each message. Tests assign the whole list anew before a step,
  // which also drops answers left unused.
  QList<ShellMessages::Answer> answers;
};

TEST_F(Album, RowsShowSizesDimensionsDatesAndTheOldMarkOnBothSidesOfTheLimit) {
  // The times are counted back from the present, because the album compares them with the clock.
  // The two pictures lie a full day on either side of the 30-day limit, so the time the test takes
  // does not matter.
  const qint64 now = ky::unixTime(ky::Now()), day = 86400;
  // Expire days 45: viewed 31 days ago is old, 29 days ago is not.
  mapOnService(now - 31 * day, now - 29 * day, 0);
  open();
  auto* m = defaultNames();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->count(), 3);
  const auto* a = m->rowAt(m->rowOf(QStringLiteral("a.jpg")));
  const auto* b = m->rowAt(m->rowOf(QStringLiteral("b.jpg")));
  ASSERT_TRUE(a && b);
  // Read from the file, as the length of a JPEG depends on the encoder.
  const qint64 size = QFileInfo(rootFile(QStringLiteral("images/a.jpg"))).size();
  EXPECT_EQ(m->data(m->index(m->rowOf(QStringLiteral("a.jpg")), 1), Qt::DisplayRole).toString(),
            AlbumBase::SizeText(size));
  EXPECT_EQ(a->dimensions, QStringLiteral("64 x 48"));
  EXPECT_TRUE(a->old);
  EXPECT_FALSE(b->old);
  // The date column shows the time that the service gave for the picture, which is also what
  // decides the old mark.
  EXPECT_EQ(a->date, AlbumBase::ServiceDateText(now - 31 * day));
  EXPECT_EQ(m->data(m->index(m->rowOf(QStringLiteral("a.jpg")), 0), Qt::ToolTipRole).toString(),
            QStringLiteral("Image Name - a.jpg - Image could be deleted soon!"));
  EXPECT_EQ(m->data(m->index(m->rowOf(QStringLiteral("b.jpg")), 0), Qt::ToolTipRole).toString(),
            QStringLiteral("Image Name"));
  EXPECT_EQ(m->data(m->index(0, 3), Qt::ToolTipRole).toString(), QStringLiteral("Last Viewed"));

  // The preview of the old picture carries the label under it; the other does not.
  selectRows(defaultKey(), {QStringLiteral("a.jpg")});
  // The label depends on the selected row, so it has to vanish again when b.jpg is selected.
  EXPECT_TRUE(album->labelOld()->isVisible());
  EXPECT_EQ(album->labelOld()->text(), QStringLiteral("Image could be deleted soon!"));
  selectRows(defaultKey(), {QStringLiteral("b.jpg")});
  EXPECT_FALSE(album->labelOld()->isVisible());
  // The preview uses the small copy in the thumbs folder, not the picture in images.
  EXPECT_EQ(album->previewFile(), rootFile(QStringLiteral("thumbs/b.jpg")));

  // The thumbnails come only when the folder is first shown so, in the names' order.
  EXPECT_FALSE(album->thumbFilled(defaultKey()));
  // The first switch to thumbnails fills them, which the checks just before and after this click
  // pin down.
  QTest::mouseClick(album->thumbViewToggle(), Qt::LeftButton);
  EXPECT_TRUE(album->thumbFilled(defaultKey()));
  EXPECT_TRUE(album->thumbView(defaultKey())->isVisible());
  EXPECT_FALSE(album->namesView(defaultKey())->isVisible());
  const ThumbnailViewModel& thumbs = album->thumbView(defaultKey())->model();
  EXPECT_EQ(thumbs.count(), 3);
  // Records are found by name, so the check does not depend on the order of the thumbnails. The
  // mark has to agree with the old flag of the row.
  EXPECT_TRUE(thumbs.record(thumbs.recordIndex(QStringLiteral("a.jpg"))).oldMark);
  EXPECT_FALSE(thumbs.record(thumbs.recordIndex(QStringLiteral("b.jpg"))).oldMark);

  // Sorting by name twice reverses the order; then by date ascends.
  album->SortNames(0);
  EXPECT_EQ(m->keys(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  // A second call with the same column turns the order round, so the number of calls matters, not
  // just the column.
  album->SortNames(0);
  EXPECT_EQ(m->keys(), (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
  album->SortNames(3);
  // c.jpg has the time 0 and comes first, then a.jpg from 31 days ago, then b.jpg from 29 days
  // ago.
  EXPECT_EQ(m->keys(), (QStringList{"c.jpg", "a.jpg", "b.jpg"}));
}

TEST_F(Album, NewFoldersTakeTheFirstFreeNameAndTheSelectedFolderIsKept) {
  open();
  // Added to the library directly, not through the album. The count of 2 in the next line shows
  // that the open album follows such changes.
  ASSERT_TRUE(pictures->FolderAdd(QStringLiteral("new folder 1"), false));
  EXPECT_EQ(album->NumFolders(), 2);
  // The name in small letters blocks number 1, so the button must arrive at New Folder 2.
  QTest::mouseClick(album->addFolderButton(), Qt::LeftButton);
  ASSERT_EQ(album->NumFolders(), 3);
  QStringList names;
  for (int r = 0; r < album->folderModel()->rowCount(); ++r) names << album->folderModel()->item(r)->text();
  EXPECT_TRUE(names.contains(QStringLiteral("New Folder 2"))) << names.join(QLatin1Char('|')).toStdString();
  // The default folder keeps the first row, whatever the names of the others.
  EXPECT_EQ(names.first(), pictures->DefaultFolder()->Name());
  // The new folder is shown and remembered for the next start.
  const QString shown = album->selectedFolderKey();
  EXPECT_EQ(pictures->FolderGet(shown)->Name(), QStringLiteral("New Folder 2"));
  EXPECT_EQ(KyGlobals::KyApp().cfg()->ImageFolderSel(), shown);

  // A folder that holds a picture is not deleted.
  auto second = pictures->FolderGet(shown);
  // Moving a picture in the library moves its row in the album too, and it makes the folder
  // non-empty for the refusal below.
  pictures->FolderImgSet(pictures->imageNamed(QStringLiteral("a.jpg")), second);
  EXPECT_EQ(rowsOf(shown), QStringList{QStringLiteral("a.jpg")});
  album->DeleteFolder(second);
  EXPECT_EQ(album->NumFolders(), 3);
  // The folder is kept because of the picture in it, and the user is told so.
  EXPECT_TRUE(asked.last().contains(QStringLiteral("An image folder must be empty before it can be deleted")));
}

TEST_F(Album, DeletingDeclinedKeepsEveryPicture) {
  mapOnService(1600000000, 1600000000, 1600000000);
  open();
  // Taken after the first run, so the comparison at the end covers the two declined attempts
  // alone.
  const int before = int(service->requests().size());
  // "No" in the list, then "Cancel" to the synchronisation question.
  for (bool yes : {false, true}) {
    // The selection is made again in each round, so the second does not depend on what the first
    // left selected.
    selectRows(defaultKey(), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    answerConfirmation(yes);
    // In the first round the answer stays unused, because a No in the list ends the deletion
    // before the synchronisation question. The second round sets the list anew.
    answers = {ShellMessages::Answer::Cancel};
    QTest::mouseClick(album->deleteImageButton(), Qt::LeftButton);
    EXPECT_EQ(defaultNames()->count(), 3);
    EXPECT_TRUE(pictures->imageNamed(QStringLiteral("a.jpg")));
    EXPECT_TRUE(pictures->imageNamed(QStringLiteral("b.jpg")));
    EXPECT_TRUE(inImages(QStringLiteral("a.jpg")) && inImages(QStringLiteral("b.jpg")));
  }
  // One question for two rounds proves that it appears only after the list was confirmed.
  EXPECT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked.first().startsWith(QStringLiteral("Quendal Pro | In order to finish deleting your images")));
  // A declined deletion must not reach the service at all.
  EXPECT_EQ(int(service->requests().size()), before);
  // The album must be following the library again after a cancelled deletion, or later changes
  // would not show in its rows.
  EXPECT_TRUE(album->listening());
}

TEST_F(Album, AFailedSynchronisationListsTheDeletedPicturesAgainInTheirFolders) {
  mapOnService(1600000000, 1600000000, 1600000000);
  auto second = pictures->FolderAdd(QStringLiteral("Second"), false);
  pictures->FolderImgSet(pictures->imageNamed(QStringLiteral("b.jpg")), second);
  open();
  // Makes the service answer the request that carries the deletions with status 500, so the run
  // fails after the user has agreed to everything.
  service->addFault(fake::FakeFault::of(fake::FakeFault::Kind::Status500, QStringLiteral("GroupActionReq")));

  selectRows(defaultKey(), {QStringLiteral("a.jpg")});
  answerConfirmation(true);
  answers = {ShellMessages::Answer::Ok};
  QTest::mouseClick(album->deleteImageButton(), Qt::LeftButton);
  // The second folder has to be shown first, because the key press goes to its own names view.
  selectFolder(second->key());
  selectRows(second->key(), {QStringLiteral("b.jpg")});
  answerConfirmation(true);
  answers = {ShellMessages::Answer::Ok};
  // The same deletion as by the button, started from the keyboard this time.
  QTest::keyClick(album->namesView(second->key()), Qt::Key_Delete);

  // Both files stayed, the library holds them again, each in its folder and listed once.
  EXPECT_TRUE(inImages(QStringLiteral("a.jpg")) && inImages(QStringLiteral("b.jpg")));
  ASSERT_TRUE(pictures->imageNamed(QStringLiteral("a.jpg")));
  ASSERT_TRUE(pictures->imageNamed(QStringLiteral("b.jpg")));
  // The folder must survive the failed attempt: b.jpg returns to Second, not to the default
  // folder.
  EXPECT_EQ(pictures->imageNamed(QStringLiteral("b.jpg"))->folder(), second);
  EXPECT_EQ(pictures->imageNamed(QStringLiteral("a.jpg"))->folder(), pictures->DefaultFolder());
  EXPECT_TRUE(rowsOf(defaultKey()).contains(QStringLiteral("a.jpg")));
  // a.jpg and c.jpg. A third entry would mean that a picture was listed again without its first
  // row being removed.
  EXPECT_EQ(rowsOf(defaultKey()).size(), 2);
  EXPECT_EQ(rowsOf(second->key()), QStringList{QStringLiteral("b.jpg")});
  EXPECT_FALSE(album->CheckExist());
  EXPECT_TRUE(album->listening());
}

TEST_F(Album, ASuccessfulSynchronisationRemovesThePictures) {
  mapOnService(1600000000, 1600000000, 1600000000);
  open();
  // Meanwhile the service got a new picture: the run that the deletion starts brings it, and
  // the album, listening during that run, lists it once.
  fake::FakeGroup map;
  map.tag = QStringLiteral("Images");
  // One hundred seconds later than the map of the first run. The new d.png lies between the two
  // times, while the three old pictures keep theirs.
  map.timestamp = 1700000100;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
    fake::FakeGroupObject o;
    o.name = QString::fromLatin1(n);
    o.timestamp = 1600000000;
    o.content = fileBytes(rootFile(QStringLiteral("images/") + o.name));
    map.objects << o;
  }
  fake::FakeGroupObject d;
  d.name = QStringLiteral("d.png");
  d.timestamp = 1700000050;
  d.content = pictureBytes(90, 60, "png");
  map.objects << d;
  service->setGroupMap(QStringLiteral("IMAGES"), map);
  selectRows(defaultKey(), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
  answerConfirmation(true);
  answers = {ShellMessages::Answer::Ok};
  // Forgets what the first run sent, before the deletion starts its own.
  service->clearRequests();
  QTest::mouseClick(album->deleteImageButton(), Qt::LeftButton);

  // The two deleted rows are gone and the new picture stands there once, although the album was
  // listening while the run brought it.
  EXPECT_EQ(rowsOf(defaultKey()), (QStringList{"c.jpg", "d.png"}));
  EXPECT_TRUE(pictures->imageNamed(QStringLiteral("d.png")));
  EXPECT_FALSE(pictures->imageNamed(QStringLiteral("a.jpg")));
  EXPECT_FALSE(pictures->imageNamed(QStringLiteral("b.jpg")));
  QStringList deletes = serviceDeletes();
  // The order in which the deletions are sent is not part of the check.
  deletes.sort();
  EXPECT_EQ(deletes, (QStringList{"a.jpg", "b.jpg"}));
  // Gone from the picture folder only once the service took the deletion, and kept in the trash.
  EXPECT_FALSE(inImages(QStringLiteral("a.jpg")));
  EXPECT_FALSE(inImages(QStringLiteral("b.jpg")));
  // The file is moved and not destroyed, so it can still be found after the service has accepted
  // the deletion.
  EXPECT_TRUE(QFileInfo::exists(CUsrImgList::trashDir() + QStringLiteral("/a.jpg")));
  EXPECT_TRUE(inImages(QStringLiteral("c.jpg")));
}

TEST_F(Album, DeleteAlbumAsksAndArchivesTheFilesOfThePreviousUser) {
  mapOnService(1600000000, 1600000000, 1600000000);
  open();
  // The slash in the user name would otherwise open a further folder level, so the archive folder
  // must lie under archive without containing the name as it stands.
  const QString archive = ctlAlbum::ArchiveDir(QStringLiteral("old/seller"));
  EXPECT_TRUE(archive.startsWith(rootDir() + QStringLiteral("/archive/")));
  EXPECT_FALSE(archive.contains(QStringLiteral("old/seller")));

  answers = {ShellMessages::Answer::No};
  // A No returns false and leaves rows, library and files alone, so the caller can tell that the
  // album still belongs to the former user.
  EXPECT_FALSE(album->DeleteAlbum(QStringLiteral("old/seller")));
  EXPECT_EQ(defaultNames()->count(), 3);
  EXPECT_EQ(pictures->Images().size(), 3u);

  answers = {ShellMessages::Answer::Yes};
  // A Yes empties the album and the library together; the files are moved to the archive folder
  // computed above.
  EXPECT_TRUE(album->DeleteAlbum(QStringLiteral("old/seller")));
  EXPECT_EQ(defaultNames()->count(), 0);
  EXPECT_TRUE(pictures->Images().empty());
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
    EXPECT_FALSE(inImages(QString::fromLatin1(n))) << n;
    EXPECT_TRUE(QFileInfo::exists(archive + QLatin1Char('/') + QLatin1String(n))) << n;
  }
  // Nothing of the former user's pictures is sent to the next user's service.
  EXPECT_TRUE(pictures->SyncGroup()->Actions().Count() == 0);
  // The mapping is emptied as well as the waiting actions. Left over, either could carry entries
  // of the former user into the next run.
  EXPECT_TRUE(pictures->SyncGroup()->items().isEmpty());
}

TEST_F(Album, ADropOfTwoHundredFilesSavesTheFolderFileOnce) {
  open();
  QDir().mkpath(rootFile(QStringLiteral("outside")));
  QList<QUrl> urls;
  // The 200 files share the same bytes and differ in name alone, and each still becomes a picture
  // of its own.
  const QByteArray bytes = pictureBytes(40, 30, "png");
  for (int i = 0; i < 200; ++i) {
    const QString p = rootFile(QStringLiteral("outside/p%1.png").arg(i, 3, 10, QLatin1Char('0')));
    writeFile(p, bytes);
    urls << QUrl::fromLocalFile(p);
  }
  QMimeData data;
  data.setUrls(urls);
  // Counted after open, so that just the writes of the drop are measured.
  const int writes = pictures->foldersWrites();
  // Drag events for a scrolling view arrive at its viewport, so they are sent there and not to the
  // view.
  QWidget* viewport = album->namesView(defaultKey())->viewport();
  // Built first but sent last. A view takes a drop after it has accepted the drag, so the enter
  // and move events have to go before it.
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // As a drag from the desktop comes: entering, moving, dropping.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QApplication::sendEvent(viewport, &drop);
  EXPECT_TRUE(drop.isAccepted()) << asked.join(QLatin1Char('\n')).toStdString();
  // One write for 200 files: the folder file is saved after the whole group and not after each
  // picture.
  EXPECT_EQ(pictures->foldersWrites(), writes + 1);
  // The 3 pictures of the root and the 200 dropped ones.
  EXPECT_EQ(defaultNames()->count(), 203);
  EXPECT_EQ(pictures->Images().size(), 203u);
}

TEST_F(Album, DropsWithoutPicturesOrFromAnotherInstanceChangeNothing) {
  auto second = pictures->FolderAdd(QStringLiteral("Second"), false);
  open();
  // Holds the dragged picture itself. The drag data carries nothing but a short text and a token,
  // so the album has to look here to learn what is being moved.
  CTransferData transfer;
  album->setDragTransfer(&transfer);
  transfer.DataArr()->Add(Variant(pictures->imageNamed(QStringLiteral("a.jpg"))));
  QListView* list = album->folderList();
  QStandardItem* row = nullptr;
  // Searches for the row by its text, because the position of a new folder in the list is not
  // fixed here.
  for (int r = 0; r < album->folderModel()->rowCount(); ++r)
    if (album->folderModel()->item(r)->text() == QLatin1String("Second")) row = album->folderModel()->item(r);
  ASSERT_TRUE(row);
  // The centre of the row, so the drop clearly belongs to this folder.
  const QPoint at = list->visualRect(row->index()).center();

  // Pictures dragged from another running program carry its token, not ours.
  QMimeData foreign;
  // An exclusive or with a value other than zero always changes the token, so this one cannot
  // equal ours by chance.
  foreign.setData(ClipboardFormats::mimeTypeForName(ctlAlbum::kFormatFromList),
                  Utilities::MakeDragPayload(ctlAlbum::kPayloadText, Utilities::DragToken() ^ 0x5a5a5a5au));
  // Refused although the transfer object holds a valid picture: with a foreign token, that content
  // says nothing about the drag.
  EXPECT_FALSE(album->DropOnFolders(&foreign, true, at));
  EXPECT_EQ(pictures->imageNamed(QStringLiteral("a.jpg"))->folder(), pictures->DefaultFolder());

  // A file list of .gif and .bmp files is no picture drop.
  writeFile(rootFile(QStringLiteral("outside/x.gif")), pictureBytes(8, 8, "png"));
  // The bitmap is a real picture, and x.gif even holds PNG data, so the drop is refused for the
  // file names and not for their content.
  writeFile(rootFile(QStringLiteral("outside/y.bmp")), pictureBytes(8, 8, "bmp"));
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(rootFile(QStringLiteral("outside/x.gif"))),
                 QUrl::fromLocalFile(rootFile(QStringLiteral("outside/y.bmp")))});
  QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  // Refused on entering already, so no drop would follow.
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_EQ(pictures->Images().size(), 3u);

  // Our own drag moves the picture; dropping it where it is changes nothing.
  std::unique_ptr<QMimeData> own(Utilities::MakeInternalDragData(ctlAlbum::kFormatFromList, ctlAlbum::kPayloadText));
  // The same call as above, now with our own token, and the picture held by the transfer object
  // goes to Second.
  EXPECT_TRUE(album->DropOnFolders(own.get(), true, at));
  EXPECT_EQ(pictures->imageNamed(QStringLiteral("a.jpg"))->folder(), second);
  EXPECT_EQ(rowsOf(second->key()), QStringList{QStringLiteral("a.jpg")});
  EXPECT_FALSE(rowsOf(defaultKey()).contains(QStringLiteral("a.jpg")));
  const int writes = pictures->foldersWrites();
  // Still true, as the drop is handled, but the picture is there already, so nothing is saved and
  // no second row appears.
  EXPECT_TRUE(album->DropOnFolders(own.get(), true, at));
  EXPECT_EQ(pictures->foldersWrites(), writes);
  EXPECT_EQ(rowsOf(second->key()), QStringList{QStringLiteral("a.jpg")});
  // Lets go of the held picture before TearDown releases the library.
  transfer.HardClear();
}

TEST_F(Album, AnUnknownRememberedFolderShowsTheDefaultAndARefusedRenameKeepsTheName) {
  auto second = pictures->FolderAdd(QStringLiteral("Second"), false);
  pictures->FolderAdd(QStringLiteral("Third"), false);
  // A remembered key that no folder has, as after the folder was removed. It must be set before
  // open, which reads it.
  KyGlobals::KyApp().cfg()->setImageFolderSel(QStringLiteral("folder999"));
  open();
  EXPECT_EQ(album->selectedFolderKey(), defaultKey());
  EXPECT_EQ(album->folderModel()->item(0)->text(), pictures->DefaultFolder()->Name());
  // The default folder is neither renamed nor deleted by the buttons.
  album->RenameFolder();
  album->DeleteSelectedFolder();
  // Both refusals come as messages, in the order of the two calls, and concern the default folder
  // because it is the selected one.
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0], QStringLiteral("QdPro | The default folder can not be renamed"));
  EXPECT_EQ(asked[1], QStringLiteral("QdPro | The default folder can not be deleted"));

  // A name another folder has is refused and the row keeps its own.
  QStandardItem* row = nullptr;
  // Searches by the stored key and not by the text, since the text is what the next steps change.
  for (int r = 0; r < album->folderModel()->rowCount(); ++r)
    if (album->folderModel()->item(r)->data(Qt::UserRole).toString() == second->key()) row = album->folderModel()->item(r);
  ASSERT_TRUE(row);
  // The same change that typing in the list would make. The album handles it within the call, so
  // the old text is back by the next line.
  row->setText(QStringLiteral("Third"));
  EXPECT_EQ(row->text(), QStringLiteral("Second"));
  EXPECT_EQ(second->Name(), QStringLiteral("Second"));
  row->setText(QStringLiteral("Boats"));
  EXPECT_EQ(second->Name(), QStringLiteral("Boats"));
  EXPECT_EQ(row->toolTip(), QStringLiteral("Boats"));

  // An empty folder goes after a Yes; the album then shows a folder that exists.
  selectFolder(second->key());
  // Prepared just before the call, because a missing answer would count as No and keep the folder.
  answers = {ShellMessages::Answer::Yes};
  album->DeleteSelectedFolder();
  EXPECT_EQ(asked.last(), QStringLiteral("Delete Image Folder? | Are you sure you want to delete image folder \"Boats\"?"));
  // The test still holds a reference to the folder, so its key can be read after the library has
  // dropped it.
  EXPECT_FALSE(pictures->FolderGet(second->key()));
  // The default folder and Third.
  EXPECT_EQ(album->NumFolders(), 2);
  EXPECT_FALSE(album->namesModel(second->key()));
}

TEST_F(Album, ADragOutOfTheNamesCarriesOurTokenAndAsksTheHostFirst) {
  open();
  // "Show Image" shows one picture only.
  selectRows(defaultKey(), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
  album->ShowSelectedImage();
  // With two rows selected there is no single picture to show, so no window is made.
  EXPECT_FALSE(album->pictureWindow());
  selectRows(defaultKey(), {QStringLiteral("b.jpg")});
  // The Return key opens the same window as the Show Image call, now for the one selected row.
  QTest::keyClick(album->namesView(defaultKey()), Qt::Key_Return);
  ASSERT_TRUE(album->pictureWindow());
  EXPECT_TRUE(album->pictureWindow()->isVisible());
  EXPECT_EQ(album->pictureWindow()->windowTitle(), QStringLiteral("b.jpg"));
  album->pictureWindow()->close();
  std::vector<std::pair<bool, int>> started;
  // The signal lets the host prepare its transfer object. It is raised while the drag data is
  // being made, so it has been recorded by the time mimeData returns.
  QObject::connect(album.get(), &ctlAlbum::ImagesDragStarted, [&](bool list, int index) {
    started.emplace_back(list, index);
  });
  auto* m = defaultNames();
  // mimeData hands over ownership, so the result goes into a unique_ptr.
  std::unique_ptr<QMimeData> data(m->mimeData({m->index(m->rowOf(QStringLiteral("b.jpg")), 0)}));
  ASSERT_TRUE(data);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].first);
  // b.jpg is the second row in the order a, b, c, counted from 0.
  EXPECT_EQ(started[0].second, 1);
  QString text;
  // Reads back what the album wrote, including the token of this program, which is why the text is
  // accepted here.
  EXPECT_TRUE(Utilities::ReadInternalDragData(data.get(), ctlAlbum::kFormatFromList, true, text));
  EXPECT_EQ(text, QStringLiteral("from_list"));
  // The drag text names no picture. Which one is meant follows from the selection.
  const auto selected = album->GetSelectedImages();
  ASSERT_EQ(selected->count(), 1);
  EXPECT_EQ(std::dynamic_pointer_cast<CUsrImg>(selected->item(0).toObject())->Name(), QStringLiteral("b.jpg"));
  // Copy only: a move would let the view remove the dragged rows itself after the drop.
  EXPECT_EQ(m->supportedDragActions(), Qt::CopyAction);
}

TEST_F(Album, AddingByTheDialogListsNewPicturesAndGivesBackExistingOnesOnce) {
  open();
  writeFile(rootFile(QStringLiteral("outside/new.jpg")), pictureBytes(40, 30, "jpg"));
  writeFile(rootFile(QStringLiteral("outside/a.jpg")), pictureBytes(40, 30, "jpg"));
  writeFile(rootFile(QStringLiteral("outside/old.gif")), pictureBytes(40, 30, "png"));
  QStringList titles;
  // Stands in for the file dialog and records the title and filter it would have been given.
  album->setFilePicker([&](const QString& title, const QString&, const QString& filter) {
    titles << title + QStringLiteral(" | ") + filter;
    return QStringList{rootFile(QStringLiteral("outside/old.gif")), rootFile(QStringLiteral("outside/new.jpg"))};
  });
  auto added = album->AddNewImage();
  // Two files were picked and one was taken, since the .gif is not an accepted kind.
  ASSERT_EQ(added->count(), 1);
  EXPECT_EQ(std::dynamic_pointer_cast<CUsrImg>(added->item(0).toObject())->Name(), QStringLiteral("new.jpg"));
  EXPECT_EQ(titles, QStringList{QStringLiteral("Select Image File... | JPG Files (*.jpg);;JPEG Files (*.jpeg);;"
                                               "PNG Files (*.png);;All Files (*)")});
  // The folder of the picked files is remembered as the starting place for the next dialog.
  EXPECT_EQ(KyGlobals::KyApp().cfg()->ImageSrcDir(), rootFile(QStringLiteral("outside")));
  // The new picture is the one selected row of the shown folder.
  EXPECT_EQ(album->namesView(defaultKey())->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(album->GetSelectedImages()->count(), 1);
  // The three pictures of the root and new.jpg.
  EXPECT_EQ(defaultNames()->count(), 4);

  // The picture selector allows a name the library holds: the held picture comes back, listed once.
  album->setFilePicker([&](const QString&, const QString&, const QString&) {
    // This file has the name of a held picture but another content, 40 x 30 instead of 64 x 48.
    return QStringList{rootFile(QStringLiteral("outside/a.jpg"))};
  });
  // The argument allows names that are already held.
  added = album->AddNewImage(true);
  ASSERT_EQ(added->count(), 1);
  // Compares the objects themselves, so a second picture with the same name would fail. The cast
  // brings both sides to the same base type.
  EXPECT_EQ(added->item(0).toObject(), std::static_pointer_cast<KyObject>(pictures->imageNamed(QStringLiteral("a.jpg"))));
  EXPECT_EQ(defaultNames()->count(), 4);
}

// The Glintline album over what a run brought from the service.
// The main window holds the two albums on its picture bar: its Load step fills them
// (or its first activation, when the pictures are postponed), the picture album's
// selection becomes the application's selected pictures, and Add Images is theirs.
TEST_F(Album, TheMainWindowFillsItsAlbumsAndFollowsTheirSelection) {
  // Runs the same checks twice, since the albums can be filled at two different moments but must
  // end in the same state.
  for (const bool postponed : {false, true}) {
    SCOPED_TRACE(postponed ? "postponed" : "at load");
    auto cfg = KyGlobals::KyApp().cfg();
    // Set before the window is built, so that its load step sees the value.
    cfg->setBoolean(CfgKey::ImagesPostponed, postponed);
    frmMainMDI main(cfg);
    // The window puts each album into its slot, as the parent checks below show, and Qt deletes a
    // child together with its parent, so the test does not delete them.
    main.setPictureAlbums(new ctlAlbum, new GlintAlbum);
    EXPECT_TRUE(main.command(QStringLiteral("mnuFileAddImages"))->isEnabled());
    main.ShowMainWindow();
    ctlAlbum* pictureAlbum = main.pictureAlbum();
    ASSERT_EQ(pictureAlbum->parentWidget(), main.albumSlot(false));
    ASSERT_EQ(static_cast<QWidget*>(main.glintAlbum())->parentWidget(), main.albumSlot(true));
    // Can be null in the postponed round, where the rows come later. For that reason it is fetched
    // again inside the branch.
    auto* names = pictureAlbum->namesModel(defaultKey());
    if (postponed) {
      // Listed at the first activation (at once on the test platform, which
      // activates a shown window).
      QApplication::setActiveWindow(&main);
      // Keeps the event loop running until the activation has filled the album, instead of
      // expecting it at once.
      QTRY_VERIFY(pictureAlbum->namesModel(defaultKey()) != nullptr);
      names = pictureAlbum->namesModel(defaultKey());
    }
    ASSERT_TRUE(names);
    // Each picture once, also when the first activation lists them again.
    QTRY_COMPARE(names->keys().size(), 3);

    QTreeView* view = pictureAlbum->namesView(defaultKey());
    ASSERT_TRUE(view);
    view->selectionModel()->select(names->index(names->rowOf(names->keys().at(0)), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Select without clearing adds the third row to the first, which makes the two pictures
    // expected below.
    view->selectionModel()->select(names->index(names->rowOf(names->keys().at(2)), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Raises the signal by hand, so the application's selection is up to date before it is read.
    emit pictureAlbum->SelectionChanged();
    auto selected = KyGlobals::KyApp().SelectedImages();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->count(), 2);
    EXPECT_EQ(main.GetSelectedImages()->count(), 2);
    // The Glintline tab gives that album's selection, which is empty.
    main.imageTabs()->setCurrentIndex(1);
    // From here the window takes its selection from the other album, so the two selected pictures
    // must not show through.
    EXPECT_TRUE(main.GlintSelected());
    EXPECT_EQ(main.GetSelectedImages()->count(), 0);
    main.imageTabs()->setCurrentIndex(0);
    // Closes this window before the next round builds another one over the same application.
    main.requestClose(frmMainMDI::CloseReason::Program);
  }
}

// The same environment as for the picture album, with the other list and its album. Each test
// serves its own pictures first and then builds the album.
class Glints : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    if (HasFatalFailure()) return;
    list = KyGlobals::KyApp().memberAs<CUsrGlintList>(AppMember::GlintList);
    ASSERT_TRUE(list);
  }
  // The album goes before the list it shows, and both before the application.
  void TearDown() override {
    album.reset();
    list.reset();
    SyncRunTest::TearDown();
  }
  // The picture itself is 80 x 60, while the attributes state other numbers. A row that shows the
  // attribute values therefore proves where they come from.
  static fake::FakeGroupObject glint(const char* name, const char* attributes, qint64 ts) {
    fake::FakeGroupObject o;
    o.name = QString::fromLatin1(name);
    o.timestamp = ts;
    o.content = pictureBytes(80, 60, "jpg");
    o.checksum = QStringLiteral("2048");
    o.extraAttributes = attributes;
    return o;
  }
  // Replaces the whole group on the service and runs a synchronisation for it. A test can call it
  // again to play a later state of the service.
  void serve(const QList<fake::FakeGroupObject>& objects) {
    fake::FakeGroup map;
    map.tag = QStringLiteral("Glints");
    map.itemTag = QStringLiteral("Glint");
    map.timestamp = 1700000000;
    map.objects = objects;
    service->setGroupMap(QStringLiteral("GLINTS"), map);
    // A failure leaves this helper only, so tests check the list or the rows afterwards.
    ASSERT_TRUE(runSync([this] { return sync->SyncBatches(nullptr, false, false, true); }));
    ASSERT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  }
  // The keys in this album have the prefix z: before the picture name. Row numbers are looked up
  // on each call, so the helper stays right after an update.
  const AlbumNamesModel::Row* row(const QString& name) const {
    return album->namesModel()->rowAt(album->namesModel()->rowOf(QStringLiteral("z:") + name));
  }
  QString tip(const QString& name, int column) const {
    auto* m = album->namesModel();
    return m->data(m->index(m->rowOf(QStringLiteral("z:") + name), column), Qt::ToolTipRole).toString();
  }

  std::shared_ptr<CUsrGlintList> list;
  std::unique_ptr<GlintAlbum> album;
};

TEST_F(Glints, RowsMarkThePicturesTheServiceDoesNotRenew) {
  serve({glint("boat.jpg", " width=\"800\" height=\"600\" size=\"1536\" autorenew=\"1\" expires=\"1700031600\"", 1650000000),
         glint("car.jpg", " width=\"640\" height=\"480\" size=\"1000\" autorenew=\"0\" expires=\"0\"", 1650000000)});
  // Makes sure that the run delivered both pictures before the album is built from the list.
  ASSERT_EQ(list->count(), 2);
  album = std::make_unique<GlintAlbum>();
  album->resize(800, 200);
  album->Init();
  for (const auto& g : list->glints()) album->addImage(g);
  album->show();

  ASSERT_EQ(album->namesModel()->count(), 2);
  const auto* boat = row(QStringLiteral("boat.jpg"));
  const auto* car = row(QStringLiteral("car.jpg"));
  ASSERT_TRUE(boat && car);
  // Taken from the size attribute: 1536 bytes are 1.5 KB and round to 2, 1000 bytes round to 1.
  EXPECT_EQ(boat->size, QStringLiteral("2 KB"));
  EXPECT_EQ(car->size, QStringLiteral("1 KB"));
  EXPECT_EQ(boat->dimensions, QStringLiteral("800x600"));
  EXPECT_EQ(boat->date, AlbumBase::ServiceDateText(1700031600));
  // An expiry of 0 shows no date.
  EXPECT_EQ(car->date, QString());
  EXPECT_FALSE(boat->old);
  // The mark follows autorenew and not the age: both pictures have the same time, and just the one
  // with autorenew 0 is marked.
  EXPECT_TRUE(car->old);
  // The same column has two meanings, so its tip depends on the row: a picture that renews has a
  // renewal date, the other an expiration date.
  EXPECT_EQ(tip(QStringLiteral("boat.jpg"), 3), QStringLiteral("Renewal Date"));
  EXPECT_EQ(tip(QStringLiteral("car.jpg"), 3), QStringLiteral("Expiration Date"));
  EXPECT_EQ(boat->tag, rootFile(QStringLiteral("glints/boat.jpg")));
  // The thumbnails come with the rows; the one not renewed has the red frame.
  const ThumbnailViewModel& thumbs = album->thumbView()->model();
  // Filled without switching the view, unlike the picture album, which waits for the first switch.
  ASSERT_EQ(thumbs.count(), 2);
  EXPECT_TRUE(thumbs.record(thumbs.recordIndex(QStringLiteral("z:car.jpg"))).oldMark);
  EXPECT_FALSE(thumbs.record(thumbs.recordIndex(QStringLiteral("z:boat.jpg"))).oldMark);

  // The preview of the picture not renewed has the label under it.
  auto* m = album->namesModel();
  // ClearAndSelect makes this the one selected row, on which the preview and the count of 1
  // depend.
  album->namesView()->selectionModel()->select(m->index(m->rowOf(QStringLiteral("z:car.jpg")), 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(album->previewKey(), QStringLiteral("z:car.jpg"));
  EXPECT_TRUE(album->labelOld()->isVisible());
  EXPECT_EQ(album->GetSelectedImages()->count(), 1);

  // Nothing dropped on the album is taken.
  writeFile(rootFile(QStringLiteral("outside/x.jpg")), pictureBytes(40, 30, "jpg"));
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(rootFile(QStringLiteral("outside/x.jpg")))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(album->namesView()->viewport(), &enter);
  // Refused although x.jpg is a valid picture, since this album takes no files at all.
  EXPECT_FALSE(enter.isAccepted());

  // A picture the service changed is shown once, with its new values.
  serve({glint("boat.jpg", " width=\"800\" height=\"600\" size=\"1536\" autorenew=\"1\" expires=\"1700031600\"", 1650000000),
         glint("car.jpg", " width=\"640\" height=\"480\" size=\"4096\" autorenew=\"1\" expires=\"0\"", 1660000000)});
  // car.jpg comes with a later time and new attributes and must replace its row, not add a third
  // one.
  EXPECT_EQ(album->namesModel()->count(), 2);
  ASSERT_TRUE(row(QStringLiteral("car.jpg")));
  // 4096 bytes are exactly 4 KB. The row is looked up again and not read through the pointer taken
  // before the update.
  EXPECT_EQ(row(QStringLiteral("car.jpg"))->size, QStringLiteral("4 KB"));
  EXPECT_FALSE(row(QStringLiteral("car.jpg"))->old);
  EXPECT_EQ(album->thumbView()->model().count(), 2);

  // Emptying the album leaves the list as it is.
  album->DeleteAlbum();
  EXPECT_EQ(album->namesModel()->count(), 0);
  EXPECT_EQ(album->thumbView()->model().count(), 0);
  // Emptying the album clears its rows and thumbnails, but the list behind it keeps both pictures.
  EXPECT_EQ(list->count(), 2);
}

// The album with a folder of 30 pictures, for a person to look at (under Xvfb).
class AlbumScreenshot : public Album {
 protected:
  // Calls the version of SyncRunTest and not that of Album, so a.jpg, b.jpg and c.jpg are not
  // written and the folder holds exactly thirty pictures.
  void writeRootFiles() override {
    SyncRunTest::writeRootFiles();
    for (int i = 0; i < 30; ++i) {
      // Steps of 12 degrees give the hues 0 to 348, so no two pictures share a colour. The widths
      // grow from 160 to 276 and show how the album treats different shapes.
      const QColor c = QColor::fromHsv((i * 12) % 360, 160, 220);
      writeFile(rootFile(QStringLiteral("images/picture%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'))),
                pictureBytes(160 + 4 * i, 120, "jpg", c));
    }
  }
};

TEST_F(AlbumScreenshot, PictureAlbumWithThirtyPictures) {
  // Skips on other platforms, where no picture of the window is wanted. It comes before open, so
  // nothing is built in vain.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "pictures are taken under Xvfb";
  open();
  album->resize(1100, 260);
  selectRows(defaultKey(), {QStringLiteral("picture03.jpg")});
  // Gives waiting layout and paint events time to run before the picture is taken.
  QTest::qWait(100);
  const QString dir = ky::test::binaryPath("/screenshots");
  // Creates the folder with its parents, because saving a picture does not create it.
  QDir().mkpath(dir);
  EXPECT_TRUE(album->grab().save(dir + QStringLiteral("/ctlAlbum-names.png")));
  QTest::mouseClick(album->thumbViewToggle(), Qt::LeftButton);
  // The thumbnails are made in the background: on a busy machine they take their time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return album->thumbView(defaultKey())->model().count() == 30; }, 10000));
  // The model holds the thirty entries by now; the short wait lets the view catch up before the
  // second picture.
  QTest::qWait(100);
  EXPECT_TRUE(album->grab().save(dir + QStringLiteral("/ctlAlbum-thumbnails.png")));
}

}  // namespace
