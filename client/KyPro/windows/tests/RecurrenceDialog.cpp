// The recurring listings dialog, driven through its inputs on the offscreen platform,
// and its two rules against dateutil's rrule (Debian's python3-dateutil) on random
// rules. Built into the batch window's test program.
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <gtest/gtest.h>

#include "shell/ShellMessages.h"
#include "windows/BatchWindowTexts.h"
#include "windows/frmAddReocc.h"
#include "TestPaths.h"

using namespace ky;

namespace {

// Builds a UTC time, which has no daylight-saving jumps, so adding days in the expected lists
// leaves the time of day alone. The defaults give 10:00:00, an hour and minute that the launch
// picker takes unchanged.
QDateTime at(int y, int m, int d, int h = 10, int min = 0, int s = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

// The message boxes the dialog shows, answered with `answer`.
struct Questions {
  // The handler captures this object, so it has to stay alive and in place while a dialog may ask
  // something. Tests create it before the dialog for that reason.
  Questions() {
    ShellMessages::setHandler([this](const QString&, const QString& text, ShellMessages::Buttons, ShellMessages::Icon,
                                     ShellMessages::Answer) {
      asked << text;
      return answer;
    });
  }
  // Puts an empty handler back, so that no later box calls into the destroyed object.
  ~Questions() { ShellMessages::setHandler({}); }
  QStringList asked;
  // Read at the moment a box is shown, so a test can change it between two clicks on the same
  // dialog.
  ShellMessages::Answer answer = ShellMessages::Answer::Ok;
};

// The helpers write into the dialog's own widgets and not into the rule functions, so a test
// covers the reading of the inputs too. Call them after Init, which sets the launch time from the
// clock it is given and would overwrite what they set.
class RecurrenceDialog : public ::testing::Test {
 protected:
  // The service's clock: Wednesday 30 December 2026, 09:00.
  QDateTime now = at(2026, 12, 30, 9, 0, 0);
  // The minute should be a multiple of five, because the picker moves other minutes to a step of
  // five and the expected dates would then be off.
  void start(frmAddReocc& d, const QDateTime& when) {
    d.launchDate()->setDate(when.date());
    d.launchTime()->setTime(when.time());
  }
  // Ticks the option along with the date and time, since the end date counts only under "ending
  // by".
  void endBy(frmAddReocc& d, const QDateTime& when) {
    d.endByOption()->setChecked(true);
    d.endDate()->setDate(when.date());
    d.endTime()->setTime(when.time());
  }
  // Takes text and not a number, so that a case can type "-3" or something unreadable as a seller
  // could.
  void endAfter(frmAddReocc& d, const QString& n) {
    d.endAfterOption()->setChecked(true);
    d.occurrencesBox()->setText(n);
  }
  // Days are numbered from Sunday as 0, so {1, 4} is Monday and Thursday.
  void weekly(frmAddReocc& d, const QString& weeks, std::initializer_list<int> days) {
    d.weeklyOption()->setChecked(true);
    d.weeksBox()->setText(weeks);
    // Clears all seven boxes first, so that the ticked days are exactly those in the list,
    // whatever the dialog had ticked before.
    for (int i = 0; i < 7; ++i) d.dayBox(i)->setChecked(false);
    for (int day : days) d.dayBox(day)->setChecked(true);
  }
};

// Runs a table of rules, each in a new dialog, so that no input carries over from one case to the
// next. The expected dates are written out by hand, independent of the rule functions.
TEST_F(RecurrenceDialog, TheRulesAsTheSellerSetsThem) {
  struct Case {
    const char* name;
    std::function<void(frmAddReocc&)> set;
    // An empty list means that OK still closes the dialog, with nothing to launch.
    QList<QDateTime> dates;
  };
  // Starting on a Friday makes the weekday rule cross a weekend at once, which tells it apart from
  // the daily rule by the second launch.
  const QDateTime friday = at(2027, 1, 1);  // a Friday
  const QList<Case> cases = {
      {"every day, ending after 3, from a Friday",
       [&](frmAddReocc& d) {
         start(d, friday);
         endAfter(d, QStringLiteral("3"));
       },
       {friday, friday.addDays(1), friday.addDays(2)}},
      {"every weekday, ending after 3, from a Friday",
       [&](frmAddReocc& d) {
         start(d, friday);
         // Friday 1 January counts as the first launch, Saturday 2 and Sunday 3 are passed over,
         // and Monday 4 and Tuesday 5 complete the three.
         d.weekdayOption()->setChecked(true);
         endAfter(d, QStringLiteral("3"));
       },
       {friday, friday.addDays(3), friday.addDays(4)}},
      {"every 2 days, ending by four days later at the same time (the end excluded)",
       [&](frmAddReocc& d) {
         start(d, friday);
         // Every second day gives 1, 3 and 5 January. The last falls exactly on the end, 5 January
         // 10:00, and drops out, so two remain.
         d.everyBox()->setText(QStringLiteral("2"));
         endBy(d, friday.addDays(4));
       },
       {friday, friday.addDays(2)}},
      {"every weekday, ending by the Monday at the start's time (the end included)",
       [&](frmAddReocc& d) {
         start(d, friday);
         d.weekdayOption()->setChecked(true);
         // The end is Monday 4 January 10:00, the very moment of the second launch. Here that
         // launch stays, unlike in the rule of every n days above.
         endBy(d, friday.addDays(3));
       },
       {friday, friday.addDays(3)}},
      {"a daily Every of 0 is every weekday",
       [&](frmAddReocc& d) {
         start(d, friday);
         // A text without a leading number reads as 0, and an interval of 0 is how the daily rule
         // is told to take weekdays: Friday 1 and Monday 4 January.
         d.everyBox()->setText(QStringLiteral("zero"));
         endAfter(d, QStringLiteral("2"));
       },
       {friday, friday.addDays(3)}},
      {"weekly on Monday and Thursday, ending after 4, from a Wednesday",
       [&](frmAddReocc& d) {
         // Wednesday 6 January is not a ticked day, so the start itself is no launch and the first
         // one is Thursday 7 January.
         start(d, at(2027, 1, 6));
         weekly(d, QStringLiteral("1"), {1, 4});
         endAfter(d, QStringLiteral("4"));
       },
       {at(2027, 1, 7), at(2027, 1, 11), at(2027, 1, 14), at(2027, 1, 18)}},
      {"every 2 weeks on Sunday, ending after 2, from a Sunday",
       [&](frmAddReocc& d) {
         // The start is a ticked Sunday and counts. The Sunday after it, 10 January, lies in the
         // week left out, so the next launch is 17 January.
         start(d, at(2027, 1, 3));
         weekly(d, QStringLiteral("2"), {0});
         endAfter(d, QStringLiteral("2"));
       },
       {at(2027, 1, 3), at(2027, 1, 17)}},
      {"weekly with no day ticked",
       [&](frmAddReocc& d) {
         start(d, friday);
         // With no day to find, the count of 3 can't be reached. The rule must end with an empty
         // list and not go on searching.
         weekly(d, QStringLiteral("1"), {});
         endAfter(d, QStringLiteral("3"));
       },
       {}},
      {"a negative End after", [&](frmAddReocc& d) {
         // A count below zero gives no launches. It must not be taken like a count of 0, with
         // which the rule functions go by the end date.
         start(d, friday);
         endAfter(d, QStringLiteral("-3"));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Questions questions;
    frmAddReocc d;
    // Init has to come before the case's own inputs, which build on what it fills in.
    d.Init(QStringLiteral("Blue vase"), now);
    c.set(d);
    // The dialog is neither shown nor run in a loop of its own. The click is delivered straight to
    // the button, so the answers can be read on the next line.
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_TRUE(d.OKPressed());
    EXPECT_EQ(d.GetDates(), c.dates);
    // No box may appear in any of these cases, also not for the two rules that give no dates.
    EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join(QLatin1Char('\n')).toStdString();
  }
}

// Follows one dialog through its opening state, the list, a later start and OK, and then a second
// one through Cancel. The clock's 09:00 lies on a step of five minutes, so the launch time equals
// the clock exactly.
TEST_F(RecurrenceDialog, TheListShowsTheLaunchTimesAndTheDialogKeepsItsAnswers) {
  Questions questions;
  frmAddReocc d;
  d.Init(QStringLiteral("Blue vase"), now);
  EXPECT_EQ(d.titleLabel()->text(), QStringLiteral("Blue vase"));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Recurring to Launch"));
  EXPECT_TRUE(d.newBatchBox()->isChecked());
  // The launch starts now: the date picker and the list read "Next Upload".
  EXPECT_EQ(d.launchDate()->text(), QStringLiteral("Next Upload"));
  EXPECT_EQ(d.endDate()->text(), QStringLiteral("01/30/2027")) << "one month later";
  // The daily rule is in force without being chosen, so two launches are the clock's own moment
  // and one day later, 31 December 09:00.
  endAfter(d, QStringLiteral("2"));
  QTest::mouseClick(d.detailsButton(), Qt::LeftButton);
  EXPECT_TRUE(d.expanded());
  EXPECT_EQ(d.detailsButton()->text(), QStringLiteral("<< Details"));
  // Stops here if the count is wrong, because the next lines use the list's items without a check
  // for null.
  ASSERT_EQ(d.datesList()->count(), 2);
  EXPECT_EQ(d.datesList()->item(0)->text(), QStringLiteral("Next Upload"));
  EXPECT_EQ(d.datesList()->item(1)->text(), QStringLiteral("12/31/2026 09:00 AM"));
  // A later start shows its date; Refresh reads the inputs again.
  start(d, at(2027, 1, 1, 14, 30));
  EXPECT_EQ(d.launchDate()->text(), QStringLiteral("01/01/2027"));
  // The list is read again only after Refresh; 14:30 appears in the twelve-hour form as 02:30 PM.
  QTest::mouseClick(d.refreshButton(), Qt::LeftButton);
  EXPECT_EQ(d.datesList()->item(0)->text(), QStringLiteral("01/01/2027 02:30 PM"));
  QTest::mouseClick(d.detailsButton(), Qt::LeftButton);
  EXPECT_FALSE(d.expanded());
  EXPECT_EQ(d.detailsButton()->text(), QStringLiteral("Details >>"));
  // SeparateBach follows this box, so it must come back false after OK.
  d.newBatchBox()->setChecked(false);
  QTest::mouseClick(d.okButton(), Qt::LeftButton);
  EXPECT_TRUE(d.OKPressed());
  EXPECT_FALSE(d.SeparateBach());
  // The count of 2 typed before the start was moved still holds, so OK gives 1 and 2 January, both
  // at 14:30.
  EXPECT_EQ(d.GetDates(), (QList<QDateTime>{at(2027, 1, 1, 14, 30), at(2027, 1, 2, 14, 30)}));
  // A new dialog is needed, as the first has already been answered with OK.
  frmAddReocc cancelled;
  cancelled.Init(QStringLiteral("Blue vase"), now);
  QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(cancelled.OKPressed());
}

TEST_F(RecurrenceDialog, TheLaunchMinuteMovesInStepsOfFive) {
  frmAddReocc d;
  // Minute 57 goes up to 60, which shows as 0 while the hour stays 10. The launch time therefore
  // lies before the clock, and the 30 seconds are kept.
  d.Init(QString(), at(2026, 12, 30, 10, 57, 30));
  EXPECT_EQ(d.launchTime()->time(), QTime(10, 0, 30)) << "10:57 rounds up past the hour's end to 10:00";
  // Minute 51 goes up to the next step, 55; the 45 below is on a step already and stays.
  d.Init(QString(), at(2026, 12, 30, 10, 51, 0));
  EXPECT_EQ(d.launchTime()->time(), QTime(10, 55, 0));
  d.Init(QString(), at(2026, 12, 30, 10, 45, 0));
  EXPECT_EQ(d.launchTime()->time(), QTime(10, 45, 0));
  struct Step {
    QTime from, to, shown;
  };
  // The direction comes from the minute shown before. From 10:05 a 4 means down, to 0; from 10:55
  // a 56 means up and wraps to 0; from 10:00 a 1 means up, to 5, and a 59 means down past zero, to
  // 55. The hour stays 10 throughout.
  for (const Step& s : {Step{QTime(10, 5), QTime(10, 4), QTime(10, 0)}, Step{QTime(10, 55), QTime(10, 56), QTime(10, 0)},
                        Step{QTime(10, 0), QTime(10, 1), QTime(10, 5)}, Step{QTime(10, 0), QTime(10, 59), QTime(10, 55)}}) {
    SCOPED_TRACE(s.to.toString().toStdString());
    // Sets the minute against which the picker measures the change on the next line. Without it
    // the step would start from the previous case's result.
    d.launchTime()->setTime(s.from);
    d.launchTime()->setTime(s.to);
    EXPECT_EQ(d.launchTime()->time(), s.shown);
  }
  // A typed step, as the seller makes it with the arrow keys.
  d.launchTime()->setTime(QTime(11, 20));
  d.launchTime()->setCurrentSection(QDateTimeEdit::MinuteSection);
  // One step of the minute section moves the time by a whole five minutes.
  d.launchTime()->stepBy(1);
  EXPECT_EQ(d.launchTime()->time(), QTime(11, 25));
}

TEST_F(RecurrenceDialog, AWeeklyFrequencyBelowOneIsRefused) {
  // The word "none" has no leading number and so counts as 0, which is refused like the typed 0.
  for (const QString& weeks : {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("none")}) {
    SCOPED_TRACE(weeks.toStdString());
    Questions questions;
    frmAddReocc d;
    d.Init(QString(), now);
    weekly(d, weeks, {1});
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_FALSE(d.OKPressed());
    // Exactly one box, and the dialog stays unanswered, so the seller can correct the number.
    EXPECT_EQ(questions.asked, QStringList{BatchWindowTexts::RecurWeeksRefused()});
    // Refresh refuses it as well; one week is taken.
    QTest::mouseClick(d.refreshButton(), Qt::LeftButton);
    // The count goes from one to two: the refusal is repeated at every press and not shown just
    // once per dialog.
    EXPECT_EQ(questions.asked.size(), 2);
    d.weeksBox()->setText(QStringLiteral("1"));
    endAfter(d, QStringLiteral("2"));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_TRUE(d.OKPressed());
    // The refused dialog is still usable; once the frequency is 1 it gives the two Mondays asked
    // for.
    EXPECT_EQ(d.GetDates().size(), 2);
  }
  // Calls the rule function directly, past the dialog's refusal. An interval of 0 weeks would not
  // move forward, so the function itself has to return an empty list, even with all seven days
  // picked.
  EXPECT_TRUE(frmAddReocc::GetWeekly(now, now.addDays(30), 0, 0, QStringLiteral("1111111")).isEmpty());
}

TEST_F(RecurrenceDialog, ARecurrenceHasAtMostAThousandLaunches) {
  Questions questions;
  frmAddReocc d;
  d.Init(QString(), now);
  start(d, at(2027, 1, 1));
  // The ten years hold 3653 days, far more than the cap, so the question must come up.
  endBy(d, at(2037, 1, 1));  // ten years of days
  // Answering Cancel leaves the dialog open with its inputs unchanged, which the second press of
  // OK below relies on.
  questions.answer = ShellMessages::Answer::Cancel;
  QTest::mouseClick(d.okButton(), Qt::LeftButton);
  EXPECT_FALSE(d.OKPressed()) << "the seller may go back and change the rule";
  EXPECT_EQ(questions.asked, QStringList{BatchWindowTexts::RecurCapped(frmAddReocc::kMaxDates)});
  questions.answer = ShellMessages::Answer::Ok;
  QTest::mouseClick(d.okButton(), Qt::LeftButton);
  EXPECT_TRUE(d.OKPressed());
  const QList<QDateTime> dates = d.GetDates();
  ASSERT_EQ(dates.size(), frmAddReocc::kMaxDates);
  // The start is the first of the launches, so the last lies kMaxDates - 1 days after it, not
  // kMaxDates.
  EXPECT_EQ(dates.last(), at(2027, 1, 1).addDays(frmAddReocc::kMaxDates - 1));
  // The same cap for every rule, also one that would count further.
  EXPECT_EQ(frmAddReocc::GetDayly(now, QDateTime(), 5000, 0).size(), frmAddReocc::kMaxDates);
  // Sundays and Saturdays over a hundred years make more than ten thousand dates, and the list
  // must still stop at the cap.
  EXPECT_EQ(frmAddReocc::GetWeekly(now, now.addYears(100), 0, 1, QStringLiteral("1000001")).size(),
            frmAddReocc::kMaxDates);
  // A rule ending by a date that was never given yields nothing.
  EXPECT_TRUE(frmAddReocc::GetDayly(now, QDateTime(), 0, 0).isEmpty());
  // Leading blanks are skipped, the text after the number is ignored, and the fraction is rounded:
  // 2.6 becomes 3, not 2.
  EXPECT_EQ(frmAddReocc::LeadingNumber(QStringLiteral(" 2.6 weeks")), 3);
  EXPECT_EQ(frmAddReocc::LeadingNumber(QStringLiteral("-4")), -4);
  // Anything but a blank or a sign in front of the digit ends the reading, so the result is 0.
  EXPECT_EQ(frmAddReocc::LeadingNumber(QStringLiteral("x4")), 0);
  // A number beyond 32 bits stops at the largest value and does not wrap round to a negative one.
  EXPECT_EQ(frmAddReocc::LeadingNumber(QStringLiteral("99999999999")), 2147483647);
}

// What a person sees: the weekly rule with its launch times listed (under Xvfb).
TEST_F(RecurrenceDialog, Screenshot) {
  // The offscreen platform is left out here, as the picture is meant to be looked at by a person.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "taken under Xvfb";
  frmAddReocc d;
  d.Init(QStringLiteral("Brass lamp, 1920s, working"), now);
  start(d, at(2027, 1, 6, 18, 30));
  weekly(d, QStringLiteral("1"), {1, 4});
  endAfter(d, QStringLiteral("6"));
  d.show();
  // The window has to be on the screen before it is clicked and grabbed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QTest::mouseClick(d.detailsButton(), Qt::LeftButton);
  ASSERT_EQ(d.datesList()->count(), 6);
  // Gives the opened details part time to be laid out and painted before the picture is taken.
  QTest::qWait(200);
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  const QImage shot = d.grab().toImage();
  // A rough lower bound that fails for an empty or very small picture; what it shows is left to
  // the person looking.
  EXPECT_GT(shot.height(), 300);
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/frmAddReocc-weekly.png")));
}

// ----- against dateutil

struct Rule {
  QString kind;  // daily, weekday, weekly
  // The end is filled in for every random rule, but it decides only when the count is 0.
  QDateTime start, end;
  // 0 stands for "ending by"; a count above 0 stands for "ending after" that many launches.
  qint32 count = 0;
  // Days for a daily rule and weeks for a weekly one. A weekday rule carries a number too, but
  // neither side uses it.
  qint32 interval = 0;
  // Seven characters of 0 and 1, used by weekly rules alone. Other rules carry one as well, so
  // that each line of the rules file has the same six fields.
  QString dayMap;  // Sunday first
};

// Leaves out the time zone, so Python reads a plain date and time and its isoformat prints the
// same text back. The two sides can then be compared as strings.
QString iso(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// Turns a rule into the call the dialog's functions expect. A weekday rule is the daily function
// with an interval of 0, so its random interval must be dropped here.
QList<QDateTime> ours(const Rule& r) {
  if (r.kind == QLatin1String("weekly")) return frmAddReocc::GetWeekly(r.start, r.end, r.count, r.interval, r.dayMap);
  return frmAddReocc::GetDayly(r.start, r.end, r.count, r.kind == QLatin1String("weekday") ? 0 : r.interval);
}

// The rules as dateutil reads them: every n days "ending by" a date stops before it,
// every other rule's end is inclusive; a weekly pass starts on the start's weekday.
const char* kDateutil = R"(
import sys, datetime, itertools
from dateutil.rrule import rrule, DAILY, WEEKLY, MO, TU, WE, TH, FR, SA, SU
days = [SU, MO, TU, WE, TH, FR, SA]
for line in open(sys.argv[1]):
    kind, start, end, count, interval, daymap = line.split()
    start = datetime.datetime.fromisoformat(start)
    end = datetime.datetime.fromisoformat(end)
    count, interval = int(count), int(interval)
    args = dict(dtstart=start)
    if count > 0:
        args['count'] = count
    if kind == 'daily':
        args['interval'] = interval
        if count == 0:
            args['until'] = end - datetime.timedelta(seconds=1)
        rule = rrule(DAILY, **args)
    elif kind == 'weekday':
        if count == 0:
            args['until'] = end
        rule = rrule(DAILY, byweekday=(MO, TU, WE, TH, FR), **args)
    else:
        if count == 0:
            args['until'] = end
        picked = [days[i] for i, c in enumerate(daymap) if c == '1']
        rule = rrule(WEEKLY, interval=interval, byweekday=picked, wkst=start.weekday(), **args)
    print(' '.join(d.isoformat() for d in itertools.islice(rule, 1000)))
)";

// Compares whole answers as text, one rule per line. The fixed seed gives the same 200 rules in
// each run, so a failure can be repeated by its rule number.
TEST_F(RecurrenceDialog, TwoHundredRandomRulesGiveWhatDateutilGives) {
  QRandomGenerator random(46046);
  QList<Rule> rules;
  for (int i = 0; i < 200; ++i) {
    Rule r;
    // The kinds take turns: 67 daily rules, 67 weekday rules and 66 weekly ones.
    r.kind = QStringList{QStringLiteral("daily"), QStringLiteral("weekday"), QStringLiteral("weekly")}[i % 3];
    // The 288 steps of 300 seconds cover one day, and up to 59 seconds are added, so starts with
    // odd seconds are compared as well.
    r.start = at(2026, 1, 1).addDays(random.bounded(1200)).addSecs(random.bounded(288) * 300 + random.bounded(60));
    const bool endBy = random.bounded(2) == 1;
    // A few rules end years later: the cap of 1000 launches applies to both sides.
    const qint64 span = i % 40 == 0 ? 4000 : 160;
    // The end may lie up to three days before the start, which is where the empty answers come
    // from. The long span applies to rules 0, 40, 80, 120 and 160, which between them cover all
    // three kinds.
    r.end = r.start.addSecs(random.bounded(qint64(-3 * 86400), span * 86400));
    // The upper bound is exclusive, so counts run from 1 to 40; 0 is kept free to mean "ending
    // by".
    r.count = endBy ? 0 : qint32(random.bounded(1, 41));
    r.interval = qint32(r.kind == QLatin1String("weekly") ? random.bounded(1, 5) : random.bounded(1, 11));
    // Draws again until at least one day is picked. The weekly rule without a day has its own case
    // in the table of rules.
    do {
      r.dayMap.clear();
      for (int day = 0; day < 7; ++day) r.dayMap += random.bounded(3) == 0 ? QLatin1Char('1') : QLatin1Char('0');
    } while (!r.dayMap.contains(QLatin1Char('1')));
    rules << r;
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("rules.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  for (const Rule& r : rules) {
    // Six fields parted by single blanks, as the script's split expects; an empty field would
    // shift the others. The three texts are filled in by one call, so none of them is searched for
    // place markers.
    file.write(QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(r.kind, iso(r.start), iso(r.end))
                   .arg(r.count)
                   .arg(r.interval)
                   .arg(r.dayMap)
                   .toUtf8());
  }
  // Closing writes out what is still buffered, before Python opens the file.
  file.close();
  QProcess python;
  // With -c the next argument is the script's text, and the file's path after it becomes
  // sys.argv[1].
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kDateutil), file.fileName()});
  ASSERT_TRUE(python.waitForFinished(60000)) << "python3 did not finish";
  ASSERT_EQ(python.exitCode(), 0) << "dateutil is needed (Debian's python3-dateutil, installed by scripts/setup): "
                                  << python.readAllStandardError().toStdString();
  // Empty parts must be kept: a rule without launches prints an empty line, and dropping it would
  // pair the later rules with the wrong answers. The final line break adds one more entry, so the
  // size is checked with "at least".
  const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), rules.size());
  int capped = 0, empty = 0;
  for (int i = 0; i < rules.size(); ++i) {
    const Rule& r = rules[i];
    SCOPED_TRACE(QStringLiteral("rule %1: %2 from %3 to %4, count %5, every %6, days %7")
                     .arg(i)
                     .arg(r.kind, iso(r.start), iso(r.end))
                     .arg(r.count)
                     .arg(r.interval)
                     .arg(r.dayMap)
                     .toStdString());
    // Joined with single blanks, as the script prints its dates. Two empty answers compare as two
    // empty strings.
    QStringList mine;
    for (const QDateTime& d : ours(r)) mine << iso(d);
    EXPECT_EQ(mine.join(QLatin1Char(' ')).toStdString(), lines[i].toStdString());
    // Counts the rules that reach the cap and those that give nothing, so that the test fails if a
    // change to the random rules stops covering either end.
    capped += mine.size() == frmAddReocc::kMaxDates;
    empty += mine.isEmpty();
  }
  // The random rules reach the cap and the empty answers too.
  EXPECT_GT(capped, 0);
  EXPECT_GT(empty, 0);
}

}  // namespace
