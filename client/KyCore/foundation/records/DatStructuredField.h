#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/records/IDatField.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

// What the structured field kinds (dictionary, picture sets, site accounts) share:
// record, key, label, element and entry tag names, the flags, the link count,
// and the IDatField members that answer alike for all of them. Their value is the
// field object itself; ValueText is empty and there is no length limit.
class DatStructuredField : public IDatField {
 public:
  ~DatStructuredField() override;

  QString typeName() const override { return m_count.typeName(); }

  IDatItem* Parent() const override { return m_parent; }
  const QString& key() const override { return m_key; }
  const QString& label() const override { return m_label; }
  Variant Value() const override;
  bool isValid() override {
    Variant none;
    return isValid(none);
  }
  // The record's FieldValidate handler decides (valueIn is the candidate field,
  // or empty for this one's own content); a refusal raises FieldInvalid.
  bool isValid(Variant& valueIn) override;
  // The check, then SetRawValue and the record told; a valid value always counts
  // as a change.
  bool ValidateAndSet(const Variant& valueIn) override;
  QString ValueText() const override { return QString(); }
  QString SetAndReadText(const QString&) override { return QString(); }
  int MaxLength() const override { return 0; }
  const QString& XMLTagName() const override { return m_tag; }
  const QString& XMLValueTagName() const { return m_entryTag; }
  bool mandatory() const override { return m_mandatory; }
  bool derived() const override { return m_derived; }
  void ObjectCleanup() override;

 protected:
  // counters: the kind's (classCounters).
  DatStructuredField(const detail::InstanceCounters* counters, const char* defaultEntryTag)
      : m_entryTag(QLatin1String(defaultEntryTag)), m_count(counters) {}

  // Keeps the common state and counts the link; the kind then takes its default
  // and calls addToRecord() last.
  void bind(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, const QString& XMLTagName,
            const QString& entryTagName, bool mandatory, bool derived);
  void addToRecord();
  // RaiseModified(this) and IsModified on the record, when there is one.
  void notifyModified();
  void raiseInvalid(const QString& msg);
  // Raises the record's FieldValidate handler.
  void raiseValidate(Variant& value, bool& ok, QString& msg);
  // The field's element in parentNode, or none.
  pugi::xml_node element(const pugi::xml_node& parentNode) const;
  const QByteArray& entryTagUtf8() const { return m_entryTagUtf8; }
  // Logs the missing mandatory element; gives false.
  bool missingMandatory() const;
  // The other field of a value (a field of the same class), or none.
  template <class T>
  static T* fieldOf(const Variant& v) {
    return v.isObject() ? dynamic_cast<T*>(v.toObject().get()) : nullptr;
  }

 private:
  IDatItem* m_parent = nullptr;
  LinkCount m_link;
  QString m_key;
  QString m_label;
  QString m_tag;
  QString m_entryTag;
  QByteArray m_entryTagUtf8;
  bool m_mandatory = false;
  bool m_derived = false;
  InstanceCount m_count;
};

}  // namespace ky
