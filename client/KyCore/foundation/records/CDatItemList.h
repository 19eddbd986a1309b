#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/CDatItem.h"
#include "foundation/base/CUtlArrayKeyed.h"

namespace ky {

// The data half of a record with child records in memory: an inner CDatItem for
// the list's own fields, key, label, tag and parent, and the children keyed by
// their keys in insertion order. It counts its modified children, so a change
// climbs one level per list, writes its own fields then every child, and reads
// every element that is none of its own fields as a child made by the typed
// list's CreateChild.
class CDatItemList : public QObject, public IDatItem {
  Q_OBJECT

 public:
  CDatItemList();
  ~CDatItemList() override;
  static std::shared_ptr<CDatItemList> create() { return DatRecordAllocator<CDatItemList>::make(); }

  QString typeName() const override { return QStringLiteral("CDatItemList"); }

  void init(IDatItem* itemIn, IDatItem* parentIn, const QString& labelIn, const QString& keyIn,
            const QString& tagName);
  int NumChildrenModified() const { return m_numChildrenModified; }
  CDatItem& inner() { return *m_inner; }

  QString key() const override { return m_inner->key(); }
  void setKey(const QString& key) override { m_inner->setKey(key); }
  IDatItem* Parent() const override { return m_inner->Parent(); }
  // Lists are never moved: ignored.
  void setParent(IDatItem*) override {}
  QString label() const override { return m_inner->label(); }
  DatFields& Fields() override { return m_inner->Fields(); }
  CUtlArrayKeyed* Children() override { return m_children.get(); }
  // The child of a key, or none.
  DatItemRef child(const QString& key) const;
  DatItemRef childAt(int index) const;
  int childCount() const { return m_children ? m_children->count() : 0; }

  // True while a child is modified (or after the flag was set on a list without children).
  bool IsModified() const override { return m_numChildrenModified > 0 || m_inner->IsModified(); }
  // Sets the flag of every child, then the count and the inner record's flag.
  void setIsModified(bool isModified) override;
  void ChildModifiedFlagChanged(IDatItem* child, bool isMod) override;

  // The AND of every child's Validate; the list's own fields are not checked.
  bool Validate() override;
  void Paste(IDatItem& srcObj) override { m_inner->Paste(srcObj); }

  QString XMLTagName() const override { return m_inner->XMLTagName(); }
  void WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other = nullptr) override;
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override;
  // The list's own text, then each child's, one per line (CR LF between).
  QString GetExtClipText() override;

  void ObjectCleanup() override;

 private:
  void onItemAdded(const QString& key, int index);
  void onItemToBeDeleted(const QString& key, int index);
  bool isOwnTag(const char* name);

  IDatItem* m_item = nullptr;
  std::shared_ptr<CDatItem> m_inner;
  std::shared_ptr<CUtlArrayKeyed> m_children;
  int m_numChildrenModified = 0;
  bool m_settingAll = false;
  bool m_haveOwnTags = false;
  std::vector<QByteArray> m_ownTags;
  InstanceCount m_count{classCounters<CDatItemList>("CDatItemList")};
};

}  // namespace ky
