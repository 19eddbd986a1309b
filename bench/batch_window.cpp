// The batch window on a batch of 2,000 listings: the time to open the batch file
// into the window (the list's load, one grid row per listing, the window's
// set-up) and to sort the grid by "Starting Price" (a click on its header), each
// printed beside its goal: under 1 s to open, under 200 ms to sort. The median of
// five rounds; `batch_window <folder>` keeps the root there (default: a temporary
// folder). Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "controls/CtlTableNEW.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "windows/frmBatchManager.h"

#include "BenchSupport.h"

using namespace ky;

namespace {

constexpr int kItems = 2000;
constexpr int kRounds = 5;
constexpr double kOpenGoalMs = 1000;
constexpr double kSortGoalMs = 200;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

IAllocItem* allocator() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

bool writeBatch(const QString& file) {
  auto list = std::make_shared<CUsrBatchList>();
  list->LoadNew();
  for (int i = 0; i < kItems; ++i) {
    const std::shared_ptr<CUsrBatchItem> item = list->NewItem(nullptr, false, true);
    if (!item) return false;
    item->site()->SetRawValue(QStringLiteral("ebay"));
    item->title()->SetRawValue(QStringLiteral("Brass lamp number %1").arg(i));
    item->desc()->SetRawValue(QStringLiteral("<p>A fine brass lamp with its box and papers.</p>"));
    // Prices in shuffled order, some of them close together.
    item->StartBid()->SetRawValue(QStringLiteral("%1.%2").arg((i * 7919) % 500).arg((i * 31) % 100, 2, 10, QLatin1Char('0')));
    item->Duration()->SetRawValue(Variant(7));
    item->setIsModified(true);
    item->CommitAdd();
    allocator()->iunlocko(item, false);
  }
  const bool ok = list->Save(file, true);
  allocator()->icleanup(list->FileName());
  list->ObjectCleanup();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  QTemporaryDir tmp;
  const QString rootDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
  if (!bench::startApp(rootDir)) return 1;
  // No message box may wait for a person.
  ShellMessages::setHandler([](const QString&, const QString& text, ShellMessages::Buttons, ShellMessages::Icon,
                               ShellMessages::Answer answer) {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return answer;
  });
  const QString file = rootDir + QStringLiteral("/bench.kyb");
  if (!writeBatch(file)) {
    std::fprintf(stderr, "the batch was not written\n");
    return 1;
  }
  std::vector<double> open, sort;
  int rows = 0;
  {
    frmMainMDI main(KyGlobals::KyApp().cfg());
    main.resize(1200, 800);
    main.show();
    QApplication::processEvents();
    for (int r = 0; r < kRounds; ++r) {
      QElapsedTimer t;
      t.start();
      frmBatchManager* w = frmBatchManager::OpenBatch(main, file);
      QApplication::processEvents();
      open.push_back(double(t.nsecsElapsed()) / 1e6);
      if (!w) {
        std::fprintf(stderr, "the batch did not open\n");
        return 1;
      }
      rows = w->grid()->NumRows();
      t.restart();
      w->grid()->model()->headerClick(3);  // "Starting Price"
      w->grid()->DrawSelectionsSmart();
      QApplication::processEvents();
      sort.push_back(double(t.nsecsElapsed()) / 1e6);
      w->FileClose();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  std::printf("batch_window: %d listings (%d rows), median of %d rounds\n", kItems, rows, kRounds);
  std::printf("open the batch into the window  %8.1f ms   goal < %.0f ms   %s\n", median(open), kOpenGoalMs,
              median(open) < kOpenGoalMs ? "met" : "MISSED");
  std::printf("sort by Starting Price          %8.1f ms   goal < %.0f ms   %s\n", median(sort), kSortGoalMs,
              median(sort) < kSortGoalMs ? "met" : "MISSED");
  std::printf("peak memory                     %8ld kB\n", bench::peakKb());
  ShellMessages::setHandler({});
  KyGlobals::KyAppCleanup();
  return 0;
}
