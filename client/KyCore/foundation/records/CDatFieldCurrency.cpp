/*
 * Keeps an amount as formatted text and parses it whenever a number is needed. kindCheck has
 * isValidCurrency turn a given value into that text before raiseValidate sees it. Stored content
 * is converted by fromStoredText or fromStoredBytes, and checkStored sends text already in the
 * stored form to checkKindValue and anything else to isValid. CurrencyValue, ValueText and
 * ValueClean work from the raw value on each call, so no second copy of the amount can fall out of
 * step.
 */
#include "foundation/records/CDatFieldCurrency.h"

#include <QLocale>

#include "foundation/records/DatText.h"

namespace ky {

namespace {
const Money kLargest{922337203685477LL * Money::kScale};

// Whether the characters hold an amount exactly as formatAmount writes it with
// `decimals` decimals (digits without a leading zero but for "0", a point and the
// decimals) of an amount the money check accepts (at most kLargest).
template <class Ch>
bool inStoredForm(const Ch* t, size_t n, int decimals) {
  // For a text shorter than decimals + 1 this unsigned subtraction wraps, so the length test on
  // the next line must come before t[point] is read. "1234.50" with 2 decimals has n = 7 and point
  // = 4.
  const size_t point = n - static_cast<size_t>(decimals) - 1;
  if (n < static_cast<size_t>(decimals) + 2 || t[point] != Ch('.')) return false;
  if (t[0] == Ch('0') && point != 1) return false;
  for (size_t i = 0; i < n; ++i) {
    if (i != point && (t[i] < Ch('0') || t[i] > Ch('9'))) return false;
  }
  constexpr char kLargestWhole[] = "922337203685477";
  constexpr size_t kLargestDigits = sizeof(kLargestWhole) - 1;
  // With fewer than 15 whole digits the amount is below the limit, with more it is above; only
  // exactly 15 need the digit comparison.
  if (point != kLargestDigits) return point < kLargestDigits;
  for (size_t i = 0; i < kLargestDigits; ++i) {
    if (t[i] != Ch(kLargestWhole[i])) return t[i] < Ch(kLargestWhole[i]);
  }
  // The whole part equals the limit here, so "922337203685477.00" passes and "922337203685477.01"
  // does not.
  for (size_t i = point + 1; i < n; ++i) {
    if (t[i] != Ch('0')) return false;  // above the largest whole amount
  }
  return true;
}
}  // namespace

void CDatFieldCurrency::init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, Money defaultValue,
                             int maxChars, const QString& XMLTagName, bool AllowBlank, bool mandatory, bool derived,
                             bool use4decimals) {
  // Both flags are set before the base init because decimals(), used to format the default, reads
  // m_use4decimals.
  m_allowBlank = AllowBlank;
  m_use4decimals = use4decimals;
  CDatField::init(parentIn, keyIn, labelIn, Variant(dattext::formatAmount(defaultValue, decimals())), maxChars,
                  XMLTagName, mandatory, derived);
}

