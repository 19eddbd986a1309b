/*
 * Runs the editor window for one batch listing, or for several at once through a blank scratch
 * listing. open registers the window; Init then starts an edit copy through m_editor, fills the
 * controls from it and, when a new listing already passes its checks, tries to add it unseen. What
 * the seller enters goes from the controls into m_copy, problems gather in m_notifier under a
 * section number, and OK commits the copy or hands it to MultiItemApplier. m_filling keeps
 * handlers that run during a fill from reading a half-filled form back, and m_unloaded marks a
 * window that has released its copy and item.
 */
#include "windows/frmBatchListing.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "app/AppMembers.h"
#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "controls/CtlSite.h"
#include "controls/CtlTableNEW.h"
#include "controls/SpellButton.h"
#include "controls/URLLink.h"
#include "controls/ctlShipping.h"
#include "controls/frmCounterChooser.h"
#include "controls/frmEnlargedPreview.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/host/Utilities.h"
#include "foundation/records/CDatEditor.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrPartnerList.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"
#include "listings/IInvItemSource.h"
#include "shell/CtlImgSel.h"
#include "shell/FormRegistry.h"
#include "shell/IHtmlView.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "ui/CTooltip.h"
#include "ui/HelpTooltips.h"
#include "windows/CFormNotifier.h"
#include "windows/ListingFormFields.h"
#include "windows/MultiItemApplier.h"
#include "windows/frmBatchManager.h"
#include "windows/frmItemCreationMessage.h"
#include "windows/frmNotifier.h"
#include "windows/frmSiteSelect.h"
#include "windows/frmSiteSelect2.h"
#include "windows/frmUReg.h"

namespace ky {

namespace {

// The listing type is kept as text in the FixedPrice field: "false" is an auction, "true" a fixed
// price and "store" a store listing. An empty type in the request becomes "false".
const QString kFalse = QStringLiteral("false");
const QString kTrue = QStringLiteral("true");
const QString kStore = QStringLiteral("store");
const QString kNow = QStringLiteral("now");
// Today counts as the first day, so the last entry of the day list is today plus 20.
constexpr int kDays = 21;
// Entries are five minutes apart and cover one whole day: 288 * 5 = 1440 minutes.
constexpr int kTimes = 288;

// This lookup and the two after it give null when the application's member is absent or of another
// type, so callers test the result before they use it.
std::shared_ptr<CGblSiteList> catalogue() {
  return std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList());
}
std::shared_ptr<CUsrPrefs> prefs() { return std::dynamic_pointer_cast<CUsrPrefs>(KyGlobals::KyApp().UsrPrefs()); }
std::shared_ptr<CUsrProfileList> profiles() {
  return std::dynamic_pointer_cast<CUsrProfileList>(KyGlobals::KyApp().UsrProfileList());
}

void message(const QString& text, const QString& title, ShellMessages::Icon icon) {
  ShellMessages::ask(title, text, ShellMessages::Buttons::Ok, icon, ShellMessages::Answer::Ok);
}

// The text is compared in lower case, so "True" counts as set; an empty text or another word
// counts as not set.
bool isTrue(IDatField* field) { return Utilities::FieldText(field, false).toLower() == kTrue; }


}  // namespace

// ===== launch lists

QStringList frmBatchListing::dayEntries(DateValue serverNow) {
  // The texts are built in the C locale, so they do not change with the seller's language and
  // ReadLaunchTime can parse them back. A Tuesday, the fifth of March, becomes "Tue, Mar 5".
  QDate today;
  QStringList out;
  // A server time that holds no usable date gives an empty list, which leaves DayCombo without
  // entries.
  if (!splitDate(serverNow, &today, nullptr)) return out;
  const QLocale c = QLocale::c();
  for (int i = 0; i < kDays; ++i) {
    const QDate d = today.addDays(i);
    out << c.toString(d, QStringLiteral("ddd")) + QStringLiteral(", ") + c.toString(d, QStringLiteral("MMM")) +
               QLatin1Char(' ') + QString::number(d.day());
  }
  return out;
}

