#pragma once

// Stand-ins of the listing model's batch and inventory items and lists, built on
// the data halves, for the allocator's tests and benchmark. Header-only so that
// the benchmark can use them too.

#include <QStringList>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "foundation/items/CDatBatchItem.h"
#include "foundation/items/CDatBatchItemList.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/items/CDatInvItem.h"
#include "foundation/items/CDatInvItemList.h"
#include "foundation/items/CItemAllocator.h"
#include "foundation/storage/CSplitWriter.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatItemForwarder.h"
#include "foundation/items/IAllocItemMaker.h"
#include "foundation/items/IBatchLoadSink.h"
#include "foundation/items/IDatListOwner.h"
#include "foundation/items/IItemIterator.h"

namespace ky::test {

// A typed item: its fields on a data half D, with the release routine's type
// name of the real item class.
template <class D>
class TestItem : public DatItemForwarder<D> {
 public:
  TestItem(const char* typeName, const char* tag) : DatItemForwarder<D>(std::make_shared<D>()), m_typeName(typeName) {
    this->m_data->init(this, nullptr, QString::fromLatin1(tag), QString(), QString::fromLatin1(tag));
  }
  ~TestItem() override { this->m_data->ObjectCleanup(); }

  QString typeName() const override { return QString::fromLatin1(m_typeName); }

  bool Reset() override { return this->resetFields(); }
  qint32 token() const override { return m_token; }
  void settoken(qint32 t) override { m_token = t; }
  // Clean-up leaves the fields; the destructor releases them.
  void ObjectCleanup() override {}

  IDatField& field(const char* key) {
    for (const DatFieldRef& f : this->Fields())
      if (f->key() == QLatin1String(key)) return *f;
    return *this->Fields().front();
  }
  QString text(const char* key) { return field(key).ValueText(); }
  // Sets a field through its check, which marks the item modified.
  void set(const char* key, const QString& value) { field(key).setValue(value); }

 protected:
  const char* m_typeName;
  qint32 m_token = 0;
};

class TestBatchItem : public TestItem<CDatBatchItem> {
 public:
  TestBatchItem() : TestItem("CUsrBatchItem", "BatchItem") {
    auto title = CDatFieldString::create();
    title->init(this, QStringLiteral("title"), QStringLiteral("Title"));
    auto status = CDatFieldString::create();
    status->init(this, QStringLiteral("status"), QStringLiteral("Status"));
    auto qty = CDatFieldLong::create();
    qty->init(this, QStringLiteral("qty"), QStringLiteral("Quantity"), 1);
  }
};

class TestInvItem : public TestItem<CDatInvItem> {
 public:
  TestInvItem() : TestItem("CUsrInvItem", "InvItem") {
    auto title = CDatFieldString::create();
    title->init(this, QStringLiteral("title"), QStringLiteral("Title"));
    auto folder = CDatFieldString::create();
    folder->init(this, QStringLiteral("FolderKey"), QStringLiteral("Folder"));
  }
};

class TestItemMaker : public IAllocItemMaker {
 public:
  DatItemRef NewItem(qint32 domain) override {
    ++made;
    if (domain == IAllocItem::kTBATCH) return std::make_shared<TestBatchItem>();
    return std::make_shared<TestInvItem>();
  }
  int made = 0;
};

// A typed list over a split file: the data half D, the allocator for its items
// (or, with no allocator, every item kept in memory), the key walk of the batch
// and inventory lists.
template <class D>
class TestList : public DatItemForwarder<D>, public IItemIterator, public IDatListOwner {
 public:
  TestList(const char* tag, qint32 domain, const QString& path, CItemAllocator* alloc)
      : DatItemForwarder<D>(std::make_shared<D>()), m_domain(domain), m_path(path), m_alloc(alloc),
        m_writer(std::make_shared<CSplitWriter>()) {
    m_writer->init(path, domain == IAllocItem::kTBATCH ? QStringLiteral("batch") : QStringLiteral("inv"));
    this->m_data->init(this, nullptr, QString::fromLatin1(tag), QString(), QString::fromLatin1(tag), m_writer);
  }
  ~TestList() override {
    this->m_data->ObjectCleanup();
    m_writer->ObjectCleanup();
  }
  // Registers the list as the owner of its file.
  static std::shared_ptr<TestList> make(const char* tag, qint32 domain, const QString& path, CItemAllocator* alloc) {
    auto list = std::make_shared<TestList>(tag, domain, path, alloc);
    if (alloc) alloc->isetparent(path, list);
    return list;
  }

