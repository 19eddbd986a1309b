#include "foundation/records/DatText.h"

#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatFieldCursor.h"
#include "foundation/host/Utilities.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <pugixml.hpp>

namespace ky::dattext {

const unsigned int kRecordParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

namespace {

const qint64 kEpochJulian = QDate(1899, 12, 30).toJulianDay();

// Writes value (0 or more) as exactly `width` decimal digits, zeros in front.
void putDigits(char16_t* out, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  }
}

// Day number and seconds of the day of a date value. The whole part counts days
// from 30 December 1899; the fraction is the time of day, also for days before
// that date (-1.25 is 29 December 1899, 06:00).
bool splitDate(DateValue d, qint64* day, int* seconds) {
  if (!std::isfinite(d.days) || std::fabs(d.days) > 3.0e6) return false;
  double whole = std::trunc(d.days);
  double frac = std::fabs(d.days - whole);
  qint64 secs = std::llround(frac * 86400.0);
  qint64 n = static_cast<qint64>(whole);
  if (secs >= 86400) {
    secs -= 86400;
    n += d.days < 0 ? -1 : 1;
  }
  *day = n;
  *seconds = static_cast<int>(secs);
  return true;
}

DateValue makeDate(const QDate& date, const QTime& time) {
  const qint64 n = date.toJulianDay() - kEpochJulian;
  const double frac = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
  return DateValue{n >= 0 ? static_cast<double>(n) + frac : static_cast<double>(n) - frac};
}

int windowYear(int year, int digits) {
  if (digits > 2) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

bool readTime(const QRegularExpressionMatch& m, int first, QTime* out) {
  if (!m.hasCaptured(first)) {
    *out = QTime(0, 0);
    return true;
  }
  int h = m.captured(first).toInt();
  const int mi = m.captured(first + 1).toInt();
  const int s = m.hasCaptured(first + 2) ? m.captured(first + 2).toInt() : 0;
  const QString ap = m.captured(first + 3).toUpper();
  if (!ap.isEmpty()) {
    if (h < 1 || h > 12) return false;
    if (ap.startsWith(QLatin1Char('P')) && h != 12) h += 12;
    if (ap.startsWith(QLatin1Char('A')) && h == 12) h = 0;
  }
  *out = QTime(h, mi, s);
  return out->isValid();
}

// Whether the locale's numeric short date puts the day before the month. A locale
// whose short date names the month (the C locale) reads as the US form, month first.
bool localeWritesDayFirst(const QLocale& locale) {
  const QString f = locale.dateFormat(QLocale::ShortFormat);
  if (f.contains(QLatin1String("MMM"))) return false;
  const qsizetype day = f.indexOf(QLatin1Char('d'));
  const qsizetype month = f.indexOf(QLatin1Char('M'));
  return day >= 0 && month >= 0 && day < month;
}

bool isLeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int daysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1 January 1970 to the given day of the proleptic Gregorian calendar
// (year 1 or later), counted in whole 400-year cycles.
qint64 daysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int era = y / 400;  // y is 0 or more
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<qint64>(era) * 146097 + dayOfEra - 719468;
}

// 30 December 1899, the day the date values count from, is 25569 days before 1970.
constexpr qint64 kEpochFrom1970 = 25569;

// "yyyy-MM-ddTHH:mm:ss" and "yyyy-MM-dd", the form this program writes, from the
// size characters at t (UTF-16 or ASCII).
template <class Ch>
bool parseIso(const Ch* t, qsizetype size, DateValue* out) {
  auto digits = [&](qsizetype at, int n, int* v) {
    if (at + n > size) return false;
    int r = 0;
    for (qsizetype i = at; i < at + n; ++i) {
      const Ch c = t[i];
      if (c < Ch('0') || c > Ch('9')) return false;
      r = r * 10 + (c - Ch('0'));
    }
    *v = r;
    return true;
  };
  int y, mo, d, h = 0, mi = 0, s = 0;
  if (!(size == 10 || size == 19)) return false;
  if (!digits(0, 4, &y) || t[4] != Ch('-') || !digits(5, 2, &mo) || t[7] != Ch('-') || !digits(8, 2, &d)) return false;
  if (size == 19) {
    if ((t[10] != Ch('T') && t[10] != Ch(' ')) || !digits(11, 2, &h) || t[13] != Ch(':') || !digits(14, 2, &mi) ||
        t[16] != Ch(':') || !digits(17, 2, &s))
      return false;
  }
  // Counted here rather than through QDate and QTime: dates are read by the
  // thousand, and this is the same proleptic Gregorian count (no year 0).
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) return false;
  const qint64 n = daysFromCivil(y, mo, d) + kEpochFrom1970;
  const double frac = static_cast<double>((h * 3600 + mi * 60 + s) * 1000) / 86400000.0;
  *out = DateValue{n >= 0 ? static_cast<double>(n) + frac : static_cast<double>(n) - frac};
  return true;
}

