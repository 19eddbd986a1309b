/*
 * Lets the seller edit one inventory item in an MDI window with a basic, a site and a preview
 * page. Init has CDatEditor make an edit copy, m_copy, and fills the pages from it; the stored
 * item is written only when FinishClicked commits. FinishClicked, ShowPreview and ConfirmClose go
 * through ReadIntoItem, which offers the window's values to the copy's fields while the notifier
 * gathers refusals by page. Unload and ObjectCleanup end the edit, guarded by m_unloaded, and roll
 * back what was not committed. Handlers on the shared lists refresh profiles, override rows and
 * preview meanwhile.
 */
#include "windows/frmInvItemEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "app/AppMembers.h"
#include "app/CGblEbayDomain.h"
#include "app/CGblEbayDomainList.h"
#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppConst.h"
#include "app/KyGlobals.h"
#include "controls/CtlCatChooser.h"
#include "controls/SpellButton.h"
#include "controls/URLLink.h"
#include "controls/ctlShipping.h"
#include "controls/frmEnlargedPreview.h"
#include "foundation/records/CDatEditor.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrPartnerList.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"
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
#include "windows/frmInvManager.h"
#include "windows/frmNotifier.h"

namespace ky {

namespace {

const QString kProfilesHelp = QStringLiteral(
    "<html><body><font style=\"font-family:MS Sans Serif; font-size: 10pt\"><b>Using Profiles with Inventory "
    "Items</b><br><br><b>Select a profile</b> from the drop down menu to associate it with the inventory item.  When "
    "you drag the inventory item to a batch, the profile will fill-in the batch listing site information.<br><br><b>"
    "Create new profiles</b> or <b>edit an existing profile</b> by selecting the Profile Manager button.<br><br><b>"
    "Override Profile Categories</b> by first selecting the check box, then changing the category number.  Select "
    "the <b>Browse button</b> if you need help finding a category number.</body></html>");

// Fetched from the application on each call and possibly null, so callers test the result before
// using it.
std::shared_ptr<CUsrProfileList> profiles() {
  return KyGlobals::KyApp().memberAs<CUsrProfileList>(AppMember::UsrProfileList);
}


// The category of the text on the site: commas removed, trimmed.
std::shared_ptr<CGblSiteCatOrGrp> categoryOf(const CGblSite& site, QString text) {
  text.remove(QLatin1Char(','));
  text = text.trimmed();
  // Text with nothing left after the trimming gives null without a lookup on the site.
  return text.isEmpty() ? nullptr : site.Category(text);
}

}  // namespace

// ===== the window

frmInvItemEdit::frmInvItemEdit(frmMainMDI* main, QWidget* parent) : QWidget(parent), m_main(main) {
  setObjectName(kFormName);
  // Closing alone does not delete the widget; Unload reports the end of the edit to the registry
  // instead.
  setAttribute(Qt::WA_DeleteOnClose, false);
  KyGlobals::KyincNoInstances(kFormName);
  // The controls come first: the handlers made in subscribe, the tooltips and the shipping mode
  // below all work on them.
  buildControls();
  subscribe();
  m_tooltip = std::make_unique<CTooltip>();
  KyAppSetHelpTooltips(this, *m_tooltip);
  ctlShippingInv->ModeBatchEditor();
}

frmInvItemEdit::~frmInvItemEdit() {
  // The flag is already set after Unload, and also for an editor that open gave up, so the cleanup
  // is skipped in both cases.
  if (!m_unloaded) {
    m_unloaded = true;
    ObjectCleanup();
  }
  KyGlobals::KyAppLog(QStringLiteral("frmInvItemEdit TERMINATED"));
  KyGlobals::KydecNoInstances(kFormName);
}

void frmInvItemEdit::buildControls() {
  auto* outer = new QVBoxLayout(this);
  Tabs = new QTabWidget(this);
  Tabs->setObjectName(QStringLiteral("Tabs"));
  outer->addWidget(Tabs, 1);
  // The preview's site tabs come with the override rows, one per site.
  SiteTabs = new QTabBar(this);
  // The bar has to exist before buildSitePage runs, because buildOverrideRows adds its tabs;
  // buildPreviewPage later puts it into the preview's layout.
  SiteTabs->setObjectName(QStringLiteral("SiteTabs"));
  // The order of the pages fixes the indices 0, 1 and 2, which tabClicked, ShowSection,
  // MarkSection and the partner list handler use as plain numbers.
  Tabs->addTab(buildBasicPage(), QStringLiteral("Basic Information"));
  Tabs->addTab(buildSitePage(), QStringLiteral("Site Information"));
  Tabs->addTab(buildPreviewPage(), QStringLiteral("Preview"));
  // Connected only after the pages are in: adding the first page makes it current, and tabClicked
  // would then reach for help icons that the loop below has yet to create.
  connect(Tabs, &QTabWidget::currentChanged, this, [this](int i) { tabClicked(i); });

  auto* foot = new QHBoxLayout;
  // One help icon per page, all at one place; the page shown decides which is seen.
  const QPixmap picture = style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16);
  auto* helpPlace = new QFrame(this);
  helpPlace->setObjectName(QStringLiteral("imgDownBound1"));
  helpPlace->setFrameShape(QFrame::Box);
  helpPlace->setFixedSize(24, 24);
  for (int i = 0; i < 3; ++i) {
    iconHelp[i] = new QLabel(helpPlace);
    iconHelp[i]->setObjectName(QStringLiteral("iconHelp%1").arg(i + 1));
    iconHelp[i]->setPixmap(picture);
    iconHelp[i]->setGeometry(4, 4, 16, 16);
  }
  foot->addWidget(helpPlace);
  foot->addStretch(1);
  Finish_Button = new QPushButton(QStringLiteral("OK"), this);
  Finish_Button->setObjectName(QStringLiteral("Finish_Button"));
  Cancel_Button = new QPushButton(QStringLiteral("Cancel"), this);
  Cancel_Button->setObjectName(QStringLiteral("Cancel_Button"));
  // Escape cancels, as the close box does.
  Cancel_Button->setShortcut(QKeySequence(Qt::Key_Escape));
  foot->addWidget(Finish_Button);
  foot->addWidget(Cancel_Button);
  outer->addLayout(foot);
  connect(Finish_Button, &QPushButton::clicked, this, [this] { FinishClicked(); });
  connect(Cancel_Button, &QPushButton::clicked, this, [this] { CancelClicked(); });
  // 6200 twips high; the layout keeps the window as large as its pages need where
  // their fonts ask for more.
  resize(780, 620);
}

