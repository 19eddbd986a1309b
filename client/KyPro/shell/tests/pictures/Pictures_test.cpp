// The picture selector of the editors on a root of its own (the limit with the
// extra picture, the Glintline limit, drops, deletes, the main window as picture
// bar), the checks and the import of "Add Images from the Web" (the downloads from
// the fake service on 127.0.0.1), and the picture preview's fit.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "FakeService.h"
#include "TestRoot.h"
#include "app/AppMembers.h"
#include "app/AppQuestions.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/ClipboardFormats.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "listings/CUsrGlintList.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "shell/CTransferData.h"
#include "shell/CtlImgSel.h"
#include "shell/CtlThumbnailViewer.h"
#include "shell/GlintAlbum.h"
#include "shell/IImgSelHost.h"
#include "shell/IPictureBar.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/WebImageChecks.h"
#include "shell/ctlAlbum.h"
#include "shell/frmImagePreview.h"
#include "shell/frmMainMDI.h"
#include "shell/frmWebImage.h"
#include "TestPaths.h"

using namespace ky;

namespace {

// Encodes a picture of one colour in memory. The format argument alone decides the encoding, so a
// caller can store the bytes under a name with a different ending, as the drop test does with BMP
// data in a .png file.
QByteArray pictureBytes(int w, int h, const char* format) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(40, 110, 190));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format, 90);
  return bytes;
}

// Creates the folder on each call, because saving a picture does not create missing folders.
QString shotPath(const QString& name) {
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

// What a seller is told, one line per message: "title | text".
class Told {
 public:
  // Both handlers write to the same list, so lines holds the messages in the order they came. They
  // answer at once, with the caller's default or with Ok, so no dialog waits for a click. Only the
  // first handler records an icon, so icons can be shorter than lines.
  Told() {
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon icon, ShellMessages::Answer def) {
      lines << title + QStringLiteral(" | ") + text;
      icons << icon;
      return def;
    });
    AppQuestions::setHandler([this](const QString& title, const QString& text, IAppHost::Buttons, IAppHost::Icon) {
      lines << title + QStringLiteral(" | ") + text;
      return IAppHost::Answer::Ok;
    });
  }
  // The handlers hold a pointer to this object and have to be taken out before it is gone, or a
  // later message would write into a destroyed list.
  ~Told() {
    ShellMessages::setHandler({});
    AppQuestions::setHandler({});
  }
  QStringList lines;
  QList<ShellMessages::Icon> icons;
};