// Turns a five-minute index into a twelve-hour text. Index 0 is hour 0 and reads "12:00 am"; index
// 150 is 750 minutes, hour 12, and reads "12:30 pm"; index 287 is 1435 minutes and reads "11:55
// pm".
QString frmBatchListing::timeEntry(int index) {
  const int minutes = index * 5;
  const int hour = minutes / 60;
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  return QString::number(hour12) + QLatin1Char(':') + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')) +
         (hour < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

// The reverse of timeEntry: 14:35:00 is 875 minutes and gives index 175. A moment between two
// steps, such as 14:37 or one with seconds, gives -1, and the hour box then shows no choice.
int frmBatchListing::timeIndexOf(DateValue moment) {
  QTime t;
  if (!splitDate(moment, nullptr, &t)) return -1;
  const int minutes = t.hour() * 60 + t.minute();
  if (minutes % 5 != 0 || t.second() != 0) return -1;
  return minutes / 5;
}

// Sets the launch options and fills the day and hour lists. A new listing starts from the
// application's default launch, which FinishClicked updates, and an existing one from its own
// launch field.
void frmBatchListing::FillLaunchLists() {
  const QString launch = m_newItem ? KyGlobals::KyApp().DefaultLaunch() : Utilities::FieldText(m_copy->launch(), false);
  // The server's present time is the fallback when the launch is empty or cannot be parsed. Today
  // is then selected in the day list, while an hour is selected just when that moment falls on a
  // five-minute step.
  DateValue moment = KyGlobals::NowAtServer();
  const bool now = launch == kNow;
  LaunchNow->setChecked(false);
  LaunchFuture->setChecked(false);
  if (now) {
    LaunchNow->setChecked(true);
  } else if (!launch.isEmpty()) {
    LaunchFuture->setChecked(true);
    bool ok = false;
    const DateValue d = KyGlobals::ServerToVbDate(launch, &ok);
    if (ok) moment = d;
  } else {
    // Neither option: an empty launch.
    LaunchNow->setAutoExclusive(false);
    // Qt ignores setChecked(false) on the checked button of an auto-exclusive group, so
    // exclusivity is off for this call and restored after it.
    LaunchNow->setChecked(false);
    LaunchNow->setAutoExclusive(true);
  }
  QDate selectedDay;
  splitDate(moment, &selectedDay, nullptr);
  QDate today;
  splitDate(KyGlobals::NowAtServer(), &today, nullptr);
  DayCombo->clear();
  const QStringList days = dayEntries(KyGlobals::NowAtServer());
  // When no day matches, or the launch is "now", this stays -1 and the box has no choice;
  // ReadLaunchTime reports that as a launch time not set.
  int dayIndex = -1;
  for (int i = 0; i < days.size(); ++i) {
    const QDate d = today.addDays(i);
    // The year is stored as the entry's data because the text leaves it out. ReadLaunchTime needs
    // it, for the 21 days can run from December into January.
    DayCombo->addItem(days.at(i), d.year());
    if (!now && d.dayOfYear() == selectedDay.dayOfYear()) dayIndex = i;
  }
  DayCombo->setCurrentIndex(dayIndex);
  HourCombo->clear();
  for (int i = 0; i < kTimes; ++i) HourCombo->addItem(timeEntry(i), i);
  HourCombo->setCurrentIndex(now ? -1 : timeIndexOf(moment));
  // These two lines come after the lists are filled, so they have the last word: a new listing
  // ends on the next upload whatever the default launch was, unless the request asked for a future
  // launch. The day and hour boxes are then enabled to match.
  if (m_newItem) LaunchNow->setChecked(true);
  if (m_launchInFuture) LaunchFuture->setChecked(true);
  DayCombo->setEnabled(LaunchFuture->isChecked());
  HourCombo->setEnabled(LaunchFuture->isChecked());
}

// Writes the launch field just when a day and an hour are chosen and the day parses. On failure it
// leaves the field as it was and puts the reason into msg for the caller to report.
bool frmBatchListing::ReadLaunchTime(QString& msg) {
  if (DayCombo->currentIndex() < 0 || HourCombo->currentIndex() < 0) {
    msg = QStringLiteral("Launch time not set");
    return false;
  }
  const QString text = DayCombo->currentText();
  // Drops the weekday and adds the stored year: "Tue, Mar 5" with the data 2030 becomes "Mar 5
  // 2030". The C locale must match the one used in dayEntries, or the month name would not parse.
  const QString dayText = text.mid(text.indexOf(QStringLiteral(", ")) + 2) + QLatin1Char(' ') +
                          QString::number(DayCombo->currentData().toInt());
  const QDate day = QLocale::c().toDate(dayText, QStringLiteral("MMM d yyyy"));
  if (!day.isValid()) {
    msg = QStringLiteral("Launch time not set");
    return false;
  }
  // The entry's data is its index, so 175 gives 875 minutes and the time 14:35.
  const int minutes = HourCombo->currentData().toInt() * 5;
  const DateValue moment = makeDate(day, QTime(minutes / 60, minutes % 60));
  setRaw(m_copy->launch(), KyGlobals::VbToServerDate(moment));
  return true;
}

// ===== the window

frmBatchListing::frmBatchListing(frmMainMDI* main, QWidget* parent) : QWidget(parent), m_main(main) {
  setObjectName(QStringLiteral("frmBatchItemEdit"));
  // Closing does not make Qt delete the window; Unload releases the copy, the item and the
  // registration.
  setAttribute(Qt::WA_DeleteOnClose, false);
  buildControls();
  m_tooltip = std::make_unique<CTooltip>();
  // Needs the finished controls, so it follows buildControls.
  KyAppSetHelpTooltips(this, *m_tooltip);
  KyGlobals::KyincNoInstances(QStringLiteral("frmBatchItemEdit"));
}

// Takes back the count made in the constructor; both calls must use the same name to stay in
// balance.
frmBatchListing::~frmBatchListing() {
  KyGlobals::KydecNoInstances(QStringLiteral("frmBatchItemEdit"));
  KyGlobals::KyAppLog(QStringLiteral("frmBatchItemEdit TERMINATED"));
}

// Runs once from the constructor, when no listing is known yet, so it creates and connects
// controls without reading a field. Handlers connected here use m_copy, which Init sets before it
// shows the window.
void frmBatchListing::buildControls() {
  auto* outer = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("TabStrip1"));
  outer->addWidget(m_tabs, 1);

  // --- page 1: basic information
  auto* basic = new QWidget;
  auto* g = new QGridLayout(basic);
  const CKyAppConst& k = KyGlobals::KyAppConst();
  int r = 0;
  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Title:"), k.USR_BATCH_TITLE()), r, 0);
  Title = ListingFormFields::Box(basic, "Title");
  g->addWidget(Title, r++, 1, 1, 5);
  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Description: (HTML ok)"), k.USR_BATCH_DESC()), r, 0, Qt::AlignTop);
  Desc = new QPlainTextEdit(basic);
  Desc->setObjectName(QStringLiteral("Desc"));
  Desc->setMaximumHeight(90);
  Desc->installEventFilter(this);
  g->addWidget(Desc, r, 1, 1, 4);
  auto* descTools = new QVBoxLayout;
  cmdHTMLEdit = new QPushButton(QStringLiteral("HTML Editor"), basic);
  cmdHTMLEdit->setObjectName(QStringLiteral("cmdHTMLEdit"));
  cmdSpell = new SpellButton(basic);
  cmdSpell->setWindow(Desc);
  descTools->addWidget(cmdHTMLEdit);
  descTools->addWidget(cmdSpell);
  descTools->addStretch(1);
  g->addLayout(descTools, r++, 5);
  connect(cmdHTMLEdit, &QPushButton::clicked, this, [this] { EditDescriptionHtml(); });
  // The spell button turns red when the description changes, except while the button itself
  // reports that it is spelling. FillForm clears the colour after it has loaded the text.
  connect(Desc, &QPlainTextEdit::textChanged, this, [this] {
    if (!cmdSpell->Spelling()) cmdSpell->setRed(true);
  });
  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("SKU:"), k.USR_BATCH_SKU()), r, 0);
  SKU = ListingFormFields::Box(basic, "SKU");
  g->addWidget(SKU, r, 1);
  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("UPC:"), k.USR_BATCH_ISBN()), r, 2);
  ISBN = ListingFormFields::Box(basic, "ISBN");
  g->addWidget(ISBN, r++, 3);
  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Starting:"), k.USR_BATCH_START_BID()), r, 0);
  StartBid = ListingFormFields::Box(basic, "StartBid");
  g->addWidget(StartBid, r, 1);
  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Reserve:"), k.USR_BATCH_RESERVE()), r, 2);
  Reserve = ListingFormFields::Box(basic, "Reserve");
  g->addWidget(Reserve, r++, 3);
  BuyNowPriceLabel = ListingFormFields::Caption(basic, QStringLiteral("Buy it Now:"), k.USR_BATCH_BUYNOWPRICE());
  g->addWidget(BuyNowPriceLabel, r, 0);
  editBuyNowPrice = ListingFormFields::Box(basic, "editBuyNowPrice");
  g->addWidget(editBuyNowPrice, r, 1);
  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Qty:"), k.USR_BATCH_QTY()), r, 2);
  Qty = ListingFormFields::Box(basic, "Qty");
  g->addWidget(Qty, r++, 3);

  listingTypeFrame = new QGroupBox(QStringLiteral("Listing Type:"), basic);
  listingTypeFrame->setObjectName(QStringLiteral("FixedPriceLabel"));
  auto* lt = new QHBoxLayout(listingTypeFrame);
  rbAuction = new QRadioButton(QStringLiteral("Auction"), listingTypeFrame);
  rbAuction->setObjectName(QStringLiteral("rbAuction"));
  rbFixed = new QRadioButton(QStringLiteral("Fixed Price"), listingTypeFrame);
  rbFixed->setObjectName(QStringLiteral("rbFixed"));
  rbStore = new QRadioButton(QStringLiteral("eBay Stores"), listingTypeFrame);
  rbStore->setObjectName(QStringLiteral("rbStore"));
  lt->addWidget(rbAuction);
  lt->addWidget(rbFixed);
  lt->addWidget(rbStore);
  iconHelp4 = new QLabel(listingTypeFrame);
  iconHelp4->setObjectName(QStringLiteral("iconHelp4"));
  iconHelp4->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
  iconHelp4->setFixedSize(16, 16);
  lt->addWidget(iconHelp4);
  g->addWidget(listingTypeFrame, r, 0, 1, 2);
  // clicked comes from the user and not from setChecked, so FillForm and PerformChangeSite call
  // ListingTypeChanged themselves after they set the buttons.
  for (QRadioButton* b : {rbAuction, rbFixed, rbStore})
    connect(b, &QRadioButton::clicked, this, [this] { ListingTypeChanged(); });

  auto* schedule = new QGroupBox(QStringLiteral("Schedule Launch"), basic);
  schedule->setObjectName(QStringLiteral("LaunchLabel"));
  auto* sl = new QHBoxLayout(schedule);
  LaunchNow = new QRadioButton(QStringLiteral("Next Upload"), schedule);
  LaunchNow->setObjectName(QStringLiteral("LaunchNow"));
  LaunchFuture = new QRadioButton(schedule);
  LaunchFuture->setObjectName(QStringLiteral("LaunchFuture"));
  DayCombo = new QComboBox(schedule);
  DayCombo->setObjectName(QStringLiteral("DayCombo"));
  HourCombo = new QComboBox(schedule);
  HourCombo->setObjectName(QStringLiteral("HourCombo"));
  sl->addWidget(LaunchNow);
  sl->addWidget(LaunchFuture);
  sl->addWidget(DayCombo);
  sl->addWidget(HourCombo);
  sl->addWidget(new QLabel(QStringLiteral("PT"), schedule));
  g->addWidget(schedule, r++, 2, 1, 4);
  // As clicked does not fire when the code checks a button, FillLaunchLists sets the enabled state
  // of the two boxes on its own.
  connect(LaunchNow, &QRadioButton::clicked, this, [this] {
    DayCombo->setEnabled(false);
    HourCombo->setEnabled(false);
  });
  connect(LaunchFuture, &QRadioButton::clicked, this, [this] {
    DayCombo->setEnabled(true);
    HourCombo->setEnabled(true);
  });

  auto* wb = new QGroupBox(QStringLiteral("Winning Bidder Notification"), basic);
  wb->setObjectName(k.USR_BATCH_WINNING_BIDDER_NOTIFICATION() + QStringLiteral("Label"));
  auto* wl = new QVBoxLayout(wb);
  chkWinningBidderNotification =
      new QCheckBox(QStringLiteral("Send winning bidder notification upon auction close"), wb);
  chkWinningBidderNotification->setObjectName(QStringLiteral("chkWinningBidderNotification"));
  chkUseKyCheckout = new QCheckBox(QStringLiteral("Include the Tarsel Checkout button"), wb);
  chkUseKyCheckout->setObjectName(QStringLiteral("chkUseKyCheckout"));
  autopayAccepted = new QCheckBox(QStringLiteral("PayPal Immediate Payment required"), wb);
  autopayAccepted->setObjectName(k.USR_BATCH_AUTOPAY_ACCEPTED() + QStringLiteral("Label"));
  wl->addWidget(chkWinningBidderNotification);
  wl->addWidget(chkUseKyCheckout);
  wl->addWidget(autopayAccepted);
  g->addWidget(wb, r++, 0, 1, 6);
  // The flag goes into the copy at the click. readShippingFlagsAndSite compares the box with the
  // copy again later and writes just a difference.
  connect(chkWinningBidderNotification, &QCheckBox::clicked, this,
          [this](bool on) { setRaw(m_copy->WinningBidderNotification(), Variant(on)); });
  connect(chkUseKyCheckout, &QCheckBox::clicked, this,
          [this](bool on) { setRaw(m_copy->UseKyCheckout(), Variant(on)); });
  // Immediate payment is never applied to several listings at once.
  connect(autopayAccepted, &QCheckBox::clicked, this, [this](bool on) {
    if (!m_multi) setRaw(m_copy->AutopayAccepted(), Variant(on));
  });

  ctlShipping1 = new ctlShipping(basic);
  ctlShipping1->setObjectName(QStringLiteral("ctlShipping1"));
  ctlShipping1->ModeBatchEditor();
  g->addWidget(ctlShipping1, r++, 0, 1, 6);
  lnkShippingHelp = new URLLink(basic);
  lnkShippingHelp->setObjectName(QStringLiteral("lnkShippingHelp"));
  lnkShippingHelp->setText(QStringLiteral("Learn more"));
  lnkShippingHelp->setDEST(QStringLiteral("psm_howto"));
  g->addWidget(lnkShippingHelp, r++, 0, 1, 2);

  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Weight:"), k.USR_BATCH_WEIGHT()), r, 0);
  auto* weights = new QHBoxLayout;
  editWeight = ListingFormFields::Box(basic, "editWeight");
  editWeight_lbs = ListingFormFields::Box(basic, "editWeight_lbs");
  editWeight_oz = ListingFormFields::Box(basic, "editWeight_oz");
  editWeight_lbs->setMaxLength(3);
  editWeight_oz->setMaxLength(3);
  weights->addWidget(editWeight);
  weights->addWidget(new QLabel(QStringLiteral("lbs ="), basic));
  weights->addWidget(editWeight_lbs);
  weights->addWidget(new QLabel(QStringLiteral("lbs"), basic));
  weights->addWidget(editWeight_oz);
  weights->addWidget(new QLabel(QStringLiteral("oz"), basic));
  g->addLayout(weights, r++, 1, 1, 3);
  for (QLineEdit* e : {editWeight, editWeight_lbs, editWeight_oz}) {
    // textEdited fires for typing and not for setText, so filling the boxes does not mark the
    // weight as changed. The event filter does the conversion when the box loses the focus.
    connect(e, &QLineEdit::textEdited, this, [this] { m_weightChanged = true; });
    e->installEventFilter(this);
  }
  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Dimensions(in):"), k.USR_BATCH_LENGTH()), r, 0);
  auto* dims = new QHBoxLayout;
  editLength = ListingFormFields::Box(basic, "editLength");
  editWidth = ListingFormFields::Box(basic, "editWidth");
  editHeight = ListingFormFields::Box(basic, "editHeight");
  dims->addWidget(editLength);
  dims->addWidget(new QLabel(QStringLiteral("x"), basic));
  dims->addWidget(editWidth);
  dims->addWidget(new QLabel(QStringLiteral("x"), basic));
  dims->addWidget(editHeight);
  g->addLayout(dims, r++, 1, 1, 3);

  g->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Pictures:"), k.USR_BATCH_IMAGES()), r, 0, Qt::AlignTop);
  CtlImgSel1 = new CtlImgSel(basic);
  CtlImgSel1->setObjectName(QStringLiteral("CtlImgSel1"));
  CtlImgSel1->setMinimumHeight(120);
  g->addWidget(CtlImgSel1, r, 1, 1, 4);
  shpImageValid = new QFrame(basic);
  shpImageValid->setObjectName(QStringLiteral("shpImageValid"));
  shpImageValid->setFixedSize(10, 10);
  shpImageValid->setStyleSheet(QStringLiteral("background: yellow"));
  shpImageValid->hide();
  g->addWidget(shpImageValid, r++, 5, Qt::AlignTop);
  // Other methods rely on the tab order: 0 is this page, 1 the site page, which setSiteSettings
  // renames and section 1 of the notifier stands for, and 2 the preview, which tabClicked
  // refreshes. Moving a page means changing those numbers too.
  m_tabs->addTab(basic, QStringLiteral("Basic Information"));

  // --- page 2: the site host
  auto* sitePage = new QWidget;
  auto* sp = new QVBoxLayout(sitePage);
  CtlSite1 = new CtlSite(sitePage);
  CtlSite1->setObjectName(QStringLiteral("CtlSite1"));
  CtlSite1->resize(760, 560);
  sp->addWidget(CtlSite1, 1);
  m_tabs->addTab(sitePage, QStringLiteral("Site Information"));

  // --- page 3: the preview
  auto* previewPage = new QWidget;
  auto* pp = new QVBoxLayout(previewPage);
  m_preview = IHtmlView::create(previewPage);
  pp->addWidget(m_preview->widget(), 1);
  auto* previewFoot = new QHBoxLayout;
  cmdEnlargedPreview = new QPushButton(QStringLiteral("Enlarged Preview"), previewPage);
  cmdEnlargedPreview->setObjectName(QStringLiteral("cmdEnlargedPreview"));
  previewFoot->addWidget(cmdEnlargedPreview);
  previewFoot->addStretch(1);
  previewFoot->addWidget(new QLabel(QStringLiteral("To create or edit your custom templates, please go to"), previewPage));
  lnkTemplatePrefs = new URLLink(previewPage);
  lnkTemplatePrefs->setObjectName(QStringLiteral("lnkTemplatePrefs"));
  lnkTemplatePrefs->setText(QStringLiteral("Template Preferences"));
  lnkTemplatePrefs->setDEST(QStringLiteral("custom_templates"));
  previewFoot->addWidget(lnkTemplatePrefs);
  pp->addLayout(previewFoot);
  connect(cmdEnlargedPreview, &QPushButton::clicked, this, [this] { ShowEnlargedPreview(); });
  m_tabs->addTab(previewPage, QStringLiteral("Preview"));
  // Connected after the pages are added, because adding the first page already emits
  // currentChanged. tabClicked would then reach for the help icons, which are built further down.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) { tabClicked(i); });

  // --- below the pages
  auto* foot = new QHBoxLayout;
  auto* helpPlace = new QWidget(this);
  helpPlace->setFixedSize(24, 24);
  buildHelpIcons(helpPlace);
  foot->addWidget(helpPlace);
  ProfileLabel = new QLabel(QStringLiteral("Profile"), this);
  ProfileLabel->setObjectName(QStringLiteral("ProfileLabel"));
  foot->addWidget(ProfileLabel);
  ProfileCombo = new QComboBox(this);
  ProfileCombo->setObjectName(QStringLiteral("ProfileCombo"));
  foot->addWidget(ProfileCombo);
  cmdApply = new QPushButton(QStringLiteral("Apply"), this);
  cmdApply->setObjectName(QStringLiteral("cmdApply"));
  foot->addWidget(cmdApply);
  connect(cmdApply, &QPushButton::clicked, this, [this] { applyProfile(); });
  cmdProfile = new QPushButton(QStringLiteral("New Profile"), this);
  cmdProfile->setObjectName(QStringLiteral("cmdProfile"));
  foot->addWidget(cmdProfile);
  // Profiles are made in the profile manager; the profile list follows its changes.
  connect(cmdProfile, &QPushButton::clicked, this, [this] {
    if (m_main) m_main->ShowProfileManager();
  });
  foot->addStretch(1);
  Finish_Button = new QPushButton(QStringLiteral("OK"), this);
  Finish_Button->setObjectName(QStringLiteral("Finish_Button"));
  Cancel_Button = new QPushButton(QStringLiteral("Cancel"), this);
  Cancel_Button->setObjectName(QStringLiteral("Cancel_Button"));
  foot->addWidget(Finish_Button);
  foot->addWidget(Cancel_Button);
  outer->addLayout(foot);
  connect(Finish_Button, &QPushButton::clicked, this, [this] { FinishClicked(); });
  connect(Cancel_Button, &QPushButton::clicked, this, [this] { CancelClicked(); });
  resize(820, 900);
}