QWidget* frmInvItemEdit::buildBasicPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Page0"));
  auto* g = new QGridLayout(page);
  const CKyAppConst& k = KyGlobals::KyAppConst();
  // r is the current grid row and is raised with the last widget of a row. Title takes row 0, SKU
  // and UPC share row 1, the description row 2, the pictures row 3, the two price groups row 4 and
  // shipping row 5; the stretch goes to row 6, so spare height collects at the bottom.
  int r = 0;
  g->addWidget(ListingFormFields::Caption(page, QStringLiteral("Title:"), k.USR_INVITEM_TITLE()), r, 0);
  Title = ListingFormFields::Box(page, "Title");
  g->addWidget(Title, r++, 1, 1, 4);
  // The tooltip follows the text, so a title longer than its box can still be read in full.
  connect(Title, &QLineEdit::textChanged, this, [this](const QString& text) { Title->setToolTip(text); });
  g->addWidget(ListingFormFields::Caption(page, QStringLiteral("SKU:"), k.USR_INVITEM_SKU()), r, 0);
  SKU = ListingFormFields::Box(page, "SKU");
  g->addWidget(SKU, r, 1);
  g->addWidget(new QLabel(QStringLiteral("UPC:"), page), r, 2);
  UPC = ListingFormFields::Box(page, "UPC");
  g->addWidget(UPC, r++, 3);
  g->addWidget(new QLabel(QStringLiteral("Description: (HTML ok)"), page), r, 0, Qt::AlignTop);
  Desc = new QPlainTextEdit(page);
  Desc->setObjectName(QStringLiteral("Desc"));
  Desc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Desc->setMaximumHeight(80);
  g->addWidget(Desc, r, 1, 1, 3);
  auto* descTools = new QVBoxLayout;
  cmdHTMLDescription = new QPushButton(QStringLiteral("HTML Editor"), page);
  cmdHTMLDescription->setObjectName(QStringLiteral("cmdHTMLDescription"));
  SpellButtonX = new SpellButton(page);
  SpellButtonX->setObjectName(QStringLiteral("SpellButtonX"));
  SpellButtonX->setWindow(Desc);
  descTools->addWidget(cmdHTMLDescription);
  descTools->addWidget(SpellButtonX);
  descTools->addStretch(1);
  g->addLayout(descTools, r++, 4);
  connect(cmdHTMLDescription, &QPushButton::clicked, this, [this] { ListingFormFields::EditHtml(this, Desc); });
  // A change turns the spell button red unless the spell checker is making it. Loading the
  // description also lands here, which is why FillFromItem resets the colour afterwards.
  connect(Desc, &QPlainTextEdit::textChanged, this, [this] {
    if (!SpellButtonX->Spelling()) SpellButtonX->setRed(true);
  });

  CtlImgSel1 = new CtlImgSel(page);
  CtlImgSel1->setObjectName(QStringLiteral("CtlImgSel1"));
  CtlImgSel1->setMinimumHeight(100);
  g->addWidget(CtlImgSel1, r++, 0, 1, 5);

  auto* basic = new QGroupBox(QStringLiteral("Basic Information"), page);
  auto* bl = new QGridLayout(basic);
  bl->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Qty Available:"), k.USR_INVITEM_QTY_NOW()), 0, 0);
  QtyNow = ListingFormFields::Box(basic, "QtyNow");
  bl->addWidget(QtyNow, 0, 1);
  bl->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Avg Item Cost:"), k.USR_INVITEM_AVG_COST()), 1, 0);
  AvgCost = ListingFormFields::Box(basic, "AvgCost");
  bl->addWidget(AvgCost, 1, 1);
  g->addWidget(basic, r, 0, 1, 2);

  auto* auction = new QGroupBox(QStringLiteral("Auction / Store Information"), page);
  auto* al = new QGridLayout(auction);
  al->addWidget(ListingFormFields::Caption(auction, QStringLiteral("Starting Bid:"), k.USR_INVITEM_START_BID()), 0, 0);
  StartBid = ListingFormFields::Box(auction, "StartBid");
  al->addWidget(StartBid, 0, 1);
  al->addWidget(ListingFormFields::Caption(auction, QStringLiteral("Reserve Price:"), k.USR_INVITEM_PRICE_RESERVE()), 1, 0);
  PriceReserve = ListingFormFields::Box(auction, "PriceReserve");
  al->addWidget(PriceReserve, 1, 1);
  al->addWidget(ListingFormFields::Caption(auction, QStringLiteral("Instant Buy*:"), k.USR_INVITEM_PRICE_BUY()), 2, 0);
  PriceBuy = ListingFormFields::Box(auction, "PriceBuy");
  al->addWidget(PriceBuy, 2, 1);
  auto* note = new QLabel(QStringLiteral("*Price at which seller will close auction immediately and sell item. Also "
                                         "used for eBay Fixed Price items and eBay Store items."),
                          auction);
  note->setWordWrap(true);
  al->addWidget(note, 0, 2, 3, 1);
  al->setColumnStretch(2, 1);
  g->addWidget(auction, r++, 2, 1, 3);

  // "Shipping Options" carries the label of the first shipping amount.
  auto* shipping = new QGroupBox(QStringLiteral("Shipping Options"), page);
  shipping->setObjectName(k.USR_INVITEM_SHIP_AMOUNT_1() + QStringLiteral("Label"));
  auto* sl = new QGridLayout(shipping);
  ctlShippingInv = new ctlShipping(shipping);
  ctlShippingInv->setObjectName(QStringLiteral("ctlShippingInv"));
  // The control places its rows itself: the layout keeps its own size.
  ctlShippingInv->setMinimumSize(ctlShippingInv->size() + QSize(0, 14));
  sl->addWidget(ctlShippingInv, 0, 0, 1, 8);
  // The labels the notifier paints for the weight, length and width ("x" separators).
  auto* weightLabel = ListingFormFields::Caption(shipping, QStringLiteral("Weight:"), k.USR_BATCH_WEIGHT());
  sl->addWidget(weightLabel, 1, 0);
  editWeight = ListingFormFields::Box(shipping, "editWeight");
  editWeight_lbs = ListingFormFields::Box(shipping, "editWeight_lbs");
  editWeight_oz = ListingFormFields::Box(shipping, "editWeight_oz");
  editWeight_lbs->setMaxLength(3);
  editWeight_oz->setMaxLength(3);
  sl->addWidget(editWeight, 1, 1);
  sl->addWidget(new QLabel(QStringLiteral("="), shipping), 1, 2);
  sl->addWidget(editWeight_lbs, 1, 3);
  sl->addWidget(new QLabel(QStringLiteral("lbs"), shipping), 1, 4);
  sl->addWidget(editWeight_oz, 1, 5);
  sl->addWidget(new QLabel(QStringLiteral("oz"), shipping), 1, 6);
  sl->addWidget(new QLabel(QStringLiteral("Dimensions(in):"), shipping), 2, 0);
  auto* dims = new QHBoxLayout;
  editLength = ListingFormFields::Box(shipping, "editLength");
  editWidth = ListingFormFields::Box(shipping, "editWidth");
  editHeight = ListingFormFields::Box(shipping, "editHeight");
  auto* lengthLabel = ListingFormFields::Caption(shipping, QStringLiteral("x"), k.USR_BATCH_LENGTH());
  auto* widthLabel = ListingFormFields::Caption(shipping, QStringLiteral("x"), k.USR_BATCH_WIDTH());
  dims->addWidget(editLength);
  dims->addWidget(lengthLabel);
  dims->addWidget(editWidth);
  dims->addWidget(widthLabel);
  dims->addWidget(editHeight);
  sl->addLayout(dims, 2, 1, 1, 6);
  g->addWidget(shipping, r++, 0, 1, 5);
  // textEdited comes from typing only, not from setText, so filling the boxes or splitting the
  // weight in code does not count as a change by the seller.
  for (QLineEdit* e : {editWeight, editWeight_lbs, editWeight_oz})
    connect(e, &QLineEdit::textEdited, this, [this] { m_weightChanged = true; });
  // eventFilter casts what it watches to QWidget without a test, so only widgets may be added to
  // this list. The boxes named here have their text selected on focus; the weight boxes are also
  // checked when they lose it.
  for (QWidget* w : std::initializer_list<QWidget*>{StartBid, QtyNow, PriceReserve, AvgCost, PriceBuy, editWeight,
                                                   editWeight_lbs, editWeight_oz, editLength, editWidth, editHeight})
    w->installEventFilter(this);
  g->setRowStretch(r, 1);
  return page;
}

