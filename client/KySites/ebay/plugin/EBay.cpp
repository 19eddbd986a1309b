/*
 * Builds the eBay options panel in code and keeps its widgets in step with EbaySiteLogic. User
 * actions are passed to m_logic, and showForm copies the resulting form state back into the
 * widgets, so the widgets hold no decisions of their own. The constructor builds and shows an
 * empty form; init then attaches the site data and the item, fills the fixed lists and reveals the
 * payment parts. After that, changes to the bound item, the preferences or the partner list also
 * reach the logic and end in showForm. Dialogs go through a replaceable IEbayDialogs, while links
 * open pages or preference windows.
 */
#include "EBay.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "EbayCountryTable.h"
#include "EbayDialogs.h"
#include "EbayFixedLists.h"
#include "EbayItemFacts.h"
#include "EbayRegionTable.h"
#include "URLLink.h"
#include "app/AppMembers.h"
#include "app/AppQuestions.h"
#include "app/CKyApp.h"
#include "app/CKyAppConst.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/records/IDatField.h"
#include "frmConfirm.h"
#include "frmWarnUpd.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrPartnerList.h"
#include "ui/Twips.h"

namespace ky::ebay {

namespace {

using C = EbayControl;

// The longest text a text box of the panel takes from the template insertion.
constexpr int kMaxText = 32768;

// Returning a reference to the function's static pointer lets setDefaultDialogs replace it in
// place. A panel copies the pointer when it is constructed, so a later replacement does not reach
// panels that already exist.
std::shared_ptr<IEbayDialogs>& defaultDialogs() {
  static std::shared_ptr<IEbayDialogs> dialogs = std::make_shared<EbayDialogs>();
  return dialogs;
}

// Creates any of the panel's widget types at a fixed place. The caption is used only where the
// type can show one: text for buttons and labels, title for group boxes. For line edits and combo
// boxes it is dropped, which is why callers pass an empty string there. The parent owns the
// widget, so nothing here has to be deleted by hand.
template <class W>
W* make(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
  auto* widget = new W(parent);
  widget->setObjectName(QLatin1String(name));
  if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_same_v<W, QLabel>) widget->setText(caption);
  // A caption wider than its box can still be read whole.
  if constexpr (std::is_base_of_v<QAbstractButton, W>)
    widget->setToolTip(QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&")));
  if constexpr (std::is_same_v<W, QGroupBox>) widget->setTitle(caption);
  widget->setGeometry(x, y, w, h);
  return widget;
}

// The nine region boxes as the form state orders them, with their captions.
struct Region {
  C control;
  const char* name;
  const char* caption;
};
// The position in this table decides the place on the panel: build puts entries 0 to 4 in the left
// column and 5 to 8 in the right one. The loop there runs to exactly nine, so a change in the
// number of entries must be made in both places.
constexpr Region kRegions[] = {
    {C::NorthAmerica, "CheckNorthAmerica", "Canada"},       {C::Europe, "CheckEurope", "Europe"},
    {C::Oceania, "CheckOceania", "Australia"},             {C::Asia, "CheckAsia", "Asia"},
    {C::SouthAmerica, "CheckSouthAmerica", "South America"}, {C::Africa, "CheckAfrica", "Africa"},
    {C::LatinAmerica, "CheckLatinAmerica", "Mexico / Central America"},
    {C::MiddleEast, "CheckMiddleEast", "Middle East"},     {C::Caribbean, "CheckCaribbean", "Caribbean"},
};

// The normal state is set to plain black, not to the colour the widget had before, so a call with
// red off always gives the same look. A null widget is ignored.
void setRed(QWidget* w, bool red) {
  if (!w) return;
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
  w->setPalette(p);
}

// The hourglass while a page or window opens.
class BusyCursor {
 public:
  // Qt keeps override cursors on a stack, so each push needs its own pop. Doing the pop in the
  // destructor covers early returns and exceptions, and nested instances unwind in the right
  // order.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would pop the cursor a second time, hence no copying.
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// Passing null restores a newly made EbayDialogs, so the default is not left empty and the panel
// can call m_dialogs without a check.
void EBay::setDefaultDialogs(std::shared_ptr<IEbayDialogs> dialogs) {
  defaultDialogs() = dialogs ? std::move(dialogs) : std::make_shared<EbayDialogs>();
}

// Null means the shared default as it is at this moment, not the one this panel was constructed
// with.
void EBay::setDialogs(std::shared_ptr<IEbayDialogs> dialogs) {
  m_dialogs = dialogs ? std::move(dialogs) : defaultDialogs();
}

// m_services must stay declared before m_logic in the class, because members are constructed in
// declaration order and the logic is handed the services. The label resolver may be set before
// build, since labelOf reads the label pointers only when it is called. build must come before
// showForm, which uses the widgets without null checks.
EBay::EBay(QWidget* parent) : QWidget(parent), m_logic(m_services), m_dialogs(defaultDialogs()) {
  setObjectName(QStringLiteral("EBay"));
  m_services.setPaidOptionQuestion([this] { return askPaidOption(); });
  m_logic.setLabelResolver([this](EbayLabel l) { return labelOf(l); });
  build();
  showForm();
}

// The item's listener captures this panel, and the item is shared and may live longer, so the
// listener has to be removed before the panel goes.
EBay::~EBay() { unbindItem(); }

// ----- the panel

void EBay::build() {
  // The panel's small type, as the site host's own buttons name theirs.
  QFont small(QStringLiteral("Arial"));
  small.setPointSizeF(8);
  setFont(small);
  // At 15 twips to the pixel this is 687 by 231. The right column ends at 466 + 221 = 687 and the
  // destinations frame at 44 + 187 = 231, so frames placed at y = 240 lie below this area.
  resize(twips(10305), twips(3465));

  auto check = [this](QWidget* parent, C c, const char* name, const char* caption, int x, int y, int w) {
    auto* box = make<QCheckBox>(parent, name, tr(caption), x, y, w, 18);
    m_controls[c] = box;
    // clicked is emitted for the user's click but not for setChecked, so showForm can set the box
    // without being taken for the seller.
    connect(box, &QCheckBox::clicked, this, [this, c](bool on) { onCheckClicked(c, on); });
    return box;
  };
  // The buttons of a group are tied together only by the logic's destination or gallery value.
  // Without auto-exclusion Qt does not clear the siblings, and a second click on a chosen button
  // would uncheck it. Calling showForm after the action sets the whole group from the stored value
  // and so corrects both.
  auto radio = [this](QWidget* parent, C c, const char* name, const char* caption, int x, int y, int w,
                      std::function<void()> act) {
    auto* button = make<QRadioButton>(parent, name, tr(caption), x, y, w, 18);
    button->setAutoExclusive(false);  // "none chosen" is a state of its own
    m_controls[c] = button;
    connect(button, &QRadioButton::clicked, this, [this, act = std::move(act)] {
      act();
      showForm();
    });
    return button;
  };
  auto combo = [this](QWidget* parent, const char* name, int x, int y, int w) {
    auto* box = make<QComboBox>(parent, name, QString(), x, y, w, 20);
    box->setEditable(false);
    return box;
  };
  // The number is the key in m_links and part of the object name. A link does nothing until build
  // connects its Click further down, and the destination is read back through DEST at that time.
  auto link = [this](QWidget* parent, int number, const char* caption, const char* dest, int x, int y) {
    auto* l = new URLLink(parent);
    l->setObjectName(QStringLiteral("URLLink") + QString::number(number));
    l->setText(tr(caption));
    l->setDEST(QLatin1String(dest));
    l->move(x, y);
    m_links[number] = l;
    return l;
  };

  // Left: shipping.
  m_shipOptionsFrame = make<QGroupBox>(this, "ShipmentOptions_Frame", tr("Shipping Options"), 0, 0, 176, 42);
  m_shipment = combo(m_shipOptionsFrame, "ComboShipment", 6, 16, 164);
  // The filter reports when the list loses focus; eventFilter passes that on to the logic.
  m_shipment->installEventFilter(this);
  m_shipDestFrame =
      make<QGroupBox>(this, "ShipmentDestinations_Frame", tr("Shipping Destinations"), 0, 44, 176, 187);
  radio(m_shipDestFrame, C::ShipSiteOnly, "OptionShipSellCnty", "USA only", 6, 16, 164,
        [this] { m_logic.chooseDestination(EbayDestination::SiteOnly); });
  radio(m_shipDestFrame, C::ShipWorldwide, "OptionShipInt", "Internationally", 6, 33, 164,
        [this] { m_logic.chooseDestination(EbayDestination::Worldwide); });
  radio(m_shipDestFrame, C::ShipRegions, "OptionShipReg", "USA && the following regions:", 6, 50, 164,
        [this] { m_logic.chooseDestination(EbayDestination::SitePlusRegions); });
  radio(m_shipDestFrame, C::ShipWillNot, "OptionShipWillNot", "Will not ship (local pickup)", 6, 67, 164,
        [this] { m_logic.chooseDestination(EbayDestination::WillNotShip); });
  for (int i = 0; i < 9; ++i) {
    const Region& r = kRegions[i];
    // The second column restarts at the top row. Entry 4 sits at x = 14, y = 88 + 18 * 4 = 160,
    // and entry 5 at x = 96, y = 88.
    const bool second = i >= 5;
    check(m_shipDestFrame, r.control, r.name, r.caption, second ? 96 : 14, 88 + 18 * (second ? i - 5 : i),
          second ? 78 : 82);
  }

  // Middle: details.
  m_detailsFrame = make<QGroupBox>(this, "Frame1", tr("Details"), 180, 0, 282, 206);
  check(m_detailsFrame, C::Bold, "CheckBold", "Bold ($)", 6, 16, 140);
  check(m_detailsFrame, C::Highlight, "CheckHighlight", "Highlight ($)", 6, 34, 140);
  check(m_detailsFrame, C::CatFeatured, "CheckCatFeatured", "Featured Plus! ($$)", 6, 52, 140);
  check(m_detailsFrame, C::Featured, "CheckFeatured", "Home Page Featured ($$$)", 6, 70, 150);
  check(m_detailsFrame, C::SearchFeatured, "CheckSearchFeatured", "Featured in Store Search Results ($$)", 6, 88,
        270);
  check(m_detailsFrame, C::Private, "CheckPrivate", "Private auction", 6, 106, 140);
  check(m_detailsFrame, C::Icon, "CheckICON", "Gift Icon ($)", 158, 16, 120);
  check(m_detailsFrame, C::GiftWrap, "CheckGiftWrap", "Gift Wrap/Gift Card", 170, 34, 110);
  check(m_detailsFrame, C::GiftExpress, "CheckGiftExpress", "Express Shipping", 170, 52, 110);
  check(m_detailsFrame, C::GiftShip, "CheckGiftShip", "Ship to Gift Recipient", 170, 70, 110);
  link(m_detailsFrame, 3, "View eBay Features Pricing", "featurepricing", 150, 108);
  radio(m_detailsFrame, C::GalleryNo, "OptionGalNo", "Do not include my item in gallery", 6, 124, 270,
        [this] { m_logic.chooseGallery(EbayGallery::No); });
  radio(m_detailsFrame, C::GalleryYes, "OptionGalYes", "Gallery ($)", 6, 142, 140,
        [this] { m_logic.chooseGallery(EbayGallery::Yes); });
  radio(m_detailsFrame, C::GalleryFeature, "OptionGalFeature", "Gallery Featured ($$)", 150, 142, 128,
        [this] { m_logic.chooseGallery(EbayGallery::Feature); });
  const QString galleryTip = tr("To use another image, please select the image in the Image Bar and press Add");
  m_gallery = combo(m_detailsFrame, "Gallery_Combo", 6, 161, 206);
  m_gallery->setToolTip(galleryTip);
  m_gallery->installEventFilter(this);
  // Being in m_controls is what makes showForm apply the enabled state to a widget; one left out
  // keeps whatever state it was given here.
  m_controls[C::GalleryList] = m_gallery;
  m_add = make<QPushButton>(m_detailsFrame, "cmdAdd", tr("Add"), 216, 160, 60, 22);
  m_add->setToolTip(galleryTip);
  m_controls[C::AddPicture] = m_add;
  m_subtitleLabel = make<QLabel>(m_detailsFrame, "SubtitleLabel", tr("Subtitle ($):"), 6, 184, 62, 18);
  m_controls[C::SubtitleLabel] = m_subtitleLabel;
  m_subtitle = make<QLineEdit>(m_detailsFrame, "SubtitleText", QString(), 70, 183, 206, 20);
  m_controls[C::Subtitle] = m_subtitle;

  m_checkoutButton = make<QPushButton>(this, "chkCheckoutMode", QString(), 180, 208, 282, 23);
  // Hidden, and without a caption, until init sets both.
  m_checkoutButton->setVisible(false);
  m_controls[C::CheckoutButton] = m_checkoutButton;

  // Right: payment, item location, auto-relist, eBay Stores.
  m_paymentFrame = make<QGroupBox>(this, "PaymentFrame", tr("Payment Accepted"), 466, 0, 221, 40);
  m_paymentFrame->setVisible(false);
  m_paymentText = make<QLineEdit>(m_paymentFrame, "PaymentText", QString(), 6, 15, 166, 20);
  m_paymentText->setReadOnly(true);
  link(m_paymentFrame, 2, "Manage", "brisktill", 178, 17)->setVisible(false);

  m_itemLocFrame = make<QGroupBox>(this, "ItemLocation_Frame", tr("Item Location"), 466, 42, 221, 82);
  make<QLabel>(m_itemLocFrame, "CityState_Label", tr("City, State:"), 6, 16, 62, 18);
  m_cityState = make<QLineEdit>(m_itemLocFrame, "CityState_Text", QString(), 68, 15, 147, 20);
  make<QLabel>(m_itemLocFrame, "Zip_Label", tr("Regions:"), 6, 38, 62, 18);
  m_zip = combo(m_itemLocFrame, "Zip_Combo", 68, 37, 147);
  make<QLabel>(m_itemLocFrame, "Country_Label", tr("Country:"), 6, 60, 62, 18);
  m_country = combo(m_itemLocFrame, "Country_Combo", 68, 59, 147);
  // The summary of the three; the frame shows it as its tool tip.
  m_itemLocationText = make<QPlainTextEdit>(m_itemLocFrame, "ItemLocationText", QString(), 6, 82, 209, 40);
  m_itemLocationText->setReadOnly(true);
  // The box itself stays hidden. showForm still fills it, and uses the same text for the frame's
  // tool tip.
  m_itemLocationText->setVisible(false);
  link(m_itemLocFrame, 5, "Modify", "itemlocation", 178, 0);

  m_relistFrame = make<QGroupBox>(this, "Frame2", QString(), 466, 126, 221, 44);
  check(m_relistFrame, C::AutoRelist, "CheckAutoRelist", "Enable Auto-Relist", 6, 4, 130);
  link(m_relistFrame, 4, "more info", "autorelist", 150, 5);
  m_relistLabel = make<QLabel>(m_relistFrame, "Label1", tr("Number of times"), 22, 24, 90, 18);
  m_controls[C::AutoRelistLabel] = m_relistLabel;
  m_relistCount = combo(m_relistFrame, "ComboAutoRelist", 114, 22, 56);
  m_controls[C::AutoRelistCount] = m_relistCount;

  m_storeFrame = make<QGroupBox>(this, "EbayStoreFrame", tr("eBay Stores"), 466, 172, 221, 59);
  make<QLabel>(m_storeFrame, "CategoryLabel", tr("Category"), 6, 16, 50, 18);
  m_category = combo(m_storeFrame, "CategoryCombo", 58, 15, 157);
  m_controls[C::StoreCategory] = m_category;
  make<QLabel>(m_storeFrame, "DurationLabel", tr("Duration"), 6, 38, 50, 18);
  m_duration = combo(m_storeFrame, "DurationCombo", 58, 37, 96);
  m_controls[C::StoreDuration] = m_duration;
  link(m_storeFrame, 6, "fees", "ebaystorefees", 160, 39);
  link(m_storeFrame, 7, "update", "ebaystorecategoryupdate", 184, 39);

  // Below the panel's own area.
  m_itemLocationFrame = make<QGroupBox>(this, "ItemLocationFrame", tr("Item Location"), 466, 240, 221, 40);
  m_itemLocationFrame->setVisible(false);
  m_itemLocationLabel = make<QLabel>(m_itemLocationFrame, "ItemLocationLabel", tr("(Not set)"), 6, 16, 150, 18);
  link(m_itemLocationFrame, 1, "Manage", "itemlocation", 170, 17)->setVisible(false);
  m_checkoutFrame = make<QGroupBox>(this, "frameCheckout", tr("Checkout Details"), 0, 240, 460, 40);
  // This frame stays hidden within this class. Its labels still matter, because labelOf hands them
  // to the logic and showForm colours them by their index.
  m_checkoutFrame->setVisible(false);
  const char* checkoutLabels[] = {"ipShippingFeeLabel", "ipShippingXFeeLabel", "insuranceLabel", "salesTaxFee"};
  for (int i = 0; i < 4; ++i)
    m_checkoutLabels[i] = make<QLabel>(m_checkoutFrame, checkoutLabels[i], QString(), 6 + 110 * i, 16, 100, 18);
  m_instructionsLabel =
      make<QLabel>(this, "instructionsLabel", tr("Checkout instructions && return policy:"), 180, 240, 282, 18);
  m_instructionsLabel->setText(QStringLiteral("Checkout instructions & return policy:"));
  m_instructionsLabel->setToolTip(tr("This information will be displayed in your listing and Checkout"));

  // With the frames registered too, the logic can switch off a whole group at once, as Qt disables
  // the children of a disabled widget.
  m_controls[C::ShipmentOptionsFrame] = m_shipOptionsFrame;
  m_controls[C::ShipmentDestinationsFrame] = m_shipDestFrame;
  m_controls[C::DetailsFrame] = m_detailsFrame;
  m_controls[C::Shipment] = m_shipment;

  // The seller's choices in the lists and texts.
  connect(m_shipment, &QComboBox::activated, this, [this](int i) { m_logic.selectShipment(i); });
  // activated and textEdited follow the user's own choice or typing, not setCurrentIndex or
  // setText, so showing a state does not come back as a change. Unlike the check boxes and radio
  // buttons, these handlers only store the value and do not show the form again.
  connect(m_gallery, &QComboBox::activated, this, [this](int i) { m_logic.selectGalleryPicture(i); });
  connect(m_zip, &QComboBox::activated, this, [this](int i) { m_logic.selectRegion(i); });
  connect(m_country, &QComboBox::activated, this, [this](int i) { m_logic.selectCountry(i); });
  connect(m_relistCount, &QComboBox::activated, this, [this](int i) { m_logic.selectRelistCount(i); });
  connect(m_duration, &QComboBox::activated, this, [this](int i) { m_logic.selectDuration(i); });
  connect(m_category, &QComboBox::activated, this, [this](int i) { m_logic.selectCategory(i); });
  connect(m_subtitle, &QLineEdit::textEdited, this, [this](const QString& t) { m_logic.setSubtitle(t); });
  connect(m_cityState, &QLineEdit::textEdited, this, [this](const QString& t) { m_logic.setCityState(t); });
  connect(m_add, &QPushButton::clicked, this, &EBay::onAdd);
  connect(m_checkoutButton, &QPushButton::clicked, this, &EBay::onCheckout);

  // The links: each raises Click, the panel decides.
  connect(m_links[2], &URLLink::Click, this, [] {
    BusyCursor busy;
    KyGlobals::KyApp().DoOpenPrefsPaymentOptions();
  });
  // These three open their page directly. The link pointer is captured by value because the loop
  // variable is gone by the time of a click.
  for (int n : {3, 4, 6}) {
    URLLink* l = m_links[n];
    connect(l, &URLLink::Click, this, [this, l] { openPage(l->DEST()); });
  }
  // The item location page of the preferences, as the payment link opens the payment page.
  connect(m_links[1], &URLLink::Click, this, [] {
    BusyCursor busy;
    KyGlobals::KyApp().DoOpenPrefsItemLocation();
  });
  connect(m_links[5], &URLLink::Click, this, &EBay::onItemLocation);
  connect(m_links[7], &URLLink::Click, this, &EBay::onStoreUpdate);
}

// Uses find because operator[] would add a null entry for an unknown control, and showForm would
// then call through that null pointer.
QWidget* EBay::control(EbayControl c) const {
  const auto it = m_controls.find(c);
  return it == m_controls.end() ? nullptr : it->second;
}

URLLink* EBay::link(int number) const {
  const auto it = m_links.find(number);
  return it == m_links.end() ? nullptr : it->second;
}

// The indexes 0 to 3 must follow the order in which build creates the checkout labels. showForm
// uses the same indexes for the red marks, with 4 standing for the instructions label. Count is no
// label and gives nullptr.
QObject* EBay::labelOf(EbayLabel l) const {
  switch (l) {
    case EbayLabel::ShippingFee: return m_checkoutLabels[0];
    case EbayLabel::ShippingXFee: return m_checkoutLabels[1];
    case EbayLabel::Insurance: return m_checkoutLabels[2];
    case EbayLabel::SalesTax: return m_checkoutLabels[3];
    case EbayLabel::Instructions: return m_instructionsLabel;
    case EbayLabel::ShipmentOptionsFrame: return m_shipOptionsFrame;
    case EbayLabel::ShipmentDestinationsFrame: return m_shipDestFrame;
    case EbayLabel::PaymentFrame: return m_paymentFrame;
    case EbayLabel::ItemLocationFrame: return m_itemLocFrame;
    case EbayLabel::DetailsFrame: return m_detailsFrame;
    case EbayLabel::Count: break;
  }
  return nullptr;
}

// The lists that never change for the life of the panel, from the logic's first init.
void EBay::fillFixedListWidgets() {
  // Filling an empty combo box selects its first entry, and the blockers keep that from being
  // signalled. The entries must stay in the order of the tables, since showForm selects them by
  // the index kept in the form state.
  const QSignalBlocker a(m_shipment), b(m_relistCount), c(m_zip), d(m_country);
  m_shipment->clear();
  m_shipment->addItems(EbayFixedLists::shipmentTexts());
  m_relistCount->clear();
  m_relistCount->addItems(EbayFixedLists::relistCounts());
  m_zip->clear();
  for (int i = 0; i < EbayRegionTable::count(); ++i)
    m_zip->addItem(QString::fromLatin1(EbayRegionTable::at(i).text), EbayRegionTable::at(i).number);
  m_country->clear();
  for (int i = 0; i < EbayCountryTable::count(); ++i) m_country->addItem(QString::fromLatin1(EbayCountryTable::nameAt(i)));
  // From here on showForm may set the indexes of these four lists. Before that they are empty and
  // an index would have no entry to select.
  m_listsShown = true;
}

// Refills the box only if the number of entries, a text or a data value differs; otherwise just
// the selection moves. The comparison stops at the first difference. An index of -1 leaves the box
// with nothing selected.
void EBay::showList(QComboBox* box, const EbayChoiceList& list) {
  const QSignalBlocker quiet(box);
  bool same = box->count() == list.count();
  for (int i = 0; same && i < list.count(); ++i)
    same = box->itemText(i) == list.at(i).text && box->itemData(i).toInt() == list.at(i).data;
  if (!same) {
    box->clear();
    for (const EbayChoiceList::Entry& e : list.entries()) box->addItem(e.text, e.data);
  }
  box->setCurrentIndex(list.selected());
}

// Shows the logic's form state; nothing the widgets emit meanwhile reaches the logic.
void EBay::showForm() {
  // A call that arrives while the form is being shown returns at once, so updates cannot nest. The
  // flag is cleared only at the end, so an early return added below must clear it as well.
  if (m_showing) return;
  m_showing = true;
  const EbayFormState& f = m_logic.form();
  // One pass sets the enabled state of every registered control, and the tick of those that are
  // check boxes. Radio buttons are left to choose below, because their state comes from one shared
  // value and not from a value of their own.
  for (const auto& [c, w] : m_controls) {
    const QSignalBlocker quiet(w);
    if (auto* box = qobject_cast<QCheckBox*>(w)) box->setChecked(f.value(c) != 0);
    w->setEnabled(f.isEnabled(c));
  }
  // The lookup and the static cast rely on build having registered a radio button under each of
  // the seven keys used below. If no comparison matches, the whole group ends up unchecked.
  auto choose = [this](C c, bool on) {
    auto* b = static_cast<QRadioButton*>(m_controls[c]);
    const QSignalBlocker quiet(b);
    b->setChecked(on);
  };
  choose(C::ShipSiteOnly, f.destination == EbayDestination::SiteOnly);
  choose(C::ShipWorldwide, f.destination == EbayDestination::Worldwide);
  choose(C::ShipRegions, f.destination == EbayDestination::SitePlusRegions);
  choose(C::ShipWillNot, f.destination == EbayDestination::WillNotShip);
  choose(C::GalleryNo, f.gallery == EbayGallery::No);
  choose(C::GalleryYes, f.gallery == EbayGallery::Yes);
  choose(C::GalleryFeature, f.gallery == EbayGallery::Feature);

  if (m_listsShown) {
    const QSignalBlocker a(m_shipment), b(m_relistCount), c(m_zip), d(m_country);
    m_shipment->setCurrentIndex(f.shipment);
    m_relistCount->setCurrentIndex(f.relistCount);
    m_zip->setCurrentIndex(f.region);
    m_country->setCurrentIndex(f.country);
  }
  showList(m_gallery, f.galleryPictures);
  showList(m_duration, f.durations);
  showList(m_category, f.categories);

  {
    const QSignalBlocker a(m_subtitle), b(m_cityState);
    // The limit is set before the text, so that a longer subtitle is not cut at the previous
    // limit. A limit of zero or less leaves the box's current one in force.
    if (f.subtitleLimit > 0) m_subtitle->setMaxLength(f.subtitleLimit);
    // setText moves the cursor to the end and drops the selection, so it is called only when the
    // text really differs.
    if (m_subtitle->text() != f.subtitle) m_subtitle->setText(f.subtitle);
    if (m_cityState->text() != f.cityState) m_cityState->setText(f.cityState);
  }
  m_paymentText->setText(f.paymentText);
  // Puts the start of a long text in view instead of its end.
  m_paymentText->setCursorPosition(0);
  m_itemLocationText->setPlainText(f.itemLocationText);
  m_itemLocFrame->setToolTip(QString(f.itemLocationText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  m_links[3]->setVisible(f.pricingLinkVisible);
  for (int i = 0; i < 4; ++i) setRed(m_checkoutLabels[i], f.checkoutRed[static_cast<size_t>(i)]);
  setRed(m_instructionsLabel, f.checkoutRed[4]);
  m_showing = false;
}

// ----- the site contract

void EBay::init(std::shared_ptr<Dictionary> siteData, ObjectRef batchItem, const QString& categoryType) {
  // Must come first: it removes the listener from the previous item and also clears m_batchItem,
  // which is set again just below.
  unbindItem();
  // Three cases reach the logic: no object leaves the facts unset, a CUsrBatchItem gives the facts
  // read from it, and an object of another type gives default facts.
  std::optional<EbayItemFacts> facts;
  if (batchItem) {
    m_batchItem = std::dynamic_pointer_cast<CUsrBatchItem>(batchItem);
    facts = m_batchItem ? EbayItemFacts::fromBatchItem(*m_batchItem) : EbayItemFacts();
  }
  // The logic gets its dictionary before the listener is attached, so an item event cannot reach
  // it while it still holds the previous data.
  m_logic.init(std::move(siteData), facts, categoryType);
  bindItem(batchItem);
  bindCore();
  // Done on the first init only, and before the showForm at the end, which needs the entries to
  // select from.
  if (!m_listsShown) fillFixedListWidgets();
  // The full layout: payment, item location and the checkout button.
  m_paymentFrame->setVisible(true);
  m_itemLocationFrame->setVisible(true);
  m_links[1]->setVisible(true);
  m_links[2]->setVisible(true);
  // In a button's text a doubled ampersand shows as one; a tool tip has no such rule, so it is
  // written singly there.
  m_checkoutButton->setText(QStringLiteral("Payment Instructions && Details"));
  m_checkoutButton->setToolTip(QStringLiteral("Payment Instructions & Details"));
  m_checkoutButton->setVisible(true);
  showForm();
}

void EBay::FillForm() {
  m_logic.FillForm();
  showForm();
}

// The logic decides isValid and writes it through the reference. Showing the form afterwards
// brings any change the read made to the form state onto the panel.
void EBay::ReadForm(bool& isValid, ISiteNotifier* notifier) {
  m_logic.ReadForm(isValid, notifier);
  showForm();
}

void EBay::EnableControls(qint16 nParam) {
  m_logic.EnableControls(nParam);
  showForm();
}

QString EBay::ActiveControlText() const {
  QWidget* focus = QApplication::focusWidget();
  // Focus may be in another part of the window; only a widget inside this panel counts, and
  // anything else gives an empty text.
  if (!focus || !isAncestorOf(focus)) return QString();
  if (auto* edit = qobject_cast<QLineEdit*>(focus)) return edit->selectedText();
  if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) return text->textCursor().selectedText();
  // For a list the whole current entry is returned, whereas the text boxes give only their
  // selected part.
  if (auto* list = qobject_cast<QComboBox*>(focus)) return list->currentText();
  return QString();
}

// Inserts the value at the cursor of the focused line edit, replacing any selection. Other widgets
// and read-only boxes, such as the payment text, are left alone.
void EBay::setActiveControlText(const QString& value) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !isAncestorOf(focus)) return;
  auto* edit = qobject_cast<QLineEdit*>(focus);
  if (!edit || edit->isReadOnly()) return;
  // Counts the length after the selection is replaced. With 32760 characters of which 10 are
  // selected, a value of 18 gives 32768 and is accepted, while 19 is refused as a whole.
  if (edit->text().size() - edit->selectedText().size() + value.size() > kMaxText) return;
  const int limit = edit->maxLength();
  // The limit is lifted so that insert does not shorten the value itself. Setting the old limit
  // back then cuts the complete text at its end. With a limit of 50, 45 characters and 10
  // inserted, the 55 are cut to 50.
  edit->setMaxLength(kMaxText);
  edit->insert(value);
  edit->setMaxLength(limit);
  // The logic is given the text only after the old limit is back, so it stores what the box really
  // holds.
  if (edit == m_subtitle) m_logic.setSubtitle(edit->text());
  if (edit == m_cityState) m_logic.setCityState(edit->text());
}

// ----- the checkout readers

void EBay::BatchReadEBayCheckout(bool& isValid, ISiteNotifier* notifier) {
  m_logic.BatchReadEBayCheckout(isValid, notifier);
  showForm();
}

void EBay::ProfileReadEBayCheckout(bool& isValid, ISiteNotifier* notifier) {
  m_logic.ProfileReadEBayCheckout(isValid, notifier);
  showForm();
}

// Here the values come from the dialog's state and the panel is not shown again. When the dialog
// was opened from onCheckout, that method shows the form once the dialog reports success.
void EBay::BatchReadEBayCheckoutExternal(bool& isValid, ISiteNotifier* notifier, EbayCheckoutDialogState& dialog) {
  m_logic.BatchReadEBayCheckoutExternal(isValid, notifier, dialog);
}

void EBay::ProfileReadEBayCheckoutExternal(bool& isValid, ISiteNotifier* notifier,
                                           EbayCheckoutDialogState& dialog) {
  m_logic.ProfileReadEBayCheckoutExternal(isValid, notifier, dialog);
}

void EBay::ClearColorEBayCheckoutControl() {
  m_logic.ClearColorEBayCheckoutControl();
  showForm();
}

// ----- the seller's actions

void EBay::onCheckClicked(EbayControl c, bool checked) {
  m_logic.setCheck(c, checked ? 1 : 0);
  // Qt has already changed the tick at this point. If the logic did not keep the option, for
  // example after the seller declined a paid one, this puts the box back.
  showForm();
}

// Runs when the logic needs a confirmation, through the callback set in the constructor. The
// answer is taken from DoCheck after the modal dialog closes, not from the return value of exec.
bool EBay::askPaidOption() {
  frmConfirm question;
  question.exec();
  return question.DoCheck();
}

// Only observes: the event always goes on to the base class, so the list still handles its own
// loss of focus. The filter is installed in build on the two lists tested here.
bool EBay::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == m_shipment) m_logic.shipmentLostFocus();
    else if (watched == m_gallery) m_logic.galleryLostFocus();
  }
  return QWidget::eventFilter(watched, event);
}

