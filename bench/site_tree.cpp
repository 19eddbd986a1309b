// Loads a site file of 30,000 categories (written by this program) and looks up
// 100,000 random category numbers; prints the times beside pugixml parsing the same
// file alone. The two loads take turns, and the allocator keeps the memory freed
// between rounds (mallopt), so that both meet it in the same state and neither pays
// for fresh pages of the operating system (costly on virtual machines) in one round
// and not in the next; each figure is the best of nine rounds in processor time of
// the thread. `site_tree <folder>` writes the file there (default: a temporary folder).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <pugixml.hpp>
#include <random>
#include <vector>

#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"

using namespace ky;

namespace {

constexpr int kTop = 30, kMiddle = 10, kLow = 10, kLeaves = 10;  // 30,000 categories in four levels
constexpr int kLookups = 100000;
constexpr int kRounds = 9;

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

template <class F>
double timed(F f) {
  const double t0 = threadSeconds();
  f();
  return threadSeconds() - t0;
}

// Writes the site file; returns the category values in file order.
std::vector<int> writeSiteFile(const QString& path) {
  std::vector<int> values;
  for (int i = 0; i < kTop * kMiddle * kLow * kLeaves; ++i) values.push_back(1000 + i * 7);
  std::mt19937 rng(17);
  std::shuffle(values.begin(), values.end(), rng);
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<site num=\"1\" id=\"ebay\">\n"
                   "  <fullName>eBay</fullName>\n  <GUIClassName>KySiteEbay.Ebay</GUIClassName>\n"
                   "  <MaxImages>12</MaxImages>\n  <categories>\n";
  size_t v = 0;
  for (int a = 0; a < kTop; ++a) {
    xml += "    <grp name=\"Collectibles &amp; Art " + QByteArray::number(a) + "\" type=\"pa\">\n";
    for (int b = 0; b < kMiddle; ++b) {
      xml += "      <grp name=\"Sub-group " + QByteArray::number(b) + " of " + QByteArray::number(a) + "\">\n";
      for (int c = 0; c < kLow; ++c) {
        xml += "        <grp name=\"Lower group " + QByteArray::number(c) + "\">\n";
        for (int d = 0; d < kLeaves; ++d)
          xml += "          <cat name=\"Category number " + QByteArray::number(d) + " of lower group " +
                 QByteArray::number(c) + "\" value=\"" + QByteArray::number(values[v++]) + "\"/>\n";
        xml += "        </grp>\n";
      }
      xml += "      </grp>\n";
    }
    xml += "    </grp>\n";
  }
  xml += "  </categories>\n</site>\n";
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  QCoreApplication app(argc, argv);
  QTemporaryDir temp;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/ebay.xml");
  const std::vector<int> values = writeSiteFile(path);
  const QByteArray file = QFile::encodeName(path);
  std::printf("site file: %zu categories, %lld bytes\n", values.size(), static_cast<long long>(QFile(path).size()));

  int depth = 0, count = 0;
  double parse = 1e30, load = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    parse = std::min(parse, timed([&] {
      pugi::xml_document doc;
      if (!doc.load_file(file.constData())) std::exit(1);
    }));
    load = std::min(load, timed([&] {
      CGblSite site;
      if (site.Load(folder, QStringLiteral("ebay.xml")) != CGblSite::LoadResult::Read) std::exit(1);
      depth = site.CategoryDepth();
      count = site.categoryCount();
    }));
  }

  CGblSite site;
  site.Load(folder, QStringLiteral("ebay.xml"));
  std::mt19937 rng(42);
  std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
  std::vector<QString> keys;
  keys.reserve(kLookups);
  for (int i = 0; i < kLookups; ++i) keys.push_back(QString::number(values[pick(rng)]));
  int found = 0;
  double lookups = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    found = 0;
    lookups = std::min(lookups, timed([&] {
      for (const QString& k : keys)
        if (const auto node = site.Category(k)) found += node->IsGrp() ? 0 : 1;
    }));
  }
  if (found != kLookups || count != static_cast<int>(values.size()) || depth != 4) {
    std::fprintf(stderr, "wrong result: %d found, %d categories, depth %d\n", found, count, depth);
    return 1;
  }

  std::printf("(freed memory stays with the process between rounds; best of %d rounds, taking turns)\n", kRounds);
  std::printf("pugixml parse alone:      %8.2f ms\n", parse * 1e3);
  std::printf("site file load (CGblSite): %8.2f ms  = %.2f x the parse (goal: 2 or less)\n", load * 1e3, load / parse);
  std::printf("category lookups:         %8.2f ms for %d  = %.0f ns each (goal: under 1000 ns)\n", lookups * 1e3,
              kLookups, lookups / kLookups * 1e9);
  return 0;
}
