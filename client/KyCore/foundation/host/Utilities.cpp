/*
 * Converts dates, time zones, amounts, small text formats and version numbers for the rest of the
 * program. Dates are day counts from 30 December 1899; the zone functions turn them into
 * wall-clock seconds, collect that year's clock changes with yearRule and let daylightAt choose
 * the season. Amounts go through checkAmount, which reads them in a given locale and rewrites them
 * through formatAmount and a parsed mask. The server date and the version checks also depend on
 * appConfig or appHost, so those must be usable by then.
 */
#include "foundation/host/Utilities.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppConfig.h"
#include "foundation/host/IAppHost.h"

namespace ky {

namespace {

constexpr double kEpochDay = 25569.0;  // 1 January 1970
constexpr qint64 kSecondsPerDay = 86400;
// Day 0 of a DateValue. 1 January 1970 is 25569 days later, which is kEpochDay, so the two
// constants must stay in step.
const QDate kDateZero(1899, 12, 30);

QDateTime utcAt(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()); }

// A wall clock as seconds since 1 January 1970 00:00 of that clock.
std::optional<qint64> wallSeconds(DateValue d) {
  QDate date;
  QTime time;
  if (!splitDate(d, &date, &time)) return std::nullopt;
  // The reading is labelled as UTC only so that the arithmetic on it meets no gaps or repeated
  // hours; dateOfWall undoes this the same way.
  return QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
}

DateValue dateOfWall(qint64 wall) {
  const QDateTime dt = utcAt(wall);
  return makeDate(dt.date(), dt.time());
}

int yearOfWall(qint64 wall) { return utcAt(wall).date().year(); }

QTimeZone systemZone() {
  QTimeZone tz = QTimeZone::systemTimeZone();
  return tz.isValid() ? tz : QTimeZone::utc();
}

// The zone's offset (seconds east of universal time) that applies to a wall-clock reading.
int offsetAtWall(const QTimeZone& tz, qint64 wall) {
  // The first guess reads the wall clock as if it were UTC, the second uses the instant found with
  // that guess. In New York on 10 March 2024 at 04:00 the guess is -5 h, which gives 09:00 UTC,
  // and there the offset is -4 h.
  const int first = tz.offsetFromUtc(utcAt(wall));
  return tz.offsetFromUtc(utcAt(wall - first));
}

// One year of a zone in the shape of the system's time-zone information: when
// daylight saving starts and ends (as the clock reads just before each change) and
// the offsets of both seasons.
struct YearRule {
  bool hasStart = false;
  bool hasEnd = false;
  qint64 startWall = 0;  // daylight saving starts
  qint64 endWall = 0;    // standard time starts
  int standardOffset = 0;
  int daylightOffset = 0;
  bool complete() const { return hasStart && hasEnd; }
};

// Finds the first change into and the first change out of daylight saving whose wall-clock time
// falls in the given year. A zone without such changes gives a rule that is not complete, and
// callers then fall back to plain offsets.
YearRule yearRule(const QTimeZone& tz, int year) {
  YearRule rule;
  // Two spare days on each side, because the local year begins and ends at other instants than the
  // UTC year; changes that land outside the year are dropped in the loop.
  const QDateTime from = QDateTime(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc()).addDays(-2);
  const QDateTime to = QDateTime(QDate(year + 1, 1, 1), QTime(0, 0), QTimeZone::utc()).addDays(2);
  for (const QTimeZone::OffsetData& t : tz.transitions(from, to)) {
    const QTimeZone::OffsetData before = tz.offsetData(t.atUtc.addSecs(-1));
    // Uses the offset from before the change: New York's change at 07:00 UTC on 10 March 2024 is
    // stored as 02:00, not 03:00.
    const qint64 wall = t.atUtc.toSecsSinceEpoch() + before.offsetFromUtc;
    if (yearOfWall(wall) != year) continue;
    const bool dstAfter = t.daylightTimeOffset > 0;
    const bool dstBefore = before.daylightTimeOffset > 0;
    if (dstAfter && !dstBefore && !rule.hasStart) {
      rule.hasStart = true;
      rule.startWall = wall;
      rule.standardOffset = before.offsetFromUtc;
      rule.daylightOffset = t.offsetFromUtc;
    } else if (!dstAfter && dstBefore && !rule.hasEnd) {
      rule.hasEnd = true;
      rule.endWall = wall;
      // Offsets from a start take precedence. In a southern zone the end comes first in the year
      // and fills them in, and the later start then overwrites them.
      if (!rule.hasStart) {
        rule.standardOffset = t.offsetFromUtc;
        rule.daylightOffset = before.offsetFromUtc;
      }
    }
  }
  return rule;
}

bool daylightAt(const QTimeZone& tz, const YearRule& rule, qint64 wall) {
  if (rule.complete()) {
    // The end is exclusive and is a daylight-time reading, so with an end at 02:00 the repeated
    // 01:30 counts as daylight time. The skipped 02:30 in spring does too.
    if (rule.startWall < rule.endWall) return wall >= rule.startWall && wall < rule.endWall;
    return wall < rule.endWall || wall >= rule.startWall;  // southern zones
  }
  return tz.isDaylightTime(utcAt(wall - offsetAtWall(tz, wall)));
}

// Whole number as the user or a file writes it: optional sign, digits, optional
// fraction or exponent, in the fixed form; rounded half to even.
std::optional<qint64> readWholeNumber(const QString& text) {
  static const QRegularExpression numeric(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  const QString t = text.trimmed();
  if (!numeric.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  // 2^53 is the limit up to which a double holds every whole number exactly; larger values are
  // refused rather than silently altered.
  if (!ok || !std::isfinite(v) || std::fabs(v) > 9007199254740992.0) return std::nullopt;
  // Ties go to the even neighbour under the default rounding mode: "2.5" gives 2 and "3.5" gives
  // 4.
  return static_cast<qint64>(std::nearbyint(v));
}

// ---- money and number checks ----

struct Mask {
  bool grouping = false;
  int decimals = 0;
  int minIntDigits = 1;
};

// Reads just the parts of a number mask that formatAmount needs: "#,##0.00" gives grouping, two
// decimals and at least one integer digit. Both 0 and # after the point count as a fixed decimal
// place.
Mask parseMask(const QString& format) {
  Mask m;
  const qsizetype dot = format.indexOf(QLatin1Char('.'));
  const QString intPart = dot < 0 ? format : format.left(dot);
  m.grouping = intPart.contains(QLatin1Char(','));
  m.minIntDigits = static_cast<int>(intPart.count(QLatin1Char('0')));
  if (dot >= 0) {
    for (qsizetype i = dot + 1; i < format.size(); ++i)
      if (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')) ++m.decimals;
  }
  return m;
}

// A non-negative decimal text "123.4500" rounded half to even to `decimals` places
// (at most 4; further places are zeros) and written with the mask in `locale`.
QString formatAmount(const QString& plain, const Mask& mask, const QLocale& locale) {
  const qsizetype dot = plain.indexOf(QLatin1Char('.'));
  const QString whole = dot < 0 ? plain : plain.left(dot);
  const QString frac = dot < 0 ? QString() : plain.mid(dot + 1);
  const int places = std::min(mask.decimals, 4);
  // The amount is held as a whole number of its smallest kept place, so "12.34" with two places is
  // 1234. checkAmount's upper limit times 10^4 is about 9.2e18, which still fits into 64 bits.
  quint64 scaled = 0;
  for (QChar c : whole) scaled = scaled * 10 + static_cast<quint64>(c.unicode() - '0');
  for (int i = 0; i < places; ++i)
    scaled = scaled * 10 + (i < frac.size() ? static_cast<quint64>(frac[i].unicode() - '0') : 0);
  // Half to even on the places cut off.
  if (frac.size() > places) {
    const int first = frac[places].unicode() - '0';
    // sticky tells an exact half from more than a half. With two places "2.345" stays 2.34 since
    // 234 is even, "2.355" becomes 2.36, and "2.3451" becomes 2.35.
    bool sticky = false;
    for (qsizetype i = places + 1; i < frac.size(); ++i) sticky = sticky || frac[i] != QLatin1Char('0');
    if (first > 5 || (first == 5 && (sticky || (scaled & 1)))) ++scaled;
  }
  quint64 divisor = 1;
  for (int i = 0; i < places; ++i) divisor *= 10;
  QString intText = QString::number(scaled / divisor);
  if (intText == QLatin1String("0") && mask.minIntDigits == 0) intText.clear();
  while (intText.size() < mask.minIntDigits) intText.prepend(QLatin1Char('0'));
  if (mask.grouping) {
    const QString sep = locale.groupSeparator();
    // Works from the right, so an insertion does not shift the positions still to come: 1234567
    // gets separators at 4 and then 1. Stopping at 0 avoids a leading separator.
    for (qsizetype i = intText.size() - 3; i > 0; i -= 3) intText.insert(i, sep);
  }
  if (mask.decimals == 0) return intText;
  // Padding on the left keeps inner zeros: 1.05 is scaled to 105, the remainder is 5, and the text
  // must be "05".
  QString fracText = QString::number(scaled % divisor).rightJustified(places, QLatin1Char('0'));
  if (places == 0) fracText.clear();
  while (fracText.size() < mask.decimals) fracText.append(QLatin1Char('0'));
  return intText + locale.decimalPoint() + fracText;
}

// The typed value as text in `locale`.
QString valueText(const Variant& v, const QLocale& locale) {
  switch (v.type()) {
    case Variant::Type::Long:
      return locale.toString(v.toLong());
    case Variant::Type::Double:
      // 15 significant digits hide binary noise such as 0.1 + 0.2, which would otherwise reach the
      // rounding of the typed digits.
      return locale.toString(v.toDouble(), 'g', 15);
    case Variant::Type::Currency: {
      QString s = moneyToString(v.toMoney());
      s.replace(QLatin1Char('.'), locale.decimalPoint());
      return s;
    }
    default:
      return v.toString();
  }
}

// Checks an amount and rewrites valueIn as formatted text. On failure msg holds the reason and
// valueIn keeps the trimmed text without its leading $; on success msg is left alone.
bool checkAmount(Variant& valueIn, bool AllowBlank, const QString& fieldLabel, QString& msg, const Mask& mask,
                 const QString& blankValue, const QLocale& locale) {
  QString t = valueText(valueIn, locale).trimmed();
  if (t.startsWith(QLatin1Char('$'))) t.remove(0, 1);
  if (t.isEmpty()) {
    valueIn = QString();
    if (AllowBlank) {
      // An allowed blank returns the caller's ready-made text and does not pass through the mask.
      valueIn = blankValue;
      return true;
    }
  } else {
    valueIn = t;
  }

  // ok stays false for a blank that is not allowed, so it ends in the "not a valid number" message
  // below.
  bool ok = false;
  const double v = t.isEmpty() ? 0.0 : locale.toDouble(t, &ok);
  if (!ok || !std::isfinite(v)) {
    msg = fieldLabel + QStringLiteral(" is not a valid number");
    return false;
  }
  if (v < 0) {
    msg = fieldLabel + QStringLiteral(" must be a positive number");
    return false;
  }
  if (v > 922337203685477.0) {
    msg = fieldLabel + QStringLiteral(" is too large");
    return false;
  }

  // Round the digits as typed, not their binary neighbour.
  QString plain = t;
  // Group separators must go before the decimal point is replaced. With German settings "1.234,5"
  // becomes "1234,5" and then "1234.5"; the other order would remove both points and give 12345.
  plain.remove(locale.groupSeparator());
  plain.replace(locale.decimalPoint(), QStringLiteral("."));
  if (plain.startsWith(QLatin1Char('+'))) plain.remove(0, 1);
  if (plain.startsWith(QLatin1Char('-'))) plain.remove(0, 1);  // "-0" and the like
  static const QRegularExpression decimal(QStringLiteral("^\\d*\\.?\\d*$"));
  // Exponent forms such as "1e3" parse as numbers but have no plain digits to round, so they are
  // written out from the double, here as "1000.000000".
  if (!decimal.match(plain).hasMatch()) plain = QString::number(v, 'f', 6);
  if (plain.startsWith(QLatin1Char('.'))) plain.prepend(QLatin1Char('0'));
  valueIn = formatAmount(plain, mask, locale);
  return true;
}

QLocale englishUs() { return QLocale(QLocale::English, QLocale::UnitedStates); }

}  // namespace

// ---- Date values ----

DateValue makeDate(const QDate& date, const QTime& time) {
  const double day = static_cast<double>(kDateZero.daysTo(date));
  const double frac = static_cast<double>(time.isValid() ? time.msecsSinceStartOfDay() : 0) / 86400000.0;
  // Before day 0 the time is taken away from the day, so the fraction is a time of day by its size
  // alone: 29 December 1899 at 18:00 is -1.75. splitDate relies on this.
  return DateValue{day >= 0 ? day + frac : day - frac};
}

bool splitDate(DateValue d, QDate* date, QTime* time) {
  // Refuses NaN, infinity and far-off days before the conversion to an integer, which would be
  // undefined for values out of range.
  if (!std::isfinite(d.days) || std::fabs(d.days) > 3.0e6) return false;
  double whole = std::trunc(d.days);
  qint64 secs = std::llround(std::fabs(d.days - whole) * kSecondsPerDay);
  QDate day = kDateZero.addDays(static_cast<qint64>(whole));
  // Rounding to whole seconds can reach 24:00:00, which QTime cannot hold, so it becomes midnight
  // of the next day.
  if (secs >= kSecondsPerDay) {
    secs = 0;
    day = day.addDays(1);
  }
  if (!day.isValid()) return false;
  if (date) *date = day;
  if (time) *time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(secs * 1000));
  return true;
}

DateValue Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return makeDate(now.date(), now.time());
}

// ---- Time zones ----

int TimeZoneBias(DateValue date, int* otherBias) {
  const std::optional<qint64> wall = wallSeconds(date);
  if (!wall) {
    if (otherBias) *otherBias = 0;
    return 0;
  }
  const QTimeZone tz = systemZone();
  const YearRule rule = yearRule(tz, yearOfWall(*wall));
  int current = 0;
  int other = 0;
  if (rule.complete()) {
    const bool dst = daylightAt(tz, rule, *wall);
    current = dst ? rule.daylightOffset : rule.standardOffset;
    other = dst ? rule.standardOffset : rule.daylightOffset;
  } else {
    current = other = offsetAtWall(tz, *wall);
  }
  if (otherBias) *otherBias = -other / 60;
  return -current / 60;
}

bool IsDaylightSaving(DateValue date) {
  const std::optional<qint64> wall = wallSeconds(date);
  if (!wall) return false;
  const QTimeZone tz = systemZone();
  return daylightAt(tz, yearRule(tz, yearOfWall(*wall)), *wall);
}

// A year without such a change gives 1 January 1970 as the marker for "none"; StartOfStandardTime
// does the same.
DateValue StartOfDaylightSavings(qint16 intYear) {
  const YearRule rule = yearRule(systemZone(), intYear);
  return rule.hasStart ? dateOfWall(rule.startWall) : DateValue{kEpochDay};
}

DateValue StartOfStandardTime(qint16 intYear) {
  const YearRule rule = yearRule(systemZone(), intYear);
  return rule.hasEnd ? dateOfWall(rule.endWall) : DateValue{kEpochDay};
}

// The fixed rule from the first Sunday of April up to the last Sunday of October, decided by whole
// days without the hour of the change. ServerDateAt uses it when the zone database has no entry.
bool IsUSDaylightSaving(DateValue date) {
  QDate day;
  if (!splitDate(date, &day, nullptr)) return false;
  const int weekday = day.dayOfWeek() % 7 + 1;  // 1 = Sunday .. 7 = Saturday
  switch (day.month()) {
    case 4:
      // False only before the first Sunday: Saturday 6 April 2024 has weekday 7 and 6 < 7, while
      // Sunday the 7th already counts.
      return !(day.day() < 7 && day.day() < weekday);
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return true;
    case 10:
      // From the 25th on, day - weekday >= 24 means that the last Sunday has come: Sunday 27
      // October 2024 gives 26 and is out, Saturday the 26th gives 19 and is still in.
      return !(day.day() > 24 && day.day() >= weekday + 24);
    default:
      return false;
  }
}

qint32 unixTime(DateValue d, bool* ok) {
  // The date is local time, so the bias brings it to UTC. Day 25570 with a bias of 300 gives 86400
  // + 18000 = 104400.
  const double secs = (d.days - kEpochDay) * static_cast<double>(kSecondsPerDay) + TimeZoneBias(d) * 60.0;
  const double r = std::nearbyint(secs);
  const bool fits =
      std::isfinite(r) && r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max();
  // A result of 0 is also the valid time of the epoch, so callers need *ok to recognise a value
  // that does not fit into 32 bits.
  if (ok) *ok = fits;
  return fits ? static_cast<qint32>(r) : 0;
}

DateValue ServerDateAt(qint64 unixSeconds, bool* ok) {
  const QTimeZone server(kServerTimeZone);
  int offset = 0;
  if (server.isValid()) {
    offset = server.offsetFromUtc(utcAt(unixSeconds));
  } else {
    // Without the time-zone database, the service's clock by the old fixed US rule.
    static bool warned = false;
    if (!warned) {
      warned = true;
      kyErr(QStringLiteral("Time zone %1 is missing from the system's time-zone database")
                .arg(QLatin1String(kServerTimeZone)));
    }
    offset = -8 * 3600;
    // The rule is asked with the standard-time reading, since the daylight offset is not known
    // until it answers.
    if (IsUSDaylightSaving(dateOfWall(unixSeconds + offset))) offset += 3600;
  }
  bool diffOk = true;
  const qint64 diff = appConfig().TimeDiff(&diffOk);
  // *ok false means only that the configured time difference could not be read; the date returned
  // is still usable, without that correction.
  if (ok) *ok = diffOk;
  const qint64 t = unixSeconds + offset + (diffOk ? diff : 0);
  return DateValue{static_cast<double>(t) / kSecondsPerDay + kEpochDay};
}

DateValue NowAtServer(bool* ok) { return ServerDateAt(QDateTime::currentSecsSinceEpoch(), ok); }

QString VbToServerDate(DateValue d) {
  QDate date;
  QTime time;
  if (!splitDate(d, &date, &time)) return QString();
  // Seconds are cut off, not rounded: 10:15:59 is written as 10:15:00. A date that splitDate
  // refuses gives an empty text.
  return date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("HH:mm")) + QStringLiteral(":00");
}

