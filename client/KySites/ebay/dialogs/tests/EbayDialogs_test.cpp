// The eBay dialogs that the eBay and eBay Motors plug-ins share, driven as a
// seller uses them: the checkout details ("Payment Instructions & Details") with
// its check on OK, the item location, and the red and black checkout captions.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "EbayLabelColour.h"
#include "EbaySiteLogic.h"
#include "EbayTestSupport.h"
#include "UserLocale.h"
#include "app/AppQuestions.h"
#include "dlgCheckout.h"
#include "frmItemLocation.h"
#include "TestPaths.h"

using namespace ky;
using namespace ky::ebay;
using namespace ky::test;

namespace {

// Runs `act` on the modal dialog once it shows: exec() blocks the test meanwhile.
class OnModal {
 public:
  // The timer starts at construction, so the object must be created before the call that blocks,
  // and must stay alive until that call returns. The connection ends with the timer, a member, so
  // the captured pointer is not used after destruction.
  explicit OnModal(std::function<void(QDialog&)> act) : m_act(std::move(act)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // No modal dialog is up yet, or it is not yet visible; the next tick, 5 ms later, tries
      // again.
      if (!dialog || !dialog->isVisible()) return;
      // Stopped before the action runs: the action may process events itself, and a further tick
      // would then start it a second time.
      m_timer.stop();
      // Set before the action, so ran() tells that the dialog was reached, even if an ASSERT in
      // the action returns early.
      m_ran = true;
      m_act(*dialog);
      if (dialog->isVisible()) dialog->reject();  // a failed step never leaves the test waiting
    });
    m_timer.start();
  }
  bool ran() const { return m_ran; }

 private:
  std::function<void(QDialog&)> m_act;
  QTimer m_timer;
  bool m_ran = false;
};

// The message boxes put to the seller, answered OK.
struct Questions {
  struct Asked {
    QString title;
    QString text;
    IAppHost::Icon icon;
  };
  Questions() {
    // The handler captures this object, so it may only stay installed while the object lives; the
    // destructor replaces it with an empty one. Each question is recorded and answered at once, so
    // no box blocks the test.
    AppQuestions::setHandler([this](const QString& title, const QString& text, IAppHost::Buttons, IAppHost::Icon icon) {
      asked.push_back({title, text, icon});
      return IAppHost::Answer::Ok;
    });
  }
  ~Questions() { AppQuestions::setHandler({}); }
  std::vector<Asked> asked;
};

template <typename W = QWidget>
W* child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(QString::fromLatin1(name));
  // A wrong name fails the test with that name in the message, but the function still returns,
  // with null.
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Replaces the text by real key events, so the box reacts as it does to a typing seller. An empty
// text just leaves the box empty.
void type(QWidget& parent, const char* box, const QString& text) {
  auto* edit = child<QLineEdit>(parent, box);
  edit->clear();
  QTest::keyClicks(edit, text);
}

void clickButton(QWidget& parent, const char* name) { QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton); }

// Looks the caption up as a plain QWidget, because one of the captions, chkDisplay, is a check box
// and not a label.
bool red(QWidget& parent, const char* name) { return EbayLabelColour::isRed(child(parent, name)); }

