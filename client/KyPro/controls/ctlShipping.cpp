/*
 * Builds four shipping rows and keeps carrier, amount box and tick box of a row consistent as the
 * user or the program changes them. Rows are numbered from 0; 0 and 1 use a combo box, 2 and 3 a
 * line edit, and code that touches the carrier branches on that. The remembered amount is the link
 * between the parts: setters, fill() and leaving an enabled amount box store it, and carrier
 * changes put it back. fill() and read() exchange the rows with the preferences, while validate()
 * turns a bit mask into reports on the widgets.
 */
#include "controls/ctlShipping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "controls/IFormNotifier.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrShipping.h"
#include "shell/Utilities.h"
#include "ui/Twips.h"

namespace ky {
namespace {

// These measures are in twips and pass through twips() before they reach a widget.
constexpr int kRowTops[] = {120, 540, 960, 1320};
constexpr int kRowHeight = 315;
constexpr int kWidth = 3015;
constexpr int kHeight = 1650;
constexpr int kCustomLength = 30;

// What validate reports for each row: the amount's and the carrier's name and message.
struct RowReport {
  int amountBit;
  const char* amountName;
  const char* amountMessage;
  int carrierBit;
  const char* carrierName;
  const char* carrierMessage;
};
// The entry order is the row order. Row n has carrier bit 1 << 2n and amount bit 2 << 2n, so row 2
// has 16 and 32; a mask of 33 means a bad carrier in the first row and a bad amount in the third.
constexpr RowReport kReports[] = {
    {2, "shipping_1_amount", "Shipping Amount 1 is invalid", 1, "shipping_1_carrier", "Shipping Carrier 1 is invalid"},
    {8, "shipping_2_amount", "Shipping Amount 2 is invalid", 4, "shipping_2_carrier", "Shipping Carrier 2 is invalid"},
    {32, "custom_shipping_amount", "Shipping Amount 3 is invalid", 16, "custom_shipping_carrier",
     "Shipping Carrier 3 is invalid"},
    {128, "custom_shipping_amount_1", "Shipping Amount 4 is invalid", 64, "custom_shipping_carrier_1",
     "Shipping Carrier 4 is invalid"},
};

struct PrefsRow {
  CDatFieldBoolean* option;
  CDatFieldString* carrier;
  CDatFieldCurrency* amount;
};
PrefsRow prefsRow(CUsrPrefs& p, int row) {
  switch (row) {
    case 0: return {p.ShipOption1(), p.ShipCarrier1(), p.ShipAmount1()};
    case 1: return {p.ShipOption2(), p.ShipCarrier2(), p.ShipAmount2()};
    case 2: return {p.ShipOptionCust(), p.ShipCarrierCust(), p.ShipAmountCust()};
    default: return {p.ShipOptionCust1(), p.ShipCarrierCust1(), p.ShipAmountCust1()};
  }
}

}  // namespace

ctlShipping::ctlShipping(QWidget* parent) : QWidget(parent), m_shipping(std::make_unique<CUsrShipping>()) {
  setObjectName(QStringLiteral("ctlShipping"));
  resize(twips(kWidth), twips(kHeight));
  const char* const ticks[] = {"chkShipping1", "chkShipping2", "chkShippingCust", "chkShippingCust1"};
  const char* const carriers[] = {"cmbShipping1", "cmbShipping2", "editShippingCust", "editShippingCust1"};
  const char* const dollars[] = {"lbDoll1", "lbDoll2", "lbDoll3", "lbDoll4"};
  const char* const amounts[] = {"editDollShipping1", "editDollShipping2", "editDollShippingCust",
                                 "editDollShippingCust1"};
  for (int i = 0; i < 4; ++i) {
    Row& r = m_rows[static_cast<size_t>(i)];
    const int top = twips(kRowTops[i]);
    r.tick = new QCheckBox(this);
    r.tick->setObjectName(QLatin1String(ticks[i]));
    r.tick->setGeometry(0, top, twips(240), twips(kRowHeight));
    QWidget* carrier = nullptr;
    if (i < 2) {
      r.list = new QComboBox(this);
      carrier = r.list;
      // QComboBox::activated fires on a user's choice, not on setCurrentIndex, so code that sets
      // the index must call onCarrierChosen itself.
      connect(r.list, &QComboBox::activated, this, [this, i] { onCarrierChosen(i); });
    } else {
      r.name = new QLineEdit(this);
      r.name->setMaxLength(kCustomLength);
      carrier = r.name;
      // Unlike activated, textChanged also fires when the program sets the text; fill() and read()
      // block it for that reason.
      connect(r.name, &QLineEdit::textChanged, this, [this, i] { onCustomCarrierEdited(i); });
    }
    carrier->setObjectName(QLatin1String(carriers[i]));
    carrier->setGeometry(twips(240), top, twips(1815), twips(kRowHeight));
    r.dollar = new QLabel(QStringLiteral("$"), this);
    r.dollar->setObjectName(QLatin1String(dollars[i]));
    r.dollar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r.dollar->setGeometry(twips(2100), top, twips(180), twips(kRowHeight));
    r.amount = new QLineEdit(this);
    r.amount->setObjectName(QLatin1String(amounts[i]));
    r.amount->setGeometry(twips(2300), top, twips(615), twips(kRowHeight));
    r.amount->installEventFilter(this);
  }
  fillLists();
}

ctlShipping::~ctlShipping() = default;

QSize ctlShipping::sizeHint() const { return QSize(twips(kWidth), twips(kHeight)); }

void ctlShipping::fillLists() {
  for (int i = 0; i < 2; ++i) {
    QComboBox* list = m_rows[static_cast<size_t>(i)].list;
    // Clearing and filling would otherwise send index changes for choices nobody made.
    const QSignalBlocker quiet(list);
    list->clear();
    for (int n = 0; n < m_shipping->ShipCount(); ++n) list->addItem(m_shipping->ShipCarrier(n));
    // Qt selects the first item added to an empty combo box, so the choice is taken away after
    // filling.
    list->setCurrentIndex(-1);
  }
}

void ctlShipping::ModeBatchEditor() {
  // The carriers must be reset before the lists are filled, as fillLists copies whatever
  // m_shipping holds at that moment.
  m_shipping->ResetShippingCarriers();
  fillLists();
}

bool ctlShipping::eventFilter(QObject* watched, QEvent* event) {
  for (Row& r : m_rows) {
    if (watched != r.amount) continue;
    // The amount is remembered on leaving the box, not at each keystroke. A disabled box is passed
    // over, so the "calc'd" it shows does not replace the typed amount.
    if (event->type() == QEvent::FocusOut && r.amount->isEnabled()) r.remembered = r.amount->text();
    if (event->type() == QEvent::FocusIn) Utilities::SelectAllText(r.amount);
  }
  return QWidget::eventFilter(watched, event);
}

bool ctlShipping::option(int row) const { return m_rows[static_cast<size_t>(row)].tick->isChecked(); }
void ctlShipping::setOption(int row, bool on) { m_rows[static_cast<size_t>(row)].tick->setChecked(on); }

QString ctlShipping::listCarrier(int row) const {
  const QComboBox* list = m_rows[static_cast<size_t>(row)].list;
  return list->currentIndex() >= 0 ? list->currentText() : QString();
}

bool ctlShipping::calculated(int row) const {
  // The row test comes first because the custom rows have no list, and listCarrier would follow a
  // null pointer.
  return row < 2 && listCarrier(row) == CUsrShipping::kPriorityCalculated;
}

void ctlShipping::chooseCarrier(int row, const QString& carrier) {
  QComboBox* list = m_rows[static_cast<size_t>(row)].list;
  int at = list->findText(carrier, Qt::MatchExactly);
  // The list may hold just one of the two Priority names, so each stands in for the other. When
  // neither is found the index stays -1 and no carrier is chosen.
  if (at < 0 && carrier == CUsrShipping::kPriority) at = list->findText(CUsrShipping::kPriorityFixed, Qt::MatchExactly);
  if (at < 0 && carrier == CUsrShipping::kPriorityFixed) at = list->findText(CUsrShipping::kPriority, Qt::MatchExactly);
  {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(at);
  }
  // This runs even when nothing was found, which empties the amount box and enables it.
  onCarrierChosen(row);
}

// Brings the amount box in line with the chosen carrier without touching the remembered amount.
// After 5.00 was typed and the box left, the calculated carrier shows "calc'd" in a disabled box;
// another carrier then shows 5.00 again, and no carrier an empty box.
void ctlShipping::onCarrierChosen(int row) {
  Row& r = m_rows[static_cast<size_t>(row)];
  r.amount->setText(r.list->currentIndex() >= 0 ? r.remembered : QString());
  if (calculated(row)) {
    r.amount->setText(kCalculatedText);
    r.amount->setEnabled(false);
  } else {
    r.amount->setEnabled(true);
    if (r.amount->text() == kCalculatedText) r.amount->setText(r.remembered);
  }
}

QString ctlShipping::ShippingCarrierCust() const { return m_rows[2].name->text(); }
void ctlShipping::setShippingCarrierCust(const QString& carrier) { m_rows[2].name->setText(carrier); }
QString ctlShipping::ShippingCarrierCust1() const { return m_rows[3].name->text(); }
void ctlShipping::setShippingCarrierCust1(const QString& carrier) { m_rows[3].name->setText(carrier); }

// A name of blanks counts as empty: the amount goes and the tick is removed. The remembered amount
// stays, so typing a name again brings it back, though the tick must be set anew.
void ctlShipping::onCustomCarrierEdited(int row) {
  Row& r = m_rows[static_cast<size_t>(row)];
  if (r.name->text().trimmed().isEmpty()) {
    r.amount->clear();
    r.tick->setChecked(false);
  } else {
    r.amount->setText(r.remembered);
  }
}

QString ctlShipping::amount(int row) const {
  const QString text = m_rows[static_cast<size_t>(row)].amount->text();
  // Callers get a number instead of the display text, so the calculated carrier can be checked and
  // stored like an amount of zero.
  return row < 2 && text == kCalculatedText ? QStringLiteral("0") : text;
}

void ctlShipping::setAmount(int row, const QString& value) {
  Row& r = m_rows[static_cast<size_t>(row)];
  r.amount->setText(value);
  // Storing the value here lets it survive a later carrier change, which refills the box from the
  // remembered amount.
  r.remembered = value;
  if (row < 2) r.amount->setEnabled(value != kCalculatedText);
}

// Sends the shown values through CUsrShipping::IntValidate and spreads the resulting bits over the
// rows. A null notifier is allowed; the result is then the sole answer.
bool ctlShipping::validate(IFormNotifier* notifier, bool force) {
  const std::shared_ptr<CUsrPrefs> prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  // The preferences' own refusals go to the notifier while the rows are checked.
  QMetaObject::Connection watch;
  if (prefs && notifier)
    watch = connect(prefs.get(), &CUsrPrefs::FieldInvalid, this,
                    [notifier](IDatField* field, const QString& msg) { notifier->FieldInvalid(field, msg); });
  const int mask = m_shipping->IntValidate(ShippingCarrier1(), ShipAmount1(), ShippingCarrier2(), ShipAmount2(),
                                           ShippingCarrierCust(), ShipAmountCust(), ShippingCarrierCust1(),
                                           ShipAmountCust1(), force);
  // The connection lasts for this one check. Left in place, it would keep calling the captured
  // notifier, and repeated checks would add further reports.
  if (watch) disconnect(watch);
  if (notifier) {
    for (int row = 0; row < 4; ++row) {
      const RowReport& rep = kReports[row];
      const Row& r = m_rows[static_cast<size_t>(row)];
      if (mask & rep.amountBit)
        notifier->DataInvalid(QLatin1String(rep.amountName), r.dollar, QLatin1String(rep.amountMessage));
      else
        notifier->DataClear(r.dollar);
      if (mask & rep.carrierBit)
        notifier->DataInvalid(QLatin1String(rep.carrierName), r.tick, QLatin1String(rep.carrierMessage));
      else
        notifier->DataClear(r.tick);
    }
  }
  // Without a preferences object the answer is false, even if no bit is set.
  return prefs && mask == 0;
}

// Loads the rows from the preferences, setting the remembered amount before the box is filled from
// it.
void ctlShipping::fill(CUsrPrefs& prefs) {
  for (int row = 0; row < 4; ++row) {
    Row& r = m_rows[static_cast<size_t>(row)];
    const PrefsRow p = prefsRow(prefs, row);
    const bool on = p.option->flag();
    const QString value = p.amount->ValueText();
    const bool zero = p.amount->CurrencyValue().scaled == 0;
    if (row < 2) {
      r.tick->setChecked(on);
      QString carrier = p.carrier->ValueText();
      // ShipOptionInt counts from 1 and the list from 0: 1 becomes index 0, while 0 becomes -1 and
      // leaves the list without a choice, as does a number past its end.
      const int at = m_shipping->ShipOptionInt(carrier) - 1;
      {
        const QSignalBlocker quiet(r.list);
        r.list->setCurrentIndex(at >= 0 && at < r.list->count() ? at : -1);
      }
      // A zero amount on an unticked row is shown as blank; on a ticked row the zero is shown.
      r.remembered = on || !zero ? value : QString();
      onCarrierChosen(row);
    } else {
      {
        // With signals on, this would run onCustomCarrierEdited, which would put the previous
        // remembered amount in the box or, for a blank name, clear it.
        const QSignalBlocker quiet(r.name);
        r.name->setText(p.carrier->ValueText());
      }
      r.tick->setChecked(on);
      r.remembered = on || !zero ? value : QString();
      r.amount->setText(r.remembered);
    }
  }
}

// Writes the rows to the preferences and shows the stored text back to the user. A refused value
// does not stop the loop, so the remaining rows are still written. This code itself never sets
// isValid to true, so the caller should start it as true.
void ctlShipping::read(CUsrPrefs& prefs, bool& isValid) {
  for (int row = 0; row < 4; ++row) {
    Row& r = m_rows[static_cast<size_t>(row)];
    const PrefsRow p = prefsRow(prefs, row);
    if (row < 2) {
      Utilities::SetFieldText(p.carrier, listCarrier(row), isValid);
    } else {
      const QString shown = Utilities::SetFieldText(p.carrier, r.name->text(), isValid);
      // Writing the name back must not run onCustomCarrierEdited: it would overwrite the amount
      // box before its text is read below.
      const QSignalBlocker quiet(r.name);
      r.name->setText(shown);
    }
    const QString text = r.amount->text().trimmed();
    const bool calc = calculated(row);
    // Both a blank box and the calculated carrier are stored as "0". The box is then left alone,
    // so it stays blank or keeps "calc'd" instead of showing a zero.
    const QString stored = Utilities::SetFieldText(p.amount, calc || text.isEmpty() ? QStringLiteral("0") : text, isValid);
    if (!calc && !text.isEmpty()) r.amount->setText(stored);
    if (!p.option->letValue(Variant(r.tick->isChecked()))) isValid = false;
  }
}

void ctlShipping::ComboToEdit(int gap) {
  for (Row& r : m_rows) {
    QWidget* carrier = r.list ? static_cast<QWidget*>(r.list) : r.name;
    // Works back from the amount box. With the built-in geometry and a gap of 100 twips, the left
    // edge is 2300 - 100 - 1815 = 385, which is right of 240, so the input moves; a gap of 300
    // gives 185 and it stays.
    const int left = r.amount->x() - twips(gap) - carrier->width();
    if (left > carrier->x()) carrier->move(left, carrier->y());
  }
}

// The name's prefix picks the kind of widget, and the cast then confirms it. An unknown name, or
// one with another prefix such as "chk", changes nothing.
void ctlShipping::SetControlText(const QString& controlName, const QString& text) {
  QWidget* w = findChild<QWidget*>(controlName);
  if (!w) return;
  if (controlName.startsWith(QLatin1String("lb"))) {
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
  } else if (controlName.startsWith(QLatin1String("ed"))) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
  } else if (controlName.startsWith(QLatin1String("cmb"))) {
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      for (int row = 0; row < 2; ++row)
        if (m_rows[static_cast<size_t>(row)].list == c) chooseCarrier(row, text);
    }
  }
}

}  // namespace ky