bool parseIso(const QString& t, DateValue* out) { return parseIso(t.utf16(), t.size(), out); }

}  // namespace

QString normalizeLineEnds(const QString& text) {
  if (!text.contains(QLatin1Char('\n'))) return text;  // no copy for the common case
  QString r = text;
  return NormalizeLineEnds(r);
}

qsizetype lengthCountingLineEnds(const QString& text) {
  qsizetype n = text.size();
  const qsizetype first = text.indexOf(QLatin1Char('\n'));
  if (first < 0) return n;
  for (qsizetype i = first; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) ++n;
  }
  return n;
}

DateValue now() {
  // The local offset is looked up once a second: records create their date
  // fields by the thousand, and each lookup asks the time-zone database.
  static qint64 cachedSecond = std::numeric_limits<qint64>::min();
  static qint64 offsetMs = 0;
  const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
  if (utcMs / 1000 != cachedSecond) {
    cachedSecond = utcMs / 1000;
    offsetMs = static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
  }
  const qint64 localMs = utcMs + offsetMs;
  return DateValue{static_cast<double>(localMs) / 86400000.0 + 25569.0};
}

QString formatDate(DateValue d) {
  qint64 day;
  int secs;
  if (!splitDate(d, &day, &secs)) return QString();
  const QDate date = QDate::fromJulianDay(kEpochJulian + day);
  if (date.year() >= 1 && date.year() <= 9999) {
    // The common case written directly: dates are written by the thousand.
    char16_t buf[19];
    putDigits(buf, date.year(), 4);
    buf[4] = u'-';
    putDigits(buf + 5, date.month(), 2);
    buf[7] = u'-';
    putDigits(buf + 8, date.day(), 2);
    if (secs == 0) return QString(reinterpret_cast<const QChar*>(buf), 10);
    buf[10] = u'T';
    putDigits(buf + 11, secs / 3600, 2);
    buf[13] = u':';
    putDigits(buf + 14, secs / 60 % 60, 2);
    buf[16] = u':';
    putDigits(buf + 17, secs % 60, 2);
    return QString(reinterpret_cast<const QChar*>(buf), 19);
  }
  QString text = QStringLiteral("%1-%2-%3")
                     .arg(date.year(), 4, 10, QLatin1Char('0'))
                     .arg(date.month(), 2, 10, QLatin1Char('0'))
                     .arg(date.day(), 2, 10, QLatin1Char('0'));
  if (secs != 0)
    text += QStringLiteral("T%1:%2:%3")
                .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(secs % 60, 2, 10, QLatin1Char('0'));
  return text;
}

bool parseStoredDate(const QString& text, const QLocale& locale, DateValue* out) {
  const QString t = text.trimmed();
  if (parseIso(t, out)) return true;
  static const QString time = QStringLiteral(R"((?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?)");
  static const QRegularExpression ymd(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2}))") + time + QStringLiteral("$"));
  static const QRegularExpression other(QStringLiteral(R"(^(\d{1,2})([/.\-])(\d{1,2})\2(\d{1,4}))") + time +
                                        QStringLiteral("$"));
  static const QRegularExpression timeOnly(
      QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?$)"));
  QDate date;
  QTime clock;
  if (auto m = ymd.match(t); m.hasMatch()) {
    date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!readTime(m, 4, &clock)) return false;
  } else if (auto m2 = other.match(t); m2.hasMatch()) {
    const int a = m2.captured(1).toInt(), b = m2.captured(3).toInt();
    const int y = windowYear(m2.captured(4).toInt(), static_cast<int>(m2.captured(4).size()));
    const QChar sep = m2.captured(2).at(0);
    // Slashes: in the order of the user's locale, which wrote the file; when that
    // gives no date, in the other order. Dots and dashes: day first.
    const bool dayFirst = sep != u'/' || localeWritesDayFirst(locale);
    date = dayFirst ? QDate(y, b, a) : QDate(y, a, b);
    if (!date.isValid() && sep == u'/') date = dayFirst ? QDate(y, a, b) : QDate(y, b, a);
    if (!readTime(m2, 5, &clock)) return false;
  } else if (auto m3 = timeOnly.match(t); m3.hasMatch()) {
    date = QDate(1899, 12, 30);
    if (!readTime(m3, 1, &clock)) return false;
  } else {
    return false;
  }
  if (!date.isValid() || !clock.isValid()) return false;
  *out = makeDate(date, clock);
  return true;
}

