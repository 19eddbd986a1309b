/*
 * Checks the helpers of KyGlobals, which are called on the class itself without an object:
 * encryption, the set of names kept by NoImage, file checks, constants, locale-dependent input
 * checks, date conversion and time zones. Since there is no object to recreate, a test that uses
 * the NoImage set clears it first. Tests that need files or keys work in a TestRoot, and the money
 * and number checks run once per row under a chosen locale. The zone checks run in a child
 * process, and a test in the parent starts that child and judges it by its exit code.
 */
#include "app/KyGlobals.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "ChildProcess.h"
#include "TestRoot.h"
#include "UserLocale.h"
#include "app/CKyAppConst.h"
#include "app/CRSA.h"
#include "foundation/host/Utilities.h"

using ky::KyGlobals;

namespace {

TEST(KyGlobals, EncryptionRoundTripAndLengthLimits) {
  ky::test::TestRoot root;
  ky::CRSA keys;
  ASSERT_TRUE(keys.init());
  const QString n = keys.SecretKeyN(), e = keys.SecretKeyE(), d = keys.SecretKeyD();
  // The samples cover plain ASCII, the longest text accepted (499 characters) and a letter outside
  // ASCII, which must survive the round trip unchanged.
  for (const QString& text : {QStringLiteral("security key 42"), QString(499, QLatin1Char('k')),
                              QStringLiteral("caf\u00e9")}) {
    const QString cipher = KyGlobals::KyEncrypt(text, n, e);
    ASSERT_FALSE(cipher.isEmpty()) << text.size();
    EXPECT_NE(cipher, text);
    EXPECT_EQ(KyGlobals::KyDecrypt(cipher, n, d), text);
  }
  // One character more than the 499 accepted above gives an empty string, so callers must test for
  // an empty result instead of expecting an error.
  EXPECT_EQ(KyGlobals::KyEncrypt(QString(500, QLatin1Char('k')), n, e), QString());
  EXPECT_EQ(KyGlobals::KyDecrypt(QString(2048, QLatin1Char('a')), n, d), QString());
  EXPECT_EQ(KyGlobals::KyEncrypt(QStringLiteral("x"), QString(), QString()), QString()) << "no key, no cipher";
}

// The second argument chooses between asking (true) and adding (false), and the fourth takes the
// name out. The third stays false throughout.
TEST(KyGlobals, NoImageSet) {
  // The set outlives a single call, so names left by earlier code in the same process would upset
  // the first expectation.
  KyGlobals::ClearNoImage();
  EXPECT_FALSE(KyGlobals::NoImage("a.jpg", true, false, false));
  EXPECT_TRUE(KyGlobals::NoImage("a.jpg", false, false, false));
  EXPECT_TRUE(KyGlobals::NoImage("b.jpg", false, false, false));
  EXPECT_TRUE(KyGlobals::NoImage("a.jpg", true, false, false));
  // The result tells whether the name was there before the removal, hence true here and false on
  // the next query.
  EXPECT_TRUE(KyGlobals::NoImage("a.jpg", true, false, true)) << "test and take out";
  EXPECT_FALSE(KyGlobals::NoImage("a.jpg", true, false, false));
  EXPECT_TRUE(KyGlobals::NoImage("b.jpg", false, false, true));
  EXPECT_FALSE(KyGlobals::NoImage("b.jpg", false, false, true)) << "no longer there";
  EXPECT_TRUE(KyGlobals::NoImage("c.jpg", false, false, false));
  // Clearing returns false even though c.jpg was in the set, so the result doesn't tell whether
  // anything was removed.
  EXPECT_FALSE(KyGlobals::ClearNoImage());
  EXPECT_FALSE(KyGlobals::NoImage("c.jpg", true, false, false));
}

TEST(KyGlobals, SmallWebImages) {
  ky::test::TestRoot root;
  // The size limit is inclusive: 358400 bytes (350 * 1024) passes and one byte more fails.
  // Extensions match in either case, and a gif or a name without an extension fails however small
  // the file is.
  const struct {
    const char* name;
    qint64 size;
    bool expected;
  } cases[] = {{"big.PNG", 358400, true},  {"big2.png", 358401, false}, {"a.JPG", 10, true},
               {"a.jpeg", 10, true},       {"a.gif", 10, false},        {"noext", 10, false}};
  for (const auto& c : cases) {
    QFile f(root.filePath(c.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Setting the length is enough, because no image data is needed for the expected answers.
    ASSERT_TRUE(f.resize(c.size));
    f.close();
    EXPECT_EQ(KyGlobals::IsSmallWebImage(c.name, root.path()), c.expected) << c.name;
  }
  EXPECT_FALSE(KyGlobals::IsSmallWebImage("missing.png", root.path()));
}

TEST(KyGlobals, ConstantsObject) {
  const ky::CKyAppConst& c = KyGlobals::KyAppConst();
  // Both calls must return the same object, so a reference to it can be kept.
  EXPECT_EQ(&KyGlobals::KyAppConst(), &c);
  EXPECT_EQ(c.USR_BATCH_TITLE(), c.USR_INVITEM_TITLE());
  EXPECT_EQ(c.USR_INVITEM_SHIP_AMOUNT_CUSTOM(), c.USR_INVITEM_SHIP_CARRIER_CUSTOM());
  EXPECT_EQ(c.USR_INVITEM_SHIP_AMOUNT_CUSTOM1(), QStringLiteral("Carrier_Custom_1"));
  EXPECT_EQ(c.USR_BATCH_WINNING_BIDDER_NOTIFICATION(), QStringLiteral("wb_auto_send"));
  EXPECT_EQ(c.MSG_NO_SITE(),
            QStringLiteral("QdPro is unable to execute this operation.\r\n\r\nTo continue, please save your work, close "
                           "other running programs or restart QdPro, and try the command again."));
  EXPECT_EQ(KyGlobals::STOREFRONT(), QStringLiteral("ky_sf"));
  EXPECT_EQ(KyGlobals::STOREFRONT_ID(), 78);
  EXPECT_EQ(KyGlobals::EBAYMOTORS_ID(), 87);
}

// What the user typed is checked and rewritten in the user's locale.
TEST(KyGlobals, MoneyAndNumberChecks) {
  // Each row is one typed text under one locale. Currency comes back with two decimals, so
  // 1234.567 becomes 1,234.57, and plain numbers become whole: 12.7 gives 13, while the German
  // 12,5 gives 12. The amount 922337203685478 is refused as too large; times 10,000 it would
  // exceed the largest signed 64-bit integer, 9223372036854775807.
  const struct {
    const char* locale;
    bool money;
    const char* in;
    // When true, an empty text is accepted and rewritten as zero in the locale's format, such as
    // 0,00 for German currency. When false, it is reported as not a valid number.
    bool allowBlank;
    bool ok;
    const char* out;  // the rewritten value on success, the message on failure
  } cases[] = {
      {"en_US", true, " $1,234.5", false, true, "1,234.50"},
      {"en_US", true, "1234.567", false, true, "1,234.57"},
      {"en_US", true, "-3", false, false, "Price must be a positive number"},
      {"en_US", true, "922337203685478", false, false, "Price is too large"},
      {"en_US", true, "", true, true, "0.00"},
      {"en_US", true, "", false, false, "Price is not a valid number"},
      {"en_US", true, "abc", false, false, "Price is not a valid number"},
      {"en_US", false, "12.7", false, true, "13"},
      {"en_US", false, "1234", false, true, "1,234"},
      {"en_US", false, "", true, true, "0"},
      {"en_US", false, "-1", false, false, "Price must be a positive number"},
      {"de_DE", true, "1.234,50", false, true, "1.234,50"},
      {"de_DE", true, "$1234,5", false, true, "1.234,50"},
      {"de_DE", true, "", true, true, "0,00"},
      {"de_DE", true, "1,234.50", false, false, "Price is not a valid number"},
      {"de_DE", false, "12,5", false, true, "12"},
      {"de_DE", false, "1.234", false, true, "1.234"},
  };
  for (const auto& c : cases) {
    const ky::test::UserLocale locale(c.locale);
    // The check takes this value as input and writes the formatted text back into it, so every row
    // needs a fresh one.
    ky::Variant v{QString::fromLatin1(c.in)};
    // A marker text shows that the message is written only when a check fails.
    QString msg = QStringLiteral("untouched");
    const QString label = QStringLiteral("Price");
    const bool ok = c.money ? KyGlobals::isValidCurrency(v, c.allowBlank, label, msg)
                            : KyGlobals::isValidNumber(v, c.allowBlank, label, msg);
    ASSERT_EQ(ok, c.ok) << c.locale << " " << c.in << ": " << msg.toStdString();
    if (c.ok) {
      EXPECT_EQ(v.toString(), QString::fromLatin1(c.out)) << c.locale << " " << c.in;
      EXPECT_EQ(msg, QStringLiteral("untouched")) << c.locale << " " << c.in;
    } else {
      EXPECT_EQ(msg, QString::fromLatin1(c.out)) << c.locale << " " << c.in;
    }
  }
}

TEST(KyGlobals, TextDateAndFolderRoutines) {
  // The user's separators, whatever the desktop's locale is.
  EXPECT_EQ(KyGlobals::ValueClean(QStringLiteral("$1") + ky::ThousandSeparator() + QStringLiteral("234")),
            QStringLiteral("1234"));
  EXPECT_EQ(KyGlobals::ValueClean(QString()), QString());
  EXPECT_EQ(KyGlobals::ValueDecimal(QStringLiteral("12.5")),
            QStringLiteral("12") + ky::DecimalSeparator() + QStringLiteral("5"));

  // The 59 seconds are there to show that the server format drops them instead of rounding up:
  // 14:07:59 becomes 14:07:00.
  const ky::DateValue d = ky::makeDate(QDate(2005, 3, 5), QTime(14, 7, 59));
  EXPECT_EQ(KyGlobals::VbToServerDate(d), QStringLiteral("2005-03-05 14:07:00"));
  bool ok = false;
  EXPECT_EQ(KyGlobals::ServerToVbDate(QStringLiteral("2005-03-05 14:07:00"), &ok),
            ky::makeDate(QDate(2005, 3, 5), QTime(14, 7)));
  EXPECT_TRUE(ok);
  // The flag is still true from the previous call, so the false below proves that a failed parse
  // sets it. The returned date is not examined.
  KyGlobals::ServerToVbDate(QStringLiteral("not a date"), &ok);
  EXPECT_FALSE(ok);

  ky::test::TestRoot root;
  const QString deep = root.filePath("a/b/c");
  // None of the three levels exists yet, so the call has to create the parents as well.
  EXPECT_TRUE(KyGlobals::CreatePath(deep));
  EXPECT_TRUE(QDir(deep).exists());
  EXPECT_FALSE(KyGlobals::CreatePath(deep)) << "an existing folder";
}

// The zone routines read the zone from TZ once per process: a child runs in the
// service's own zone.
KY_CHILD_TEST(pacific, ZoneRoutines) {
  const auto at = [](int y, int mo, int d, int h) { return ky::makeDate(QDate(y, mo, d), QTime(h, 0)); };
  // In 2024 the changes fall on the second Sunday of March and the first Sunday of November, both
  // given as 2 o'clock local time.
  EXPECT_EQ(KyGlobals::StartOfDaylightSavings(2024), at(2024, 3, 10, 2));
  EXPECT_EQ(KyGlobals::StartOfStandardTime(2024), at(2024, 11, 3, 2));
  bool ok = false;
  // Noon on 4 July is 19:00 UTC, as Pacific daylight time is seven hours behind: 19908 days *
  // 86400 + 19 * 3600 = 1720119600.
  EXPECT_EQ(KyGlobals::unixTime(at(2024, 7, 4, 12), &ok), 1720119600);
  EXPECT_TRUE(ok);
  // The expected name follows today's date, so the check holds in summer and winter alike.
  EXPECT_EQ(KyGlobals::getTimeZoneName(), ky::IsDaylightSaving(ky::Now()) ? QStringLiteral("Pacific Daylight Time")
                                                                          : QStringLiteral("Pacific Standard Time"));
  // Without a started application there is no clock difference: the service's
  // clock is the local one here.
  EXPECT_NEAR(KyGlobals::NowAtServer().days, ky::Now().days, 5.0 / 86400);
}

TEST(KyGlobals, ZoneRoutinesInTheServiceZone) {
  // The name must match the first argument of KY_CHILD_TEST above, and TZ has to be set before the
  // child first reads its zone.
  const ky::test::ChildResult r =
      ky::test::runChild(QStringLiteral("pacific"), {QStringLiteral("TZ=America/Los_Angeles")});
  // The child's own failures reach this process only through the exit code, so its output is added
  // to the message.
  EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
}

}  // namespace
