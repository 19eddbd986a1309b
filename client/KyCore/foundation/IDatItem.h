#pragma once

#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "foundation/IDatField.h"
#include "foundation/KyObject.h"
#include "foundation/Variant.h"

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
// events, child creation and commits. The parent is a plain back-pointer.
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
  virtual bool CommitModify() = 0;
  virtual bool CommitDelete() = 0;
  virtual bool CommitAdd() = 0;
  // Takes over the field values of another record of the same class.
  virtual void Paste(IDatItem& srcObj) = 0;
  // An independent copy, or none.
  virtual DatItemRef Copy() = 0;

  virtual void ChildModifiedFlagChanged(IDatItem* child, bool isMod) = 0;
  // A field or a child record changed; typed classes raise their change event.
  virtual void RaiseModified(KyObject* child, bool bNoValidation) = 0;
  // A field failed its check; typed classes raise FieldInvalid.
  virtual void RaiseFieldInvalid(IDatField* field, const QString& msg) = 0;
  virtual void RaiseChildAdded(IDatItem* child) = 0;
  virtual void RaiseChildToBeDeleted(IDatItem* child) = 0;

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
  // A new child record of the right class for the element, or none.
  virtual DatItemRef CreateChild(const pugi::xml_node& node) = 0;
  // The record as tab-separated text for the clipboard.
  virtual QString GetExtClipText() = 0;
  virtual bool Reset() = 0;

  // The item allocator's token; 0 for plain records.
  virtual qint32 token() const = 0;
  virtual void settoken(qint32 token) = 0;
  // An iterator over the children (lType selects which), or none.
  virtual ObjectRef ChildrenIterator(qint32 lType) = 0;
  virtual bool AddChildren(const QString& sKey, const ObjectRef& obj) = 0;
  virtual bool DeleteChildren(const QString& sKey) = 0;
};

}  // namespace ky