// The application started on a root of its own, with its two picture libraries.
class PictureRoot : public ::testing::Test {
 protected:
  // The ini file is written before init, which gets the same folder. A failed ASSERT leaves this
  // function only, so fixtures built on this one check HasFatalFailure before they go on.
  void SetUp() override {
    test::prepareAppTestEnv();
    QFile ini(root.filePath(QStringLiteral("JdPro.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[general]\r\ntestmode=True\r\nserverURL=http://127.0.0.1:9/my/client\r\n");
    ini.close();
    QString dir = root.path();
    ASSERT_TRUE(KyGlobals::KyApp().init(dir, QStringLiteral("JdPro"), QStringLiteral("1200"), false));
    images = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
    glints = KyGlobals::KyApp().memberAs<CUsrGlintList>(AppMember::GlintList);
    ASSERT_TRUE(images && glints);
  }
  // The fixture lets go of its shared libraries first, so that it holds no reference to them when
  // the application is taken down.
  void TearDown() override {
    images.reset();
    glints.reset();
    KyGlobals::KyAppCleanup();
  }
  // A file outside the library (the seller's desktop).
  QString desktopFile(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(root.filePath(QStringLiteral("desktop")));
    const QString p = root.filePath(QStringLiteral("desktop/") + name);
    test::putFileBytes(p, bytes);
    return p;
  }
  // Writes a real JPEG outside the library and imports it, returning the picture the library made.
  // Whether it existed before is of no interest here.
  std::shared_ptr<CUsrImg> picture(const QString& name) {
    bool existed = false;
    return images->AddFile(desktopFile(name, pictureBytes(64, 48, "jpg")), false,
                           std::shared_ptr<CUsrImgFolder>(), false, existed);
  }
  // Puts the file in the application's temporary folder and describes it with an XML element whose
  // width and height match the 80 by 60 picture. The result is looked up by name afterwards, so it
  // is null if the library did not take the file.
  std::shared_ptr<CUsrImg> glint(const QString& name) {
    const QString temp = KyGlobals::KyApp().cfg()->tempDir(false) + QLatin1Char('/') + name;
    test::putFileBytes(temp, pictureBytes(80, 60, "jpg"));
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("Glint");
    e.append_attribute("width") = 80;
    e.append_attribute("height") = 60;
    e.append_attribute("timestamp") = 1650000000;
    glints->AddFileObj(name, temp, e);
    return glints->glint(name);
  }
  // The names count from 1 while the vector counts from 0, so entry 4 is p5.jpg.
  std::vector<std::shared_ptr<CUsrImg>> pictures(int n, const QString& prefix = QStringLiteral("p")) {
    std::vector<std::shared_ptr<CUsrImg>> out;
    for (int i = 1; i <= n; ++i) out.push_back(picture(prefix + QString::number(i) + QStringLiteral(".jpg")));
    return out;
  }
  QString urlOf(const QString& path) const { return QUrl::fromLocalFile(path).toString(); }

  test::TestRoot root;
  std::shared_ptr<CUsrImgList> images;
  std::shared_ptr<CUsrGlintList> glints;
};

// ----- the picture selector

class FakeHost : public QWidget, public IImgSelHost {
 public:
  // Tests set the answer directly through counter. Passing no host at all to Init stands for an
  // editor other than the batch editor.
  bool IsCounterSet() const override { return counter; }
  bool counter = false;
};

// A picture bar without a window: it hands out the arrays a test has filled and records how it was
// called. The pictures of an internal drag travel in its drag data, not in the mime data.
class FakeBar : public IPictureBar {
 public:
  std::shared_ptr<CUtlArray> GetSelectedImages() const override { return selected; }
  bool GlintSelected() const override { return glintTab; }
  std::shared_ptr<CUtlArray> AddNewImage(bool allowDuplicate) override {
    duplicatesAllowed = allowDuplicate;
    return browsed;
  }
  CTransferData& dragData() override { return drag; }
  // Counts the call and empties the drag data, so a test can tell that the selector finished a
  // drop and that its pictures cannot be taken twice.
  void DragDone() override {
    ++dragsDone;
    drag.Clear();
  }
  std::shared_ptr<CUtlArray> selected = CUtlArray::create();
  std::shared_ptr<CUtlArray> browsed = CUtlArray::create();
  CTransferData drag;
  // Tells the selector whether the selected pictures are Glintline ones, which decides the set
  // that Add fills.
  bool glintTab = false;
  bool duplicatesAllowed = false;
  int dragsDone = 0;
};

// Gives each test a selector with two empty sets and a fake bar. The tests call Init themselves,
// because the limit, the extra picture and the host differ from test to test.
class PictureSelector : public PictureRoot {
 protected:
  void SetUp() override {
    PictureRoot::SetUp();
    // Without the application and its libraries the rest of the setup has nothing to work on, so
    // it stops here.
    if (HasFatalFailure()) return;
    imgSet = CDatFieldImgSet::create();
    imgSet->init(nullptr, QStringLiteral("Images"), QStringLiteral("Images"));
    glintSet = CDatFieldGlintSet::create();
    glintSet->init(nullptr, QStringLiteral("Glints"), QStringLiteral("Glints"));
    sel = std::make_unique<CtlImgSel>();
    sel->setPictureBar(&bar);
    sel->resize(400, 120);
  }
  // The selector works on both sets and on the libraries, so it goes first, then the sets, and the
  // application last.
  void TearDown() override {
    sel.reset();
    imgSet.reset();
    glintSet.reset();
    PictureRoot::TearDown();
  }
  // The keys of the viewer, in display order.
  QStringList shownKeys() const {
    // Goes by position and lets recordAt find the record, since the order on display need not be
    // the order of the records.
    const ThumbnailViewModel& m = sel->ImageViewer()->model();
    QStringList out;
    for (qint32 pos = 0; pos < m.count(); ++pos) out << m.record(m.recordAt(pos)).key;
    return out;
  }

  std::shared_ptr<CDatFieldImgSet> imgSet;
  std::shared_ptr<CDatFieldGlintSet> glintSet;
  std::unique_ptr<CtlImgSel> sel;
  FakeBar bar;
  FakeHost host;
  Told told;
};

// Seven pictures are offered in each case. With limit 4 the fifth gets in only when the extra
// picture is allowed, a host is present and that host reports no counter; if one of the three is
// missing, four stay. A limit of -1 takes all seven.
TEST_F(PictureSelector, TheLimitRefusesThePictureOverItAndStopsTheRestWithTheExtraPictureWhereItApplies) {
  struct Case {
    const char* what;
    int limit;
    bool extra;
    bool batchEditor;
    bool counterChosen;
    int added;
  } cases[] = {
      {"limit 4, no extra picture", 4, false, true, false, 4},
      {"limit 4, the extra picture without a counter", 4, true, true, false, 5},
      {"limit 4, the extra picture but a counter chosen", 4, true, true, true, 4},
      {"limit 4, extra flag in the store editor (no batch editor)", 4, true, false, false, 4},
      {"limit 4 in the store editor", 4, false, false, false, 4},
      {"the inventory editor: no limit", -1, false, false, false, 7},
  };
  const auto seven = pictures(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The set is emptied before Init, so every case starts counting from zero.
    imgSet->Clear();
    host.counter = c.counterChosen;
    sel->Init(imgSet, c.limit, c.extra, c.batchEditor ? &host : nullptr, glintSet);
    told.lines.clear();
    const bool whole = sel->AddImages(seven, false);
    // AddImages reports true only when the whole list was taken; a list that was partly added
    // counts as refused.
    EXPECT_EQ(whole, c.added == 7);
    EXPECT_EQ(imgSet->count(), c.added);
    EXPECT_EQ(sel->ImagesNumber(), c.added);
    EXPECT_EQ(shownKeys().size(), c.added);
    // The pictures after the refused one are not added either: one message only.
    EXPECT_EQ(told.lines, c.added == 7 ? QStringList()
                                       : QStringList{QStringLiteral("QdPro | ") + CtlImgSel::kLimitReached});
    if (c.added < 7) {
      // The pictures kept are the first ones in the order offered: with five added, the last name
      // is that of seven[4], p5.jpg.
      EXPECT_EQ(imgSet->names().last(), seven[size_t(c.added - 1)]->Name());
      EXPECT_EQ(told.icons.value(0), ShellMessages::Icon::Critical);
    }
  }
}

TEST_F(PictureSelector, AFifthPictureWithTheExtraOneThenACounterMakesCheckMaxImagesWarn) {
  const auto six = pictures(6);
  sel->Init(imgSet, 4, true, &host, glintSet);
  // Takes the first five of the six. Four plus the extra one is exactly the allowance, so the call
  // succeeds and the sixth picture below is refused.
  ASSERT_TRUE(sel->AddImages({six.begin(), six.begin() + 5}, false));
  EXPECT_EQ(sel->ImagesNumber(), 5);
  EXPECT_FALSE(sel->AddImages({six[5]}, false));
  EXPECT_EQ(told.lines.size(), 1);
  told.lines.clear();
  // Five pictures are within four plus one as long as no counter is chosen, so there is no
  // message.
  sel->CheckMaxImages(4, true);
  EXPECT_TRUE(told.lines.isEmpty());
  // Choosing the counter afterwards lowers the allowance from five to four while five pictures are
  // already held. AddImages cannot catch this, which is why the check can be run separately.
  host.counter = true;
  sel->CheckMaxImages(4, true);
  EXPECT_EQ(told.lines, QStringList{QStringLiteral(
                            "QdPro | Current site limited the number of images to 4 and an extra one if you don't "
                            "choose a counter.\r\nPlease remove extra image(s).")});
  EXPECT_EQ(told.icons.last(), ShellMessages::Icon::Information);
  // Nothing is taken away by the warning; a site without the extra picture says less.
  EXPECT_EQ(imgSet->count(), 5);
  told.lines.clear();
  sel->CheckMaxImages(3, false);
  EXPECT_EQ(told.lines, QStringList{QStringLiteral(
                            "QdPro | Current site limited the number of images to 3.\r\nPlease remove extra image(s).")});
  told.lines.clear();
  // A limit of -1 means no limit here as well, so five pictures cause no message.
  sel->CheckMaxImages(-1, false);
  EXPECT_TRUE(told.lines.isEmpty());
}

TEST_F(PictureSelector, AcceptGlintLimitsTheGlintlinePicturesAndZeroIgnoresThem) {
  const auto g1 = glint(QStringLiteral("boat.jpg"));
  const auto g2 = glint(QStringLiteral("car.jpg"));
  const auto g3 = glint(QStringLiteral("bike.jpg"));
  ASSERT_TRUE(g1 && g2 && g3);
  // The default before any call to setAcceptGlint.
  EXPECT_EQ(sel->AcceptGlint(), 100);
  sel->Init(imgSet, 10, false, &host, glintSet);
  sel->setAcceptGlint(2);
  ASSERT_TRUE(sel->AddImages({g1}, true));
  // One picture is held and two are offered against a limit of two. The list is refused as a
  // whole: car.jpg would still have fitted but is not added. The site's limit works differently
  // and keeps the pictures that fit.
  EXPECT_FALSE(sel->AddImages({g2, g3}, true));
  EXPECT_EQ(told.lines, QStringList{QStringLiteral("Warning | Only 2 Glintline Images allowed !")});
  EXPECT_EQ(told.icons.value(0), ShellMessages::Icon::Warning);
  EXPECT_EQ(glintSet->names(), QStringList{QStringLiteral("boat.jpg")});
  ASSERT_TRUE(sel->AddImages({g2}, true));
  // In the viewer a Glintline picture's key is its name with z: in front, while the set keeps the
  // bare name.
  EXPECT_EQ(shownKeys(), (QStringList{QStringLiteral("z:boat.jpg"), QStringLiteral("z:car.jpg")}));

  // The Glintline pictures count against the site's limit too.
  sel->setAcceptGlint(100);
  // Two of the ten places are taken by Glintline pictures, so eight of these nine fit and the call
  // reports a refusal.
  const auto p = pictures(9);
  EXPECT_FALSE(sel->AddImages(p, false));
  EXPECT_EQ(imgSet->count(), 8);

  // A site without Glintline pictures: offered ones are ignored, and ClearGlints empties the set.
  told.lines.clear();
  sel->setAcceptGlint(0);
  // Ignoring the picture is not a refusal: the call returns true and nobody is told anything.
  EXPECT_TRUE(sel->AddImages({g3}, true));
  EXPECT_TRUE(told.lines.isEmpty());
  sel->ClearGlints();
  EXPECT_EQ(glintSet->count(), 0);
  EXPECT_FALSE(shownKeys().contains(QStringLiteral("z:boat.jpg")));
  // Ten pictures less the two Glintline ones. Clearing that set leaves the library pictures alone.
  EXPECT_EQ(sel->ImagesNumber(), 8);
}

TEST_F(PictureSelector, InitShowsWhatTheLibrariesHoldGlintlineFirstAndKeepsTheRestInTheSets) {
  const auto a = picture(QStringLiteral("a.jpg"));
  const auto g = glint(QStringLiteral("boat.jpg"));
  imgSet->Add(QStringLiteral("a.jpg"), a);
  // An entry whose picture the library does not have: it has a name but no object, so there is
  // nothing to show for it.
  imgSet->Add(QStringLiteral("gone.jpg"), ObjectRef());
  glintSet->Add(QStringLiteral("boat.jpg"), g);
  sel->Init(imgSet, 4, false, nullptr, glintSet);
  EXPECT_EQ(shownKeys(), (QStringList{QStringLiteral("z:boat.jpg"), QStringLiteral("a.jpg")}));
  // The number counts entries of the sets, not thumbnails: one Glintline picture and two names,
  // although gone.jpg is not on display.
  EXPECT_EQ(sel->ImagesNumber(), 3);
  // A picture shown already is not shown twice, and the set keeps one entry.
  EXPECT_TRUE(sel->AddImages({a}, false));
  EXPECT_EQ(shownKeys().size(), 2);
  EXPECT_EQ(imgSet->count(), 2);
  // The library deletes a picture: it leaves the viewer, the item's set keeps it.
  ASSERT_TRUE(images->Del(a, true));
  EXPECT_EQ(shownKeys(), QStringList{QStringLiteral("z:boat.jpg")});
  EXPECT_TRUE(imgSet->IsUsed(QStringLiteral("a.jpg")));
}

TEST_F(PictureSelector, DeleteTakesTheSelectedPicturesOutOfTheirSets) {
  const auto p = pictures(3);
  const auto g = glint(QStringLiteral("boat.jpg"));
  sel->Init(imgSet, -1, false, nullptr, glintSet);
  ASSERT_TRUE(sel->AddImages(p, false));
  ASSERT_TRUE(sel->AddImages({g}, true));
  // The selection mixes both kinds. One press on Delete has to take each key out of the set it
  // belongs to, which the z: prefix tells apart.
  sel->ImageViewer()->SetSelectedKeys(QStringList{QStringLiteral("p2.jpg"), QStringLiteral("z:boat.jpg")});
  sel->show();
  QTest::mouseClick(sel->deleteButton(), Qt::LeftButton);
  EXPECT_EQ(imgSet->names(), (QStringList{QStringLiteral("p1.jpg"), QStringLiteral("p3.jpg")}));
  EXPECT_EQ(glintSet->count(), 0);
  EXPECT_EQ(shownKeys(), (QStringList{QStringLiteral("p1.jpg"), QStringLiteral("p3.jpg")}));
  // The pictures stay in the libraries.
  EXPECT_TRUE(images->imageNamed(QStringLiteral("p2.jpg")));
  EXPECT_TRUE(glints->glint(QStringLiteral("boat.jpg")));
}

TEST_F(PictureSelector, AddAndBrowseTakeThePictureBarsPicturesOfTheTabShown) {
  const auto p = pictures(2);
  const auto g = glint(QStringLiteral("boat.jpg"));
  sel->Init(imgSet, 10, false, &host, glintSet);
  sel->show();
  bar.selected->Add(Variant(p[0]));
  QTest::mouseClick(sel->addButton(), Qt::LeftButton);
  EXPECT_EQ(imgSet->names(), QStringList{QStringLiteral("p1.jpg")});
  // Switching the tab sends the next press on the same button to the Glintline set. The array is
  // replaced as well, so that p1.jpg is not offered again.
  bar.glintTab = true;
  bar.selected = CUtlArray::create();
  bar.selected->Add(Variant(g));
  QTest::mouseClick(sel->addButton(), Qt::LeftButton);
  EXPECT_EQ(glintSet->names(), QStringList{QStringLiteral("boat.jpg")});
  bar.browsed->Add(Variant(p[1]));
  // The bar still shows the Glintline tab, yet the browsed picture goes into the picture set:
  // files chosen this way are ordinary pictures whatever tab is shown.
  QTest::mouseClick(sel->browseButton(), Qt::LeftButton);
  EXPECT_TRUE(bar.duplicatesAllowed);
  EXPECT_EQ(imgSet->names(), (QStringList{QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg")}));
  sel->grab().save(shotPath(QStringLiteral("CtlImgSel.png")));
}

TEST_F(PictureSelector, DroppedFilesAreImportedOnlyWhenEveryOneDecodes) {
  sel->Init(imgSet, 10, false, &host, glintSet);
  const QString good = desktopFile(QStringLiteral("shoe.jpg"), pictureBytes(50, 40, "jpg"));
  // Two kinds of bad file: text under a .jpg name, and a BMP picture under a .png name, whose
  // content does not match its ending.
  const QString fake = desktopFile(QStringLiteral("notes.jpg"), QByteArray("these are not the pixels you want"));
  const QString renamed = desktopFile(QStringLiteral("anim.png"), pictureBytes(20, 20, "bmp"));

  for (const QString& bad : {fake, renamed}) {
    SCOPED_TRACE(bad.toStdString());
    QMimeData mix;
    // The good file comes first. An import that went file by file would have taken shoe.jpg before
    // reaching the bad one, so its absence from the library shows that all files are checked
    // before any is imported.
    mix.setUrls({QUrl::fromLocalFile(good), QUrl::fromLocalFile(bad)});
    // While the drag hovers the names are enough to offer a copy; the content is looked at when
    // the files are dropped.
    EXPECT_EQ(sel->DragEffect(&mix), CtlThumbnailViewer::kEffectCopy);
    told.lines.clear();
    sel->ImagesDroppedOLE(&mix);
    EXPECT_EQ(imgSet->count(), 0);
    EXPECT_FALSE(images->imageNamed(QStringLiteral("shoe.jpg")));
    ASSERT_EQ(told.lines.size(), 1);
    EXPECT_TRUE(told.lines[0].contains(QFileInfo(bad).fileName())) << told.lines[0].toStdString();
  }

  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(good)});
  sel->ImagesDroppedOLE(&one);
  EXPECT_EQ(imgSet->names(), QStringList{QStringLiteral("shoe.jpg")});
  EXPECT_TRUE(images->imageNamed(QStringLiteral("shoe.jpg")));
  // The same file again: the library's picture (duplicates allowed), held once.
  sel->ImagesDroppedOLE(&one);
  EXPECT_EQ(imgSet->count(), 1);

  // Files that are no pictures by name are not offered a drop at all.
  QMimeData text;
  text.setUrls({QUrl::fromLocalFile(desktopFile(QStringLiteral("a.txt"), "x"))});
  EXPECT_EQ(sel->DragEffect(&text), CtlThumbnailViewer::kEffectNone);
}

// An internal drag carries only a format, a short text and a token. The format tells which album
// it came from, and the token ties it to this running program.
TEST_F(PictureSelector, InternalDragsAreTakenFromOurAlbumsOnlyAndOurOwnTrashDragIsRefused) {
  const auto p = pictures(2);
  const auto g = glint(QStringLiteral("boat.jpg"));
  sel->Init(imgSet, 10, false, &host, glintSet);
  const std::unique_ptr<QMimeData> fromPictures(
      Utilities::MakeInternalDragData(ctlAlbum::kFormatFromList, ctlAlbum::kPayloadText));
  const std::unique_ptr<QMimeData> fromGlints(
      Utilities::MakeInternalDragData(GlintAlbum::kFormatFromList, ctlAlbum::kPayloadText));
  QMimeData foreign;
  // The format and the text are right but the token is off by one, as if another running copy had
  // started the drag.
  foreign.setData(ClipboardFormats::mimeTypeForName(ctlAlbum::kFormatFromList),
                  Utilities::MakeDragPayload(ctlAlbum::kPayloadText, Utilities::DragToken() + 1));
  QMimeData outData;
  qint32 allowed = 0;
  // What the selector hands out when its own pictures are dragged away: a move in the trash
  // format. Dropped back on the selector it must have no effect.
  CtlImgSel::FillDragOutData(&outData, &allowed);
  EXPECT_EQ(allowed, CtlThumbnailViewer::kEffectMove);
  QString text;
  EXPECT_TRUE(Utilities::ReadInternalDragData(&outData, CtlImgSel::kTrashFormat, true, text));
  EXPECT_EQ(text, QStringLiteral("to_trash"));

  EXPECT_EQ(sel->DragEffect(fromPictures.get()), CtlThumbnailViewer::kEffectCopy);
  EXPECT_EQ(sel->DragEffect(fromGlints.get()), CtlThumbnailViewer::kEffectCopy);
  EXPECT_EQ(sel->DragEffect(&foreign), CtlThumbnailViewer::kEffectNone);
  EXPECT_EQ(sel->DragEffect(&outData), CtlThumbnailViewer::kEffectNone);
  // With Glintline pictures switched off, their drags are turned away while still hovering. The
  // limit is restored below, because a later drop needs it.
  sel->setAcceptGlint(0);
  EXPECT_EQ(sel->DragEffect(fromGlints.get()), CtlThumbnailViewer::kEffectNone);
  sel->setAcceptGlint(100);

  // A drag from another program's window is not taken even when dropped.
  bar.drag.DataArr()->Add(Variant(p[1]));
  sel->ImagesDroppedOLE(&foreign);
  EXPECT_EQ(imgSet->count(), 0);
  EXPECT_EQ(bar.dragsDone, 0);

  sel->ImagesDroppedOLE(fromPictures.get());
  EXPECT_EQ(imgSet->names(), QStringList{QStringLiteral("p2.jpg")});
  EXPECT_EQ(bar.dragsDone, 1);
  bar.glintTab = true;
  bar.drag.DataArr()->Add(Variant(g));
  sel->ImagesDroppedOLE(fromGlints.get());
  EXPECT_EQ(glintSet->names(), QStringList{QStringLiteral("boat.jpg")});
  EXPECT_EQ(bar.dragsDone, 2);
  // DragDone empties the array, so this shows that the selector reported the end of the drop after
  // taking the pictures.
  EXPECT_EQ(bar.drag.DataArr()->count(), 0);
}

TEST_F(PictureSelector, TheMainWindowIsTheProcesssPictureBar) {
  {
    // The inner block ends the window's life before the last check, which expects that no picture
    // bar is registered any more.
    frmMainMDI main(KyGlobals::KyApp().cfg());
    // The cast yields the address of the interface part of the window, which is what current
    // returns.
    EXPECT_EQ(IPictureBar::current(), static_cast<IPictureBar*>(&main));
    main.dragData().DataArr()->Add(Variant(picture(QStringLiteral("a.jpg"))));
    main.DragDone();
    EXPECT_EQ(main.dragData().DataArr()->count(), 0);
    EXPECT_FALSE(main.GlintSelected());
    EXPECT_EQ(main.GetSelectedImages()->count(), 0);
    EXPECT_EQ(main.AddNewImage(true)->count(), 0);  // no album yet
    // A selector without a bar of its own uses the window's.
    CtlImgSel own;
    // No bar is set on this selector, so the drop below has to find the main window's drag data by
    // way of IPictureBar::current.
    own.Init(imgSet, 4, false, nullptr, glintSet);
    main.dragData().DataArr()->Add(Variant(picture(QStringLiteral("b.jpg"))));
    const std::unique_ptr<QMimeData> fromPictures(
        Utilities::MakeInternalDragData(ctlAlbum::kFormatFromList, ctlAlbum::kPayloadText));
    own.ImagesDroppedOLE(fromPictures.get());
    EXPECT_EQ(imgSet->names(), QStringList{QStringLiteral("b.jpg")});
    EXPECT_EQ(main.dragData().DataArr()->count(), 0);
  }
  EXPECT_EQ(IPictureBar::current(), nullptr);
}

// ----- "Add Images from the Web": the checks

TEST(WebImageChecksTest, TypedAddresses) {
  // An empty message means the address is accepted, and the name is compared only then. The name
  // is the part after the last slash, with its case kept.
  const struct {
    const char* address;
    const char* message;
    const char* name;
  } cases[] = {
      {"http://a.jpg", "http://a.jpg - Invalid image URL !", ""},
      {"http://ab.jpg", "http://ab.jpg - Invalid image URL !", ""},  // 13 characters
      {"http://abc.jpg", "", "abc.jpg"},                             // 14
      {"HTTP://host/a/Shoe.JPEG", "", "Shoe.JPEG"},
      {"https://host.example/pics/boot.png", "", "boot.png"},
      {"ftp://host.example/pics/boot.png", "ftp://host.example/pics/boot.png - Invalid image URL !", ""},
      {"http://host.example/pics/boot.gif", "Invalid image format. Suported formats : '.jpg', '.jpeg', '.png' ", ""},
      {"ftp://h/x.gif", "Invalid image format. Suported formats : '.jpg', '.jpeg', '.png' ", ""},
      {"http://host.example/.jpg", "Invalid image name", ""},
      {"http://host.example/a.jpg", "", "a.jpg"},
  };
  for (const auto& c : cases) {
    QString name;
    EXPECT_EQ(WebImageChecks::CheckAddress(QLatin1String(c.address), name), QLatin1String(c.message)) << c.address;
    if (!*c.message) {
      EXPECT_EQ(name, QLatin1String(c.name)) << c.address;
    }
  }
}

TEST(WebImageChecksTest, DescriptionLinesWithTheirLineNumbers) {
  const QString format = WebImageChecks::kFormatMessage;
  const struct {
    QStringList lines;
    QString message;
  } cases[] = {
      {{QStringLiteral("shoe.jpg http://h/shoe.jpg")}, QStringLiteral("Line 1:Invalid line format.")},
      {{QString(), QStringLiteral("  "), QStringLiteral("bad line")}, QStringLiteral("Line 3:Invalid line format.")},
      {{QStringLiteral("a.jp, http://h/a.jpg")}, QStringLiteral("Line 1:Invalid image name: a.jp")},
      {{QStringLiteral("shoe.jpg, http:/")}, QStringLiteral("Line 1:Invalid image name: shoe.jpg")},
      {{QStringLiteral("shoe.gif, http://h/shoe.gif")}, QStringLiteral("Line 1:") + format},
      {{QStringLiteral("ok.jpg, http://h/ok.jpg"), QStringLiteral("shoe.jpg, ftp://h/shoe.jpg")},
       QStringLiteral("Line 2:Invalid URL format: ftp://h/shoe.jpg.\r\nShuld start with 'http://'")},
      // The address message takes the place of the format message.
      {{QStringLiteral("shoe.gif, ftp://h/shoe.gif")},
       QStringLiteral("Line 1:Invalid URL format: ftp://h/shoe.gif.\r\nShuld start with 'http://'")},
      {{QStringLiteral("ok.jpg, https://h/ok.jpg"), QStringLiteral(" b.PNG ,  http://h/b.png ")}, QString()},
  };
  for (const auto& c : cases) {
    QList<WebImageChecks::Entry> entries;
    EXPECT_EQ(WebImageChecks::CheckLines(c.lines, entries), c.message) << c.lines.join(QLatin1Char('|')).toStdString();
    if (!c.message.isEmpty()) {
      EXPECT_TRUE(entries.isEmpty());
    }
  }
}

TEST(WebImageChecksTest, ALaterLineOfANameGivesItsAddressAtTheFirstPlaceAndCommasStayInTheAddress) {
  QList<WebImageChecks::Entry> entries;
  // Three lines give two entries: the second shoe.jpg replaces the address of entry 0 and adds
  // none. Only the first comma of a line separates, so the one in the query stays part of the
  // address.
  ASSERT_EQ(WebImageChecks::CheckLines({QStringLiteral("shoe.jpg, http://h/old.jpg"),
                                        QStringLiteral("hat.png, http://h/pics?a=1,b=2/hat.png"),
                                        QStringLiteral("shoe.jpg, http://h/new.jpg")},
                                       entries),
            QString());
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].name, QStringLiteral("shoe.jpg"));
  EXPECT_EQ(entries[0].url, QStringLiteral("http://h/new.jpg"));
  EXPECT_EQ(entries[1].url, QStringLiteral("http://h/pics?a=1,b=2/hat.png"));
}

TEST(WebImageChecksTest, TheFileItself) {
  test::TestRoot root;
  QList<WebImageChecks::Entry> entries;
  EXPECT_EQ(WebImageChecks::ReadList(QString(), entries), QStringLiteral("Please specify a description file."));
  const QString missing = root.filePath(QStringLiteral("none.csv"));
  EXPECT_EQ(WebImageChecks::ReadList(missing, entries), QStringLiteral("File: ") + missing + QStringLiteral("does not exists."));
  const QString empty = root.filePath(QStringLiteral("empty.csv"));
  // Lines with nothing but blanks count as an empty file, not as bad lines.
  test::putFileBytes(empty, "\r\n   \r\n");
  EXPECT_EQ(WebImageChecks::ReadList(empty, entries),
            QStringLiteral("The file '") + empty + QStringLiteral("' is empty. Please specify a valid file."));
  const QString good = root.filePath(QStringLiteral("good.csv"));
  test::putFileBytes(good, "\r\nshoe.jpg, http://h/shoe.jpg\r\n");
  EXPECT_EQ(WebImageChecks::ReadList(good, entries), QString());
  EXPECT_EQ(entries.size(), 1);
}

// ----- "Add Images from the Web": the window

class WebImageWindow : public PictureRoot {
 protected:
  void SetUp() override {
    PictureRoot::SetUp();
    if (HasFatalFailure()) return;
    window = std::make_unique<frmWebImage>();
    // Takes the place of the download. Each call is recorded first, then onImport runs with its
    // number, counted from 1, so a test can act in the middle of an import. An empty answer means
    // success.
    window->setImporter([this](const QString& url, const QString& name) {
      calls << name + QStringLiteral(" <- ") + url;
      if (onImport) onImport(int(calls.size()));
      return failing.contains(name) ? QStringLiteral("An error occured retriving image!") : QString();
    });
    window->show();
  }
  void TearDown() override {
    window.reset();
    PictureRoot::TearDown();
  }
  QString listFile(const QByteArray& text) const {
    const QString p = root.filePath(QStringLiteral("list.csv"));
    test::putFileBytes(p, text);
    return p;
  }
  // The path box is disabled until the file option is chosen, so the option is clicked before the
  // path goes in.
  void useFile(const QString& path) {
    QTest::mouseClick(window->fileOption(), Qt::LeftButton);
    window->fileBox()->setText(path);
  }

