/*
 * Runs a thumbnail viewer through real mouse, key, scroll bar and drag events and checks what its
 * model, its signals and its painted pixels then show. Helper code makes small picture files, adds
 * them to the viewer between the two group calls, and turns the model's cell rectangles into
 * pixels to click on or to read a colour from. The fixture sets the look, the size and the
 * pictures before each test body runs, so the positions asked for later come from a finished
 * layout. The last two tests build their own viewers, one for stored properties and one for
 * screenshots.
 */
#include "shell/CtlThumbnailViewer.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "TestPicture.h"
#include "app/ClipboardFormats.h"
#include "shell/Utilities.h"
#include "TestPaths.h"

using namespace ky;
using ky::test::TestPicture;

namespace {

// The drag test stores its payload under this format name and reads it back under the same one, so
// both ends must use this constant.
const QString kFromList = QStringLiteral("KyOleFormatImgFromList");

// Thumbnail files of a few shapes and colours, as the picture library makes them.
class Pictures {
 public:
  explicit Pictures(int n) {
    // The four shapes repeat by index, so picture 5 is 56 x 75 like picture 1. Wide, tall, square
    // and flat pictures all occur within the first four.
    const QSize shapes[] = {{75, 56}, {56, 75}, {75, 75}, {75, 40}};
    for (int i = 0; i < n; ++i) {
      const QSize size = shapes[i % 4];
      QImage img(size, QImage::Format_RGB32);
      // The hue steps by 37 degrees and wraps at 360: picture 1 has 37, picture 10 has 370 - 360 =
      // 10. Picture 0 gets hue 0, which the screenshot test relies on.
      img.fill(QColor::fromHsv((i * 37) % 360, 160, 230));
      QPainter p(&img);
      p.setPen(Qt::black);
      p.drawRect(0, 0, size.width() - 1, size.height() - 1);
      p.drawText(img.rect().adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(i));
      p.end();
      // The number is padded to three digits, so picture 7 has the key "p007" and the file
      // "p007.png". The tests build the expected file names from the key in the same way.
      const QString key = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
      const QString path = m_dir.filePath(key + QStringLiteral(".png"));
      img.save(path);
      m_pictures.push_back(std::make_unique<TestPicture>(key, path));
    }
  }
  const TestPicture& operator[](int i) const { return *m_pictures[static_cast<size_t>(i)]; }
  int count() const { return static_cast<int>(m_pictures.size()); }
  QString key(int i) const { return (*this)[i].key(); }