QString shotPath(const QString& name) {
  const QString folder = ky::test::binaryPath("/screenshots");
  // Saving an image does not create missing folders, so the folder is made first; mkpath also
  // succeeds when it already exists.
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

// The dialog's captions in the order of the five colour flags. The fifth is a check box here,
// while the panel's counterpart is named instructionsLabel.
const char* const kCaptions[] = {"ipShippingFeeLabel", "ipShippingXFeeLabel", "insuranceLabel", "salesTaxFee",
                                 "chkDisplay"};

// A panel on one listing (or profile) with a dictionary of its own.
class CheckoutDialog : public ::testing::Test {
 protected:
  // May be called again within a test: it makes a new dictionary and initialises the same logic
  // object afresh. A profile is set up without item facts, a listing with default ones.
  void open(Pairs pairs, bool profile = false) {
    d = dictOf(pairs);
    if (profile)
      logic.init(d, std::nullopt, QString());
    else
      logic.init(d, EbayItemFacts{}, QString());
    logic.FillForm();
  }
  // A dialog prepared as the checkout button prepares it, shown without waiting.
  std::unique_ptr<dlgCheckout> openDialog() {
    auto dialog = std::make_unique<dlgCheckout>();
    dialog->mvarSite = &logic;
    dialog->mvarProfile = logic.isProfile();
    // Must precede load(): it fills the lists and leaves them without a selection, and load() then
    // selects the stored entries in them.
    dialog->setEBayCheckout();
    dialog->load(logic.checkout(), logic.form().checkoutRed);
    dialog->show();
    return dialog;
  }

  // Declared first, so the locale is in place before the services and the logic are built. The
  // expected amounts such as "1,234.50" depend on it.
  UserLocale us{"en_US"};
  Questions questions;
  EbayTestServices services;
  EbaySiteLogic logic{services};
  std::shared_ptr<Dictionary> d;
};

// One dialog session with two presses of OK: the first is refused because of "abc", the second
// succeeds. The expectations inside the driver run while Show is still blocked.
TEST_F(CheckoutDialog, LettersInTheShippingBoxKeepItOpenUntilTheAmountIsValid) {
  open({{"usingcheckout", "on"}, {"ipShippingFee", "3"}});
  bool closedOnValid = false;
  OnModal driver([&](QDialog& w) {
    auto& dialog = static_cast<dlgCheckout&>(w);
    type(w, "ipShippingFee", QStringLiteral("abc"));
    clickButton(w, "OKButton");
    // If this fails, only the lambda returns; OnModal then rejects the dialog, so Show gives back
    // false instead of hanging.
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].title, QStringLiteral("QdPro"));
    EXPECT_EQ(questions.asked[0].text, QStringLiteral("\r\nPayment Details shipping fee amount is not a valid number"));
    EXPECT_EQ(questions.asked[0].icon, IAppHost::Icon::Warning);
    EXPECT_TRUE(red(w, "ipShippingFeeLabel"));
    // Only the faulty amount's caption may change colour; the other four stay black.
    for (const char* other : {"ipShippingXFeeLabel", "insuranceLabel", "salesTaxFee", "chkDisplay"})
      EXPECT_FALSE(red(w, other)) << other;
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(dialog.PressedOK());

    type(w, "ipShippingFee", QStringLiteral("1234.5"));
    clickButton(w, "OKButton");
    // Still one: the count covers the whole test, so the second OK added no message.
    EXPECT_EQ(questions.asked.size(), 1u);
    // OK rewrites a valid amount in the fixed form: "1234.5" gains the thousands separator and a
    // second decimal.
    EXPECT_EQ(child<QLineEdit>(w, "ipShippingFee")->text(), QStringLiteral("1,234.50"));
    EXPECT_FALSE(red(w, "ipShippingFeeLabel"));
    // Taken while the driver still has the dialog at hand; after Show returns, the test holds no
    // reference to it.
    closedOnValid = !w.isVisible() && dialog.PressedOK();
  });
  EXPECT_TRUE(dlgCheckout::Show(logic));
  EXPECT_TRUE(driver.ran());
  EXPECT_TRUE(closedOnValid);
  EXPECT_EQ(logic.checkout().sIpShippingFee, QStringLiteral("1,234.50"));
  // The dictionary gets the amount when the panel is read, in the stored form.
  bool valid = true;
  // The record holds the displayed "1,234.50"; this read turns it into the stored "1234.5",
  // without separator or padding.
  logic.BatchReadEBayCheckout(valid, nullptr);
  EXPECT_TRUE(valid);
  EXPECT_EQ(d->item(QStringLiteral("ipShippingFee")).toString(), QStringLiteral("1234.5"));
}

