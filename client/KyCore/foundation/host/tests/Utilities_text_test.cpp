// Keys, key/value lists, file extensions, versions and the number and money checks.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TestConfig.h"
#include "TestRoot.h"
#include "foundation/host/Utilities.h"

namespace ky {
namespace {

// ---- keys ----

TEST(KeyNumber, WholeKeyOrTrailingDigits) {
  // The whole key is tried as a number first, so "1e3" gives 1000 and not its trailing 3. Only
  // then do trailing digits count: "v1.2" is no number and gives 2. A key without a usable number
  // gives -1, but "-5" gives -5, so a negative result alone does not mean failure.
  struct Case {
    const char* key;
    qint32 number;
  } cases[] = {
      {"17", 17},
      {"b0012", 12},
      {"item12", 12},
      {"InvItem7", 7},
      {"f0", 0},
      {"x", -1},
      {"", -1},
      {"12a", -1},   // no trailing digit
      {" 42 ", 42},  // the whole key reads as a number
      {"-5", -5},
      {"2.5", 2},  // rounded half to even
      {"3.5", 4},
      {"1e3", 1000},
      {"2147483647", 2147483647},
      {"2147483648", -1},  // does not fit 32 bits
      {"k99999999999", -1},
      {"v1.2", 2},
      {"inf", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyNumber(QString::fromLatin1(c.key)), c.number) << '"' << c.key << '"';
}

// ---- key and value lists ----

TEST(KeyValueList, SplitAtTheFirstSeparator) {
  // Both texts start with "old" to show that a failed split leaves the caller's values as they
  // were.
  QString key = QStringLiteral("old");
  QString value = QStringLiteral("old");
  EXPECT_FALSE(SplitKeyValue(QStringLiteral("no separator"), key, value));
  EXPECT_EQ(key, QLatin1String("old"));
  EXPECT_EQ(value, QLatin1String("old"));
  EXPECT_TRUE(SplitKeyValue(QStringLiteral("k\\;v\\;w"), key, value));
  EXPECT_EQ(key, QLatin1String("k"));
  // Only the first separator splits. Later ones belong to the value, so a value may contain the
  // separator but a key cannot.
  EXPECT_EQ(value, QLatin1String("v\\;w"));
  EXPECT_TRUE(SplitKeyValue(QStringLiteral("\\;"), key, value));
  // QString compares null and empty as equal, so these two checks accept either form.
  EXPECT_EQ(key, QString());
  EXPECT_EQ(value, QString());
}

TEST(KeyValueList, ParsedInOrderAndTextConsumed) {
  // Entries end with "@@" and the rest is what follows the last one. That last piece is parsed too
  // but stays in the text: "a\;1@@b\;2" gives two entries and leaves "b\;2". Pieces without a
  // separator, such as "junk" or the empty ones in "@@@@x\;y", add no entry and are no error.
  // Empty input gives an empty dictionary, not a missing one.
  struct Case {
    const char* text;
    std::vector<std::pair<const char*, const char*>> entries;
    const char* rest;
  } cases[] = {
      {"a\\;1@@b\\;2@@junk", {{"a", "1"}, {"b", "2"}}, "junk"},
      {"a\\;1@@b\\;2", {{"a", "1"}, {"b", "2"}}, "b\\;2"},
      {"a\\;1@@", {{"a", "1"}}, ""},
      {"", {}, ""},
      {"@@@@x\\;y", {{"x", "y"}}, "x\\;y"},
      {"10\\;Red@@20\\;Dark \\; blue", {{"10", "Red"}, {"20", "Dark \\; blue"}}, "20\\;Dark \\; blue"},
      {"k\\;@@\\;v", {{"k", ""}, {"", "v"}}, "\\;v"},
  };
  for (const Case& c : cases) {
    QString text = QString::fromLatin1(c.text);
    const std::optional<Dictionary> dict = ParseKeyValueList(text);
    // This must stop the test, because the lines below dereference the optional.
    ASSERT_TRUE(dict.has_value()) << c.text;
    // A wrong count must stop the test as well: the loop runs to the dictionary's count and uses
    // the same index on the expected entries.
    ASSERT_EQ(dict->Count(), static_cast<int>(c.entries.size())) << c.text;
    for (int i = 0; i < dict->Count(); ++i) {
      EXPECT_EQ(dict->keyAt(i), QLatin1String(c.entries[i].first)) << c.text;
      EXPECT_EQ(dict->valueAt(i).toString(), QLatin1String(c.entries[i].second)) << c.text;
    }
    EXPECT_EQ(text, QLatin1String(c.rest)) << c.text;
  }
}

TEST(KeyValueList, DuplicateKeyIsAnError) {
  test::TestRoot root;
  // The repeated key sits in the last piece, which has no closing "@@", so that piece has to take
  // part in the duplicate check too.
  QString text = QStringLiteral("a\\;1@@b\\;2@@a\\;3");
  EXPECT_FALSE(ParseKeyValueList(text).has_value());
  // last() may not be called on an empty list, so a missing log line has to end the test here.
  ASSERT_FALSE(root.logLines().isEmpty());
  EXPECT_TRUE(root.logLines().last().contains(QLatin1String("'a' occurs twice")));
}

TEST(DictEquals, NullCountKeysAndValues) {
  Dictionary ab;
  ab.Add(QStringLiteral("a"), QStringLiteral("1"));
  ab.Add(QStringLiteral("b"), 2);
  Dictionary ba;  // same entries, other order
  ba.Add(QStringLiteral("b"), 2);
  ba.Add(QStringLiteral("a"), QStringLiteral("1"));
  // This has the keys of ab with one value changed, so only the comparison of values can tell the
  // two apart.
  Dictionary abOther;
  abOther.Add(QStringLiteral("a"), QStringLiteral("1"));
  abOther.Add(QStringLiteral("b"), 3);
  Dictionary aOnly;
  aOnly.Add(QStringLiteral("a"), QStringLiteral("1"));
  // This has the same count as ab and differs in one key only, so comparing counts is not enough.
  Dictionary ac;
  ac.Add(QStringLiteral("a"), QStringLiteral("1"));
  ac.Add(QStringLiteral("c"), 2);
  // Against ab, the text "1" meets the number 1 and is compared as text, while 2 meets 2.0 and is
  // compared by value.
  Dictionary abMixed;  // numbers compare by value, other kinds by text
  abMixed.Add(QStringLiteral("a"), 1);
  abMixed.Add(QStringLiteral("b"), 2.0);
  Dictionary empty;

  // The routine takes pointers, so a missing dictionary is a case of its own: two missing ones are
  // equal, and one missing on either side makes the pair unequal.
  struct Case {
    const Dictionary* a;
    const Dictionary* b;
    bool equal;
    const char* what;
  } cases[] = {
      {nullptr, nullptr, true, "both missing"}, {&ab, nullptr, false, "one missing"},
      {nullptr, &ab, false, "other missing"},   {&ab, &ab, true, "same"},
      {&ab, &ba, true, "order does not count"}, {&ab, &abOther, false, "a value differs"},
      {&ab, &aOnly, false, "count differs"},    {&ab, &ac, false, "a key differs"},
      {&ab, &abMixed, true, "kinds differ"},    {&empty, &empty, true, "both empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(DictEquals(c.a, c.b), c.equal) << c.what;
}

// ---- texts ----

TEST(Texts, LineEndsBecomeCrLf) {
  // Only a "\n" without a "\r" before it gains one, so text that is already in form does not grow:
  // in "a\r\n\nb\n" the second and third line ends change and the first stays. A "\r" on its own
  // is no line end and is kept.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"a\r\n\nb\n", "a\r\n\r\nb\r\n"}, {"", ""}, {"a\rb", "a\rb"},
  };
  for (const Case& c : cases) {
    QString text = QString::fromLatin1(c.in);
    EXPECT_EQ(NormalizeLineEnds(text), QLatin1String(c.out));
    EXPECT_EQ(text, QLatin1String(c.out)) << "changed in place";
  }
}

TEST(Texts, FileExtensions) {
  // The extension is what follows the last dot of the whole path. An empty new extension takes the
  // dot away with the old one, while "name." reuses the dot it has and becomes "name.txt", not
  // "name..txt". Only the last part is replaced, so "batch.kyb.bck" becomes "batch.kyb.kyb".
  struct Case {
    const char* path;
    const char* extension;
    const char* newExtension;
    const char* changed;
  } cases[] = {
      {"C:\\x\\a.txt", "txt", "xml", "C:\\x\\a.xml"},
      {"C:\\x\\a.txt", "txt", "", "C:\\x\\a"},
      {"C:\\x\\a", "", "xml", "C:\\x\\a.xml"},
      {"C:\\x\\a", "", "", "C:\\x\\a"},
      {"/data/v1.2/readme", "2/readme", "kyb", "/data/v1.kyb"},  // a dot in a folder name counts
      {"batch.kyb.bck", "bck", "kyb", "batch.kyb.kyb"},
      {"name.", "", "txt", "name.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileExtension(QString::fromLatin1(c.path)), QLatin1String(c.extension)) << c.path;
    // ChangeFileExtension edits its argument, so it works on a fresh copy of the row's path.
    QString path = QString::fromLatin1(c.path);
    EXPECT_TRUE(ChangeFileExtension(path, QString::fromLatin1(c.newExtension)));
    EXPECT_EQ(path, QLatin1String(c.changed)) << c.path << " to " << c.newExtension;
  }
}

// ---- versions ----

class VersionHost : public test::TestRoot {
 public:
  // VersionIsNewer is passed only the offered version; the application's own comes from here.
  // Keeping it in a field lets one host serve all the rows.
  QString AppVersion() const override { return version; }
  QString version;
};

TEST(Versions, NewerWhenTheBuildNumberIsBelow) {
  VersionHost host;
  // The two results are separate: ok tells whether both versions could be read, newer how they
  // compare. "XXXX" on either side is accepted and is never newer, while an empty or dotted
  // version clears ok. Blanks and leading zeros do no harm: " 100" against "0101" compares 100
  // with 101.
  struct Case {
    const char* app;
    const char* offered;
    bool newer;
    bool ok;
  } cases[] = {
      {"100", "101", true, true},     {"100", "100", false, true},  {"100", "99", false, true},
      {"99", "100", true, true},  // as numbers, not as texts
      {" 100", "0101", true, true},   {"XXXX", "200", false, true}, {"100", "XXXX", false, true},
      {"100", "1.1.0", false, false}, {"", "101", false, false},    {"100", "", false, false},
  };
  for (const Case& c : cases) {
    host.version = QString::fromLatin1(c.app);
    // The flag starts as the opposite of what is expected, so a call that never sets it fails the
    // row.
    bool ok = !c.ok;
    EXPECT_EQ(VersionIsNewer(QString::fromLatin1(c.offered), &ok), c.newer) << c.app << " / " << c.offered;
    EXPECT_EQ(ok, c.ok) << c.app << " / " << c.offered;
  }
}

TEST(Versions, NeedToUpdateClearsAFlagThatIsNoLongerTrue) {
  VersionHost host;
  host.version = QStringLiteral("100");
  // The last column counts how often the flag was written. Only the row that clears it expects a
  // write; an update still due and an unreadable build must leave the stored setting alone.
  struct Case {
    bool pending;
    const char* announced;
    bool need;
    bool pendingAfter;
    int writes;
  } cases[] = {
      {false, "200", false, false, 0},  // nothing pending: the build is not looked at
      {true, "200", true, true, 0},
      {true, "100", false, false, 1},  // already installed: the flag is cleared
      {true, "abc", false, true, 0},   // unreadable: left for the next look
  };
  for (const Case& c : cases) {
    // A new configuration for each row starts the write count at zero again.
    test::TestConfig cfg;
    cfg.needToUpdate = c.pending;
    cfg.buildNum = QString::fromLatin1(c.announced);
    EXPECT_EQ(VersionNeedToUpdate(), c.need) << c.pending << " " << c.announced;
    EXPECT_EQ(cfg.needToUpdate, c.pendingAfter) << c.pending << " " << c.announced;
    EXPECT_EQ(cfg.needToUpdateWrites, c.writes) << c.pending << " " << c.announced;
  }
}

// ---- number and money checks ----

struct CheckCase {
  // The input is a Variant and not a text, so rows can also pass a double, a Money or an integer.
  Variant in;
  bool allowBlank;
  bool valid;
  const char* out;  // the rewritten value, or the message after the label
};

// The money flag chooses the checker and with it the label expected in the messages. The format
// reaches only the currency check; for whole numbers it merely appears in the failure text.
void runChecks(const std::vector<CheckCase>& cases, bool money, const QString& format, const QLocale& locale) {
  for (const CheckCase& c : cases) {
    // The checks rewrite the value they are given, so they get a copy, and the original input is
    // still there for the failure text.
    Variant v = c.in;
    // This marker shows that a successful check does not touch the message.
    QString msg = QStringLiteral("untouched");
    const bool valid = money ? isValidCurrency(v, c.allowBlank, QStringLiteral("Price"), msg, format, locale)
                             : isValidNumber(v, c.allowBlank, QStringLiteral("Quantity"), msg, locale);
    const std::string where = "input \"" + c.in.toString().toStdString() + "\" (" + format.toStdString() + ")";
    EXPECT_EQ(valid, c.valid) << where << ": " << msg.toStdString();
    if (c.valid) {
      EXPECT_EQ(v.toString(), QString::fromUtf8(c.out)) << where;
      EXPECT_EQ(msg, QLatin1String("untouched")) << where;
    } else {
      // The message is the label followed by the row's text, for example "Price is too large".
      // What the value holds after a refusal is not tested.
      EXPECT_EQ(msg, (money ? QStringLiteral("Price") : QStringLiteral("Quantity")) + QString::fromUtf8(c.out))
          << where;
    }
  }
}

TEST(NumberChecks, MoneyInTheFixedForm) {
  // Money{12345} shows as "1.23", so the stored number counts ten-thousandths. At that scale
  // 922,337,203,685,477 is the largest whole amount that fits a signed 64-bit integer, which is
  // why one more is refused. Ties go to the even digit: "0.125" gives 0.12 and "0.135" gives 0.14.
  // In "999999.995" the round-up carries through to a new group. Spaces or a lone "$" count as
  // blank, so they pass only where a blank is allowed.
  runChecks(
      {
          {" $1,234.5", false, true, "1,234.50"},
          {"1234.5", false, true, "1,234.50"},
          {"-3", false, false, " must be a positive number"},
          {"0", false, true, "0.00"},
          {"-0", false, true, "0.00"},
          {"922337203685477", false, true, "922,337,203,685,477.00"},  // the bound passes
          {"922337203685478", false, false, " is too large"},
          {"", true, true, "0.00"},
          {"   ", true, true, "0.00"},
          {"$", true, true, "0.00"},
          {"", false, false, " is not a valid number"},
          {"abc", false, false, " is not a valid number"},
          {"1.2.3", false, false, " is not a valid number"},
          {"$$5", false, false, " is not a valid number"},  // one "$" only
          {"0.125", false, true, "0.12"},                   // half to even
          {"0.135", false, true, "0.14"},
          {"0.1250001", false, true, "0.13"},
          {"1.005", false, true, "1.00"},  // the digits as typed, not their binary neighbour
          {"1e3", false, true, "1,000.00"},
          {".5", false, true, "0.50"},
          {"999999.995", false, true, "1,000,000.00"},
          {Variant(12.7), false, true, "12.70"},
          {Variant(Money{12345}), false, true, "1.23"},
          {Variant(qint64(5000)), false, true, "5,000.00"},
      },
      true, QStringLiteral("#,##0.00"), fixedNumberLocale());
}

TEST(NumberChecks, MoneyWithFourDecimalsAndOtherMasks) {
  // The mask sets how many decimals survive: with four, 1234.56789 becomes 1,234.5679. "0.00005"
  // lies exactly between 0.0000 and 0.0001 and goes to the even one.
  runChecks(
      {
          {"1234.56789", false, true, "1,234.5679"},
          {"0.00005", false, true, "0.0000"},
          {"", true, true, "0.00"},  // a blank is always "0.00"
      },
      true, QStringLiteral("#,####0.0000"), fixedNumberLocale());
  // A mask without a comma writes no thousands separators.
  runChecks({{"1234.5", false, true, "1234.50"}}, true, QStringLiteral("0.00"), fixedNumberLocale());
}

TEST(NumberChecks, WholeNumbers) {
  // Halves go to the even neighbour here too, so 12.5 gives 12 and 13.5 gives 14. A blank becomes
  // "0", not the "0.00" of the money check. "1e20" is a readable number, so its message is about
  // size and not about form.
  runChecks(
      {
          {"12.7", false, true, "13"},
          {"12.5", false, true, "12"},
          {"13.5", false, true, "14"},
          {"1,234", false, true, "1,234"},
          {"1234567", false, true, "1,234,567"},
          {"", true, true, "0"},
          {"", false, false, " is not a valid number"},
          {"-1", false, false, " must be a positive number"},
          {"1e20", false, false, " is too large"},
          {"ten", false, false, " is not a valid number"},
      },
      false, QString(), fixedNumberLocale());
}

TEST(NumberChecks, ANamedLocaleReadsAndWritesItsOwnSeparators) {
  // The locale is built by name and passed on, so the result does not depend on the desktop the
  // test runs on.
  const QLocale german(QLocale::German, QLocale::Germany);
  // The mask keeps its fixed notation, comma for groups and point for decimals, whatever the
  // locale. The locale supplies the characters that are written, so 1234.5 comes out as
  // "1.234,50".
  runChecks(
      {
          {"1.234,5", false, true, "1.234,50"},
          {"1234,5", false, true, "1.234,50"},
          {"", true, true, "0,00"},
          {"12,345", false, true, "12,34"},  // half to even
      },
      true, QStringLiteral("#,##0.00"), german);
  // With German separators "1.234" is the grouped whole number 1234, not a little over one. "12,5"
  // is a tie and goes to 12.
  runChecks({{"12,5", false, true, "12"}, {"1.234", false, true, "1.234"}}, false, QString(), german);
}

TEST(NumberChecks, CleanAndShowWithNamedSeparators) {
  // Cleaning drops every "$" and the named thousands separator, then turns a remaining comma into
  // a point. "1.234,50" with "." loses the point first and then becomes "1234.50"; in the other
  // order both marks would be points and could not be told apart.
  struct Case {
    const char* in;
    const char* thousands;
    const char* cleaned;
  } cases[] = {
      {"$1,234.50", ",", "1234.50"},
      {"1.234,50", ".", "1234.50"},
      {"$1 234,50", " ", "1234.50"},
      {"", ",", ""},
      {"12$", ",", "12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValueClean(QString::fromLatin1(c.in), QString::fromLatin1(c.thousands)), QLatin1String(c.cleaned))
        << c.in;
  EXPECT_EQ(ValueDecimal(QStringLiteral("1234.50"), QStringLiteral(",")), QLatin1String("1234,50"));
  // Each point is replaced without asking whether the text is a number.
  EXPECT_EQ(ValueDecimal(QStringLiteral("1.2.3"), QStringLiteral(",")), QLatin1String("1,2,3"));
}

// ---- the user's locale, in a child process with a German desktop ----

KY_CHILD_TEST(german, SeparatorsFollowTheDesktopButStoredValuesDoNot) {
  EXPECT_EQ(ThousandSeparator(), QLatin1String("."));
  EXPECT_EQ(DecimalSeparator(), QLatin1String(","));
  EXPECT_EQ(GetLocaleText(15), QLatin1String("."));
  EXPECT_EQ(GetLocaleText(14), QLatin1String(","));
  EXPECT_EQ(GetLocaleText(20), QStringLiteral("€"));
  EXPECT_EQ(GetLocaleText(89), QLatin1String("de"));
  EXPECT_EQ(GetLocaleText(90), QLatin1String("DE"));
  // A code that has no text gives an empty string.
  EXPECT_EQ(GetLocaleText(9999), QString());
  // With no separator named, the desktop's is used: the point is dropped as a group mark and the
  // comma becomes the decimal point.
  EXPECT_EQ(ValueClean(QStringLiteral("1.234,50")), QLatin1String("1234.50"));
  EXPECT_EQ(ValueDecimal(QStringLiteral("1234.50")), QLatin1String("1234,50"));

  // What the user types is checked in the desktop's form...
  for (const char* typed : {"1.234,50", "1234,5", "1.234,5"}) {
    Variant v = QString::fromLatin1(typed);
    QString msg;
    EXPECT_TRUE(isValidCurrency(v, false, QStringLiteral("Price"), msg)) << typed << ": " << msg.toStdString();
    // Grouping and trailing zeros may be typed or left out; all three inputs end up as the same
    // text.
    EXPECT_EQ(v.toString(), QLatin1String("1.234,50")) << typed;
  }
  Variant n = QStringLiteral("12,5");
  QString msg;
  EXPECT_TRUE(isValidNumber(n, false, QStringLiteral("Quantity"), msg)) << msg.toStdString();
  // 12,5 is a tie and goes to the even 12.
  EXPECT_EQ(n.toString(), QLatin1String("12"));
  Variant us = QStringLiteral("1,234.5");
  // The US form is refused and not reinterpreted: here the comma is the decimal mark, and a group
  // mark cannot follow it.
  EXPECT_FALSE(isValidCurrency(us, false, QStringLiteral("Price"), msg));
  EXPECT_EQ(msg, QLatin1String("Price is not a valid number"));
  // ...and a fixed form only when it is named.
  runChecks({{"1,234.5", false, true, "1,234.50"}, {"", true, true, "0.00"}}, true, QStringLiteral("#,##0.00"),
            fixedNumberLocale());
}

// The first argument is the role under which the parent test below starts this body in a child
// process, so the two spellings must agree.
KY_CHILD_TEST(us, SeparatorsOfAUsDesktop) {
  EXPECT_EQ(ThousandSeparator(), QLatin1String(","));
  EXPECT_EQ(DecimalSeparator(), QLatin1String("."));
  EXPECT_EQ(ValueClean(QStringLiteral("$1,234.50")), QLatin1String("1234.50"));
  // The desktop's decimal mark is already a point, so the text comes back unchanged.
  EXPECT_EQ(ValueDecimal(QStringLiteral("1234.50")), QLatin1String("1234.50"));
}

TEST(UserLocale, SeparatorsComeFromTheDesktop) {
  // Each role is paired with the locale its checks expect. LC_ALL is used because it overrides
  // LANG and the other LC_ variables the child may inherit.
  const struct {
    const char* role;
    const char* lcAll;
  } desktops[] = {{"german", "de_DE.UTF-8"}, {"us", "en_US.UTF-8"}};
  for (const auto& d : desktops) {
    const test::ChildResult r =
        test::runChild(QString::fromLatin1(d.role), {QStringLiteral("LC_ALL=") + QLatin1String(d.lcAll)});
    // The checks run inside the child, so the parent sees only the exit code. The child's output
    // is added to show which check failed.
    EXPECT_EQ(r.exitCode, 0) << "LC_ALL=" << d.lcAll << "\n" << r.output.toStdString();
  }
}

}  // namespace
}  // namespace ky
