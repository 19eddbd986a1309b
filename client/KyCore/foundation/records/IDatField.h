#pragma once

#include <QString>
#include <memory>

#include "foundation/records/RecordXmlTypes.h"
#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"

namespace ky {

class IDatItem;
class CUtlXMLWriter;

// A typed value of a stored record: key, display label, XML element name, the
// mandatory and derived flags, a maximum length, a default and the current value.
// A field converts what it is given into its own value type, checks it (its own
// rules, then the record's FieldValidate handler), tells its record about changes
// (RaiseModified, IsModified) and failed checks (RaiseFieldInvalid), and writes
// and reads itself as one XML element. Fields are shared through std::shared_ptr;
// their record is a plain back-pointer.
class IDatField : public KyObject, public std::enable_shared_from_this<IDatField> {
 public:
  // The record that holds the field (none before init, or for a free copy).
  virtual IDatItem* Parent() const = 0;
  virtual const QString& key() const = 0;
  // The display label; every message of the field begins with it.
  virtual const QString& label() const = 0;

  // The current value: a text, number, flag or date for the simple kinds; the
  // field object itself for the structured kinds.
  virtual Variant Value() const = 0;
  // Value let: ValidateAndSet (the dictionary field stores without a check).
  virtual bool letValue(const Variant& valueIn) { return ValidateAndSet(valueIn); }
  // Value set: ValidateAndSet.
  bool setValue(const Variant& valueIn) { return ValidateAndSet(valueIn); }

  // Checks the current value.
  virtual bool isValid() = 0;
  // Checks valueIn; the kind's conversion replaces the caller's value.
  virtual bool isValid(Variant& valueIn) = 0;
  // Stores without any check or event.
  virtual void SetRawValue(const Variant& valueIn) = 0;
  // Checks, then stores and tells the record when the value changed.
  virtual bool ValidateAndSet(const Variant& valueIn) = 0;

  // The value as text: the text form of the record XML.
  virtual QString ValueText() const = 0;
  // ValidateAndSet of a text; the stored text form on success, else the input.
  virtual QString SetAndReadText(const QString& valueIn) = 0;

  // 0: no limit.
  virtual int MaxLength() const = 0;
  virtual const QString& XMLTagName() const = 0;
  virtual bool mandatory() const = 0;
  // Computed: never written nor read.
  virtual bool derived() const = 0;

  virtual void WriteXML(CUtlXMLWriter& xmlWriter) = 0;
  // Reads the field from the record element parentNode; isValid is ANDed with the
  // check of what was read. False only when a mandatory element is missing.
  virtual bool ReadXML(const pugi::xml_node& parentNode, bool& isValid) = 0;

  // Restores the default value, without checks or events.
  virtual void Reset() = 0;

  // For a record's Paste: whether `other` (a field of the same kind) holds an
  // equal value, and storing its value without check or event.
  virtual bool SameValue(const IDatField& other) const = 0;
  virtual void SetRawValueFrom(const IDatField& other) = 0;
};

using DatFieldRef = std::shared_ptr<IDatField>;

}  // namespace ky
