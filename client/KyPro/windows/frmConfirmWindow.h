#pragma once

#include <QDialog>
#include <QString>

#include "foundation/base/InstanceRegistry.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace ky {

class FormRegistry;

// A question with OK and Cancel and a check box that can switch the question off
// next time. Cancel is the default and the cancel button; the close box answers
// as Cancel. The main window keeps one under "ConfirmWindow".
class frmConfirmWindow : public QDialog {
  Q_OBJECT
 public:
  explicit frmConfirmWindow(QWidget* owner = nullptr);
  ~frmConfirmWindow() override;

  // The window under "ConfirmWindow" of the registry, made over owner when there is none.
  static frmConfirmWindow* GetFormConfirmWindow(FormRegistry& registry, QWidget* owner);

  // Caption, message and check box take the texts, the box is ticked as given;
  // shown modally; true for OK. The message shows as plain text.
  bool ShowMessage(const QString& title, const QString& message, const QString& checkText, bool checkValue);

  bool answer() const { return m_answer; }
  // The check box's last state.
  bool CheckValue() const { return m_checkValue; }

  QLabel* messageLabel() const { return m_label; }
  QCheckBox* checkBox() const { return m_check; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }

  void accept() override;
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  InstanceCount mvarCount{"frmConfirmWindow"};
  QLabel* m_label = nullptr;
  QCheckBox* m_check = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_answer = false;
  bool m_checkValue = false;
};

}  // namespace ky
