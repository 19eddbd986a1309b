/*
 * Exercises the text, whole number, boolean, amount and date fields of a record through both ways
 * a value comes in: ValidateAndSet for typed values and ReadXML for stored ones. A field is first
 * attached to a record by init; the test record then collects the refusal messages in invalid and
 * the changed keys in modified, and its check hook can alter or refuse a value. Most tests are
 * tables whose loop makes a new record and field for every row, so the lists hold that row's
 * events alone. Locale objects and log roots must be in place before the value is read, because
 * the results depend on them.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>
#include <pugixml.hpp>

#include "DatTestRecords.h"
#include "TestRoot.h"
#include "UserLocale.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDate.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatText.h"

using namespace ky;
using ky::test::emptyRecord;
using ky::test::TestRecord;
using ky::test::written;

namespace {

// Reads a field from a record element given as text.
bool readFrom(IDatField& f, const char* recordXml, bool* isValid) {
  // The document dies when this function returns, so whatever a field keeps from the element has
  // to be its own copy.
  pugi::xml_document doc;
  // pugixml's default options drop text made of blanks alone. The tests of blank values need that
  // text to reach the field, so the record options must be used here rather than the defaults.
  EXPECT_TRUE(doc.load_string(recordXml, dattext::kRecordParseOptions));
  *isValid = true;
  // The two results differ: the return value tells whether the read itself went through, while
  // isValid turns false when a value was refused. A bad number gives true with isValid false; a
  // missing mandatory element gives false.
  return f.ReadXML(doc.document_element(), *isValid);
}

// Builds the expected value as days since 30 December 1899 with the time as a fraction of a day: 1
// January 2001 is 36892, and 06:00 adds 0.25. It suits days from that epoch on. Before it the
// fraction counts away from zero, so 06:00 on 29 December 1899 is -1.25 where this sum would give
// -0.75; the table below writes that value out by hand.
DateValue dateOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  const double days = static_cast<double>(QDate(y, mo, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
  return DateValue{days + (h * 3600 + mi * 60 + s) / 86400.0};
}

}  // namespace

// The limit applies to the text after its line ends have become CR LF. A bare LF therefore costs
// two characters, while a CR LF already there is not doubled: "ab\r\ncd" counts six and passes at
// 6. A limit of 0 means no limit.
TEST(DatFieldString, LengthLimitCountsLineEndsAsTwo) {
  struct Case {
    int max;
    const char* input;
    bool ok;
    const char* stored;
  } cases[] = {
      {5, "abc", true, "abc"},
      {5, "abcdef", false, "start"},
      {5, "ab\ncd", false, "start"},        // the bare LF becomes CR LF: 6 characters
      {6, "ab\ncd", true, "ab\r\ncd"},
      {6, "ab\r\ncd", true, "ab\r\ncd"},
      {5, "a\r\n\nb", false, "start"},      // two line ends: 6 characters
      {0, "no limit at all, however long", true, "no limit at all, however long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto rec = emptyRecord();
    auto f = CDatFieldString::create();
    // The default "start" differs from every input, so finding it afterwards proves that a refused
    // text was not stored, not even cut to length.
    f->init(rec.get(), "Title", "Title", "start", c.max);
    EXPECT_EQ(f->ValidateAndSet(QString::fromLatin1(c.input)), c.ok);
    EXPECT_EQ(f->text(), QString::fromLatin1(c.stored));
    if (!c.ok) {
      EXPECT_EQ(rec->invalid, QStringList{"Title is too long."});
    }
    else EXPECT_TRUE(rec->invalid.isEmpty());
  }
}

// Stripping turns a whole line end into one space, so LF and CR LF both leave a single blank
// between the words. A number given to a text field is stored as text, not as a number.
TEST(DatFieldString, StripAndNonTextValues) {
  auto rec = emptyRecord();
  auto f = CDatFieldString::create();
  f->init(rec.get(), "Desc", "Description");
  ASSERT_TRUE(f->ValidateAndSet(QStringLiteral("one\ntwo\r\nthree")));
  EXPECT_EQ(f->ValueTextStrip(), QStringLiteral("one two three"));
  ASSERT_TRUE(f->ValidateAndSet(Variant(42)));
  EXPECT_EQ(f->Value().type(), Variant::Type::String);
  EXPECT_EQ(f->ValueText(), QStringLiteral("42"));
}

TEST(DatFieldLong, Conversions) {
  struct Case {
    Variant input;
    bool ok;
    qint32 stored;
  } cases[] = {
      {Variant(" 42 "), true, 42},
      {Variant("4.5"), true, 4},
      {Variant("5.5"), true, 6},
      {Variant("-2.5"), true, -2},
      {Variant("007"), true, 7},
      {Variant("-2147483648"), true, -2147483647 - 1},
      {Variant("2147483648"), false, 9},
      {Variant("12abc"), false, 9},
      {Variant("letters"), false, 9},
      {Variant(""), false, 9},
      {Variant(3.5), true, 4},
      {Variant(Money{25000}), true, 2},  // 2.5 rounds to even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.toString().toStdString());
    auto rec = emptyRecord();
    auto f = CDatFieldLong::create();
    // The default 9 is no row's converted result, so a 9 afterwards means that the input was
    // refused.
    f->init(rec.get(), "Qty", "Quantity", 9);
    EXPECT_EQ(f->ValidateAndSet(c.input), c.ok);
    EXPECT_EQ(f->number(), c.stored);
    if (!c.ok) {
      EXPECT_EQ(rec->invalid, QStringList{"Quantity is not a valid number."});
    }
  }
}

// On success the caller gets the stored number's own text back. On refusal it gets its input back
// unchanged, so the returned text alone does not tell what the field holds: after "seven" the
// number is still 7.
TEST(DatFieldLong, SetAndReadTextGivesTheNormalisedText) {
  auto rec = emptyRecord();
  auto f = CDatFieldLong::create();
  f->init(rec.get(), "Qty", "Quantity");
  EXPECT_EQ(f->SetAndReadText(QStringLiteral("007")), QStringLiteral("7"));
  EXPECT_EQ(f->SetAndReadText(QStringLiteral("seven")), QStringLiteral("seven"));
  EXPECT_EQ(f->number(), 7);
}

// The words true and false are taken in any mix of case and with blanks around them, and a number
// counts as true unless it is zero, so -1 and 2 are both true. Other words and the empty text are
// refused.
TEST(DatFieldBoolean, ConversionsAndTextForm) {
  struct Case {
    const char* input;
    bool ok;
    bool stored;
  } cases[] = {
      {"true", true, true},   {"TRUE", true, true}, {" False ", true, false}, {"tRuE", true, true},
      {"0", true, false},     {"-1", true, true},   {"2", true, true},        {"yes", false, true},
      {"", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto rec = emptyRecord();
    auto f = CDatFieldBoolean::create();
    // The field starts as true, so the rows that expect false prove that the value was stored, and
    // the refused rows must still show true.
    f->init(rec.get(), "Flag", "Gift wrap", true);
    EXPECT_EQ(f->ValidateAndSet(QString::fromLatin1(c.input)), c.ok);
    EXPECT_EQ(f->flag(), c.stored);
    EXPECT_EQ(f->ValueText(), c.stored ? QStringLiteral("true") : QStringLiteral("false"));
    if (!c.ok) {
      EXPECT_EQ(rec->invalid, QStringList{"Gift wrap is not a boolean."});
    }
  }
}

// Amounts are kept to two decimals, or to four when the field asks for it, and an exact tie goes
// to the even digit: 2.345 gives 2.34 and 2.355 gives 2.36, but 2.3451 lies above the tie and
// gives 2.35. The upper bound 922337203685477 is the largest whole amount that a signed 64-bit
// count of ten-thousandths can hold.
TEST(DatFieldCurrency, MoneyCheckRoundsHalfToEven) {
  struct Case {
    Variant input;
    bool allowBlank;
    bool four;
    bool ok;
    const char* textOrMsg;  // ValueText on success, the message after the label on failure
    const char* locale = "en_US";  // the user's, in which the amount is typed
  } cases[] = {
      {Variant(" $1,234.5"), false, false, true, "1234.50"},
      {Variant("1234.5"), false, false, true, "1234.50"},
      {Variant("2.345"), false, false, true, "2.34"},
      {Variant("2.355"), false, false, true, "2.36"},
      {Variant("2.3451"), false, false, true, "2.35"},
      {Variant("0.125"), false, false, true, "0.12"},
      {Variant("1.23455"), false, true, true, "1.2346"},
      {Variant("1.23445"), false, true, true, "1.2344"},
      {Variant(Money{12345}), false, false, true, "1.23"},
      {Variant(2.5), false, false, true, "2.50"},
      {Variant("922337203685477"), false, false, true, "922337203685477.00"},
      {Variant("922337203685478"), false, false, false, " is too large"},
      {Variant("-3"), false, false, false, " must be a positive number"},
      {Variant("abc"), false, false, false, " is not a valid number"},
      {Variant(""), false, false, false, " is not a valid number"},
      {Variant("  "), true, false, true, ""},  // blank is zero, and zero writes empty
      {Variant("0"), true, false, true, ""},
      {Variant("0"), false, false, true, "0.00"},
      {Variant("2,345"), false, false, true, "2.34", "de_DE"},
      {Variant("1.234,5"), false, false, true, "1234.50", "de_DE"},
      {Variant("2.345"), false, false, true, "2345.00", "de_DE"},  // a German thousands group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.input.toString().toStdString());
    // The locale has to be set before the text is parsed, as it decides which mark is the decimal
    // one: "2.345" is 2.34 for en_US but 2345.00 for de_DE.
    const test::UserLocale locale(c.locale);
    auto rec = emptyRecord();
    auto f = CDatFieldCurrency::create();
    // allowBlank works in both directions: it lets a blank text in as zero, and it makes zero come
    // out as the empty text. Without it a blank is refused and zero is written as 0.00.
    f->init(rec.get(), "Price", "Start price", Money{10000}, 0, QString(), c.allowBlank, false, false, c.four);
    EXPECT_EQ(f->ValidateAndSet(c.input), c.ok);
    if (c.ok) {
      EXPECT_EQ(f->ValueText(), QString::fromLatin1(c.textOrMsg));
    } else {
      EXPECT_EQ(rec->invalid, QStringList{QStringLiteral("Start price") + QString::fromLatin1(c.textOrMsg)});
      // A refused amount leaves the default Money{10000}, which is 1.00, shown with as many
      // decimals as the field keeps.
      EXPECT_EQ(f->ValueText(), c.four ? QStringLiteral("1.0000") : QStringLiteral("1.00"));
    }
  }
}

// ValueText and ValueClean part ways at zero: in a field that allows blanks the first is empty
// while the second still gives 0.00. Code that needs a number in the text should take the clean
// form. The amount itself comes back in ten-thousandths, 1234.50 as 12345000.
TEST(DatFieldCurrency, CleanAndCurrencyValue) {
  auto rec = emptyRecord();
  auto f = CDatFieldCurrency::create();
  f->init(rec.get(), "Price", "Price", Money{}, 0, QString(), true);
  EXPECT_EQ(f->ValueText(), QString());
  EXPECT_EQ(f->ValueClean(), QStringLiteral("0.00"));
  ASSERT_TRUE(f->ValidateAndSet(QStringLiteral("$1,234.5")));
  EXPECT_EQ(f->ValueClean(), QStringLiteral("1234.50"));
  EXPECT_EQ(f->CurrencyValue(), (Money{12345000}));
}

// A slash date is tried in the locale's order first and in the other order when that gives no
// date: 3/4/2007 is 4 March here, while 14/03/2007 has no month 14 and so becomes 14 March.
// 13/14/2007 fits neither and is refused. The text form leaves the time out at midnight, and 12:30
// AM is half past midnight.
TEST(DatFieldDate, TextFormsAndConversions) {
  const test::UserLocale us("en_US");  // the cases with slashes are month first
  struct Case {
    const char* input;
    bool ok;
    DateValue stored;
    const char* text;
  } cases[] = {
      {"2007-03-14T14:05:09", true, dateOf(2007, 3, 14, 14, 5, 9), "2007-03-14T14:05:09"},
      {"2007-03-14", true, dateOf(2007, 3, 14), "2007-03-14"},
      {"3/14/2007 2:05:09 PM", true, dateOf(2007, 3, 14, 14, 5, 9), "2007-03-14T14:05:09"},
      {"3/14/2007 12:30:00 AM", true, dateOf(2007, 3, 14, 0, 30), "2007-03-14T00:30:00"},
      {"3/4/2007", true, dateOf(2007, 3, 4), "2007-03-04"},
      {"14/03/2007 14:05", true, dateOf(2007, 3, 14, 14, 5), "2007-03-14T14:05:00"},
      {"14.03.2007 14:05:09", true, dateOf(2007, 3, 14, 14, 5, 9), "2007-03-14T14:05:09"},
      {"3/14/07", true, dateOf(2007, 3, 14), "2007-03-14"},
      {"1/2/99", true, dateOf(1999, 1, 2), "1999-01-02"},
      {"1899-12-29T06:00:00", true, DateValue{-1.25}, "1899-12-29T06:00:00"},
      {"13/14/2007", false, dateOf(2001, 1, 1), "2001-01-01"},
      {"2007-02-30", false, dateOf(2001, 1, 1), "2001-01-01"},
      {"soon", false, dateOf(2001, 1, 1), "2001-01-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto rec = emptyRecord();
    auto f = CDatFieldDate::create();
    f->init(rec.get(), "Start", "Start date");
    // A new date field holds the current moment, which no table could name, so a fixed date is put
    // in for the refused rows to keep.
    f->SetRawValue(dateOf(2001, 1, 1));
    EXPECT_EQ(f->ValidateAndSet(QString::fromLatin1(c.input)), c.ok);
    // Most seconds are not exact binary fractions of a day, so the comparison allows 1e-9 of a
    // day, which is less than a tenth of a millisecond.
    EXPECT_NEAR(f->date().days, c.stored.days, 1e-9);
    EXPECT_EQ(f->ValueText(), QString::fromLatin1(c.text));
    if (!c.ok) {
      EXPECT_EQ(rec->invalid, QStringList{"Start date is not a valid date."});
    }
  }
}

// The stored form is read without QDate: every day it reads must count as QDate
// counts it, and every day QDate refuses must be refused.
TEST(DatFieldDate, StoredFormCountsEveryDayAsTheCalendarDoes) {
  // Day counts are differences from this Julian day, so 30 December 1899 itself is 0 and the days
  // before it are negative.
  const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
  // The five-year runs are placed where the calendar is easiest to get wrong: the first years, the
  // leap years 1600, 2000 and 2400, and 1900 and 2100, which are divisible by four but not leap
  // years. The run from 1896 also crosses the epoch, where the sign of the count changes. The last
  // run stops at 9999, the highest year of four digits.
  for (const int first : {1, 1599, 1896, 1999, 2096, 2399, 9996}) {
    for (int y = first; y < first + 5 && y <= 9999; ++y) {
      for (int m = 1; m <= 12; ++m) {
        // Days 0 and 32 exist in no month, and 29 to 31 in some months alone, so every month is
        // tested past both of its ends.
        for (int d = 0; d <= 32; ++d) {
          const QByteArray text = QStringLiteral("%1-%2-%3T06:00:00")
                                      .arg(y, 4, 10, QLatin1Char('0'))
                                      .arg(m, 2, 10, QLatin1Char('0'))
                                      .arg(d, 2, 10, QLatin1Char('0'))
                                      .toLatin1();
          SCOPED_TRACE(text.constData());
          const QDate date(y, m, d);
          DateValue read;
          // The reader must agree with QDate on whether the day exists before its value is looked
          // at; for a refused day the value is not compared.
          ASSERT_EQ(dattext::readStoredDate(text.constData(), static_cast<size_t>(text.size()), &read),
                    date.isValid());
          if (!date.isValid()) continue;
          const qint64 n = date.toJulianDay() - epoch;
          // 06:00 is a quarter of a day, which a double holds exactly, so the comparison can be
          // exact. The quarter moves away from zero on either side of the epoch: one day after it
          // gives 1.25, one day before it -1.25.
          ASSERT_EQ(read.days, n >= 0 ? static_cast<double>(n) + 0.25 : static_cast<double>(n) - 0.25);
        }
      }
    }
  }
}

TEST(DatFieldDate, NewFieldHoldsTheMomentOfItsCreation) {
  auto rec = emptyRecord();
  // The clock is read before and after the field is made, so the field's moment can be checked
  // without knowing it: it must lie between the two, ends included.
  const DateValue before = dattext::now();
  auto f = CDatFieldDate::create();
  f->init(rec.get(), "Created", "Created");
  const DateValue after = dattext::now();
  EXPECT_GE(f->date().days, before.days);
  EXPECT_LE(f->date().days, after.days);
  const DateValue created = f->date();
  f->SetRawValue(dateOf(2001, 1, 1));
  f->Reset();
  // Reset goes back to the moment taken at creation rather than reading the clock again, so the
  // two values are equal to the last bit.
  EXPECT_EQ(f->date(), created);
  EXPECT_TRUE(rec->modified.isEmpty());
}

// The modified event follows a change of value, not a call: setting "new" a second time succeeds
// but adds nothing to the list.
TEST(DatField, ValidateAndSetRaisesOncePerChange) {
  auto rec = emptyRecord();
  auto f = CDatFieldString::create();
  f->init(rec.get(), "Title", "Title", "default");
  EXPECT_FALSE(rec->IsModified());
  EXPECT_TRUE(f->ValidateAndSet(QStringLiteral("new")));
  EXPECT_TRUE(f->ValidateAndSet(QStringLiteral("new")));
  EXPECT_EQ(rec->modified, QStringList{"Title"});
  EXPECT_TRUE(rec->IsModified());

  // Raw sets and Reset raise nothing.
  rec->setIsModified(false);
  f->SetRawValue(QStringLiteral("raw"));
  f->Reset();
  EXPECT_EQ(f->text(), QStringLiteral("default"));
  // The one entry is left from the set above. The raw set and the reset both changed the value
  // without adding to the list or marking the record.
  EXPECT_EQ(rec->modified, QStringList{"Title"});
  EXPECT_FALSE(rec->IsModified());
}

// A typed value is converted first, then shown to the record's check, then stored. The check
// therefore gets a Long for the text " 50 " and can compare it as a number, and whatever it leaves
// in value is what the field takes.
TEST(DatField, RecordCheckSeesTheConvertedValueAndMayChangeOrRefuseIt) {
  auto rec = emptyRecord();
  auto qty = CDatFieldLong::create();
  qty->init(rec.get(), "Qty", "Quantity", 1);
  QList<Variant::Type> seen;
  rec->check = [&](IDatField& field, Variant& value, bool& ok, QString& msg) {
    // The type is noted before any decision, so the list also counts the values that are then
    // refused.
    seen << value.type();
    if (field.key() != QLatin1String("Qty")) return;
    if (value.toLong() > 100) {
      // Clearing ok refuses the value, and msg becomes the text reported in place of the field's
      // own message.
      ok = false;
      msg = field.label() + QStringLiteral(" must be 100 or less.");
    } else if (value.toLong() == 0) {
      value = Variant(1);  // the handler's value is what gets stored
    }
  };
  EXPECT_TRUE(qty->ValidateAndSet(QStringLiteral(" 50 ")));
  EXPECT_EQ(qty->number(), 50);
  EXPECT_FALSE(qty->ValidateAndSet(QStringLiteral("500")));
  EXPECT_EQ(qty->number(), 50);
  EXPECT_EQ(rec->invalid, QStringList{"Quantity must be 100 or less."});
  EXPECT_TRUE(qty->ValidateAndSet(QStringLiteral("0")));
  // The check replaced the typed 0 by 1, and the set still counts as a success.
  EXPECT_EQ(qty->number(), 1);
  EXPECT_EQ(seen, (QList<Variant::Type>{Variant::Type::Long, Variant::Type::Long, Variant::Type::Long}));
  // A failed conversion never reaches the record's check.
  EXPECT_FALSE(qty->ValidateAndSet(QStringLiteral("many")));
  EXPECT_EQ(seen.size(), 3);
}

TEST(DatField, XmlElementDerivedAndMandatory) {
  // Collects the log lines, so it must exist before the read that reports a missing element.
  ky::test::TestRoot root;
  auto rec = emptyRecord();
  auto title = CDatFieldString::create();
  title->init(rec.get(), "Title", "Title", "a < b & \"c\"");
  auto calc = CDatFieldLong::create();
  // The last argument makes the field derived: it writes no element, and an element of its name in
  // the file is passed over, so the 99 read below leaves the 5 in place.
  calc->init(rec.get(), "Total", "Total", 5, 0, QString(), false, true);
  auto must = CDatFieldLong::create();
  // The element name given here differs from the key Qty and takes its place in the file. In the
  // record that holds both elements, the 12 of Quantity is read and the 7 of Qty is not.
  must->init(rec.get(), "Qty", "Quantity", 3, 0, QStringLiteral("Quantity"), true);
  auto opt = CDatFieldBoolean::create();
  opt->init(rec.get(), "Gift", "Gift", true);

  // The double quotes are escaped in the element text too, not just the signs that XML requires,
  // and the line ends in CR LF.
  EXPECT_EQ(written(*title), QStringLiteral("<Title>a &lt; b &amp; &quot;c&quot;</Title>\r\n"));
  EXPECT_EQ(written(*calc), QString());

  bool valid = true;
  EXPECT_TRUE(readFrom(*calc, "<Rec><Total>99</Total></Rec>", &valid));
  EXPECT_EQ(calc->number(), 5);
  EXPECT_TRUE(readFrom(*must, "<Rec><Quantity> 12 </Quantity><Qty>7</Qty></Rec>", &valid));
  EXPECT_EQ(must->number(), 12);
  EXPECT_TRUE(valid);

  // A missing mandatory element is the case that makes the read itself fail; a missing optional
  // one, as with Gift below, succeeds and keeps the value the field had.
  EXPECT_FALSE(readFrom(*must, "<Rec><Other>1</Other></Rec>", &valid));
  EXPECT_TRUE(root.logLines().join('\n').contains("ReadXML - Mandatory field (Quantity) not found in input file."));
  EXPECT_TRUE(readFrom(*opt, "<Rec/>", &valid));
  EXPECT_TRUE(opt->flag());

  // A bad value keeps the old one, clears isValid and is reported, but the read succeeds.
  EXPECT_TRUE(readFrom(*must, "<Rec><Quantity>x</Quantity></Rec>", &valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(must->number(), 12);
  EXPECT_EQ(rec->invalid.last(), QStringLiteral("Quantity is not a valid number."));
}

// A zero amount in a field that allows blanks is written as an element with no text, not left out,
// and such an element must read back as zero. The same empty element is an invalid number for a
// field that does not allow blanks.
TEST(DatField, CurrencyBlankElements) {
  auto rec = emptyRecord();
  auto blankOk = CDatFieldCurrency::create();
  blankOk->init(rec.get(), "Reserve", "Reserve", Money{}, 0, QString(), true);
  auto noBlank = CDatFieldCurrency::create();
  noBlank->init(rec.get(), "Start", "Start price", Money{50000});
  EXPECT_EQ(written(*blankOk), QStringLiteral("<Reserve></Reserve>\r\n"));
  EXPECT_EQ(written(*noBlank), QStringLiteral("<Start>5.00</Start>\r\n"));

  bool valid = true;
  // Starts from 3.00 so that the zero found after the read can come from the empty element alone.
  blankOk->SetRawValue(QStringLiteral("3.00"));
  EXPECT_TRUE(readFrom(*blankOk, "<Rec><Reserve/></Rec>", &valid));
  EXPECT_TRUE(valid);
  EXPECT_EQ(blankOk->CurrencyValue(), Money{});
  EXPECT_TRUE(readFrom(*noBlank, "<Rec><Start></Start></Rec>", &valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(noBlank->ValueText(), QStringLiteral("5.00"));

  // Older files hold grouped amounts of either locale.
  for (const char* xml : {"<Rec><Start>1,234.50</Start></Rec>", "<Rec><Start>1.234,50</Start></Rec>",
                          "<Rec><Start>$1,234.50</Start></Rec>", "<Rec><Start>1234.5</Start></Rec>"}) {
    SCOPED_TRACE(xml);
    valid = true;
    EXPECT_TRUE(readFrom(*noBlank, xml, &valid));
    EXPECT_TRUE(valid);
    // The grouping mark is dropped whether it is a comma or a point, and so is the dollar sign:
    // all four texts mean 1234.50. No locale is chosen for these reads.
    EXPECT_EQ(noBlank->ValueText(), QStringLiteral("1234.50"));
  }
}

// Older files hold dates in the general form of the desktop that wrote them: day
// and month are read in the order of the user's locale, the other order only when
// that gives no date; a text that no form reads is reported and changes nothing.
TEST(DatFieldDate, StoredDatesAreReadInTheUsersOrder) {
  // One log root serves all rows, so the lines of earlier rows are still in it when a later row is
  // checked.
  ky::test::TestRoot root;
  // Doubles as the value the field holds before each read and as the table's mark for an
  // unreadable text. No readable row may use this very date, or it would be taken for one that
  // must fail.
  const DateValue unchanged = dateOf(2010, 5, 6, 7, 8, 9);
  struct Case {
    const char* locale;
    const char* stored;
    DateValue date;  // unchanged: unreadable
  } cases[] = {
      {"en_GB", "05/03/2005 14:07:59", dateOf(2005, 3, 5, 14, 7, 59)},
      {"en_GB", "05/03/2005", dateOf(2005, 3, 5)},
      {"en_GB", "5/3/2005 2:07:59 PM", dateOf(2005, 3, 5, 14, 7, 59)},
      {"en_GB", "12/25/2005 14:07:59", dateOf(2005, 12, 25, 14, 7, 59)},  // no day-first date
      {"en_GB", "2005-03-05T14:07:59", dateOf(2005, 3, 5, 14, 7, 59)},
      {"fr_FR", "05/03/2005 14:07:59", dateOf(2005, 3, 5, 14, 7, 59)},
      {"de_DE", "05/03/2005 14:07:59", dateOf(2005, 3, 5, 14, 7, 59)},
      {"de_DE", "05.03.2005 14:07:59", dateOf(2005, 3, 5, 14, 7, 59)},
      {"de_DE", "05.03.05", dateOf(2005, 3, 5)},  // the locale's two-digit year, windowed
      {"de_DE", "05.03.45", dateOf(1945, 3, 5)},
      {"en_US", "05/03/2005 14:07:59", dateOf(2005, 5, 3, 14, 7, 59)},
      {"en_US", "5/3/2005 2:07:59 PM", dateOf(2005, 5, 3, 14, 7, 59)},
      {"en_US", "25/12/2005", dateOf(2005, 12, 25)},  // no month-first date
      {"en_US", "05.03.2005", dateOf(2005, 3, 5)},    // dots are day first everywhere
      {"ja_JP", "05/03/2005", dateOf(2005, 5, 3)},    // year, month, day
      {"C", "05/03/2005", dateOf(2005, 5, 3)},        // no locale: the US form
      {"en_GB", "31/31/2005", unchanged},
      {"en_US", "31/31/2005", unchanged},
      {"en_GB", "02/30/2005", unchanged},  // neither 2 of month 30 nor 30 February
      {"de_DE", "5 of March", unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.stored);
    // The same text depends on this setting: 05/03/2005 is 5 March for en_GB and 3 May for en_US.
    // It has to be in force for both the stored and the typed reading below.
    const test::UserLocale locale(c.locale);
    const bool readable = !(c.date == unchanged);
    // As read from a file...
    auto rec = emptyRecord();
    auto f = CDatFieldDate::create();
    f->init(rec.get(), "Start", "Start date");
    f->SetRawValue(unchanged);
    bool valid = true;
    const std::string xml = std::string("<Rec><Start>") + c.stored + "</Start></Rec>";
    // Remembers how many lines were logged so far, so that mid() below leaves just those of this
    // read.
    const qsizetype logged = root.logLines().size();
    EXPECT_TRUE(readFrom(*f, xml.c_str(), &valid));
    EXPECT_EQ(valid, readable);
    EXPECT_NEAR(f->date().days, c.date.days, 1e-9);
    const QStringList newLines = root.logLines().mid(logged);
    // An unreadable date must be logged exactly once with its text, and a readable one not at all,
    // even when it took the second order of day and month.
    EXPECT_EQ(newLines.filter(QStringLiteral("unreadable date '") + QString::fromLatin1(c.stored)).size(),
              readable ? 0 : 1)
        << newLines.join('\n').toStdString();
    // ...and as typed.
    f->SetRawValue(unchanged);
    // The typed text goes through the same order of day and month as the stored one, so both
    // entrances must agree on every row.
    EXPECT_EQ(f->ValidateAndSet(QString::fromLatin1(c.stored)), readable);
    EXPECT_NEAR(f->date().days, c.date.days, 1e-9);
  }
}

// 32/13/2010 is a date in neither order. The read still returns true, as one bad value does not
// stop the record; the loss shows in the cleared flag, the message to the record and the log line
// with the original text.
TEST(DatField, UnreadableStoredDateKeepsTheValueAndIsReported) {
  ky::test::TestRoot root;
  auto rec = emptyRecord();
  auto f = CDatFieldDate::create();
  f->init(rec.get(), "Start", "Start date");
  f->SetRawValue(dateOf(2010, 5, 6, 7, 8, 9));
  bool valid = true;
  EXPECT_TRUE(readFrom(*f, "<Rec><Start>32/13/2010</Start></Rec>", &valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(f->ValueText(), QStringLiteral("2010-05-06T07:08:09"));
  EXPECT_EQ(rec->invalid, QStringList{"Start date is not a valid date."});
  EXPECT_TRUE(root.logLines().join('\n').contains("unreadable date '32/13/2010'"));
}

// A value of only blanks is a text's whole value and the other kinds' empty value.
TEST(DatField, BlankValuesReadAsTextOrAsEmpty) {
  ky::test::TestRoot root;
  auto rec = emptyRecord();
  auto text = CDatFieldString::create();
  text->init(rec.get(), "Note", "Note");
  for (const QString& blank : {QStringLiteral("  "), QStringLiteral("\t"), QStringLiteral("\r\n")}) {
    SCOPED_TRACE(blank.toStdString());
    text->ValidateAndSet(blank);
    // The element is made by the field's own writer, which makes this a round trip: what the field
    // writes for blanks has to come back as the same blanks, with CR LF still CR LF.
    const QString xml = QStringLiteral("<Rec>") + written(*text) + QStringLiteral("</Rec>");
    // Without another value in between, a read that dropped the blanks and kept the old text would
    // pass unnoticed.
    text->SetRawValue(QStringLiteral("other"));
    bool valid = true;
    EXPECT_TRUE(readFrom(*text, xml.toUtf8().constData(), &valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(text->text(), blank);
  }

  // Each kind read from an empty element and from blanks, in two fields made alike.
  using Make = std::function<std::shared_ptr<IDatField>()>;
  // Every entry starts from a value other than the kind's empty one, so keeping the old value and
  // taking an empty one can be told apart. The name must equal the field's key, because the
  // element is built from it.
  const std::pair<const char*, Make> kinds[] = {
      {"Qty", [&] { auto f = CDatFieldLong::create(); f->init(rec.get(), "Qty", "Quantity", 3); return f; }},
      {"Start", [&] { auto f = CDatFieldDate::create(); f->init(rec.get(), "Start", "Start date"); f->SetRawValue(dateOf(2010, 5, 6)); return f; }},
      {"Gift", [&] { auto f = CDatFieldBoolean::create(); f->init(rec.get(), "Gift", "Gift", true); return f; }},
      {"Reserve", [&] { auto f = CDatFieldCurrency::create(); f->init(rec.get(), "Reserve", "Reserve", Money{30000}, 0, QString(), true); return f; }},
  };
  for (const auto& [tag, make] : kinds) {
    SCOPED_TRACE(tag);
    const QByteArray emptyXml = QByteArray("<Rec><") + tag + "></" + tag + "></Rec>";
    const QByteArray blankXml = QByteArray("<Rec><") + tag + ">  \t </" + tag + "></Rec>";
    auto empty = make();
    auto blank = make();
    bool emptyValid = true;
    bool blankValid = true;
    // What is compared is the agreement of the two reads, not a fixed result, as the kinds differ:
    // a blank quantity is refused and stays 3, while the reserve price allows blanks and becomes
    // zero. Two separate fields are used so that neither read can affect the other.
    EXPECT_EQ(readFrom(*blank, blankXml.constData(), &blankValid), readFrom(*empty, emptyXml.constData(), &emptyValid));
    EXPECT_EQ(blankValid, emptyValid);
    EXPECT_EQ(blank->ValueText(), empty->ValueText());
  }
}

// Reading takes each kind's own stored form straight from the element's bytes and
// every other text through the general reader: both must give what the general
// reader gives, checked as a typed value is (length, conversion, the messages),
// with the value's own type, and without a modified event.
TEST(DatField, StoredTextsReadAsTheGeneralReaderReadsThem) {
  using Make = std::function<std::shared_ptr<IDatField>(IDatItem*)>;
  // The makers take the record as an argument because every row has its own, and all use the key F
  // so that one element fits every kind. Their starting values are what the refused rows must
  // still show: 3, true, 3 February 2001, 5.00 and "old".
  const Make quantity = [](IDatItem* r) { auto f = CDatFieldLong::create(); f->init(r, "F", "Quantity", 3); return f; };
  const Make gift = [](IDatItem* r) { auto f = CDatFieldBoolean::create(); f->init(r, "F", "Gift", true); return f; };
  const Make start = [](IDatItem* r) {
    auto f = CDatFieldDate::create();
    f->init(r, "F", "Start date");
    f->SetRawValue(dateOf(2001, 2, 3));
    return f;
  };
  const Make price = [](IDatItem* r) {
    auto f = CDatFieldCurrency::create();
    f->init(r, "F", "Start price", Money{50000});
    return f;
  };
  // An amount with four decimals: 1.23 comes out as 1.2300, and zero as 0.0000 because blanks are
  // not allowed.
  const Make fine = [](IDatItem* r) {
    auto f = CDatFieldCurrency::create();
    f->init(r, "F", "Rate", Money{50000}, 0, QString(), false, false, false, true);
    return f;
  };
  // The limit of 5 is checked on stored texts too: "abcde" fits, and "ab\ncd" is refused because
  // its line end counts as two. The note below has no limit and takes the same text.
  const Make title = [](IDatItem* r) { auto f = CDatFieldString::create(); f->init(r, "F", "Title", "old", 5); return f; };
  const Make note = [](IDatItem* r) { auto f = CDatFieldString::create(); f->init(r, "F", "Note", "old"); return f; };
  struct Case {
    const Make* make;
    const char* stored;  // the element's text as it stands in the file
    const char* text;    // ValueText afterwards
    Variant::Type type;  // of the value afterwards
    const char* error;   // the FieldInvalid message, or none
  };
  using T = Variant::Type;
  // The rows sit on both sides of each limit. For amounts, 922337203685476.99 and
  // 922337203685477.00 pass and 922337203685477.01 is too large. For dates, the first and last
  // days of the years 1 to 9999 pass, year 0 is refused, and 29 February is taken in 2000 and 2012
  // but not in 1900 or 2010. Hour 24, minute 60 and second 60 are refused as well.
  const Case cases[] = {
      {&quantity, "42", "42", T::Long, nullptr},
      {&quantity, "-7", "-7", T::Long, nullptr},
      {&quantity, "007", "7", T::Long, nullptr},
      {&quantity, "2147483647", "2147483647", T::Long, nullptr},
      {&quantity, "-2147483648", "-2147483648", T::Long, nullptr},
      {&quantity, "2147483648", "3", T::Long, "Quantity is not a valid number."},
      {&quantity, "12345678901", "3", T::Long, "Quantity is not a valid number."},
      {&quantity, " 12 ", "12", T::Long, nullptr},
      {&quantity, "+5", "5", T::Long, nullptr},
      {&quantity, "5.5", "6", T::Long, nullptr},
      {&quantity, "-", "3", T::Long, "Quantity is not a valid number."},
      {&quantity, "", "3", T::Long, "Quantity is not a valid number."},
      {&gift, "false", "false", T::Bool, nullptr},
      {&gift, "FALSE", "false", T::Bool, nullptr},
      {&gift, "0", "false", T::Bool, nullptr},
      {&gift, "yes", "true", T::Bool, "Gift is not a boolean."},
      {&start, "2010-05-06T07:08:09", "2010-05-06T07:08:09", T::Date, nullptr},
      {&start, "2010-05-06", "2010-05-06", T::Date, nullptr},
      {&start, "2012-02-29T23:59:59", "2012-02-29T23:59:59", T::Date, nullptr},
      {&start, "2010-05-06 07:08", "2010-05-06T07:08:00", T::Date, nullptr},
      {&start, "2010-02-29", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&start, "2010-05-06T24:00:00", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&start, "0000-01-01", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&start, "0001-01-01", "0001-01-01", T::Date, nullptr},
      {&start, "9999-12-31T23:59:59", "9999-12-31T23:59:59", T::Date, nullptr},
      {&start, "1899-12-29T06:00:00", "1899-12-29T06:00:00", T::Date, nullptr},
      {&start, "2000-02-29", "2000-02-29", T::Date, nullptr},
      {&start, "1900-02-29", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&start, "2010-04-31", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&start, "2010-13-01", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&start, "2010-00-10", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&start, "2010-05-00", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&start, "2010-05-06T23:60:00", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&start, "2010-05-06T23:59:60", "2001-02-03", T::Date, "Start date is not a valid date."},
      {&price, "1234.50", "1234.50", T::String, nullptr},
      {&price, "0012.5", "12.50", T::String, nullptr},
      {&price, "12", "12.00", T::String, nullptr},
      {&price, "1234.565", "1234.56", T::String, nullptr},
      {&price, "1234.56789", "1234.57", T::String, nullptr},
      {&price, "1,234.50", "1234.50", T::String, nullptr},
      {&price, "922337203685477.00", "922337203685477.00", T::String, nullptr},
      {&price, "922337203685478.00", "5.00", T::String, "Start price is too large"},
      {&price, "-5.00", "5.00", T::String, "Start price must be a positive number"},
      {&price, "", "5.00", T::String, "Start price is not a valid number"},
      {&price, "0.50", "0.50", T::String, nullptr},
      {&price, "0.5", "0.50", T::String, nullptr},
      {&price, "00.50", "0.50", T::String, nullptr},
      {&price, "12.5000", "12.50", T::String, nullptr},
      {&price, "922337203685477.01", "5.00", T::String, "Start price is too large"},
      {&price, "922337203685476.99", "922337203685476.99", T::String, nullptr},
      {&price, "1922337203685477.00", "5.00", T::String, "Start price is too large"},
      {&price, "999999999999999.00", "5.00", T::String, "Start price is too large"},
      {&fine, "1.2345", "1.2345", T::String, nullptr},
      {&fine, "1.23", "1.2300", T::String, nullptr},
      {&fine, "0.0000", "0.0000", T::String, nullptr},
      {&title, "abcde", "abcde", T::String, nullptr},
      {&title, "abcdef", "old", T::String, "Title is too long."},
      {&title, "ab\ncd", "old", T::String, "Title is too long."},  // the line end counts twice
      {&note, "ab\ncd", "ab\r\ncd", T::String, nullptr},
      {&note, "x\x01y", "xy", T::String, nullptr},
      {&note, "caf\xc3\xa9 &amp; \xe2\x82\xac", "caf\u00e9 & \u20ac", T::String, nullptr},
  };
  ky::test::TestRoot root;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    auto rec = emptyRecord();
    auto f = (*c.make)(rec.get());
    // The stored text goes in unescaped, so a row that needs an ampersand must spell it as an
    // entity itself.
    const QByteArray xml = QByteArray("<Rec><F>") + c.stored + "</F></Rec>";
    bool valid = true;
    EXPECT_TRUE(readFrom(*f, xml.constData(), &valid));
    EXPECT_EQ(valid, c.error == nullptr);
    EXPECT_EQ(f->ValueText(), QString::fromUtf8(c.text));
    // An amount is held as text, so its type is String even after a plain number was read, and a
    // refused value must not change the type either.
    EXPECT_EQ(f->Value().type(), c.type);
    EXPECT_EQ(rec->invalid, c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList());
    // The reads that store a new value must be as silent as the refused ones, since loading a file
    // is not a change made by the user.
    EXPECT_TRUE(rec->modified.isEmpty());
    EXPECT_FALSE(rec->IsModified());
  }
}

// The record's own check runs on every value read, after the kind's conversion,
// and may change or refuse it, as for a value typed in; only the modified event
// is left out.
TEST(DatField, RecordCheckRunsOnValuesRead) {
  // The four fields share this record and are reached through it: init attached them, so one
  // ReadXML of the record reads them all and one check sees all their values.
  auto rec = emptyRecord();
  auto qty = CDatFieldLong::create();
  qty->init(rec.get(), "Qty", "Quantity", 1);
  auto title = CDatFieldString::create();
  title->init(rec.get(), "Title", "Title");
  auto start = CDatFieldDate::create();
  start->init(rec.get(), "Start", "Start date");
  auto price = CDatFieldCurrency::create();
  price->init(rec.get(), "Price", "Price");
  QList<Variant::Type> seen;
  rec->check = [&](IDatField& field, Variant& value, bool& ok, QString& msg) {
    seen << value.type();
    if (field.key() == QLatin1String("Qty") && value.toLong() > 100) {
      ok = false;
      msg = field.label() + QStringLiteral(" must be 100 or less.");
    } else if (field.key() == QLatin1String("Title")) {
      // Replacing the value works on reading as well: "shoes" in the file ends up as "SHOES" in
      // the field.
      value = Variant(value.toString().toUpper());
    }
  };
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<Rec><Qty>500</Qty><Title>shoes</Title><Start>2010-05-06</Start>"
                              "<Price>2.5</Price></Rec>",
                              dattext::kRecordParseOptions));
  bool valid = true;
  EXPECT_TRUE(rec->ReadXML(doc.document_element(), valid));
  // The refused quantity makes the whole record's flag false, yet the fields after it are still
  // read.
  EXPECT_FALSE(valid);
  EXPECT_EQ(qty->number(), 1);
  EXPECT_EQ(rec->invalid, QStringList{"Quantity must be 100 or less."});
  EXPECT_EQ(title->text(), QStringLiteral("SHOES"));
  EXPECT_EQ(start->ValueText(), QStringLiteral("2010-05-06"));
  EXPECT_EQ(price->ValueText(), QStringLiteral("2.50"));
  // The list shows one call for each field, the refused one included. The check gets the converted
  // type, so the date arrives as a Date and the amount as its text.
  EXPECT_EQ(seen, (QList<Variant::Type>{Variant::Type::Long, Variant::Type::String, Variant::Type::Date,
                                        Variant::Type::String}));
  EXPECT_TRUE(rec->modified.isEmpty());
  EXPECT_FALSE(rec->IsModified());

  // The fields still report the changes made after the read.
  EXPECT_TRUE(qty->ValidateAndSet(7));
  // Leaving out the event ends with the read: the next change to the quantity, from 1 to 7, is
  // reported and marks the record.
  EXPECT_EQ(rec->modified, QStringList{"Qty"});
  EXPECT_TRUE(rec->IsModified());
}
