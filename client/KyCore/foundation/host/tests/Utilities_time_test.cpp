// Dates, time zones and the web service's clock. The zone routines read the
// system's zone, which a process takes from TZ once, so their tables run in child
// processes, one per zone.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>
#include <cmath>

#include "ChildProcess.h"
#include "TestConfig.h"
#include "TestRoot.h"
#include "foundation/host/Utilities.h"

namespace ky {
namespace {

// Parts of the time that are left out are zero, so a bare date means its midnight.
DateValue at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return makeDate(QDate(y, mo, d), QTime(h, mi, s));
}

// This is meant for failure messages. It rounds to the second, so two values that differ by less
// can print the same text.
std::string show(DateValue d) {
  QDate date;
  QTime time;
  if (!splitDate(d, &date, &time)) return "(no date)";
  return (date.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString(Qt::ISODate)).toStdString();
}

// ---- date values ----

TEST(DateValues, DaysCountFrom30December1899) {
  // The whole part counts days and the fraction is the time of day: 6:00 is .25 and 18:00 is .75.
  // Noon on 29 December 1899 is day -1 with the half day taken off, hence -1.5 and not -0.5.
  struct Case {
    DateValue value;
    double days;
  } cases[] = {
      {at(1899, 12, 30), 0.0},         {at(1970, 1, 1), 25569.0},
      {at(1970, 1, 1, 6), 25569.25},   {at(1899, 12, 29, 12), -1.5},  // the time counts away from zero before day 0
      {at(2024, 2, 29, 18), 45351.75},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.value.days, c.days);
    QDate date;
    QTime time;
    // The split starts from the plain number and not from makeDate's result, so the two routines
    // are first checked apart and then as a round trip.
    ASSERT_TRUE(splitDate(DateValue{c.days}, &date, &time));
    EXPECT_DOUBLE_EQ(makeDate(date, time).days, c.days) << show(DateValue{c.days});
  }
}

TEST(DateValues, SplitRoundsToTheSecondAndCarriesMidnight) {
  QDate date;
  QTime time;
  // 86399.6 seconds round to 86400, a full day, so the date has to move on to 2 January while the
  // time returns to 0:00.
  ASSERT_TRUE(splitDate(DateValue{25569.0 + 86399.6 / 86400.0}, &date, &time));
  EXPECT_EQ(date, QDate(1970, 1, 2));
  EXPECT_EQ(time, QTime(0, 0));
  // Neither a NaN nor a number this large names a calendar day. Converting such a double to an
  // integer is undefined in C++, so the range has to be tested before any conversion.
  EXPECT_FALSE(splitDate(DateValue{std::nan("")}, &date, &time));
  EXPECT_FALSE(splitDate(DateValue{1e300}, &date, &time));
}

// ---- the fixed US rule ----