TEST_F(CheckoutDialog, ValidAmountsAreShownInTheUsersNumberFormat) {
  // Replaces the fixture's en_US setting before the form is filled, so that the stored "2.5" is
  // already shown with a decimal comma.
  UserLocale german("de_DE");
  open({{"usingcheckout", "on"}, {"ipShippingXFee", "2.5"}});
  auto dialog = openDialog();
  EXPECT_EQ(child<QLineEdit>(*dialog, "ipShippingXFee")->text(), QStringLiteral("2,50"));
  type(*dialog, "ipShippingFee", QStringLiteral("1234,5"));
  // A zero tax is valid here because no state is chosen; together with a state it would be
  // refused.
  type(*dialog, "ipTax", QStringLiteral("0"));
  clickButton(*dialog, "OKButton");
  EXPECT_TRUE(questions.asked.empty());
  EXPECT_EQ(child<QLineEdit>(*dialog, "ipShippingFee")->text(), QStringLiteral("1.234,50"));
  EXPECT_EQ(child<QLineEdit>(*dialog, "ipTax")->text(), QStringLiteral("0,00"));
  EXPECT_TRUE(dialog->PressedOK());
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CheckoutDialog, EveryProblemIsListedInOneBoxInTheOrderOfTheDialog) {
  open({{"usingcheckout", "on"}});
  // A snapshot to show at the end that a refused OK has written nothing to the dictionary.
  const QStringList stored = entries(*d);
  auto dialog = openDialog();
  type(*dialog, "ipShippingFee", QStringLiteral("x"));
  type(*dialog, "ipShippingXFee", QStringLiteral("y"));
  // Position 2 is the offer "Required", which on a listing needs a valid fee; the empty box below
  // therefore counts as a problem.
  child<QComboBox>(*dialog, "insuranceoption")->setCurrentIndex(2);
  type(*dialog, "insuranceFee", QString());
  // A state with a tax of 0 is refused as a pair, although "0" alone is a valid number.
  child<QComboBox>(*dialog, "ipTaxState")->setCurrentText(QStringLiteral("California"));
  type(*dialog, "ipTax", QStringLiteral("0"));
  clickButton(*dialog, "OKButton");
  ASSERT_EQ(questions.asked.size(), 1u);
  // Each problem is preceded by a line break, so splitting the text yields an empty first part and
  // then the four messages.
  EXPECT_EQ(questions.asked[0].text.split(QStringLiteral("\r\n")),
            (QStringList{"", "Payment Details shipping fee amount is not a valid number",
                         "Payment Details shipping extra fee amount is not a valid number",
                         "Payment Details insurance fee amount is not a valid number",
                         "Payment Details tax fee amount and state pair invalid"}));
  for (const char* name : {"ipShippingFeeLabel", "ipShippingXFeeLabel", "insuranceLabel", "salesTaxFee"})
    EXPECT_TRUE(red(*dialog, name)) << name;
  // The instructions are within their limit, so the fifth caption stays black while the other four
  // are red.
  EXPECT_FALSE(red(*dialog, "chkDisplay"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->PressedOK());
  // Nothing of the open dialog reaches the record or the dictionary.
  EXPECT_EQ(logic.checkout().sIpShippingFee, QString());
  EXPECT_EQ(entries(*d), stored);
}

// The same stored offer, "2" without a fee, is tried twice: as a profile, where OK accepts it, and
// as a listing, where OK reports the missing fee.
TEST_F(CheckoutDialog, AProfileIsNotHeldToTheInsuranceOffer) {
  open({{"usingcheckout", "on"}, {"insuranceoption", "2"}}, true);
  auto dialog = openDialog();
  EXPECT_EQ(child<QComboBox>(*dialog, "insuranceoption")->currentText(), QStringLiteral("Required"));
  EXPECT_EQ(child<QLineEdit>(*dialog, "insuranceFee")->text(), QString());
  clickButton(*dialog, "OKButton");
  EXPECT_TRUE(questions.asked.empty());
  EXPECT_TRUE(dialog->PressedOK());
  EXPECT_FALSE(dialog->isVisible());

  // The same offer on a listing needs a fee.
  open({{"usingcheckout", "on"}, {"insuranceoption", "2"}});
  auto listing = openDialog();
  clickButton(*listing, "OKButton");
  // The profile's OK asked nothing, so this single message comes from the listing.
  ASSERT_EQ(questions.asked.size(), 1u);
  EXPECT_EQ(questions.asked[0].text, QStringLiteral("\r\nPayment Details insurance fee amount is not a valid number"));
  EXPECT_TRUE(listing->isVisible());
}

TEST_F(CheckoutDialog, StoredCodesSelectTheirEntriesAndUnknownOnesAsDocumented) {
  open({});
  auto dialog = openDialog();
  auto* states = child<QComboBox>(*dialog, "ipTaxState");
  auto* offers = child<QComboBox>(*dialog, "insuranceoption");
  // The "No Sales Tax" entry at position 0 and 51 states and territories or similar entries after
  // it.
  ASSERT_EQ(states->count(), 52);
  EXPECT_EQ(states->itemText(0), QStringLiteral("No Sales Tax"));
  ASSERT_EQ(offers->count(), 4);
  // Each offer's data equals its position, so the stored value "2" can be compared directly with
  // position 2 below.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(offers->itemData(i).toInt(), i);

  const std::pair<const char*, const char*> stateCases[] = {
      {"CA", "California"}, {"none", "No Sales Tax"}, {"WY", "Wyoming"}, {"ZZ", "No Sales Tax"}, {"", "No Sales Tax"}};
  for (const auto& [code, name] : stateCases) {
    // Moves the selection away from position 0 first; otherwise "No Sales Tax" could be left over
    // from the case before.
    states->setCurrentIndex(3);
    dialog->SetIPTaxStateIndex(QString::fromLatin1(code));
    EXPECT_EQ(states->currentText(), QString::fromLatin1(name)) << code;
  }
  const std::pair<const char*, int> offerCases[] = {{"2", 2}, {"0", 0}, {"3", 3}, {"7", -1}, {"x", -1}, {"", -1}};
  for (const auto& [value, position] : offerCases) {
    // Position 1 is not the expected result of any case, so a call that changed nothing would be
    // noticed.
    offers->setCurrentIndex(1);
    dialog->SetInsuranceOptionIndex(QString::fromLatin1(value));
    EXPECT_EQ(offers->currentIndex(), position) << value;
  }

  // A listing whose stored offer and state name no entry: nothing and "No Sales
  // Tax" are shown, and OK keeps them as no offer and no state.
  open({{"usingcheckout", "on"}, {"insuranceoption", "7"}, {"ipTaxState", "ZZ"}, {"ipTax", "0"}});
  OnModal driver([&](QDialog& w) {
    EXPECT_EQ(child<QComboBox>(w, "insuranceoption")->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>(w, "ipTaxState")->currentText(), QStringLiteral("No Sales Tax"));
    clickButton(w, "OKButton");
  });
  EXPECT_TRUE(dlgCheckout::Show(logic));
  // The two fallbacks differ: an empty offer selection is stored as "0", and the "No Sales Tax"
  // entry as the code "none".
  EXPECT_EQ(logic.checkout().xInsuranceOption, QStringLiteral("0"));
  EXPECT_EQ(logic.checkout().xIpTaxState, QStringLiteral("none"));
}

TEST_F(CheckoutDialog, CancelLeavesTheRecordAndTheRedCaptionsAsTheyWere) {
  open({{"usingcheckout", "on"}, {"ipShippingFee", "x"}, {"ipReturnPolicy", "No returns"}});
  bool valid = true;
  // This read marks the invalid "x" in the form's flags, which gives the dialog a red caption to
  // take over.
  logic.BatchReadEBayCheckout(valid, nullptr);
  ASSERT_FALSE(valid);
  // A copy, not a reference, so that it keeps the values from before the dialog.
  const CEbayCheckoutStruct before = logic.checkout();
  const auto redBefore = logic.form().checkoutRed;
  ASSERT_TRUE(redBefore[0]);

  OnModal driver([&](QDialog& w) {
    EXPECT_TRUE(red(w, "ipShippingFeeLabel"));  // the last read's mark comes along
    EXPECT_EQ(child<QLineEdit>(w, "ipShippingFee")->text(), QStringLiteral("x"));
    EXPECT_EQ(child<QPlainTextEdit>(w, "instructions")->toPlainText(), QStringLiteral("No returns"));
    type(w, "ipShippingFee", QStringLiteral("5"));
    // A check box is changed as well as an amount, so the test shows that Cancel drops both kinds
    // of edit.
    child<QCheckBox>(w, "chkUseCheckout")->setChecked(false);
    clickButton(w, "CancelButton");
  });
  EXPECT_FALSE(dlgCheckout::Show(logic));
  EXPECT_TRUE(driver.ran());
  EXPECT_EQ(logic.checkout().sIpShippingFee, before.sIpShippingFee);
  EXPECT_EQ(logic.checkout().bUseCheckout, before.bUseCheckout);
  EXPECT_EQ(logic.checkout().sInstructions, before.sInstructions);
  EXPECT_EQ(logic.form().checkoutRed, redBefore);

  // The close box is a Cancel too.
  OnModal closer([&](QDialog& w) { w.close(); });
  EXPECT_FALSE(dlgCheckout::Show(logic));
  EXPECT_TRUE(closer.ran());
  EXPECT_EQ(logic.form().checkoutRed, redBefore);

  // OK with a valid amount turns the captions black, on the panel too.
  QWidget panel;
  auto* panelCaption = new QLabel(&panel);
  panelCaption->setObjectName(QStringLiteral("ipShippingFeeLabel"));
  // Painted red beforehand, so that black at the end can only come from the successful OK.
  EbayLabelColour::MarkLabelColor(panelCaption);
  OnModal fixer([&](QDialog& w) {
    type(w, "ipShippingFee", QStringLiteral("5"));
    // A line edit passes Enter on to its dialog, which then presses its default button.
    QTest::keyClick(child(w, "ipShippingFee"), Qt::Key_Return);  // Enter in an amount box is OK
  });
  EXPECT_TRUE(dlgCheckout::Show(logic, &panel));
  EXPECT_EQ(logic.checkout().sIpShippingFee, QStringLiteral("5.00"));
  // All five flags are cleared, not just the one for the corrected amount.
  EXPECT_EQ(logic.form().checkoutRed, (std::array<bool, 5>{}));
  EXPECT_FALSE(EbayLabelColour::isRed(panelCaption));
}

// The limit is 500 characters. The box starts with 498, which leaves room for exactly two more, or
// for one line break.
TEST_F(CheckoutDialog, TheInstructionsBoxTakesNoCharacterBeyondTheLimit) {
  open({{"usingcheckout", "on"}, {"ipReturnPolicy", QString(498, QLatin1Char('a')).toLatin1().constData()}});
  auto dialog = openDialog();
  auto* box = child<QPlainTextEdit>(*dialog, "instructions");
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, QStringLiteral("bcd"));
  // "b" and "c" bring the text to 500; "d" would be the 501st and is dropped.
  EXPECT_EQ(box->toPlainText(), QString(498, QLatin1Char('a')) + QStringLiteral("bc"));
  // A line break counts as the two characters it is stored as.
  box->moveCursor(QTextCursor::End);
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClick(box, Qt::Key_Return);
  // After the Backspace the text has 499 characters; a line break counts two and would make 501,
  // so it is refused.
  EXPECT_EQ(box->toPlainText(), QString(498, QLatin1Char('a')) + QStringLiteral("b"));
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClick(box, Qt::Key_Return);
  // With 498 characters the break fits exactly. state() returns it as "\r\n", while the box itself
  // holds a single newline.
  EXPECT_EQ(dialog->state().instructions, QString(498, QLatin1Char('a')) + QStringLiteral("\r\n"));

  // A longer stored text is shown whole, cannot grow, and OK reports it.
  CEbayCheckoutStruct record = logic.checkout();
  // Put straight into a copy of the record and loaded, since typing could not produce a text above
  // the limit.
  record.sInstructions = QString(600, QLatin1Char('z'));
  dialog->load(record, {});
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, QStringLiteral("q"));
  // Loading must not cut the text, and the refused key must not cut it either: all 600 characters
  // remain.
  EXPECT_EQ(box->toPlainText(), QString(600, QLatin1Char('z')));
  clickButton(*dialog, "OKButton");
  ASSERT_EQ(questions.asked.size(), 1u);
  EXPECT_EQ(questions.asked[0].text,
            QStringLiteral("\r\nPayment 'instructions & return policy' field too long : max : 500 characters"));
  // The instructions have no label of their own to colour in this dialog; the chkDisplay caption
  // carries their mark.
  EXPECT_TRUE(red(*dialog, "chkDisplay"));
}