QWidget* frmInvItemEdit::buildSitePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Page1"));
  auto* v = new QVBoxLayout(page);
  auto* profileFrame = new QGroupBox(page);
  profileFrame->setObjectName(QStringLiteral("ProfileFrame"));
  auto* pl = new QHBoxLayout(profileFrame);
  pl->addWidget(new QLabel(QStringLiteral("Use Profile"), profileFrame));
  ProfileCombo = new QComboBox(profileFrame);
  ProfileCombo->setObjectName(QStringLiteral("ProfileCombo"));
  ProfileCombo->setMinimumWidth(220);
  pl->addWidget(ProfileCombo);
  cmdProfile = new QPushButton(QStringLiteral("Profile Manager"), profileFrame);
  cmdProfile->setObjectName(QStringLiteral("cmdProfile"));
  pl->addWidget(cmdProfile);
  pl->addStretch(1);
  v->addWidget(profileFrame);
  // activated reports choices by the user only, so setting the index in FillProfileList does not
  // come back as a new choice.
  connect(ProfileCombo, &QComboBox::activated, this, [this](int) { ProfileChosen(); });
  connect(cmdProfile, &QPushButton::clicked, this, [this] {
    if (m_main) m_main->ShowProfileManager();
  });

  auto* middle = new QHBoxLayout;
  OverrideCatLabel = new QGroupBox(QStringLiteral("Override profile category"), page);
  // Named by the field constant plus "Label", the same pattern as the shipping group. Problems
  // with the override rows are reported on the override field, not on single rows.
  OverrideCatLabel->setObjectName(KyGlobals::KyAppConst().USR_INVITEM_OVERRIDE_CATEGORIES() + QStringLiteral("Label"));
  auto* ol = new QVBoxLayout(OverrideCatLabel);
  Picture1 = new QScrollArea(OverrideCatLabel);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setWidgetResizable(true);
  Picture1->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("Frame1"));
  // The rows and their layout go in before setWidget, since QScrollArea expects its widget to have
  // its layout by then.
  buildOverrideRows(inner);
  Picture1->setWidget(inner);
  ol->addWidget(Picture1);
  middle->addWidget(OverrideCatLabel, 3);

  auto* help = new QVBoxLayout;
  dhtmlMessage = new QTextBrowser(page);
  dhtmlMessage->setObjectName(QStringLiteral("dhtmlMessage"));
  dhtmlMessage->setHtml(kProfilesHelp);
  help->addWidget(dhtmlMessage, 1);
  URLLink1 = new URLLink(page);
  URLLink1->setObjectName(QStringLiteral("URLLink1"));
  URLLink1->setText(QStringLiteral("Learn more about Profiles"));
  URLLink1->setDEST(QStringLiteral("help"));
  URLLink1->setMinimumHeight(22);
  URLLink1->setAutoFillBackground(true);
  URLLink1->setBackgroundRole(QPalette::Base);
  help->addWidget(URLLink1);
  middle->addLayout(help, 2);
  v->addLayout(middle, 1);
  return page;
}

