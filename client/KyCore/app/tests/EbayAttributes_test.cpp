// Item-specific attributes: reading, control kinds, the stored value texts and
// every check of a value.
#include <QDate>
#include <QElapsedTimer>
#include <QLocale>
#include <gtest/gtest.h>

#include "EbayTestFiles.h"
#include "TestRoot.h"
#include "app/CGblEbayAttribute.h"
#include "app/CGblEbayTarget.h"
#include "app/EbayAttributeState.h"
#include "foundation/host/Utilities.h"

using namespace ky;

namespace {

// An attribute "Color" (id 10) with the given further elements; rules given one
// after the other go into one list.
std::shared_ptr<CGblEbayAttribute> color(QByteArray more) {
  // Joins neighbouring rule() results into one list: rule("A") + rule("B") ends the first list and
  // opens a second, and cutting out that seam leaves one ValidationRules element holding two R
  // elements. Only lists that touch are joined, so nothing, not even a space, may stand between
  // two rule() calls.
  more.replace("</ValidationRules><ValidationRules>", "");
  QString why;
  // Every attribute made here has the id 10 and the name "Color". The tests lean on both: messages
  // begin with "Color", and the value under test is stored under the key "10".
  auto a = test::ebayAttributeFrom("<A><AId>10</AId><Name>Color</Name>" + more + "</A>", &why);
  // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is reported
  // here and the null pointer still goes back to the caller. Tests that go on to use the pointer
  // in several places assert it themselves.
  EXPECT_TRUE(a) << why.toStdString();
  return a;
}

// Wraps a single rule in a whole ValidationRules list, so one call is enough for an attribute with
// one rule. Params is raw XML; each child element is a parameter known by its element name, such
// as <Min>2</Min>. Nothing is escaped, so the caller has to pass text that is legal XML.
QByteArray rule(const char* name, const QByteArray& params = {}) {
  return QByteArray("<ValidationRules><R Name=\"") + name + "\">" + params + "</R></ValidationRules>";
}

// Gives the value type that a drop-down date holds in a Dictionary. The typed date fields hold
// plain text instead, which is why only the drop-down tests use this.
DateValue day(int y, int m, int d) { return makeDate(QDate(y, m, d)); }

}  // namespace

TEST(EbayAttribute, AnElementWithOnlyAnIdTakesEveryDefault) {
  // Only the id is given, so each value checked below must come from the reader's defaults and not
  // from the element.
  const auto a = test::ebayAttributeFrom("<A><AId>77</AId></A>");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->AId(), "77");
  EXPECT_EQ(a->HashAId(), "77");
  // The element names no domain; this id is supplied by the test helper.
  EXPECT_EQ(a->domainId(), "d1");
  EXPECT_EQ(a->ValueType(), "S");
  EXPECT_EQ(a->Style(), "TE");
  EXPECT_TRUE(a->DefaultVisible());
  EXPECT_FALSE(a->DefaultRequired());
  EXPECT_TRUE(a->Other());
  // -1 stands for "no order given". An attribute can be read alone like this, but a domain file
  // that contains one is refused, because orders there start at 0.
  EXPECT_EQ(a->Order(), -1);
  EXPECT_TRUE(a->DefaultChoices().isEmpty());
  EXPECT_TRUE(a->rules().empty());
  EXPECT_TRUE(a->targets().empty());
  // The type here is "S", so there is no date format. Only type D fills one in when the file is
  // silent, and which one depends on the style.
  EXPECT_EQ(a->DateFormat(), "");
  EXPECT_EQ(a->ControlType(), "AttrText");
  EXPECT_EQ(a->LabelType(), "AttrLabel");
  // The label's visibility is a text, "True" or "False", while DefaultVisible of the attribute
  // itself is a bool. The two are set by different elements, NameVisible and Visible.
  EXPECT_EQ(a->LabelVisible(), "True");
  const EbayAttributeState s(a);
  EXPECT_TRUE(s.visible());
  EXPECT_FALSE(s.required());
  EXPECT_TRUE(s.UseDefaults());
  // Compares addresses, not contents: a new state refers to the attribute's own dictionary instead
  // of holding a copy. UseDefaults and later resets rely on this sharing.
  EXPECT_EQ(&s.choices(), &a->DefaultChoices());
}