// Handles the loss of focus in the description and in the weight boxes, and passes the event on in
// both cases so the controls still see it.
bool frmBatchListing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Desc && event->type() == QEvent::FocusOut) {
    const auto cfg = KyGlobals::KyApp().cfg();
    if (cfg && cfg->DescSetCursorToEnd()) Desc->moveCursor(QTextCursor::End);
  }
  // Depending on the box that was left, the check is told to start from the single weight (empty
  // name) or from the pounds and ounces pair. If it fails, m_weightChanged stays set and the next
  // loss of focus checks again.
  if (event->type() == QEvent::FocusOut && m_weightChanged && !m_filling &&
      (watched == editWeight || watched == editWeight_lbs || watched == editWeight_oz)) {
    const QString name = watched == editWeight ? QString() : QStringLiteral("weight_lbs_oz");
    if (Utilities::CheckWeightFields(name, editWeight, editWeight_lbs, editWeight_oz)) m_weightChanged = false;
  }
  return QWidget::eventFilter(watched, event);
}

// ===== opening

void frmBatchListing::Init(frmBatchManager* parent, const std::shared_ptr<CUsrBatchItem>& item, QString& key,
                           const Request& request) {
  // The order of the calls matters: InitSiteInfo supplies m_copy and m_site, SetFieldLimits and
  // FillProfiles prepare the controls with them, and FillForm loads and checks the values. key is
  // changed to "-1" when the editor closes within this call, which is how open learns of it.
  m_parent = parent;
  m_item = item;
  m_newItem = request.newItem;
  m_launchInFuture = request.launchInFuture;
  m_key = key;
  m_multi = request.multiItem;
  m_targets = request.targets;
  m_listingType = request.listingType.isEmpty() ? kFalse : request.listingType;
  hide();
  followLists();
  QString categoryType = request.categoryType;
  // Covers a missing item, a site that is unknown or was not chosen, and an edit that could not
  // start. Unload copes with a copy that was not made.
  if (!m_item || !InitSiteInfo(request, categoryType)) {
    Unload();
    key = kClosedKey;
    return;
  }
  SetFieldLimits();
  FillProfiles(request.invItem && request.invItem->ProfileItem() ? request.invItem->ProfileItem()->key() : QString());
  // FillForm takes the listing type from this field, so it is written first. In a multi-item edit
  // it puts the first listing's type into the blank copy.
  m_copy->FixedPrice()->SetRawValue(m_listingType);
  if (m_newItem) {
    // Written after InitSiteInfo has applied the inventory item or the default profile, so for a
    // new listing the preference decides the immediate payment flag.
    if (const auto p = prefs()) m_copy->AutopayAccepted()->SetRawValue(Variant(isTrue(p->AutopayAccepted())));
  }
  // True comes back just for a new listing that passed its checks; an existing or incomplete one
  // goes on to be shown. Errors already held by the notifier also prevent the automatic add.
  if (FillForm()) {
    m_copy->setIsModified(false);
    int section = 0;
    if (m_notifier->HasErrors(section)) {
      ShowSection(section);
    } else {
      // A listing that needs nothing more joins the batch at once; one whose add
      // failed stays open with the seller's values. A message shown on the way may
      // have run the deletion of the closed editor already.
      const QPointer<frmBatchListing> self(this);
      FinishClicked();
      if (!self || m_unloaded) {
        key = kClosedKey;
        return;
      }
    }
  }
  // Item specifics kept from an older form of the listing stay as they are: the
  // editor keeps a backup of every dictionary, so the seller's data is never emptied.
  m_copy->SiteSpecific()->MakeBackup();
  m_copy->ItemSpecific()->MakeBackup();
  m_copy->ItemSpecific1()->MakeBackup();
  m_copy->ItemSpecific2()->MakeBackup();
  // Set after the automatic add. From here on, Cancel or closing the window discards a new pasted
  // listing.
  m_pasted = request.pasted;
  // Filling and reading back may have touched the copy. Clearing the mark here means that
  // ConfirmClose asks about what the seller changes from now on.
  m_copy->setIsModified(false);
  if (m_multi) {
    // The listing type shows the first listing's and stays; profiles apply to one listing.
    for (QWidget* w : std::initializer_list<QWidget*>{rbAuction, rbFixed, rbStore, ProfileCombo, ProfileLabel, cmdApply, cmdProfile})
      w->setEnabled(false);
  }
  UpdateCaption();
  ShowSection(0);
  // The yellow mark follows the validity of the item as it was opened, not of the copy.
  shpImageValid->setVisible(!m_item->ItemValidity().ImagesValid);
  show();
  setFocus();
}