// Makes one row and one preview tab for each site except the storefront. k counts the sites kept,
// not those visited, so row, tab and object name stay in step: with the storefront second among
// three sites, the rows are 0 and 1, named chkSite1 and chkSite2, and the tabs are 0 and 1 as
// well.
void frmInvItemEdit::buildOverrideRows(QWidget* inner) {
  auto* g = new QGridLayout(inner);
  const auto sites = KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList);
  int k = 0;
  // Without a site list the loop runs over an empty vector, which leaves the page with no rows and
  // the preview with no tabs.
  for (const auto& site : sites ? sites->sites() : std::vector<std::shared_ptr<CGblSite>>{}) {
    if (!site || site->num() == KyGlobals::STOREFRONT_ID()) continue;
    OverrideRow row;
    row.site = site;
    row.chkSite = new QCheckBox(inner);
    row.chkSite->setObjectName(QStringLiteral("chkSite%1").arg(k + 1));
    row.lblSite = new QLabel(site->FullName(), inner);
    row.lblSite->setObjectName(QStringLiteral("lblSite%1").arg(k + 1));
    row.lblSite->setEnabled(false);
    row.CtlCat = new CtlCatChooser(inner);
    row.CtlCat->setObjectName(QStringLiteral("CtlCat%1").arg(k + 1));
    row.CtlCat->setSite(site);
    row.CtlCat->setSpecEnabled(site->SupportsItemSpecific());
    row.CtlCat->setFromInventory(true);
    row.CtlCat->setChooserEnabled(false);
    g->addWidget(row.chkSite, k, 0);
    g->addWidget(row.lblSite, k, 1);
    g->addWidget(row.CtlCat, k, 2);
    // The handler keeps the index and not a reference to the row, because later push_back calls
    // may move the rows in memory.
    const size_t index = m_rows.size();
    // clicked is not emitted by setChecked, so the setChecked call inside setRowTicked does not
    // start this handler again.
    connect(row.chkSite, &QCheckBox::clicked, this, [this, index](bool on) { setRowTicked(m_rows[index], on); });
    m_rows.push_back(row);
    SiteTabs->addTab(site->FullName());
    // ShowPreview reads this id back to find the profile's settings for the site.
    SiteTabs->setTabData(k, site->Id());
    ++k;
  }
  g->setColumnStretch(2, 1);
  g->setRowStretch(k, 1);
}

QWidget* frmInvItemEdit::buildPreviewPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Page2"));
  auto* v = new QVBoxLayout(page);
  v->addWidget(SiteTabs);
  PreviewHTML = IHtmlView::create(page);
  PreviewHTML->widget()->setObjectName(QStringLiteral("PreviewHTML"));
  v->addWidget(PreviewHTML->widget(), 1);
  auto* foot = new QHBoxLayout;
  cmdEnlarge = new QPushButton(QStringLiteral("Enlarged Preview"), page);
  cmdEnlarge->setObjectName(QStringLiteral("cmdEnlarge"));
  foot->addWidget(cmdEnlarge);
  foot->addStretch(1);
  v->addLayout(foot);
  connect(cmdEnlarge, &QPushButton::clicked, this, [this] { ShowEnlargedPreview(); });
  // tabBarClicked also comes for the tab that is already current, so a click there redraws the
  // preview. It brings -1 for a click beside the tabs, which leaves the choice as it is. The index
  // is set first because ShowPreview works from the current tab.
  connect(SiteTabs, &QTabBar::tabBarClicked, this, [this](int index) {
    if (index >= 0) SiteTabs->setCurrentIndex(index);
    ShowPreview();
  });
  return page;
}

// Follows the application's shared lists. The connections are collected so that ObjectCleanup can
// cut them when the edit ends, which may be well before the widget is destroyed.
void frmInvItemEdit::subscribe() {
  CKyApp& app = KyGlobals::KyApp();
  m_listConnections << ListingFormFields::FollowDeletedPictures(this, m_copy);
  if (const auto list = profiles()) {
    // The list can change before Init has made an edit copy, and FillProfileList reads the copy
    // without a test.
    m_listConnections << connect(list.get(), &CUsrProfileList::ListChanged, this, [this] {
      if (m_copy) FillProfileList();
    });
    m_listConnections << connect(list.get(), &CUsrProfileList::ChildModified, this, &frmInvItemEdit::onProfileModified);
  }
  if (const auto partners = app.memberAs<CUsrPartnerList>(AppMember::UsrPartnerList))
    m_listConnections << connect(partners.get(), &CUsrPartnerList::ListChanged, this, [this] {
      // Only the visible preview page is redrawn; the other pages build the preview when the
      // seller switches to it.
      if (Tabs->currentIndex() == 2) ShowPreview();
    });
}

bool frmInvItemEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) Utilities::SelectAllText(static_cast<QWidget*>(watched));
  // The check waits until a weight box loses focus after typing, so half-typed values are not
  // judged. m_filling keeps it quiet while FillFromItem writes the boxes.
  if (event->type() == QEvent::FocusOut && m_weightChanged && !m_filling &&
      (watched == editWeight || watched == editWeight_lbs || watched == editWeight_oz)) {
    // The name tells CheckWeightFields which side was edited: empty for the single weight box,
    // "weight_lbs_oz" for the pounds or ounces box.
    const QString name = watched == editWeight ? QString() : QStringLiteral("weight_lbs_oz");
    // A refused weight leaves m_weightChanged set and returns the focus, so leaving the box again
    // repeats the check.
    if (Utilities::CheckWeightFields(name, editWeight, editWeight_lbs, editWeight_oz))
      m_weightChanged = false;
    else
      static_cast<QWidget*>(watched)->setFocus();
  }
  // The filter only looks on; the box still gets its focus event.
  return QWidget::eventFilter(watched, event);
}

// ===== opening

void frmInvItemEdit::InstallServices(frmMainMDI& main) {
  // The opener is stored outside this window and may be called after the main window is gone. The
  // QPointer is null by then, and the opener answers with nullptr.
  QPointer<frmMainMDI> window(&main);
  frmInvManager::setEditorOpener(
      [window](frmInvManager& manager, const std::shared_ptr<CUsrInvItem>& item, bool newItem) -> QWidget* {
        if (!window) return nullptr;
        return open(*window, &manager, item, newItem);
      });
}

