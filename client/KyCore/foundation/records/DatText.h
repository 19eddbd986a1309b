#pragma once

#include <QLocale>
#include <QString>

#include "foundation/records/RecordXmlTypes.h"
#include "foundation/base/Variant.h"

namespace ky::dattext {

// Text conversions of the field kinds. Stored texts (the record XML) use one form
// that never depends on the desktop's locale; what a user types is read in the
// user's locale first and in the stored form after that.

// NormalizeLineEnds (Utilities) on a copy: every CR LF becomes LF, then every LF
// becomes CR LF; a lone CR stays as it is.
QString normalizeLineEnds(const QString& text);
// Number of characters with every line feed counted as a CR LF (two), whether or not
// a CR stands before it; a lone CR counts as one.
qsizetype lengthCountingLineEnds(const QString& text);

// The date value of the local date and time now.
DateValue now();

// Stored date form: "yyyy-MM-ddTHH:mm:ss", or "yyyy-MM-dd" at midnight.
QString formatDate(DateValue d);
// Reads the stored form and the forms that older files hold, which carry the
// general date of the desktop that wrote them: "a/b/yyyy h:mm:ss AM" (time
// optional, 12 or 24 hours, seconds optional) is read in the order of `locale`
// (the user's: "d/M/yyyy" where its short date puts the day first, else
// "M/d/yyyy" as in the US and the C locale) and, when that is no date, in the other
// order; "d.M.yyyy H:mm:ss", "d-M-yyyy" and "yyyy-MM-dd HH:mm:ss". Two-digit years
// 00-29 are 2000-2029, 30-99 are 1930-1999. False for a text no form reads.
bool parseStoredDate(const QString& text, const QLocale& locale, DateValue* out);
// A date typed by the user: the locale's long and short forms first, then the
// stored forms (in the locale's order).
bool parseUserDate(const QString& text, const QLocale& locale, DateValue* out);

// Stored amount form: digits, "." and exactly `decimals` decimals, no grouping,
// rounded half to even ("1234.50").
QString formatAmount(Money m, int decimals);
// Reads the stored form and the forms that older files hold ("1,234.50",
// "1.234,50", "1 234,50", "1'234.50", a leading "$"): the last "." or "," is
// the decimal separator unless exactly three digits follow it, every other
// separator groups. Rounds half to even at the fourth decimal.
bool parseStoredAmount(const QString& text, Money* out);
// An amount typed by the user in the locale's form (grouping accepted).
bool parseLocaleAmount(const QString& text, const QLocale& locale, Money* out);
// Rounds half to even to `decimals` decimals (0 to 4).
Money roundMoney(Money m, int decimals);

// Whole number of a text: the C form first ("-12", "4.5"), then the user's locale
// (QLocale(), the program's default locale: the desktop's unless one was chosen);
// a fraction is rounded half to even. False when it is no number or leaves 32 bits.
bool parseWhole(const QString& text, qint32* out);

// How the record readers parse XML: as the XML reader's default, except that a value of
// only blanks (a description of two spaces) is kept when it is its element's whole content.
extern const unsigned int kRecordParseOptions;
// A stored record's text parsed with those options: true when it is XML with a top
// element; otherwise *problem (when given) says what is wrong.
bool parseRecordText(const QString& text, pugi::xml_document& doc, QString* problem = nullptr);

// The text of an attribute without the characters the record writer cannot store
// (CUtlXMLWriter::storableText): for keys, which must name the same thing after a save.
QString attributeText(const pugi::xml_attribute& attribute);

// The character data of an element as the record writer wrote it: the text with
// the indentation of an indented document removed (depth + 1 tabs before the
// value and depth tabs after it, depth counted from the document's top element),
// without the characters the writer cannot store.
QString elementText(const pugi::xml_node& element);
// elementText into buffer, reusing its memory: for values that are read and then
// converted, so that reading them builds no text.
void elementTextInto(const pugi::xml_node& element, QString& buffer);

// The character data of an element as elementText reads it, as bytes: the value
// without the indentation, before any other step. A reader that knows the one
// form it writes may look at them without building a text.
struct ElementBytes {
  const char* text;
  size_t length;
};
ElementBytes elementBytes(const pugi::xml_node& element);
// elementBytes of an element whose character data is text (its child_value) and
// which stands depth elements below the document's top element.
ElementBytes valueBytes(const char* text, int depth);
// Whether bytes are plain: ASCII without the characters the writer cannot store.
// elementText of a plain value is exactly its bytes read as Latin-1.
bool isPlainText(const char* text, size_t length);

// The forms this program stores, read straight from the bytes of a value:
// records hold their values by the hundred thousand, and building a text only to
// convert it costs more than the conversion. Each takes its one form without
// blanks and gives what the general reader above gives for that text; anything
// else gives false and is left to the general reader.
// A whole number: an optional "-" and up to ten digits, within 32 bits (parseWhole).
bool readStoredWhole(const char* text, size_t length, qint32* out);
// A date as formatDate writes it (parseStoredDate).
bool readStoredDate(const char* text, size_t length, DateValue* out);
// An amount: digits, then optionally "." and one to four decimals (parseStoredAmount).
bool readStoredAmount(const char* text, size_t length, Money* out);

}  // namespace ky::dattext