// There are two ways through. An existing listing or the scratch listing of a multi-item edit
// starts its copy at once and takes the site from it. A new listing first gets its site and
// starting values, and the copy is made from the result. A false return makes Init close the
// editor.
bool frmBatchListing::InitSiteInfo(const Request& request, QString& categoryType) {
  m_editor = CDatEditor::create();
  // The notifier must exist before bindCopy connects the copy's refused values to it.
  m_notifier = std::make_unique<CFormNotifier>();
  m_notifier->Init(this, m_multi);
  const auto sites = catalogue();
  if (!m_newItem) {
    if (!m_editor->StartEdit(m_item, false)) return false;
    m_copy = std::dynamic_pointer_cast<CUsrBatchItem>(m_editor->DataItem());
    if (!m_copy) return false;
    m_copy->setMultiEdit(m_multi);
    bindCopy();
    const auto site = sites ? sites->SiteById(Utilities::FieldText(m_copy->site(), false)) : nullptr;
    if (!site) return false;
    if (!m_main) return false;
    CheckSiteAccount(*m_main, *site);
    // A multi-item edit shows the first listing's type, which the caller gave.
    if (!m_multi) m_listingType = Utilities::FieldText(m_copy->FixedPrice(), false);
    if (m_listingType.isEmpty()) m_listingType = kFalse;
    setSiteSettings(site, categoryType);
    return true;
  }
  // The site comes from the first source that has one: the request, the site already written into
  // the item, and last the dialog. The dialog may also change the quantity and the category group.
  std::shared_ptr<CGblSite> site = request.site;
  qint32 quantity = request.quantity;
  // The batch window may have chosen the site already and written it into the item.
  if (!site && sites) site = sites->SiteById(Utilities::FieldText(m_item->site(), false));
  if (!site) site = AskSite(categoryType, quantity, request.invItem != nullptr);
  if (!site || !m_main) return false;
  CheckSiteAccount(*m_main, *site);
  // Written into the item itself, because the copy does not exist yet and takes its starting
  // values from the item in StartEdit below.
  m_item->site()->SetRawValue(site->Id());
  if (request.invItem) {
    m_item->PasteInvItem(*request.invItem, m_listingType);
    m_item->qty()->SetRawValue(Variant(quantity));
    // For a site other than eBay and eBay Motors the glints are removed again after the paste.
    if (site->Id() != KyGlobals::EBAY() && site->Id() != KyGlobals::EBAYMOTORS()) m_item->glints()->Clear();
  } else if (const auto list = profiles()) {
    if (const auto profile = list->GetDefaultProfile()) {
      // eBay Motors has no lookup of its own here: it uses the profile's eBay settings, as
      // applyProfile does too.
      const QString id = site->Id() == KyGlobals::EBAYMOTORS() ? KyGlobals::EBAY() : site->Id();
      if (const auto settings = profile->ItemSiteById(id)) m_item->PasteProfileItemSite(*settings);
    }
  }
  // The flag marks the edit as one of a new item. Unload later asks the editor for this to choose
  // between RollBack and ObjectCleanup.
  if (!m_editor->StartEdit(m_item, true)) return false;
  m_copy = std::dynamic_pointer_cast<CUsrBatchItem>(m_editor->DataItem());
  if (!m_copy) return false;
  m_copy->setMultiEdit(false);
  bindCopy();
  // Unlike the branch for existing listings, which calls setSiteSettings alone, this also writes
  // the site and the listing type into the copy.
  SetSite(site, categoryType);
  return true;
}

// Lets the copy report refused values to this window. The callback holds a plain this pointer, so
// Unload removes it before letting the copy go.
void frmBatchListing::bindCopy() {
  // Refused values reach the notifier; picture problems are also shown at once.
  m_copy->setOnFieldInvalid([this](IDatField* field, const QString& msg) {
    if (!m_notifier) return;
    if (dynamic_cast<CDatFieldImgSet*>(field) || dynamic_cast<CDatFieldGlintSet*>(field))
      message(msg, QStringLiteral("QdPro"), ShellMessages::Icon::Warning);
    // A refused dictionary value belongs to the site page and is filed under section 1. The mark
    // goes back to 0 afterwards, so that the next field is not filed there by mistake.
    if (dynamic_cast<CDatFieldDict*>(field)) m_notifier->MarkSection(1);
    m_notifier->FieldInvalid(field, msg);
    m_notifier->MarkSection(0);
  });
}

// Asks for the site account when none is stored, but has no result: the opening goes on whatever
// the seller answers.
void frmBatchListing::CheckSiteAccount(frmMainMDI& main, const CGblSite& site) {
  // One account serves eBay and eBay Motors.
  const int number = site.num() == KyGlobals::EBAYMOTORS_ID() ? KyGlobals::EBAY_ID() : site.num();
  // An account counts as present when the lookup succeeds and both the user name and the password
  // are not empty; nothing is asked then.
  QString user, password, email;
  bool seller = false;
  const auto p = prefs();
  if (p && p->SiteInfo() && p->SiteInfo()->GetSiteInfo(number, user, password, email, seller) && !user.isEmpty() &&
      !password.isEmpty())
    return;
  frmUReg* ureg = frmUReg::GetFormUReg(main.registry(), &main);
  // The account is needed at the upload, not before: the listing the seller began
  // is never dropped for it.
  if (!ureg->Continue(site.FullName())) KyGlobals::browsego(QStringLiteral("ureg"));
}

// Besides the site it returns the category group and the quantity through the references and sets
// m_listingType. A cancelled dialog gives null and resets m_listingType to an auction, so a caller
// that needs the old type must save it first.
std::shared_ptr<CGblSite> frmBatchListing::AskSite(QString& categoryType, qint32& quantity, bool forInvItem) {
  if (!m_main) return nullptr;
  frmSiteSelect* dialog = frmSiteSelect::GetFormSiteSelect(m_main->registry(), m_main);
  auto site = dialog->SelectSite(false, m_site, quantity, forInvItem, false, kFalse);
  if (!site) {
    categoryType.clear();
    m_listingType = kFalse;
    return nullptr;
  }
  categoryType = dialog->GetCategory();
  m_listingType = dialog->GetListingType();
  autopayAccepted->setVisible(site->Id() == KyGlobals::EBAY() || site->Id() == KyGlobals::EBAYMOTORS());
  return site;
}

void frmBatchListing::setSiteSettings(const std::shared_ptr<CGblSite>& site, const QString& categoryType) {
  KyGlobals::KyAppLog(QStringLiteral("frmBatchItemEdit.setSiteSettings"));
  HostSiteControl(site, categoryType);
  m_site = site;
  // A site without a title limit leaves the box at 32767 characters, which is QLineEdit's own
  // default.
  Title->setMaxLength(site->maxTitleLength() > 0 ? site->maxTitleLength() : 32767);
  m_tabs->setTabText(1, site->FullName() + QStringLiteral(" Site Information"));
}

// setSiteSettings comes first because the site control may have to ask for a category group, and
// that dialog can change m_listingType. The type written into the copy is then the final one.
void frmBatchListing::SetSite(const std::shared_ptr<CGblSite>& site, const QString& categoryType) {
  setSiteSettings(site, categoryType);
  setRaw(m_copy->site(), m_site->Id());
  setRaw(m_copy->FixedPrice(), m_listingType);
}

// Works out the category group when the caller has none. A site with fixed top-level categories
// takes it from the listing's category, or asks the seller if that category is unknown; other
// sites use the default group. categoryType is a copy, so what is found here does not go back to
// the caller.
void frmBatchListing::HostSiteControl(const std::shared_ptr<CGblSite>& site, QString categoryType) {
  CtlSite1->move(0, 0);
  if (categoryType.isEmpty()) {
    if (site->FixedTLC()) {
      const auto category = site->Category(Utilities::FieldText(m_copy->Category(), false));
      if (category)
        categoryType = category->CatType();
      else
        AskCategoryType(site, categoryType);
    } else {
      categoryType = KyGlobals::KyAppConst().DEFAULT_TLC();
    }
  }
  // The control is given the copy's field objects and dictionaries, not texts. It therefore has to
  // be set up after StartEdit, and again when the site changes.
  CtlSite1->Init(site, m_copy->SiteSpecific()->sharedDict(), m_copy->Duration(), m_copy->TemplateName(),
                 m_copy->CounterStyle(), m_copy->Category(), m_copy->Category1(), m_copy, categoryType,
                 m_copy->ItemSpecific1()->sharedDict(), m_copy->ItemSpecific2()->sharedDict(), this);
}