bool parseUserDate(const QString& text, const QLocale& locale, DateValue* out) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  // The locale reads a two-digit year as 19xx; it takes the window of the stored forms.
  auto windowed = [](const QDate& d, const QString& format) {
    const bool twoDigitYear = format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
    return twoDigitYear ? QDate(windowYear(d.year() % 100, 2), d.month(), d.day()) : d;
  };
  for (auto f : {QLocale::ShortFormat, QLocale::LongFormat}) {
    const QString dateTimeFormat = locale.dateTimeFormat(f);
    const QDateTime dt = locale.toDateTime(t, dateTimeFormat);
    if (dt.isValid()) {
      const QDate date = windowed(dt.date(), dateTimeFormat);
      if (!date.isValid()) return false;
      *out = makeDate(date, dt.time());
      return true;
    }
    const QString dateFormat = locale.dateFormat(f);
    const QDate d = locale.toDate(t, dateFormat);
    if (d.isValid()) {
      const QDate date = windowed(d, dateFormat);
      if (!date.isValid()) return false;
      *out = makeDate(date, QTime(0, 0));
      return true;
    }
  }
  return parseStoredDate(t, locale, out);
}

Money roundMoney(Money m, int decimals) {
  if (decimals >= 4) return m;
  qint64 unit = 1;
  for (int i = decimals; i < 4; ++i) unit *= 10;
  qint64 q = m.scaled / unit;
  const qint64 r = m.scaled % unit;
  const qint64 ar = r < 0 ? -r : r;
  if (ar * 2 > unit || (ar * 2 == unit && (q & 1))) q += r < 0 ? -1 : 1;
  return Money{q * unit};
}

QString formatAmount(Money m, int decimals) {
  const Money r = roundMoney(m, decimals);
  if (r.scaled == 0) {
    // New amount fields start at zero: no text is built for them.
    if (decimals == 2) return QStringLiteral("0.00");
    if (decimals == 4) return QStringLiteral("0.0000");
  }
  const bool negative = r.scaled < 0;
  const quint64 mag = negative ? 0 - static_cast<quint64>(r.scaled) : static_cast<quint64>(r.scaled);
  // Sign, up to 15 whole digits, point and four decimals.
  char16_t buf[32];
  char16_t* p = buf;
  if (negative) *p++ = u'-';
  char16_t whole[24];
  int n = 0;
  quint64 w = mag / Money::kScale;
  do {
    whole[n++] = static_cast<char16_t>(u'0' + w % 10);
    w /= 10;
  } while (w);
  while (n) *p++ = whole[--n];
  const int shown = decimals > 0 ? std::min(decimals, 4) : 0;
  if (shown > 0) {
    *p++ = u'.';
    char16_t frac[4];
    putDigits(frac, static_cast<int>(mag % Money::kScale), 4);
    for (int i = 0; i < shown; ++i) *p++ = frac[i];
  }
  return QString(reinterpret_cast<const QChar*>(buf), p - buf);
}