// Builds the editor, puts it into the MDI area and starts the edit. Returns null when Init fails,
// after letting go of the item. With no MDI area the editor stays a plain child of the main
// window.
frmInvItemEdit* frmInvItemEdit::open(frmMainMDI& main, frmInvManager* manager, const std::shared_ptr<CUsrInvItem>& item,
                                     bool newItem) {
  auto* editor = new frmInvItemEdit(&main);
  QMdiSubWindow* sub = main.mdiArea() ? main.mdiArea()->addSubWindow(editor) : nullptr;
  // addSubWindow gives the frame it creates WA_DeleteOnClose, which would destroy the editor
  // inside it on closing, so the attribute is taken off again.
  if (sub) sub->setAttribute(Qt::WA_DeleteOnClose, false);
  editor->Init(manager, item, newItem);
  if (editor->IsError()) {
    // The item goes back to its caller, which hands it back.
    editor->m_editor.reset();
    editor->m_item.reset();
    // Marks the edit as ended, so the destructor does not run ObjectCleanup and its rollback for
    // an item that has gone back to the caller.
    editor->m_unloaded = true;
    // Deleting the frame deletes the editor inside it, and Qt then drops the editor's own pending
    // deletion. The second call serves the case without an MDI area. Both are deferred, so neither
    // object vanishes under running code.
    if (sub) sub->deleteLater();
    editor->deleteLater();
    return nullptr;
  }
  if (sub) {
    sub->move(0, 0);
    sub->show();
    if (main.mdiArea()) main.mdiArea()->setActiveSubWindow(sub);
  }
  editor->show();
  return editor;
}

// Starts the edit: makes the copy, links its refusals to the notifier, then fills the window. A
// standard exception on the way ends in m_isError and a message box; nothing is thrown on, so the
// caller has to ask IsError.
void frmInvItemEdit::Init(frmInvManager* manager, const std::shared_ptr<CUsrInvItem>& item, bool newItem) {
  try {
    m_manager = manager;
    m_item = item;
    m_newItem = newItem;
    m_editor = CDatEditor::create();
    m_notifier = std::make_unique<CFormNotifier>();
    m_notifier->Init(this, false);
    // The null test comes first, so StartEdit is not called without an item.
    if (!m_item || !m_editor->StartEdit(m_item, newItem)) throw std::runtime_error("no edit copy");
    m_copy = std::dynamic_pointer_cast<CUsrInvItem>(m_editor->DataItem());
    if (!m_copy) throw std::runtime_error("no edit copy");
    // Set before FillFromItem, whose Validate call reports bad values through this callback.
    m_copy->setOnFieldInvalid([this](IDatField* field, const QString& msg) {
      if (m_notifier) m_notifier->FieldInvalid(field, msg);
    });
    SetFieldLimits();
    FillFromItem();
    UpdateCaption();
    // The key is made from the item handed in, not from the copy. It is set only after the filling
    // has succeeded, so an empty key tells Unload that there is nothing to close in the registry.
    m_key = FormRegistry::RegistryKey(FormRegistry::kInvItemEdit, m_item.get());
    ShowSection(0);
    // The copy counts as unmodified from here, after the filling, so what opening the window did
    // to it does not bring up the question in ConfirmClose.
    m_copy->setIsModified(false);
    // Item specifics of the old kind are given up; the inventory hears of it on OK only.
    const int legacy = m_copy->ItemSpecific()->Dict().Count();
    m_copy->ItemSpecific()->Dict().RemoveAll();
    show();
    if (legacy > 0) frmNotifier::shared().DisplayMessage(kSpecificsRemoved, true, QString(), false);
  } catch (const std::exception&) {
    m_isError = true;
    ShellMessages::ask(QStringLiteral("QdPro"), KyGlobals::KyAppConst().MSG_NO_SITE(), ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::Critical, ShellMessages::Answer::Ok);
  }
}

// The one table that ties boxes to fields. SetFieldLimits, FillFromItem and ReadIntoItem all walk
// it, so a pair added here is limited, loaded and read back together. It needs m_copy. The pounds
// and ounces boxes are left out because they are only another view of editWeight, and Desc because
// it is not a QLineEdit.
std::vector<std::pair<QLineEdit*, IDatField*>> frmInvItemEdit::textBoxes() const {
  return {{Title, m_copy->title()},
          {UPC, m_copy->UPC()},
          {SKU, m_copy->SKU()},
          {StartBid, m_copy->StartBid()},
          {PriceReserve, m_copy->PriceReserve()},
          {PriceBuy, m_copy->PriceBuy()},
          {editWeight, m_copy->Weight()},
          {editLength, m_copy->Length()},
          {editWidth, m_copy->width()},
          {editHeight, m_copy->height()},
          {AvgCost, m_copy->AvgCost()},
          {QtyNow, m_copy->QtyNow()}};
}

void frmInvItemEdit::SetFieldLimits() {
  for (const auto& [edit, field] : textBoxes()) Utilities::SetControlLength(edit, field, -1);
  // The picture control shares ownership of the copy's own picture and glint fields and works on
  // them directly. That is why ReadIntoItem has no step that fetches pictures from it and only
  // asks whether the field is valid.
  CtlImgSel1->Init(std::static_pointer_cast<CDatFieldImgSet>(m_copy->Images()->shared_from_this()), -1, false,
                   nullptr, std::static_pointer_cast<CDatFieldGlintSet>(m_copy->glints()->shared_from_this()));
}

// Init calls this once, so the caption keeps the title the item had on opening while the seller
// edits the box.
void frmInvItemEdit::UpdateCaption() {
  setWindowTitle(m_newItem ? kNewCaption
                           : QStringLiteral("Editing inventory listing titled '") +
                                 Utilities::FieldText(m_copy->title(), false) + QLatin1Char('\''));
}

// Loads the window from the copy. While m_filling is set, eventFilter skips the weight check and
// tabClicked draws no preview, as the boxes hold only part of the values.
void frmInvItemEdit::FillFromItem() {
  m_filling = true;
  for (const auto& [edit, field] : textBoxes()) edit->setText(field->ValueText());
  Desc->setPlainText(Utilities::FieldText(m_copy->desc(), false));
  // Works on the weight box, so it has to follow the loop that fills it.
  Utilities::SplitWeight(QString(), editWeight, editWeight_lbs, editWeight_oz);
  // Sets m_profile, which FillOverrideRows reads next for the rows without an override of their
  // own.
  FillProfileList();
  FillOverrideRows();
  ListingFormFields::FillShipping(*ctlShippingInv, ListingFormFields::ShippingOf(*m_copy));
  // Setting the description above turned the button red; text just loaded is not a change by the
  // seller.
  SpellButtonX->setRed(false);
  m_weightChanged = false;
  m_filling = false;
  // Invalid and missing values show red labels from the start.
  m_notifier->StartValidate(m_copy.get());
  m_copy->Validate();
}