// Collects the names of the selected images, skipping objects that are not CUsrImg; without a
// selection the list stays empty. The logic decides whether they can be added. If it refuses, the
// warning is shown and the form is not redrawn.
void EBay::onAdd() {
  CKyApp& app = KyGlobals::KyApp();
  QStringList names;
  if (const std::shared_ptr<CUtlArray> selected = app.SelectedImages())
    for (const Variant& v : selected->items())
      if (const auto picture = v.objectAs<CUsrImg>()) names << picture->Name();
  if (!m_logic.addGalleryPictures(names, app.GlintTabSelected())) {
    AppQuestions::ask(QStringLiteral("Warning"),
                      QStringLiteral("Gallery only supports Standard Images.\nPlease select a Standard Image from "
                                     "the Image Bar and press the \"Add\" button."),
                      IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
    return;
  }
  showForm();
}

void EBay::onCheckout() {
  // The dialog works directly on the logic, so after success only the display has to follow; a
  // false result leaves the panel as it is.
  if (!m_dialogs->editCheckout(m_logic, this)) return;
  showForm();
}

// The dialog edits local copies, and the logic receives all three values together only after it is
// accepted. Cancelling therefore leaves the form state untouched.
void EBay::onItemLocation() {
  const EbayFormState& f = m_logic.form();
  QString city = m_cityState->text();
  int region = f.region;
  int country = f.country;
  if (!m_dialogs->editItemLocation(city, region, country)) return;
  m_logic.setItemLocation(city, region, country);
  showForm();
}

void EBay::onStoreUpdate() {
  frmWarnUpd notice;
  // The page opens only if PopUp returns true.
  if (notice.PopUp(frmWarnUpd::storeCategoryMessage())) openPage(m_links[7]->DEST());
}

void EBay::openPage(const QString& dest) {
  BusyCursor busy;
  KyGlobals::browsego(dest);
}

// ----- the bound objects' events

void EBay::bindItem(const ObjectRef&) {
  // Works on m_batchItem, which init has set by now, and not on the argument. It stays null for a
  // missing object or one of another type, and then there is nothing to listen to.
  if (!m_batchItem) return;
  m_itemListener = m_batchItem->addFieldModifiedListener([this](IDatField* field) { onItemFieldModified(field); });
}

// The listener has to be removed while the item is still held, so the reset comes last. A second
// call finds nothing left to remove; 0 stands for no listener.
void EBay::unbindItem() {
  if (m_batchItem && m_itemListener) m_batchItem->removeFieldModifiedListener(m_itemListener);
  m_itemListener = 0;
  m_batchItem.reset();
}

void EBay::bindCore() {
  // init can run more than once on the same panel. Without this flag each run would add another
  // pair of connections, and one change would refresh the payment text several times.
  if (m_coreBound) return;
  m_coreBound = true;
  CKyApp& app = KyGlobals::KyApp();
  const auto refresh = [this] {
    m_logic.RefreshPaymentText();
    showForm();
  };
  // Naming this panel as the context makes Qt drop the connection when the panel is destroyed, so
  // there is no counterpart to unbindItem.
  if (const auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs))
    connect(prefs.get(), &CUsrPrefs::FieldModified, this, refresh);
  if (const auto partners = app.memberAs<CUsrPartnerList>(AppMember::UsrPartnerList))
    connect(partners.get(), &CUsrPartnerList::ChildModified, this, refresh);
}

void EBay::onItemFieldModified(IDatField* field) {
  if (!field || !m_batchItem) return;
  const CKyAppConst& k = KyGlobals::KyAppConst();
  const QString key = field->key();
  // The facts are read afresh from the whole item, because the logic's checks combine several
  // fields and not just the one that changed.
  const EbayItemFacts facts = EbayItemFacts::fromBatchItem(*m_batchItem);
  // The payment check reads the listing type, autopay, the winning bidder
  // notification and the checkout button: it follows each of them.
  if (key == k.USR_BATCH_IMAGES()) m_logic.picturesChanged(facts.pictures);
  else if (key == k.USR_BATCH_FIXED_PRICE() || key == k.USR_BATCH_AUTOPAY_ACCEPTED() ||
           key == k.USR_BATCH_WINNING_BIDDER_NOTIFICATION() || key == k.USR_BATCH_USE_KY_CHECKOUT())
    m_logic.listingChanged(facts);
  else return;
  // Reached only for the fields handled above; a change to any other field returns earlier and
  // does not redraw the form.
  showForm();
}

}  // namespace ky::ebay