TEST_F(CheckoutDialog, AnAmountBoxSelectsItsTextWhenEntered) {
  open({{"usingcheckout", "on"}, {"ipShippingXFee", "4"}});
  auto dialog = openDialog();
  dialog->activateWindow();
  // A widget gets its focus event only in an active window, so the test waits for activation
  // before setting the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  auto* box = child<QLineEdit>(*dialog, "ipShippingXFee");
  box->setFocus(Qt::MouseFocusReason);
  // Lets the event loop run once, so that a selection made by a posted event has also happened
  // before the check.
  QApplication::processEvents();
  EXPECT_EQ(box->selectedText(), QStringLiteral("4.00"));
  QTest::keyClicks(box, QStringLiteral("7"));
  // The key replaced the selected "4.00"; without the selection the old digits would still be
  // there.
  EXPECT_EQ(box->text(), QStringLiteral("7"));
  QApplication::processEvents();
  EXPECT_TRUE(dialog->grab().save(shotPath(QStringLiteral("dlgCheckout.png")), "PNG"));
}

// Marks two of the panel's captions, copies the colours to a dialog, then clears the panel. No
// site or record is needed for this.
TEST(EbayLabelColours, TheDialogTakesThePanelsColoursAndThePanelTurnsBlack) {
  QWidget panel;
  for (const char* name : {"ipShippingFeeLabel", "ipShippingXFeeLabel", "insuranceLabel", "salesTaxFee",
                           "instructionsLabel"})
    (new QLabel(&panel))->setObjectName(QString::fromLatin1(name));
  EbayLabelColour::MarkLabelColor(child(panel, "insuranceLabel"));
  EbayLabelColour::MarkLabelColor(child(panel, "instructionsLabel"));
  EbayLabelColour::MarkLabelColor(child(panel, "salesTaxFee"), false);  // not when told not to
  // There is nothing to check afterwards: the call only has to accept null and return.
  EbayLabelColour::MarkLabelColor(nullptr);

  dlgCheckout dialog;
  // Red in the dialog but black on the panel: the copy must also turn captions black, hence the
  // false in the first place below.
  EbayLabelColour::MarkLabelColor(child(dialog, "ipShippingFeeLabel"));
  EbayLabelColour::FillColorEBayCheckoutDlg(&panel, &dialog);
  // In the order of kCaptions: insurance is third, and the panel's instructionsLabel maps to
  // chkDisplay in fifth place.
  const bool expected[] = {false, false, true, false, true};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(red(dialog, kCaptions[i]), expected[i]) << kCaptions[i];

  EbayLabelColour::ClearColorEBayCheckoutControl(&panel);
  for (const char* name : {"ipShippingFeeLabel", "ipShippingXFeeLabel", "insuranceLabel", "salesTaxFee",
                           "instructionsLabel"})
    EXPECT_FALSE(red(panel, name)) << name;
}

