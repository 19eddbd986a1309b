#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "BatchTestSites.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/base/Dictionary.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "shell/IBatchWindow.h"
#include "shell/IForm.h"

namespace ky::test {

// A batch window as the main window and the upload see it, over a real batch list
// of `items` valid eBay listings ("<title> 1" ...) saved into `file` (a temporary
// file when empty). The upload states of its rows are the test's (`states`, in row
// order); a row without one answers with the item's stored state.
class TestBatchWindow : public QWidget, public IForm, public IBatchWindow {
 public:
  TestBatchWindow(const QString& title, int items, const QString& path = QString()) {
    list = std::make_shared<CUsrBatchList>();
    list->LoadNew();
    for (int k = 1; k <= items; ++k) {
      auto item = list->NewItem(nullptr, false, true);
      item->Paste(*validBatchItem(QStringLiteral("ebay")));
      item->title()->setValue(QStringLiteral("%1 %2").arg(title).arg(k));
      item->CommitAdd();
      if (auto* alloc = dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get())) alloc->iunlocko(item, false);
      keys << item->key();
    }
    temporary = path.isEmpty();
    const QString target =
        temporary ? QDir::temp().filePath(QStringLiteral("jdpro-upload-%1-%2.kyb").arg(title).arg(quintptr(this))) : path;
    EXPECT_TRUE(list->Save(target, true));
    file = list->FileName();
    QObject::connect(list.get(), &CUsrBatchList::NeedSyncStatusAll, [this](Dictionary& all) {
      for (int i = 0; i < keys.size() && i < states.size(); ++i) all.setItem(keys[i], states[i]);
    });
  }
  ~TestBatchWindow() override {
    list->ObjectCleanup();
    if (temporary) QFile::remove(file);
  }
  bool CancelExit(bool) override { return false; }
  bool IsValidator() const override { return false; }
  int SelectedCount() const override { return 0; }
  std::vector<std::shared_ptr<CUsrBatchItem>> SelectedItems() const override { return {}; }
  ObjectRef BatchList() const override { return list; }
  std::shared_ptr<CUsrBatchItem> NewItem() override { return nullptr; }
  void EditSelItem() override {}
  void AddItem() override {}

  std::shared_ptr<CUsrBatchList> list;
  QStringList keys;
  QStringList states;
  QString file;
  bool temporary = true;
};

}  // namespace ky::test
