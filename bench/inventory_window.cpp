// The inventory manager on a large inventory: 12 folders of 2,000 items shown round
// robin with the pool of tables at 10 (so every show refills a reused table), then
// one folder of 20,000 items. Prints the milliseconds to show a folder cold (its
// table filled from the file) and warm (its table still in the pool), the longest
// time the window did not answer while the large folder filled, and the peak memory;
// beside them, in the same run, the bare model read of the same folders (the
// folder's walk with the cells of every row, no window). Goal: the 20,000-item
// folder shown within 2 s, the window answering between paints.
// `inventory_window <folder>` keeps the root there (default: a temporary folder).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <pugixml.hpp>
#include <vector>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "controls/CtlTable.h"
#include "foundation/items/IAllocItem.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvItemFolder.h"
#include "listings/CUsrInvList.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "windows/frmInvManager.h"

#include "BenchSupport.h"

using namespace ky;

namespace {

constexpr int kSmallFolders = 12;
constexpr int kSmallItems = 2000;
constexpr int kLargeItems = 20000;
constexpr int kPool = 10;
constexpr int kRounds = 3;
constexpr double kLargeGoalMs = 2000;

// A prefix and a number, built by appending (GCC 12 at -O3 reports a false
// overlapping copy for a short literal joined to a temporary string).
std::string numbered(const char* prefix, int n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::shared_ptr<CUsrInvList> inventory() { return KyGlobals::KyApp().memberAs<CUsrInvList>(AppMember::UsrInvList); }

// Folders 1..12 of 2,000 items and folder 13 of 20,000, through the import path.
bool writeInventory() {
  std::shared_ptr<CUsrInvList> inv = inventory();
  if (!inv) return false;
  for (int f = 1; f <= kSmallFolders + 1; ++f) inv->FolderAdd(QStringLiteral("Folder %1").arg(f), false);
  std::shared_ptr<pugi::xml_document> doc = inv->GetXML();
  if (!doc) return false;
  pugi::xml_node top = doc->document_element();
  const int total = kSmallFolders * kSmallItems + kLargeItems;
  top.child("NextKey").text().set(total);
  for (int i = 0; i < total; ++i) {
    const int folder = i < kSmallFolders * kSmallItems ? 1 + i / kSmallItems : kSmallFolders + 1;
    pugi::xml_node item = top.append_child("InvItem");
    item.append_attribute("key").set_value(numbered("InvItem", i).c_str());
    item.append_child("Title").text().set(numbered("Article number ", i).c_str());
    item.append_child("SKU").text().set(numbered("SKU-", i).c_str());
    item.append_child("Desc").text().set("A fine article, described at some length for the listing. "
                                         "It comes with its box and papers, and ships the next day.");
    item.append_child("StartBid").text().set("9.99");
    item.append_child("PricePaid").text().set("4.50");
    item.append_child("QtyNow").text().set(std::to_string(1 + i % 7).c_str());
    item.append_child("FolderKey").text().set(numbered("f", folder).c_str());
  }
  return inv->SaveFromImporter();
}

// The bare read of a folder: its walk, and the row cells of every item.
double modelRead(const std::shared_ptr<CUsrInvItemFolder>& folder, int* rows) {
  QElapsedTimer t;
  t.start();
  *rows = 0;
  for (DatItemRef i = folder->GetFirst(IAllocItem::kTNOPRESERVE); i; i = folder->GetNext(IAllocItem::kTNOPRESERVE))
    if (auto item = std::dynamic_pointer_cast<CUsrInvItem>(i)) {
      const QStringList cells = frmInvManager::ItemRowCells(*item);
      *rows += cells.size() == 9 ? 1 : 0;
    }
  return double(t.nsecsElapsed()) / 1e6;
}

// Shows a folder as the seller's click does; the milliseconds until its rows are in.
double show(frmInvManager& w, int folderNumber) {
  QElapsedTimer t;
  t.start();
  if (QTreeWidgetItem* row = w.folderRow(folderNumber)) w.folderList()->setCurrentItem(row);
  QApplication::processEvents();
  return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  QTemporaryDir tmp;
  const QString rootDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
  if (!bench::startApp(rootDir)) return 1;
  ShellMessages::setHandler([](const QString&, const QString& text, ShellMessages::Buttons, ShellMessages::Icon,
                               ShellMessages::Answer answer) {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return answer;
  });
  CKyApp& app = KyGlobals::KyApp();
  app.cfg()->setCfgValue(QStringLiteral("general"), QStringLiteral("MaxGridCount"), QString::number(kPool));
  QElapsedTimer t;
  t.start();
  if (!writeInventory()) {
    std::fprintf(stderr, "the inventory was not written\n");
    return 1;
  }
  std::printf("inventory_window: %d folders of %d items and one of %d, pool of %d tables\n", kSmallFolders,
              kSmallItems, kLargeItems, kPool);
  std::printf("write the inventory (import)       %8.1f ms\n", double(t.nsecsElapsed()) / 1e6);
  app.ResetUsrInvList();
  std::shared_ptr<CUsrInvList> inv = inventory();
  const long beforeKb = bench::peakKb();

  // The reference: the bare model read of the same folders.
  std::vector<double> smallRead;
  int rows = 0;
  for (int f = 1; f <= kSmallFolders; ++f) smallRead.push_back(modelRead(inv->FolderByName(QStringLiteral("Folder %1").arg(f)), &rows));
  int largeRows = 0;
  const double largeRead = modelRead(inv->FolderByName(QStringLiteral("Folder %1").arg(kSmallFolders + 1)), &largeRows);

  std::vector<double> cold, warm;
  double largeCold = 0, largeWarm = 0;
  qint64 longestGap = 0;
  int shownLarge = 0, tables = 0;
  {
    frmMainMDI main(app.cfg());
    frmInvManager::InstallServices(main);
    main.resize(1200, 800);
    main.show();
    QApplication::processEvents();
    main.ShowInventoryManager();
    auto* w = qobject_cast<frmInvManager*>(main.registry().FormOf(FormRegistry::kInvManager));
    if (!w) {
      std::fprintf(stderr, "the inventory manager did not open\n");
      return 1;
    }
    QApplication::processEvents();
    // Round robin over 12 folders with 10 tables: every show refills the table used longest ago.
    for (int r = 0; r < kRounds; ++r)
      for (int f = 1; f <= kSmallFolders; ++f) {
        const bool had = w->pool().hasTable(f);
        (had ? warm : cold).push_back(show(*w, f));
      }
    // Warm: back and forth between the two folders shown last.
    for (int r = 0; r < 5; ++r) {
      warm.push_back(show(*w, kSmallFolders - 1));
      warm.push_back(show(*w, kSmallFolders));
    }
    // The large folder; a timer measures how long the window goes without answering.
    QElapsedTimer gap;
    gap.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longestGap = std::max(longestGap, gap.elapsed());
      gap.restart();
    });
    ticker.start();
    gap.restart();
    largeCold = show(*w, kSmallFolders + 1);
    ticker.stop();
    shownLarge = w->currentTable() ? w->currentTable()->NumRows() : -1;
    show(*w, 1);
    largeWarm = show(*w, kSmallFolders + 1);
    tables = static_cast<int>(w->tables().size());
    w->parentWidget()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::printf("tables made                         %8d (pool %d)\n", tables, kPool);
  std::printf("show a %d-item folder cold        %8.1f ms median, %8.1f ms max (%zu shows)\n", kSmallItems,
              median(cold), cold.empty() ? 0.0 : *std::max_element(cold.begin(), cold.end()), cold.size());
  std::printf("show a %d-item folder warm        %8.1f ms median (%zu shows)\n", kSmallItems, median(warm),
              warm.size());
  std::printf("  reference: model read of %d items %8.1f ms median (walk and row cells, no window)\n", kSmallItems,
              median(smallRead));
  std::printf("show the %d-item folder cold     %8.1f ms (%d rows)   goal < %.0f ms   %s\n", kLargeItems, largeCold,
              shownLarge, kLargeGoalMs, largeCold < kLargeGoalMs && shownLarge == kLargeItems ? "met" : "MISSED");
  std::printf("show the %d-item folder warm     %8.1f ms\n", kLargeItems, largeWarm);
  std::printf("  longest time without answering   %8lld ms while it filled\n", static_cast<long long>(longestGap));
  std::printf("  reference: model read of %d items %8.1f ms (%d rows)\n", kLargeItems, largeRead, largeRows);
  std::printf("peak memory                        %8.1f MB (%.1f MB before the window)\n",
              double(bench::peakKb()) / 1024.0, double(beforeKb) / 1024.0);
  inv.reset();
  ShellMessages::setHandler({});
  KyGlobals::KyAppCleanup();
  return rows == kSmallItems && largeRows == kLargeItems ? 0 : 1;
}
