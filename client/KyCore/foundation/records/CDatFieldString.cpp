/*
 * Brings a text to CR LF line ends before CDatField checks or stores it. Values that are set pass
 * through isValid, while stored text enters through fromStoredText or fromStoredBytes, which do
 * the line-end step themselves. kindCheck then turns a non-text value that passed into its text.
 */
#include "foundation/records/CDatFieldString.h"

#include "foundation/records/DatText.h"

#include <cstring>

namespace ky {

void CDatFieldString::init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn,
                           const QString& defaultValue, int maxChars, const QString& XMLTagName, bool mandatory,
                           bool derived) {
  CDatField::init(parentIn, keyIn, labelIn, Variant(defaultValue), maxChars, XMLTagName, mandatory, derived);
}

bool CDatFieldString::isValid(Variant& valueIn) {
  if (valueIn.type() == Variant::Type::String) {
    // With "a\nb" the base check sees "a\r\nb", so 4 characters count against maxChars, not 3. An
    // object is handed on unconverted.
    const QString& text = valueIn.stringRef();
    if (text.contains(QLatin1Char('\n'))) valueIn = Variant(dattext::normalizeLineEnds(text));
  } else if (!valueIn.isObject()) {
    valueIn = Variant(dattext::normalizeLineEnds(valueIn.toString()));
  }
  return CDatField::isValid(valueIn);
}

Variant CDatFieldString::fromStoredText(const QString& text) const { return dattext::normalizeLineEnds(text); }

Variant CDatFieldString::fromStoredBytes(const char* text, size_t length) const {
  // Plain ASCII, as nearly every stored text: its text is the bytes read as Latin-1.
  if (length == 0) return Variant(QString());  // as elementText gives it
  // Bytes that fail the plain test are not decoded here: the result is an empty Variant, unlike
  // the empty string that a zero length gives.
  if (!dattext::isPlainText(text, length)) return Variant();
  QString t = QString::fromLatin1(text, static_cast<qsizetype>(length));
  if (std::memchr(text, '\n', length)) t = dattext::normalizeLineEnds(t);
  return Variant(std::move(t));
}

void CDatFieldString::kindCheck(Variant& value, bool& ok, QString& msg) {
  raiseValidate(value, ok, msg);
  // Comes after raiseValidate, so the validation sees the value in its own type; a refused value
  // stays unconverted.
  if (ok && value.type() != Variant::Type::String && !value.isObject()) value = Variant(value.toString());
}

QString CDatFieldString::ValueTextStrip() const {
  QString t = text();
  t.replace(QLatin1String("\r\n"), QLatin1String(" "));
  return t;
}

}  // namespace ky
