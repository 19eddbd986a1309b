/*
 * Keeps a flag as a Bool variant and converts it to and from the words true and false. kindCheck
 * converts input of other types, while fromStoredBytes recognises the two stored words directly.
 */
#include "foundation/records/CDatFieldBoolean.h"

#include <string_view>

namespace ky {

void CDatFieldBoolean::init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, bool defaultValue,
                            int maxChars, const QString& XMLTagName, bool mandatory, bool derived) {
  CDatField::init(parentIn, keyIn, labelIn, Variant(defaultValue), maxChars, XMLTagName, mandatory, derived);
}

QString CDatFieldBoolean::ValueText() const {
  return rawValue().toBool() ? QStringLiteral("true") : QStringLiteral("false");
}

void CDatFieldBoolean::kindCheck(Variant& value, bool& ok, QString& msg) {
  if (value.type() != Variant::Type::Bool) {
    bool good = false;
    bool flag = false;
    // Empty, null and object values skip toBool, so good stays false and they are refused rather
    // than taken as false.
    if (value.type() != Variant::Type::Empty && !value.isNull() && !value.isObject()) flag = value.toBool(&good);
    if (!good) {
      ok = false;
      msg = label() + QStringLiteral(" is not a boolean.");
      return;
    }
    value = Variant(flag);
  }
  raiseValidate(value, ok, msg);
}

Variant CDatFieldBoolean::fromStoredBytes(const char* text, size_t length) const {
  const std::string_view t(text, length);
  // The match is exact: "True" gives an empty Variant, and ReadXML then goes through the element's
  // text.
  if (t == "true") return Variant(true);
  if (t == "false") return Variant(false);
  return Variant();
}

}  // namespace ky
