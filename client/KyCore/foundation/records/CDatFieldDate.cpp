/*
 * Holds a date value and turns it into text only in ValueText. kindCheck converts user text and
 * day counts to a date before raiseValidate runs, while fromStoredText and fromStoredBytes convert
 * file content. checkStored, in the header, passes a converted date to checkKindValue and anything
 * else to isValid. ReadXML wraps the base reading to log a failure.
 */
#include "foundation/records/CDatFieldDate.h"

#include <QLocale>
#include <cmath>
#include <pugixml.hpp>

#include "foundation/records/DatText.h"
#include "foundation/base/DebugSink.h"

namespace ky {

void CDatFieldDate::init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, int maxChars,
                         const QString& XMLTagName, bool mandatory, bool derived) {
  CDatField::init(parentIn, keyIn, labelIn, Variant(dattext::now()), maxChars, XMLTagName, mandatory, derived);
}

QString CDatFieldDate::ValueText() const { return dattext::formatDate(rawValue().toDate()); }

void CDatFieldDate::kindCheck(Variant& value, bool& ok, QString& msg) {
  bool good = false;
  DateValue d;
  switch (value.type()) {
    case Variant::Type::Date:
      good = true;
      d = value.toDate();
      break;
    case Variant::Type::String:
      good = dattext::parseUserDate(value.toString(), QLocale(), &d);
      break;
    case Variant::Type::Long:
    case Variant::Type::Double:
    case Variant::Type::Currency:
      d.days = value.toDouble(&good);
      // The bound is strict: 2999999.5 passes and 3000000 fails, as do NaN and infinity. It allows
      // roughly 8,200 years on either side of day zero.
      good = good && std::isfinite(d.days) && std::fabs(d.days) < 3.0e6;
      break;
    default:
      break;
  }
  if (!good) {
    ok = false;
    msg = label() + QStringLiteral(" is not a valid date.");
    return;
  }
  value = Variant(d);
  raiseValidate(value, ok, msg);
}

Variant CDatFieldDate::fromStoredText(const QString& text) const {
  DateValue d;
  if (dattext::parseStoredDate(text, QLocale(), &d)) return Variant(d);
  // Unreadable text is returned unchanged, so checkStored takes the isValid path with the original
  // text.
  return Variant(text);
}

Variant CDatFieldDate::fromStoredBytes(const char* text, size_t length) const {
  DateValue d;
  if (dattext::readStoredDate(text, length, &d)) return Variant(d);
  return Variant();
}

bool CDatFieldDate::ReadXML(const pugi::xml_node& parentNode, bool& isValid) {
  // A separate flag is used because isValid may already be false from an earlier field, which must
  // not cause a log entry here; the two are combined at the end.
  bool fieldValid = true;
  const bool result = CDatField::ReadXML(parentNode, fieldValid);
  if (!fieldValid) {
    const pugi::xml_node element = parentNode.child(XMLTagName().toUtf8().constData());
    kyErr(QStringLiteral("ReadXML - unreadable date '") + dattext::elementText(element) + QStringLiteral("' in field (") +
          XMLTagName() + QStringLiteral("); the field keeps ") + ValueText());
  }
  isValid = isValid && fieldValid;
  return result;
}

}  // namespace ky