// Needs m_copy and m_site, so it runs after InitSiteInfo. It also fills the launch lists, which
// have to stand before FillForm reads the form back.
void frmBatchListing::SetFieldLimits() {
  Utilities::SetControlLength(Title, m_copy->title(), m_site->maxTitleLength() > 0 ? m_site->maxTitleLength() : -1);
  Utilities::SetControlLength(SKU, m_copy->SKU(), -1);
  Utilities::SetControlLength(ISBN, m_copy->ISBN(), -1);
  Utilities::SetControlLength(StartBid, m_copy->StartBid(), -1);
  Utilities::SetControlLength(Reserve, m_copy->Reserve(), -1);
  Utilities::SetControlLength(Qty, m_copy->qty(), -1);
  // The picture control receives shared pointers to the fields themselves. The static casts do no
  // check: Images and glints must be of exactly these field types.
  CtlImgSel1->Init(std::static_pointer_cast<CDatFieldImgSet>(m_copy->Images()->shared_from_this()),
                   m_copy->maxImages(), m_site->ExtraImageForCounter(), this,
                   std::static_pointer_cast<CDatFieldGlintSet>(m_copy->glints()->shared_from_this()));
  CtlImgSel1->setAcceptGlint(m_site->MaxGlintlines());
  FillLaunchLists();
}

// Selects the profile with the given key, else the first one; with no profiles the index is -1,
// which applyProfile answers with a request to select one.
void frmBatchListing::FillProfiles(const QString& profileKey) {
  ProfileCombo->clear();
  const auto list = profiles();
  if (!list) return;
  int selected = -1;
  for (const auto& p : list->Profiles()) {
    if (!p) continue;
    ProfileCombo->addItem(Utilities::FieldText(p->Name(), false));
    // The position comes from the combo box's own count, because null profiles are skipped and a
    // counter over the list could run ahead of the entries.
    if (!profileKey.isEmpty() && p->key() == profileKey) selected = ProfileCombo->count() - 1;
  }
  ProfileCombo->setCurrentIndex(selected >= 0 ? selected : (ProfileCombo->count() ? 0 : -1));
}

void frmBatchListing::UpdateCaption() {
  if (m_multi) return setWindowTitle(QStringLiteral("Multiple items edited"));
  setWindowTitle(m_newItem ? QStringLiteral("New batch listing - fields with red titles are required")
                           : QStringLiteral("Editing batch listing titled '") +
                                 Utilities::FieldText(m_copy->title(), false) + QLatin1Char('\''));
}

// FillForm passes fromForm as true and gets the fixed and store captions without a colon;
// ListingTypeChanged passes false and gets them with one. For an auction the wording depends on
// the site's id instead.
void frmBatchListing::showBuyNowCaption(const QString& type, bool fromForm) {
  if (type == kTrue) {
    BuyNowPriceLabel->setText(fromForm ? QStringLiteral("Fixed Price") : QStringLiteral("Fixed Price:"));
  } else if (type == kStore) {
    BuyNowPriceLabel->setText(fromForm ? QStringLiteral("Store Price") : QStringLiteral("Store Price:"));
  } else {
    const QString id = m_site ? m_site->Id().toLower() : QString();
    BuyNowPriceLabel->setText(id == QLatin1String("yahoo")    ? QStringLiteral("Buy price:")
                              : id == QLatin1String("amazon") ? QStringLiteral("Take-it price:")
                                                              : QStringLiteral("Buy it Now:"));
  }
}

// Loads the controls from the copy, then checks the copy and reads the shipping and site controls
// back so their problems are known from the start. The result is true just for a new listing that
// passed, so Init shows an existing listing even when it is valid.
bool frmBatchListing::FillForm() {
  // While this is set, ListingTypeChanged does not revalidate and tabClicked does not read the
  // form, which would write half-filled boxes into the copy.
  m_filling = true;
  Title->setText(Utilities::FieldText(m_copy->title(), false));
  Desc->setPlainText(Utilities::FieldText(m_copy->desc(), false));
  SKU->setText(Utilities::FieldText(m_copy->SKU(), false));
  ISBN->setText(Utilities::FieldText(m_copy->ISBN(), false));
  StartBid->setText(Utilities::FieldText(m_copy->StartBid(), false));
  Reserve->setText(Utilities::FieldText(m_copy->Reserve(), false));
  Qty->setText(Utilities::FieldText(m_copy->qty(), false));
  editWeight->setText(Utilities::FieldText(m_copy->Weight(), false));
  // The pounds and ounces boxes are derived from the single weight, so that box must be filled
  // first.
  Utilities::SplitWeight(QString(), editWeight, editWeight_lbs, editWeight_oz);
  editLength->setText(Utilities::FieldText(m_copy->Length(), false));
  editWidth->setText(Utilities::FieldText(m_copy->width(), false));
  editHeight->setText(Utilities::FieldText(m_copy->height(), false));
  listingTypeFrame->setVisible(m_site->AllowFixedPrice());
  // A site that does not allow fixed prices is shown as an auction whatever the field holds. On
  // other sites an empty or unknown type also falls to the auction button.
  const QString type = m_site->AllowFixedPrice() ? Utilities::FieldText(m_copy->FixedPrice(), false) : kFalse;
  rbAuction->setChecked(type != kTrue && type != kStore);
  rbFixed->setChecked(type == kTrue);
  rbStore->setChecked(type == kStore);
  // Has to follow the filling of the price boxes: for a fixed price or store listing it empties
  // and disables the starting price and the reserve, and filling them later would bring the old
  // values back.
  ListingTypeChanged();
  showBuyNowCaption(type, true);
  editBuyNowPrice->setText(Utilities::FieldText(m_copy->BuyNowPrice(), false));
  chkWinningBidderNotification->setChecked(isTrue(m_copy->WinningBidderNotification()));
  chkUseKyCheckout->setChecked(isTrue(m_copy->UseKyCheckout()));
  const QString id = m_site->Id();
  autopayAccepted->setVisible(id == KyGlobals::EBAY() || id == KyGlobals::EBAYMOTORS());
  autopayAccepted->setChecked(isTrue(m_copy->AutopayAccepted()));
  FillShipping();
  CtlSite1->fillForm();
  if (m_multi) {
    // A blank form chooses nothing: a duration, template or counter the lists would
    // offer first is no choice of the seller's and must not reach the listings.
    for (QComboBox* c : {CtlSite1->durationCombo(), CtlSite1->templateCombo(), CtlSite1->counterCombo()})
      c->setCurrentIndex(-1);
  }

  bool valid = m_copy->Validate();
  ReadShipping();
  // validate stands on the left of &&, so the shipping is checked and its problems are reported
  // even when the copy has already failed.
  valid = ctlShipping1->validate(m_notifier.get()) && valid;
  m_notifier->MarkSection(1);
  if (m_multi)
    CtlSite1->readFormMulti(valid, m_notifier.get());
  else
    CtlSite1->readForm(valid, m_notifier.get());
  m_notifier->MarkSection(0);
  m_filling = false;
  // Loading the description above fired textChanged and turned the button red, although the seller
  // has typed nothing.
  cmdSpell->setRed(false);
  return m_newItem && valid;
}

void frmBatchListing::FillShipping() { ListingFormFields::FillShipping(*ctlShipping1, *m_copy); }

void frmBatchListing::ReadShipping() { ListingFormFields::ReadShipping(*ctlShipping1, *m_copy); }

void frmBatchListing::setRaw(IDatField* field, const Variant& value) { ListingFormFields::SetRaw(*m_copy, field, value); }

void frmBatchListing::readBox(IDatField* field, QLineEdit* box, bool& ok) {
  // An unchanged text leaves the field (and so the stored listing) alone.
  if (box->text() == Utilities::FieldText(field, false)) return;
  // The box then shows the text SetFieldText returns, which need not be the one typed. ok is
  // shared by the calls of one read, so a refused value is still known at the end.
  box->setText(Utilities::SetFieldText(field, box->text(), ok));
}

// Moves the form into the copy and goes on after a refused value, so that the problems of the
// whole form can be shown together. Besides OK, the preview, the relabelling and the closing
// question call it, so it must cope with a form that is not finished.
bool frmBatchListing::ReadForm() {
  bool ok = true;
  m_notifier->MarkSection(0);
  ReadShipping();
  // With no button checked the type is empty and the field is left as it is.
  const QString type = rbAuction->isChecked() ? kFalse
                       : rbFixed->isChecked() ? kTrue
                       : rbStore->isChecked() ? kStore
                                              : QString();
  if (!type.isEmpty()) setRaw(m_copy->FixedPrice(), type);
  readBox(m_copy->title(), Title, ok);
  if (Desc->toPlainText() != Utilities::FieldText(m_copy->desc(), false))
    Desc->setPlainText(Utilities::SetFieldText(m_copy->desc(), Desc->toPlainText(), ok));
  readBox(m_copy->SKU(), SKU, ok);
  readBox(m_copy->ISBN(), ISBN, ok);
  readBox(m_copy->StartBid(), StartBid, ok);
  readBox(m_copy->Reserve(), Reserve, ok);
  readBox(m_copy->BuyNowPrice(), editBuyNowPrice, ok);
  readBox(m_copy->Weight(), editWeight, ok);
  readBox(m_copy->Length(), editLength, ok);
  readBox(m_copy->width(), editWidth, ok);
  readBox(m_copy->height(), editHeight, ok);
  readBox(m_copy->qty(), Qty, ok);
  ok = m_copy->Images()->isValid() && ok;
  // With neither launch option checked, the else branch asks for a day and hour and reports them
  // if missing. ReadFormMulti differs: there, neither option means no change.
  if (LaunchNow->isChecked()) {
    setRaw(m_copy->launch(), kNow);
  } else {
    QString msg;
    if (!ReadLaunchTime(msg)) {
      m_notifier->FieldInvalid(m_copy->launch(), msg);
      ok = false;
    }
  }
  // The call stands on the left of && so that it runs although ok may already be false; otherwise
  // an early mistake would leave the site page unread.
  ok = readShippingFlagsAndSite(false) && ok;
  setFlag(m_copy->AutopayAccepted(), autopayAccepted->isVisible() && autopayAccepted->isChecked());
  return ok;
}