// ===== the profile and the override rows

void frmInvItemEdit::FillProfileList() {
  // Clearing and refilling would otherwise send index changes for entries that nobody chose.
  const QSignalBlocker block(ProfileCombo);
  ProfileCombo->clear();
  // Refreshed before the test for the list, so the override rows see the copy's present profile
  // even when there is no list to show.
  m_profile = m_copy->ProfileItem();
  const auto list = profiles();
  if (!list) return;
  const QString selected = m_profile ? Utilities::FieldText(m_profile->Name(), false) : QString();
  for (const auto& p : list->Profiles()) {
    if (!p) continue;
    const QString name = Utilities::FieldText(p->Name(), false);
    ProfileCombo->addItem(name);
    if (name == selected) ProfileCombo->setCurrentIndex(ProfileCombo->count() - 1);
  }
}

// Stores the chosen profile's key in the copy and redraws the rows that follow the profile.
// Choosing the profile already in use, compared by key, changes nothing.
void frmInvItemEdit::ProfileChosen() {
  const auto list = profiles();
  const auto chosen = list ? list->ProfileByName(ProfileCombo->currentText()) : nullptr;
  if (!chosen || (m_profile && chosen->key() == m_profile->key())) return;
  m_profile = chosen;
  ListingFormFields::SetRaw(*m_copy, m_copy->ProfileKey(), chosen->key());
  // m_profile must be set by now, as the rows take their categories from it. Rows that are ticked
  // keep their own.
  FillOverrideRows();
}

// Compared by key and not by address, so the signal may carry another object for the same profile.
void frmInvItemEdit::onProfileModified(IDatItem* profile) {
  if (m_copy && m_profile && profile && profile->key() == m_profile->key()) FillOverrideRows();
}

// Serves both a click and the filling. After a click the box already has this state and setChecked
// does nothing; from FillOverrideRows it sets the box.
void frmInvItemEdit::setRowTicked(OverrideRow& row, bool ticked) {
  row.chkSite->setChecked(ticked);
  row.lblSite->setEnabled(ticked);
  // A ticked row edits the article's own item specifics; a row that is not ticked
  // works on a scratch set, so that the profile's categories it shows never empty them.
  if (row.site->SupportsItemSpecific()) {
    // The chooser of a ticked row writes straight into the copy's sets, so ReadIntoItem has no
    // step to collect them. There is one pair of sets per item, so two ticked rows work on the
    // same pair. A row not ticked gets a new empty dictionary at each call.
    row.CtlCat->setItemSpecific1(ticked ? m_copy->ItemSpecific1()->sharedDict() : std::make_shared<Dictionary>());
    row.CtlCat->setItemSpecific2(ticked ? m_copy->ItemSpecific2()->sharedDict() : std::make_shared<Dictionary>());
  }
  row.CtlCat->setChooserEnabled(ticked);
}

// Gives each row that is not ticked either the item's own override, which ticks it, or the
// profile's categories, shown disabled. It runs at loading and again when the profile is changed
// or another one is chosen.
void frmInvItemEdit::FillOverrideRows() {
  const Dictionary& overrides = m_copy->OverrideCategories()->Dict();
  for (OverrideRow& row : m_rows) {
    // A ticked row holds what the seller entered, which a change of profile must not overwrite.
    if (row.chkSite->isChecked()) continue;
    const CGblSite& site = *row.site;
    const QString value = overrides.item(site.Id()).toString();
    bool ticked = false;
    if (!value.trimmed().isEmpty()) {
      if (site.TwoCategories()) {
        // With two categories the comma separates them: "1234,5678" gives 1234 and 5678, and
        // "1234" leaves the second null. An unknown first category drops the override and the row
        // falls back to the profile; an unknown second one still ticks the row with the first
        // alone.
        const QStringList parts = value.split(QLatin1Char(','));
        const auto first = categoryOf(site, parts.value(0));
        const auto second = parts.size() >= 2 ? categoryOf(site, parts.value(1)) : nullptr;
        if (first) {
          showCategories(row, first, second);
          ticked = true;
        }
      } else if (const auto cat = categoryOf(site, value)) {
        // With one category the whole value is looked up, and categoryOf drops commas, so "1,234"
        // is looked up as 1234.
        showCategories(row, cat, nullptr);
        ticked = true;
      }
    }
    // The order differs on purpose between the two cases. An override's text is set before the row
    // is ticked, while for the profile's categories the scratch sets go in first, so that setting
    // their text works on those.
    if (ticked) {
      setRowTicked(row, true);
      continue;
    }
    // The profile's categories, shown only: the profile itself is not changed.
    setRowTicked(row, false);
    // With no profile, or no settings of it for this site, both categories stay null and the row
    // shows what textOf makes of that.
    const auto settings = m_profile ? m_profile->ItemSiteById(site.Id()) : nullptr;
    const auto first = settings ? categoryOf(site, Utilities::FieldText(settings->Category(), false)) : nullptr;
    const auto second = settings && site.TwoCategories()
                            ? categoryOf(site, Utilities::FieldText(settings->SecondCategory(), false))
                            : nullptr;
    showCategories(row, first, second);
  }
}

void frmInvItemEdit::showCategories(OverrideRow& row, const std::shared_ptr<CGblSiteCatOrGrp>& first,
                                    const std::shared_ptr<CGblSiteCatOrGrp>& second) {
  row.CtlCat->textBox()->setEditText(CtlCatChooser::textOf(first, second, row.site->TwoCategories()));
}

// Returns null for a site without a row, such as the storefront. The pointer goes into m_rows and
// holds only as long as that vector is not changed.
const frmInvItemEdit::OverrideRow* frmInvItemEdit::rowOf(const QString& siteId) const {
  for (const OverrideRow& row : m_rows)
    if (row.site->Id() == siteId) return &row;
  return nullptr;
}