 private:
  // The folder and the files in it are removed with this object, so a Pictures must live as long
  // as something may still load from its paths.
  QTemporaryDir m_dir;
  // Held by pointer so that a picture's address stays the same while the vector grows; fill()
  // hands these addresses to the viewer.
  std::vector<std::unique_ptr<TestPicture>> m_pictures;
};

// The albums' viewer: 50 x 50 pixel boxes, multiple selection by clicks, dragging.
void albumLook(CtlThumbnailViewer& v) {
  // -1 leaves the number of columns to the width of the viewer.
  v.setNumImagesX(-1);
  v.setImageWidth(50);
  v.setImageHeight(50);
  v.setSelectorType(2);
  v.setShowSelector(false);
  v.setAllowDrag(true);
  v.setAllowRedShape(true);
  v.setOLEDrop(1);
}

void fill(CtlThumbnailViewer& v, const Pictures& pictures) {
  v.GroupStartAddImage();
  // The second argument is true for pictures 3, 10 and 17 of the fixture's 24, so both values
  // occur in one filling.
  for (int i = 0; i < pictures.count(); ++i) v.addImage(&pictures[i], i % 7 == 3);
  v.GroupEndAddImage();
}

// The pixel in the middle of a shown picture, and one on its selection frame.
QPoint pictureCentre(const CtlThumbnailViewer& v, const QString& key) {
  // The search goes through the cells, not the records, so a picture scrolled out of view is not
  // found even though the model knows it.
  const ThumbnailViewModel& m = v.model();
  for (const ThumbnailCell& cell : m.cells()) {
    const ThumbnailRecord& rec = m.record(cell.record);
    if (rec.key != key) continue;
    const auto r = m.cellRects(cell);
    // The model measures in twips, and dividing by twipsPerPixel gives pixels. At 15 twips per
    // pixel, a picture at 1500 that is 750 wide has its middle at 1875 / 15 = 125.
    return QPoint(qRound((r.picX + rec.displayWidth / 2.0) / v.twipsPerPixel()),
                  qRound((r.picY + rec.displayHeight / 2.0) / v.twipsPerPixel()));
  }
  // This marks the test as failed but does not stop it; the caller goes on with the point (0, 0).
  ADD_FAILURE() << key.toStdString() << " is not shown";
  return {};
}

QPoint framePoint(const CtlThumbnailViewer& v, const QString& key) {
  const ThumbnailViewModel& m = v.model();
  for (const ThumbnailCell& cell : m.cells()) {
    const ThumbnailRecord& rec = m.record(cell.record);
    if (rec.key != key) continue;
    const auto r = m.cellRects(cell);
    // Halfway down the frame's left band, which the picture leaves free.
    return QPoint(qRound((r.frameX + m.geometry().border / 2.0) / v.twipsPerPixel()),
                  qRound((r.frameY + r.frameH / 2.0) / v.twipsPerPixel()));
  }
  ADD_FAILURE() << key.toStdString() << " is not shown";
  return {};
}

// grab() paints the viewport anew, so the colour is current without waiting for a paint event. The
// point is used directly as an image position, which holds at a device pixel ratio of 1.
QColor shownColour(CtlThumbnailViewer& v, QPoint at) { return v.viewport()->grab().toImage().pixelColor(at); }

QStringList selected(const CtlThumbnailViewer& v) { return v.model().GetSelectedKeys(); }

void sendMove(QWidget* w, QPoint to) {
  // A move has no button of its own, hence NoButton first; the second button argument says that
  // the left one is held down meanwhile.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    albumLook(viewer);
    viewer.resize(300, 200);
    viewer.show();
    // 1440 twips per inch over 96 dots per inch give 15. The pixel and twip numbers expected in
    // the tests rest on this, and a fatal failure here keeps the test body from running.
    ASSERT_DOUBLE_EQ(viewer.twipsPerPixel(), 15.0) << "the offscreen screen has 96 dots per inch";
    fill(viewer, pictures);
  }
  // Declared before the viewer so that it is destroyed after it: the viewer was filled with
  // pointers to these pictures.
  Pictures pictures{24};
  CtlThumbnailViewer viewer;
};

}  // namespace

TEST_F(Viewer, ClicksSelectAsTheUserExpectsAndTheFramesShowIt) {
  QSignalSpy changed(&viewer, &CtlThumbnailViewer::SelectionChanged);
  QSignalSpy upImage(&viewer, &CtlThumbnailViewer::MouseUpImage);
  QWidget* surface = viewer.viewport();
  const QString a = pictures.key(0), b = pictures.key(1), c = pictures.key(2), d = pictures.key(3);
  viewer.SetSelectedKeys(QStringList{a, b, c});
  EXPECT_EQ(shownColour(viewer, framePoint(viewer, b)), QColor(0, 192, 0));

  QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, pictureCentre(viewer, b));
  EXPECT_EQ(selected(viewer), (QStringList{a, b, c})) << "a right click keeps the selection for the menu";
  ASSERT_EQ(upImage.count(), 1);
  // The signal names the picture by its file name without the folder, "p001.png" here.
  EXPECT_EQ(upImage[0][0].toString(), b + QStringLiteral(".png"));
  // 2 is the right button.
  EXPECT_EQ(upImage[0][1].toInt(), 2);

  // The same spot as the right click, now with the left button: the selection of three shrinks to
  // the picture under the pointer.
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, pictureCentre(viewer, b));
  EXPECT_EQ(selected(viewer), QStringList{b});
  // A picture that lost its selection shows the plain background where its frame was.
  EXPECT_EQ(shownColour(viewer, framePoint(viewer, a)), viewer.viewport()->palette().color(QPalette::Base));
  EXPECT_EQ(shownColour(viewer, framePoint(viewer, b)), QColor(0, 192, 0));

  QTest::mouseClick(surface, Qt::LeftButton, Qt::ControlModifier, pictureCentre(viewer, d));
  EXPECT_EQ(selected(viewer), (QStringList{b, d}));
  EXPECT_EQ(upImage.last()[2].toInt(), 2) << "Ctrl is 2 in the shift argument";
  // The keys set by the program, the plain click and the Ctrl click make three; the right click
  // adds none.
  EXPECT_EQ(changed.count(), 3);

  // A click between the pictures is no picture's.
  QSignalSpy up(&viewer, &CtlThumbnailViewer::MouseUp);
  // This spy was made just before the click, so it counts this one alone. The plain left click
  // still reports the button, but it leaves the selection as it was.
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  EXPECT_EQ(up.count(), 1);
  EXPECT_EQ(selected(viewer), (QStringList{b, d}));
}

