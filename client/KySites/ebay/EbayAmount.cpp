#include "EbayAmount.h"

#include <QLocale>

#include "foundation/host/Utilities.h"

namespace ky {

namespace {

// The user's number format; one that refuses thousands separators (the C locale)
// is made to take them, since the shown form carries them.
QLocale userLocale() {
  QLocale l;
  l.setNumberOptions(l.numberOptions() & ~QLocale::RejectGroupSeparator);
  return l;
}

// The shown form of a checked amount back to its value.
bool valueOfShown(const QString& shown, const QLocale& locale, Money* out) {
  QString plain = shown;
  plain.remove(locale.groupSeparator());
  plain.replace(locale.decimalPoint(), QStringLiteral("."));
  return moneyFromString(plain, out);
}

}  // namespace

EbayAmount::Reading EbayAmount::read(const QString& typed) {
  Reading r;
  if (typed.trimmed().isEmpty()) return r;
  const QLocale locale = userLocale();
  Variant v(typed);
  QString msg;
  if (!isValidCurrency(v, false, QString(), msg, QStringLiteral("#,##0.00"), locale) ||
      !valueOfShown(v.toString(), locale, &r.value)) {
    r.kind = Kind::Invalid;
    return r;
  }
  r.kind = Kind::Number;
  r.shown = v.toString();
  r.stored = moneyToString(r.value);
  return r;
}

QString EbayAmount::shownFromStored(const QString& stored) {
  Money m;
  QString typedForm;
  if (moneyFromString(stored, &m)) {
    typedForm = moneyToString(m);
  } else {
    Variant older(stored);
    QString msg;
    if (!isValidCurrency(older, false, QString(), msg, QStringLiteral("#,##0.00"), fixedNumberLocale()) ||
        !valueOfShown(older.toString(), fixedNumberLocale(), &m))
      return stored;
    typedForm = moneyToString(m);
  }
  const QLocale locale = userLocale();
  typedForm.replace(QLatin1Char('.'), locale.decimalPoint());
  Variant v(typedForm);
  QString msg;
  if (!isValidCurrency(v, false, QString(), msg, QStringLiteral("#,##0.00"), locale)) return typedForm;
  return v.toString();
}

}  // namespace ky
