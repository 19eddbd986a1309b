// The profile deletion question: before a profile is deleted, the dialog lists the
// inventory items that use it. Delete walks the inventory once for all the selected
// profiles and fills each question from that walk. Prints the milliseconds per
// question (the walk shared out, and the filling of the dialog) over 20,000 items
// (and over 5,000 and 10,000, to show that it grows with the items alone) for 5
// selected profiles, each used by a sixth of the items; beside them, in the same
// run, one plain pass over the same items' profile keys per question (the inventory
// walk that reads each item's key and compares it, with no window), the cost of a
// question that walked the inventory by itself.
// `profile_delete <folder>` keeps the roots there (default: a temporary folder).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <pugixml.hpp>
#include <vector>

#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "controls/CtlTable.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvList.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileList.h"
#include "windows/frmProfileDeletion.h"

#include "BenchSupport.h"

using namespace ky;

namespace {

constexpr int kProfiles = 5;
constexpr int kFolders = 10;

// A prefix and a number, built by appending (GCC 12 at -O3 reports a false
// overlapping copy for a short literal joined to a temporary string).
std::string numbered(const char* prefix, int n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

struct Figures {
  double dialogMs = 0;     // per question
  double referenceMs = 0;  // per question
  int rows = 0;            // rows of the last question
};

bool run(const QString& rootDir, int items, Figures& out) {
  if (!bench::startApp(rootDir)) return false;
  CKyApp& app = KyGlobals::KyApp();
  auto profiles = std::dynamic_pointer_cast<CUsrProfileList>(app.UsrProfileList());
  if (!profiles) return false;
  std::vector<std::shared_ptr<CUsrProfileItem>> selected;
  profiles->StartGroupWork();
  for (int p = 1; p <= kProfiles; ++p) {
    auto profile = profiles->NewItem(false, false);
    profile->Name()->setValue(QString::fromStdString(numbered("Profile ", p)));
    profile->CommitAdd();
    selected.push_back(profile);
  }
  profiles->EndGroupWork();
  {
    // The items through the import wizard's path: the default profile and the five
    // selected ones in turn.
    auto inv = app.memberAs<CUsrInvList>(AppMember::UsrInvList);
    for (int f = 1; f < kFolders; ++f) inv->FolderAdd(QStringLiteral("Folder %1").arg(f), false);
    std::shared_ptr<pugi::xml_document> doc = inv->GetXML();
    pugi::xml_node top = doc->document_element();
    top.child("NextKey").text().set(items);
    for (int i = 0; i < items; ++i) {
      pugi::xml_node item = top.append_child("InvItem");
      item.append_attribute("key").set_value(numbered("InvItem", i).c_str());
      item.append_child("Title").text().set(numbered("Article number ", i).c_str());
      item.append_child("SKU").text().set(numbered("SKU-", i).c_str());
      item.append_child("Desc").text().set("A fine article, described at some length for the listing.");
      item.append_child("QtyNow").text().set(i % 4);
      item.append_child("FolderKey").text().set(numbered("f", i % kFolders).c_str());
      const int owner = i % (kProfiles + 1);
      const QString key = owner == 0 ? CUsrProfileItem::kDefaultKey : selected[static_cast<size_t>(owner - 1)]->key();
      item.append_child("Profile").text().set(key.toUtf8().constData());
    }
    if (!inv->SaveFromImporter()) {
      std::fprintf(stderr, "the inventory was not written\n");
      return false;
    }
    app.ResetUsrInvList();
  }
  auto inv = app.memberAs<CUsrInvList>(AppMember::UsrInvList);
  if (!inv || inv->count() != items) {
    std::fprintf(stderr, "the inventory holds %d items, not %d\n", inv ? inv->count() : -1, items);
    return false;
  }

  // The reference: the same walk over the same items, reading and comparing each
  // one's profile key, and nothing else.
  QElapsedTimer t;
  int matched = 0;
  t.start();
  for (const auto& profile : selected) {
    const QString key = profile->key();
    for (DatItemRef i = inv->GetFirst(IAllocItem::kTNOPRESERVE); i; i = inv->GetNext(IAllocItem::kTNOPRESERVE)) {
      const auto item = std::dynamic_pointer_cast<CUsrInvItem>(i);
      if (item && item->ProfileKey()->text() == key) ++matched;
    }
  }
  out.referenceMs = double(t.nsecsElapsed()) / 1e6 / kProfiles;

  // The questions, as the profile manager's Delete asks them: one walk for the
  // selected profiles, then the last selected row first.
  {
    frmProfileDeletion dialog;
    t.start();
    QSet<QString> keys;
    for (const auto& profile : selected) keys.insert(profile->key());
    const frmProfileDeletion::ItemRows rows = frmProfileDeletion::collect(keys, inv.get());
    for (size_t q = selected.size(); q-- > 0;) {
      dialog.Init(selected[q], q == 0, &rows);
      out.rows = dialog.table()->NumRows();
    }
    out.dialogMs = double(t.nsecsElapsed()) / 1e6 / kProfiles;
  }
  const int expected = items / (kProfiles + 1);
  if (matched < expected * kProfiles || out.rows < expected) {
    std::fprintf(stderr, "found %d items of the profiles and %d rows, expected about %d each\n", matched, out.rows,
                 expected);
    return false;
  }
  inv.reset();
  selected.clear();
  profiles.reset();
  KyGlobals::KyAppCleanup();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  QTemporaryDir tmp;
  const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
  std::printf("profile deletion question, %d selected profiles, each used by 1/%d of the items\n", kProfiles,
              kProfiles + 1);
  std::printf("%8s %6s %16s %16s %8s %18s\n", "items", "rows", "question ms", "plain pass ms", "ratio",
              "question ms/1000");
  for (int items : {5000, 10000, 20000}) {
    const QString root = base + QStringLiteral("/root") + QString::number(items);
    QDir().mkpath(root);
    Figures f;
    if (!run(root, items, f)) return 1;
    std::printf("%8d %6d %16.1f %16.1f %8.2f %18.2f\n", items, f.rows, f.dialogMs, f.referenceMs,
                f.referenceMs > 0 ? f.dialogMs / f.referenceMs : 0.0, f.dialogMs * 1000.0 / items);
  }
  std::printf("goal: under 1000 ms per question at 20000 items, ms/1000 items about constant\n");
  return 0;
}