TEST_F(Viewer, KeysMoveTheSelectionAndEnterOpensTheLastClickedPicture) {
  QSignalSpy opened(&viewer, &CtlThumbnailViewer::DblClick);
  QTest::mouseClick(viewer.viewport(), Qt::LeftButton, Qt::NoModifier, pictureCentre(viewer, pictures.key(1)));
  QTest::keyClick(&viewer, Qt::Key_Right);
  QTest::keyClick(&viewer, Qt::Key_Right, Qt::ShiftModifier);
  // The click takes picture 1, Right moves to 2, and Shift with Right adds 3. The comparison is by
  // order too: the picture just reached comes before the anchor.
  EXPECT_EQ(selected(viewer), (QStringList{pictures.key(3), pictures.key(2)}));
  QTest::keyClick(&viewer, Qt::Key_Return);
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened[0][0].toString(), pictures.key(2) + QStringLiteral(".png")) << "the anchor is the last plain move";
  // A double click opens the picture under the pointer, whatever the keys had selected before.
  QTest::mouseDClick(viewer.viewport(), Qt::LeftButton, Qt::NoModifier, pictureCentre(viewer, pictures.key(5)));
  ASSERT_EQ(opened.count(), 2);
  EXPECT_EQ(opened[1][0].toString(), pictures.key(5) + QStringLiteral(".png"));
}

TEST_F(Viewer, TheBarsFollowTheModelAndScrollTheCells) {
  // 300 pixels hold 4 columns beside the bar: 24 pictures need 6 rows of 58 pixels in 200.
  QScrollBar* bar = viewer.verticalScrollBar();
  ASSERT_TRUE(viewer.model().lastLayout().vBar.shown);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_FALSE(viewer.horizontalScrollBar()->isVisible());
  EXPECT_EQ(bar->maximum(), viewer.model().lastLayout().vBar.maximum);
  // Moving the widget's bar must move the model. The rows take 6 x 58 = 348 pixels and 200 are in
  // view, so the end lies well below the first row.
  bar->setValue(bar->maximum());
  EXPECT_EQ(viewer.model().lastLayout().vPosition, viewer.model().lastLayout().vBar.maxPosition);
  // Records count from 0, so 23 is the last of the 24 pictures.
  EXPECT_EQ(viewer.model().cells().back().record, 23);
  // A record without a cell in view has a negative slot.
  EXPECT_FALSE(viewer.model().record(0).slot >= 0) << "the first row left the view";
}

