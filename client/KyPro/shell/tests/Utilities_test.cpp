/*
 * Checks the static helpers of Utilities against fixed inputs and exact outputs: sort keys, number
 * and weight texts, summer time, picture files, item release and lookup, exit questions and the
 * mouse rules of a multiple selection. Plain conversions are driven by tables of cases, while
 * helpers that ask the user run against a MessageRecorder that stores each message and supplies
 * the answer. Two fixtures hold what several tests need, a temporary folder for files and a list
 * widget with six rows. Some tests change state outside themselves, such as the release hook and
 * the freeing flag, and put it back before they end.
 */
#include "shell/Utilities.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>

#include "ShellTestObjects.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/host/Utilities.h"

using namespace ky;
using ky::test::MessageRecorder;
using ky::test::NamedItem;
using ky::test::RecordingAllocator;

namespace {

DateValue day(int y, int m, int d) { return makeDate(QDate(y, m, d)); }

// Takes an amount already multiplied by Money::kScale, so 123456 stands for 12.3456. A whole
// amount has to be scaled by the caller, as in 5 * Money::kScale.
Money money(qint64 scaled) { return Money{scaled}; }

}  // namespace

TEST(SortKeys, WholeNumbersHaveTheirFixedFormAndSortInValueOrderNegativesIncluded) {
  // The key has eleven characters: a leading 1 for a positive number, then the value padded to ten
  // digits. So 42 becomes 1, eight zeros and 42, and the largest 32-bit value fills the ten places
  // exactly. Zero leads with 0 and so sorts below the positives.
  EXPECT_EQ(Utilities::LongSortKey(42), QStringLiteral("1") + QStringLiteral("00000000") + QStringLiteral("42"));
  EXPECT_EQ(Utilities::LongSortKey(0), QStringLiteral("00000000000"));
  EXPECT_EQ(Utilities::LongSortKey(2147483647), QStringLiteral("12147483647"));
  // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit in an int, so
  // its negation would be a wider type. The values must stay in ascending order, since the loop
  // compares neighbours.
  const std::vector<qint32> values{-2147483647 - 1, -100000, -10, -5, -3, -1, 0, 1, 2, 9, 10, 42, 99999, 2147483647};
  // Comparing neighbours is enough to prove the whole order, as less-than is transitive. The run
  // -10, -5, -3 matters most: bare digits would put 3 before 5 and so reverse the negatives.
  for (size_t i = 1; i < values.size(); ++i) {
    EXPECT_LT(Utilities::LongSortKey(values[i - 1]), Utilities::LongSortKey(values[i]))
        << values[i - 1] << " before " << values[i];
  }
}

TEST(SortKeys, AmountsHaveTheirFixedFormAndSortInValueOrderNegativesIncluded) {
  const QString five = Utilities::MoneySortKey(money(5 * Money::kScale));
  EXPECT_EQ(five, QStringLiteral("000000000000005.00"));
  // Fifteen digits, the point and two decimals make 18 characters. Text order matches value order
  // just as long as this width is fixed.
  EXPECT_EQ(five.size(), 18);
  EXPECT_EQ(Utilities::MoneySortKey(money(0)), QStringLiteral("000000000000000.00"));
  EXPECT_EQ(Utilities::MoneySortKey(money(123456)), QStringLiteral("000000000000012.35"));  // 12.3456
  // 1250 is 0.125, exactly between 0.12 and 0.13, and the even last digit wins. The line before
  // rounds 12.3456 up to 12.35 because it lies past the half.
  EXPECT_EQ(Utilities::MoneySortKey(money(1250)), QStringLiteral("000000000000000.12"));    // 0.125: half to even
  // 922337203685477 has fifteen digits and fills the whole-number part of the key. The LL suffix
  // makes the product a 64-bit one, and 9223372036854770000 still lies below the limit of qint64.
  const std::vector<qint64> scaled{-922337203685477LL * 10000, -1000000000, -50000, -12500, -100, 0,
                                   100, 12500, 50000, 99990000, 922337203685477LL * 10000};
  for (size_t i = 1; i < scaled.size(); ++i) {
    EXPECT_LT(Utilities::MoneySortKey(money(scaled[i - 1])), Utilities::MoneySortKey(money(scaled[i])))
        << scaled[i - 1] << " before " << scaled[i];
  }
}

