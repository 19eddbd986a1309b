/*
 * Turns a daily or weekly recurrence pattern into a list of launch times and runs the dialog that
 * asks for the pattern. GetDayly and GetWeekly walk through candidate dates and let a verdict
 * function take, skip or stop at each one. readInputs copies the widgets into members, and
 * GetDates computes from those members, so it has to succeed before GetDates reflects what is on
 * screen. The server's time is held in m_now and marked as UTC like the picker values, which makes
 * them directly comparable. While m_adjusting is set, the handlers of the pickers ignore changes
 * made by the code itself.
 */
#include "windows/frmAddReocc.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/KyGlobals.h"
#include "foundation/host/Utilities.h"
#include "shell/ShellMessages.h"
#include "windows/BatchWindowTexts.h"
#include "windows/NextUploadDateEdit.h"

namespace ky {

namespace {

// Take adds the date, Skip passes over it without counting it as an occurrence, and Stop ends the
// whole run.
enum class Verdict { Take, Skip, Stop };

bool weekend(const QDateTime& d) {
  const int w = d.date().dayOfWeek();  // Monday 1 .. Sunday 7
  return w == 6 || w == 7;
}

// The daily rule's verdict for d with `taken` dates taken so far.
Verdict dailyVerdict(const QDateTime& d, const QDateTime& end, qint32 occurrences, qint32 frequency, int taken) {
  // Every so many days until an end date, with the end excluded: a date equal to the end gives 0
  // seconds and stops.
  if (occurrences == 0 && frequency > 0) return d.secsTo(end) > 0 ? Verdict::Take : Verdict::Stop;
  // Every so many days for a number of occurrences; weekends count like other days in these first
  // two cases.
  if (occurrences > 0 && frequency > 0) return taken >= occurrences ? Verdict::Stop : Verdict::Take;
  // What remains is the weekday rule (frequency 0) and negative numbers. With a count, the run
  // stops once that many dates are taken: 5 occurrences give five weekdays. A negative count stops
  // at once, as 0 taken already reaches it.
  if (occurrences != 0 || frequency != 0) {
    if (taken >= occurrences) return Verdict::Stop;
  } else if (d.secsTo(end) < 0) {
    // Reached with occurrences and frequency both 0, the weekday rule with an end date. A date
    // equal to the end still passes here.
    return Verdict::Stop;
  }
  return weekend(d) ? Verdict::Skip : Verdict::Take;
}

// The weekly rule's verdict; the day map's first character is Sunday.
Verdict weeklyVerdict(const QDateTime& d, const QDateTime& end, qint32 occurrences, const QString& dayMap,
                      int taken) {
  // A count other than 0 takes precedence over the end date. Without one, a date equal to the end
  // is still accepted and the first later one stops the run.
  if ((occurrences != 0 && taken >= occurrences) || (occurrences == 0 && d.secsTo(end) < 0)) return Verdict::Stop;
  // Qt numbers Sunday 7, and the remainder turns it into 0 while Monday to Saturday keep 1 to 6,
  // which matches the order of the day map.
  const int index = d.date().dayOfWeek() % 7;  // Sunday 0 .. Saturday 6
  // The size check makes a day beyond the end of a short map count as not chosen.
  return index < dayMap.size() && dayMap[index] == QLatin1Char('1') ? Verdict::Take : Verdict::Skip;
}

// The server's clock reading is marked as UTC without conversion, so adding days keeps the time of
// day and is not shifted by daylight saving.
QDateTime serverNow() {
  QDate date;
  QTime time;
  // When the server's time can't be split into date and time, the computer's own UTC clock is used
  // instead.
  if (!splitDate(KyGlobals::NowAtServer(), &date, &time)) return QDateTime::currentDateTimeUtc();
  // Rebuilding the time from hour, minute and second drops the milliseconds.
  return QDateTime(date, QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
}

// The box has no validator and accepts any five characters, at most 99999 as a number;
// LeadingNumber later makes a number of whatever was typed.
QLineEdit* numberBox(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(QStringLiteral("1"), parent);
  box->setObjectName(QLatin1String(name));
  box->setMaxLength(5);
  box->setFixedWidth(48);
  return box;
}

// Dialog heights (twips) collapsed and with the list of launch times.
constexpr int kCollapsedTwips = 5610;
// Used just for its difference from the collapsed height: (8250 - 5610) / 15 = 176 pixels for the
// group with the list.
constexpr int kExpandedTwips = 8250;
constexpr int kTwipsPerPixel = 15;

}  // namespace

// ===== the rules

QList<QDateTime> frmAddReocc::GetDayly(const QDateTime& start, const QDateTime& end, qint32 occurrences,
                                       qint32 frequency, int limit) {
  QList<QDateTime> out;
  if (limit <= 0 || !start.isValid()) return out;
  // Ending by a date needs one (an "End after" of 0 before any "End by" was read).
  if (occurrences == 0 && !end.isValid()) return out;
  // The start is itself the first candidate, so it is in the result whenever the rule accepts it.
  QDateTime d = start;
  Verdict v = dailyVerdict(d, end, occurrences, frequency, 0);
  while (v != Verdict::Stop) {
    if (v == Verdict::Take) {
      out.append(d);
      // The limit bounds the list however large the count or distant the end date.
      if (out.size() >= limit) break;
    }
    // With a frequency of 3, a start on the 1st gives the 1st, 4th and 7th. The weekday rule has
    // frequency 0 and moves day by day: three occurrences from a Friday give Friday, Monday and
    // Tuesday, since the skipped weekend is not counted.
    d = d.addDays(frequency <= 0 ? 1 : frequency);
    // Stepping beyond the range of dates Qt can represent gives an invalid date, which ends the
    // run.
    if (!d.isValid()) break;
    v = dailyVerdict(d, end, occurrences, frequency, int(out.size()));
  }
  return out;
}

QList<QDateTime> frmAddReocc::GetWeekly(const QDateTime& start, const QDateTime& end, qint32 occurrences,
                                        qint32 frequency, const QString& dayMap, int limit) {
  QList<QDateTime> out;
  // These checks also keep the loop below finite. A frequency of 0 would step back to the same
  // week after each pass, and a map without a chosen day would never reach a number of
  // occurrences.
  if (limit <= 0 || !start.isValid() || frequency < 1 || !dayMap.contains(QLatin1Char('1'))) return out;
  if (occurrences == 0 && !end.isValid()) return out;
  QDateTime d = start;
  // Each pass covers the seven days from the start's weekday; passes lie
  // `frequency` weeks apart.
  const qint64 gap = 7 * qint64(frequency) - 7;
  // The gap follows the seven days already walked, so it is 0 for every week and 7 for every
  // second week. It is computed in 64 bits because seven times a large frequency would overflow
  // 32.
  while (d.isValid() && weeklyVerdict(d, end, occurrences, dayMap, int(out.size())) != Verdict::Stop) {
    // A week here runs from the start's weekday, not from Sunday. Starting on Wednesday the 3rd,
    // every 2 weeks on Monday and Wednesday, the first pass takes the 3rd and Monday the 8th, ends
    // on the 10th, and the gap leads to Wednesday the 17th.
    for (int i = 0; i < 7; ++i) {
      // Asked again for each day because the count or the end date can be reached in the middle of
      // a pass.
      const Verdict v = weeklyVerdict(d, end, occurrences, dayMap, int(out.size()));
      if (v == Verdict::Stop) return out;
      if (v == Verdict::Take) {
        out.append(d);
        if (out.size() >= limit) return out;
      }
      d = d.addDays(1);
    }
    d = d.addDays(gap);
  }
  return out;
}

qint32 frmAddReocc::LeadingNumber(const QString& text) {
  // Matches a number at the start of the text and ignores what follows it, so "3 days" gives 3 and
  // "-2" gives -2, while text that starts with a letter gives 0.
  static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
  const QRegularExpressionMatch m = number.match(text);
  if (!m.hasMatch()) return 0;
  // Halves go to the even neighbour in the default rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
  const double v = std::nearbyint(m.captured(1).toDouble());
  if (!std::isfinite(v)) return 0;
  // Clamped before the cast, as converting a double outside the range of qint32 is undefined.
  if (v > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
  if (v < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
  return qint32(v);
}

QList<QDateTime> frmAddReocc::GetDates() const {
  // Computes afresh from the members on each call and passes no limit, so the default of the
  // declaration applies.
  return m_weekly ? GetWeekly(m_start, m_end, m_occurrences, m_frequency, m_dayMap)
                  : GetDayly(m_start, m_end, m_occurrences, m_frequency);
}

// ===== the dialog

frmAddReocc::frmAddReocc(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAddReocc"));
  setWindowTitle(QStringLiteral("Add Recurring to Launch"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  buildControls();
  // Load: both date pickers start at midnight; the launch reads "Next Upload".
  m_now = serverNow();
  // buildControls has already connected the pickers, so setting them would run their handlers on
  // half-set values.
  m_adjusting = true;
  dtpLaunchDate->setDate(m_now.date());
  dtpLaunchTime->setTime(QTime(0, 0));
  dtpEndDate->setDate(m_now.date());
  dtpEndTime->setTime(QTime(0, 0));
  m_adjusting = false;
  dtpLaunchDate->setNextUpload(true);
  // Called by hand because the Daily button was checked before its signal was connected; otherwise
  // both panels would show.
  patternChanged();
}

frmAddReocc::~frmAddReocc() = default;

void frmAddReocc::buildControls() {
  auto* root = new QVBoxLayout(this);
  // Ties the window to the layout's size hint, so it grows and shrinks as the panels and the list
  // are shown or hidden.
  root->setSizeConstraint(QLayout::SetFixedSize);

  auto* item = new QGroupBox(QStringLiteral("Item"), this);
  lblTitle = new QLabel(item);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setMinimumWidth(420);
  (new QVBoxLayout(item))->addWidget(lblTitle);
  root->addWidget(item);

  // ----- the pattern
  auto* pattern = new QGroupBox(QStringLiteral("Recurrence pattern"), this);
  auto* patternRow = new QHBoxLayout(pattern);
  auto* kinds = new QVBoxLayout;
  optDaily = new QRadioButton(QStringLiteral("&Daily"), pattern);
  optDaily->setObjectName(QStringLiteral("optDaily"));
  optDaily->setChecked(true);
  optWeekly = new QRadioButton(QStringLiteral("&Weekly"), pattern);
  optWeekly->setObjectName(QStringLiteral("optWeekly"));
  kinds->addWidget(optDaily);
  kinds->addWidget(optWeekly);
  kinds->addStretch();
  patternRow->addLayout(kinds);
  auto* line = new QFrame(pattern);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  patternRow->addWidget(line);

  // The panel is also the parent of the two daily options. Radio buttons exclude each other within
  // one parent, so choosing between these leaves Daily and Weekly alone.
  dailyPanel = new QWidget(pattern);
  dailyPanel->setObjectName(QStringLiteral("dailyPanel"));
  auto* daily = new QGridLayout(dailyPanel);
  daily->setContentsMargins(0, 0, 0, 0);
  optEvery = new QRadioButton(QStringLiteral("E&very"), dailyPanel);
  optEvery->setObjectName(QStringLiteral("optEvery"));
  optEvery->setChecked(true);
  txtEvery = numberBox(dailyPanel, "txtEvery");
  optWeekday = new QRadioButton(QStringLiteral("Every wee&kday"), dailyPanel);
  optWeekday->setObjectName(QStringLiteral("optWeekday"));
  daily->addWidget(optEvery, 0, 0);
  daily->addWidget(txtEvery, 0, 1);
  daily->addWidget(new QLabel(QStringLiteral("day(s)"), dailyPanel), 0, 2);
  daily->addWidget(optWeekday, 1, 0, 1, 3);
  daily->setColumnStretch(3, 1);
  patternRow->addWidget(dailyPanel, 1);

  weeklyPanel = new QWidget(pattern);
  weeklyPanel->setObjectName(QStringLiteral("weeklyPanel"));
  auto* weekly = new QGridLayout(weeklyPanel);
  weekly->setContentsMargins(0, 0, 0, 0);
  auto* recur = new QHBoxLayout;
  auto* recurLabel = new QLabel(QStringLiteral("Re&cur every"), weeklyPanel);
  txtWeeks = numberBox(weeklyPanel, "txtWeeks");
  recurLabel->setBuddy(txtWeeks);
  recur->addWidget(recurLabel);
  recur->addWidget(txtWeeks);
  recur->addWidget(new QLabel(QStringLiteral("week(s) on:"), weeklyPanel));
  recur->addStretch();
  weekly->addLayout(recur, 0, 0, 1, 4);
  // The order matters: readInputs writes the day map in this order and weeklyVerdict expects
  // Sunday first.
  const char* names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  for (int i = 0; i < 7; ++i) {
    chkDay[i] = new QCheckBox(QLatin1String(names[i]), weeklyPanel);
    chkDay[i]->setObjectName(QStringLiteral("chk") + QLatin1String(names[i]));
    // Four days go in the first row and three in the second; Friday, index 5, lands in row 2,
    // column 1.
    weekly->addWidget(chkDay[i], i < 4 ? 1 : 2, i < 4 ? i : i - 4);
  }
  patternRow->addWidget(weeklyPanel, 1);
  root->addWidget(pattern);

  // ----- the range
  auto* range = new QGroupBox(QStringLiteral("Range of recurrence"), this);
  auto* grid = new QGridLayout(range);
  dtpLaunchDate = new NextUploadDateEdit(range);
  dtpLaunchDate->setObjectName(QStringLiteral("dtpLaunchDate"));
  dtpLaunchTime = new QTimeEdit(range);
  dtpLaunchTime->setObjectName(QStringLiteral("dtpLaunchTime"));
  dtpLaunchTime->setDisplayFormat(QStringLiteral("hh:mm AP"));
  // With wrapping, stepping down from minute 0 gives 59 in the same hour, a case launchTimeChanged
  // handles.
  dtpLaunchTime->setWrapping(true);
  optEndAfter = new QRadioButton(QStringLiteral("End after: "), range);
  optEndAfter->setObjectName(QStringLiteral("optEndAfter"));
  optEndAfter->setChecked(true);
  txtOccurrences = numberBox(range, "txtOccurrences");
  optEndBy = new QRadioButton(QStringLiteral("End by: "), range);
  optEndBy->setObjectName(QStringLiteral("optEndBy"));
  dtpEndDate = new NextUploadDateEdit(range);
  dtpEndDate->setObjectName(QStringLiteral("dtpEndDate"));
  dtpEndTime = new QTimeEdit(range);
  dtpEndTime->setObjectName(QStringLiteral("dtpEndTime"));
  dtpEndTime->setDisplayFormat(QStringLiteral("hh:mm AP"));
  grid->addWidget(new QLabel(QStringLiteral("Start: "), range), 0, 0);
  grid->addWidget(dtpLaunchDate, 0, 1);
  grid->addWidget(dtpLaunchTime, 0, 2);
  grid->addWidget(optEndAfter, 0, 3);
  auto* after = new QHBoxLayout;
  after->addWidget(txtOccurrences);
  after->addWidget(new QLabel(QStringLiteral("occurrences"), range));
  grid->addLayout(after, 0, 4);
  grid->addWidget(optEndBy, 1, 3);
  auto* by = new QHBoxLayout;
  by->addWidget(dtpEndDate);
  by->addWidget(dtpEndTime);
  grid->addLayout(by, 1, 4);
  root->addWidget(range);

  auto* note = new QGroupBox(QStringLiteral("Note"), this);
  auto* noteText = new QLabel(
      QStringLiteral("Once items are added to batch and synchronized, they will launch automatically from Tarsel "
                     "servers.  You will be able to cancel scheduled launches via the 'Pending Listings' tab in "
                     "Quendal online."),
      note);
  noteText->setWordWrap(true);
  (new QVBoxLayout(note))->addWidget(noteText);
  root->addWidget(note);

  auto* buttons = new QHBoxLayout;
  chkNewBatch = new QCheckBox(QStringLiteral("Create a new batch"), this);
  chkNewBatch->setObjectName(QStringLiteral("chkNewBatch"));
  chkNewBatch->setChecked(true);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdDetails = new QPushButton(QStringLiteral("Details >>"), this);
  cmdDetails->setObjectName(QStringLiteral("cmdDetails"));
  // Keeps this button from becoming the default when it has the focus, so that role stays with OK.
  cmdDetails->setAutoDefault(false);
  buttons->addWidget(chkNewBatch);
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  buttons->addWidget(cmdDetails);
  root->addLayout(buttons);

  grpListings = new QGroupBox(QStringLiteral("Listings"), this);
  grpListings->setObjectName(QStringLiteral("grpListings"));
  auto* listings = new QVBoxLayout(grpListings);
  lstDates = new QListWidget(grpListings);
  lstDates->setObjectName(QStringLiteral("lstDates"));
  cmdRefresh = new QPushButton(QStringLiteral("&Refresh"), grpListings);
  cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
  cmdRefresh->setAutoDefault(false);
  listings->addWidget(lstDates);
  listings->addWidget(cmdRefresh, 0, Qt::AlignRight);
  grpListings->setFixedHeight((kExpandedTwips - kCollapsedTwips) / kTwipsPerPixel);
  grpListings->hide();
  root->addWidget(grpListings);

  // Switching the pattern toggles both buttons and so calls the slot twice; it only reads the
  // current state, so the second call changes nothing.
  connect(optDaily, &QRadioButton::toggled, this, &frmAddReocc::patternChanged);
  connect(optWeekly, &QRadioButton::toggled, this, &frmAddReocc::patternChanged);
  connect(dtpLaunchDate, &QDateEdit::dateChanged, this, &frmAddReocc::showLaunchDate);
  connect(dtpLaunchTime, &QTimeEdit::timeChanged, this, &frmAddReocc::launchTimeChanged);
  connect(dtpEndDate, &QDateEdit::dateChanged, this, &frmAddReocc::showEndDate);
  // The end time goes straight to the display update; unlike the launch time it is not moved to
  // steps of five minutes.
  connect(dtpEndTime, &QTimeEdit::timeChanged, this, &frmAddReocc::showEndDate);
  connect(cmdOK, &QPushButton::clicked, this, &frmAddReocc::okClicked);
  connect(cmdCancel, &QPushButton::clicked, this, &frmAddReocc::cancelClicked);
  connect(cmdDetails, &QPushButton::clicked, this, &frmAddReocc::detailsClicked);
  connect(cmdRefresh, &QPushButton::clicked, this, &frmAddReocc::refreshClicked);
}

void frmAddReocc::patternChanged() {
  const bool weekly = optWeekly->isChecked();
  dailyPanel->setVisible(!weekly);
  weeklyPanel->setVisible(weekly);
}

void frmAddReocc::Init(const QString& title, const QDateTime& now) {
  // A given time keeps its date and clock reading and is merely marked as UTC, not converted.
  // Without a valid one, as when Ask passes none, the server's clock is read.
  m_now = now.isValid() ? QDateTime(now.date(), now.time(), Qt::UTC) : serverNow();
  lblTitle->setText(title);
  // The launch: the current hour and second, the minute up to the next step of five
  // (0 of the same hour past 55).
  int minute = m_now.time().minute();
  // 14:32 becomes 14:35, 14:30 stays, and 14:58 becomes 14:00. That last value lies before the
  // present, so the launch then shows as the next upload.
  if (minute % 5 != 0) minute += 5 - minute % 5;
  if (minute > 59) minute = 0;
  // The proposed end is one month on; Qt moves a missing day to the end of the month, so 31
  // January leads to the last day of February.
  const QDateTime end = m_now.addMonths(1);
  m_adjusting = true;
  if (m_now.isValid()) {
    dtpLaunchTime->setTime(QTime(m_now.time().hour(), minute, m_now.time().second()));
    dtpLaunchDate->setDate(m_now.date());
  } else {
    dtpLaunchDate->setDate(dtpLaunchDate->maximumDate());
  }
  if (end.isValid()) {
    dtpEndTime->setTime(end.time());
    dtpEndDate->setDate(end.date());
  } else {
    dtpEndDate->setDate(dtpEndDate->maximumDate());
  }
  m_adjusting = false;
  // launchTimeChanged returned early during the setup, so the minute is recorded here; its test
  // for up or down would otherwise compare with an outdated one.
  m_lastMinute = dtpLaunchTime->time().minute();
  // The handlers were held off above, so both displays are brought up to date now that date and
  // time are complete.
  showLaunchDate();
  showEndDate();
  centre();
}

void frmAddReocc::showLaunchDate() {
  if (m_adjusting) return;
  const QDateTime value(dtpLaunchDate->date(), dtpLaunchTime->time(), Qt::UTC);
  // A time equal to m_now or earlier counts as the next upload. m_now is the moment Init ran, not
  // a running clock.
  dtpLaunchDate->setNextUpload(!(value > m_now));
}

void frmAddReocc::showEndDate() {
  if (m_adjusting) return;
  const QDateTime value(dtpEndDate->date(), dtpEndTime->time(), Qt::UTC);
  dtpEndDate->setNextUpload(!(value > m_now));
}

void frmAddReocc::launchTimeChanged() {
  if (m_adjusting) return;
  const QTime t = dtpLaunchTime->time();
  const int minute = t.minute();
  if (minute % 5 != 0) {
    // The minute moves in steps of five: back down when it went down, else up (to 0
    // of the same hour past 55).
    const bool down = minute < m_lastMinute || (m_lastMinute == 0 && minute == 59);
    // From 10, a step up to 11 gives 15 and a step down to 9 gives 5. From 0, a wrap to 59 gives
    // 55, and from 55 a step to 56 gives 60, which becomes 0 below.
    int stepped = down ? minute - minute % 5 : minute + 5 - minute % 5;
    if (stepped >= 60) stepped = 0;
    // setTime emits timeChanged again; the flag stops that nested call from stepping the minute a
    // second time.
    m_adjusting = true;
    dtpLaunchTime->setTime(QTime(t.hour(), stepped, t.second()));
    m_adjusting = false;
  }
  m_lastMinute = dtpLaunchTime->time().minute();
  showLaunchDate();
}

bool frmAddReocc::readInputs() {
  const bool weekly = optWeekly->isChecked();
  const qint32 weeks = LeadingNumber(txtWeeks->text());
  // Checked before any member is written, so a refusal leaves the values of the last successful
  // reading in place.
  if (weekly && weeks < 1) {
    // Passes less than a week apart would never move on.
    ShellMessages::ask(windowTitle(), BatchWindowTexts::RecurWeeksRefused(), ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
    txtWeeks->setFocus();
    txtWeeks->selectAll();
    return false;
  }
  m_start = QDateTime(dtpLaunchDate->date(), dtpLaunchTime->time(), Qt::UTC);
  if (optEndAfter->isChecked()) {
    // Text without a leading number reads as 0, which the rules take as ending by m_end; this
    // branch leaves m_end as it was.
    m_occurrences = LeadingNumber(txtOccurrences->text());
  } else {
    // 0 occurrences tells the rules to go by the end date.
    m_occurrences = 0;
    m_end = QDateTime(dtpEndDate->date(), dtpEndTime->time(), Qt::UTC);
    // An end in the past is raised to the present.
    if (m_end < m_now) m_end = m_now;
  }
  m_weekly = weekly;
  if (weekly) {
    m_frequency = weeks;
    m_dayMap.clear();
    // One character per day, Sunday first: Monday and Friday give "0100010".
    for (QCheckBox* day : chkDay) m_dayMap += day->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
  } else {
    // 0 stands for the weekday rule, so a 0 entered as the number of days selects weekdays as
    // well.
    m_frequency = optWeekday->isChecked() ? 0 : LeadingNumber(txtEvery->text());
  }
  return true;
}

QString frmAddReocc::dateText(const QDateTime& when) const {
  if (!(when > m_now)) return NextUploadDateEdit::NextUploadText();
  // The C locale keeps the digits and AM/PM the same whatever the system language; 14:35 shows as
  // "02:35 PM".
  return QLocale::c().toString(when, QStringLiteral("MM/dd/yyyy hh:mm AP"));
}

void frmAddReocc::refreshClicked() {
  // Returning before the list is cleared keeps the previous times visible when the input is
  // refused.
  if (!readInputs()) return;
  lstDates->clear();
  for (const QDateTime& when : GetDates()) lstDates->addItem(dateText(when));
}

void frmAddReocc::okClicked() {
  if (!readInputs()) return;
  // A rule that gives more launch times than one recurrence takes is cut, once the
  // seller has agreed.
  const QList<QDateTime> more = m_weekly ? GetWeekly(m_start, m_end, m_occurrences, m_frequency, m_dayMap, kMaxDates + 1)
                                         : GetDayly(m_start, m_end, m_occurrences, m_frequency, kMaxDates + 1);
  // One date more than the maximum was requested, which is enough to tell that the rule runs over
  // without computing the rest. The longer list is dropped afterwards, as GetDates computes the
  // result again. Any answer but OK leaves the dialog open for changes.
  if (more.size() > kMaxDates &&
      ShellMessages::ask(windowTitle(), BatchWindowTexts::RecurCapped(kMaxDates), ShellMessages::Buttons::OkCancel,
                         ShellMessages::Icon::Information, ShellMessages::Answer::Ok) != ShellMessages::Answer::Ok)
    return;
  // Set after the checks have passed; Ask goes by this flag, not by the dialog's result code.
  m_okPressed = true;
  m_separateBatch = chkNewBatch->isChecked();
  hide();
  accept();
}

void frmAddReocc::cancelClicked() {
  m_okPressed = false;
  hide();
  reject();
}

void frmAddReocc::detailsClicked() {
  m_expanded = !m_expanded;
  grpListings->setVisible(m_expanded);
  cmdDetails->setText(m_expanded ? QStringLiteral("<< Details") : QStringLiteral("Details >>"));
  // The list is computed on opening and is not updated by later edits until Refresh is clicked or
  // the pane is opened again.
  if (m_expanded) refreshClicked();
  // The size has to be settled first, since centre works from the current width and height.
  adjustSize();
  centre();
}

void frmAddReocc::centre() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The available area leaves out space reserved by the system, such as a taskbar.
  const QRect area = screen->availableGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
}

std::optional<MainWindowServices::Recurrence> frmAddReocc::Ask(const QString& title, QWidget* parent) {
  frmAddReocc dialog(parent);
  dialog.Init(title);
  dialog.exec();
  // No value means the dialog ended without OK. A confirmed rule that yields no date, for example
  // a weekly one without a chosen day, still returns an answer, with an empty list.
  if (!dialog.OKPressed()) return std::nullopt;
  MainWindowServices::Recurrence answer;
  // The dialog is closed but still exists, and GetDates needs just the members that okClicked had
  // filled through readInputs.
  answer.dates = dialog.GetDates();
  answer.separateBatch = dialog.SeparateBach();
  return answer;
}

}  // namespace ky
