#pragma once

#include <memory>
#include <utility>

#include "foundation/records/IDatItem.h"

namespace ky {

// The typed half of a business object that keeps its fields, children and XML
// in a data half D (CDatItem, CDatItemList or their kin): the data members of
// IDatItem are passed on to the data half, the typed members answer as a record
// with no business of its own (nothing to commit, no copy, events dropped, no
// token). A typed class overrides what it does differently.
template <class D>
class DatItemForwarder : public IDatItem {
 public:
  QString key() const override { return m_data->key(); }
  void setKey(const QString& key) override { m_data->setKey(key); }
  IDatItem* Parent() const override { return m_data->Parent(); }
  void setParent(IDatItem* parent) override { m_data->setParent(parent); }
  QString label() const override { return m_data->label(); }
  DatFields& Fields() override { return m_data->Fields(); }
  CUtlArrayKeyed* Children() override { return m_data->Children(); }
  bool IsModified() const override { return m_data->IsModified(); }
  void setIsModified(bool isModified) override { m_data->setIsModified(isModified); }
  bool Validate() override { return m_data->Validate(); }
  void Paste(IDatItem& src) override { m_data->Paste(src); }
  void ChildModifiedFlagChanged(IDatItem* child, bool isModified) override {
    m_data->ChildModifiedFlagChanged(child, isModified);
  }
  QString XMLTagName() const override { return m_data->XMLTagName(); }
  void WriteXML(CUtlXMLWriter& w, KyObject* other = nullptr) override { m_data->WriteXML(w, other); }
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override {
    return m_data->ReadXML(node, isValidIn, other);
  }
  QString GetExtClipText() override { return m_data->GetExtClipText(); }
  void ObjectCleanup() override { m_data->ObjectCleanup(); }

  D& data() { return *m_data; }

 protected:
  explicit DatItemForwarder(std::shared_ptr<D> data) : m_data(std::move(data)) {}
  // Sets every field back to its default.
  bool resetFields() {
    for (auto& f : Fields()) f->Reset();
    return true;
  }

  std::shared_ptr<D> m_data;
};

}  // namespace ky
