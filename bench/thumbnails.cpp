// The picture library's first refresh over 500 JPEGs of 2 to 6 megapixels (made here,
// each with its own size and pattern), then a second refresh with the thumbnails and
// folders.dat present. Beside it, in the same run and on the same files, Debian's
// `vipsthumbnail -s 75` (libvips-tools), once with libvips' own threads and once with
// one thread (the library works on one thread). Figures are pictures per second in
// wall-clock time.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "foundation/host/IAppHost.h"
#include "listings/CUsrImgList.h"

using namespace ky;

namespace {

// Also the divisor of the vipsthumbnail rates, while the library's rates use the number of
// pictures it holds after its first refresh. The file names pad their number to three digits, so
// they sort in numeric order up to 1000 pictures.
constexpr int kPictures = 500;

// Answers each message box with Ok and ignores quit requests, so a run never stops to wait for a
// user. RootDir is the benchmark's temporary folder.
class BenchHost : public IAppHost {
 public:
  explicit BenchHost(QString root) : m_root(std::move(root)) {}
  QString RootDir() const override { return m_root; }
  QString AppVersion() const override { return QStringLiteral("1.0.0"); }
  void QuitProgram(const QString&) override {}
  Answer MsgBox(const QString&, Buttons, Icon) override { return Answer::Ok; }
  void DoEvents() override {}

 private:
  QString m_root;
};

// A photo-like picture: a gradient with shapes and noise, so the JPEG has detail.
QImage picture(int w, int h, std::mt19937& rnd) {
  QImage img(w, h, QImage::Format_RGB32);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor::fromHsv(static_cast<int>(rnd() % 360), 180, 220));
  g.setColorAt(1, QColor::fromHsv(static_cast<int>(rnd() % 360), 120, 90));
  QPainter p(&img);
  p.fillRect(img.rect(), g);
  for (int i = 0; i < 60; ++i) {
    p.setBrush(QColor::fromHsv(static_cast<int>(rnd() % 360), 200, 200, 160));
    p.setPen(Qt::NoPen);
    const int s = static_cast<int>(rnd() % 400) + 20;
    p.drawEllipse(static_cast<int>(rnd() % w), static_cast<int>(rnd() % h), s, s);
  }
  // Painting must be finished before the loop below reads and changes the pixels in place.
  p.end();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // One offset from -8 to 8 serves all three channels, so the noise changes brightness more
      // than hue. The clamp keeps a channel in its byte: 250 + 8 gives 255, not 258.
      const int n = static_cast<int>(rnd() % 17) - 8;
      const QRgb c = line[x];
      line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255));
    }
  }
  return img;
}

bool makePictures(const QString& dir, qint64& pixels) {
  std::atomic<int> next{0};
  std::atomic<qint64> total{0};
  std::atomic<bool> ok{true};
  auto work = [&](unsigned seed) {
    // Each thread has its own generator, as std::mt19937 may not be shared without a lock. The
    // seeds are fixed, but which thread takes which number depends on timing, so picture contents
    // can differ between runs.
    std::mt19937 rnd(seed);
    // The atomic counter hands each number to exactly one thread; a thread stops at its first
    // number past the end.
    for (int i = next++; i < kPictures; i = next++) {
      // 2 to 6 megapixels at 4:3 or 3:2, some upright.
      const double mp = 2.0 + (rnd() % 4001) / 1000.0;
      const double ratio = (rnd() % 2) ? 4.0 / 3.0 : 3.0 / 2.0;
      // Width from area and ratio: 6 megapixels at 3:2 give sqrt(9,000,000) = 3000, and the height
      // is then 6,000,000 / 3000 = 2000.
      int w = static_cast<int>(std::sqrt(mp * 1e6 * ratio));
      int h = static_cast<int>(mp * 1e6 / w);
      if (rnd() % 4 == 0) std::swap(w, h);
      QImageWriter writer(dir + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')), "jpg");
      writer.setQuality(88);
      // A failed write only clears the flag; the other pictures are still made, and the caller
      // learns of it after the joins.
      if (!writer.write(picture(w, h, rnd))) ok = false;
      // 64 bits are needed: 500 pictures of 6 megapixels make 3,000,000,000 pixels, more than a
      // 32-bit int holds.
      total += static_cast<qint64>(w) * h;
    }
  };
  // A quarter of the hardware threads, but at least two, which also covers hardware_concurrency()
  // returning 0 when the count is unknown.
  const unsigned n = std::max(2u, std::thread::hardware_concurrency() / 4);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < n; ++t) threads.emplace_back(work, 1234u + t);
  // The workers use this function's locals by reference, so they must all end before the totals
  // are read and the function returns.
  for (auto& t : threads) t.join();
  pixels = total;
  return ok;
}