// ----- the item location

struct Location {
  // The blanks at both ends show whether the dialog trims the text; it must come through as it is.
  QString city = QStringLiteral("  Austin, TX ");
  int zip = 5;
  int country = 2;
};

TEST(ItemLocationDialog, ShowsThePassedValuesAndHandsBackTheSellersChoice) {
  Location in;
  OnModal driver([&](QDialog& w) {
    auto* regions = child<QComboBox>(w, "Zip_Combo");
    auto* countries = child<QComboBox>(w, "Country_Combo");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Item Location"));
    ASSERT_EQ(regions->count(), 62);
    ASSERT_EQ(countries->count(), 227);
    EXPECT_EQ(regions->itemText(0), QStringLiteral("Choose the region nearest to you"));
    // The entry's number, 39, differs from its position, 2. The caller gets the position back, as
    // checked after the dialog closes.
    EXPECT_EQ(regions->itemData(2).toInt(), 39);
    // The argument can still be compared here, because ShowForm writes to it only after the dialog
    // has closed with OK.
    EXPECT_EQ(child<QLineEdit>(w, "CityState_Text")->text(), in.city);
    EXPECT_EQ(regions->currentIndex(), 5);
    EXPECT_EQ(countries->currentText(), QStringLiteral("United Kingdom"));
    EXPECT_TRUE(w.grab().save(shotPath(QStringLiteral("frmItemLocation.png")), "PNG"));
    type(w, "CityState_Text", QStringLiteral(" Reno, NV "));
    regions->setCurrentIndex(2);
    countries->setCurrentIndex(0);
    clickButton(w, "cmdOK");
  });
  EXPECT_TRUE(frmItemLocation::Show(in.city, in.zip, in.country));
  EXPECT_TRUE(driver.ran());
  EXPECT_EQ(in.city, QStringLiteral(" Reno, NV "));
  EXPECT_EQ(in.zip, 2);
  EXPECT_EQ(in.country, 0);
}