TEST(EbayAttribute, ReadsEveryElementOfTheFile) {
  // Each element is given a value that differs from its default, so a value that was not read
  // cannot pass by chance. The line breaks inside the raw string also show that white space
  // between elements does no harm.
  const auto a = color(R"(<NameVisible>0</NameVisible><Type>D</Type><Style>DR</Style><Other>0</Other><Order>3</Order>
      <Unit>cm</Unit><Visible>0</Visible><Required>1</Required><HelpText>Pick one</HelpText>
      <Choices><C VId="1">2003</C><C VId="2">2004</C></Choices>
      <Dependencies><T AId="11"><V VId="1"><Act type="SM"><Visible>1</Visible></Act></V></T><T AId="12"/></Dependencies>)"
                       + rule("MinIntValidationRule", "<Min>2</Min>"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->FullName(), "Color");
  EXPECT_EQ(a->LabelVisible(), "False");
  EXPECT_FALSE(a->Other());
  EXPECT_EQ(a->Order(), 3);
  EXPECT_EQ(a->Unit(), "cm");
  EXPECT_EQ(a->DateFormat(), "YYYYMMDD");  // the drop-down's default
  EXPECT_FALSE(a->DefaultVisible());
  EXPECT_TRUE(a->DefaultRequired());
  EXPECT_EQ(a->HelpText(), "Pick one");
  EXPECT_EQ(a->ControlType(), "AttrDate");
  // The help text turns the label into a link; without it the label kind is "AttrLabel", as the
  // defaults test shows.
  EXPECT_EQ(a->LabelType(), "AttrLink");
  EXPECT_EQ(a->DefaultChoices().Keys(), (QStringList{"1", "2"}));
  EXPECT_EQ(a->DefaultChoices().item("2").toString(), "2004");
  // Target 12 has no V element and is still listed. A target exists because its T element does,
  // even when no value leads to an action.
  EXPECT_EQ(a->EbayTargetDict().Keys(), (QStringList{"11", "12"}));
  ASSERT_EQ(a->targets().size(), 2u);
  EXPECT_EQ(a->targets()[0]->sourceAId(), "10");
  EXPECT_EQ(a->targets()[0]->targetAId(), "11");
  // A dependency is looked up by the value id of the source attribute. Value 1 has a V element
  // under target 11 and value 2 has none, so the second lookup gives null.
  EXPECT_TRUE(a->targets()[0]->EbayDependency("1"));
  EXPECT_FALSE(a->targets()[0]->EbayDependency("2"));
  ASSERT_EQ(a->rules().size(), 1u);
  EXPECT_EQ(a->rules()[0].Name(), "MinIntValidationRule");
  EXPECT_EQ(a->rules()[0].Parameters().item("Min").toString(), "2");

  // A date outside the drop-down keeps "YYYY0000" unless the file says otherwise.
  EXPECT_EQ(color("<Type>D</Type>")->DateFormat(), "YYYY0000");
  // The format is kept exactly as written, small letters included. The date check must therefore
  // ignore letter case itself, which the "0000mmdd" row of the date test covers.
  EXPECT_EQ(color("<Type>D</Type><DateFormat>0000mm00</DateFormat>")->DateFormat(), "0000mm00");
}