// Reads the form into the blank copy of a multi-item edit. What stays untouched there is no change
// for the targets, so blank boxes and unchosen options are passed over instead of being written.
bool frmBatchListing::ReadFormMulti() {
  bool ok = true;
  ReadShipping();
  m_notifier->MarkSection(0);
  const QString type = rbAuction->isChecked() ? kFalse
                       : rbFixed->isChecked() ? kTrue
                       : rbStore->isChecked() ? kStore
                                              : QString();
  if (!type.isEmpty()) setRaw(m_copy->FixedPrice(), type);
  // Only what the seller typed: an empty box leaves that value of every listing.
  auto typed = [&ok](IDatField* field, QLineEdit* box) {
    if (!box->text().isEmpty()) box->setText(Utilities::SetFieldText(field, box->text(), ok));
  };
  typed(m_copy->title(), Title);
  if (!Desc->toPlainText().isEmpty())
    Desc->setPlainText(Utilities::SetFieldText(m_copy->desc(), Desc->toPlainText(), ok));
  typed(m_copy->SKU(), SKU);
  typed(m_copy->ISBN(), ISBN);
  typed(m_copy->StartBid(), StartBid);
  // A typed 0 is a change although the blank listing holds 0 as well.
  m_reserveZero = Reserve->text().trimmed() == QLatin1String("0");
  typed(m_copy->Reserve(), Reserve);
  // Taken before typed runs, because typed replaces the box's text with what SetFieldText returns.
  // CommitMultiEdit gives this mark and m_reserveZero to the applier.
  m_buyNowZero = editBuyNowPrice->text().trimmed() == QLatin1String("0");
  typed(m_copy->BuyNowPrice(), editBuyNowPrice);
  typed(m_copy->Weight(), editWeight);
  typed(m_copy->Length(), editLength);
  typed(m_copy->width(), editWidth);
  typed(m_copy->height(), editHeight);
  // A 0 is taken as the blank listing's own value and not as an entry, so the targets keep their
  // quantities.
  if (Qty->text() != QLatin1String("0")) typed(m_copy->qty(), Qty);
  ok = m_copy->Images()->isValid() && ok;
  // If neither option is checked, the launch field is not written.
  if (LaunchNow->isChecked()) {
    setRaw(m_copy->launch(), kNow);
  } else if (LaunchFuture->isChecked()) {
    QString msg;
    if (!ReadLaunchTime(msg)) {
      m_notifier->FieldInvalid(m_copy->launch(), msg);
      ok = false;
    }
  }
  return readShippingFlagsAndSite(true) && ok;
}

// Writes just a real difference. A flag that is empty in the copy and off in the form stays empty,
// so reading the form does not by itself change the listing.
void frmBatchListing::setFlag(IDatField* field, bool on) {
  if (isTrue(field) == on) return;
  bool accepted = true;
  Utilities::SetFieldText(field, on ? kTrue : kFalse, accepted);
}

// The result covers the shipping check alone. Problems of the site page go to m_notifier, which
// FinishClicked consults before it commits. Section 1 is marked around the site control so that
// they are filed under its tab.
bool frmBatchListing::readShippingFlagsAndSite(bool multi) {
  const bool ok = ctlShipping1->validate(m_notifier.get());
  setFlag(m_copy->WinningBidderNotification(), chkWinningBidderNotification->isChecked());
  setFlag(m_copy->UseKyCheckout(), chkUseKyCheckout->isChecked());
  m_notifier->MarkSection(1);
  bool siteValid = true;
  if (multi)
    CtlSite1->readFormMulti(siteValid, m_notifier.get());
  else
    CtlSite1->readForm(siteValid, m_notifier.get());
  m_notifier->MarkSection(0);
  // Compared after the site control has been read, against the backups Init made when the editor
  // opened.
  m_copy->SiteSpecific()->CheckIfChangedFromBackup();
  m_copy->ItemSpecific1()->CheckIfChangedFromBackup();
  m_copy->ItemSpecific2()->CheckIfChangedFromBackup();
  return ok;
}

// Gives the applier the scratch listing as it was and the edited copy, and lets it work on the
// targets. Without a batch window the applier is told not to save automatically.
void frmBatchListing::CommitMultiEdit() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  MultiItemApplier applier(*m_item, *m_copy, MultiItemApplier::Rules::Listing);
  applier.setZeroTyped(m_reserveZero, m_buyNowZero);
  const auto list = m_parent ? m_parent->UsrBatchList() : nullptr;
  const MultiItemApplier::Outcome outcome = applier.Run(m_targets, list && list->AutoSave());
  QApplication::restoreOverrideCursor();
  // An edit without changes closes the window just as a successful one does; other outcomes show
  // the applier's message.
  if (outcome == MultiItemApplier::Outcome::NothingChanged || outcome == MultiItemApplier::Outcome::Applied)
    return Unload();
  // Nothing was changed: the editor stays open for corrections.
  frmNotifier::shared().DisplayMessage(applier.message(), true, QString(), false);
}

// Brings the captions, price boxes and site controls in line with the checked type. Without a
// site, or on one that does not allow fixed prices, the type is an auction whichever button is
// checked. If no button is checked, nothing is adjusted.
void frmBatchListing::ListingTypeChanged() {
  const QString type = !m_site || !m_site->AllowFixedPrice() || rbAuction->isChecked() ? kFalse
                       : rbFixed->isChecked()                                           ? kTrue
                       : rbStore->isChecked()                                           ? kStore
                                                                                        : QString();
  if (!type.isEmpty()) {
    m_listingType = type;
    showBuyNowCaption(type, false);
    const bool auction = type == kFalse;
    // The typed starting price and reserve are dropped here, so switching back to an auction finds
    // both boxes empty.
    if (!auction) {
      StartBid->clear();
      Reserve->clear();
    }
    StartBid->setEnabled(auction);
    Reserve->setEnabled(auction);
    CtlSite1->EnableDuration(type != kStore);
    // The control takes a number for the type: 1 for an auction, 2 for a fixed price, 3 for a
    // store listing. applyProfile passes the same numbers.
    CtlSite1->EnableSiteControls(auction ? 1 : type == kTrue ? 2 : 3);
  }
  // Skipped while FillForm runs, when the boxes do not yet hold the copy's values.
  if (!m_filling && m_copy) RevalidateLabels();
}

// Starts a new check and reads the form as OK does, but does not call ShowErrors. The copy is
// validated just when the read succeeded.
void frmBatchListing::RevalidateLabels() {
  m_notifier->StartValidate(m_copy.get());
  if (ReadForm()) m_copy->Validate();
}

// setCurrentIndex emits no signal when the tab is already current, so tabClicked is called
// directly. When the tab does change it runs twice, and the second run repeats the same work.
void frmBatchListing::ShowSection(int section) {
  m_tabs->setCurrentIndex(section);
  tabClicked(section);
}

// Opening the preview first reads the form into the copy, so the page shows what is typed now and
// not what was last stored. The result of the read is ignored: a form with mistakes still gets a
// preview.
void frmBatchListing::tabClicked(int index) {
  if (index == 2 && m_copy && !m_filling) {
    m_multi ? ReadFormMulti() : ReadForm();
    setPreviewHtml(m_copy->GetPreviewHTML());
  }
  if (m_main) m_main->RefreshMenus(false);
  ShowTabHelp();
}

// Pastes the chosen profile's settings for this site into the copy and not into the item, so
// Cancel drops them with the copy. A profile without settings for the site pastes nothing.
void frmBatchListing::applyProfile() {
  if (ProfileCombo->currentIndex() < 0) {
    message(QStringLiteral("Please select a profile!"), QStringLiteral("QdPro"), ShellMessages::Icon::Information);
    return;
  }
  const auto cfg = KyGlobals::KyApp().cfg();
  // The question is skipped when the setting switches it off; otherwise an answer other than OK
  // leaves the listing alone.
  if (!(cfg && cfg->NotShowProfileOverrideBatch()) &&
      ShellMessages::ask(QStringLiteral("Warning"),
                         QStringLiteral("Information you have entered for this item may be changed by applying "
                                        "this Profile."),
                         ShellMessages::Buttons::OkCancel, ShellMessages::Icon::Warning,
                         ShellMessages::Answer::Ok) != ShellMessages::Answer::Ok)
    return;
  const auto list = profiles();
  const auto profile = list ? list->ProfileByName(ProfileCombo->currentText()) : nullptr;
  if (!profile) return;
  const QString id = m_site->Id() == KyGlobals::EBAYMOTORS() ? KyGlobals::EBAY() : m_site->Id();
  if (const auto settings = profile->ItemSiteById(id)) m_copy->PasteProfileItemSite(*settings);
  CtlSite1->fillForm();
  // The controls are enabled again for the current listing type, after fillForm has loaded them
  // anew.
  CtlSite1->EnableSiteControls(m_listingType == kTrue ? 2 : m_listingType == kStore ? 3 : 1);
  // Refreshes the preview if that is the tab shown.
  tabClicked(m_tabs->currentIndex());
}

// ===== the description's tools, the help icons, the preview, the lists followed

