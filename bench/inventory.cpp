// The inventory at the size of a large seller: 20,000 items in 20 folders, written
// by this program through the import path. Prints the time to open the inventory
// (load and count), to walk one folder, and to move 100 items to another folder,
// with the peak memory of the process; beside them, in the same run, the time
// python3-olefile takes to open the same file and read every stream.
// `inventory <folder>` keeps the root there (default: a temporary folder).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <pugixml.hpp>
#include <vector>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/ItemLease.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvItemFolder.h"
#include "listings/CUsrInvList.h"

#include "BenchSupport.h"

using namespace ky;

namespace {

// A prefix and a number, built by appending (GCC 12 at -O3 reports a false
// overlapping copy for a short literal joined to a temporary string).
std::string numbered(const char* prefix, int n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

constexpr int kFolders = 20;
constexpr int kItems = 20000;
constexpr int kMoves = 100;

std::shared_ptr<CUsrInvList> inventory() {
  return KyGlobals::KyApp().memberAs<CUsrInvList>(AppMember::UsrInvList);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  QTemporaryDir tmp;
  const QString rootDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
  if (!bench::startApp(rootDir)) return 1;
  CKyApp& app = KyGlobals::KyApp();
  QElapsedTimer t;
  {
    // The file: folders and items through the import wizard's path.
    std::shared_ptr<CUsrInvList> inv = inventory();
    for (int f = 1; f < kFolders; ++f) inv->FolderAdd(QStringLiteral("Folder %1").arg(f), false);
    std::shared_ptr<pugi::xml_document> doc = inv->GetXML();
    pugi::xml_node top = doc->document_element();
    top.child("NextKey").text().set(kItems);
    for (int i = 0; i < kItems; ++i) {
      pugi::xml_node item = top.append_child("InvItem");
      item.append_attribute("key").set_value(numbered("InvItem", i).c_str());
      item.append_child("Title").text().set(numbered("Article number ", i).c_str());
      item.append_child("SKU").text().set(numbered("SKU-", i).c_str());
      item.append_child("Desc").text().set("A fine article, described at some length for the listing. "
                                           "It comes with its box and papers, and ships the next day.");
      item.append_child("StartBid").text().set("9.99");
      item.append_child("PricePaid").text().set("4.50");
      item.append_child("QtyNow").text().set("3");
      item.append_child("FolderKey").text().set(numbered("f", i % kFolders).c_str());
    }
    t.start();
    if (!inv->SaveFromImporter()) {
      std::fprintf(stderr, "the inventory was not written\n");
      return 1;
    }
    std::printf("write %d items (import)    %8.1f ms\n", kItems, double(t.nsecsElapsed()) / 1e6);
    app.ResetUsrInvList();
  }
  const QString file = app.cfg()->DataDir() + QStringLiteral("/inv.dat");
  t.start();
  std::shared_ptr<CUsrInvList> inv = inventory();
  const int count = inv ? inv->count() : -1;
  const double open = double(t.nsecsElapsed()) / 1e6;
  if (count != kItems) {
    std::fprintf(stderr, "the inventory holds %d items, not %d\n", count, kItems);
    return 1;
  }
  const auto source = inv->FolderByName(QStringLiteral("Folder 3"));
  const auto target = inv->FolderByName(QStringLiteral("Folder 4"));
  t.start();
  int walked = 0;
  for (DatItemRef i = source->GetFirst(IAllocItem::kTNOPRESERVE); i; i = source->GetNext(IAllocItem::kTNOPRESERVE))
    ++walked;
  const double walk = double(t.nsecsElapsed()) / 1e6;
  std::vector<ItemLease> moving;
  for (DatItemRef i = source->GetFirst(IAllocItem::kTLOCKED); i && static_cast<int>(moving.size()) < kMoves;
       i = source->GetNext(IAllocItem::kTLOCKED))
    moving.emplace_back(i);
  t.start();
  int moved = 0;
  for (ItemLease& l : moving)
    if (inv->FolderInvItemSet(std::dynamic_pointer_cast<CUsrInvItem>(l.ref()), target)) ++moved;
  const double move = double(t.nsecsElapsed()) / 1e6;
  moving.clear();
  std::printf("open (load, count %d)      %8.1f ms\n", count, open);
  std::printf("walk one folder (%d items) %8.1f ms\n", walked, walk);
  std::printf("move %d of %d items       %8.1f ms\n", moved, kMoves, move);
  std::printf("peak memory               %8.1f MB\n", double(bench::peakKb()) / 1024.0);
  inv.reset();
  app.ResetUsrInvList();

  bench::printOlefileReference(file);
  KyGlobals::KyAppCleanup();
  return 0;
}