// Checks the ticked rows, then writes them to the copy in three steps: gather the problems of all
// rows, empty the item specifics that have no domain, and replace the override field if something
// changed. With a problem it stops after the first step and returns false.
bool frmInvItemEdit::CheckOverrideRows() {
  QString problems;
  // Item specifics whose category has no domain are emptied, but only by a check
  // that passes: a refused OK changes nothing.
  std::vector<CDatFieldDict*> emptied;
  const auto domains = KyGlobals::KyApp().memberAs<CGblEbayDomainList>(AppMember::EbayDomainList);
  for (const OverrideRow& row : m_rows) {
    if (!row.chkSite->isChecked()) continue;
    const CGblSite& site = *row.site;
    const auto first = row.CtlCat->Category();
    const auto second = site.TwoCategories() ? row.CtlCat->SecondCategory() : nullptr;
    QString text = row.CtlCat->CategoryText();
    // A blank still splits into one part, so an empty row is reported for its first category only.
    if (text.isEmpty()) text = QStringLiteral(" ");
    const QStringList parts = text.split(QLatin1Char(','));
    bool found = false;
    if (!first) {
      problems += QLatin1Char('\n') + kCategoryInvalid + site.FullName() + QLatin1Char('.');
      found = true;
    }
    // A second category is optional, but once the text has a comma it must be a known one: "1234"
    // passes without it, "1234," followed by an unknown number does not.
    if (site.TwoCategories() && parts.size() >= 2 && !second) {
      problems += QLatin1Char('\n') + kSecondInvalid + site.FullName() + QLatin1Char('.');
      found = true;
    }
    // found being false guarantees that both pointers are set: a missing first category, or a
    // missing second one after a comma, has raised it above.
    if (site.TwoCategories() && parts.size() >= 2 && !found && first->CatValue() == second->CatValue())
      problems += QLatin1Char('\n') + kSameCategories;
    if (!site.SupportsItemSpecific()) continue;
    // Checks one set of item specifics against the domain of its category. A null category is
    // looked up with an empty number, and a set without a domain is only noted for emptying,
    // because a later row may still refuse the whole check.
    auto checkSpecifics = [&](const std::shared_ptr<CGblSiteCatOrGrp>& cat, CDatFieldDict* values) {
      const QString number = cat ? cat->CatValue() : QString();
      const auto domain = domains ? domains->ebayDomainByCateg(number) : nullptr;
      if (!domain) {
        emptied.push_back(values);
        return;
      }
      bool ok = true;
      QString msg;
      domain->Validate(&values->Dict(), number, ok, msg);
      if (!ok) problems += QLatin1Char('\n') + msg;
    };
    checkSpecifics(first, m_copy->ItemSpecific1());
    checkSpecifics(second, m_copy->ItemSpecific2());
  }
  CDatFieldDict* field = m_copy->OverrideCategories();
  if (!problems.isEmpty()) {
    // The problems of all rows go out as one message on the override field, each starting on a new
    // line.
    m_notifier->FieldInvalid(field, problems);
    return false;
  }
  for (CDatFieldDict* values : emptied) {
    // Two ticked rows can note the same set twice; the second time it is already empty and is
    // passed over. A set that was empty before does not mark the copy as modified.
    if (values->Dict().isEmpty()) continue;
    values->Dict().RemoveAll();
    // Marked by hand, since the set is emptied directly and not through its field's
    // ValidateAndSet.
    m_copy->setIsModified(true);
  }
  // A copy of the overrides brought up to date; the article's item specifics are
  // left as they are for the rows that are not ticked.
  auto updated = CDatFieldDict::create();
  // Working on a copy keeps the field's present value intact until ValidateAndSet decides on the
  // new one.
  CDatFieldDict::copyDict(field->Dict(), updated->Dict());
  Dictionary& d = updated->Dict();
  bool changed = false;
  // Only sites with a row are touched; entries for others stay as copied. With A="1" and B="2"
  // stored, A ticked with "5", B not ticked and C ticked with "7", the result is A="5" and C="7".
  for (const OverrideRow& row : m_rows) {
    const QString id = row.site->Id();
    if (row.chkSite->isChecked()) {
      const QString text = row.CtlCat->CategoryText();
      if (d.Exists(id)) {
        if (d.item(id).toString() != text) {
          d.setItem(id, text);
          changed = true;
        }
      } else if (!text.isEmpty()) {
        d.Add(id, text);
        changed = true;
      }
    } else if (d.Exists(id)) {
      d.Remove(id);
      changed = true;
    }
  }
  // An unchanged set is not written again, so a mere check, as the preview makes one, leaves the
  // field alone.
  if (!changed) return true;
  return field->ValidateAndSet(Variant(std::static_pointer_cast<KyObject>(updated)));
}

// ===== reading the window

bool frmInvItemEdit::ReadIntoItem() {
  // Offers the whole window to the edit copy and returns whether everything was accepted. It does
  // not stop at the first refusal: each later step stands left of "&& ok", so it still runs and
  // the notifier hears of all problems at once. Accepted values are in the copy even when the
  // result is false; the stored item is not written here.
  bool ok = true;
  // Refusals from here on are booked under page 0, which is how HasErrors can later name the page
  // to open.
  m_notifier->MarkSection(0);
  // Each box offered to its field: accepted, the box shows the field's own text;
  // refused, it keeps what the seller typed.
  for (const auto& [edit, field] : textBoxes()) edit->setText(Utilities::SetFieldText(field, edit->text(), ok));
  // Written only when the text differs, since setPlainText resets the cursor and the undo history.
  // The signals are blocked because text given back by the field is no edit and must not turn the
  // spell button red.
  if (Desc->toPlainText() != Utilities::FieldText(m_copy->desc(), false)) {
    const QSignalBlocker block(Desc);
    Desc->setPlainText(Utilities::SetFieldText(m_copy->desc(), Desc->toPlainText(), ok));
  }
  ok = m_copy->Images()->isValid() && ok;
  ListingFormFields::ReadShipping(*ctlShippingInv, *m_copy, ListingFormFields::ShippingOf(*m_copy));
  // Follows ReadShipping, so the shipping values have been handed to the copy before the control
  // reports its own problems.
  ok = ctlShippingInv->validate(m_notifier.get(), false) && ok;
  // The override rows are on page 1. The mark goes back to 0 afterwards, so that later refusals
  // are not booked under the site page.
  m_notifier->MarkSection(1);
  ok = CheckOverrideRows() && ok;
  m_notifier->MarkSection(0);
  return ok;
}

// ===== pages, preview