bool parseStoredAmount(const QString& text, Money* out) {
  // The form this program writes reads directly.
  if (moneyFromString(text, out)) return true;
  QString t = text.trimmed();
  QString sign;
  if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
    sign = t.left(1);
    t = t.mid(1).trimmed();
  }
  if (t.startsWith(QLatin1Char('$'))) t = t.mid(1).trimmed();
  if (sign.isEmpty() && (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))) {
    sign = t.left(1);
    t = t.mid(1);
  }
  QString digits;
  digits.reserve(t.size());
  for (QChar c : t) {
    if (c == u' ' || c == u'\u00a0' || c == u'\u202f' || c == u'\'' || c == u'\u2019') continue;
    digits += c;
  }
  const qsizetype lastDot = digits.lastIndexOf(QLatin1Char('.'));
  const qsizetype lastComma = digits.lastIndexOf(QLatin1Char(','));
  const qsizetype last = std::max(lastDot, lastComma);
  QString plain;
  if (last < 0) {
    plain = digits;
  } else {
    const QChar sep = digits[last];
    const qsizetype after = digits.size() - last - 1;
    bool grouping = false;
    if (after == 3) {
      // "1,234" and "1.234.567" group; "0.125" and "1234.567" do not.
      const QStringList groups = digits.left(last).split(sep);
      grouping = !groups.isEmpty() && groups.first().size() >= 1 && groups.first().size() <= 3 &&
                 groups.first() != QLatin1String("0");
      for (qsizetype i = 1; grouping && i < groups.size(); ++i) grouping = groups[i].size() == 3;
    }
    if (grouping) {
      plain = digits;
      plain.remove(QLatin1Char('.'));
      plain.remove(QLatin1Char(','));
    } else {
      plain = digits.left(last);
      plain.remove(QLatin1Char('.'));
      plain.remove(QLatin1Char(','));
      plain += QLatin1Char('.') + digits.mid(last + 1);
    }
  }
  if (plain.isEmpty() || plain.contains(QLatin1Char('-')) || plain.contains(QLatin1Char('+'))) return false;
  return moneyFromString(sign + plain, out);
}

bool parseLocaleAmount(const QString& text, const QLocale& locale, Money* out) {
  const QString t = text.trimmed();
  bool ok = false;
  locale.toDouble(t, &ok);  // the locale's own check of signs and grouping
  if (!ok) return false;
  QString plain = t;
  plain.remove(locale.groupSeparator());
  plain.replace(locale.decimalPoint(), QLatin1String("."));
  plain.replace(locale.negativeSign(), QLatin1String("-"));
  plain.replace(locale.positiveSign(), QLatin1String("+"));
  return moneyFromString(plain, out);
}

bool parseWhole(const QString& text, qint32* out) {
  const QString t = text.trimmed();
  bool ok = false;
  qint64 whole = t.toLongLong(&ok);
  if (!ok) {
    double d = t.toDouble(&ok);
    if (!ok) d = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > 4.0e9) return false;
    whole = static_cast<qint64>(std::nearbyint(d));  // halves go to the even neighbour
  }
  if (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max()) return false;
  *out = static_cast<qint32>(whole);
  return true;
}

namespace {
// The value part of character data that begins with a tab, at the given depth
// (see elementText): without depth + 1 tabs before it and depth tabs after it.
void stripIndent(const char*& text, size_t& len, int depth) {
  const size_t lead = static_cast<size_t>(depth) + 1, trail = static_cast<size_t>(depth);
  auto tabs = [](const char* at, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (at[i] != '\t') return false;
    return true;
  };
  if (len >= lead + trail && tabs(text, lead) && tabs(text + len - trail, trail)) {
    text += lead;
    len -= lead + trail;
  }
}

// The value part of an element's character data (see elementText).
const char* elementValue(const pugi::xml_node& element, size_t* length) {
  const char* text = element.child_value();  // the first text child's, as text().get() (one call less)
  size_t len = std::strlen(text);
  if (len != 0 && text[0] == '\t') stripIndent(text, len, DatFieldCursor::depthOf(element));
  *length = len;
  return text;
}

// Whether a value is plain ASCII, and whether it holds control characters that the
// record writer cannot store (all below U+0020 but tab, line feed and carriage return).
struct ValueScan {
  bool ascii;
  bool control;
};
ValueScan scanValue(const char* text, size_t len) {
  // Eight characters at a time: the high bits of all of them, and whether any is
  // below U+0020 (among the ASCII ones; the others are no plain value anyway). The
  // exact look at the low characters is only for the values that have any (line
  // ends, mostly).
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  std::uint64_t any = 0, low = 0;
  size_t i = 0;
  for (; i + 8 <= len; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text + i, 8);
    any |= w;
    low |= (w - 0x20 * kOnes) & ~w;  // a byte below 0x20 sets its high bit (or one above it)
  }
  // The rest: the last eight (or four) characters once more, overlapping, or one by one.
  auto word = [&](size_t at, size_t size) {
    std::uint64_t w = 0;
    std::memcpy(&w, text + at, size);
    if (size == 4) w |= 0x2020202000000000ULL;  // the four missing ones count as blanks
    any |= w;
    low |= (w - 0x20 * kOnes) & ~w;
  };
  if (i < len) {
    if (len >= 8) word(len - 8, 8);
    else if (len >= 4) word(0, 4), word(len - 4, 4);
    else
      for (; i < len; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        any |= c;
        low |= c < 0x20 ? 0x80 : 0;
      }
  }
  bool control = false;
  if (low & kHigh) {
    for (size_t i = 0; i < len && !control; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    }
  }
  return {(any & kHigh) == 0, control};
}
}  // namespace

