#pragma once

#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ky {

class CUsrPrefs;
class CUsrShipping;
class IFormNotifier;

// The shipping rows of the listing editors: four rows of a tick box, a carrier and
// an amount. Rows 1 and 2 take a carrier of the fixed list (CUsrShipping), the two
// custom rows a free name of at most 30 characters. "USPS Priority (calculated)"
// has no fixed amount: its box shows "calc'd", is disabled and reads "0"; each row
// remembers the amount typed last, so that choosing another carrier brings it back.
class ctlShipping : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kCalculatedText = QStringLiteral("calc'd");

  explicit ctlShipping(QWidget* parent = nullptr);
  ~ctlShipping() override;

  // The rows are placed by hand: a layout gives the control room for all four.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // ----- the rows (row 1, row 2, custom, custom 2)
  bool ShipOption1() const { return option(0); }
  void setShipOption1(bool on) { setOption(0, on); }
  bool ShipOption2() const { return option(1); }
  void setShipOption2(bool on) { setOption(1, on); }
  bool ShipOptionCust() const { return option(2); }
  void setShipOptionCust(bool on) { setOption(2, on); }
  bool ShipOptionCust1() const { return option(3); }
  void setShipOptionCust1(bool on) { setOption(3, on); }

  // The chosen carrier, empty when none. Setting a carrier the list lacks maps
  // "USPS Priority" and "USPS Priority (fixed)" onto each other, else chooses none.
  QString ShippingCarrier1() const { return listCarrier(0); }
  void setShippingCarrier1(const QString& carrier) { chooseCarrier(0, carrier); }
  QString ShippingCarrier2() const { return listCarrier(1); }
  void setShippingCarrier2(const QString& carrier) { chooseCarrier(1, carrier); }
  QString ShippingCarrierCust() const;
  void setShippingCarrierCust(const QString& carrier);
  QString ShippingCarrierCust1() const;
  void setShippingCarrierCust1(const QString& carrier);

  // The amount box's text ("0" for the calculated carrier); setting it also sets
  // the remembered amount.
  QString ShipAmount1() const { return amount(0); }
  void setShipAmount1(const QString& value) { setAmount(0, value); }
  QString ShipAmount2() const { return amount(1); }
  void setShipAmount2(const QString& value) { setAmount(1, value); }
  QString ShipAmountCust() const { return amount(2); }
  void setShipAmountCust(const QString& value) { setAmount(2, value); }
  QString ShipAmountCust1() const { return amount(3); }
  void setShipAmountCust1(const QString& value) { setAmount(3, value); }

  // Checks the four rows against the preferences (force: the amounts of named rows
  // are checked even when blank, the carriers not at all). Each amount is reported
  // on its row's "$" label, each carrier on its row's tick box, by name: an invalid
  // row is never passed over in silence. True when nothing is invalid.
  bool validate(IFormNotifier* notifier, bool force = false);
  // The carrier list again (it depends on the preferences' USPS setting); both
  // lists are left without a choice.
  void ModeBatchEditor();
  void ModePreferences() {}
  void setInPrefs(bool) {}

  // The preferences' default shipping rows, shown and written back.
  void fill(CUsrPrefs& prefs);
  void read(CUsrPrefs& prefs, bool& isValid);

  // Moves the carrier inputs right so that the space before the amount boxes is
  // gap twips (never to the left).
  void ComboToEdit(int gap);
  // The caption of an "lb" label or the text of an "ed" or "cmb" input, by name.
  void SetControlText(const QString& controlName, const QString& text);

  // The parts, by row (0 to 3).
  QCheckBox* tick(int row) const { return m_rows[static_cast<size_t>(row)].tick; }
  QComboBox* carrierList(int row) const { return row < 2 ? m_rows[static_cast<size_t>(row)].list : nullptr; }
  QLineEdit* carrierBox(int row) const { return row >= 2 ? m_rows[static_cast<size_t>(row)].name : nullptr; }
  QLabel* dollarLabel(int row) const { return m_rows[static_cast<size_t>(row)].dollar; }
  QLineEdit* amountBox(int row) const { return m_rows[static_cast<size_t>(row)].amount; }
  QString rememberedAmount(int row) const { return m_rows[static_cast<size_t>(row)].remembered; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    QCheckBox* tick = nullptr;
    QComboBox* list = nullptr;  // rows 1 and 2
    QLineEdit* name = nullptr;  // the custom rows
    QLabel* dollar = nullptr;
    QLineEdit* amount = nullptr;
    QString remembered;
  };

  bool option(int row) const;
  void setOption(int row, bool on);
  QString listCarrier(int row) const;
  void chooseCarrier(int row, const QString& carrier);
  void onCarrierChosen(int row);
  void onCustomCarrierEdited(int row);
  QString amount(int row) const;
  void setAmount(int row, const QString& value);
  void fillLists();
  bool calculated(int row) const;

  std::array<Row, 4> m_rows;
  std::unique_ptr<CUsrShipping> m_shipping;
};

}  // namespace ky
