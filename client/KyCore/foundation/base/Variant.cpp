#include "foundation/base/Variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ky {

namespace {
// Whole values below 1e15 print without an exponent, and the limit keeps the cast in range. Others
// get 15 significant digits, so 0.1 + 0.2 prints as 0.3.
QString doubleToString(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
  return QString::number(v, 'g', 15);
}
}  // namespace

QString moneyToString(Money m) {
  const bool negative = m.scaled < 0;
  // Work on the unsigned magnitude so that the smallest amount does not overflow.
  quint64 mag = negative ? 0 - static_cast<quint64>(m.scaled) : static_cast<quint64>(m.scaled);
  QString s = QString::number(mag / Money::kScale);
  quint64 frac = mag % Money::kScale;
  if (frac != 0) {
    // The remainder must be padded before zeros are dropped: 10050 leaves 50, which becomes "0050"
    // and then "005", giving 1.005 instead of 1.5.
    QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
    while (f.endsWith(QLatin1Char('0'))) f.chop(1);
    s += QLatin1Char('.') + f;
  }
  return negative ? QLatin1Char('-') + s : s;
}

bool moneyFromString(const QString& text, Money* out) {
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) negative = t[i++] == QLatin1Char('-');
  quint64 whole = 0;
  int digits = 0;
  for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
    whole = whole * 10 + static_cast<quint64>(t[i].unicode() - '0');
    // Testing after each digit stops long input before the quint64 can wrap, and keeps whole *
    // 10000 + frac within its range.
    if (whole > 922337203685477ULL) return false;
  }
  quint64 frac = 0;
  int fracDigits = 0;
  int roundDigit = -1;
  bool stickyAfter = false;
  if (i < t.size() && t[i] == QLatin1Char('.')) {
    ++i;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
      const int d = t[i].unicode() - '0';
      if (fracDigits < 4) {
        frac = frac * 10 + static_cast<quint64>(d);
        ++fracDigits;
      } else if (roundDigit < 0) {
        roundDigit = d;
      } else if (d != 0) {
        stickyAfter = true;
      }
      ++digits;
    }
  }
  // digits counts both sides of the point, so ".5" and "5." are read, while "-", ".", "1,5" and an
  // empty text are refused with out untouched.
  if (i != t.size() || digits == 0) return false;
  while (fracDigits < 4) {
    frac *= 10;
    ++fracDigits;
  }
  quint64 scaled = whole * 10000 + frac;
  // A fifth decimal of 5 with only zeros after it is a tie and goes to the even neighbour: 1.00005
  // stays 10000, 1.00015 turns 10001 into 10002, but 1.000051 gives 10001.
  if (roundDigit > 5 || (roundDigit == 5 && (stickyAfter || (scaled & 1)))) ++scaled;
  if (scaled > static_cast<quint64>(std::numeric_limits<qint64>::max())) return false;
  if (out) out->scaled = negative ? -static_cast<qint64>(scaled) : static_cast<qint64>(scaled);
  return true;
}

Money moneyFromDouble(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e14) return Money{};
  // Round the decimal form that the double stands for (15 significant digits), so
  // that 0.00015 rounds as the decimal amount it was typed as, not as its binary neighbour.
  Money m;
  // The decimals shrink as the integer part grows, to keep 15 digits in total: 1234.5 gets 14 - 3
  // = 11. The + 1 keeps the logarithm defined for zero.
  if (moneyFromString(QString::number(value, 'f', std::max(0, 14 - static_cast<int>(std::log10(std::fabs(value) + 1)))), &m))
    return m;
  return Money{static_cast<qint64>(std::nearbyint(value * Money::kScale))};
}

double moneyToDouble(Money m) { return static_cast<double>(m.scaled) / Money::kScale; }

const ObjectRef& Variant::noObject() {
  static const ObjectRef none;
  return none;
}

const QString& Variant::noString() {
  static const QString none;
  return none;
}

qint64 Variant::whole() const {
  switch (type()) {
    case Type::Long:
      return std::get<Whole<Type::Long>>(m_v).v;
    case Type::Bool:
      return std::get<Whole<Type::Bool>>(m_v).v;
    case Type::Currency:
      return std::get<Whole<Type::Currency>>(m_v).v;
    default:
      return 0;
  }
}

double Variant::real() const {
  if (const auto* d = std::get_if<Real<Type::Double>>(&m_v)) return d->v;
  if (const auto* d = std::get_if<Real<Type::Date>>(&m_v)) return d->v;
  return 0.0;
}

QString Variant::toString() const {
  switch (type()) {
    case Type::Empty:
    case Type::Null:
    case Type::Object:
      return QString();
    case Type::String:
      return stringRef();
    case Type::Long:
      return QString::number(whole());
    case Type::Double:
      return doubleToString(real());
    case Type::Bool:
      return whole() ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Currency:
      return moneyToString(Money{whole()});
    case Type::Date:
      return doubleToString(real());
  }
  return QString();
}

