#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "foundation/base/InstanceRegistry.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ky {

// "Contact Information": the address the postage command hands to the postage
// software. IsOK only after OK with something in at least one of the five fields.
class frmAddress : public QDialog {
  Q_OBJECT

 public:
  explicit frmAddress(QWidget* parent = nullptr);
  ~frmAddress() override;

  // The postal codes of the states, the District, the territories and the forces.
  static QStringList StateCodes();

  // Name, street, city, state and ZIP code, each followed by CR LF.
  QString GetAddressAsString() const;
  bool IsOK() const;
  // Shows the dialog modally (the confirmation is cleared first); IsOK afterwards.
  bool Ask();

  QLineEdit* nameBox() const { return m_name; }
  QLineEdit* addressBox() const { return m_address; }
  QLineEdit* cityBox() const { return m_city; }
  QLineEdit* zipBox() const { return m_zip; }
  QComboBox* stateList() const { return m_state; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* m_name = nullptr;
  QLineEdit* m_address = nullptr;
  QLineEdit* m_city = nullptr;
  QLineEdit* m_zip = nullptr;
  QComboBox* m_state = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_confirmed = false;
  InstanceCount mvarCount{"frmAddress"};
};

}  // namespace ky
