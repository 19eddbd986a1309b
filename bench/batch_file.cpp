// A batch of 5,000 listings in its batch file: the time to create the items, to
// save the new batch, to open it again (load and count), to save it again after
// a change to every tenth item, and to Save As onto the same file; the peak
// memory of the process; and the bytes one item's autosave writes (read from the
// process's write counter around the call, so measured, not estimated). Beside
// them, in the same run, the time python3-olefile takes to open the same file and
// read every stream. `batch_file <folder>` keeps the root there (default: a
// temporary folder).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/storage/CSplitWriter.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"

#include "BenchSupport.h"

using namespace ky;

namespace {

constexpr int kItems = 5000;

// The bytes this process has written so far (write system calls, files and all).
qint64 bytesWrittenByProcess() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

IAllocItem* allocator() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  QTemporaryDir tmp;
  const QString rootDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
  if (!bench::startApp(rootDir)) return 1;
  const QString file = rootDir + QStringLiteral("/bench.kyb");
  QElapsedTimer t;
  {
    auto list = std::make_shared<CUsrBatchList>();
    list->LoadNew();
    t.start();
    for (int i = 0; i < kItems; ++i) {
      const std::shared_ptr<CUsrBatchItem> item = list->NewItem(nullptr, false, true);
      if (!item) {
        std::fprintf(stderr, "no item from the allocator\n");
        return 1;
      }
      item->site()->SetRawValue(QStringLiteral("ebay"));
      item->title()->SetRawValue(QStringLiteral("Brass lamp number %1").arg(i));
      item->desc()->SetRawValue(QStringLiteral("<p>A fine brass lamp, described at some length for the listing. "
                                               "It comes with its box and papers, and ships the next day.</p>"));
      item->SKU()->SetRawValue(QStringLiteral("SKU-%1").arg(i));
      item->StartBid()->SetRawValue(QStringLiteral("9.99"));
      item->Category()->SetRawValue(QStringLiteral("253"));
      item->setIsModified(true);
      item->CommitAdd();
      allocator()->iunlocko(item, false);
    }
    std::printf("create %d items            %8.1f ms\n", kItems, ms(t));
    t.start();
    if (!list->Save(file, true)) {
      std::fprintf(stderr, "the new batch was not saved\n");
      return 1;
    }
    std::printf("save the new batch            %8.1f ms\n", ms(t));
    list->ObjectCleanup();
  }
  auto list = std::make_shared<CUsrBatchList>();
  t.start();
  if (!list->Load(file) || list->count() != kItems) {
    std::fprintf(stderr, "the batch did not open with its %d items\n", kItems);
    return 1;
  }
  std::printf("open (load, count %d)       %8.1f ms\n", list->count(), ms(t));
  int changed = 0;
  for (int i = 0; i < kItems; i += 10) {
    DatItemRef item = list->GetByKey(QString::number(i), IAllocItem::kTNOPRESERVE, QString());
    auto b = std::dynamic_pointer_cast<CUsrBatchItem>(item);
    if (!b) continue;
    b->title()->SetRawValue(QStringLiteral("Changed lamp %1").arg(i));
    b->setIsModified(true);
    ++changed;
  }
  t.start();
  if (!list->Save(QString(), true)) {
    std::fprintf(stderr, "the batch was not saved again\n");
    return 1;
  }
  std::printf("save again (%d changed)      %8.1f ms\n", changed, ms(t));
  t.start();
  if (!list->Save(file, true, nullptr, true)) {
    std::fprintf(stderr, "Save As onto the batch's own file failed\n");
    return 1;
  }
  std::printf("Save As onto the same file    %8.1f ms\n", ms(t));

  // One item's autosave: the item's stream and the header, in one commit.
  list->setAutoSave(true);
  auto one = std::dynamic_pointer_cast<CUsrBatchItem>(list->GetByKey(QStringLiteral("2500"), IAllocItem::kTLOCKED, QString()));
  if (!one) {
    std::fprintf(stderr, "item 2500 is missing\n");
    return 1;
  }
  one->title()->SetRawValue(QStringLiteral("Autosaved lamp"));
  one->setIsModified(true);
  list->GetSplitWriter()->OpenStorage(QStringLiteral("batch"));
  const qint64 before = bytesWrittenByProcess();
  t.start();
  const bool saved = list->SaveItem(one);
  const double autosave = ms(t);
  const qint64 written = bytesWrittenByProcess() - before;
  ObjectDelete(one);
  if (!saved) {
    std::fprintf(stderr, "the autosave failed\n");
    return 1;
  }
  std::printf("autosave of one item          %8.1f ms, %lld bytes written (limit 65536)\n", autosave,
              static_cast<long long>(written));
  std::printf("peak memory                   %8.1f MB\n", double(bench::peakKb()) / 1024.0);
  std::printf("file size                     %8.1f MB\n", double(QFile(file).size()) / (1024.0 * 1024.0));
  list->ObjectCleanup();
  list.reset();

  bench::printOlefileReference(file);
  KyGlobals::KyAppCleanup();
  return written < 65536 ? 0 : 2;
}