double Variant::toDouble(bool* ok) const {
  bool good = true;
  double v = 0.0;
  switch (type()) {
    case Type::Empty:
      break;
    case Type::Null:
    case Type::Object:
      good = false;
      break;
    case Type::String:
      v = stringRef().trimmed().toDouble(&good);  // QString::toDouble always reads the C form
      if (!good) v = 0.0;
      break;
    case Type::Long:
    case Type::Bool:
      // True counts as -1 in numbers although it is stored as 1; toLong() and toMoney() agree.
      v = type() == Type::Bool ? (whole() ? -1.0 : 0.0) : static_cast<double>(whole());
      break;
    case Type::Double:
    case Type::Date:
      v = real();
      break;
    case Type::Currency:
      v = moneyToDouble(Money{whole()});
      break;
  }
  if (ok) *ok = good;
  return v;
}

qint64 Variant::toLong(bool* ok) const {
  bool good = true;
  qint64 v = 0;
  switch (type()) {
    case Type::Long:
      v = whole();
      break;
    case Type::Bool:
      v = whole() ? -1 : 0;
      break;
    case Type::String: {
      const QString t = stringRef().trimmed();
      // Whole numbers are parsed directly because a double can lose digits above 2^53, as in
      // 9007199254740993. Text that fails here, such as "2.5", is rounded by way of a double.
      v = t.toLongLong(&good);
      if (!good) {
        double d = t.toDouble(&good);
        if (good && std::isfinite(d) && std::fabs(d) < 9.2e18) v = static_cast<qint64>(std::nearbyint(d));
        else good = false, v = 0;
      }
      break;
    }
    case Type::Currency: {
      // Whole units, rounding half to even.
      const qint64 q = whole() / Money::kScale, r = whole() % Money::kScale;
      v = q;
      // The remainder carries the sign of the amount, so at most one of these two lines acts. 2.5
      // has q 2 and stays 2, 3.5 goes to 4, and -3.5 has q -3 and goes to -4.
      if (r > 5000 || (r == 5000 && (q & 1))) ++v;
      if (r < -5000 || (r == -5000 && (q & 1))) --v;
      break;
    }
    default: {
      double d = toDouble(&good);
      // The bound lies just under 2^63, so the cast cannot overflow; NaN, infinities and larger
      // values give 0 with ok false.
      if (good && std::isfinite(d) && std::fabs(d) < 9.2e18) v = static_cast<qint64>(std::nearbyint(d));
      else if (good) good = false;
    }
  }
  if (ok) *ok = good;
  return v;
}

bool Variant::toBool(bool* ok) const {
  bool good = true;
  bool v = false;
  switch (type()) {
    case Type::Bool:
    case Type::Long:
    case Type::Currency:
      v = whole() != 0;
      break;
    case Type::Double:
    case Type::Date:
      v = real() != 0.0;
      break;
    case Type::String: {
      const QString t = stringRef().trimmed();
      if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) v = true;
      else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) v = false;
      else {
        // Other text counts as a number: "-1" is true, "0.0" is false, and "yes" is false with ok
        // false.
        double d = t.toDouble(&good);
        v = good && d != 0.0;
      }
      break;
    }
    case Type::Empty:
      break;
    default:
      good = false;
  }
  if (ok) *ok = good;
  return v;
}

Money Variant::toMoney(bool* ok) const {
  bool good = true;
  Money m;
  switch (type()) {
    case Type::Currency:
      m.scaled = whole();
      break;
    case Type::Long:
      // Scaling multiplies by 10000, so whole numbers beyond 922337203685477 either way are
      // refused before they could overflow.
      if (whole() > std::numeric_limits<qint64>::max() / Money::kScale ||
          whole() < std::numeric_limits<qint64>::min() / Money::kScale)
        good = false;
      else
        m.scaled = whole() * Money::kScale;
      break;
    case Type::Bool:
      m.scaled = whole() ? -Money::kScale : 0;
      break;
    case Type::String:
      good = moneyFromString(stringRef(), &m);
      if (!good) m = Money{};
      break;
    case Type::Double:
    case Type::Date:
      // moneyFromDouble() gives a plain zero for such values, so the range is tested here too to
      // report the failure.
      if (!std::isfinite(real()) || std::fabs(real()) >= 9.2e14) good = false;
      else m = moneyFromDouble(real());
      break;
    case Type::Empty:
      break;
    default:
      good = false;
  }
  if (ok) *ok = good;
  return m;
}

// Text must hold a day number such as "25569.5"; a written-out date fails and gives day 0. An
// Empty value also gives day 0, but with ok true.
DateValue Variant::toDate(bool* ok) const {
  bool good = true;
  const double d = toDouble(&good);
  if (ok) *ok = good;
  return DateValue{good ? d : 0.0};
}

// Kinds are compared first, so Long 1 and Double 1.0 differ, as do Empty and Null.
bool Variant::operator==(const Variant& o) const {
  if (type() != o.type()) return false;
  if (isObject()) return toObject() == o.toObject();
  return m_v == o.m_v;
}

}  // namespace ky
