#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "CEbayCheckoutStruct.h"
#include "EbayCheckoutDialogState.h"
#include "foundation/base/Dictionary.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ky {
class EbaySiteLogic;
}

namespace ky::ebay {

// "Payment Instructions & Details": the seller edits the checkout details of one
// listing or profile. The dialog builds its lists and default amounts, selects the
// entries of stored values, and on OK checks its inputs through the site's dialog
// readers: the problems are listed in one message box and their captions turn
// red, and the dialog stays open until the inputs are valid or the seller cancels.
class dlgCheckout : public QDialog {
  Q_OBJECT

 public:
  explicit dlgCheckout(QWidget* parent = nullptr);
  ~dlgCheckout() override;

  // The panel's checkout button: shows a new dialog on the site's checkout record
  // (with the captions' colours of the site's last read) and waits for it. On OK
  // the record takes the dialog's values, and the captions of the site and of
  // `panel` (when given) turn black. Returns whether OK closed the dialog; after
  // Cancel the record is as it was.
  static bool Show(EbaySiteLogic& site, QWidget* panel = nullptr);

  // Set before the dialog is shown.
  Dictionary mvarStatesDict;   // state name -> code; setEBayCheckout rebuilds it
  Dictionary mvarStatesDict2;  // state code -> its position in the state list
  EbaySiteLogic* mvarSite = nullptr;  // checks the inputs on OK
  bool mvarProfile = false;           // the dialog edits a profile

  // True only once OK closed the dialog with valid inputs.
  bool PressedOK() const { return m_pressedOK; }

  // Builds the two lists and the two tables and sets the default amounts; no
  // entry is selected afterwards.
  void setEBayCheckout();
  // Checks the inputs through the site's reader: shows the valid amounts in the
  // fixed form and paints the captions; lists the problems in a message box.
  bool ValidateEBayCheckout();
  // Selects the insurance offer "0" to "3"; any other value selects nothing.
  void SetInsuranceOptionIndex(const QString& sVal);
  // Selects the state of a code; a code the table lacks selects "No Sales Tax".
  void SetIPTaxStateIndex(const QString& sVal);

  // The hand-over of the checkout button: the record's values, the offer and the
  // state, the colours of the captions (EbayLabel order), and the frame shown.
  void load(const CEbayCheckoutStruct& record, const std::array<bool, 5>& red);
  // The dialog's controls as the site reads them back.
  EbayCheckoutDialogState state() const;

 private:
  void build();
  void showState(const EbayCheckoutDialogState& s);
  void pressOK();
  void pressCancel();
  void limitInstructions();
  QWidget* caption(int value) const;
  bool eventFilter(QObject* watched, QEvent* event) override;

  bool m_pressedOK = false;
  bool m_limiting = false;
  int m_instructionsLength = 0;  // as the limit counts, after the last change
  QCheckBox* m_chkUseCheckout = nullptr;
  QGroupBox* m_frameCheckout = nullptr;
  QLabel* m_ipShippingFeeLabel = nullptr;
  QLineEdit* m_ipShippingFee = nullptr;
  QLabel* m_ipShippingXFeeLabel = nullptr;
  QLineEdit* m_ipShippingXFee = nullptr;
  QLabel* m_insuranceLabel = nullptr;
  QLineEdit* m_insuranceFee = nullptr;
  QComboBox* m_insuranceoption = nullptr;
  QLabel* m_salesTaxFee = nullptr;
  QLineEdit* m_ipTax = nullptr;
  QComboBox* m_ipTaxState = nullptr;
  QCheckBox* m_chkInclude = nullptr;
  QCheckBox* m_chkDisplay = nullptr;
  QPlainTextEdit* m_instructions = nullptr;
  QCheckBox* m_chkAllowEdit = nullptr;
  QPushButton* m_OKButton = nullptr;
  QPushButton* m_CancelButton = nullptr;
};

}  // namespace ky::ebay
