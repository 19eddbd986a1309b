/*
 * Lets the seller edit the checkout details and closes with OK only when the values pass the site
 * logic's check. Show runs the whole round: it fills the lists, loads the record and caption
 * colours, waits for the user, and after OK hands the values back to the logic. Pressing OK sends
 * a snapshot of the controls through the check and shows what comes back before any message
 * appears. The lists must be filled before the record is loaded, because the stored state and
 * insurance offer are looked up in them.
 */
#include "dlgCheckout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "EbayCheckoutReader.h"
#include "EbayDialogParts.h"
#include "EbayFixedLists.h"
#include "EbayLabelColour.h"
#include "EbaySiteLogic.h"
#include "app/AppQuestions.h"
#include "listings/CValidationNotifier.h"

namespace ky::ebay {

namespace {

// Taken from the reader's own constant, so the limit on typing cannot drift away from it.
constexpr int kMaxInstructions = EbayCheckoutReader::kMaxInstructions;

// The insurance offers, each carrying its number.
const char* const kInsuranceOffers[] = {"Not Offered", "Optional", "Required", "Included in S&H"};

// The instructions as the seller's Windows-form data holds them: line breaks as
// CR LF, each counting two characters towards the limit.
QString instructionsText(const QPlainTextEdit* box) {
  // The raw text marks line ends with Unicode separators, which become LF first. CR LF pairs are
  // folded to LF before the last step, which would otherwise turn them into CR CR LF. The letters
  // "ab", a line break and "c" give a length of 5.
  QString text = box->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

// Undoes the CR LF form for display; instructionsText restores it when the box is read.
void setInstructionsText(QPlainTextEdit* box, QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box->setPlainText(text);
}

}  // namespace

dlgCheckout::dlgCheckout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgCheckout"));
  setWindowTitle(QStringLiteral("Payment Instructions & Details"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  build();
}

dlgCheckout::~dlgCheckout() = default;

void dlgCheckout::build() {
  m_chkUseCheckout = named(new QCheckBox(QStringLiteral("I am specifying payment details")), "chkUseCheckout");
  m_frameCheckout = named(new QGroupBox(QStringLiteral("Payment Details")), "frameCheckout");

  auto amountBox = [this](const char* name) {
    auto* box = named(new QLineEdit, name);
    // The filter selects the whole amount when the box gets the focus; see eventFilter.
    box->installEventFilter(this);
    return box;
  };
  m_ipShippingFeeLabel = makeCaption("ipShippingFeeLabel", "U.S. Shipping & Handling:");
  m_ipShippingFee = amountBox("ipShippingFee");
  m_ipShippingXFeeLabel = makeCaption("ipShippingXFeeLabel", "Additional Shipping:");
  m_ipShippingXFee = amountBox("ipShippingXFee");
  m_insuranceLabel = makeCaption("insuranceLabel", "Shipping Insurance per item:");
  m_insuranceFee = amountBox("insuranceFee");
  m_insuranceoption = named(new QComboBox, "insuranceoption");
  m_salesTaxFee = makeCaption("salesTaxFee", "Sales Tax:");
  m_ipTax = amountBox("ipTax");
  m_ipTaxState = named(new QComboBox, "ipTaxState");
  // A check box takes a single "&" as a shortcut mark, so it is doubled here to show one.
  m_chkInclude = named(new QCheckBox(QStringLiteral("Include shipping && handling in sales tax")), "chkInclude");

  auto* grid = new QGridLayout(m_frameCheckout);
  grid->addWidget(m_ipShippingFeeLabel, 0, 0);
  grid->addWidget(makeCaption("Label1", "$"), 0, 1);
  grid->addWidget(m_ipShippingFee, 0, 2);
  grid->addWidget(m_ipShippingXFeeLabel, 1, 0);
  grid->addWidget(makeCaption("Label2", "$"), 1, 1);
  grid->addWidget(m_ipShippingXFee, 1, 2);
  grid->addWidget(m_insuranceLabel, 2, 0);
  grid->addWidget(makeCaption("Label3", "$"), 2, 1);
  grid->addWidget(m_insuranceFee, 2, 2);
  grid->addWidget(m_insuranceoption, 2, 3);
  grid->addWidget(m_salesTaxFee, 3, 0);
  grid->addWidget(m_ipTax, 3, 2);
  auto* state = new QHBoxLayout;
  state->addWidget(makeCaption("Label6", "%"));
  state->addWidget(m_ipTaxState, 1);
  grid->addLayout(state, 3, 3);
  grid->addWidget(m_chkInclude, 4, 0, 1, 4);
  for (QLineEdit* box : {m_ipShippingFee, m_ipShippingXFee, m_insuranceFee, m_ipTax}) box->setFixedWidth(90);
  // Stays hidden until load has put the record's values into it.
  m_frameCheckout->hide();

  m_chkDisplay = named(
      new QCheckBox(QStringLiteral("Display the following text in the Payment Instructions area of my listing")),
      "chkDisplay");
  m_instructions = named(new QPlainTextEdit, "instructions");
  m_instructions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_instructions->setToolTip(QStringLiteral("This field is limited to 500 characters"));
  // Tab moves on to the next control instead of typing a tab into the instructions.
  m_instructions->setTabChangesFocus(true);
  m_instructions->setFixedHeight(110);
  connect(m_instructions, &QPlainTextEdit::textChanged, this, &dlgCheckout::limitInstructions);
  m_chkAllowEdit = named(
      new QCheckBox(QStringLiteral("Allow buyer to edit  or enter total payment amount in Checkout")), "chkAllowEdit");

  m_OKButton = named(new QPushButton(QStringLiteral("OK")), "OKButton");
  m_OKButton->setDefault(true);
  m_OKButton->setAutoDefault(true);
  m_CancelButton = named(new QPushButton(QStringLiteral("Cancel")), "CancelButton");
  // Without this, Cancel would take over as the default button on getting the focus, and Enter
  // would then press it.
  m_CancelButton->setAutoDefault(false);
  connect(m_OKButton, &QPushButton::clicked, this, &dlgCheckout::pressOK);
  connect(m_CancelButton, &QPushButton::clicked, this, &dlgCheckout::pressCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_OKButton);
  buttons->addWidget(m_CancelButton);

  auto* column = new QVBoxLayout(this);
  // The window follows its layout's size hint, so it grows by itself when load shows the frame,
  // and the user cannot resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->addWidget(m_chkUseCheckout);
  column->addWidget(m_frameCheckout);
  column->addWidget(m_chkDisplay);
  column->addWidget(m_instructions);
  column->addWidget(m_chkAllowEdit);
  column->addLayout(buttons);
}

// Fills both lists and builds the reverse table from state code to list position that
// SetIPTaxStateIndex needs. The zero amounts and empty selections are starting values; load
// replaces them, so it has to run afterwards.
void dlgCheckout::setEBayCheckout() {
  mvarStatesDict = EbayFixedLists::taxStates();
  mvarStatesDict2 = Dictionary();
  m_ipTaxState->clear();
  for (const auto& [name, code] : mvarStatesDict) {
    m_ipTaxState->addItem(name);
    // The position is that of the entry just added: after the third state the count is 3 and its
    // code maps to 2.
    mvarStatesDict2.setItem(code.toString(), m_ipTaxState->count() - 1);
  }
  m_insuranceoption->clear();
  for (int i = 0; i < 4; ++i) m_insuranceoption->addItem(QString::fromLatin1(kInsuranceOffers[i]), i);
  m_ipShippingFee->setText(QStringLiteral("0.00"));
  m_ipShippingXFee->setText(QStringLiteral("0.00"));
  m_insuranceFee->setText(QStringLiteral("0.00"));
  m_ipTax->setText(QStringLiteral("0"));
  m_ipTaxState->setCurrentIndex(-1);
  m_insuranceoption->setCurrentIndex(-1);
}

// A code missing from the table leaves ok false and selects the first state, as does a position
// outside the list. Unlike the insurance offer, an unknown state therefore does not end up as no
// selection.
void dlgCheckout::SetIPTaxStateIndex(const QString& sVal) {
  bool ok = false;
  const qint64 position = mvarStatesDict2.Exists(sVal) ? mvarStatesDict2.item(sVal).toLong(&ok) : 0;
  m_ipTaxState->setCurrentIndex(ok && position >= 0 && position < m_ipTaxState->count() ? static_cast<int>(position)
                                                                                          : 0);
}

// Matches the number each entry carries, not its position. The text "2" selects "Required"; text
// that is no number, or a number such as 7 that no entry carries, leaves nothing selected.
void dlgCheckout::SetInsuranceOptionIndex(const QString& sVal) {
  m_insuranceoption->setCurrentIndex(-1);
  bool ok = false;
  const int value = sVal.trimmed().toInt(&ok);
  if (!ok) return;
  for (int i = 0; i < m_insuranceoption->count(); ++i)
    if (m_insuranceoption->itemData(i).toInt() == value) m_insuranceoption->setCurrentIndex(i);
}

void dlgCheckout::load(const CEbayCheckoutStruct& r, const std::array<bool, 5>& red) {
  m_chkUseCheckout->setChecked(r.bUseCheckout);
  m_chkAllowEdit->setChecked(r.bAllowEdit);
  m_chkDisplay->setChecked(r.bDisplay);
  m_chkInclude->setChecked(r.bInclude);
  m_limiting = true;  // a stored text is shown whole; only typing is held to the limit
  setInstructionsText(m_instructions, r.sInstructions);
  // Measured in the CR LF form that limitInstructions also counts in, so a stored text over the
  // limit is allowed its own length from the first edit on.
  m_instructionsLength = static_cast<int>(instructionsText(m_instructions).size());
  m_limiting = false;
  m_insuranceFee->setText(r.sInsuranceFee);
  SetInsuranceOptionIndex(r.xInsuranceOption);
  m_ipShippingFee->setText(r.sIpShippingFee);
  m_ipShippingXFee->setText(r.sIpShippingXFee);
  m_ipTax->setText(r.sIpTax);
  SetIPTaxStateIndex(r.xIpTaxState);
  // The index into the array is the numeric value of the EbayLabel. state and showState use the
  // same mapping through caption, so the three must change together.
  for (size_t i = 0; i < red.size(); ++i) EbayLabelColour::paint(caption(static_cast<int>(i)), red[i]);
  m_frameCheckout->show();
}

// A value without a caption here gives null, which paint ignores and isRed reports as not red.
QWidget* dlgCheckout::caption(int value) const {
  switch (static_cast<EbayLabel>(value)) {
    case EbayLabel::ShippingFee: return m_ipShippingFeeLabel;
    case EbayLabel::ShippingXFee: return m_ipShippingXFeeLabel;
    case EbayLabel::Insurance: return m_insuranceLabel;
    case EbayLabel::SalesTax: return m_salesTaxFee;
    case EbayLabel::Instructions: return m_chkDisplay;
    default: return nullptr;
  }
}

// Takes a snapshot that does not depend on the widgets, so the check can alter it freely and only
// showState brings the changes back.
EbayCheckoutDialogState dlgCheckout::state() const {
  EbayCheckoutDialogState s;
  s.chkUseCheckout = m_chkUseCheckout->isChecked();
  s.chkAllowEdit = m_chkAllowEdit->isChecked();
  s.chkDisplay = m_chkDisplay->isChecked();
  s.chkInclude = m_chkInclude->isChecked();
  s.instructions = instructionsText(m_instructions);
  s.insuranceFee = m_insuranceFee->text();
  s.ipShippingFee = m_ipShippingFee->text();
  s.ipShippingXFee = m_ipShippingXFee->text();
  s.ipTax = m_ipTax->text();
  const int offer = m_insuranceoption->currentIndex();
  // With no offer selected there is no item data to read, so -1 stands for none.
  s.insuranceOption = offer >= 0 ? m_insuranceoption->itemData(offer).toInt() : -1;
  s.taxState = m_ipTaxState->currentIndex();
  // The list shows only names; the code comes from looking the shown name up in the table that
  // filled the list.
  s.taxStateCode = mvarStatesDict.item(m_ipTaxState->currentText()).toString();
  for (size_t i = 0; i < s.red.size(); ++i) s.red[i] = EbayLabelColour::isRed(caption(static_cast<int>(i)));
  return s;
}

// Writes back only the amounts and caption colours, so the check boxes, lists and instructions
// stay as the user left them.
void dlgCheckout::showState(const EbayCheckoutDialogState& s) {
  m_ipShippingFee->setText(s.ipShippingFee);
  m_ipShippingXFee->setText(s.ipShippingXFee);
  m_insuranceFee->setText(s.insuranceFee);
  m_ipTax->setText(s.ipTax);
  for (size_t i = 0; i < s.red.size(); ++i) EbayLabelColour::paint(caption(static_cast<int>(i)), s.red[i]);
}

bool dlgCheckout::ValidateEBayCheckout() {
  bool isValid = true;
  CValidationNotifier notifier;
  if (!mvarSite) return false;  // nobody to check the inputs: never taken as valid
  EbayCheckoutDialogState s = state();
  if (mvarProfile)
    mvarSite->ProfileReadEBayCheckoutExternal(isValid, &notifier, s);
  else
    mvarSite->BatchReadEBayCheckoutExternal(isValid, &notifier, s);
  // Done for a failed check too, so the refused captions are already red behind the message box.
  showState(s);
  if (!isValid)
    AppQuestions::ask(QStringLiteral("QdPro"), notifier.GetMessage(), IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
  return isValid;
}

// The flag tells Show whether to take the values. It is cleared again when the check fails,
// because the dialog stays open and may then be closed from its title bar, which must not count as
// OK.
void dlgCheckout::pressOK() {
  m_pressedOK = true;
  if (ValidateEBayCheckout()) {
    accept();
    return;
  }
  m_pressedOK = false;
}

void dlgCheckout::pressCancel() {
  m_pressedOK = false;
  reject();
}

// Runs after every change of the text. Its own deletions raise the same signal, and m_limiting
// stops them from re-entering. At 500 characters, pressing Enter makes 502, and deleting that one
// break brings it back to 500. A loaded text of 620 may stay at 620; once cut to 600 it can grow
// no further than 600.
void dlgCheckout::limitInstructions() {
  if (m_limiting) return;
  m_limiting = true;
  // Whatever was just typed or pasted beyond the limit is taken back, from the
  // cursor backwards; a longer text that was shown is never cut, only kept from
  // growing.
  const int limit = std::max(kMaxInstructions, m_instructionsLength);
  QTextCursor cursor = m_instructions->textCursor();
  while (instructionsText(m_instructions).size() > limit && cursor.position() > 0) cursor.deletePreviousChar();
  // textCursor returned a copy, so it is set back to leave the visible cursor where the deletions
  // ended.
  m_instructions->setTextCursor(cursor);
  m_instructionsLength = static_cast<int>(instructionsText(m_instructions).size());
  m_limiting = false;
}

bool dlgCheckout::eventFilter(QObject* watched, QEvent* event) {
  // The selection waits for the next turn of the event loop, since the mouse press that gave the
  // focus would otherwise place the cursor and drop it. With the box as the timer's context,
  // nothing runs if the box is gone by then.
  if (event->type() == QEvent::FocusIn) {
    if (auto* box = qobject_cast<QLineEdit*>(watched))
      QTimer::singleShot(0, box, [box] { box->selectAll(); });
  }
  return QDialog::eventFilter(watched, event);
}

// Returns true only when the user pressed OK and the values passed; otherwise the record and the
// panel's captions stay as they were. The dialog object outlives exec, so its controls can still
// be read after it has closed.
bool dlgCheckout::Show(EbaySiteLogic& site, QWidget* panel) {
  dlgCheckout dialog;
  dialog.mvarStatesDict = EbayFixedLists::taxStates();
  dialog.mvarSite = &site;
  // Decides which of the two checks ValidateEBayCheckout runs when OK is pressed.
  dialog.mvarProfile = site.isProfile();
  dialog.setEBayCheckout();
  dialog.load(site.checkout(), site.form().checkoutRed);
  dialog.exec();
  if (!dialog.PressedOK()) return false;
  site.takeCheckoutDialog(dialog.state());
  // The logic clears the red marks in its form; this does the same for the caption widgets on the
  // panel, if there is one.
  if (panel) EbayLabelColour::ClearColorEBayCheckoutControl(panel);
  return true;
}

}  // namespace ky::ebay
