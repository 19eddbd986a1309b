/*
 * Converts prices, numbers and picture names between the form in other programs' files and the
 * form in a batch list. Prices are whole ten-thousandths throughout, so no floating point enters:
 * both format functions go through fromMagnitude, and parsePrice yields the same unit.
 */
#include "listings/CustomBatchFormat.h"

#include <algorithm>

namespace ky::custombatch {
namespace {

QString grouped(quint64 units) {
  QString digits = QString::number(units);
  QString out;
  out.reserve(digits.size() + digits.size() / 3);
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one at i = 1 and
    // i = 4, giving "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
    out += digits[i];
  }
  return out;
}

// Example: 12345678 gives 123456 cents with 78 left over, rounded up to 123457, hence "1,234.57".
QString fromMagnitude(quint64 magnitude, bool negative) {
  // Round to hundredths without overflowing the 64 bits.
  const quint64 cents = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
  const quint64 units = cents / 100;
  const quint64 rest = cents % 100;
  QString text = grouped(units) + QLatin1Char('.') + QString::number(rest).rightJustified(2, QLatin1Char('0'));
  // An amount that rounds to zero loses its sign: -49 becomes "0.00", not "-0.00".
  if (negative && cents != 0) text.prepend(QLatin1Char('-'));
  return text;
}

}  // namespace

QString formatUnsignedPrice(quint64 tenThousandths) { return fromMagnitude(tenThousandths, false); }

QString formatPrice(qint64 tenThousandths) {
  const bool negative = tenThousandths < 0;
  // Negated as unsigned, because the lowest qint64 has no positive counterpart and negating it as
  // signed would overflow.
  const quint64 magnitude = negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
  return fromMagnitude(magnitude, negative);
}

// On false the output is left untouched. A sign or a dot alone is refused, while "-.5" gives
// -5000.
bool parsePrice(const QString& text, qint64* tenThousandths) {
  QString t = text.trimmed();
  t.remove(QLatin1Char(','));
  if (t.isEmpty()) {
    *tenThousandths = 0;
    return true;
  }
  bool negative = false;
  if (t.startsWith(QLatin1Char('-'))) {
    negative = true;
    t = t.mid(1);
  }
  const qsizetype dot = t.indexOf(QLatin1Char('.'));
  const QString whole = dot < 0 ? t : t.left(dot);
  QString frac = dot < 0 ? QString() : t.mid(dot + 1);
  if (whole.isEmpty() && frac.isEmpty()) return false;
  for (QChar c : whole + frac)
    if (c < u'0' || c > u'9') return false;
  // Fourteen digits times 10000 stay below 10^18, which fits a qint64.
  if (whole.size() > 14) return false;  // far beyond any price, and no overflow below
  // Four decimals are kept; the fifth rounds.
  const bool roundUp = frac.size() > 4 && frac[4] >= u'5';
  // "1.5" is padded to "5000". For "0.99995" the fifth decimal adds 1 to 9999, which carries into
  // the whole part as 10000.
  frac = frac.left(4).leftJustified(4, QLatin1Char('0'));
  qint64 value = (whole.isEmpty() ? 0 : whole.toLongLong()) * 10000 + frac.toLongLong() + (roundUp ? 1 : 0);
  *tenThousandths = negative ? -value : value;
  return true;
}

QString formatNumber(qint32 value) {
  return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

QString shortPictureName(const QString& pathOrAddress) {
  // With neither separator both searches give -1, so the name starts at 0 and the whole text is
  // used.
  const qsizetype cut =
      std::max(pathOrAddress.lastIndexOf(QLatin1Char('/')), pathOrAddress.lastIndexOf(QLatin1Char('\\')));
  const QString last = pathOrAddress.mid(cut + 1);
  QString name;
  name.reserve(last.size());
  for (QChar c : last) {
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'_')
      name += c;
  }
  constexpr qsizetype kLongest = 32;
  if (name.size() <= kLongest) return name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return name.left(kLongest);
  const QString ext = name.mid(dot + 1);
  // One place is for the dot: with "jpg" 28 characters are kept, and 28 + 1 + 3 make 32. An
  // extension of 31 or more leaves no room, so the name is cut plainly.
  const qsizetype keep = kLongest - 1 - ext.size();
  if (keep <= 0) return name.left(kLongest);
  return name.left(keep) + QLatin1Char('.') + ext;
}

bool startsWithNoCase(const QString& text, const char* prefix) {
  return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

}  // namespace ky::custombatch
