/*
 * Gives stand-alone fields a record to belong to where no stored object exists. Callers work on
 * the field list through the reference that Fields() returns, and the list is the only state the
 * class adds. Checks and commits answer false, so code that waits for one to succeed never gets
 * past this record. Releasing goes through ObjectCleanup, called explicitly or by the destructor.
 */
#pragma once

#include "foundation/IDatItem.h"
#include "foundation/InstanceRegistry.h"

namespace ky {

// A record that only holds fields: the record of stand-alone fields that belong
// to no stored object (a window's sample texts). Every other member does nothing
// and answers empty text, zero, false or none.
class CDumbDatItem : public IDatItem {
 public:
  static std::shared_ptr<CDumbDatItem> create() { return std::make_shared<CDumbDatItem>(); }
  // The qualified name states that this class's own cleanup runs: virtual dispatch in a destructor
  // does not reach a derived override.
  ~CDumbDatItem() override { CDumbDatItem::ObjectCleanup(); }

  QString typeName() const override { return QStringLiteral("CDumbDatItem"); }

  QString key() const override { return QString(); }
  void setKey(const QString&) override {}
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  QString label() const override { return QString(); }
  DatFields& Fields() override { return m_fields; }
  CUtlArrayKeyed* Children() override { return nullptr; }
  bool IsModified() const override { return false; }
  void setIsModified(bool) override {}
  bool Validate() override { return false; }
  bool CommitModify() override { return false; }
  bool CommitDelete() override { return false; }
  bool CommitAdd() override { return false; }
  void Paste(IDatItem&) override {}
  DatItemRef Copy() override { return nullptr; }
  void ChildModifiedFlagChanged(IDatItem*, bool) override {}
  void RaiseModified(KyObject*, bool) override {}
  void RaiseFieldInvalid(IDatField*, const QString&) override {}
  void RaiseChildAdded(IDatItem*) override {}
  void RaiseChildToBeDeleted(IDatItem*) override {}
  QString XMLTagName() const override { return QString(); }
  void WriteXML(CUtlXMLWriter&, KyObject* = nullptr) override {}
  // Refuses each element and leaves the validity flag as the caller set it.
  bool ReadXML(const pugi::xml_node&, bool&, KyObject* = nullptr) override { return false; }
  DatItemRef CreateChild(const pugi::xml_node&) override { return nullptr; }
  QString GetExtClipText() override { return QString(); }
  bool Reset() override { return false; }
  qint32 token() const override { return 0; }
  void settoken(qint32) override {}
  ObjectRef ChildrenIterator(qint32) override { return nullptr; }
  bool AddChildren(const QString&, const ObjectRef&) override { return false; }
  bool DeleteChildren(const QString&) override { return false; }

  // Releases the fields.
  void ObjectCleanup() override {
    // The list is emptied before the first field is released, so a repeated or re-entrant cleanup,
    // such as the destructor after an explicit call, finds nothing left to release twice.
    DatFields fields;
    fields.swap(m_fields);
    for (DatFieldRef& f : fields) ObjectDelete(f);
  }

 private:
  DatFields m_fields;
};

}  // namespace ky
