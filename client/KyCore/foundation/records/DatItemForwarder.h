#pragma once

#include <memory>
#include <utility>

#include "foundation/records/IDatItem.h"

namespace ky {

// The typed half of a business object that keeps its fields, children and XML
// in a data half D (CDatItem, CDatItemList or their kin): the data members of
// IDatItem are passed on to the data half, the typed members answer as a record
// with no business of its own (nothing to commit, no copy, events dropped, no
// token). A typed class overrides what it does differently. A typed class may drop
// its data half when it is cleaned up; from then on the data members answer as an
// empty record (no key, no fields, not modified, not valid, nothing read or written).
template <class D>
class DatItemForwarder : public IDatItem {
 public:
  QString key() const override { return m_data ? m_data->key() : QString(); }
  void setKey(const QString& key) override {
    if (m_data) m_data->setKey(key);
  }
  IDatItem* Parent() const override { return m_data ? m_data->Parent() : nullptr; }
  void setParent(IDatItem* parent) override {
    if (m_data) m_data->setParent(parent);
  }
  QString label() const override { return m_data ? m_data->label() : QString(); }
  DatFields& Fields() override {
    static DatFields none;
    return m_data ? m_data->Fields() : none;
  }
  CUtlArrayKeyed* Children() override { return m_data ? m_data->Children() : nullptr; }
  bool IsModified() const override { return m_data && m_data->IsModified(); }
  void setIsModified(bool isModified) override {
    if (m_data) m_data->setIsModified(isModified);
  }
  bool Validate() override { return m_data && m_data->Validate(); }
  void Paste(IDatItem& src) override {
    if (m_data) m_data->Paste(src);
  }
  void ChildModifiedFlagChanged(IDatItem* child, bool isModified) override {
    if (m_data) m_data->ChildModifiedFlagChanged(child, isModified);
  }
  QString XMLTagName() const override { return m_data ? m_data->XMLTagName() : QString(); }
  void WriteXML(CUtlXMLWriter& w, KyObject* other = nullptr) override {
    if (m_data) m_data->WriteXML(w, other);
  }
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override {
    return m_data && m_data->ReadXML(node, isValidIn, other);
  }
  QString GetExtClipText() override { return m_data ? m_data->GetExtClipText() : QString(); }
  void ObjectCleanup() override {
    if (m_data) m_data->ObjectCleanup();
  }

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
