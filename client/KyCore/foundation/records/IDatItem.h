#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "foundation/records/RecordXmlTypes.h"
#include "foundation/records/IDatField.h"
#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"

namespace ky {

class CUtlArrayKeyed;
class CUtlXMLWriter;
class IDatItem;

using DatItemRef = std::shared_ptr<IDatItem>;
// The ordered fields of a record: creation order, which is the XML element order.
using DatFields = std::vector<DatFieldRef>;

// A stored record: key, label, XML tag name, ordered fields, possibly child
// records, a modified flag; it checks, copies, writes and reads itself as one XML
// element. A typed business class implements it and forwards most members to its
// data half (CDatItem or CDatItemList), which calls the typed class back for
// events, child creation and commits. The parent is a plain back-pointer. The
// members with a body answer as a record with no business of that kind (nothing
// to commit, no copy, events dropped, no token, no children by key).
class IDatItem : public KyObject {
 public:
  virtual QString key() const = 0;
  virtual void setKey(const QString& key) = 0;
  // The record that holds this one (a list), or none.
  virtual IDatItem* Parent() const = 0;
  // Gives the record a new parent (a list ignores it).
  virtual void setParent(IDatItem* parent) = 0;
  virtual QString label() const = 0;
  virtual DatFields& Fields() = 0;
  // The child records keyed by their keys, or none for a plain record.
  virtual CUtlArrayKeyed* Children() = 0;

  virtual bool IsModified() const = 0;
  // Sets the flag and tells the parent when it changed.
  virtual void setIsModified(bool isModified) = 0;

  // Every check passed (every failing field raises its FieldInvalid).
  virtual bool Validate() = 0;
  // The commits of a stored business object; a record that stores nothing itself
  // (a data half, a list of settings) answers false.
  virtual bool CommitModify() { return false; }
  virtual bool CommitDelete() { return false; }
  virtual bool CommitAdd() { return false; }
  // Takes over the field values of another record of the same class.
  virtual void Paste(IDatItem& srcObj) = 0;
  // An independent copy, or none (the default).
  virtual DatItemRef Copy() { return nullptr; }

  // A child's modified flag changed; records without children ignore it.
  virtual void ChildModifiedFlagChanged(IDatItem* child, bool isMod) { (void)child, (void)isMod; }
  // The events of a record; typed classes raise their signals, the rest ignore them.
  // A field or a child record changed.
  virtual void RaiseModified(KyObject* child, bool bNoValidation) { (void)child, (void)bNoValidation; }
  // A field failed its check (typed classes raise FieldInvalid).
  virtual void RaiseFieldInvalid(IDatField* field, const QString& msg) { (void)field, (void)msg; }
  virtual void RaiseChildAdded(IDatItem* child) { (void)child; }
  virtual void RaiseChildToBeDeleted(IDatItem* child) { (void)child; }

  // The check of a field of this record (the fields' Validate event): the handler
  // may change valueIn (what is stored), clear isValidIn and set msg. valueIn is
  // empty when a structured field checks its own content.
  virtual void FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) {
    (void)field, (void)valueIn, (void)isValidIn, (void)msg;
  }

  virtual QString XMLTagName() const = 0;
  virtual void WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other = nullptr) = 0;
  // False when the element is not this record's or a mandatory field is missing;
  // isValidIn is cleared by values that fail their checks.
  virtual bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) = 0;
  // A new child record of the right class for the element, or none (the default).
  virtual DatItemRef CreateChild(const pugi::xml_node& node) {
    (void)node;
    return nullptr;
  }
  // The record as tab-separated text for the clipboard.
  virtual QString GetExtClipText() = 0;
  // Sets the record back to its defaults; false (the default) when it cannot.
  virtual bool Reset() { return false; }

  // The item allocator's token; 0 (the default) for plain records, which keep none.
  virtual qint32 token() const { return 0; }
  virtual void settoken(qint32 token) { (void)token; }
  // An iterator over the children (lType selects which), or none (the default).
  virtual ObjectRef ChildrenIterator(qint32 lType) {
    (void)lType;
    return nullptr;
  }
  // Child records added or removed by key; false (the default) for records without them.
  virtual bool AddChildren(const QString& sKey, const ObjectRef& obj) {
    (void)sKey, (void)obj;
    return false;
  }
  virtual bool DeleteChildren(const QString& sKey) {
    (void)sKey;
    return false;
  }
};

}  // namespace ky
