#pragma once

#include <QString>

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/IDatItem.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

// The data half of a plain record: key, label, tag, parent, modified flag and the
// ordered fields, with the generic check, paste, clipboard text and XML. It calls
// the typed record it serves (itemIn) for events.
class CDatItem : public IDatItem {
 public:
  CDatItem() = default;
  ~CDatItem() override;
  static std::shared_ptr<CDatItem> create() { return DatRecordAllocator<CDatItem>::make(); }

  QString typeName() const override { return QStringLiteral("CDatItem"); }

  void init(IDatItem* itemIn, IDatItem* parentIn, const QString& labelIn, const QString& keyIn,
            const QString& tagName);
  IDatItem* servedItem() const { return m_item; }

  QString key() const override { return m_key; }
  void setKey(const QString& key) override { m_key = key; }
  IDatItem* Parent() const override { return m_parent; }
  void setParent(IDatItem* parent) override { m_parent = parent; }
  QString label() const override { return m_label; }
  DatFields& Fields() override { return m_fields; }
  CUtlArrayKeyed* Children() override { return nullptr; }

  bool IsModified() const override { return m_modified; }
  void setIsModified(bool isModified) override;

  // The AND of every field's check; every field is checked.
  bool Validate() override;
  // Takes the field values of srcObj by position; each differing value is stored
  // raw and reported to the typed record (RaiseModified, IsModified).
  void Paste(IDatItem& srcObj) override;

  QString XMLTagName() const override { return m_tag; }
  // The record element: attribute key, and appVersion when the record has no
  // parent; then each field in order.
  void WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other = nullptr) override;
  // The opening tag and the fields, without closing the element (lists add
  // their children).
  void writeStart(CUtlXMLWriter& xmlWriter);
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override;
  // The ValueText of every field, derived ones too, joined by TAB.
  QString GetExtClipText() override;

  // Releases every field and drops the typed record and the parent.
  void ObjectCleanup() override;

 private:
  IDatItem* m_item = nullptr;
  IDatItem* m_parent = nullptr;
  QString m_label;
  QString m_key;
  QString m_tag;
  bool m_modified = false;
  DatFields m_fields;
  InstanceCount m_count{classCounters<CDatItem>("CDatItem")};
};

}  // namespace ky
