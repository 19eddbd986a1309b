/*
 * Holds a 32-bit number: kindCheck converts what it is given and then calls raiseValidate, and
 * fromStoredBytes reads file content directly. A stored number that was read goes from checkStored
 * to checkKindValue, anything else to isValid.
 */
#include "foundation/records/CDatFieldLong.h"

#include <QLocale>
#include <limits>

#include "foundation/records/DatText.h"

namespace ky {

void CDatFieldLong::init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, qint32 defaultValue,
                         int maxChars, const QString& XMLTagName, bool mandatory, bool derived) {
  CDatField::init(parentIn, keyIn, labelIn, Variant(defaultValue), maxChars, XMLTagName, mandatory, derived);
}

void CDatFieldLong::kindCheck(Variant& value, bool& ok, QString& msg) {
  bool good = false;
  qint32 n = 0;
  switch (value.type()) {
    case Variant::Type::String:
      good = dattext::parseWhole(value.toString(), &n);
      break;
    case Variant::Type::Long:
    case Variant::Type::Double:
    case Variant::Type::Bool:
    case Variant::Type::Currency:
    case Variant::Type::Date: {
      const qint64 v = value.toLong(&good);
      // The value is fetched in 64 bits so that 2147483648 is seen as out of range instead of
      // wrapping to a negative number.
      good = good && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
      n = static_cast<qint32>(v);
      break;
    }
    default:
      break;
  }
  if (!good) {
    ok = false;
    msg = label() + QStringLiteral(" is not a valid number.");
    return;
  }
  if (value.type() != Variant::Type::Long) value = Variant(n);  // a whole number in range stays as it is
  raiseValidate(value, ok, msg);
}

Variant CDatFieldLong::fromStoredBytes(const char* text, size_t length) const {
  qint32 n = 0;
  if (dattext::readStoredWhole(text, length, &n)) return Variant(n);
  // The empty Variant keeps unreadable bytes apart from a stored 0.
  return Variant();
}

}  // namespace ky