// Reads year-first dates, US month-first dates or a bare time. A fraction of a second and a
// closing Z are accepted but ignored, so no zone conversion takes place. Failure gives a default
// DateValue, which is why callers should look at *ok.
DateValue ServerToVbDate(const QString& d, bool* ok) {
  static const QRegularExpression isoForm(
      QStringLiteral(
          "^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?\\s*(AM|PM)?Z?)?$"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression usForm(
      QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*(AM|PM)?)?$"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression timeForm(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*(AM|PM)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
  const QString t = d.trimmed();
  if (ok) *ok = false;

  auto timeOf = [](const QString& h, const QString& m, const QString& s, const QString& ampm, QTime* out) {
    int hour = h.isEmpty() ? 0 : h.toInt();
    if (!ampm.isEmpty()) {
      if (hour < 1 || hour > 12) return false;
      // Turns 12 into 0 before PM adds 12, so 12 AM becomes hour 0 and 12 PM hour 12.
      hour %= 12;
      if (ampm.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0) hour += 12;
    }
    *out = QTime(hour, m.isEmpty() ? 0 : m.toInt(), s.isEmpty() ? 0 : s.toInt());
    return out->isValid();
  };

  QDate date;
  QTime time(0, 0);
  QRegularExpressionMatch m;
  if ((m = isoForm.match(t)).hasMatch()) {
    date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!timeOf(m.captured(4), m.captured(5), m.captured(6), m.captured(7), &time)) return DateValue{};
  } else if ((m = usForm.match(t)).hasMatch()) {
    date = QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!timeOf(m.captured(4), m.captured(5), m.captured(6), m.captured(7), &time)) return DateValue{};
  } else if ((m = timeForm.match(t)).hasMatch()) {
    if (!timeOf(m.captured(1), m.captured(2), m.captured(3), m.captured(4), &time)) return DateValue{};
    // A bare time belongs to day 0, so "06:00" gives 0.25.
    date = kDateZero;
  }
  if (!date.isValid()) return DateValue{};
  if (ok) *ok = true;
  return makeDate(date, time);
}