TEST(UsDaylightRule, WholeDaysFromFirstSundayOfAprilToLastSundayOfOctober) {
  // The time of day plays no part: 28 October 2001 is standard time from its first minute and 27
  // October daylight time to its last. The first Sunday of April moves from the 1st in 2001 to the
  // 7th in 2002, so both years are needed to show that the weekday is worked out.
  struct Case {
    DateValue date;
    bool dst;
  } cases[] = {
      {at(2001, 4, 1), true},                                             // first Sunday of April counts whole
      {at(2001, 3, 31, 23, 59), false}, {at(2001, 10, 28, 0, 1), false},  // last Sunday of October counts whole as
                                                                          // standard
      {at(2001, 10, 27, 23, 59), true}, {at(2002, 4, 6), false},          // Saturday before the first Sunday (7 April)
      {at(2002, 4, 7), true},           {at(2002, 10, 26), true},        {at(2002, 10, 27), false},
      {at(2024, 3, 20), false},  // daylight time by the current rule, not by this one
      {at(2024, 7, 1), true},           {at(2024, 11, 2), false},        {at(2024, 1, 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUSDaylightSaving(c.date), c.dst) << show(c.date);
}

// ---- server date texts ----

TEST(ServerDates, WrittenWithSecondsZero) {
  // Seconds are cut and not rounded, so 14:07:59 stays in minute 14:07. The last row is 86399.8
  // seconds into 1 January; it rounds to midnight before the cut, otherwise it would be written as
  // 23:59:00 of the day before.
  struct Case {
    DateValue date;
    const char* text;
  } cases[] = {
      {at(2005, 3, 5, 14, 7, 59), "2005-03-05 14:07:00"},
      {at(2005, 3, 5, 0, 0, 0), "2005-03-05 00:00:00"},
      {at(1999, 12, 31, 23, 59, 30), "1999-12-31 23:59:00"},
      {DateValue{25569.0 + (86400.0 - 0.2) / 86400.0}, "1970-01-02 00:00:00"},  // rounds to the second first
  };
  for (const Case& c : cases) EXPECT_EQ(VbToServerDate(c.date), QLatin1String(c.text)) << show(c.date);
}

TEST(ServerDates, ReadInTheCommonForms) {
  // Texts with slashes are read year first or month first, depending on which part leads. A "Z" at
  // the end is accepted but shifts nothing. A time alone falls on day 0, so "14:30" is just 14.5 /
  // 24. Impossible dates are refused and not carried over: 30 February does not turn into 2 March.
  struct Case {
    const char* text;
    bool ok;
    DateValue date;
  } cases[] = {
      {"2005-03-05 14:07:00", true, at(2005, 3, 5, 14, 7)},
      {"2005-03-05 14:07:59", true, at(2005, 3, 5, 14, 7, 59)},
      {" 2005-3-5 14:07 ", true, at(2005, 3, 5, 14, 7)},
      {"2005-03-05T14:07:59Z", true, at(2005, 3, 5, 14, 7, 59)},
      {"2005/03/05", true, at(2005, 3, 5)},
      {"3/5/2005 2:07:59 PM", true, at(2005, 3, 5, 14, 7, 59)},
      {"3/5/2005 12:00 AM", true, at(2005, 3, 5)},
      {"3/5/2005", true, at(2005, 3, 5)},
      {"14:30", true, DateValue{14.5 / 24.0}},
      {"2005-02-30 10:00:00", false, {}},
      {"2005-03-05 25:00:00", false, {}},
      {"13/45/2005", false, {}},
      {"yesterday", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    const DateValue d = ServerToVbDate(QString::fromLatin1(c.text), &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      // The tolerance of 1e-9 days is about 86 microseconds, far below the one second the texts
      // can express.
      EXPECT_NEAR(d.days, c.date.days, 1e-9) << c.text << " read as " << show(d);
    }
  }
  // What is written reads back.
  bool ok = false;
  // The comparison is exact, so the date must be a whole minute; any seconds would be lost in
  // writing.
  EXPECT_EQ(ServerToVbDate(VbToServerDate(at(2031, 8, 9, 7, 5)), &ok), at(2031, 8, 9, 7, 5));
  EXPECT_TRUE(ok);
}

// ---- the web service's clock ----

qint64 utcSeconds(int y, int mo, int d, int h, int mi = 0) {
  // The zone is given explicitly, so the expected instants do not move with the zone of the
  // process.
  return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toSecsSinceEpoch();
}

TEST(ServerClock, PacificTimeByTheCurrentRulePlusTheClockDifference) {
  test::TestConfig cfg;
  // On 10 March 9:59 universal time is 1:59 and a minute later it is 3:00, because the hour from
  // 2:00 is skipped. On 3 November 8:59 is 1:59 and 9:00 is 1:00 again. The difference is in
  // seconds and is added: 90 turns 5:00 into 5:01:30, and -3600 turns 15:59 into 14:59.
  struct Case {
    qint64 instant;
    qint64 timeDiff;
    DateValue server;
  } cases[] = {
      {utcSeconds(2024, 7, 4, 12), 0, at(2024, 7, 4, 5)},    // July: 7 hours behind
      {utcSeconds(2024, 12, 4, 12), 0, at(2024, 12, 4, 4)},  // December: 8 hours behind
      {utcSeconds(2024, 3, 20, 12), 0, at(2024, 3, 20, 5)},  // daylight time since 10 March
      {utcSeconds(2024, 3, 10, 9, 59), 0, at(2024, 3, 10, 1, 59)},
      {utcSeconds(2024, 3, 10, 10, 0), 0, at(2024, 3, 10, 3, 0)},
      {utcSeconds(2024, 11, 3, 8, 59), 0, at(2024, 11, 3, 1, 59)},
      {utcSeconds(2024, 11, 3, 9, 0), 0, at(2024, 11, 3, 1, 0)},
      {utcSeconds(2006, 3, 20, 12), 0, at(2006, 3, 20, 4)},  // before 2007 the older rule held
      {utcSeconds(2024, 7, 4, 12), 90, at(2024, 7, 4, 5, 1, 30)},
      {utcSeconds(2024, 12, 31, 23, 59), -3600, at(2024, 12, 31, 14, 59)},
  };
  for (const Case& c : cases) {
    // The difference is changed on the same configuration object, so each call has to read it
    // anew.
    cfg.timeDiff = c.timeDiff;
    bool ok = false;
    const DateValue d = ServerDateAt(c.instant, &ok);
    EXPECT_TRUE(ok);
    // Half a second, expressed in days, absorbs the rounding of the day fraction without hiding an
    // error of a whole second.
    EXPECT_NEAR(d.days, c.server.days, 0.5 / 86400) << show(d) << " expected " << show(c.server);
  }
}

TEST(ServerClock, NowAtServerIsTheServiceClockNow) {
  test::TestConfig cfg;
  cfg.timeDiff = 45;
  // The clock can tick during the call. Reading it before and after gives two bounds that the
  // result must lie between, whatever the timing.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  const DateValue now = NowAtServer();
  const qint64 after = QDateTime::currentSecsSinceEpoch();
  EXPECT_GE(now.days, ServerDateAt(before).days - 1e-9);
  EXPECT_LE(now.days, ServerDateAt(after).days + 1e-9);
  // Seven or eight hours behind universal time, plus the difference.
  const double behindHours = ((static_cast<double>(before) + 45) / 86400 + 25569 - now.days) * 24;
  // The test may run in either season, so both offsets are accepted. A hundredth of an hour leaves
  // 36 seconds of slack.
  EXPECT_TRUE(std::fabs(behindHours - 7) < 0.01 || std::fabs(behindHours - 8) < 0.01) << behindHours;
}

TEST(ServerClock, UnreadableClockDifferenceIsReported) {
  test::TestRoot root;
  test::TestConfig cfg;
  cfg.timeDiffReadable = false;
  bool ok = true;
  const DateValue d = ServerDateAt(utcSeconds(2024, 7, 4, 12), &ok);
  EXPECT_FALSE(ok);
  // A date is still returned along with the failure: it is the plain Pacific time, as if the
  // difference were zero.
  EXPECT_NEAR(d.days, at(2024, 7, 4, 5).days, 0.5 / 86400);
}

// ---- the system's zone, one child process per TZ value ----

struct ZoneRow {
  DateValue local;
  bool dst;
  // The bias is the number of minutes to add to local time to reach universal time, so zones east
  // of Greenwich are negative. Midnight of 1 January 1970 in Los Angeles has 480, and 480 * 60
  // gives its 28800 universal seconds.
  int bias;
  // This is the bias of the season that does not apply at the given time. It equals the bias
  // itself where there is no other season, as in Kolkata or in Sydney in 1970.
  int otherBias;
  qint64 unix;  // universal seconds of the local reading
};

struct ZoneTable {
  const char* tz;
  std::vector<ZoneRow> rows;
  // Each change is given as the clock reads just before it is moved. Daylight time therefore ends
  // at 2:00 in Los Angeles but at 3:00 in Sydney, and in Sydney it ends earlier in the year than
  // it starts.
  DateValue dstStart2024, stdStart2024, dstStart2006, stdStart2006;
  const char* standardName;  // nullptr: the zone keeps no daylight saving
  const char* daylightName;
};

// Day 25569 is 1 January 1970, the date both transition routines give for a zone that does not
// change its clocks.
const DateValue kNoTransition{25569.0};

// Both sides use these tables: the parent starts one child for each, and the child looks up its
// own by TZ. The skipped 2:30 in Los Angeles is read with the daylight bias of 420, giving 9:30
// universal time. That is earlier than the result for 1:59:59, so universal seconds do not always
// grow with the local reading.
std::vector<ZoneTable> zoneTables() {
  return {
      {"UTC",
       {
           {at(1970, 1, 1), false, 0, 0, 0},
           {at(2024, 7, 4, 12), false, 0, 0, 1720094400},
           {at(2024, 12, 25, 8), false, 0, 0, 1735113600},
       },
       kNoTransition,
       kNoTransition,
       kNoTransition,
       kNoTransition,
       nullptr,
       nullptr},
      {"America/Los_Angeles",
       {
           {at(1970, 1, 1), false, 480, 420, 28800},
           {at(2024, 7, 4, 12), true, 420, 480, 1720119600},
           {at(2024, 12, 25, 8), false, 480, 420, 1735142400},
           {at(2024, 3, 10, 1, 59, 59), false, 480, 420, 1710064799},
           {at(2024, 3, 10, 2, 30), true, 420, 480, 1710063000},  // the skipped hour reads as daylight
           {at(2024, 3, 10, 3), true, 420, 480, 1710064800},
           {at(2024, 11, 3, 0, 59, 59), true, 420, 480, 1730620799},
           {at(2024, 11, 3, 1, 30), true, 420, 480, 1730622600},  // the repeated hour: its first pass
           {at(2024, 11, 3, 2), false, 480, 420, 1730628000},
           {at(2006, 3, 20, 12), false, 480, 420, 1142884800},
           {at(2006, 4, 2, 3), true, 420, 480, 1143972000},
       },
       at(2024, 3, 10, 2),
       at(2024, 11, 3, 2),
       at(2006, 4, 2, 2),
       at(2006, 10, 29, 2),
       "Pacific Standard Time",
       "Pacific Daylight Time"},
      {"Asia/Kolkata",
       {
           {at(1970, 1, 1), false, -330, -330, -19800},
           {at(2024, 7, 4, 12), false, -330, -330, 1720074600},
           {at(2024, 1, 15, 12), false, -330, -330, 1705300200},
       },
       kNoTransition,
       kNoTransition,
       kNoTransition,
       kNoTransition,
       nullptr,
       nullptr},
      {"Australia/Sydney",  // southern: daylight time spans the new year
       {
           {at(1970, 1, 1), false, -600, -600, -36000},  // no daylight saving before 1971
           {at(2024, 7, 4, 12), false, -600, -660, 1720058400},
           {at(2024, 1, 15, 12), true, -660, -600, 1705280400},
           {at(2024, 12, 25, 8), true, -660, -600, 1735074000},
           {at(2024, 4, 7, 2, 30), true, -660, -600, 1712417400},  // the repeated hour: its first pass
           {at(2024, 4, 7, 3), false, -600, -660, 1712422800},
           {at(2024, 10, 6, 1, 59), false, -600, -660, 1728143940},
           {at(2024, 10, 6, 3), true, -660, -600, 1728144000},
           {at(2006, 4, 2, 3), false, -600, -660, 1143910800},
       },
       at(2024, 10, 6, 2),
       at(2024, 4, 7, 3),
       at(2006, 10, 29, 2),
       at(2006, 4, 2, 3),
       "Australian Eastern Standard Time",
       "Australian Eastern Daylight Time"},
  };
}

KY_CHILD_TEST(zone, TablesOfTheZoneInTZ) {
  const QString tzName = qEnvironmentVariable("TZ");
  // The tables are kept in a local variable because the pointer chosen below refers into them for
  // the rest of the test.
  const std::vector<ZoneTable> tables = zoneTables();
  const ZoneTable* table = nullptr;
  for (const ZoneTable& t : tables)
    if (tzName == QLatin1String(t.tz)) table = &t;
  // A TZ value without a table must end the test here, as everything after it uses the pointer.
  ASSERT_NE(table, nullptr) << "no table for TZ=" << tzName.toStdString();

  for (const ZoneRow& r : table->rows) {
    const std::string where = show(r.local);
    EXPECT_EQ(IsDaylightSaving(r.local), r.dst) << where;
    // No row expects 12345, so a call that leaves the second bias unset is noticed.
    int other = 12345;
    EXPECT_EQ(TimeZoneBias(r.local, &other), r.bias) << where;
    EXPECT_EQ(other, r.otherBias) << where;
    bool ok = false;
    EXPECT_EQ(unixTime(r.local, &ok), r.unix) << where;
    EXPECT_TRUE(ok);
  }
  struct Transition {
    DateValue got, expected;
    const char* what;
  } transitions[] = {
      {StartOfDaylightSavings(2024), table->dstStart2024, "daylight saving 2024"},
      {StartOfStandardTime(2024), table->stdStart2024, "standard time 2024"},
      {StartOfDaylightSavings(2006), table->dstStart2006, "daylight saving 2006"},
      {StartOfStandardTime(2006), table->stdStart2006, "standard time 2006"},
  };
  for (const Transition& t : transitions)
    EXPECT_EQ(t.got, t.expected) << t.what << ": " << show(t.got) << " expected " << show(t.expected);

  // The name follows the season the zone is in now.
  const QString name = getTimeZoneName();
  // The name is compared with the season at the moment of the run, so this check covers one of the
  // two names at a time.
  const bool dstNow = IsDaylightSaving(Now());
  // A zone without daylight saving has no names in its table, and the routine then reports a fixed
  // text instead of the zone's own name.
  if (table->daylightName)
    EXPECT_EQ(name, QLatin1String(dstNow ? table->daylightName : table->standardName));
  else
    EXPECT_EQ(name, QLatin1String("Unknown Time Zone"));

  // Rounding: half a second goes to the even neighbour.
  const int bias = TimeZoneBias(at(2024, 7, 4, 12));
  // Noon on this day is 1720094400 plus the bias in seconds. Each bias in the tables is a whole
  // number of minutes, so that sum is even in every zone and the half second has to round down.
  const DateValue halfPast{at(2024, 7, 4, 12).days + 0.5 / 86400};
  EXPECT_EQ(unixTime(halfPast), 1720094400 + bias * 60) << "1720094400.5 rounds to the even 1720094400";

  // Nothing about the service's clock depends on the local zone.
  EXPECT_NEAR(ServerDateAt(utcSeconds(2024, 7, 4, 12)).days, at(2024, 7, 4, 5).days, 0.5 / 86400);
  EXPECT_EQ(VbToServerDate(at(2005, 3, 5, 14, 7, 59)), QLatin1String("2005-03-05 14:07:00"));
}

TEST(TimeZones, RoutinesFollowTheZoneInTZ) {
  // The loop keeps the returned vector alive until it ends, so the references into it stay valid.
  for (const ZoneTable& t : zoneTables()) {
    // "zone" is the role named in the child test above, and TZ is handed over in the child's
    // environment, so the parent's own zone is not changed.
    const test::ChildResult r = test::runChild(QStringLiteral("zone"), {QStringLiteral("TZ=") + QLatin1String(t.tz)});
    EXPECT_EQ(r.exitCode, 0) << "TZ=" << t.tz << "\n" << r.output.toStdString();
  }
}

TEST(TimeZones, UnixTimeOutside32BitsIsReported) {
  bool ok = true;
  // The start of 2100 is 4102444800 seconds after 1970, beyond the signed 32-bit limit of
  // 2147483647. Zero is also the proper result for midnight of 1 January 1970 in UTC, so only the
  // flag tells failure apart from that instant.
  EXPECT_EQ(unixTime(at(2100, 1, 1), &ok), 0);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace ky
