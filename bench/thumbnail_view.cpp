// The thumbnail viewer with the albums' settings: adding 5,000 and 20,000 pictures in
// one group with the one layout at its end, and painting a whole view of a
// 5,000-picture viewer (the first paint measures the thumbnails in view from their
// files' headers and decodes them, a repaint draws them again, a paint after a scroll
// does the first for the pictures that came into view). Beside it, what measuring
// every picture's header at its addition would cost. Beside it, in the same run and on the
// same files, Qt's own grid of icons: a QListView in icon mode over a
// QStandardItemModel with one item per file (text and QIcon), laid out in one pass.
// Figures are milliseconds of wall-clock time, the median of several rounds (best).
// The allocator keeps memory freed between rounds (mallopt), so that no round pays
// for fresh pages of the operating system (costly on virtual machines) and another not.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QBuffer>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/IImage.h"
#include "shell/CtlThumbnailViewer.h"

using namespace ky;

namespace {

constexpr int kRounds = 5;
constexpr int kMaxPictures = 20000;
const QSize kView(1200, 800);

class BenchPicture : public IImage {
 public:
  BenchPicture(QString key, QString path) : m_key(std::move(key)), m_path(std::move(path)) {}
  QString key() const override { return m_key; }
  QString caption() const override { return m_key; }
  QString tooltip() const override { return m_key; }
  QImage Picture() const override { return QImage(); }
  QString PicturePath() const override { return m_path; }
  QString PictureCategory() const override { return QStringLiteral("i"); }

 private:
  QString m_key;
  QString m_path;
};

struct Figure {
  double median = 0;
  double best = 0;
};

Figure timed(const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int r = 0; r < kRounds; ++r) {
    prepare();
    QElapsedTimer t;
    t.start();
    work();
    ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.front()};
}

void row(const char* what, const Figure& f, const char* note) {
  std::printf("  %-34s %9.2f ms (%8.2f)  %s\n", what, f.median, f.best, note);
}

// Thumbnails as the picture library writes them: JPEG files with the longer side 75,
// in sixteen looks, one file per picture.
bool makeFiles(const QString& dir, std::vector<std::unique_ptr<BenchPicture>>& pictures) {
  std::vector<QByteArray> looks;
  for (int i = 0; i < 16; ++i) {
    const QSize size = (i % 3 == 0) ? QSize(56, 75) : QSize(75, 50 + i);
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 22, 170, 220));
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawEllipse(img.rect().adjusted(8, 8, -8, -8));
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(img)) return false;
    looks.push_back(buffer.data());
  }
  for (int i = 0; i < kMaxPictures; ++i) {
    const QString key = QStringLiteral("pic%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    const QString path = dir + QLatin1Char('/') + key;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(looks[static_cast<size_t>(i % 16)]) < 0) return false;
    pictures.push_back(std::make_unique<BenchPicture>(key, path));
  }
  return true;
}

void albumLook(CtlThumbnailViewer& v) {
  v.setNumImagesX(-1);
  v.setImageWidth(50);
  v.setImageHeight(50);
  v.setSelectorType(2);
  v.setShowSelector(false);
  v.setAllowDrag(true);
  v.setAllowRedShape(true);
  v.setScaleImages(false);
  v.resize(kView);
}

void addAll(CtlThumbnailViewer& v, const std::vector<std::unique_ptr<BenchPicture>>& pictures, int n) {
  v.GroupStartAddImage();
  for (int i = 0; i < n; ++i) v.addImage(pictures[static_cast<size_t>(i)].get());
  v.GroupEndAddImage();
}

