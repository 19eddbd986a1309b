#pragma once

#include <QString>
#include <memory>

#include "foundation/records/CDatItem.h"
#include "foundation/base/CUtlArrayKeyed.h"
#include "foundation/records/IDatItem.h"

namespace ky {

class CSplitWriter;
class IDatListOwner;
class IItemIterator;

// What the data halves of the batch list and the inventory share: they do not hold
// their items (the allocator lends them out), reach them through their typed list
// as an IItemIterator, keep a count of modified items and an inner record for the
// list's own fields, label, tag and parent. The typed list implements IDatItem,
// IItemIterator and IDatListOwner.
//
// Walks over the items take them with the no-preserve lock type and do not hand
// them back (the no-preserve pool recycles them).
class CDatSplitList : public IDatItem {
 public:
  ~CDatSplitList() override;

  void init(IDatItem* itemIn, IDatItem* parentIn, const QString& labelIn, const QString& keyIn,
            const QString& tagName, std::shared_ptr<CSplitWriter> objStorage);
  int NumChildrenModified() const { return m_numChildrenModified; }
  CDatItem& inner() { return *m_inner; }
  const std::shared_ptr<CSplitWriter>& splitWriter() const { return m_writer; }

  // The typed lists keep their keys themselves.
  QString key() const override { return QString(); }
  void setKey(const QString&) override {}
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  QString label() const override { return m_inner->label(); }
  DatFields& Fields() override { return m_inner->Fields(); }
  CUtlArrayKeyed* Children() override { return m_children.get(); }

  bool IsModified() const override { return m_numChildrenModified > 0; }
  // Counts every item of the list as modified (true) or none (false); the items'
  // own flags are left alone.
  void setIsModified(bool isModified) override;
  void ChildModifiedFlagChanged(IDatItem* child, bool isMod) override;

  // Checks the items in order and stops at the first invalid one.
  bool Validate() override;
  void Paste(IDatItem& srcObj) override { m_inner->Paste(srcObj); }

  QString XMLTagName() const override { return m_inner->XMLTagName(); }
  DatItemRef CreateChild(const pugi::xml_node& node) override;
  // The list's own text, then each item's on its own line.
  QString GetExtClipText() override;

  bool AddChildren(const QString& sKey, const ObjectRef& obj) override;

  void ObjectCleanup() override;

 protected:
  explicit CDatSplitList(std::shared_ptr<CDatItem> inner);
  IItemIterator* iterator() const;
  IDatListOwner* owner() const;
  // The split file of a write: the writer's output object, else the one of init.
  std::shared_ptr<CSplitWriter> writerFor(const CUtlXMLWriter& xmlWriter) const;
  // The batch list shows progress while checking and counts its file's items
  // before it sets its flag.
  virtual bool isBatch() const = 0;

  IDatItem* m_item = nullptr;
  std::shared_ptr<CDatItem> m_inner;
  std::shared_ptr<CUtlArrayKeyed> m_children;
  std::shared_ptr<CSplitWriter> m_writer;
  int m_numChildrenModified = 0;
  bool m_bulk = false;
};

}  // namespace ky