TEST(SortKeys, DatesAreYearMonthDayHourMinute) {
  EXPECT_EQ(Utilities::DateSortKey(makeDate(QDate(2009, 3, 7), QTime(14, 5))), QStringLiteral("200903071405"));
  EXPECT_EQ(Utilities::DateSortKey(makeDate(QDate(1999, 12, 31), QTime(0, 0))), QStringLiteral("199912310000"));
  // The hour must be padded to two digits: 0959 sorts before 1000, whereas 959 would sort after
  // it.
  EXPECT_LT(Utilities::DateSortKey(makeDate(QDate(2009, 3, 7), QTime(9, 59))),
            Utilities::DateSortKey(makeDate(QDate(2009, 3, 7), QTime(10, 0))));
}

// A text that reads as a number as a whole gives that number, otherwise the digits at its end
// count, and -1 stands for no usable number.
TEST(TrailingNumber, NumericTextsAndTrailingDigits) {
  struct Case {
    const char* text;
    qint32 value;
  };
  // "-4" is a number as a whole and keeps its sign, but in "a-12" only the digits at the end
  // count, giving 12. Halves go to the even neighbour, so 12.5 gives 12 and 13.5 gives 14. Digits
  // too large for 32 bits give -1 with or without letters before them. As "-4" shows, a negative
  // result alone does not mean that no number was found.
  const std::vector<Case> cases{
      {"Copy of listing 12", 12}, {"12", 12},    {"listing", -1},      {"", -1},       {"item007", 7},
      {"ab12cd", -1},             {" 12 ", 12},  {"-4", -4},           {"12.5", 12},  {"13.5", 14},
      {"a-12", 12},               {"x99999999999", -1}, {"1e3", 1000}, {"99999999999", -1}};
  for (const Case& c : cases) EXPECT_EQ(Utilities::TrailingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(TemplateMarkAndStatusWords, MarkStripAndBothWaysOfTheStatusTable) {
  QString name = QStringLiteral("Classic");
  // MarkTemplate changes the string passed to it and also returns the text, which is why both are
  // checked. Kind 1 gets the mark and kind 2 is left as it is.
  EXPECT_EQ(Utilities::MarkTemplate(name, 1), QStringLiteral("* Classic"));
  EXPECT_EQ(name, QStringLiteral("* Classic"));
  QString other = QStringLiteral("Modern");
  EXPECT_EQ(Utilities::MarkTemplate(other, 2), QStringLiteral("Modern"));
  EXPECT_EQ(Utilities::StripTemplateMark(QStringLiteral("* Classic")), QStringLiteral("Classic"));
  // The mark is the star together with the space. A star directly before the name belongs to the
  // name and stays.
  EXPECT_EQ(Utilities::StripTemplateMark(QStringLiteral("*Classic")), QStringLiteral("*Classic"));

  const std::vector<std::pair<const char*, const char*>> table{
      {"synched", "Sent"}, {"waiting", "Waiting"}, {"uploading", "Processing"}, {"unknown", "Unknown"}, {"error", "Error"}};
  // Each pair is looked up in both directions, so a new status needs a word and a caption that are
  // both unique.
  for (const auto& [word, caption] : table) {
    EXPECT_EQ(Utilities::SyncStatusCaption(QLatin1String(word)), QLatin1String(caption));
    EXPECT_EQ(Utilities::SyncStatusKey(QLatin1String(caption)), QLatin1String(word));
  }
  // Both lookups respect case, and their fallbacks differ: an unmatched word gives the caption
  // "Unknown", while an unmatched caption gives the word "waiting", not "unknown".
  EXPECT_EQ(Utilities::SyncStatusCaption(QStringLiteral("Synched")), QStringLiteral("Unknown"));
  EXPECT_EQ(Utilities::SyncStatusKey(QStringLiteral("sent")), QStringLiteral("waiting"));
}

TEST(Values, BlankWholeNumbersAndFloorDivision) {
  EXPECT_TRUE(Utilities::IsBlank(QStringLiteral("  \t")));
  EXPECT_FALSE(Utilities::IsBlank(QStringLiteral(" x ")));
  // The value decides, not the spelling: "1e2" is 100 and passes, while "1e-1" is 0.1 and fails in
  // the next loop. Spaces around the number are accepted, but an empty or blank text is no number.
  for (const char* t : {"12", " 12 ", "-3", "+4", "1e2", "0"}) EXPECT_TRUE(Utilities::IsWholeNumber(QLatin1String(t))) << t;
  for (const char* t : {"", " ", "1.5", "abc", "12a", "1e-1"}) EXPECT_FALSE(Utilities::IsWholeNumber(QLatin1String(t))) << t;
  // A zero divisor gives 0 instead of a division fault.
  EXPECT_EQ(Utilities::FloorDiv(7, 0), 0);
  EXPECT_EQ(Utilities::FloorDiv(7, 2), 3);
  // -3.5 is rounded down to -4, where the division operator of C++ would cut it to -3.
  EXPECT_EQ(Utilities::FloorDiv(-7, 2), -4);
  // The true quotient 2147483648 does not fit in 32 bits, so this one overflowing pair gives 0 as
  // well.
  EXPECT_EQ(Utilities::FloorDiv(-2147483647 - 1, -1), 0);
}

TEST(Weights, TheDecimalBoxAndThePairConvertBothWays) {
  struct FromDecimal {
    const char* weight;
    bool invalid;
    const char* pounds;
    const char* ounces;
  };
  // The fraction is multiplied by 16 and rounded: 0.03 gives 0.48 and so 0 ounces, 0.0313 gives
  // 0.5008 and so 1. For 999.9999 the ounces round to 16, which is carried into the pounds as 1000
  // and 0. Typing "1000" is still refused, as are five decimals and a point without digits on both
  // sides. An empty weight is valid and empties the pair.
  const std::vector<FromDecimal> decimal{
      {"1.5", false, "1", "8"}, {"0.03", false, "0", "0"}, {"2", false, "2", "0"},   {"999.9999", false, "1000", "0"},
      {"0.0313", false, "0", "1"}, {" 3.25 ", false, "3", "4"}, {"1000", true, "x", "y"}, {"1.12345", true, "x", "y"},
      {".5", true, "x", "y"},  {"1.", true, "x", "y"},  {"abc", true, "x", "y"},  {"", false, "", ""}};
  for (const FromDecimal& c : decimal) {
    QString weight = QLatin1String(c.weight);
    // The placeholders x and y show whether the outputs were written. For an invalid weight the
    // table expects them back unchanged.
    QString pounds = QStringLiteral("x");
    QString ounces = QStringLiteral("y");
    // True means invalid here, the reverse of a success flag. The first argument names the field
    // that was edited and so chooses the direction of the conversion.
    EXPECT_EQ(Utilities::ConvertWeight(QStringLiteral("weight"), weight, pounds, ounces), c.invalid) << c.weight;
    EXPECT_EQ(pounds, QLatin1String(c.pounds)) << c.weight;
    EXPECT_EQ(ounces, QLatin1String(c.ounces)) << c.weight;
  }

  struct FromPair {
    const char* pounds;
    const char* ounces;
    bool invalid;
    const char* weight;
  };
  // Ounces above 15 are accepted: 2 pounds and 20 ounces are 2 + 20/16 = 3.25. A missing half
  // counts as zero, two empty halves give an empty weight, and a fraction or a letter in either
  // half is invalid and leaves the weight at w.
  const std::vector<FromPair> pair{{"2", "20", false, "3.25"}, {"1", "8", false, "1.5"}, {"", "1", false, "0.0625"},
                                   {"3", "", false, "3"},      {"", "", false, ""},      {"1.5", "2", true, "w"},
                                   {"1", "x", true, "w"}};
  for (const FromPair& c : pair) {
    QString weight = QStringLiteral("w");
    QString pounds = QLatin1String(c.pounds);
    QString ounces = QLatin1String(c.ounces);
    EXPECT_EQ(Utilities::ConvertWeight(QStringLiteral("weight_lbs_oz"), weight, pounds, ounces), c.invalid)
        << c.pounds << " " << c.ounces;
    EXPECT_EQ(weight, QLatin1String(c.weight)) << c.pounds << " " << c.ounces;
  }
}

TEST(Weights, TheBoxCheckShowsItsMessagesSetsTheBoxesAndIgnoresACallDuringACall) {
  QLineEdit weight, pounds, ounces;
  // Has to exist before the first check, as it receives the messages that the check shows and
  // answers them.
  MessageRecorder messages;

  // Four digits before the point break the same rule that refuses "1000" in the conversion table.
  weight.setText(QStringLiteral("1234"));
  EXPECT_TRUE(Utilities::CheckWeightFields(QStringLiteral("weight"), &weight, &pounds, &ounces));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Left Weight lbs. field is invalid. Please check")));
  EXPECT_EQ(messages.shown[0].buttons, IAppHost::Buttons::Ok);

  pounds.setText(QStringLiteral("a"));
  // The left box still holds the invalid 1234, but with the pair as the edited field only the two
  // right boxes are judged, and a good pair later overwrites it.
  EXPECT_TRUE(Utilities::CheckWeightFields(QStringLiteral("weight_lbs_oz"), &weight, &pounds, &ounces));
  EXPECT_EQ(messages.shown.back().text, QStringLiteral("Right Weight lbs. field is invalid."));
  pounds.setText(QStringLiteral("2"));
  ounces.setText(QStringLiteral("2.5"));
  // The pounds are valid now, so the check moves on to the ounces, which must be whole.
  EXPECT_TRUE(Utilities::CheckWeightFields(QStringLiteral("weight_lbs_oz"), &weight, &pounds, &ounces));
  EXPECT_EQ(messages.shown.back().text, QStringLiteral("Weight oz. field is invalid."));

  ounces.setText(QStringLiteral("4"));
  EXPECT_FALSE(Utilities::CheckWeightFields(QStringLiteral("weight_lbs_oz"), &weight, &pounds, &ounces));
  // 2 pounds and 4 ounces are 2 + 4/16 = 2.25, written over the old 1234. In the other direction
  // 1.5 is then split into 1 and 8.
  EXPECT_EQ(weight.text(), QStringLiteral("2.25"));
  weight.setText(QStringLiteral("1.5"));
  EXPECT_FALSE(Utilities::CheckWeightFields(QStringLiteral("weight"), &weight, &pounds, &ounces));
  EXPECT_EQ(pounds.text(), QStringLiteral("1"));
  EXPECT_EQ(ounces.text(), QStringLiteral("8"));

  // A check started while the message of another one is up does nothing.
  weight.setText(QStringLiteral("abc"));
  // Starts as true so that the later false proves that the inner check really ran.
  bool nested = true;
  messages.onAsk = [&] {
    QLineEdit w, p, o;
    w.setText(QStringLiteral("2"));
    // The weight 2 is valid and would normally fill the pounds box. The ignored call also returns
    // false, like a passed check, so the empty box is what tells the two apart.
    nested = Utilities::CheckWeightFields(QStringLiteral("weight"), &w, &p, &o);
    EXPECT_TRUE(p.text().isEmpty());
  };
  const size_t before = messages.shown.size();
  EXPECT_TRUE(Utilities::CheckWeightFields(QStringLiteral("weight"), &weight, &pounds, &ounces));
  EXPECT_FALSE(nested);
  EXPECT_EQ(messages.shown.size(), before + 1);
  // Takes the nested check away again, so that a later message would not start it.
  messages.onAsk = nullptr;

  weight.setText(QStringLiteral("0.5"));
  Utilities::SplitWeight(QStringLiteral("weight"), &weight, &pounds, &ounces);
  EXPECT_EQ(pounds.text(), QStringLiteral("0"));
  EXPECT_EQ(ounces.text(), QStringLiteral("8"));
}

TEST(SummerTime, FollowsTheServiceZoneOfTheTimeZoneDatabaseDayByDay) {
  // Stops here when the zone is missing, because the cases below would then fail for a reason that
  // has nothing to do with the rules they test.
  ASSERT_TRUE(QTimeZone(kServerTimeZone).isValid()) << "the time-zone database has no US Pacific zone";
  struct Case {
    int y, m, d;
    bool summer;
  };
  const std::vector<Case> cases{
      // Since 2007: from the second Sunday of March to the first Sunday of November.
      {2011, 3, 12, false}, {2011, 3, 13, true}, {2011, 4, 1, true}, {2011, 10, 30, true},
      {2011, 11, 5, true},  {2011, 11, 6, false}, {2011, 1, 15, false}, {2011, 7, 4, true},
      // Before: from the first Sunday of April to the last Sunday of October.
      {2005, 4, 2, false}, {2005, 4, 3, true}, {2005, 10, 29, true}, {2005, 10, 30, false}};
  for (const Case& c : cases) {
    // The day of a change counts as a whole for the new season: 13 March 2011 is already summer, 6
    // November 2011 no longer.
    EXPECT_EQ(Utilities::IsSummerTime(day(c.y, c.m, c.d)), c.summer) << c.y << "-" << c.m << "-" << c.d;
  }
}

// Gives each test its own temporary folder, so file names can be reused between tests without
// meeting leftovers.
class PictureFiles : public ::testing::Test {
 protected:
  // Writes a file of exactly the given size and returns its path. The QFile is closed when the
  // function returns, so the full size is on disk before the caller uses the path. The check is an
  // EXPECT because a fatal assertion cannot be used in a function that returns a value.
  QString file(const QString& name, qint64 size) {
    const QString path = m_dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    return path;
  }
  // Removes the folder and its files when the fixture is destroyed.
  QTemporaryDir m_dir;
};

TEST_F(PictureFiles, TheSizeLimitOnBothSidesTheKindsAndAMissingFile) {
  MessageRecorder messages;
  // 350 * 1024 = 358400 bytes is the last size accepted; one byte more is refused below. The files
  // hold nothing but the letter x, so name and size decide here, not the content.
  EXPECT_TRUE(Utilities::IsValidImageFile(file(QStringLiteral("limit.jpg"), 358400)));
  EXPECT_TRUE(Utilities::IsValidImageFile(file(QStringLiteral("upper.JPEG"), 10)));
  EXPECT_TRUE(Utilities::IsValidImageFile(file(QStringLiteral("small.png"), 10)));
  EXPECT_TRUE(messages.shown.empty());

  EXPECT_FALSE(Utilities::IsValidImageFile(file(QStringLiteral("big.jpg"), 358401)));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Image too big..."));
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("File 'big.jpg' is greater than 350 KBytes\nImages sent to Tarsel must be less than 350 "
                           "KBytes.\n(your image is 358401 bytes in size)"));
  EXPECT_EQ(messages.shown[0].icon, IAppHost::Icon::Warning);

  EXPECT_FALSE(Utilities::IsValidImageFile(file(QStringLiteral("anim.gif"), 10)));
  EXPECT_EQ(messages.shown.back().title, QStringLiteral("Invalid file type..."));
  EXPECT_TRUE(messages.shown.back().text.endsWith(QStringLiteral("The current file is anim.gif")));

  EXPECT_FALSE(Utilities::IsValidImageFile(m_dir.filePath(QStringLiteral("gone.jpg"))));
  EXPECT_EQ(messages.shown.back().title, QStringLiteral("File not found..."));
  EXPECT_EQ(messages.shown.back().text, QStringLiteral("File 'gone.jpg' not found"));

  // The name alone is not enough: a missing file with a picture ending fails, and so does a
  // folder.
  EXPECT_FALSE(Utilities::IsImageFileName(m_dir.filePath(QStringLiteral("gone.jpg"))));
  EXPECT_FALSE(Utilities::IsImageFileName(m_dir.path()));
}

TEST_F(PictureFiles, DroppedFilesAreCheckedOneByOne) {
  MessageRecorder messages;
  QMimeData none;
  // Without files nothing is invalid, so this answer is true while HasImageFile is false. A caller
  // that needs at least one picture has to ask both.
  EXPECT_TRUE(Utilities::AllImageFilesValid(&none));
  EXPECT_FALSE(Utilities::HasImageFile(&none));

  QMimeData good;
  good.setUrls({QUrl::fromLocalFile(file(QStringLiteral("a.jpg"), 5)), QUrl::fromLocalFile(file(QStringLiteral("b.txt"), 5))});
  EXPECT_TRUE(Utilities::HasImageFile(&good));
  // One bad file spoils the whole drop, and one message is shown, for b.txt alone.
  EXPECT_FALSE(Utilities::AllImageFilesValid(&good));
  EXPECT_EQ(messages.shown.size(), 1u);

  QMimeData texts;
  texts.setUrls({QUrl::fromLocalFile(file(QStringLiteral("c.txt"), 5))});
  EXPECT_FALSE(Utilities::HasImageFile(&texts));
}

TEST(SplitFileList, FolderAndNamesOrOnePath) {
  const QChar nul(0);
  // No text gives no list at all, which differs from an empty list. The checks below dereference
  // the result, which is allowed just because their texts are not empty.
  EXPECT_FALSE(Utilities::SplitFileList(QString()).has_value());
  EXPECT_EQ(*Utilities::SplitFileList(QStringLiteral("/home/me/a.jpg")), QStringList{QStringLiteral("/home/me/a.jpg")});
  // With separators the first part is the folder and the others are names inside it. The doubled
  // separator at the end must not add an empty name.
  const QString two = QStringLiteral("/home/me/pics") + nul + QStringLiteral("a.jpg") + nul + QStringLiteral("b.png") + nul + nul;
  EXPECT_EQ(*Utilities::SplitFileList(two),
            (QStringList{QStringLiteral("/home/me/pics/a.jpg"), QStringLiteral("/home/me/pics/b.png")}));
  const QString slashed = QStringLiteral("/pics/") + nul + QStringLiteral("a.jpg");
  // A folder that already ends in a slash does not get a second one.
  EXPECT_EQ(*Utilities::SplitFileList(slashed), QStringList{QStringLiteral("/pics/a.jpg")});
}

TEST(Items, ReleaseGoesToTheAllocatorByClassNameUnlessItIsFreeing) {
  std::vector<ObjectRef> handedBack;
  // Returning true tells ReleaseItem that the object was taken over, and the item is then not
  // cleaned up, as its count of 0 shows. The vector also keeps the objects alive.
  setItemReleaseHook([&](const ObjectRef& o) {
    handedBack.push_back(o);
    return true;
  });
  auto batchItem = NamedItem::make(QStringLiteral("CUsrBatchItem"));
  auto invItem = NamedItem::make(QStringLiteral("CUsrInvItem"));
  auto picture = NamedItem::make(QStringLiteral("CUsrImg"));
  EXPECT_EQ(Utilities::ReleaseItem(batchItem), nullptr);
  EXPECT_EQ(Utilities::ReleaseItem(invItem), nullptr);
  EXPECT_EQ(Utilities::ReleaseItem(picture), nullptr);
  EXPECT_EQ(Utilities::ReleaseItem(nullptr), nullptr);
  // The two item classes went to the hook. The picture was cleaned up directly, and a null pointer
  // was passed over.
  EXPECT_EQ(handedBack.size(), 2u);
  EXPECT_EQ(batchItem->cleanups, 0);
  EXPECT_EQ(picture->cleanups, 1);

  // While this flag is set, even a batch item is cleaned up directly and the hook is not called,
  // so the count stays at 2. The flag is shared state and must be cleared again at once.
  setInIFree(true);
  EXPECT_EQ(Utilities::ReleaseItem(batchItem), nullptr);
  setInIFree(false);
  EXPECT_EQ(handedBack.size(), 2u);
  EXPECT_EQ(batchItem->cleanups, 1);

  auto replacement = NamedItem::make(QStringLiteral("CUsrImg"));
  // The old object is released by the same rule, here through the hook, and the new one is handed
  // back to be stored in its place.
  EXPECT_EQ(Utilities::ReplaceObject(invItem, replacement), replacement);
  EXPECT_EQ(handedBack.size(), 3u);
  // The hook refers to the local vector, so it has to go before the test returns.
  setItemReleaseHook(nullptr);
}

TEST(Items, ProxiesNameTheirItemForTheAllocator) {
  RecordingAllocator allocator;
  // The keys are the file numbers that stand as the fourth part of a proxy text.
  allocator.files.insert(QStringLiteral("7"), QStringLiteral("/data/inventory.kyi"));
  allocator.files.insert(QStringLiteral("3"), QStringLiteral("/batches/june.kyb"));
  allocator.answer = NamedItem::make(QStringLiteral("CUsrInvItem"), QStringLiteral("12"));

  // The parts are letter, folder, item key and file number, so "iTbl,Shoes,12,7" asks for item 12
  // in folder Shoes of file 7. The kind passed beside it is also 7, but has nothing to do with the
  // file number.
  EXPECT_EQ(Utilities::ProxyToItem(allocator, QStringLiteral("iTbl,Shoes,12,7"), 7, 2), allocator.answer);
  ASSERT_EQ(allocator.calls.size(), 1u);
  EXPECT_EQ(allocator.calls[0].key, QStringLiteral("12"));
  EXPECT_EQ(allocator.calls[0].file, QStringLiteral("/data/inventory.kyi"));
  EXPECT_EQ(allocator.calls[0].folder, QStringLiteral("Shoes"));
  EXPECT_EQ(allocator.calls[0].domain, 1);
  EXPECT_EQ(allocator.calls[0].lockType, 2);

  // A batch proxy has -1 in the folder place, which reaches the allocator as an empty folder, and
  // its domain is 0 instead of 1.
  EXPECT_NE(Utilities::ProxyToItem(allocator, QStringLiteral("b,-1,4,3"), 8, 0), nullptr);
  ASSERT_EQ(allocator.calls.size(), 2u);
  EXPECT_EQ(allocator.calls[1].key, QStringLiteral("4"));
  EXPECT_EQ(allocator.calls[1].file, QStringLiteral("/batches/june.kyb"));
  EXPECT_TRUE(allocator.calls[1].folder.isEmpty());
  EXPECT_EQ(allocator.calls[1].domain, 0);

  // The wrong letter for the kind, another kind, an empty text, too few parts, an unknown file.
  for (const auto& [proxy, kind] : std::vector<std::pair<const char*, qint32>>{
           {"b,-1,4,3", 7}, {"iTbl,Shoes,12,7", 8}, {"iTbl,Shoes,12,7", 5}, {"", 7}, {"i,Shoes,12", 7}, {"i,Shoes,12,99", 7}}) {
    EXPECT_EQ(Utilities::ProxyToItem(allocator, QLatin1String(proxy), kind, 2), nullptr) << proxy << " " << kind;
  }
  // The count is unchanged, so each bad proxy was refused before the allocator was asked.
  EXPECT_EQ(allocator.calls.size(), 2u);
}

TEST(ExitQuestions, AnEditorWithUnsavedWorkRefusesWithoutAskingAndAsksWhenAllowed) {
  MessageRecorder messages(IAppHost::Answer::No);
  QWidget form;
  auto item = NamedItem::make(QStringLiteral("CUsrBatchItem"), QStringLiteral("3"));

  // True means that the exit is cancelled. The last argument says whether the user may be asked.
  EXPECT_FALSE(Utilities::EditorCancelExit(&form, item.get(), true));  // nothing changed
  item->setIsModified(true);
  // With unsaved work and no leave to ask, the exit is cancelled silently.
  EXPECT_TRUE(Utilities::EditorCancelExit(&form, item.get(), false));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(Utilities::EditorCancelExit(&form, item.get(), true));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Continue?"));
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("You have unsaved changes.\nDo you want to continue with exit?"));
  EXPECT_EQ(messages.shown[0].buttons, IAppHost::Buttons::YesNo);
  EXPECT_EQ(messages.shown[0].icon, IAppHost::Icon::Information);
  EXPECT_EQ(messages.shown[0].defaultAnswer, IAppHost::Answer::No);
  // The test did not show the form itself, so the check brought it up before asking.
  EXPECT_TRUE(form.isVisible());
  messages.setAnswer(IAppHost::Answer::Yes);
  EXPECT_FALSE(Utilities::EditorCancelExit(&form, item.get(), true));
  // An editor without an item holds nothing that could be lost.
  EXPECT_FALSE(Utilities::EditorCancelExit(&form, nullptr, false));

  auto other = NamedItem::make(QStringLiteral("CUsrProfileItem"));
  item->setIsModified(false);
  const size_t asked = messages.shown.size();
  // The sense is reversed compared with EditorCancelExit: true means that the exit may go on.
  EXPECT_TRUE(Utilities::ConfirmExitIfModified(item.get(), {other.get()}));
  EXPECT_EQ(messages.shown.size(), asked);
  other->setIsModified(true);
  messages.setAnswer(IAppHost::Answer::No);
  // A change in one of the other items is enough to ask, even when the main item is unchanged.
  EXPECT_FALSE(Utilities::ConfirmExitIfModified(item.get(), {other.get()}));
  messages.setAnswer(IAppHost::Answer::Yes);
  EXPECT_TRUE(Utilities::ConfirmExitIfModified(item.get(), {other.get()}));
}

class MultiSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) m_list.addItem(QStringLiteral("row %1").arg(i));
    m_list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  QModelIndex row(int r) { return m_list.model()->index(r, 0); }
  // Sorts the rows because the selection model does not promise them in row order.
  std::vector<int> selected() {
    std::vector<int> rows;
    for (const QModelIndex& i : m_list.selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Sets the selection through the model, without mouse events, so that a test starts from an
  // exact state.
  void select(std::initializer_list<int> rows) {
    m_list.clearSelection();
    for (int r : rows) m_list.selectionModel()->select(row(r), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QListWidget m_list;
};

TEST_F(MultiSelect, PlainClicksSelectOneRowAndAClickInASelectionWaitsForTheMouseUp) {
  qint32 pending = 0;
  // The result tells the caller what happened: 0 for a selection made at once, 1 for a decision
  // left to the mouse up, 2 for no row hit.
  EXPECT_EQ(Utilities::DownNormal(row(2), &m_list, pending), 0);
  EXPECT_EQ(selected(), std::vector<int>{2});
  select({1, 2, 4});
  // Row 2 is one of several selected rows, so the press keeps them and notes the wait in pending.
  EXPECT_EQ(Utilities::DownNormal(row(2), &m_list, pending), 1);
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(selected(), (std::vector<int>{1, 2, 4}));
  bool same = false;
  // Released on the row that was pressed, the click now counts and reduces the selection to that
  // row.
  Utilities::UpNormal(row(2), &m_list, pending, 2, same);
  EXPECT_TRUE(same);
  EXPECT_EQ(selected(), std::vector<int>{2});
  EXPECT_EQ(Utilities::DownNormal(QModelIndex(), &m_list, pending), 2);
  EXPECT_EQ(pending, 0);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(Utilities::DownNormal(row(1), nullptr, pending), 2);
}

TEST_F(MultiSelect, ControlClicksAddAndToggleAtTheMouseUp) {
  // Starts at an odd value so that the 0 below shows that the call wrote it.
  qint32 pending = 5;
  select({1});
  EXPECT_EQ(Utilities::DownControl(row(3), &m_list, pending), 0);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
  // Row 3 is selected already, so the press merely marks it, and UpControl takes it out of the
  // selection.
  EXPECT_EQ(Utilities::DownControl(row(3), &m_list, pending), 1);
  EXPECT_EQ(pending, 1);
  Utilities::UpControl(row(3), &m_list, pending, true);
  EXPECT_EQ(selected(), std::vector<int>{1});
  EXPECT_EQ(Utilities::DownControl(QModelIndex(), &m_list, pending), 2);
  EXPECT_EQ(pending, 0);
}

TEST_F(MultiSelect, ShiftClicksSelectTheRangeToTheOtherEnd) {
  qint32 anchor = 0;
  select({});
  // With nothing selected there is no other end, and the clicked row alone is selected.
  EXPECT_EQ(Utilities::DownShift(row(2), &m_list, anchor), 1);
  EXPECT_EQ(selected(), std::vector<int>{2});
  EXPECT_EQ(Utilities::DownShift(row(4), &m_list, anchor), 1);
  EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(Utilities::DownShift(QModelIndex(), &m_list, anchor), 1);
  EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4}));

  // A whole range of several rows: where the other end lies depends on the anchor.
  struct Case {
    qint32 anchor;
    int clicked;
    std::vector<int> result;
  };
  const std::vector<Case> cases{{2, 3, {2, 3}},        // top is the anchor, click inside: from the top
                                {2, 5, {4, 5}},        // top is the anchor, click outside: from the bottom
                                {4, 0, {0, 1, 2}},     // bottom is the anchor: from the top
                                {1, 3, {0, 1, 2, 3}}};  // neither: from row 0
  for (const Case& c : cases) {
    select({2, 3, 4});
    // Set anew for each case, because DownShift takes it by reference and can change it.
    anchor = c.anchor;
    EXPECT_EQ(Utilities::DownShift(row(c.clicked), &m_list, anchor), 0);
    EXPECT_EQ(selected(), c.result) << "anchor " << c.anchor << " click " << c.clicked;
  }
  // A selection with a gap reaches to the anchor.
  select({0, 4});
  anchor = 1;
  // The outer rows 0 and 4 are dropped, and the range runs from the anchor at 1 to the click at 3.
  EXPECT_EQ(Utilities::DownShift(row(3), &m_list, anchor), 0);
  EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
  // An anchor past the rows is lowered to the row count.
  select({0, 2});
  anchor = 40;
  EXPECT_EQ(Utilities::DownShift(row(4), &m_list, anchor), 0);
  // Six rows give an upper limit of 6, one past the last row, so the range from 4 ends at row 5.
  EXPECT_EQ(anchor, 6);
  EXPECT_EQ(selected(), (std::vector<int>{4, 5}));
}

TEST(PrivateText, WriteReadAndEmpty) {
  Utilities::SetPrivateText(QStringLiteral("two rows"));
  EXPECT_EQ(Utilities::GetPrivateText(), QStringLiteral("two rows"));
  Utilities::ClearPrivateText();
  EXPECT_TRUE(Utilities::GetPrivateText().isEmpty());
}