  std::unique_ptr<frmWebImage> window;
  QStringList calls;
  // Names whose import is to fail; the others succeed.
  QStringList failing;
  std::function<void(int)> onImport;
  Told told;
};

TEST_F(WebImageWindow, ASingleAddressIsCheckedFirstAndTheBoxStartsAgainAfterASuccess) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Add Images from the Web"));
  // Only the chosen source can be edited, and a new window starts with the single address.
  EXPECT_TRUE(window->urlBox()->isEnabled());
  EXPECT_FALSE(window->fileBox()->isEnabled());
  EXPECT_FALSE(window->browseButton()->isEnabled());
  EXPECT_EQ(window->urlBox()->text(), QStringLiteral("http://"));

  window->urlBox()->setText(QStringLiteral("http://ab.jpg"));
  QTest::mouseClick(window->importButton(), Qt::LeftButton);
  // An address that fails the check does not get as far as the importer.
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(told.lines, QStringList{QStringLiteral("Quendal Pro | http://ab.jpg - Invalid image URL !")});

  told.lines.clear();
  window->urlBox()->setText(QStringLiteral("https://shop.example/pics/boot.png"));
  QTest::mouseClick(window->importButton(), Qt::LeftButton);
  EXPECT_EQ(calls, QStringList{QStringLiteral("boot.png <- https://shop.example/pics/boot.png")});
  EXPECT_TRUE(told.lines.isEmpty());
  // After a success the box is back at its starting text; after the failure below it keeps the
  // address, so the seller can try again without typing it anew.
  EXPECT_EQ(window->urlBox()->text(), QStringLiteral("http://"));
  EXPECT_EQ(window->progress()->value(), window->progress()->maximum());

