// The item allocator under load: random lend, lock, unlock and release operations
// over the items of a split file with the default pool sizes, then a batch load
// through the allocator beside one that keeps every item in memory.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <pugixml.hpp>
#include <random>
#include <sys/resource.h>

#include "../client/KyCore/foundation/items/tests/support/AllocTestItems.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/host/IAppHost.h"

using namespace ky;
using namespace ky::test;

namespace {

long peakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Bytes the program holds on the heap now (freed memory the allocator keeps for
// reuse does not count, unlike the resident size).
long heapInUseKb() { return static_cast<long>(mallinfo2().uordblks / 1024); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

long currentRssKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Writes n item streams (keys 1..n) and the header into a batch file.
void writeBatch(const QString& path, int n) {
  auto w = std::make_shared<CSplitWriter>();
  w->init(path, QStringLiteral("batch"));
  w->OpenStorage(QStringLiteral("batch"));
  w->storage()->UpdateStart();
  CUtlXMLWriter x;
  x.setwriterObj(w);
  for (int k = 1; k <= n; ++k) {
    TestBatchItem item;
    item.setKey(QString::number(k));
    item.field("title").SetRawValue(QStringLiteral("Item %1 with a title of some length, as sellers write them").arg(k));
    item.field("status").SetRawValue(QStringLiteral("Draft"));
    item.WriteXML(x);
  }
  w->DoWrite(QStringLiteral("items.xml"), QStringLiteral("<BatchList key=\"BatchList0\"><NextKey>%1</NextKey></BatchList>").arg(n + 1));
  w->storage()->UpdateEnd();
  x.setwriterObj(nullptr);
  w->CloseStorage();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString swap = dir.filePath(QStringLiteral("data/swappro.lod"));
  // "load" as argument: the load part only.
  const bool loadOnly = argc > 1 && QByteArray(argv[1]) == "load";
  const int items = 10000, ops = loadOnly ? 0 : 100000, batchItems = 5000;

  // ----- random operations
  const QString file = dir.filePath(QStringLiteral("ops.kyb"));
  if (!loadOnly) writeBatch(file, items);
  const long rssBefore = currentRssKb();
  if (!loadOnly) {
    auto maker = std::make_shared<TestItemMaker>();
    CItemAllocator alloc(swap, maker);
    auto list = TestBatchList::make("BatchList", IAllocItem::kTBATCH, file, &alloc);
    std::mt19937 rng(7);
    std::vector<qint32> held;  // one entry per holder
    long maxObjects = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < ops; ++i) {
      const unsigned op = held.empty() ? 0 : rng() % 4;
      if (op == 0 || held.size() < 20) {
        qint32 domain = IAllocItem::kTBATCH;
        const QString key = QString::number(1 + rng() % items);
        DatItemRef o = alloc.igetk(key, file, QString(), domain, rng() % 2 ? IAllocItem::kTLOCKED : IAllocItem::kTUNLOCKED);
        if (o) held.push_back(o->token());
      } else {
        const size_t at = rng() % held.size();
        const qint32 tok = held[at];
        if (op == 1) {
          alloc.ilockt(tok, true);
        } else if (op == 2) {
          alloc.iunlockt(tok, true);
        } else {
          alloc.ifreet(tok);
          held[at] = held.back();
          held.pop_back();
        }
      }
      // Keep the number of holders bounded, as a program's windows do.
      while (held.size() > 200) {
        alloc.ifreet(held.back());
        held.pop_back();
      }
      maxObjects = std::max<long>(maxObjects, alloc.objectsInMemory());
    }
    const double s = t.elapsed() / 1000.0;
    std::printf("allocator: %d random operations over %d items in %.2f s: %.0f ops/s\n", ops, items, s, ops / s);
    std::printf("allocator: at most %ld item objects in memory (made %d); peak RSS %ld KiB (%ld KiB before)\n",
                maxObjects, maker->made, peakRssKb(), rssBefore);
    list->ObjectCleanup();
  }

  // ----- batch load
  const QString batch = dir.filePath(QStringLiteral("load.kyb"));
  writeBatch(batch, batchItems);
  // Rounds 0 and 1 warm the file cache; then the two loads take turns, so that a
  // burst of load on the machine hits both alike, and the medians are compared.
  constexpr int kMeasured = 7;
  std::vector<double> allocTimes, memoryTimes;
  long allocHeap = 0, memoryHeap = 0;
  int allocObjects = 0;
  size_t memoryObjects = 0;
  for (int round = 0; round < 2 + 2 * kMeasured; ++round) {
    const bool throughAllocator = round % 2 == 1;
    CItemAllocator alloc(swap, std::make_shared<TestItemMaker>());
    const long heapBefore = heapInUseKb();
    QElapsedTimer t;
    t.start();
    auto list = TestBatchList::make("BatchList", IAllocItem::kTBATCH, batch, throughAllocator ? &alloc : nullptr);
    bool valid = true;
    list->data().ReadXML(pugi::xml_node(), valid, nullptr);
    const double s = t.nsecsElapsed() / 1e9;
    const long heap = heapInUseKb() - heapBefore;
    if (round >= 2) {
      if (throughAllocator) {
        allocTimes.push_back(s);
        allocHeap = std::max(allocHeap, heap);
        allocObjects = alloc.objectsInMemory();
      } else {
        memoryTimes.push_back(s);
        memoryHeap = std::max(memoryHeap, heap);
        memoryObjects = list->memoryItems().size();
      }
    }
    list->ObjectCleanup();
  }
  const double allocMedian = median(allocTimes), memoryMedian = median(memoryTimes);
  std::printf("load: %d items kept in memory: median %.3f s (best %.3f) of %d, %zu item objects, heap +%ld KiB\n",
              batchItems, memoryMedian, *std::min_element(memoryTimes.begin(), memoryTimes.end()), kMeasured,
              memoryObjects, memoryHeap);
  std::printf("load: %d items through the allocator: median %.3f s (best %.3f) of %d, %d item objects, heap +%ld KiB\n",
              batchItems, allocMedian, *std::min_element(allocTimes.begin(), allocTimes.end()), kMeasured, allocObjects,
              allocHeap);
  std::printf("load: through the allocator %.2fx the time of all in memory (goal at most 1.5x); heap +%ld KiB vs +%ld KiB\n",
              memoryMedian > 0 ? allocMedian / memoryMedian : 0.0, allocHeap, memoryHeap);
  std::printf("peak RSS %ld KiB\n", peakRssKb());
  return 0;
}
