#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace ky {

// Asks before a list of things goes (the pictures to delete): the message, the list,
// "&Yes" and "&No" (the default). YesPressed keeps its value when the window is
// closed by its close box: false for a new window.
class frmListConfirmation : public QDialog {
  Q_OBJECT

 public:
  explicit frmListConfirmation(QWidget* parent = nullptr);

  // Fills the window and shows it modally.
  void Init(const QString& msg, const QStringList& list);
  bool YesPressed() const { return m_yesPressed; }

  QLabel* message() const { return m_message; }
  QListWidget* list() const { return m_list; }
  QPushButton* yesButton() const { return m_yes; }
  QPushButton* noButton() const { return m_no; }

 private:
  QLabel* m_message = nullptr;
  QListWidget* m_list = nullptr;
  QPushButton* m_yes = nullptr;
  QPushButton* m_no = nullptr;
  bool m_yesPressed = false;
};

}  // namespace ky