  failing << QStringLiteral("gone.jpg");
  window->urlBox()->setText(QStringLiteral("http://shop.example/gone.jpg"));
  QTest::mouseClick(window->importButton(), Qt::LeftButton);
  EXPECT_EQ(told.lines, QStringList{QStringLiteral("Quendal Pro | An error occured retriving image!")});
  EXPECT_EQ(window->urlBox()->text(), QStringLiteral("http://shop.example/gone.jpg"));
  EXPECT_EQ(window->doneButton()->text(), QStringLiteral("Done"));
  window->grab().save(shotPath(QStringLiteral("frmWebImage.png")));
}

TEST_F(WebImageWindow, AFileWithABadLineImportsNothingAndFailedDownloadsAreToldOneByOne) {
  useFile(listFile("\r\na.jpg, http://h/a.jpg\r\nb.jpg\r\n"));
  EXPECT_TRUE(window->fileBox()->isEnabled());
  EXPECT_FALSE(window->urlBox()->isEnabled());
  QTest::mouseClick(window->importButton(), Qt::LeftButton);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(told.lines, QStringList{QStringLiteral("Quendal Pro | Line 3:Invalid line format.")});

  told.lines.clear();
  failing << QStringLiteral("b.jpg");
  useFile(listFile("a.jpg, http://h/a.jpg\r\nb.jpg, http://h/b.jpg\r\nc.png, https://h/c.png\r\n"));
  QTest::mouseClick(window->importButton(), Qt::LeftButton);
  // The failure of b.jpg does not stop the run, and c.png is still fetched. In a file import the
  // message starts with the address, since several entries may fail.
  EXPECT_EQ(calls.size(), 3);
  EXPECT_EQ(told.lines, QStringList{QStringLiteral("Quendal Pro | http://h/b.jpg : An error occured retriving image!")});
  // The progress counts entries that were dealt with, failed ones included: three entries, three
  // steps.
  EXPECT_EQ(window->progress()->maximum(), 3);
  EXPECT_EQ(window->progress()->value(), 3);
}

