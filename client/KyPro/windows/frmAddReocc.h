#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

#include "foundation/base/InstanceRegistry.h"
#include "shell/MainWindowServices.h"
#include "windows/NextUploadDateEdit.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QWidget;

namespace ky {

// "Add Recurring to Launch": the launch times of copies of one listing, by a daily
// rule (every few days, or every weekday) or a weekly rule (chosen weekdays every
// few weeks), ending after a number of launches or by a date. The times are the
// service's (Pacific) wall-clock times; they carry no time zone of their own
// (UTC is used only so that no daylight-saving gap moves them).
//
// The main window makes one dialog per use: Init, the modal display, then
// OKPressed, GetDates and SeparateBach.
class frmAddReocc : public QDialog {
  Q_OBJECT

 public:
  // Most launch times one recurrence gives.
  static constexpr int kMaxDates = 1000;

  explicit frmAddReocc(QWidget* parent = nullptr);
  ~frmAddReocc() override;

  // Shows the listing's title and presets the launch to the service's current time
  // (now, when given, stands for it) and the end to one month later.
  void Init(const QString& title, const QDateTime& now = QDateTime());

  bool OKPressed() const { return m_okPressed; }
  // "Create a new batch" was ticked at OK.
  bool SeparateBach() const { return m_separateBatch; }
  // The launch times of the rule read at the last OK or Refresh (at most kMaxDates).
  QList<QDateTime> GetDates() const;

  // The daily rule. frequency: days between launches, 0 for every weekday.
  // occurrences: the number of launches, 0 to end by `end`; every n days ends before
  // `end`, every weekday at `end` itself. At most `limit` dates.
  static QList<QDateTime> GetDayly(const QDateTime& start, const QDateTime& end, qint32 occurrences,
                                   qint32 frequency, int limit = kMaxDates);
  // The weekly rule: the weekdays of dayMap ("1" or "0" each, Sunday first) in the
  // seven days from the start's weekday, every `frequency` weeks (none below 1),
  // ending after `occurrences` launches or, with 0, at `end` itself.
  static QList<QDateTime> GetWeekly(const QDateTime& start, const QDateTime& end, qint32 occurrences,
                                    qint32 frequency, const QString& dayMap, int limit = kMaxDates);

  // The main window's Add Recurring dialog: the dates and the new-batch choice after
  // OK, none after Cancel.
  static std::optional<MainWindowServices::Recurrence> Ask(const QString& title, QWidget* parent);

  // The leading number of a number box, rounded to a whole number; 0 without one.
  static qint32 LeadingNumber(const QString& text);

  // The parts, for the tests.
  QLabel* titleLabel() const { return lblTitle; }
  QRadioButton* dailyOption() const { return optDaily; }
  QRadioButton* weeklyOption() const { return optWeekly; }
  QRadioButton* everyOption() const { return optEvery; }
  QRadioButton* weekdayOption() const { return optWeekday; }
  QLineEdit* everyBox() const { return txtEvery; }
  QLineEdit* weeksBox() const { return txtWeeks; }
  QCheckBox* dayBox(int weekday) const { return chkDay[weekday]; }  // 0 Sunday .. 6 Saturday
  NextUploadDateEdit* launchDate() const { return dtpLaunchDate; }
  QTimeEdit* launchTime() const { return dtpLaunchTime; }
  QRadioButton* endAfterOption() const { return optEndAfter; }
  QLineEdit* occurrencesBox() const { return txtOccurrences; }
  QRadioButton* endByOption() const { return optEndBy; }
  NextUploadDateEdit* endDate() const { return dtpEndDate; }
  QTimeEdit* endTime() const { return dtpEndTime; }
  QCheckBox* newBatchBox() const { return chkNewBatch; }
  QPushButton* okButton() const { return cmdOK; }
  QPushButton* cancelButton() const { return cmdCancel; }
  QPushButton* detailsButton() const { return cmdDetails; }
  QPushButton* refreshButton() const { return cmdRefresh; }
  QListWidget* datesList() const { return lstDates; }
  bool expanded() const { return m_expanded; }

 private:
  void buildControls();
  // Reads the inputs into the kept rule; false (and the seller told) when the weekly
  // frequency is below 1.
  bool readInputs();
  void okClicked();
  void cancelClicked();
  void detailsClicked();
  void refreshClicked();
  void patternChanged();
  void launchTimeChanged();
  void showLaunchDate();
  void showEndDate();
  QString dateText(const QDateTime& when) const;
  void centre();

  InstanceCount mvarCount{"frmAddReocc"};
  QDateTime m_now;
  QDateTime m_start;
  QDateTime m_end;
  qint32 m_occurrences = 0;
  qint32 m_frequency = 0;
  QString m_dayMap = QStringLiteral("0000000");
  bool m_weekly = false;
  bool m_okPressed = false;
  bool m_separateBatch = false;
  bool m_expanded = false;
  bool m_adjusting = false;
  int m_lastMinute = 0;

  QLabel* lblTitle = nullptr;
  QRadioButton* optDaily = nullptr;
  QRadioButton* optWeekly = nullptr;
  QWidget* dailyPanel = nullptr;
  QWidget* weeklyPanel = nullptr;
  QRadioButton* optEvery = nullptr;
  QLineEdit* txtEvery = nullptr;
  QRadioButton* optWeekday = nullptr;
  QLineEdit* txtWeeks = nullptr;
  QCheckBox* chkDay[7] = {};
  NextUploadDateEdit* dtpLaunchDate = nullptr;
  QTimeEdit* dtpLaunchTime = nullptr;
  QRadioButton* optEndAfter = nullptr;
  QLineEdit* txtOccurrences = nullptr;
  QRadioButton* optEndBy = nullptr;
  NextUploadDateEdit* dtpEndDate = nullptr;
  QTimeEdit* dtpEndTime = nullptr;
  QCheckBox* chkNewBatch = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdDetails = nullptr;
  QGroupBox* grpListings = nullptr;
  QListWidget* lstDates = nullptr;
  QPushButton* cmdRefresh = nullptr;
};

}  // namespace ky