TEST_F(Viewer, ADragOutCarriesThePayloadOfTheHost) {
  // The album's part: a started drag puts "from_list" with this program's token under
  // its format and allows copying only.
  QObject::connect(&viewer, &CtlThumbnailViewer::ImagesDragStarted, &viewer, [this] { viewer.OLEDrag(); });
  QObject::connect(&viewer, &CtlThumbnailViewer::OLEDragStart, &viewer, [](QMimeData* data, qint32* allowed) {
    data->setData(ClipboardFormats::mimeTypeForName(kFromList),
                  Utilities::MakeDragPayload(QStringLiteral("from_list"), Utilities::DragToken()));
    *allowed = CtlThumbnailViewer::kEffectCopy;
  });
  struct Run {
    QString text;
    Qt::DropActions allowed;
    QStringList selectedThen;
  };
  std::vector<Run> runs;
  // The runner gets the prepared drag and answers at once, so the test does not wait in a drag
  // loop for a real mouse.
  viewer.setDragRunner([&](QDrag& drag, Qt::DropActions allowed) {
    Run run;
    EXPECT_TRUE(Utilities::ReadInternalDragData(drag.mimeData(), kFromList, true, run.text));
    run.allowed = allowed;
    // Noted while the drag runs, because the release that follows could change the selection
    // again.
    run.selectedThen = selected(viewer);
    runs.push_back(run);
    return Qt::CopyAction;
  });
  viewer.SetSelectedKeys(QStringList{pictures.key(0), pictures.key(1)});
  QWidget* surface = viewer.viewport();
  const auto dragFrom = [&](const QString& key) {
    const QPoint from = pictureCentre(viewer, key);
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, from);
    // The move must pass the start distance to count as a drag; with Qt's usual 10 pixels it goes
    // 12 to the right.
    sendMove(surface, from + QPoint(QApplication::startDragDistance() + 2, 0));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, from);
  };

  // Picture 1 is already part of the selection, so pressing on it must not reduce the selection to
  // that picture.
  dragFrom(pictures.key(1));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, QStringLiteral("from_list"));
  EXPECT_EQ(runs[0].allowed, Qt::DropActions(Qt::CopyAction));
  EXPECT_EQ(runs[0].selectedThen, (QStringList{pictures.key(0), pictures.key(1)})) << "the whole selection goes";

  dragFrom(pictures.key(4));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].selectedThen, QStringList{pictures.key(4)}) << "an unselected picture is selected first";

  viewer.setAllowDrag(false);
  dragFrom(pictures.key(6));
  // Still the two runs from before: with dragging switched off the same gesture does not reach the
  // runner.
  EXPECT_EQ(runs.size(), 2u);
}

TEST_F(Viewer, DropsReachTheHostOnlyWithTheEffectItGives) {
  struct Case {
    qint32 effect;
    bool dropped;
    Qt::DropAction action;
  };
  for (const Case c : {Case{CtlThumbnailViewer::kEffectNone, false, Qt::IgnoreAction},
                       Case{CtlThumbnailViewer::kEffectCopy, true, Qt::CopyAction},
                       Case{CtlThumbnailViewer::kEffectMove, true, Qt::MoveAction}}) {
    // Collects the state of each OLEDragOver call in order, so that the number of calls can be
    // checked as well as their kinds.
    std::vector<int> states;
    const auto over = QObject::connect(&viewer, &CtlThumbnailViewer::OLEDragOver, &viewer,
                              [&](const QMimeData*, qint32* effect, int, int, double, double, int state) {
                                states.push_back(state);
                                *effect = c.effect;
                              });
    std::vector<const QMimeData*> dropped;
    const auto dropLink = QObject::connect(&viewer, &CtlThumbnailViewer::ImagesDroppedOLE, &viewer,
                              [&dropped](const QMimeData* d) { dropped.push_back(d); });
    QMimeData data;
    data.setText(QStringLiteral("something"));
    const QPoint at = pictureCentre(viewer, pictures.key(2));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewer.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewer.viewport(), &move);
    EXPECT_EQ(move.isAccepted(), c.dropped);
    if (c.dropped) {
      EXPECT_EQ(move.dropAction(), c.action);
    }
    // The drop is sent even when the move was refused, so for kEffectNone the viewer itself has to
    // keep it from the host.
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewer.viewport(), &drop);
    // The enter and the move each ask the host once; the drop does not ask again.
    EXPECT_EQ(states, (std::vector<int>{CtlThumbnailViewer::kDragEnter, CtlThumbnailViewer::kDragOver}));
    ASSERT_EQ(dropped.size(), c.dropped ? 1u : 0u);
    if (c.dropped) {
      // The host receives the very data object of the event, not a copy.
      EXPECT_EQ(dropped[0], &data);
    }
    // The viewer outlives this pass of the loop while the handlers refer to its local variables.
    // Left connected, they would run again in the next pass on vectors that no longer exist.
    QObject::disconnect(over);
    QObject::disconnect(dropLink);
  }
  EXPECT_TRUE(viewer.viewport()->acceptDrops());
  viewer.setOLEDrop(0);
  EXPECT_FALSE(viewer.viewport()->acceptDrops());
  EXPECT_FALSE(viewer.OLEDrop());
}