// Returns the seconds of one run over all pictures, process start included, or -1 when it exceeds
// ten minutes or exits with an error.
double vips(const QString& exe, const QString& dir, const QString& out, bool oneThread) {
  // Both runs use the same output folder, so it is emptied to give each the same start.
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  QStringList args{QStringLiteral("-s"), QStringLiteral("75"), QStringLiteral("-o"), out + QStringLiteral("/%s.jpg")};
  for (const QString& f : QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
    args << dir + QLatin1Char('/') + f;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (oneThread) env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
  p.setProcessEnvironment(env);
  QElapsedTimer t;
  t.start();
  p.start(exe, args);
  if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
  return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir tmp;
  BenchHost host(tmp.path());
  setAppHost(&host);
  const QString images = tmp.filePath(QStringLiteral("images"));
  const QString thumbs = tmp.filePath(QStringLiteral("thumbs"));
  QDir().mkpath(images);
  QDir().mkpath(thumbs);
  qint64 pixels = 0;
  std::printf("making %d JPEGs of 2 to 6 megapixels...\n", kPictures);
  // Making the pictures takes a while; without the flush a buffered stdout could hold the message
  // back until later.
  std::fflush(stdout);
  if (!makePictures(images, pixels)) {
    std::printf("the pictures could not be written\n");
    return 1;
  }
  std::printf("%d pictures, %.1f megapixels on average\n", kPictures, static_cast<double>(pixels) / kPictures / 1e6);

  QElapsedTimer t;
  double first = 0, second = 0;
  int held = 0;
  {
    // The first list is cleaned up and released before the second is made, so the second refresh
    // works from what the first left on disk.
    auto list = std::make_shared<CUsrImgList>();
    t.start();
    list->init(images, thumbs);
    first = static_cast<double>(t.nsecsElapsed()) / 1e9;
    held = static_cast<int>(list->Images().size());
    list->ObjectCleanup();
  }
  {
    auto list = std::make_shared<CUsrImgList>();
    t.start();
    list->init(images, thumbs);
    second = static_cast<double>(t.nsecsElapsed()) / 1e9;
    if (static_cast<int>(list->Images().size()) != held) std::printf("second refresh found %zu pictures\n", list->Images().size());
    list->ObjectCleanup();
  }
  std::printf("first refresh (thumbnails made): %.2f s, %.1f pictures/s (%d pictures)\n", first, held / first, held);
  std::printf("second refresh (thumbnails present): %.3f s, %.0f pictures/s (goal: under 1 s)\n", second, held / second);

  const QString exe = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
  if (exe.isEmpty()) {
    std::printf("vipsthumbnail not found (Debian package libvips-tools): no reference figure\n");
    setAppHost(nullptr);
    return 0;
  }
  const QString out = tmp.filePath(QStringLiteral("vips"));
  const double vAll = vips(exe, images, out, false);
  const double vOne = vips(exe, images, out, true);
  std::printf("vipsthumbnail -s 75, libvips threads: %.2f s, %.1f pictures/s\n", vAll, kPictures / vAll);
  std::printf("vipsthumbnail -s 75, one thread:      %.2f s, %.1f pictures/s\n", vOne, kPictures / vOne);
  // Compares rates, not times: 500 pictures in 10 s against 20 s is 50 / 25, printed as 2.00, so
  // above 1 the library is faster.
  std::printf("first refresh / vipsthumbnail (one thread): %.2f times the speed\n", (held / first) / (kPictures / vOne));
  setAppHost(nullptr);
  return 0;
}
