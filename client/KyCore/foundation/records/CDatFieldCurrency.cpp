#include "foundation/records/CDatFieldCurrency.h"

#include <QLocale>

#include "foundation/records/DatText.h"

namespace ky {

namespace {
const Money kLargest{922337203685477LL * Money::kScale};
}

void CDatFieldCurrency::init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, Money defaultValue,
                             int maxChars, const QString& XMLTagName, bool AllowBlank, bool mandatory, bool derived,
                             bool use4decimals) {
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
  if (!text.trimmed().isEmpty() && dattext::parseStoredAmount(text, &m)) return Variant(m);
  return Variant(text);
}

Variant CDatFieldCurrency::fromStoredBytes(const char* text, size_t length) const {
  Money m;
  if (dattext::readStoredAmount(text, length, &m)) return Variant(m);
  return Variant();
}

Money CDatFieldCurrency::CurrencyValue() const {
  Money m;
  if (!dattext::parseStoredAmount(rawValue().toString(), &m)) return Money{};
  return dattext::roundMoney(m, decimals());
}

QString CDatFieldCurrency::ValueText() const {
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