  QString typeName() const override { return QStringLiteral("TestList"); }
  const QString& path() const { return m_path; }
  // The folder of the walks (the inventory's folder number as text).
  QString folder;

  // ----- IItemIterator
  DatItemRef GetFirst(qint32 lLockType) override {
    m_keys.clear();
    m_next = 0;
    if (!m_alloc) {
      for (const DatItemRef& i : m_memory) m_keys.append(i->key());
    } else {
      m_keys = m_alloc->iquery(m_path, folder, false, m_domain).Keys();
    }
    m_haveKeys = true;
    return GetNext(lLockType);
  }
  DatItemRef GetNext(qint32 lLockType) override {
    if (m_next >= m_keys.size()) return nullptr;
    return GetByKey(m_keys[m_next++], lLockType, folder);
  }
  DatItemRef GetByKey(const QString& key, qint32 lLockType, const QString& fld) override {
    if (!m_alloc) {
      for (const DatItemRef& i : m_memory)
        if (i->key() == key) return i;
      return nullptr;
    }
    qint32 domain = m_domain;
    return m_alloc->igetk(key, m_path, fld, domain, lLockType);
  }
  qint32 count() override {
    if (!m_haveKeys) GetFirst(IAllocItem::kTNOPRESERVE);
    return static_cast<qint32>(m_keys.size());
  }
  std::shared_ptr<CSplitWriter> GetSplitWriter() override { return m_writer; }

  // ----- IDatListOwner
  IAllocItem* ItemFactory() override { return m_alloc; }
  void ProgressStart(const QString& text, int maximum) override { progress << QStringLiteral("start %1 %2").arg(text).arg(maximum); }
  void ProgressStep(int n) override { steps += n; }
  void ProgressEnd() override { progress << QStringLiteral("end"); }
  qint32 NextKey() const override { return nextKey; }
  void setNextKey(qint32 v) override { nextKey = v; }
  qint32 FolderNextKey() const override { return folderNextKey; }
  void setFolderNextKey(qint32 v) override { folderNextKey = v; }
  std::vector<std::pair<QString, QString>> FolderGetAll() const override { return folders; }

  QStringList progress;
  int steps = 0;
  qint32 nextKey = 1;
  qint32 folderNextKey = 1;
  std::vector<std::pair<QString, QString>> folders;

  // ----- IDatItem (the rest is passed on to the data half)
  QString key() const override { return QString(); }
  void setKey(const QString&) override {}
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  // A new item for a stream being read: from the allocator's no-preserve pool, or
  // kept in memory without an allocator.
  DatItemRef CreateChild(const pugi::xml_node&) override {
    if (!m_alloc) {
      DatItemRef item = m_domain == IAllocItem::kTBATCH ? DatItemRef(std::make_shared<TestBatchItem>())
                                                        : DatItemRef(std::make_shared<TestInvItem>());
      item->setParent(this);
      m_memory.push_back(item);
      return item;
    }
    qint32 token = 0;
    return m_alloc->ialloc(true, m_domain, IAllocItem::kTNOPRESERVE, QString(), token, m_path, folder);
  }
  void ObjectCleanup() override {
    if (m_alloc) m_alloc->icleanup(m_path);
    m_memory.clear();
  }

  const std::vector<DatItemRef>& memoryItems() const { return m_memory; }

 private:
  qint32 m_domain;
  QString m_path;
  CItemAllocator* m_alloc;
  std::shared_ptr<CSplitWriter> m_writer;
  QStringList m_keys;
  qsizetype m_next = 0;
  bool m_haveKeys = false;
  std::vector<DatItemRef> m_memory;
};

using TestBatchList = TestList<CDatBatchItemList>;
using TestInvList = TestList<CDatInvItemList>;

}  // namespace ky::test