TEST(EbayAttribute, RefusesElementsWithoutIdOrWithRepeatedIds) {
  // Each element breaks one rule and must give a null attribute together with a reason. An AId
  // holding only a space counts as missing, and repeats are refused on three levels: choice ids,
  // target ids within the attribute, and value ids within one target.
  struct Case {
    const char* element;
    // A piece of the reason, searched for with contains(), so the wording around it may change
    // without breaking the test.
    const char* why;
  } cases[] = {
      {"<A><Name>x</Name></A>", "an attribute has no AId"},
      {"<A><AId> </AId></A>", "an attribute has no AId"},
      {"<A><AId>1</AId><Choices><C VId='4'>a</C><C VId='4'>b</C></Choices></A>", "repeats"},
      {"<A><AId>1</AId><Dependencies><T AId='2'/><T AId='2'/></Dependencies></A>", "twice"},
      {"<A><AId>1</AId><Dependencies><T AId='2'><V VId='3'/><V VId='3'/></T></Dependencies></A>", "two dependencies"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a reason left by an earlier row cannot satisfy a later one.
    QString why;
    EXPECT_FALSE(test::ebayAttributeFrom(c.element, &why)) << c.element;
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << c.element << " -> " << why.toStdString();
  }
}

TEST(EbayAttribute, ARuleThatCannotBeReadEndsTheRulesButKeepsTheAttribute) {
  // Made before the attribute is read, because the log line is written during the reading and is
  // looked up through this object afterwards.
  test::TestRoot root;
  const auto a = color(R"(<ValidationRules><R Name="StringLengthRule"><Length>3</Length></R>
      <R Name="MinIntValidationRule"><Min>1</Min><Min>2</Min></R><R Name="RequiredRule"><Required/></R></ValidationRules>)");
  ASSERT_TRUE(a);
  // The second rule gives Min twice and cannot be read. Reading stops there, so the sound
  // RequiredRule after it is dropped as well; only the rule before the bad one stays in force.
  ASSERT_EQ(a->rules().size(), 1u);
  EXPECT_EQ(a->rules()[0].Name(), "StringLengthRule");
  EXPECT_TRUE(root.logLines().join('\n').contains("repeats a parameter"));
}

TEST(EbayAttribute, ControlAndLabelKinds) {
  // The style picks the control. The value type matters in the rows only for DR, where D gives a
  // date control and S (the default) or N a combo box. An unknown style gives an empty text
  // instead of falling back to a text field.
  struct Case {
    const char* more;
    const char* control;
  } cases[] = {{"<Style>DR</Style><Type>D</Type>", "AttrDate"}, {"<Style>DR</Style>", "AttrCombo"},
               {"<Style>DR</Style><Type>N</Type>", "AttrCombo"}, {"<Style>TE</Style>", "AttrText"},
               {"<Style>CB</Style>", "AttrCheck"},                {"<Style>MU</Style>", "AttrMulti"},
               {"<Style>XX</Style>", ""}};
  for (const Case& c : cases) EXPECT_EQ(color(c.more)->ControlType(), QLatin1String(c.control)) << c.more;
  EXPECT_EQ(color("<HelpText>h</HelpText>")->LabelType(), "AttrLink");
  EXPECT_EQ(color("")->LabelType(), "AttrLabel");
}

// ---- dates

TEST(EbayAttribute, DatesCheckByTheirFormat) {
  // Parts written as zeros in the format are not part of the date, and the others are checked as
  // far as they can be. Without a year, 29 February passes ("00000229") and the 30th fails;
  // without a month, day 31 passes and 32 fails. A full date needs eight digits, but "200400" and
  // "0000500" pass for a year and a month. A format of zeros alone accepts nothing here, while an
  // unknown layout such as DDMMYYYY accepts any text.
  struct Case {
    const char* format;
    const char* text;
    bool valid;
  } cases[] = {
      {"YYYYMMDD", "20040307", true},  {"YYYYMMDD", "20040230", false}, {"YYYYMMDD", "2004037", false},
      {"YYYYMMDD", "2004-3-7", false}, {"YYYYMMDD", "00000101", false},
      {"YYYY0000", "20040000", true},  {"YYYY0000", "02004000", false}, {"YYYY0000", "2004", false},
      {"YYYY0000", "200400", true},   {"YYYY0000", "+2004000", false}, {"YYYY0000", "199", false},
      {"YYYYMM00", "20041200", true},  {"YYYYMM00", "20041300", false},
      {"YYYY00DD", "20040031", true},  {"YYYY00DD", "20040032", false},
      {"0000MMDD", "00000229", true},  {"0000MMDD", "00000230", false}, {"0000mmdd", "00000229", true},
      {"0000MM00", "00001100", true},  {"0000MM00", "0000500", true},   {"0000MM00", "00001300", false},
      {"0000MM00", "000000", false},   {"000000DD", "00000031", true},  {"000000DD", "00000032", false},
      {"00000000", "00000000", false}, {"DDMMYYYY", "anything", true},
  };
  for (const Case& c : cases) {
    const auto a = color(QByteArray("<Type>D</Type><DateFormat>") + c.format + "</DateFormat>");
    // IsValidDate takes the bare date text. The value id and its separator, which the stored texts
    // carry, must have been taken off before.
    EXPECT_EQ(a->IsValidDate(QLatin1String(c.text)), c.valid) << c.format << " " << c.text;
  }
}

TEST(EbayAttribute, DoFormatAndUndoFormatRoundTripTexts) {
  const auto a = color("<Style>MU</Style><Choices><C VId='12'>Red</C><C VId='14'>Blue</C></Choices>");
  EXPECT_EQ(a->DoFormat(Dictionary()), "");
  // The stored form is one entry per value, id and text parted by a backslash and a semicolon,
  // entries parted by "@@". In the C++ literals the backslash is doubled, so "12\\;Red" is the
  // eight-character text 12\;Red.
  Dictionary d;
  d.Add("12", "Red");
  d.Add("14", "Blue");
  EXPECT_EQ(a->DoFormat(d), "12\\;Red@@14\\;Blue");
  EXPECT_EQ(a->UndoFormat("12\\;Red@@14\\;Blue"), d);

  // The special ids of typed values travel the same way, in the control's order.
  Dictionary typed;
  // The entries are added neither in numeric nor in text order, to show that DoFormat keeps the
  // order of insertion. The last text has a backslash of its own, which survives because only a
  // backslash followed by a semicolon parts id from text.
  typed.Add("-6", "Teal");
  typed.Add("12", "Red");
  typed.Add("-3", "a\\b");
  const QString text = a->DoFormat(typed);
  EXPECT_EQ(text, "-6\\;Teal@@12\\;Red@@-3\\;a\\b");
  EXPECT_EQ(a->UndoFormat(text), typed);
  // An entry without "\;" is skipped; a value id twice gives nothing.
  EXPECT_EQ(a->UndoFormat("12\\;Red@@junk").Keys(), QStringList{"12"});
  // A repeated id empties the whole result; the first entry is not kept. Validate differs here:
  // its rules on the number of values do count "-6\\;a@@-6\\;b" as two.
  EXPECT_TRUE(a->UndoFormat("-6\\;a@@-6\\;b").isEmpty());
}

TEST(EbayAttribute, NumbersAreStoredWithAPointAndShownInTheUsersLocale) {
  const auto a = color("<Type>N</Type>");
  // The expected texts are built from the machine's own locale, so the test holds under whatever
  // settings it runs.
  const QLocale user = QLocale::system();
  Dictionary d;
  // QLocale puts group separators in by default, so with US settings this is "$1,234.5". DoFormat
  // has to drop both the currency sign and the grouping and write the decimal separator as a
  // point, giving 1234.5.
  d.Add("-3", QStringLiteral("$") + user.toString(1234.5, 'f', 1));
  const QString stored = a->DoFormat(d);
  EXPECT_EQ(stored, "-3\\;1234.5");
  const Dictionary shown = a->UndoFormat(stored);
  // The shown text gets the user's decimal separator but neither the grouping nor the currency
  // sign back. What the user typed is therefore not restored letter for letter; only the number
  // is.
  EXPECT_EQ(shown.item("-3").toString(), QStringLiteral("1234") + DecimalSeparator() + QStringLiteral("5"));
  // Storing the shown text again must give the same stored text, or a value would change each time
  // an editor was opened and saved.
  EXPECT_EQ(a->DoFormat(shown), stored);

  Dictionary two;
  two.Add("-3", "7");
  two.Add("5", QStringLiteral("0") + DecimalSeparator() + QStringLiteral("25"));
  EXPECT_EQ(a->DoFormat(two), "-3\\;7@@5\\;0.25");
  EXPECT_EQ(a->DoFormat(a->UndoFormat(a->DoFormat(two))), "-3\\;7@@5\\;0.25");
}

TEST(EbayAttribute, DropDownDatesRoundTripInEveryFormat) {
  // Formats without a year are shown with the current one, so the expected dates depend on the day
  // the test runs.
  const int thisYear = QDate::currentDate().year();
  // The stored text always has eight digits, with zeros for the parts that the format leaves out.
  // On the way back a missing month or day becomes 1 and a missing year this year: 7 March 2004
  // under "000000DD" is stored as 00000007 and shown as 7 January of this year.
  struct Case {
    const char* format;
    const char* stored;        // of 7 March 2004
    int y, m, d;               // the date shown again (0: this year)
  } cases[] = {
      {"YYYYMMDD", "20040307", 2004, 3, 7}, {"YYYY0000", "20040000", 2004, 1, 1}, {"YYYYMM00", "20040300", 2004, 3, 1},
      {"0000MMDD", "00000307", 0, 3, 7},    {"0000MM00", "00000300", 0, 3, 1},    {"000000DD", "00000007", 0, 1, 7},
  };
  for (const Case& c : cases) {
    const auto a = color(QByteArray("<Type>D</Type><Style>DR</Style><DateFormat>") + c.format + "</DateFormat>");
    Dictionary d;
    // A drop-down keeps a real date value under the id -5, while a typed date is text under -3.
    // DoFormat and UndoFormat have to treat the two differently although the stored digits are the
    // same.
    d.Add("-5", day(2004, 3, 7));
    const QString stored = a->DoFormat(d);
    EXPECT_EQ(stored, QStringLiteral("-5\\;") + QLatin1String(c.stored)) << c.format;
    const Dictionary back = a->UndoFormat(stored);
    EXPECT_EQ(back.item("-5").toDate(), day(c.y ? c.y : thisYear, c.m, c.d)) << c.format;
    // The parts filled in for display must not reach the stored text. A date shown as 7 January of
    // this year is again stored as 00000007, not with its year and month.
    EXPECT_EQ(a->DoFormat(back), stored) << c.format;
  }
  // Several dates, and the default format of the drop-down.
  const auto a = color("<Type>D</Type><Style>DR</Style>");
  Dictionary d;
  d.Add("-5", day(2004, 3, 7));
  d.Add("8", day(1999, 12, 31));
  EXPECT_EQ(a->DoFormat(d), "-5\\;20040307@@8\\;19991231");
  EXPECT_EQ(a->UndoFormat("-5\\;20040307@@8\\;19991231"), d);
  // An empty stored date is no date; a format the layouts do not know stores nothing.
  EXPECT_TRUE(a->UndoFormat("-5\\;").item("-5").isNull());
  // The ids stay and only the texts are empty. The date check does know YYYY00DD, so a format that
  // passes there is not thereby one the drop-down can store.
  EXPECT_EQ(color("<Type>D</Type><Style>DR</Style><DateFormat>YYYY00DD</DateFormat>")->DoFormat(d), "-5\\;@@8\\;");
}

TEST(EbayAttribute, TypedDatesRoundTripInEveryFormat) {
  // The user types only the parts that the format has. Storing pads them to eight digits, each
  // part in its fixed place: "03" under 0000MM00 becomes 00000300. Showing takes the padding away
  // again.
  struct Case {
    const char* format;
    const char* typed;
    const char* stored;
  } cases[] = {
      {"YYYYMMDD", "20040307", "20040307"}, {"YYYY0000", "2004", "20040000"}, {"YYYYMM00", "200403", "20040300"},
      {"0000MMDD", "0307", "00000307"},     {"0000MM00", "03", "00000300"},   {"000000DD", "07", "00000007"},
  };
  for (const Case& c : cases) {
    const auto a = color(QByteArray("<Type>D</Type><Style>TE</Style><DateFormat>") + c.format + "</DateFormat>");
    Dictionary d;
    d.Add("-3", QString::fromLatin1(c.typed));
    const QString stored = a->DoFormat(d);
    EXPECT_EQ(stored, QStringLiteral("-3\\;") + QLatin1String(c.stored)) << c.format;
    // Compares whole dictionaries, so both the id and the typed text must return unchanged,
    // including the leading zero of "03" or "07".
    EXPECT_EQ(a->UndoFormat(stored), d) << c.format;
  }
  // An empty stored date comes back as empty text and is not filled up with zeros or a default
  // year.
  EXPECT_EQ(color("<Type>D</Type>")->UndoFormat("-3\\;").item("-3").toString(), "");
}

// ---- checks

TEST(EbayAttribute, EveryRuleWithPassingAndFailingValues) {
  test::TestRoot root;  // the log of the patterns that cannot be used
  // One row is one attribute, one value and the expected outcome. Each attribute is built anew
  // from its row, so the rows do not influence one another and new ones can go anywhere in the
  // table.
  struct Case {
    const char* label;
    QByteArray more;       // the attribute's further elements
    // In the stored form, with the value id in front. A null here means a generated text one
    // character longer than Validate accepts; the loop below builds it.
    const char* val;       // its value text
    // Null leaves attribute 11 out of the listing altogether, while "" or "-3\\;" puts it in
    // without a text. The "to is empty" rows cover all three.
    const char* peer;      // the value text of attribute 11, or null
    const char* msg;       // null: the value passes
  };
  // With a full date format the value is checked as a date before any rule runs, so 20030229 fails
  // even without one. The date rules below can then concentrate on the second date, taken from the
  // peer attribute.
  const QByteArray date = "<Type>D</Type><DateFormat>YYYYMMDD</DateFormat>";
  // Used with a PrecisionRule placed in front of a date rule. PrecisionRule hands a rewritten text
  // to the rules after it, so 00000300, a good month at first, no longer reads as a date. This is
  // the way the rows reach the "from" date's own format error.
  const QByteArray month = "<Type>D</Type><DateFormat>0000MM00</DateFormat>";
  // Names the attribute that holds the "to" date. The rule finds its text in the dictionary given
  // to Validate, under the key "11"; the attribute being checked holds the "from" date.
  const QByteArray peer = "<PeerAttributeId>11</PeerAttributeId>";
  // Both bounds belong to the range, so 1 and 10 pass while 0.5 and 10.5 fail. Max is compared
  // first: with Min left out, 6 against a Max of 5 still gets "cannot be > 5", and only 4, which
  // passes Max, runs into the missing Min.
  const QByteArray range = "<Min>1</Min><Max>10</Max>";
  // A value whose id is one of these is accepted at once and skips the rules: "7\\;Blue" passes a
  // length limit of 1 and a minimum of three values. Any other id must be one the control allows
  // for free values, so -6 passes in a drop-down but -3 does not, and check boxes refuse -3 too.
  const QByteArray choices = "<Choices><C VId='7'>Blue</C><C VId='8'>Red</C></Choices>";
  // For a drop-down date the choices are years, compared with the year of the date and not with
  // its id. 20040307 passes because 2004 is a choice text, and 20050307 fails. Without any choices
  // every year is allowed.
  const QByteArray years = "<Choices><C VId='1'>2003</C><C VId='2'>2004</C></Choices>";
  // Some rows fix details that are easy to lose. In a mask, a capital X fits a digit and a capital
  // A a letter, while small letters stand for themselves; masks and patterns are searched for
  // anywhere in the text. Trailing zeros do not count towards precision, so 3.1400 has two places.
  // A minimum number of values does not apply when nothing is chosen. Rules run in file order and
  // the first failure gives the message, whereas DateNullCheckRule, with both dates empty, reports
  // the second.
  const std::vector<Case> cases = {
      // required state, choices, value type
      {"required and empty", "<Required>1</Required>" + rule("RequiredRule", "<Required/>"), "", nullptr,
       "Color is required"},
      {"not required and empty", "", "", nullptr, nullptr},
      {"a choice's id", choices + rule("StringLengthRule", "<Length>1</Length>"), "7\\;Blue", nullptr, nullptr},
      {"an id that is no choice", choices, "9\\;Green", nullptr, "Value for Color is not valid"},
      {"several choices", "<Style>MU</Style>" + choices, "7\\;Blue@@8\\;Red", nullptr, nullptr},
      {"one of several is no choice", "<Style>MU</Style>" + choices, "7\\;Blue@@3\\;x", nullptr,
       "Value for Color is not valid"},
      {"check boxes: typed value", "<Style>CB</Style>" + choices, "-3\\;Blue", nullptr, "Value for Color is not valid"},
      {"check boxes: nothing ticked", "<Style>CB</Style>" + choices, "", nullptr, nullptr},
      {"drop-down: typed value", "<Style>DR</Style>" + choices, "-3\\;Teal", nullptr, "Value for Color is not valid"},
      {"drop-down: other value", "<Style>DR</Style>" + choices, "-6\\;Teal", nullptr, nullptr},
      {"drop-down date: year a choice", "<Style>DR</Style>" + date + years, "-5\\;20040307", nullptr, nullptr},
      {"drop-down date: year no choice", "<Style>DR</Style>" + date + years, "-5\\;20050307", nullptr,
       "Value for Color is not valid"},
      {"drop-down date: no choices", "<Style>DR</Style>" + date, "-5\\;20050307", nullptr, nullptr},
      {"number", "<Type>N</Type>", "-3\\;12.5", nullptr, nullptr},
      {"not a number", "<Type>N</Type>", "-3\\;12,5x", nullptr, "Color is not correctly formatted"},
      {"date", date, "-3\\;20040229", nullptr, nullptr},
      {"not a date", date, "-3\\;20030229", nullptr, "Color is not correctly formatted"},
      {"a value past the longest checked", rule("RegularExpressionValidationRule", "<Regex>a</Regex>"),
       nullptr, nullptr, "Color is too long. Max allowed length is 1000"},

      {"DateNullCheckRule: both dates", date + rule("DateNullCheckRule", peer), "-3\\;20040101", "-3\\;20040202", nullptr},
      {"DateNullCheckRule: from empty", date + rule("DateNullCheckRule", peer), "-3\\;", "-3\\;20040202",
       "Color - from is empty"},
      {"DateNullCheckRule: to empty", date + rule("DateNullCheckRule", peer), "-3\\;20040101", nullptr,
       "Color - to is empty"},
      {"DateNullCheckRule: both empty, the last check speaks", date + rule("DateNullCheckRule", peer), "", "-3\\;",
       "Color - to is empty"},
      {"DateNullCheckRule: to no date", date + rule("DateNullCheckRule", peer), "-3\\;20040101", "-3\\;2004",
       "Color is not correctly formatted"},
      {"DateNullCheckRule: from no date", month + rule("PrecisionRule", "<Precision>0</Precision>") +
                                               rule("DateNullCheckRule", peer),
       "-3\\;00000300", "-3\\;00000400", "Color from is not correctly formatted"},

      {"DateRangeValidationRule: in order", date + rule("DateRangeValidationRule", peer), "-3\\;20040101",
       "-3\\;20040102", nullptr},
      {"DateRangeValidationRule: same day", date + rule("DateRangeValidationRule", peer), "-3\\;20040101",
       "-3\\;20040101", nullptr},
      {"DateRangeValidationRule: to before from", date + rule("DateRangeValidationRule", peer), "-3\\;20040301",
       "-3\\;20040201", "Color date to < date from"},
      {"DateRangeValidationRule: to empty", date + rule("DateRangeValidationRule", peer), "-3\\;20040301", "",
       "Color - to is empty"},
      {"DateRangeValidationRule: to no date", date + rule("DateRangeValidationRule", peer), "-3\\;20040301",
       "-3\\;20041301", "Color is not correctly formatted"},
      {"DateRangeValidationRule: from empty", date + rule("DateRangeValidationRule", peer), "", nullptr, nullptr},

      {"DateValidationRule: a date", date + rule("DateValidationRule"), "-3\\;20040301", nullptr, nullptr},
      {"DateValidationRule: no date after rewriting",
       month + rule("PrecisionRule", "<Precision>0</Precision>") + rule("DateValidationRule"), "-3\\;00000300",
       nullptr, "Color is not correctly formatted"},

      {"DecimalSeparatorNotAllowedRule: whole", rule("DecimalSeparatorNotAllowedRule", "<Separator>.</Separator>"),
       "-3\\;125", nullptr, nullptr},
      {"DecimalSeparatorNotAllowedRule: separator", rule("DecimalSeparatorNotAllowedRule", "<Separator>.</Separator>"),
       "-3\\;12.5", nullptr, "Color cannot contain separator ."},
      {"DecimalSeparatorNotAllowedRule: no number", rule("DecimalSeparatorNotAllowedRule", "<Separator>.</Separator>"),
       "-3\\;abc", nullptr, "Color must be numeric"},
      {"NumberSeparatorNotAllowedRule: letter case ignored", rule("NumberSeparatorNotAllowedRule", "<Separator>e</Separator>"),
       "-3\\;1E5", nullptr, "Color cannot contain separator e"},
      {"NumberSeparatorNotAllowedRule: whole", rule("NumberSeparatorNotAllowedRule", "<Separator>e</Separator>"),
       "-3\\;15", nullptr, nullptr},
      {"ThousandsSeparatorNotAllowedRule: separator", rule("ThousandsSeparatorNotAllowedRule", "<Separator>,</Separator>"),
       "-3\\;1,250", nullptr, "Color cannot contain separator ,"},
      {"ThousandsSeparatorNotAllowedRule: plain", rule("ThousandsSeparatorNotAllowedRule", "<Separator>,</Separator>"),
       "-3\\;1250", nullptr, nullptr},

      {"DoubleRangeValidationRule: inside", rule("DoubleRangeValidationRule", range), "-3\\;9.5", nullptr, nullptr},
      {"DoubleRangeValidationRule: bounds pass", rule("DoubleRangeValidationRule", range), "-3\\;10", nullptr, nullptr},
      {"DoubleRangeValidationRule: above", rule("DoubleRangeValidationRule", range), "-3\\;10.5", nullptr,
       "Color cannot be > 10"},
      {"DoubleRangeValidationRule: below", rule("DoubleRangeValidationRule", range), "-3\\;0.5", nullptr,
       "Color cannot be < 1"},
      {"DoubleRangeValidationRule: no number", rule("DoubleRangeValidationRule", range), "-3\\;ten", nullptr,
       "Color must be numeric"},
      {"IntRangeValidationRule: inside", rule("IntRangeValidationRule", range), "-3\\;1", nullptr, nullptr},
      {"IntRangeValidationRule: above", rule("IntRangeValidationRule", range), "-3\\;11", nullptr, "Color cannot be > 10"},
      {"IntRangeValidationRule: below", rule("IntRangeValidationRule", range), "-3\\;0", nullptr, "Color cannot be < 1"},
      {"MaxDoubleValidationRule: pass", rule("MaxDoubleValidationRule", "<Max>2.5</Max>"), "-3\\;2.5", nullptr, nullptr},
      {"MaxDoubleValidationRule: above", rule("MaxDoubleValidationRule", "<Max>2.5</Max>"), "-3\\;2.51", nullptr,
       "Color cannot be > 2.5"},
      {"MaxIntValidationRule: above", rule("MaxIntValidationRule", "<Max>3</Max>"), "-3\\;4", nullptr,
       "Color cannot be > 3"},
      {"MaxIntValidationRule: no number", rule("MaxIntValidationRule", "<Max>3</Max>"), "-3\\;x", nullptr,
       "Color must be numeric"},
      {"MinDoubleValidationRule: below", rule("MinDoubleValidationRule", "<Min>0.5</Min>"), "-3\\;0.4", nullptr,
       "Color cannot be < 0.5"},
      {"MinIntValidationRule: pass", rule("MinIntValidationRule", "<Min>3</Min>"), "-3\\;3", nullptr, nullptr},
      {"MinIntValidationRule: below", rule("MinIntValidationRule", "<Min>3</Min>"), "-3\\;-1", nullptr,
       "Color cannot be < 3"},

      {"MaskCheckRule: fits", rule("MaskCheckRule", "<Mask>XXX-AA</Mask>"), "-3\\;123-ab", nullptr, nullptr},
      {"MaskCheckRule: found inside", rule("MaskCheckRule", "<Mask>XXX-AA</Mask>"), "-3\\;n 123-ab", nullptr, nullptr},
      {"MaskCheckRule: does not fit", rule("MaskCheckRule", "<Mask>XXX-AA</Mask>"), "-3\\;12-ab", nullptr,
       "Color is not correctly formatted"},
      {"MaskCheckRule: small letters stay", rule("MaskCheckRule", "<Mask>xa</Mask>"), "-3\\;1b", nullptr,
       "Color is not correctly formatted"},
      {"MaskCheckRule: case counts", rule("MaskCheckRule", "<Mask>xa</Mask>"), "-3\\;XA", nullptr,
       "Color is not correctly formatted"},

      {"MultiSelectMaxNumberValuesRule: at max", "<Style>MU</Style>" + rule("MultiSelectMaxNumberValuesRule", "<Max>2</Max>"),
       "-6\\;a@@-6\\;b", nullptr, nullptr},
      {"MultiSelectMaxNumberValuesRule: above", "<Style>MU</Style>" + rule("MultiSelectMaxNumberValuesRule", "<Max>2</Max>"),
       "-6\\;a@@-6\\;b@@-6\\;c", nullptr, "Color cannot be > 2"},
      {"MultiSelectMinMaxNumberValuesRule: above",
       "<Style>MU</Style>" + rule("MultiSelectMinMaxNumberValuesRule", "<Min>2</Min><Max>3</Max>"),
       "-6\\;a@@-6\\;b@@-6\\;c@@-6\\;d", nullptr, "Color cannot be > 3"},
      {"MultiSelectMinMaxNumberValuesRule: below",
       "<Style>MU</Style>" + rule("MultiSelectMinMaxNumberValuesRule", "<Min>2</Min><Max>3</Max>"), "-6\\;a", nullptr,
       "Color cannot be < 2"},
      {"MultiSelectMinNumberValuesRule: below", "<Style>MU</Style>" + rule("MultiSelectMinNumberValuesRule", "<Min>2</Min>"),
       "-6\\;a", nullptr, "Color cannot be < 2"},
      {"MultiSelectMinNumberValuesRule: enough", "<Style>MU</Style>" + rule("MultiSelectMinNumberValuesRule", "<Min>2</Min>"),
       "-6\\;a@@-6\\;b", nullptr, nullptr},
      {"MultiSelectMinNumberValuesRule: choices are not counted",
       "<Style>MU</Style>" + choices + rule("MultiSelectMinNumberValuesRule", "<Min>3</Min>"), "7\\;Blue", nullptr,
       nullptr},
      {"MultiSelectMinNumberValuesRule: nothing chosen", "<Style>MU</Style>" + rule("MultiSelectMinNumberValuesRule", "<Min>2</Min>"),
       "", nullptr, nullptr},

      {"PrecisionRule: enough", rule("PrecisionRule", "<Precision>2</Precision>"), "-3\\;3.14", nullptr, nullptr},
      {"PrecisionRule: trailing zeros do not count", rule("PrecisionRule", "<Precision>2</Precision>"), "-3\\;3.1400",
       nullptr, nullptr},
      {"PrecisionRule: too many", rule("PrecisionRule", "<Precision>2</Precision>"), "-3\\;3.141", nullptr,
       "Color max precision allowed is 2"},
      {"PrecisionRule: no number", rule("PrecisionRule", "<Precision>2</Precision>"), "-3\\;pi", nullptr,
       "Color is not numeric"},

      {"RegularExpressionValidationRule: found", rule("RegularExpressionValidationRule", "<Regex>^[0-9]{5}$</Regex>"),
       "-3\\;12345", nullptr, nullptr},
      {"RegularExpressionValidationRule: found anywhere", rule("RegularExpressionValidationRule", "<Regex>\\d{3}</Regex>"),
       "-3\\;ab123", nullptr, nullptr},
      {"RegularExpressionValidationRule: not found", rule("RegularExpressionValidationRule", "<Regex>^[0-9]{5}$</Regex>"),
       "-3\\;1234", nullptr, "Color is not correctly formatted"},
      {"RegularExpressionValidationRule: case counts", rule("RegularExpressionValidationRule", "<Regex>^abc$</Regex>"),
       "-3\\;ABC", nullptr, "Color is not correctly formatted"},

      {"RequiredRule: given", rule("RequiredRule", "<Required>true</Required>"), "-3\\;x", nullptr, nullptr},
      {"RequiredRule: empty", rule("RequiredRule", "<Required>true</Required>"), "-3\\;", nullptr, "Color is required"},
      {"RequiredRule: without its parameter", rule("RequiredRule"), "-3\\;", nullptr, nullptr},

      {"StringLengthRule: at length", rule("StringLengthRule", "<Length>5</Length>"), "-3\\;abcde", nullptr, nullptr},
      {"StringLengthRule: too long", rule("StringLengthRule", "<Length>5</Length>"), "-3\\;abcdef", nullptr,
       "Color is too long. Max allowed length is 5"},

      {"UrlValidationRule: address", rule("UrlValidationRule"), "-3\\;see HTTP://example.com/a?b=c", nullptr, nullptr},
      {"UrlValidationRule: no address", rule("UrlValidationRule"), "-3\\;example.com", nullptr,
       "Color is not a correctly formatted URL"},

      {"an unknown rule", rule("SoundsNiceRule", "<Max>0</Max>"), "-3\\;anything", nullptr, nullptr},
      {"the first failing rule speaks",
       rule("StringLengthRule", "<Length>2</Length>") + rule("MaskCheckRule", "<Mask>X</Mask>"), "-3\\;abc", nullptr,
       "Color is too long. Max allowed length is 2"},

      // rules that cannot be worked out fail, never crash
      {"a limit that is no number", rule("MaxIntValidationRule", "<Max>lots</Max>"), "-3\\;4", nullptr,
       "Value for Color is not valid"},
      {"a missing limit", rule("IntRangeValidationRule", "<Max>5</Max>"), "-3\\;4", nullptr,
       "Value for Color is not valid"},
      {"a missing limit not needed", rule("IntRangeValidationRule", "<Max>5</Max>"), "-3\\;6", nullptr,
       "Color cannot be > 5"},
      {"a pattern that does not compile", rule("RegularExpressionValidationRule", "<Regex>([a-z</Regex>"), "-3\\;abc",
       nullptr, "Value for Color is not valid"},
      {"a pattern that sets the matcher's limits", rule("RegularExpressionValidationRule", "<Regex>(*LIMIT_MATCH=99999999)a</Regex>"),
       "-3\\;a", nullptr, "Value for Color is not valid"},
      {"a mask that does not compile", rule("MaskCheckRule", "<Mask>X(</Mask>"), "-3\\;1(", nullptr,
       "Value for Color is not valid"},
      {"a rule without its pattern", rule("RegularExpressionValidationRule"), "-3\\;abc", nullptr,
       "Value for Color is not valid"},
  };
  for (const Case& c : cases) {
    const auto a = color(c.more);
    // Stops the whole table, since a null attribute would be used in the very next lines.
    ASSERT_TRUE(a) << c.label;
    // Stands for the whole listing, attribute id to value text, as the rules that look at a second
    // attribute need it. The key "10" is the id that color() gives.
    Dictionary all;
    // 1001 letters after the id, one over the limit of 1000. The pattern in that row would find
    // its "a" in them, so the message shows that the length is checked before the pattern gets the
    // text.
    const QString val = c.val ? QString::fromLatin1(c.val) : QStringLiteral("-3\\;") + QString(1001, QLatin1Char('a'));
    all.Add("10", val);
    if (c.peer) all.Add("11", QString::fromLatin1(c.peer));
    // Set so that a failure report shows whether Validate wrote a message. For a row that passes,
    // the text is not compared.
    QString msg = QStringLiteral("untouched");
    const bool ok = a->Validate(val, all, msg);
    EXPECT_EQ(ok, c.msg == nullptr) << c.label << ": " << msg.toStdString();
    if (c.msg) {
      EXPECT_EQ(msg, QLatin1String(c.msg)) << c.label;
    }
  }
  // Read once after all rows. The user only sees that the value is not valid; that the rule itself
  // was at fault, and which one, stands in the log alone.
  const QString log = root.logLines().join('\n');
  EXPECT_TRUE(log.contains("the pattern of RegularExpressionValidationRule cannot be used")) << log.toStdString();
  EXPECT_TRUE(log.contains("the pattern of MaskCheckRule cannot be used")) << log.toStdString();
}

TEST(EbayAttribute, ChecksTakeTheRequiredStateAndChoicesOfTheEditorsState) {
  const auto a = color("<Choices><C VId='7'>Blue</C></Choices>");
  // Validate has two forms. With a state it takes the required flag and the choices from that
  // state; without one it uses the attribute's defaults. The test switches between them to show
  // that a change to the state never reaches the attribute.
  EbayAttributeState s(a);
  const Dictionary all;
  QString msg;
  EXPECT_TRUE(a->Validate("", all, msg, s));
  s.SetRequired(true);
  EXPECT_FALSE(a->Validate("", all, msg, s));
  EXPECT_EQ(msg, "Color is required");
  EXPECT_TRUE(a->Validate("", all, msg));  // the attribute's own defaults are untouched
  auto other = std::make_shared<Dictionary>();
  other->Add("9", "Green");
  // The result says whether the choices changed, judged by content. The next call passes a
  // different object with equal entries and gets false, so an editor is not told to refill its
  // list for nothing.
  EXPECT_TRUE(s.SetChoices(other));
  EXPECT_FALSE(s.SetChoices(std::make_shared<Dictionary>(*other)));  // equal choices change nothing
  // The new choices replace the old ones and are not added to them: 9 is now valid and 7 is not,
  // while the form without a state still accepts 7.
  EXPECT_TRUE(a->Validate("9\\;Green", all, msg, s));
  EXPECT_FALSE(a->Validate("7\\;Blue", all, msg, s));
  EXPECT_TRUE(a->Validate("7\\;Blue", all, msg));
  s.SetDefaults();
  // Back to the shared dictionary itself, checked by address, and not to a copy with equal
  // contents.
  EXPECT_EQ(&s.choices(), &a->DefaultChoices());
  EXPECT_FALSE(s.required());
}

TEST(EbayAttribute, APatternThatBacktracksWithoutEndStopsInTime) {
  // Nested repeats such as (a+)+ can split a run of letters in exponentially many ways, all of
  // which are tried when the end does not match. The matcher has to give up after a bounded
  // effort, or a rule from a downloaded file could freeze the editor.
  const auto a = color(rule("RegularExpressionValidationRule", "<Regex>^(a+)+$</Regex>") +
                       rule("MaskCheckRule", "<Mask>(X+X+)+A</Mask>"));
  Dictionary all;
  QString msg;
  QElapsedTimer t;
  t.start();
  // 999 letters and the "!" make exactly 1000 characters, the longest text that is still checked.
  // One more would fail on length and the pattern would never run. Giving up counts as "not
  // found", hence the ordinary format message.
  EXPECT_FALSE(a->Validate(QStringLiteral("-3\\;") + QString(999, QLatin1Char('a')) + QStringLiteral("!"), all, msg));
  EXPECT_EQ(msg, "Color is not correctly formatted");
  // Either outcome is accepted here, because where the matcher gives up is not fixed; only a
  // different message would be wrong.
  EXPECT_TRUE(a->Validate(QStringLiteral("-3\\;") + QString(500, QLatin1Char('a')), all, msg) ||
              msg == "Color is not correctly formatted");
  // The mask stands alone this time, since in the first attribute the pattern before it may fail
  // first and hide it. A thousand digits without a closing letter is its worst case.
  const auto b = color(rule("MaskCheckRule", "<Mask>(X+X+)+A</Mask>"));
  EXPECT_FALSE(b->Validate(QStringLiteral("-3\\;") + QString(1000, QLatin1Char('1')), all, msg));
  EXPECT_EQ(msg, "Color is not correctly formatted");
  // In milliseconds, for the three checks together. The bound is wide so that a slow machine
  // passes, yet unlimited backtracking could not finish within it.
  EXPECT_LT(t.elapsed(), 20000);
}

TEST(EbayAttribute, ChoiceLimitsCompareNumbersAsTexts) {
  // The limits come from the choice texts, not their ids, and "n/a" takes no part because it is no
  // number. Years of four digits sort alike as texts and as numbers; texts of different lengths
  // would not, as "10" comes before "9".
  const auto a = color("<Choices><C VId='1'>1999</C><C VId='2'>2004</C><C VId='3'>n/a</C><C VId='4'>2001</C></Choices>");
  const EbayAttributeState s(a);
  QString lo = "x", hi = "y";
  // The old contents of both texts are overwritten and play no part in the comparison.
  EXPECT_TRUE(s.GetChoicesLimit(lo, hi));
  EXPECT_EQ(lo, "1999");
  EXPECT_EQ(hi, "2004");

  const auto none = color("");
  const EbayAttributeState n(none);
  lo = "x";
  hi = "y";
  // Without any choices the function returns false before it touches its arguments.
  EXPECT_FALSE(n.GetChoicesLimit(lo, hi));
  EXPECT_EQ(lo, "x");
  EXPECT_EQ(hi, "y");

  const auto words = color("<Choices><C VId='1'>red</C></Choices>");
  const EbayAttributeState w(words);
  // With choices but no number among them the result is also false, yet the texts are overwritten
  // with the starting values of the search, "9999" and "0". A caller must go by the result and not
  // by whether the texts changed.
  EXPECT_FALSE(w.GetChoicesLimit(lo, hi));
  EXPECT_EQ(lo, "9999");
  EXPECT_EQ(hi, "0");
}