TEST_F(WebImageWindow, CancelStopsTheFileBeforeTheNextEntryAndDoneThenClosesTheWindow) {
  useFile(listFile("a.jpg, http://h/a.jpg\r\nb.jpg, http://h/b.jpg\r\nc.jpg, http://h/c.jpg\r\n"));
  bool cancelEnabled = false;
  QString caption;
  // Runs inside the click on Import, while the first entry is being handled. Later calls return at
  // once, so Cancel is pressed a single time.
  onImport = [&](int n) {
    if (n != 1) return;
    cancelEnabled = window->doneButton()->isEnabled();
    caption = window->doneButton()->text();
    // The seller clicks Cancel while the first picture downloads.
    QTest::mouseClick(window->doneButton(), Qt::LeftButton);
  };
  QTest::mouseClick(window->importButton(), Qt::LeftButton);
  EXPECT_EQ(caption, QStringLiteral("Cancel"));
  EXPECT_TRUE(cancelEnabled);
  // The entry in progress is finished and the next one is not begun, so one call is recorded out
  // of three.
  EXPECT_EQ(calls.size(), 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->running());
  // The request is cleared when the run ends; left standing, it would stop the next import as
  // well.
  EXPECT_FALSE(window->cancelRequested());
  EXPECT_EQ(window->doneButton()->text(), QStringLiteral("Done"));
  // The next import runs whole; then Done closes.
  onImport = {};
  QTest::mouseClick(window->importButton(), Qt::LeftButton);
  // The record is not cleared between the runs: one call from the cancelled import and three from
  // the full one.
  EXPECT_EQ(calls.size(), 4);
  QTest::mouseClick(window->doneButton(), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(WebImageWindow, NamesFromTheFileReachFilesOnlyThroughThePathGuard) {
  fake::FakeService service;
  ASSERT_TRUE(service.start(root.filePath(QStringLiteral("service"))));
  service.setGetHandler(QStringLiteral("/pics"), [](const fake::FakeRequest&) {
    fake::FakeAnswer a = fake::FakeAnswer::bytes(pictureBytes(120, 90, "PNG"), "image/png");
    a.mayCompress = false;
    return a;
  });
  // A window without the recording importer, so that the real import runs against the local
  // service, from the download to the library.
  frmWebImage real;
  const QString base = service.baseUrl();
  real.fileOption()->setChecked(true);
  real.fileBox()->setText(
      listFile(QStringLiteral("../../escape.png, %1/pics/e.png\r\nshoe.png, %1/pics/s.png\r\n").arg(base).toUtf8()));
  QTest::mouseClick(real.importButton(), Qt::LeftButton);
  // The name that climbs out of the folder is replaced and its picture is stored as webimage1.png,
  // while the ordinary name is kept. The checks below look for escape.png in the root, in the
  // folder above it and in the library.
  EXPECT_TRUE(images->imageNamed(QStringLiteral("shoe.png")));
  EXPECT_TRUE(images->imageNamed(QStringLiteral("webimage1.png")));
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("escape.png"))));
  EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).absoluteFilePath(QStringLiteral("../escape.png"))));
  EXPECT_FALSE(images->imageNamed(QStringLiteral("escape.png")));
  EXPECT_EQ(real.progress()->value(), 2);
}

