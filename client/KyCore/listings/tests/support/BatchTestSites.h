#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "app/ISiteHost.h"
#include "foundation/base/Dictionary.h"
#include "foundation/records/CDatItem.h"
#include "foundation/records/DatItemForwarder.h"
#include "foundation/items/IDatListOwner.h"

namespace ky {
class CUsrBatchItem;
}

namespace ky::test {

// The sites of the batch item's checks and requests: eBay (two categories, a
// title limit of 55, four pictures and one more without a counter), eBay Motors
// (category types), Yahoo, Amazon and the storefront. Writes them below the root.
void writeBatchTestSites(const QString& root);
// Prepares the test environment, writes the sites and starts the application on
// the root; false when it does not start.
bool startBatchTestApp(const QString& root);

// The validation host of the tests: a fake plug-in per site that finds fault with
// every site option named "bad" (two messages) and records what it was asked.
class FakeValidationHost : public ISiteHost {
 public:
  FakeValidationHost();
  ~FakeValidationHost() override;
  bool setupProfileItemSiteDefault(const std::vector<SitePlugInName>&, IProfileSiteDefaults&, QString&) override {
    return true;
  }
  void initValidation(const std::vector<SitePlugInName>&) override {}
  void Validate(const QString& sSite, std::shared_ptr<Dictionary> dicSiteData, bool& isValid, ISiteNotifier* notifier,
                ObjectRef batchItem, const QString& categoryType) override;
  int calls = 0;
  QString lastSite, lastCategoryType;
};

// A batch list as its items see it: a record with a title (the items' list).
class FakeItemList : public DatItemForwarder<CDatItem>, public IDatListOwner {
 public:
  FakeItemList();
  ~FakeItemList() override;
  QString typeName() const override { return QStringLiteral("FakeItemList"); }
  IAllocItem* ItemFactory() override { return nullptr; }
  QString ListTitle() const override { return title; }
  void RaiseModified(KyObject* child, bool) override { ++modified; (void)child; }
  QString title = QStringLiteral("Spring sale");
  int modified = 0;
};

// A batch item that passes every check on `site` ("ebay", "yahoo", "amazon",
// "ebaymotors", "ky_sf"): a one-dollar auction (a store price for the
// storefront) with one shipping option.
std::shared_ptr<CUsrBatchItem> validBatchItem(const QString& site);

}  // namespace ky::test