void frmInvItemEdit::ShowSection(int section) {
  // Setting the index that is already current sends no signal, so tabClicked is called directly
  // then. Init depends on this: page 0 is current from the start, and the call hides the other two
  // help icons.
  if (Tabs->currentIndex() != section)
    Tabs->setCurrentIndex(section);
  else
    tabClicked(section);
}

void frmInvItemEdit::tabClicked(int index) {
  for (int i = 0; i < 3; ++i) iconHelp[i]->setVisible(i == index);
  // Switching to the preview reads the window and draws it anew, but not before there is a copy or
  // while the boxes are being filled.
  if (index == 2 && m_copy && !m_filling) ShowPreview();
  if (m_main) m_main->RefreshMenus(false);
}

// Draws the item as the chosen site would show it, using the settings of the profile named in the
// combo box. Doing so writes the window's values into the edit copy, not into the stored item.
void frmInvItemEdit::ShowPreview() {
  if (!m_copy || SiteTabs->currentIndex() < 0) return;
  QString siteKey = SiteTabs->tabData(SiteTabs->currentIndex()).toString();
  // eBay Motors lists with the profile's eBay settings.
  if (siteKey == KyGlobals::EBAYMOTORS()) siteKey = KyGlobals::EBAY();
  const auto list = profiles();
  const auto profile = list ? list->ProfileByName(ProfileCombo->currentText()) : nullptr;
  const auto settings = profile ? profile->ItemSiteById(siteKey) : nullptr;
  // The notifier is started before the reading, as in FinishClicked. The result is not used: the
  // preview shows what the copy holds even when some values were refused.
  m_notifier->StartValidate(m_copy.get());
  ReadIntoItem();
  // Without settings for the site the preview is left blank. The text is kept because
  // ShowEnlargedPreview passes it on.
  m_previewHtml = settings ? m_copy->GetPreviewHTML(*settings) : QString();
  PreviewHTML->setHtml(m_previewHtml);
}

frmEnlargedPreview* frmInvItemEdit::enlargedPreview() const { return m_enlarged.data(); }

// The enlarged window gets the main window as its parent if there is one. A null result leaves
// m_enlarged as it was.
void frmInvItemEdit::ShowEnlargedPreview() {
  if (frmEnlargedPreview* window = ListingFormFields::ShowEnlargedPreview(
          *PreviewHTML, m_previewHtml, m_main ? static_cast<QWidget*>(m_main.data()) : this))
    m_enlarged = window;
}

// ===== OK, Cancel, closing

void frmInvItemEdit::FinishClicked() {
  // Does nothing before an edit copy exists or after the edit has ended.
  if (!m_copy || m_unloaded) return;
  m_notifier->StartValidate(m_copy.get());
  const bool ok = ReadIntoItem();
  int section = 0;
  // Also sets section to the page that has the errors, which is opened below.
  const bool problems = m_notifier->HasErrors(section);
  // Both must agree: ok covers what the reading returned, problems what was reported to the
  // notifier on the way.
  if (ok && !problems) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored before the result is looked at, so a refused write does not
    // leave it on.
    const bool written = m_editor->Commit(false, true);
    QApplication::restoreOverrideCursor();
    // A refused write keeps the window open with the seller's values.
    if (!written) return;
    Unload();
    return;
  }
  // The page is switched before the errors are shown, so the marked fields are in view. A failure
  // without a reported error stays on the present page.
  if (problems) ShowSection(section);
  m_notifier->ShowErrors();
}

// Reads the window first, so values just typed count as changes when the question is decided.
// Returns false when the window should stay open.
bool frmInvItemEdit::ConfirmClose() {
  ReadIntoItem();
  return Utilities::ConfirmExitIfModified(m_copy.get());
}

void frmInvItemEdit::CancelClicked() {
  if (m_unloaded) return;
  // Without an edit copy there is nothing to lose and no question is asked.
  if (m_copy && !ConfirmClose()) return;
  Unload();
}

void frmInvItemEdit::closeEvent(QCloseEvent* event) {
  // Once the edit has ended, by OK, Cancel or an earlier close, the event passes without asking
  // again.
  if (m_unloaded) return event->accept();
  if (m_copy && !ConfirmClose()) return event->ignore();
  event->accept();
  Unload();
}

// Ends the edit once; later calls return at the flag. It is set before the registry is told, so a
// close event arriving meanwhile is accepted by closeEvent without a question.
void frmInvItemEdit::Unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  // The key is empty when Init did not get as far as setting it, and the registry is then left
  // alone.
  if (m_main && !m_key.isEmpty()) m_main->registry().CloseFormInvItemEdit(this, m_key);
  ObjectCleanup();
}

// Releases the edit's objects. It is also reached from the destructor, where an escaping exception
// would end the program, so standard exceptions stop here.
void frmInvItemEdit::ObjectCleanup() {
  try {
    // The handlers are cut first, so a change in a shared list cannot reach them once m_copy is
    // reset.
    for (const auto& c : m_listConnections) disconnect(c);
    m_listConnections.clear();
    // The callback uses this window's notifier, so it is taken off before the rollback and before
    // the copy is let go.
    if (m_copy) m_copy->setOnFieldInvalid({});
    // What was not written back is let go: a new article goes back to the
    // allocator unsaved, an existing one stays as it was stored.
    if (m_editor) m_editor->RollBack();
    m_editor.reset();
    m_copy.reset();
    m_item.reset();
    m_profile.reset();
    m_manager = nullptr;
  } catch (const std::exception&) {
  }
}

// ===== IForm

void frmInvItemEdit::GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) {
  Utilities::EditorMenuInfo(this, data, objectName, availOpt);
}
void frmInvItemEdit::EditMenuCopy(CTransferData& data) { Utilities::CopyFromActiveControl(this, data); }
void frmInvItemEdit::EditMenuPaste(CTransferData& data) { Utilities::PasteToActiveControl(this, data); }
void frmInvItemEdit::EditMenuDelete() { Utilities::DeleteInActiveControl(this); }
// Passes the edit copy and not the stored item, since unsaved changes are only in the copy. It is
// null once the edit has ended.
bool frmInvItemEdit::CancelExit(bool askUser) { return Utilities::EditorCancelExit(this, m_copy.get(), askUser); }

}  // namespace ky