QString getTimeZoneName() {
  const QTimeZone tz = systemZone();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const qint64 wall = now.toSecsSinceEpoch() + tz.offsetFromUtc(now);
  const YearRule rule = yearRule(tz, yearOfWall(wall));
  // Zones that do not change their clocks both ways within this year also end here, although they
  // are valid zones.
  if (!rule.complete()) return QStringLiteral("Unknown Time Zone");
  const bool dst = daylightAt(tz, rule, wall);
  return tz.displayName(dst ? QTimeZone::DaylightTime : QTimeZone::StandardTime, QTimeZone::LongName, englishUs());
}

// ---- Numbers and money ----

const QLocale& fixedNumberLocale() {
  static const QLocale fixed = englishUs();
  return fixed;
}

bool isValidCurrency(Variant& valueIn, bool AllowBlank, const QString& fieldLabel, QString& msg, const QString& format,
                     const QLocale& locale) {
  return checkAmount(valueIn, AllowBlank, fieldLabel, msg, parseMask(format),
                     QStringLiteral("0") + locale.decimalPoint() + QStringLiteral("00"), locale);
}

bool isValidNumber(Variant& valueIn, bool AllowBlank, const QString& fieldLabel, QString& msg, const QLocale& locale) {
  // The mask has no decimals, so fractions are rounded half to even: in US form "1234.5" becomes
  // "1,234" and "1235.5" becomes "1,236".
  return checkAmount(valueIn, AllowBlank, fieldLabel, msg, parseMask(QStringLiteral("#,##0")), QStringLiteral("0"),
                     locale);
}

