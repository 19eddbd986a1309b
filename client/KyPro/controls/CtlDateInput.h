#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

namespace ky {

// A date input that can also hold no date: a tick box in front of the date box
// says whether there is a date. Without one the date box is disabled and reads
// "no date"; ticking it gives today's date (kept inside the range).
class CtlDateInput : public QWidget {
  Q_OBJECT
 public:
  explicit CtlDateInput(QWidget* parent = nullptr);

  bool hasDate() const { return m_hasDate; }
  // The date shown; invalid when there is none.
  QDate date() const;
  // Shows the date (brought inside the range).
  void setDate(const QDate& date);
  void clearDate();
  // The earliest and latest dates that can be chosen; invalid dates lift the limit.
  void setRange(const QDate& earliest, const QDate& latest);
  QDate earliest() const { return m_earliest; }
  QDate latest() const { return m_latest; }

  QCheckBox* hasDateBox() const { return m_check; }
  QDateEdit* dateBox() const { return m_edit; }

 signals:
  // The seller changed the date or ticked the box on or off.
  void dateChanged();

 private:
  void applyRange();
  QDate clamp(const QDate& d) const;

  QCheckBox* m_check;
  QDateEdit* m_edit;
  QDate m_earliest, m_latest;
  bool m_hasDate = false;
  bool m_setting = false;
};

}  // namespace ky