// A blank city, the prompt entry at position 0 and no country all pass through OK unchanged, since
// the dialog does no checking.
TEST(ItemLocationDialog, OkAcceptsThePromptAndNoCountryUnchecked) {
  QString city = QStringLiteral("  ");
  int zip = 0;
  int country = -1;
  OnModal driver([&](QDialog& w) {
    EXPECT_EQ(child<QComboBox>(w, "Country_Combo")->currentIndex(), -1);
    clickButton(w, "cmdOK");
  });
  EXPECT_TRUE(frmItemLocation::Show(city, zip, country));
  EXPECT_EQ(city, QStringLiteral("  "));
  EXPECT_EQ(zip, 0);
  EXPECT_EQ(country, -1);
}

// Runs all six pairs of input and key. Every pass changes all three values first, so that Enter
// must deliver them and Esc must drop them.
TEST(ItemLocationDialog, EnterIsOkAndEscIsCancelFromEveryInput) {
  for (const char* input : {"CityState_Text", "Zip_Combo", "Country_Combo"}) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      // New for each pass, because a pass ended by Enter overwrites it.
      Location loc;
      OnModal driver([&](QDialog& w) {
        type(w, "CityState_Text", QStringLiteral("changed"));
        child<QComboBox>(w, "Zip_Combo")->setCurrentIndex(7);
        child<QComboBox>(w, "Country_Combo")->setCurrentIndex(9);
        QWidget* target = child(w, input);
        target->setFocus();
        // The key goes to the input itself, so the test also covers that the input leaves it to
        // the dialog instead of using it up.
        QTest::keyClick(target, key);
      });
      const bool ok = frmItemLocation::Show(loc.city, loc.zip, loc.country);
      EXPECT_TRUE(driver.ran());
      // Default-constructed, it holds the starting values again and serves as the reference after
      // Esc.
      const Location unchanged;
      if (key == Qt::Key_Return) {
        EXPECT_TRUE(ok) << input;
        EXPECT_EQ(loc.city, QStringLiteral("changed")) << input;
        EXPECT_EQ(loc.zip, 7) << input;
        EXPECT_EQ(loc.country, 9) << input;
      } else {
        EXPECT_FALSE(ok) << input;
        EXPECT_EQ(loc.city, unchanged.city) << input;
        EXPECT_EQ(loc.zip, unchanged.zip) << input;
        EXPECT_EQ(loc.country, unchanged.country) << input;
      }
    }
  }
}