bool parseRecordText(const QString& text, pugi::xml_document& doc, QString* problem) {
  const QByteArray utf8 = text.toUtf8();
  const pugi::xml_parse_result r =
      doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), kRecordParseOptions, pugi::encoding_utf8);
  if (r && doc.document_element()) return true;
  if (problem) *problem = r ? QStringLiteral("no top element") : QString::fromUtf8(r.description());
  return false;
}

QString attributeText(const pugi::xml_attribute& attribute) {
  const char* text = attribute.value();
  const size_t len = std::strlen(text);
  const ValueScan scan = scanValue(text, len);
  if (scan.ascii && !scan.control) return QString::fromLatin1(text, static_cast<qsizetype>(len));
  return CUtlXMLWriter::storableText(QString::fromUtf8(text, static_cast<qsizetype>(len)));
}

QString elementText(const pugi::xml_node& element) {
  size_t len = 0;
  const char* text = elementValue(element, &len);
  if (len == 0) return QString();
  // A value is read as a save would store it again, so that it means the same after one.
  // Plain ASCII (nearly every stored value) is Latin-1 as well, which converts faster.
  const ValueScan scan = scanValue(text, len);
  if (scan.ascii && !scan.control) return QString::fromLatin1(text, static_cast<qsizetype>(len));
  return CUtlXMLWriter::storableText(QString::fromUtf8(text, static_cast<qsizetype>(len)));
}

ElementBytes elementBytes(const pugi::xml_node& element) {
  size_t len = 0;
  const char* text = elementValue(element, &len);
  return {text, len};
}

ElementBytes valueBytes(const char* text, int depth) {
  size_t len = std::strlen(text);
  if (len != 0 && text[0] == '\t') stripIndent(text, len, depth);
  return {text, len};
}

bool isPlainText(const char* text, size_t length) {
  const ValueScan scan = scanValue(text, length);
  return scan.ascii && !scan.control;
}

void elementTextInto(const pugi::xml_node& element, QString& buffer) {
  size_t len = 0;
  const char* text = elementValue(element, &len);
  if (len == 0) {
    buffer.resize(0);
    return;
  }
  const ValueScan scan = scanValue(text, len);
  if (!scan.ascii || scan.control) {
    buffer = CUtlXMLWriter::storableText(QString::fromUtf8(text, static_cast<qsizetype>(len)));
    return;
  }
  buffer.resize(static_cast<qsizetype>(len));
  char16_t* out = reinterpret_cast<char16_t*>(buffer.data());
  for (size_t i = 0; i < len; ++i) out[i] = static_cast<unsigned char>(text[i]);
}

bool readStoredWhole(const char* text, size_t length, qint32* out) {
  size_t i = length > 0 && text[0] == '-' ? 1 : 0;
  const bool negative = i == 1;
  if (length == i || length - i > 10) return false;
  qint64 v = 0;
  for (; i < length; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) return false;
  *out = static_cast<qint32>(v);
  return true;
}

bool readStoredDate(const char* text, size_t length, DateValue* out) {
  return parseIso(text, static_cast<qsizetype>(length), out);
}

bool readStoredAmount(const char* text, size_t length, Money* out) {
  size_t i = 0;
  quint64 whole = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + static_cast<quint64>(text[i] - '0');
    if (whole > 922337203685477ULL) return false;  // beyond the money range: the general reader says so
  }
  if (i == 0) return false;
  quint64 frac = 0;
  int decimals = 0;
  if (i < length && text[i] == '.') {
    for (++i; i < length && decimals < 5 && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals)
      frac = frac * 10 + static_cast<quint64>(text[i] - '0');
    if (decimals == 0 || decimals > 4) return false;
  }
  if (i != length) return false;
  for (int d = decimals; d < 4; ++d) frac *= 10;
  out->scaled = static_cast<qint64>(whole * static_cast<quint64>(Money::kScale) + frac);
  return true;
}

}  // namespace ky::dattext