QString ThousandSeparator() { return GetLocaleText(15); }
QString DecimalSeparator() { return GetLocaleText(14); }

QString GetLocaleText(int item) {
  // A default-constructed QLocale follows the application's default locale, so these answers can
  // differ from fixedNumberLocale. An item not listed below gives an empty text.
  const QLocale locale;  // the user's
  switch (item) {
    case 14:
    case 22:
      return locale.decimalPoint();
    case 15:
    case 23:
      return locale.groupSeparator();
    case 20:
      return locale.currencySymbol();
    case 80:
      return locale.positiveSign();
    case 81:
      return locale.negativeSign();
    case 89:
      return QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    case 90:
      return QLocale::territoryToCode(locale.territory());
    default:
      return QString();
  }
}

QString ValueClean(const QString& val) { return ValueClean(val, ThousandSeparator()); }

QString ValueClean(const QString& val, const QString& thousandSeparator) {
  if (val.isEmpty()) return val;
  QString s = val;
  s.remove(QLatin1Char('$'));
  // Must come before the comma is replaced. With "," as separator "$1,234.50" gives "1234.50";
  // with "." the text "1.234,50" first becomes "1234,50" and then "1234.50".
  if (!thousandSeparator.isEmpty()) s.remove(thousandSeparator);
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  return s;
}