// ----- the picture preview

TEST(ImagePreviewTest, LargePicturesAreFittedToTheBoxKeepingTheirShape) {
  // The box is 400 wide and 500 high, and smaller pictures are not enlarged. The side that exceeds
  // its limit the most sets the scale, and the other is rounded: 300 by 800 shrinks by 500/800,
  // making the width 187.5 and so 188; 500 by 3 gives a height of 2.4 and so 2.
  const struct {
    int w, h, fw, fh;
  } cases[] = {
      {1000, 1000, 400, 400}, {300, 800, 188, 500}, {400, 500, 400, 500}, {120, 90, 120, 90},
      {401, 100, 400, 100},   {100, 501, 100, 500}, {800, 1000, 400, 500}, {2000, 500, 400, 100},
      {1000, 250, 400, 100},  {500, 3, 400, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frmImagePreview::FittedSize(c.w, c.h), QSize(c.fw, c.fh)) << c.w << "x" << c.h;
}

TEST(ImagePreviewTest, TheWindowShowsTheFittedPictureUnderItsNameAndCloses) {
  test::TestRoot root;
  const QString file = root.filePath(QStringLiteral("big.jpg"));
  test::putFileBytes(file, pictureBytes(1000, 1000, "jpg"));
  frmImagePreview preview;
  // Preview returns while the window is still open, so the test can examine it without a queued
  // action.
  preview.Preview(file, QStringLiteral("big.jpg"));
  EXPECT_TRUE(preview.isVisible());
  // Either way of making the window modal is accepted.
  EXPECT_TRUE(preview.isModal() || preview.windowModality() == Qt::ApplicationModal);
  EXPECT_EQ(preview.windowTitle(), QStringLiteral("big.jpg"));
  EXPECT_EQ(preview.picture()->pixmap().size(), QSize(400, 400));
  EXPECT_EQ(preview.picture()->toolTip(), QStringLiteral("big.jpg"));
  EXPECT_GT(preview.width(), 400);
  // The picture is 400 high, so a Close button further down than that does not cover it.
  EXPECT_GT(preview.closeButton()->y(), 400);
  ASSERT_EQ(preview.fileMenu()->actions().size(), 1);
  EXPECT_EQ(preview.fileMenu()->actions()[0]->text(), QStringLiteral("Close"));
  preview.grab().save(shotPath(QStringLiteral("frmImagePreview.png")));
  QTest::mouseClick(preview.closeButton(), Qt::LeftButton);
  EXPECT_FALSE(preview.isVisible());
}

}  // namespace
