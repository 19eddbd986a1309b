#pragma once

#include <QDialog>

#include "foundation/base/InstanceRegistry.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace ky::ebay {

// "Quendal Pro": asks before a paid eBay promotional option is kept. Yes (Enter)
// keeps it, No (Esc) undoes it; "Do not show this again" switches the question off
// (the setting ConfirmCheckEBayPromo) the moment it is ticked, whatever the answer.
class frmConfirm : public QDialog {
  Q_OBJECT
 public:
  explicit frmConfirm(QWidget* parent = nullptr);
  ~frmConfirm() override;

  // True after Yes; false after load and after No.
  bool DoCheck() const { return m_doCheck; }

  QPushButton* cmdYes() const { return m_yes; }
  QPushButton* cmdNo() const { return m_no; }
  QCheckBox* CheckNotShowAgain() const { return m_notAgain; }

 public slots:
  void reject() override;

 private:
  void onNotShowAgain();

  QPushButton* m_yes;
  QPushButton* m_no;
  QCheckBox* m_notAgain;
  QLabel* m_label;
  bool m_doCheck = false;
  InstanceCount mvarCount{"frmConfirm"};
};

}  // namespace ky::ebay