void frmBatchListing::EditDescriptionHtml() { ListingFormFields::EditHtml(this, Desc); }

void frmBatchListing::buildHelpIcons(QWidget* parent) {
  // The pair of each tab: a 16 by 16 icon in a bordered 24 by 24 frame, all three at
  // one place; the tab shown decides which pair is seen.
  const IconPlacement place = KyGlobals::KyAppSizeIcon(0, 0);
  const QPixmap picture = style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16);
  // Pair i belongs to tab i, and ShowTabHelp relies on this; a fourth tab would need a fourth pair
  // and a longer loop in both places.
  for (int i = 0; i < 3; ++i) {
    iconFrame[i] = new QFrame(parent);
    iconFrame[i]->setObjectName(QStringLiteral("iconFrame%1").arg(i + 1));
    iconFrame[i]->setFrameShape(place.frameBorder ? QFrame::Box : QFrame::NoFrame);
    iconFrame[i]->setGeometry(place.frame);
    iconHelp[i] = new QLabel(parent);
    iconHelp[i]->setObjectName(QStringLiteral("iconHelp%1").arg(i + 1));
    iconHelp[i]->setPixmap(picture);
    iconHelp[i]->setGeometry(place.icon);
  }
}

void frmBatchListing::ShowTabHelp() {
  const int shown = m_tabs->currentIndex();
  for (int i = 0; i < 3; ++i) {
    iconFrame[i]->setVisible(i == shown);
    iconHelp[i]->setVisible(i == shown);
  }
}

// The page is also kept here because ShowEnlargedPreview passes it on to the larger window.
void frmBatchListing::setPreviewHtml(const QString& html) {
  m_previewHtml = html;
  m_preview->setHtml(html);
}

frmEnlargedPreview* frmBatchListing::enlargedPreview() const { return m_enlarged.data(); }

void frmBatchListing::ShowEnlargedPreview() {
  // A preview still loading gets at most ten seconds; after that the button does nothing.
  if (frmEnlargedPreview* window = ListingFormFields::ShowEnlargedPreview(
          *m_preview, m_previewHtml, m_main ? static_cast<QWidget*>(m_main.data()) : this))
    m_enlarged = window;
}

// Asks for the category group of a site that is already settled; the quantity is needed for the
// call and is not used afterwards. On cancel the group is empty and the type falls back to an
// auction, and HostSiteControl continues with that.
void frmBatchListing::AskCategoryType(const std::shared_ptr<CGblSite>& site, QString& categoryType) {
  if (!m_main) return;
  frmSiteSelect* dialog = frmSiteSelect::GetFormSiteSelect(m_main->registry(), m_main);
  qint32 quantity = 0;
  if (!dialog->SelectSite(false, site, quantity, false, true, m_listingType)) {
    categoryType.clear();
    m_listingType = kFalse;
    return;
  }
  categoryType = dialog->GetCategory();
  m_listingType = dialog->GetListingType();
}

// Collects the connections so that Unload can break them. The lists belong to the application and
// outlive the editor, so a closed window would otherwise still react to their changes.
void frmBatchListing::followLists() {
  CKyApp& app = KyGlobals::KyApp();
  m_listConnections << ListingFormFields::FollowDeletedPictures(this, m_copy);
  if (const auto list = profiles())
    m_listConnections << connect(list.get(), &CUsrProfileList::ListChanged, this, [this] { FillProfiles(QString()); });
  if (const auto partners = app.memberAs<CUsrPartnerList>(AppMember::UsrPartnerList))
    m_listConnections << connect(partners.get(), &CUsrPartnerList::ListChanged, this, [this] {
      // A change of the partner list matters here for the page shown, so it is rebuilt just while
      // the preview tab is open.
      if (m_tabs->currentIndex() == 2) tabClicked(2);
    });
}

// ===== OK, Cancel, closing

void frmBatchListing::FinishClicked() {
  // After Unload the copy is gone, so a second OK does nothing. Init also calls this method for a
  // new listing that is already complete, before the window has been shown.
  if (!m_copy || m_unloaded) return;
  m_notifier->StartValidate(m_copy.get());
  m_notifier->setIgnore(false);
  if (m_multi) {
    // No check of the blank listing itself: every target is checked with the changes.
    const bool read = ReadFormMulti();
    int section = 0;
    if (m_notifier->HasErrors(section)) ShowSection(section);
    // ShowErrors comes first so the seller sees the problems even when the read failed; a failed
    // read then stops the edit even if ShowErrors returned true.
    if (!m_notifier->ShowErrors() || !read) return;
    return CommitMultiEdit();
  }
  bool ok = ReadForm();
  if (ok) {
    m_notifier->MarkSection(0);
    if (m_copy->Validate()) m_copy->SetValidStatus();
    // FillLaunchLists reads this default for the next new listing. It is set after a successful
    // read, whether or not Validate passed.
    KyGlobals::KyApp().setDefaultLaunch(Utilities::FieldText(m_copy->launch(), false));
  }
  int section = 0;
  if (m_notifier->HasErrors(section)) ShowSection(section);
  if (!m_notifier->ShowErrors()) return;
  // A refused value stops the commit even when ShowErrors has returned true.
  if (!ok) return;

  ListingFormFields::RememberCategories(*m_site, m_copy->Category(), m_copy->Category1());

  // With no batch window to work for, a new one is made. If there is none after that, the editor
  // stays open and the values are kept.
  if (!m_parent && m_main) m_parent = frmBatchManager::NewBatchManager(*m_main);
  if (!m_parent) return;
  const auto list = m_parent->UsrBatchList();
  const bool release = list && list->AutoSave();
  if (m_newItem) {
    // The batch window made the new listing for its batch; it joins the batch now. A
    // refused check or a failed add keeps the editor open with the seller's values. Once
    // added it stays with its batch, as an edited listing does: it is handed back only
    // when the batch saves itself (a batch saved later would otherwise lose it).
    if (!m_editor->Commit(false, release)) return;
    // Taken before Unload, which sets m_parent to null, because the message afterwards needs the
    // caption.
    const QString batchCaption = m_parent->windowTitle();
    QCoreApplication::processEvents();
    Unload();
    frmItemCreationMessage::ShowUnlessSwitchedOff(m_main, batchCaption);
    return;
  }
  // Nothing changed: the listing is not touched at all (not even pasted back), so its
  // stored form stays exactly as it was.
  if (!m_copy->IsModified()) return Unload();
  if (!m_editor->Commit(false, release)) return;
  Unload();
}

// Reads the form first, so that text typed but not yet taken into the copy counts as a change. The
// result of the read does not matter here: a refused value must not keep the seller from closing.
bool frmBatchListing::ConfirmClose() {
  m_multi ? ReadFormMulti() : ReadForm();
  return Utilities::ConfirmExitIfModified(m_copy.get());
}

void frmBatchListing::CancelClicked() {
  if (!m_copy) return Unload();
  if (!ConfirmClose()) return;
  // Must come before Unload, which lets go of the item and the batch window needed to discard the
  // listing.
  if (m_pasted) DiscardPastedItem();
  Unload();
}

// Applies to new listings alone; a listing that was opened for editing is left in place.
void frmBatchListing::DiscardPastedItem() {
  if (m_newItem) ListingFormFields::DiscardPastedItem(m_main, m_parent, m_item);
}

// Gives the window's close button the same effect as Cancel. After Unload the copy is gone and the
// event is accepted without a question.
void frmBatchListing::closeEvent(QCloseEvent* event) {
  if (m_unloaded || m_closing) return event->accept();
  if (m_copy && !ConfirmClose()) return event->ignore();
  if (m_pasted) DiscardPastedItem();
  event->accept();
  Unload();
}

// Every way out ends here: a finished OK, Cancel, the close button and a failed opening. The flag
// is set before the work starts, so a call that comes back while the window is being taken down
// returns at once.
void frmBatchListing::Unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  KyGlobals::KyAppLog(QStringLiteral("unload 1"));
  // The edit copy goes; a listing that was not written back stays as it was. A new
  // listing that never reached the batch is handed back; an existing one stays with
  // its batch (it was handed back by the commit when the batch saves itself).
  if (m_editor) {
    if (m_editor->isNewItem())
      m_editor->RollBack();
    else
      m_editor->ObjectCleanup();
  }
  KyGlobals::KyAppLog(QStringLiteral("unload 2"));
  const QString key = m_key;
  // An empty key or "-1" names no open editor, so the registry is left alone.
  if (m_main && !key.isEmpty() && key != kClosedKey) m_main->registry().CloseFormBatchItemEdit(this, key);
  m_editor.reset();
  // The copy is shared and may outlive this window, so the callback that points back to it is
  // removed first.
  if (m_copy) m_copy->setOnFieldInvalid({});
  for (const auto& c : m_listConnections) disconnect(c);
  m_listConnections.clear();
  m_copy.reset();
  // The scratch listing of a multi-item edit belongs to no batch.
  if (m_multi && m_item) Utilities::ReleaseItem(DatItemRef(m_item));
  m_targets.clear();
  m_item.reset();
  m_parent = nullptr;
  KyGlobals::KyAppLog(QStringLiteral("unload 3"));
  // Sent last, when the copy, item and batch window are already released; a receiver can rely on
  // the key it is given but not on the listing.
  emit closed(key);
}

// ===== Change Site