TEST(ViewerProperties, TheDesignSettingsGoBackAsTheyWereStoredAndMissingOnesTakeTheirDefaults) {
  CtlThumbnailViewer source;
  source.setNumImagesY(-1);
  source.setImageWidth(350);
  source.setImageHeight(75);
  source.setAddCaptions(true);
  source.setSelectorType(1);
  source.setShowSelector(true);
  source.setAutoScroll(false);
  source.setScaleImages(false);
  source.setShowAddedImage(true);
  // Any value but 0 means on: the 5 comes back from the bag as 1.
  source.setOLEDrop(5);
  source.setAllowDrag(true);
  source.setAllowRedShape(true);
  Dictionary bag;
  source.WriteProperties(bag);
  EXPECT_EQ(bag.Count(), 13);
  // 350 pixels x 15 twips = 5250.
  EXPECT_EQ(bag.item(QStringLiteral("ImageWidth")).toLong(), 5250) << "kept in twips";
  EXPECT_EQ(bag.item(QStringLiteral("OLEDrop")).toLong(), 1);

  CtlThumbnailViewer copy;
  copy.ReadProperties(bag);
  Dictionary again;
  copy.WriteProperties(again);
  // Writing the copy out again compares all stored entries at once, without asking for each
  // property.
  EXPECT_EQ(again, bag);
  EXPECT_EQ(copy.ImageWidth(), 350);
  // The 5250 twips of the picture width plus 256 around it. Down the cell, 75 pixels are 1125
  // twips and 899 are added.
  EXPECT_EQ(copy.model().geometry().cellWidth, 5506);
  EXPECT_EQ(copy.model().geometry().cellHeight, 2024);

  // Stored values are taken as they are: both counts automatic stays so.
  Dictionary odd;
  odd.setItem(QStringLiteral("NumImagesX"), Variant(-1));
  odd.setItem(QStringLiteral("NumImagesY"), Variant(-1));
  // The bag holds just the two counts, so the other values checked below are the defaults
  // ReadProperties falls back to.
  CtlThumbnailViewer defaults;
  defaults.ReadProperties(odd);
  EXPECT_EQ(defaults.NumImagesX(), -1);
  EXPECT_EQ(defaults.NumImagesY(), -1);
  EXPECT_TRUE(defaults.ShowSelector());
  EXPECT_TRUE(defaults.ScaleImages());
  EXPECT_FALSE(defaults.AllowDrag());
  EXPECT_EQ(defaults.SelectorType(), 0);
}

TEST(ViewerScreenshots, AlbumAndCheckBoxViews) {
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  // Made outside the loop, so the pictures outlive both viewers that are filled with them.
  Pictures pictures(40);
  struct Shot {
    const char* file;
    bool checkBoxes;
  };
  for (const Shot shot : {Shot{"CtlThumbnailViewer-album.png", false}, Shot{"CtlThumbnailViewer-checkboxes.png", true}}) {
    CtlThumbnailViewer v;
    albumLook(v);
    v.setShowSelector(shot.checkBoxes);
    v.setAddCaptions(shot.checkBoxes);
    v.resize(420, 260);
    v.show();
    fill(v, pictures);
    v.SetSelectedKeys(QStringList{pictures.key(1), pictures.key(5), pictures.key(6)});
    // Lets waiting layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QPixmap image = v.grab();
    ASSERT_TRUE(image.save(folder + QLatin1Char('/') + QLatin1String(shot.file), "PNG"));
    // The first picture is drawn in its own colour.
    EXPECT_EQ(shownColour(v, pictureCentre(v, pictures.key(0))).hue(), 0);
  }
}