QString ValueDecimal(const QString& val) { return ValueDecimal(val, DecimalSeparator()); }

QString ValueDecimal(const QString& val, const QString& decimalSeparator) {
  QString s = val;
  s.replace(QStringLiteral("."), decimalSeparator);
  return s;
}

// ---- Texts ----

QString& NormalizeLineEnds(QString& text) {
  // Existing pairs are reduced to a bare LF first, or the second step would turn them into CR CR
  // LF. A lone CR is left as it is.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return text;
}

// A key that is a number as a whole gives that number, rounded if need be; otherwise its closing
// digits count, so "item7" gives 7. No digits at the end or a value beyond 32 bits gives -1, which
// the key "-1" gives too.
qint32 KeyNumber(const QString& key) {
  if (key.isEmpty()) return -1;
  if (const std::optional<qint64> whole = readWholeNumber(key)) {
    if (*whole < std::numeric_limits<qint32>::min() || *whole > std::numeric_limits<qint32>::max()) return -1;
    return static_cast<qint32>(*whole);
  }
  qsizetype start = key.size();
  while (start > 0 && key[start - 1].unicode() >= '0' && key[start - 1].unicode() <= '9') --start;
  if (start == key.size()) return -1;
  qint64 n = 0;
  for (qsizetype i = start; i < key.size(); ++i) {
    n = n * 10 + (key[i].unicode() - '0');
    // Checked after each digit, so a long run of digits stops here before n itself could overflow.
    if (n > std::numeric_limits<qint32>::max()) return -1;
  }
  return static_cast<qint32>(n);
}