void frmBatchListing::PerformChangeSite() {
  if (m_multi) {
    message(QStringLiteral("You cannot change the site while you edit multiple items !"), QStringLiteral("QdPro"),
            ShellMessages::Icon::Critical);
    return;
  }
  try {
    QString categoryType;
    qint32 quantity = 0;
    // AskSite overwrites m_listingType even when the dialog is cancelled, so the present type is
    // kept here and put back on both early returns.
    const QString before = m_listingType;
    auto site = AskSite(categoryType, quantity, false);
    if (!site) {
      m_listingType = before;
      return;
    }
    // Choosing the same site again changes nothing. eBay and eBay Motors are excepted and go on,
    // because the dialog may have returned another category group for them.
    if (m_site && site->num() == m_site->num() && site->num() != KyGlobals::EBAYMOTORS_ID() &&
        site->num() != KyGlobals::EBAY_ID()) {
      m_listingType = before;
      return;
    }
    SetSite(site, categoryType);
    listingTypeFrame->setVisible(site->AllowFixedPrice());
    // Set by hand after SetSite, since the dialog may have given another listing type. setChecked
    // does not trigger the click handler, hence the ListingTypeChanged call at the end.
    rbAuction->setChecked(m_listingType == kFalse);
    rbFixed->setChecked(m_listingType == kTrue);
    rbStore->setChecked(m_listingType == kStore);
    CtlSite1->fillForm();
    m_notifier->MarkSection(1);
    bool flag = true;
    // Reads the refilled control back at once, so the copy matches what the new site's page shows.
    // flag is not used; problems go to the notifier under section 1.
    CtlSite1->readForm(flag, m_notifier.get());
    m_notifier->MarkSection(0);
    // The new site may take fewer pictures or no glints, so the picture control gets the new
    // limits, and glints already chosen are cleared when the site allows none.
    CtlImgSel1->CheckMaxImages(site->maxImages(), site->ExtraImageForCounter());
    CtlImgSel1->setAcceptGlint(site->MaxGlintlines());
    if (site->MaxGlintlines() == 0) CtlImgSel1->ClearGlints();
    ListingTypeChanged();
  } catch (const std::exception&) {
    message(KyGlobals::KyAppConst().MSG_NO_SITE(), QStringLiteral("QdPro"), ShellMessages::Icon::Critical);
  }
}

// ===== the batch window's hooks

void frmBatchListing::InstallServices(frmMainMDI& main) {
  // The handlers stay with frmBatchManager after this call and may be run when the main window is
  // gone. They hold a guarded pointer and test it before use.
  QPointer<frmMainMDI> window(&main);
  // The category group chosen with the site of the next new listing.
  auto chosenCategory = std::make_shared<QString>();
  // The chooser leaves the category group in chosenCategory, and the opener below takes it for the
  // next new listing and clears it. A later new listing therefore does not inherit an old choice.
  frmBatchManager::setSiteChooser([window, chosenCategory](frmBatchManager&, qint32 quantity)
                                      -> std::optional<frmBatchManager::SiteChoice> {
    if (!window) return std::nullopt;
    frmSiteSelect* dialog = frmSiteSelect::GetFormSiteSelect(window->registry(), window);
    // The store site is offered too: its listings open in the store listing editor.
    const auto site = dialog->SelectSite(true, nullptr, quantity, false, false, kFalse);
    if (!site) return std::nullopt;
    *chosenCategory = dialog->GetCategory();
    return frmBatchManager::SiteChoice{site->Id(), dialog->GetCategory(), dialog->GetListingType()};
  });
  frmBatchManager::setEditorOpener([window, chosenCategory](frmBatchManager& batch,
                                                            const std::shared_ptr<CUsrBatchItem>& item, bool newItem) {
    // The edit of several listings at once is not offered by this editor.
    if (!window || !item || item->MultiEdit()) return false;
    Request request;
    request.newItem = newItem;
    if (newItem) {
      request.categoryType = *chosenCategory;
      request.listingType = Utilities::FieldText(item->FixedPrice(), false);
      chosenCategory->clear();
    }
    return open(*window, &batch, item, request);
  });
  // A listing made from an inventory item: pasted or dropped into a batch.
  frmBatchManager::setInventoryEditorOpener([window](frmBatchManager& batch, const std::shared_ptr<CUsrBatchItem>& item,
                                                     const frmBatchManager::InventoryListing& listing) {
    // The request holds a plain pointer to the inventory item. That is enough because Init uses it
    // during the call and does not keep it.
    const auto* source = dynamic_cast<const IInvItemSource*>(listing.invItem.get());
    if (!window || !item || !source) return false;
    Request request;
    request.newItem = true;
    request.invItem = source;
    request.site = listing.site;
    request.quantity = listing.quantity;
    request.categoryType = listing.categoryType;
    request.listingType = listing.listingType.isEmpty() ? kFalse : listing.listingType;
    request.pasted = listing.pasting;
    // An editor that closed at once without adding the listing (no site, no account)
    // ends the paste it belongs to; it has told the seller why. One left open for the
    // seller to finish the listing is no failure.
    // (A new listing's editor is registered under a key of its own, not the item's.)
    bool shown = false;
    if (!open(*window, &batch, item, request, &shown)) return false;
    if (!shown && batch.grid()->RowIndex(item->key()) < 0) item->IsError = true;
    return true;
  });
  // The site of a paste of inventory items: one site, listing type and category group
  // for all of them, and the quantity the seller gives for each (the site-and-quantities
  // dialog; its order is the order of the listings).
  frmBatchManager::setInventoryPasteChooser([window](frmBatchManager&, const std::vector<ObjectRef>& invItems)
                                                -> std::optional<frmBatchManager::InventoryPaste> {
    if (!window || invItems.empty()) return std::nullopt;
    std::vector<frmSiteSelect2::InvEntry> entries;
    for (const ObjectRef& ref : invItems) {
      // Entries that are not inventory items are passed over; if none is left, no dialog is
      // opened.
      if (auto item = std::dynamic_pointer_cast<CUsrInvItem>(ref)) entries.push_back({item, QString()});
    }
    if (entries.empty()) return std::nullopt;
    frmSiteSelect2* dialog = frmSiteSelect2::GetFormSiteSelect2(window->registry(), window);
    dialog->InitWithInvItem(entries);
    const auto site = dialog->SelectSite();
    if (!site) return std::nullopt;
    frmBatchManager::InventoryPaste paste{site, dialog->GetCategory(), dialog->GetListingType(), {}};
    const frmSiteSelect2::Items& shown = dialog->GetItems();
    // Quantities and items come from the dialog separately and are joined by key, in the order of
    // the quantities. A quantity without a matching item is left out of the paste.
    for (const auto& [key, quantity] : dialog->GetQuantities()) {
      const auto it = std::find_if(shown.begin(), shown.end(), [&key](const auto& entry) { return entry.first == key; });
      if (it != shown.end() && it->second) paste.items.emplace_back(it->second, quantity);
    }
    return paste;
  });
  // Several listings selected: one editor on a blank listing of the first one's site,
  // with the first one's category group and listing type.
  frmBatchManager::setMultiEditorOpener([window](frmBatchManager& batch, const std::shared_ptr<CUsrBatchItem>& scratch,
                                                 const std::vector<std::shared_ptr<CUsrBatchItem>>& targets) {
    if (!window || !scratch || targets.empty() || !targets.front()) return false;
    // newItem stays false, so InitSiteInfo edits the scratch listing and takes the site from it
    // instead of asking for one.
    Request request;
    request.multiItem = true;
    request.targets = targets;
    request.categoryType = targets.front()->GetCategoryType();
    request.listingType = Utilities::FieldText(targets.front()->FixedPrice(), false);
    return open(*window, &batch, scratch, request);
  });
  frmCounterChooser::installAsSiteCounterChooser(&main);
}

bool frmBatchListing::open(frmMainMDI& main, frmBatchManager* batch, const std::shared_ptr<CUsrBatchItem>& item,
                           const Request& request, bool* shown) {
  // Assumes failure until Init has finished, so that a caller can tell an editor left open from
  // one that closed at once; the return value is true for both.
  if (shown) *shown = false;
  auto* editor = new frmBatchListing(&main);
  const auto list = batch ? batch->UsrBatchList() : nullptr;
  // A multi-item edit is registered as a new listing: it edits no listing of its own.
  QString key =
      main.registry().AddFormBatchItemEdit(editor, item.get(), list.get(), request.newItem || request.multiItem);
  QMdiSubWindow* sub = main.mdiArea() ? main.mdiArea()->addSubWindow(editor) : nullptr;
  // Keeps Qt from deleting the frame, and the editor inside it, when the frame is closed.
  if (sub) sub->setAttribute(Qt::WA_DeleteOnClose, false);
  editor->Init(batch, item, key, request);
  // Init changed the key because the editor closed itself; showing it now would bring up a window
  // without a listing.
  if (key == kClosedKey) return true;
  if (shown) *shown = true;
  if (sub) sub->show();
  editor->show();
  if (sub && main.mdiArea()) main.mdiArea()->setActiveSubWindow(sub);
  return true;
}

// ===== host interfaces and IForm

bool frmBatchListing::IsCounterSet() const { return CtlSite1 && CtlSite1->IsCounterSet(); }
int frmBatchListing::ImagesNumber() const { return CtlImgSel1 ? CtlImgSel1->ImagesNumber() : 0; }

void frmBatchListing::GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) {
  Utilities::EditorMenuInfo(this, data, objectName, availOpt);
  // Added to the bits EditorMenuInfo has set, so it must come after that call.
  availOpt |= kMenuChangeSite;
}
void frmBatchListing::EditMenuCopy(CTransferData& data) { Utilities::CopyFromActiveControl(this, data); }
void frmBatchListing::EditMenuPaste(CTransferData& data) { Utilities::PasteToActiveControl(this, data); }
void frmBatchListing::EditMenuDelete() { Utilities::DeleteInActiveControl(this); }
bool frmBatchListing::CancelExit(bool askUser) { return Utilities::EditorCancelExit(this, m_copy.get(), askUser); }

}  // namespace ky