TEST(ItemLocationDialog, CancelAndTheCloseBoxLeaveTheArgumentsUnchanged) {
  const std::pair<const char*, std::function<void(QDialog&)>> ways[] = {
      {"Cancel", [](QDialog& w) { clickButton(w, "cmdCancel"); }},
      {"close box", [](QDialog& w) { w.close(); }},
  };
  for (const auto& [way, end] : ways) {
    Location loc;
    OnModal driver([&](QDialog& w) {
      type(w, "CityState_Text", QStringLiteral("elsewhere"));
      child<QComboBox>(w, "Zip_Combo")->setCurrentIndex(1);
      // No selection is also a change from the starting position 2, so it too must not reach the
      // caller.
      child<QComboBox>(w, "Country_Combo")->setCurrentIndex(-1);
      // Ends the dialog only after the three edits, so there is something to discard.
      end(w);
    });
    EXPECT_FALSE(frmItemLocation::Show(loc.city, loc.zip, loc.country)) << way;
    EXPECT_TRUE(driver.ran()) << way;
    const Location unchanged;
    EXPECT_EQ(loc.city, unchanged.city) << way;
    EXPECT_EQ(loc.zip, unchanged.zip) << way;
    EXPECT_EQ(loc.country, unchanged.country) << way;
  }

  // A dialog used twice starts each time with its OK flag clear.
  frmItemLocation dialog;
  Location loc;
  OnModal first([](QDialog& w) { clickButton(w, "cmdOK"); });
  EXPECT_TRUE(dialog.ShowForm(loc.city, loc.zip, loc.country));
  OnModal second([](QDialog& w) { clickButton(w, "cmdCancel"); });
  // The OK of the first round set the flag; if ShowForm did not reset it, this Cancel would return
  // true.
  EXPECT_FALSE(dialog.ShowForm(loc.city, loc.zip, loc.country));
}

}  // namespace
