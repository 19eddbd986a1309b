#pragma once

#include <QString>

#include "foundation/records/DatFieldNames.h"
#include "foundation/records/IDatField.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

// The state and the generic work of the simple field kinds (text, whole number,
// date, flag, amount): key, label, tag, limits, value and default; the check
// (length, then the kind's conversion, then the record's FieldValidate handler),
// ValidateAndSet, the text form and the XML element. A kind refines the
// conversion (kindCheck), its text form and how it reads a stored text.
class CDatField : public IDatField {
 public:
  ~CDatField() override;

  QString typeName() const override { return m_count.typeName(); }

  // Binds the field to its record: keeps key and label, stores the default
  // without check (it is also the Reset value), keeps the limits, takes the key
  // as tag when XMLTagName is empty and appends the field to the record's
  // Fields. No event is raised and the record is not marked modified.
  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, Variant defaultValue, int maxChars,
            const QString& XMLTagName, bool mandatory, bool derived);

  IDatItem* Parent() const override { return m_parent; }
  const QString& key() const override { return m_names->key; }
  const QString& label() const override { return m_names->label; }
  Variant Value() const override { return m_value; }
  const Variant& rawValue() const { return m_value; }

  bool isValid() override;
  bool isValid(Variant& valueIn) override;
  // Final: reading stores through the same steps without copying the value.
  void SetRawValue(const Variant& valueIn) final { m_value = valueIn; }
  bool ValidateAndSet(const Variant& valueIn) final;
  QString ValueText() const override { return m_value.toString(); }
  QString SetAndReadText(const QString& valueIn) override;

  int MaxLength() const override { return m_maxLength > 0 ? m_maxLength : 0; }
  const QString& XMLTagName() const override { return m_names->tag; }
  bool mandatory() const override { return m_mandatory; }
  bool derived() const override { return m_derived; }

  void WriteXML(CUtlXMLWriter& xmlWriter) override;
  // A value read is checked as a value given (the length, the kind's rules and the
  // record's FieldValidate handler; a refused value raises FieldInvalid and keeps
  // the old one), but loading is no change: it is stored without a comparison and
  // raises no RaiseModified, nor marks the record modified.
  bool ReadXML(const pugi::xml_node& parentNode, bool& isValid) override;
  void Reset() override { SetRawValue(m_default); }
  const Variant& defaultValue() const { return m_default; }

  bool SameValue(const IDatField& other) const override { return Value() == other.Value(); }
  void SetRawValueFrom(const IDatField& other) override { SetRawValue(other.Value()); }

  // Unbinds the field from its record and releases an object value.
  void ObjectCleanup() override;

 protected:
  // counters: the kind's (classCounters).
  explicit CDatField(const detail::InstanceCounters* counters) : m_count(counters) {}

  // The kind's part of the check, run after the length check passed: converts
  // value to the kind's type and raises the record's FieldValidate handler. On
  // failure it clears ok, sets msg and does not raise the handler.
  virtual void kindCheck(Variant& value, bool& ok, QString& msg) { raiseValidate(value, ok, msg); }
  // The value that a stored text (the XML element's text) stands for; the kinds
  // whose stored form differs from what a user types convert it here. A text
  // they cannot read is returned as it is, so that the check reports it.
  virtual Variant fromStoredText(const QString& text) const { return text; }
  // The value of a stored text given as the element's bytes (dattext::elementBytes)
  // when they hold the form the kind writes, read without building a text; empty
  // for any other bytes, whose text then goes through fromStoredText.
  virtual Variant fromStoredBytes(const char* text, size_t length) const {
    (void)text, (void)length;
    return Variant();
  }
  // The check of a value read, as fromStoredText or fromStoredBytes gave it:
  // isValid, less any step of it that the conversion has done already.
  virtual bool checkStored(Variant& value) { return isValid(value); }
  // Whether the kind keeps the stored text as its value (else it converts it, and
  // reading passes it a reused buffer).
  virtual bool keepsStoredText() const { return true; }

  void raiseValidate(Variant& value, bool& ok, QString& msg);
  // The check of a value read that is of the kind's own type already (a number,
  // flag or date read from its stored form): what isValid leaves to do for it, the
  // record's FieldValidate handler, with FieldInvalid raised on a refusal. The
  // length applies to texts only and the conversion has nothing to do.
  bool checkKindValue(Variant& value);

 private:
  // ValidateAndSet of a value the caller gives up (it is checked in place and moved in).
  bool storeChecked(Variant& value);

  IDatItem* m_parent = nullptr;
  LinkCount m_link;  // held by the field: it outlives the record's own type
  const DatFieldNames* m_names = DatFieldNames::none();
  Variant m_value;
  Variant m_default;
  qint16 m_maxLength = 0;
  bool m_mandatory = false;
  bool m_derived = false;
  InstanceCount m_count;
};

}  // namespace ky
