/*
 * Ties a field to its record and carries checks and change notices between them. A subclass calls
 * bind, sets its default, then calls addToRecord; from then on edits reach the record through the
 * raise and notify helpers, which do nothing once ObjectCleanup has cleared the parent.
 */
#include "foundation/records/DatStructuredField.h"

#include "foundation/records/DatFieldCursor.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/IDatItem.h"

#include <pugixml.hpp>

namespace ky {

DatStructuredField::~DatStructuredField() { DatStructuredField::ObjectCleanup(); }

void DatStructuredField::bind(IDatItem* parentIn, const QString& keyIn, const QString& labelIn,
                              const QString& XMLTagName, const QString& entryTagName, bool mandatory, bool derived) {
  // A second bind first drops the link counted for the old record.
  if (m_parent) DatStructuredField::ObjectCleanup();
  m_parent = parentIn;
  if (m_parent) m_link.set(m_count, m_parent->typeName());
  m_key = keyIn;
  m_label = labelIn;
  m_tag = XMLTagName.isEmpty() ? keyIn : XMLTagName;
  // An empty entry tag keeps the one from the constructor.
  if (!entryTagName.isEmpty()) m_entryTag = entryTagName;
  m_entryTagUtf8 = m_entryTag.toUtf8();
  m_mandatory = mandatory;
  m_derived = derived;
}

void DatStructuredField::addToRecord() {
  if (!m_parent) return;
  // The lock gives nothing unless a shared_ptr owns the field, so it cannot be added from its own
  // constructor.
  if (DatFieldRef self = weak_from_this().lock()) m_parent->Fields().push_back(std::move(self));
  else kyErr(QStringLiteral("init - field ") + m_key + QStringLiteral(" is not shared; not added to its record"));
}

Variant DatStructuredField::Value() const {
  auto self = std::const_pointer_cast<IDatField>(weak_from_this().lock());
  return self ? Variant(std::static_pointer_cast<KyObject>(self)) : Variant::null();
}

// ok starts true, so a field without a record accepts any value.
bool DatStructuredField::isValid(Variant& valueIn) {
  bool ok = true;
  QString msg;
  raiseValidate(valueIn, ok, msg);
  if (!ok) raiseInvalid(msg);
  return ok;
}

bool DatStructuredField::ValidateAndSet(const Variant& valueIn) {
  // The handler gets this copy by reference, so a value it adjusts is the one stored.
  Variant copy = valueIn;
  if (!isValid(copy)) return false;
  SetRawValue(copy);
  notifyModified();
  return true;
}

void DatStructuredField::notifyModified() {
  if (!m_parent) return;
  m_parent->RaiseModified(this, false);
  m_parent->setIsModified(true);
}

void DatStructuredField::raiseInvalid(const QString& msg) {
  if (m_parent) m_parent->RaiseFieldInvalid(this, msg);
}

void DatStructuredField::raiseValidate(Variant& value, bool& ok, QString& msg) {
  if (m_parent) m_parent->FieldValidate(*this, value, ok, msg);
}

pugi::xml_node DatStructuredField::element(const pugi::xml_node& parentNode) const {
  return DatFieldCursor::find(parentNode, m_tag);
}

bool DatStructuredField::missingMandatory() const {
  kyErr(QStringLiteral("ReadXML - Mandatory field (") + m_tag + QStringLiteral(") not found in input file."));
  return false;
}

// Must run before the record goes away, as m_parent is a plain pointer.
void DatStructuredField::ObjectCleanup() {
  m_link.clear();
  m_parent = nullptr;
}

}  // namespace ky