void paintOnce(QWidget* surface) {
  QPixmap target(surface->size());
  surface->render(&target);
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  std::vector<std::unique_ptr<BenchPicture>> pictures;
  if (!dir.isValid() || !makeFiles(dir.path(), pictures)) {
    std::fprintf(stderr, "thumbnail_view: cannot write the thumbnail files\n");
    return 1;
  }
  std::printf("thumbnail_view: %d JPEG thumbnails of 75 pixels, view of %dx%d pixels, %d rounds\n", kMaxPictures,
              kView.width(), kView.height(), kRounds);

  for (int n : {5000, 20000}) {
    std::printf("adding %d pictures with one layout: median (best)\n", n);
    std::unique_ptr<CtlThumbnailViewer> viewer;
    row("ours: group add + layout", timed([&] { viewer = std::make_unique<CtlThumbnailViewer>(); albumLook(*viewer); },
                                         [&] { addAll(*viewer, pictures, n); }),
        "pictures are measured when they come into view");
    row("measuring every header", timed([] {}, [&] {
          for (int i = 0; i < n; ++i) (void)QImageReader(pictures[static_cast<size_t>(i)]->PicturePath()).size();
        }),
        "QImageReader::size of each file, for comparison");
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<QListView> list;
    row("Qt: QListView icon mode", timed([&] {
          list = std::make_unique<QListView>();
          list->setViewMode(QListView::IconMode);
          list->setUniformItemSizes(true);
          list->setIconSize(QSize(50, 50));
          list->setGridSize(QSize(58, 58));
          list->resize(kView);
          model = std::make_unique<QStandardItemModel>();
        },
        [&] {
          QList<QStandardItem*> items;
          items.reserve(n);
          for (int i = 0; i < n; ++i) {
            const BenchPicture& p = *pictures[static_cast<size_t>(i)];
            items.push_back(new QStandardItem(QIcon(p.PicturePath()), p.caption()));
          }
          model->invisibleRootItem()->appendRows(items);
          list->setModel(model.get());
          list->doItemsLayout();
        }),
        "items with text and icon appended at once, one layout pass");
    list.reset();
    model.reset();
  }

  std::printf("painting a view of the 5000-picture viewer: median (best)\n");
  std::unique_ptr<CtlThumbnailViewer> viewer;
  const auto fresh = [&] {
    viewer = std::make_unique<CtlThumbnailViewer>();
    albumLook(*viewer);
    viewer->show();
    addAll(*viewer, pictures, 5000);
  };
  row("ours: first paint", timed(fresh, [&] { paintOnce(viewer->viewport()); }),
      "decodes the thumbnails in view at their shown size");
  row("ours: repaint", timed([] {}, [&] { paintOnce(viewer->viewport()); }), "the same view again");
  int value = 0;
  row("ours: paint after a scroll by a page", timed([&] {
        value = std::min(value + viewer->verticalScrollBar()->pageStep(), viewer->verticalScrollBar()->maximum());
        viewer->verticalScrollBar()->setValue(value);
      },
      [&] { paintOnce(viewer->viewport()); }),
      "the new rows decoded");
  std::printf("  cells in view: %zu, display slots made: %zu\n", viewer->model().cells().size(),
              viewer->model().displaySlots().size());

  std::unique_ptr<QStandardItemModel> model;
  std::unique_ptr<QListView> list;
  const auto freshList = [&] {
    // QIcon keeps the pixmaps it made in the global cache: each round starts cold.
    QPixmapCache::clear();
    list = std::make_unique<QListView>();
    list->setViewMode(QListView::IconMode);
    list->setUniformItemSizes(true);
    list->setIconSize(QSize(50, 50));
    list->setGridSize(QSize(58, 58));
    list->resize(kView);
    list->show();
    model = std::make_unique<QStandardItemModel>();
    QList<QStandardItem*> items;
    for (int i = 0; i < 5000; ++i) {
      const BenchPicture& p = *pictures[static_cast<size_t>(i)];
      items.push_back(new QStandardItem(QIcon(p.PicturePath()), p.caption()));
    }
    model->invisibleRootItem()->appendRows(items);
    list->setModel(model.get());
    list->doItemsLayout();
  };
  row("Qt: QListView first paint", timed(freshList, [&] { paintOnce(list->viewport()); }),
      "QIcon loads and scales each file in view");
  row("Qt: QListView repaint", timed([] {}, [&] { paintOnce(list->viewport()); }), "the same view again");
  std::printf("goal: 20000 pictures added and laid out under 200 ms; one paint under 16 ms\n");
  return 0;
}
