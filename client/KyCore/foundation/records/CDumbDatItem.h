#pragma once

#include "foundation/records/IDatItem.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

// A record that only holds fields: the record of stand-alone fields that belong
// to no stored object (a window's sample texts). Every other member does nothing
// and answers empty text, zero, false or none.
class CDumbDatItem : public IDatItem {
 public:
  static std::shared_ptr<CDumbDatItem> create() { return std::make_shared<CDumbDatItem>(); }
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
  void Paste(IDatItem&) override {}
  QString XMLTagName() const override { return QString(); }
  void WriteXML(CUtlXMLWriter&, KyObject* = nullptr) override {}
  bool ReadXML(const pugi::xml_node&, bool&, KyObject* = nullptr) override { return false; }
  QString GetExtClipText() override { return QString(); }

  // Releases the fields.
  void ObjectCleanup() override {
    DatFields fields;
    fields.swap(m_fields);
    for (DatFieldRef& f : fields) ObjectDelete(f);
  }

 private:
  DatFields m_fields;
};

}  // namespace ky