bool CDatFieldCurrency::isValidCurrency(Variant& valueIn, bool allowBlank, const QString& fieldLabel, QString& msg,
                                        int decimals) {
  Money m;
  bool good = false;
  bool tooLarge = false;
  switch (valueIn.type()) {
    case Variant::Type::Currency:
    case Variant::Type::Long:
      m = valueIn.toMoney(&good);
      // A whole number or currency value that does not convert is reported as too large, not as an
      // invalid number.
      tooLarge = !good;
      break;
    case Variant::Type::Double: {
      const double d = valueIn.toDouble();
      tooLarge = d > 922337203685477.0;
      if (!tooLarge) m = moneyFromDouble(d), good = true;
      break;
    }
    default: {
      QString t = valueIn.toString().trimmed();
      if (t.startsWith(QLatin1Char('$'))) t = t.mid(1);
      if (t.isEmpty()) {
        // A blank text, or a lone "$", becomes zero if blanks are allowed; otherwise good stays
        // false and it fails as not a valid number.
        valueIn = Variant(QString());
        if (allowBlank) {
          valueIn = Variant(dattext::formatAmount(Money{}, decimals));
          return true;
        }
        break;
      }
      valueIn = Variant(t);
      good = dattext::parseLocaleAmount(t, QLocale(), &m) || dattext::parseStoredAmount(t, &m);
      if (!good) {
        // A number outside the money type's range is still a number.
        bool isNumber = false;
        double d = t.toDouble(&isNumber);
        if (!isNumber) d = QLocale().toDouble(t, &isNumber);
        if (isNumber && d < 0) {
          msg = fieldLabel + QStringLiteral(" must be a positive number");
          return false;
        }
        // A number that neither parser took, yet is neither negative nor above the limit, leaves
        // both flags false and is reported as not valid.
        tooLarge = isNumber && d > 922337203685477.0;
      }
    }
  }
  if (!good && !tooLarge) {
    msg = fieldLabel + QStringLiteral(" is not a valid number");
    return false;
  }
  if (good && m.scaled < 0) {
    msg = fieldLabel + QStringLiteral(" must be a positive number");
    return false;
  }
  // m is still unset when tooLarge is true, which is why the sign test above asks for good first.
  if (tooLarge || m > kLargest) {
    msg = fieldLabel + QStringLiteral(" is too large");
    return false;
  }
  valueIn = Variant(dattext::formatAmount(m, decimals));
  return true;
}

void CDatFieldCurrency::kindCheck(Variant& value, bool& ok, QString& msg) {
  if (!isValidCurrency(value, m_allowBlank, label(), msg, decimals())) {
    ok = false;
    return;
  }
  raiseValidate(value, ok, msg);
}

Variant CDatFieldCurrency::fromStoredText(const QString& text) const {
  Money m;
  // Blank text is passed on as text, not as zero, so that the AllowBlank rule in isValidCurrency
  // still decides about it.
  if (!text.trimmed().isEmpty() && dattext::parseStoredAmount(text, &m)) return Variant(m);
  return Variant(text);
}

Variant CDatFieldCurrency::fromStoredBytes(const char* text, size_t length) const {
  Money m;
  // An empty Variant means that the bytes were not read as an amount. "1234.5" in a two-decimal
  // field is read but is not in the stored form, so it is returned as Money and formatted later.
  if (!dattext::readStoredAmount(text, length, &m)) return Variant();
  // An amount as this field writes it is its own stored text: kept, not formatted again.
  if (inStoredForm(text, length, decimals()))
    return Variant(QString::fromLatin1(text, static_cast<qsizetype>(length)));
  return Variant(m);
}

bool CDatFieldCurrency::checkStored(Variant& value) {
  // The money check of an amount in the stored form gives that same text.
  if (value.type() == Variant::Type::String) {
    const QString& t = value.stringRef();
    if (inStoredForm(t.utf16(), static_cast<size_t>(t.size()), decimals())) return checkKindValue(value);
  }
  return isValid(value);
}

Money CDatFieldCurrency::CurrencyValue() const {
  Money m;
  if (!dattext::parseStoredAmount(rawValue().toString(), &m)) return Money{};
  // Rounding here keeps the result at the field's precision even if the raw text has more
  // decimals.
  return dattext::roundMoney(m, decimals());
}

QString CDatFieldCurrency::ValueText() const {
  // Raw text that cannot be parsed counts as zero in CurrencyValue, so with AllowBlank it also
  // shows as empty.
  if (m_allowBlank && CurrencyValue().scaled == 0) return QString();
  return rawValue().toString();
}

QString CDatFieldCurrency::ValueClean() const {
  QString t = ValueText();
  if (t.isEmpty()) return QStringLiteral("0.00");
  t.remove(QLatin1Char('$'));
  t.remove(QLatin1Char(','));
  return t;
}

}  // namespace ky