// Splits at the first separator only, so the value may contain further ones. Without a separator
// key and value stay untouched.
bool SplitKeyValue(const QString& text, QString& key, QString& value) {
  static const QString sep = QStringLiteral("\\;");
  const qsizetype at = text.indexOf(sep);
  if (at < 0) return false;
  key = text.left(at);
  value = text.mid(at + sep.size());
  return true;
}

// Uses up the caller's text while reading: each entry is cut off together with its joint, and the
// last one remains in it. Entries without a key separator are skipped silently, while a repeated
// key ends the parse with nullopt and leaves the unread rest in text.
std::optional<Dictionary> ParseKeyValueList(QString& text) {
  static const QString joint = QStringLiteral("@@");
  Dictionary dict;
  auto addEntry = [&dict](const QString& entry) {
    QString key;
    QString value;
    if (!SplitKeyValue(entry, key, value)) return true;
    if (dict.Add(key, value)) return true;
    kyErr(QStringLiteral("ParseKeyValueList: the key '") + key + QStringLiteral("' occurs twice"));
    return false;
  };
  qsizetype at;
  while ((at = text.indexOf(joint)) >= 0) {
    const QString entry = text.left(at);
    text = text.mid(at + joint.size());
    if (!addEntry(entry)) return std::nullopt;
  }
  if (!text.isEmpty() && !addEntry(text)) return std::nullopt;
  return dict;
}

