// The batch grid as the batch window fills it: nine visible columns (the upload
// status in the ninth) and two sort companions, 5,000 and 40,000 AddRows into a
// shown grid, one header click that sorts the rows by a companion column of
// shuffled title texts, and one row's status change with the repaint it needs
// (the row painted again on screen). Beside the sort, in the same run and on the
// same companion texts, GNU sort (LC_ALL=C, stable) timed as a process, as a person
// would run it, and by the time of its sort alone (the same file sorted minus an
// empty file sorted). Figures are milliseconds of wall-clock time, the median of
// several rounds.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "controls/CtlTableNEW.h"

using namespace ky;

namespace {

constexpr int kRounds = 5;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Title-like texts in shuffled order; some repeat, so the sort's stability counts.
QStringList titles(int n) {
  static const char* words[] = {"Vintage", "brass", "lamp", "Blue", "vase", "oak", "Table", "silver", "ring",
                                "antique", "Clock", "glass", "bowl", "Leather", "bag", "wool", "scarf"};
  std::mt19937 rng(4711);
  std::uniform_int_distribution<int> w(0, 16);
  std::uniform_int_distribution<int> num(0, n / 2);
  QStringList out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    out << QStringLiteral("%1 %2 %3 no. %4")
               .arg(QLatin1String(words[w(rng)]), QLatin1String(words[w(rng)]), QLatin1String(words[w(rng)]))
               .arg(num(rng));
  }
  return out;
}

QStringList cellsOf(const QString& title, int i, const QString& status) {
  QStringList c{title, QStringLiteral("%1.00").arg(i % 500)};
  for (int k = 0; k < 6; ++k) c << QStringLiteral("v%1").arg(k);
  c << status << title << QStringLiteral("%1").arg(i % 500, 10, 10, QLatin1Char('0'));
  return c;
}

void setUp(CtlTableNEW& grid) {
  const char* captions[] = {"Title", "Price", "Site", "Category", "Duration", "Quantity", "Template", "Pictures",
                            "Upload status"};
  for (const char* c : captions) grid.AddCol(QString::fromLatin1(c));
  grid.AddColSort(2);
  grid.AddColSort(3);
  grid.resize(1000, 700);
  grid.show();
  QApplication::processEvents();
}

struct Figures {
  std::vector<double> add, sort, status;
};

void round(int n, const QStringList& texts, Figures& f) {
  CtlTableNEW grid;
  setUp(grid);
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < n; ++i) grid.AddRow(QString::number(i + 1), nullptr, cellsOf(texts[i], i, QStringLiteral("waiting")));
  f.add.push_back(t.nsecsElapsed() / 1e6);
  QApplication::processEvents();
  t.restart();
  grid.model()->headerClick(2);
  grid.DrawSelectionsSmart();
  f.sort.push_back(t.nsecsElapsed() / 1e6);
  QApplication::processEvents();
  // One row in view changes its status: the cells, the recorded change, the repaint.
  std::vector<double> changes;
  for (int k = 0; k < 21; ++k) {
    const int row = 3 + k % 5;
    const QStringList cells = cellsOf(grid.model()->cell(row, 2), row, k % 2 ? QStringLiteral("waiting")
                                                                             : QStringLiteral("synched"));
    t.restart();
    grid.SetRowData(row, cells);
    grid.RefreshList();
    // Paints what the change made dirty (the row), as the event loop does next.
    QApplication::sendPostedEvents();
    grid.grid()->viewport()->repaint(grid.grid()->viewport()->visibleRegion().boundingRect() &
                                     grid.grid()->visualRect(grid.model()->index(row - 1, 2)).adjusted(-2000, 0, 2000, 0));
    changes.push_back(t.nsecsElapsed() / 1e6);
  }
  f.status.push_back(median(changes));
}

// GNU sort of the file: the whole process, and the process on an empty file.
double gnuSort(const QString& in, const QString& out) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  p.setProcessEnvironment(env);
  QElapsedTimer t;
  t.start();
  p.start(QStringLiteral("sort"), {QStringLiteral("-s"), QStringLiteral("-o"), out, in});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
  return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  std::printf("batch grid (CtlTableNEW), ms, median of %d rounds\n", kRounds);
  for (int n : {5000, 40000}) {
    const QStringList texts = titles(n);
    Figures f;
    for (int r = 0; r < kRounds; ++r) round(n, texts, f);
    // The same companion texts through GNU sort.
    const QString in = dir.filePath(QStringLiteral("titles%1.txt").arg(n));
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    {
      QFile file(in);
      if (!file.open(QIODevice::WriteOnly)) return 1;
      QTextStream s(&file);
      for (const QString& t : texts) s << t << '\n';
      QFile e(empty);
      if (!e.open(QIODevice::WriteOnly)) return 1;
    }
    std::vector<double> whole, idle;
    for (int r = 0; r < kRounds; ++r) {
      whole.push_back(gnuSort(in, dir.filePath(QStringLiteral("out.txt"))));
      idle.push_back(gnuSort(empty, dir.filePath(QStringLiteral("out0.txt"))));
    }
    const double gnu = median(whole);
    const double gnuSortOnly = std::max(0.0, gnu - median(idle));
    std::printf("%6d rows: AddRow all %8.1f  (%.3f per row)\n", n, median(f.add), median(f.add) / n);
    std::printf("%6d rows: sort on a companion column %8.2f   GNU sort -s LC_ALL=C: process %8.2f, sort alone %8.2f"
                "   ratio to process %.2f\n",
                n, median(f.sort), gnu, gnuSortOnly, gnu > 0 ? median(f.sort) / gnu : 0.0);
    std::printf("%6d rows: one-row status change and repaint %8.3f\n", n, median(f.status));
  }
  std::printf("goals: 5,000 AddRows under 300 ms; a sort within 3 times GNU sort; a status change under 5 ms\n");
  return 0;
}
