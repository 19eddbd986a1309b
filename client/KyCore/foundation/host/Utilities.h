#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

#include "foundation/base/Dictionary.h"
#include "foundation/base/Variant.h"

// The shared routines of the core: dates and time zones, the web service's time,
// whole numbers and money amounts as the user types them, the user's locale
// separators, key and list texts, file-name extensions and version numbers.
// They keep no state; time-zone rules are read afresh from the system on every call.

namespace ky {

// ---- Date values -------------------------------------------------------------

// The date value of a wall-clock date and time (no time zone involved). Before
// 30 December 1899 the time of day counts away from zero, as the date type has it
// (29 December 1899 12:00 is -1.5).
DateValue makeDate(const QDate& date, const QTime& time = QTime(0, 0));
// The wall-clock date and time of day of a date value, rounded to the second.
// False (outputs untouched) for a value that is not finite or out of range.
bool splitDate(DateValue d, QDate* date, QTime* time);
// The local wall clock now.
DateValue Now();

// ---- Time zones ----------------------------------------------------------------

// Minutes that universal time is ahead of local time at the local date `date`
// (universal time = local time + bias). otherBias receives the bias of the other
// season of that year (daylight when `date` is in standard time and the reverse);
// in a year without daylight saving both are the same.
int TimeZoneBias(DateValue date, int* otherBias = nullptr);
// True when the system's zone keeps daylight time at the local date `date`, as
// the time-zone database has it: a zone without daylight saving that year is
// never in daylight time. (A rule that compares the date with the two transition
// dates, which such a zone does not have and which then both read 1 January 1970,
// would call every date daylight time; the database knows the zone keeps its
// standard offset all year, and TimeZoneBias and unixTime use that offset.)
bool IsDaylightSaving(DateValue date);
// The local date and time at which daylight saving starts in intYear (the clock
// reading just before the change); 1 January 1970 00:00 when the zone keeps no
// daylight saving that year.
DateValue StartOfDaylightSavings(qint16 intYear);
// The local date and time at which standard time starts in intYear (the daylight
// clock reading just before the change); 1 January 1970 00:00 as above.
DateValue StartOfStandardTime(qint16 intYear);
// Daylight saving by the fixed US rule of the first Sunday of April to the last
// Sunday of October, whole days.
bool IsUSDaylightSaving(DateValue date);
// Seconds since 1 January 1970 universal time of the local date d, rounded half
// to even. *ok is false (result 0) when the value does not fit 32 bits.
qint32 unixTime(DateValue d, bool* ok = nullptr);

// The web service's zone.
inline constexpr const char* kServerTimeZone = "America/Los_Angeles";
// The web service's clock at the instant unixSeconds: its zone's wall clock plus
// the configured clock difference. *ok is false when the configured difference is
// unreadable (then none is added).
DateValue ServerDateAt(qint64 unixSeconds, bool* ok = nullptr);
// The web service's clock now.
DateValue NowAtServer(bool* ok = nullptr);
// "yyyy-mm-dd hh:mm:00" (seconds always 00, 24-hour clock).
QString VbToServerDate(DateValue d);
// Reads "yyyy-mm-dd[ hh:mm[:ss]]" (also with "T" or "/"), "m/d/yyyy[ h:mm[:ss][ AM|PM]]"
// and a lone time "hh:mm[:ss]". *ok is false (result 0) for any other text.
DateValue ServerToVbDate(const QString& d, bool* ok = nullptr);
// The English name of the zone's current season ("Pacific Standard Time",
// "Pacific Daylight Time"), or "Unknown Time Zone" for a zone without daylight
// saving this year.
QString getTimeZoneName();

// ---- Numbers and money -----------------------------------------------------------

// The user's locale is QLocale(), the program's default locale: the desktop's
// unless the program chose another (QLocale::setDefault). Stored numbers never
// use it.

// A fixed form of amounts that never depends on the desktop: "," groups
// thousands, "." is the decimal point (US English).
const QLocale& fixedNumberLocale();

// Checks a money amount typed by the user and rewrites valueIn as the amount
// formatted with `format` (a mask such as "#,##0.00" or "#,####0.0000": "," asks
// for thousands groups, the count of places after "." gives the decimals, rounded
// half to even), for showing it again. A blank value is "0.00" (with the locale's
// decimal point) when AllowBlank is set. On failure msg gets fieldLabel and the
// reason; on success msg is left alone. Texts are read and written in `locale`,
// the user's unless another is named: under a German desktop "1.234,5" passes and
// becomes "1.234,50". The text is the shown form; ValueClean turns it into the
// stored one.
bool isValidCurrency(Variant& valueIn, bool AllowBlank, const QString& fieldLabel, QString& msg,
                     const QString& format = QStringLiteral("#,##0.00"), const QLocale& locale = QLocale());
// The same for a whole number: the value is rewritten "#,##0" (a fraction is
// rounded half to even); a blank value is "0" when AllowBlank is set.
bool isValidNumber(Variant& valueIn, bool AllowBlank, const QString& fieldLabel, QString& msg,
                   const QLocale& locale = QLocale());

// The separators of the user's locale (for showing numbers, never for storing them).
QString ThousandSeparator();
QString DecimalSeparator();
// Item n of the user's locale, by the locale item numbers of the system's files:
// 14 decimal separator, 15 thousands separator, 20 currency
// symbol, 22 and 23 the money decimal and thousands separators, 80 and 81 the
// positive and negative sign, 89 the language code, 90 the country code. The empty
// text for any other item.
QString GetLocaleText(int item);

// A shown number made ready for storage: "$" and the thousands separator removed,
// every "," turned into ".". The one-argument form uses the user's locale.
QString ValueClean(const QString& val);
QString ValueClean(const QString& val, const QString& thousandSeparator);
// A stored number made ready for showing: every "." becomes the decimal separator.
QString ValueDecimal(const QString& val);
QString ValueDecimal(const QString& val, const QString& decimalSeparator);

// ---- Texts -----------------------------------------------------------------------

// Every line end becomes CR LF; changes text in place and returns it.
QString& NormalizeLineEnds(QString& text);

// The number of a key: the whole key when it reads as a number (rounded half to
// even), else its trailing digits; -1 when there is none or it does not fit 32 bits.
qint32 KeyNumber(const QString& key);

// Key and value list text: entries joined by "@@", each a key, "\;" and a value.
// Splits at the first "\;"; false (outputs untouched) when there is none.
bool SplitKeyValue(const QString& text, QString& key, QString& value);
// A dictionary of the list's entries; entries without "\;" are skipped. text is
// consumed (left empty or holding its last entry). No result (and an error in the
// log) when a key occurs twice.
std::optional<Dictionary> ParseKeyValueList(QString& text);
// Both missing: true; one missing: false; else the same count and every key of a
// in b with an equal value.
bool DictEquals(const Dictionary* a, const Dictionary* b);

// The text after the last "." of the path (a dot in a folder name counts too);
// empty when there is none.
QString GetFileExtension(const QString& path);
// Replaces the path's extension by newExtension (removes it when newExtension is
// empty; appends one when the path has none).
bool ChangeFileExtension(QString& path, const QString& newExtension);

// ---- Versions --------------------------------------------------------------------

// True when the program's build number is below newVersion. False when either is
// the placeholder "XXXX"; false with *ok false when either is no number.
bool VersionIsNewer(const QString& newVersion, bool* ok = nullptr);
// True when the configuration says an update is pending and the announced build is
// newer; a pending flag whose build is not newer is cleared in the configuration.
bool VersionNeedToUpdate();

}  // namespace ky
