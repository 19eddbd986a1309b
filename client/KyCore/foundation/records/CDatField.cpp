/*
 * Takes a field's value from user input or XML through a check into m_value, and gives it back as
 * text. isValid applies the length limit and then kindCheck, which by default asks the record
 * through raiseValidate. ValidateAndSet and ReadXML store a value only once it has passed. init
 * comes first, as it binds the record that handles these events.
 */
#include "foundation/records/CDatField.h"

#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatFieldCursor.h"
#include "foundation/records/DatText.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/IDatItem.h"

#include <pugixml.hpp>

namespace ky {

CDatField::~CDatField() { CDatField::ObjectCleanup(); }

void CDatField::init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, Variant defaultValue,
                     int maxChars, const QString& XMLTagName, bool mandatory, bool derived) {
  if (m_parent) CDatField::ObjectCleanup();  // bound once; a second init rebinds
  m_parent = parentIn;
  if (m_parent) m_link.set(m_count, m_parent->typeName());
  m_names = DatFieldNames::of(keyIn, labelIn, XMLTagName.isEmpty() ? keyIn : XMLTagName);
  m_default = defaultValue;
  m_value = std::move(defaultValue);  // SetRawValue(defaultValue), without one more copy
  // Clamped to the range of qint16 before the cast: 40000 becomes 32767 instead of wrapping to a
  // negative number, which would mean no limit.
  m_maxLength = static_cast<qint16>(qBound(-32768, maxChars, 32767));
  m_mandatory = mandatory;
  m_derived = derived;
  if (m_parent) {
    // weak_from_this yields a reference only once a shared_ptr owns the field, so this fails for a
    // field on the stack.
    if (DatFieldRef self = weak_from_this().lock()) m_parent->Fields().push_back(std::move(self));
    else kyErr(QStringLiteral("CDatField.init - field ") + key() + QStringLiteral(" is not shared; not added to its record"));
  }
}

void CDatField::raiseValidate(Variant& value, bool& ok, QString& msg) {
  if (m_parent) m_parent->FieldValidate(*this, value, ok, msg);
}

bool CDatField::isValid() {
  // The check may convert its argument in place; a copy leaves the stored value as it is.
  Variant copy = m_value;
  return isValid(copy);
}

// A limit of 0 or less means no limit. With a limit of 10, a text of 5 characters passes on 2 * 5
// = 10 without a count, while 6 characters give 12 and are counted.
bool CDatField::isValid(Variant& valueIn) {
  bool ok = true;
  QString msg;
  // A line end counts twice, so a text of at most half the limit needs no count.
  if (m_maxLength > 0 && valueIn.type() == Variant::Type::String && 2 * valueIn.stringRef().size() > m_maxLength &&
      dattext::lengthCountingLineEnds(valueIn.stringRef()) > m_maxLength) {
    ok = false;
    msg = label() + QStringLiteral(" is too long.");
  }
  if (ok) kindCheck(valueIn, ok, msg);
  if (!ok && m_parent) m_parent->RaiseFieldInvalid(this, msg);
  return ok;
}

bool CDatField::ValidateAndSet(const Variant& valueIn) {
  Variant copy = valueIn;
  return storeChecked(copy);
}

bool CDatField::storeChecked(Variant& value) {
  if (!isValid(value)) return false;
  // Compared after the check, so input that converts to the stored value leaves the record
  // unmarked.
  if (!(value == m_value)) {
    m_value = std::move(value);
    if (m_parent) {
      m_parent->RaiseModified(this, false);
      m_parent->setIsModified(true);
    }
  }
  return true;
}

QString CDatField::SetAndReadText(const QString& valueIn) {
  return ValidateAndSet(Variant(valueIn)) ? ValueText() : valueIn;
}

void CDatField::WriteXML(CUtlXMLWriter& xmlWriter) {
  if (m_derived) return;
  xmlWriter.TagPush(m_names->tag);
  xmlWriter.writeData(ValueText());
  xmlWriter.TagPop();
}

bool CDatField::ReadXML(const pugi::xml_node& parentNode, bool& isValid) {
  if (m_derived) return true;
  pugi::xml_node element = parentNode;  // the field's own once found (a copy makes no call into the reader)
  dattext::ElementBytes bytes{nullptr, 0};
  bool present = false;
  if (!m_names->asciiTag.isEmpty()) {
    present = DatFieldCursor::findValue(parentNode, m_names->asciiTag, &element, &bytes);
  } else if ((element = DatFieldCursor::find(parentNode, m_names->tag))) {
    present = true;
    bytes = dattext::elementBytes(element);
  }
  if (present) {
    // Nearly every stored value is in the form its kind writes, read from the bytes.
    Variant value = fromStoredBytes(bytes.text, bytes.length);
    if (value.isEmpty()) {
      if (keepsStoredText()) {
        value = fromStoredText(dattext::elementText(element));
      } else {
        // Numbers, flags, dates and amounts: the text only lives until it is converted.
        thread_local QString buffer;
        dattext::elementTextInto(element, buffer);
        value = fromStoredText(buffer);
      }
    }
    const bool ok = checkStored(value);
    if (ok) m_value = std::move(value);
    // Clears the caller's flag but never sets it, so one flag can gather the result over several
    // fields. A refused value still returns true, as the element was found.
    isValid = isValid && ok;
    return true;
  }
  if (m_mandatory) {
    kyErr(QStringLiteral("ReadXML - Mandatory field (") + m_names->tag + QStringLiteral(") not found in input file."));
    return false;
  }
  // An absent optional element leaves the current value and isValid untouched.
  return true;
}

bool CDatField::checkKindValue(Variant& value) {
  bool ok = true;
  QString msg;
  raiseValidate(value, ok, msg);
  if (!ok && m_parent) m_parent->RaiseFieldInvalid(this, msg);
  return ok;
}

void CDatField::ObjectCleanup() {
  m_link.clear();
  m_parent = nullptr;
  if (m_value.isObject()) {
    ObjectRef obj = m_value.toObject();
    // Emptied first, so the field no longer holds the object while ObjectDelete runs.
    m_value = Variant::null();
    ObjectDelete(obj);
  }
}

}  // namespace ky