bool DictEquals(const Dictionary* a, const Dictionary* b) {
  if (!a || !b) return !a && !b;
  // With equal counts and unique keys, finding each key of a in b is enough; no pass in the other
  // direction is needed.
  if (a->Count() != b->Count()) return false;
  for (const auto& [key, value] : *a) {
    if (!b->Exists(key)) return false;
    const Variant other = b->item(key);
    if (value == other) continue;
    // Values of different kinds compare as the scripting runtime does: numbers by
    // value, anything else by its text.
    if (value.isNumeric() && other.isNumeric()) {
      if (value.toDouble() != other.toDouble()) return false;
    } else if (value.isObject() || other.isObject() || value.toString() != other.toString()) {
      return false;
    }
  }
  return true;
}

QString GetFileExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : path.mid(dot + 1);
}

// Edits path in place and replaces only what follows the last dot: "a.tar.gz" with "zip" becomes
// "a.tar.zip". An empty extension removes the dot as well.
bool ChangeFileExtension(QString& path, const QString& newExtension) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) path.truncate(dot);
  if (!newExtension.isEmpty()) path += QLatin1Char('.') + newExtension;
  return true;
}

// ---- Versions ----

bool VersionIsNewer(const QString& newVersion, bool* ok) {
  if (ok) *ok = true;
  const QString current = appHost().AppVersion();
  static const QString placeholder = QStringLiteral("XXXX");
  // A placeholder on either side means there is nothing to compare: the answer is "not newer" and
  // *ok stays true, unlike for an unreadable number.
  if (current == placeholder || newVersion == placeholder) return false;
  const std::optional<qint64> have = readWholeNumber(current);
  const std::optional<qint64> offered = readWholeNumber(newVersion);
  if (!have || !offered) {
    kyErr(QStringLiteral("VersionIsNewer: the version '") + (have ? newVersion : current) +
          QStringLiteral("' is no number"));
    if (ok) *ok = false;
    return false;
  }
  return *have < *offered;
}

// Checks the stored update flag against the offered build and clears it once that build is
// readable but no newer than the running one, so later calls stop at the first test.
bool VersionNeedToUpdate() {
  IAppConfig& cfg = appConfig();
  if (!cfg.AutoUpNeedToUpdate()) return false;
  bool ok = true;
  if (VersionIsNewer(cfg.AutoUpBuildNum(), &ok)) return true;
  if (ok) cfg.setAutoUpNeedToUpdate(false);  // an unreadable build number is left for the next look
  return false;
}

}  // namespace ky
