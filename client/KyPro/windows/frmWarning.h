#pragma once

#include <QDialog>
#include <QString>

#include "foundation/base/InstanceRegistry.h"

class QLabel;
class QPushButton;

namespace ky {

// A warning with "&Continue" and "Cancel" (the default button) and no close box;
// callers share one instance. The result is false until a button sets it.
class frmWarning : public QDialog {
  Q_OBJECT
 public:
  explicit frmWarning(QWidget* owner = nullptr);
  ~frmWarning() override;

  // The label takes the message (plain text); shown modally; true for Continue.
  bool PopUp(const QString& message);
  bool result() const { return m_result; }

  QLabel* textLabel() const { return m_text; }
  QPushButton* continueButton() const { return m_continue; }
  QPushButton* cancelButton() const { return m_cancel; }

  void reject() override;

 private:
  InstanceCount mvarCount{"frmWarning"};
  QLabel* m_text = nullptr;
  QPushButton* m_continue = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_result = false;
};

}  // namespace ky
