/*
 * Edits a store listing, or many at once, in a window inside the main window's MDI area. The batch
 * window reaches it through the hooks of InstallServices, which lead to open and from there to
 * Init. Init has a CDatEditor give a working copy, m_copy, fills the form from it and shows the
 * window. The form is read back into that copy on OK, on closing and before a preview, and only a
 * commit carries the copy to the real listing. Each way out ends in Unload, which releases the
 * copy and the registry entry once.
 */
#include "windows/frmBatchItemStorefrontEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>

#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/KyGlobals.h"
#include "controls/CtlCatChooser.h"
#include "controls/SpellButton.h"
#include "controls/ctlShipping.h"
#include "controls/frmEnlargedPreview.h"
#include "foundation/records/CDatEditor.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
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
#include "ui/HelpTooltips.h"
#include "windows/CFormNotifier.h"
#include "windows/ListingFormFields.h"
#include "windows/MultiItemApplier.h"
#include "windows/frmBatchManager.h"
#include "windows/frmItemCreationMessage.h"
#include "windows/frmNotifier.h"

namespace ky {

namespace {

const QString kFalse = QStringLiteral("false");
const QString kTrue = QStringLiteral("true");
// The window was laid out in twips; the screen counts 15 to a pixel.
constexpr int kWidth = 11010 / 15;
// 11010 / 15 gives 734 pixels across and 5340 / 15 gives 356 down. These are minimum values, since
// buildControls takes the larger of them and the layout's own size hint.
constexpr int kHeight = 5340 / 15;

// Null when the application has no site list or one of another type, so callers test the result
// before looking up a site.
std::shared_ptr<CGblSiteList> catalogue() {
  return std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList());
}


// A label that opens a page of the web service.
QLabel* link(QWidget* parent, const char* name, const QString& text, const QString& page) {
  // The "#" target is only there to make the text a link. The label does not open it; it emits
  // linkActivated, and the handler goes to the page captured by value.
  auto* l = new QLabel(QStringLiteral("<a href=\"#\">") + text.toHtmlEscaped() + QStringLiteral("</a>"), parent);
  l->setObjectName(QLatin1String(name));
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  QObject::connect(l, &QLabel::linkActivated, l, [page] { KyGlobals::browsego(page); });
  return l;
}

QLabel* helpIcon(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setFrameShape(QFrame::Box);
  l->setFixedSize(24, 24);
  l->setAlignment(Qt::AlignCenter);
  l->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
  return l;
}

}  // namespace

// ===== the window

frmBatchItemStorefrontEdit::frmBatchItemStorefrontEdit(frmMainMDI* main, QWidget* parent)
    : QWidget(parent), m_main(main) {
  setObjectName(QStringLiteral("frmBatchItemStorefrontEdit"));
  // Closing must not delete the object: closeEvent runs Unload, and FinishClicked and Init still
  // read members such as m_unloaded after an Unload.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  setWindowTitle(QStringLiteral("My Store"));
  buildControls();
  KyGlobals::KyincNoInstances(QStringLiteral("frmBatchItemStorefrontEdit"));
}

frmBatchItemStorefrontEdit::~frmBatchItemStorefrontEdit() {
  // Cut here because the handlers use members of this class, which are gone by the time the
  // QObject base would disconnect them. After Unload the list is already empty.
  for (const auto& c : m_subscriptions) disconnect(c);
  KyGlobals::KydecNoInstances(QStringLiteral("frmBatchItemStorefrontEdit"));
}

// Builds Basic Information as page 0 and Preview as page 1. ShowSection, tabClicked, the
// MarkSection(0) calls and the partner list handler in Init all use these indexes, so a new page
// in front would shift them.
void frmBatchItemStorefrontEdit::buildControls() {
  auto* outer = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("TabStrip1"));
  outer->addWidget(m_tabs, 1);
  const CKyAppConst& k = KyGlobals::KyAppConst();

  // --- Basic Information: the listing on the left, price, category and shipping on the right
  auto* basic = new QWidget;
  auto* columns = new QHBoxLayout(basic);
  auto* left = new QGridLayout;
  int r = 0;
  left->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Title:"), k.USR_BATCH_TITLE()), r, 0);
  Title = ListingFormFields::Box(basic, "Title");
  left->addWidget(Title, r, 1);
  left->addWidget(ListingFormFields::Caption(basic, QStringLiteral("SKU:"), k.USR_BATCH_SKU()), r, 2);
  SKU = ListingFormFields::Box(basic, "SKU");
  left->addWidget(SKU, r, 3);
  left->addWidget(ListingFormFields::Caption(basic, QStringLiteral("UPC:"), k.USR_BATCH_ISBN()), r, 4);
  ISBN = ListingFormFields::Box(basic, "ISBN");
  left->addWidget(ISBN, r++, 5);
  auto* descHead = new QHBoxLayout;
  descHead->addWidget(ListingFormFields::Caption(basic, QStringLiteral("Description: (HTML ok)"), k.USR_BATCH_DESC()));
  descHead->addStretch(1);
  cmdHTMLDescription = new QPushButton(QStringLiteral("HTML Editor"), basic);
  cmdHTMLDescription->setObjectName(QStringLiteral("cmdHTMLDescription"));
  descHead->addWidget(cmdHTMLDescription);
  SpellButtonX = new SpellButton(basic);
  SpellButtonX->setObjectName(QStringLiteral("SpellButtonX"));
  descHead->addWidget(SpellButtonX);
  left->addLayout(descHead, r++, 0, 1, 6);
  Desc = new QPlainTextEdit(basic);
  Desc->setObjectName(QStringLiteral("Desc"));
  Desc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Desc->setCenterOnScroll(false);
  left->addWidget(Desc, r++, 0, 1, 6);
  auto* pictures = new QHBoxLayout;
  CtlImgSel1 = new CtlImgSel(basic);
  CtlImgSel1->setObjectName(QStringLiteral("CtlImgSel1"));
  CtlImgSel1->setMinimumHeight(110);
  pictures->addWidget(CtlImgSel1, 1);
  shpImageValid = new QFrame(basic);
  shpImageValid->setObjectName(QStringLiteral("shpImageValid"));
  shpImageValid->setFixedSize(10, 10);
  // The yellow square is a warning mark beside the pictures. It stays hidden until the end of
  // Init, which shows it when the listing's ImagesValid is false.
  shpImageValid->setStyleSheet(QStringLiteral("background: yellow"));
  shpImageValid->hide();
  pictures->addWidget(shpImageValid, 0, Qt::AlignTop);
  left->addLayout(pictures, r++, 0, 1, 6);
  columns->addLayout(left, 3);

  auto* right = new QVBoxLayout;
  auto* price = new QGroupBox(QStringLiteral("Set Price"), basic);
  price->setObjectName(QStringLiteral("framePrice"));
  auto* pg = new QGridLayout(price);
  pg->addWidget(ListingFormFields::Caption(price, QStringLiteral("Price:"), k.USR_BATCH_START_BID()), 0, 0);
  StartBid = ListingFormFields::Box(price, "StartBid");
  pg->addWidget(StartBid, 0, 1);
  pg->addWidget(ListingFormFields::Caption(price, QStringLiteral("Qty available:"), k.USR_BATCH_QTY_AVAIL()), 1, 0);
  QtyAvail = ListingFormFields::Box(price, "QtyAvail");
  pg->addWidget(QtyAvail, 1, 1);
  pg->addWidget(ListingFormFields::Caption(price, QStringLiteral("Qty in store:"), k.USR_BATCH_QTY()), 2, 0);
  Qty = ListingFormFields::Box(price, "Qty");
  pg->addWidget(Qty, 2, 1);
  auto* store = new QLabel(price);
  store->setObjectName(QStringLiteral("imgStore"));
  store->setText(QStringLiteral("<a href=\"#\">Tarsel Store</a>"));
  connect(store, &QLabel::linkActivated, this, [] { KyGlobals::browsego(QStringLiteral("promo_ky_sf")); });
  pg->addWidget(store, 0, 2, 3, 1);
  lblSignUp = new QLabel(QStringLiteral("To send items to Tarsel Store, please sign-up for a Store Plan."), price);
  lblSignUp->setObjectName(QStringLiteral("lblSignUp"));
  lblSignUp->setWordWrap(true);
  pg->addWidget(lblSignUp, 3, 0, 1, 3);
  auto* signUp = new QHBoxLayout;
  lnkSignUp = link(price, "lnkSignUp", QStringLiteral("Click here"), QStringLiteral("signup_ky_sf"));
  lblToSignUp = new QLabel(QStringLiteral("to sign up"), price);
  lblToSignUp->setObjectName(QStringLiteral("lblToSignUp"));
  signUp->addWidget(lnkSignUp);
  signUp->addWidget(lblToSignUp);
  signUp->addStretch(1);
  pg->addLayout(signUp, 4, 0, 1, 3);
  right->addWidget(price);

  CategoryLabel = new QGroupBox(QStringLiteral("Category"), basic);
  CategoryLabel->setObjectName(QStringLiteral("CategoryLabel"));
  auto* cg = new QVBoxLayout(CategoryLabel);
  CategoryChooser = new CtlCatChooser(CategoryLabel);
  CategoryChooser->setObjectName(QStringLiteral("CategoryChooser"));
  cg->addWidget(CategoryChooser);
  auto* edit = new QHBoxLayout;
  edit->addWidget(link(CategoryLabel, "lnkCategories", QStringLiteral("Click here"), QStringLiteral("categ_ky_sf")));
  edit->addWidget(new QLabel(QStringLiteral("to edit categories,"), CategoryLabel));
  edit->addStretch(1);
  cg->addLayout(edit);
  cg->addWidget(new QLabel(QStringLiteral("then synch and restart QdPro."), CategoryLabel));
  right->addWidget(CategoryLabel);

  auto* shipping = new QGroupBox(QStringLiteral("Shipping Options"), basic);
  shipping->setObjectName(k.USR_BATCH_WINNING_BIDDER_NOTIFICATION() + QStringLiteral("Label"));
  auto* sh = new QHBoxLayout(shipping);
  ctlShipping1 = new ctlShipping(shipping);
  ctlShipping1->setObjectName(QStringLiteral("ctlShipping1"));
  ctlShipping1->ModeBatchEditor();
  // Takes the larger of the control's present size and its size hint in each direction, so the
  // layout cannot squeeze it below either.
  ctlShipping1->setMinimumSize(ctlShipping1->size().expandedTo(ctlShipping1->sizeHint()));
  sh->addWidget(ctlShipping1, 1);
  auto* measures = new QGridLayout;
  measures->addWidget(ListingFormFields::Caption(shipping, QStringLiteral("Weight:"), k.USR_BATCH_WEIGHT()), 0, 0);
  editWeight = ListingFormFields::Box(shipping, "editWeight");
  measures->addWidget(editWeight, 0, 1);
  measures->addWidget(new QLabel(QStringLiteral("="), shipping), 0, 2);
  editWeight_lbs = ListingFormFields::Box(shipping, "editWeight_lbs");
  editWeight_oz = ListingFormFields::Box(shipping, "editWeight_oz");
  // Three characters allow at most 999 in the pounds box and in the ounces box.
  editWeight_lbs->setMaxLength(3);
  editWeight_oz->setMaxLength(3);
  measures->addWidget(editWeight_lbs, 1, 1);
  measures->addWidget(new QLabel(QStringLiteral("lbs"), shipping), 1, 2);
  measures->addWidget(editWeight_oz, 2, 1);
  measures->addWidget(new QLabel(QStringLiteral("oz"), shipping), 2, 2);
  measures->addWidget(ListingFormFields::Caption(shipping, QStringLiteral("Dimensions(in):"), k.USR_BATCH_LENGTH()), 3, 0);
  editLength = ListingFormFields::Box(shipping, "editLength");
  editWidth = ListingFormFields::Box(shipping, "editWidth");
  editHeight = ListingFormFields::Box(shipping, "editHeight");
  auto* dims = new QHBoxLayout;
  dims->addWidget(editLength);
  dims->addWidget(new QLabel(QStringLiteral("x"), shipping));
  dims->addWidget(editWidth);
  dims->addWidget(new QLabel(QStringLiteral("x"), shipping));
  dims->addWidget(editHeight);
  measures->addLayout(dims, 4, 0, 1, 3);
  sh->addLayout(measures);
  right->addWidget(shipping);
  right->addStretch(1);
  columns->addLayout(right, 2);
  m_tabs->addTab(basic, QStringLiteral("Basic Information"));

  // --- Preview
  auto* previewPage = new QWidget;
  auto* pp = new QVBoxLayout(previewPage);
  m_preview = IHtmlView::create(previewPage);
  pp->addWidget(m_preview->widget(), 1);
  cmdEnlargedPreview = new QPushButton(QStringLiteral("Enlarged Preview"), previewPage);
  cmdEnlargedPreview->setObjectName(QStringLiteral("cmdEnlargedPreview"));
  pp->addWidget(cmdEnlargedPreview, 0, Qt::AlignRight);
  m_tabs->addTab(previewPage, QStringLiteral("Preview"));
  // Connected only after both pages are in. Adding the first page already changes the current
  // index, and tabClicked would then use the help icons, which are created further down.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) { tabClicked(i); });

  // --- below the pages: the help icon pair of the page shown, OK and Cancel
  auto* foot = new QHBoxLayout;
  iconHelp1 = helpIcon(this, "iconHelp1");
  iconHelp2 = helpIcon(this, "iconHelp2");
  // Page 0 is current at the start, so only its icon shows; tabClicked swaps the two from then on.
  iconHelp2->hide();
  foot->addWidget(iconHelp1);
  foot->addWidget(iconHelp2);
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
  connect(cmdEnlargedPreview, &QPushButton::clicked, this, [this] { EnlargedPreview(); });
  connect(cmdHTMLDescription, &QPushButton::clicked, this, [this] { ListingFormFields::EditHtml(this, Desc); });
  // Marks the spelling button red when the seller changes the description. Text set by FillForm
  // and changes made by the spelling check itself are left out, or the button would be red from
  // the start.
  connect(Desc, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_filling && !SpellButtonX->Spelling()) SpellButtonX->setRed(true);
  });

  // textEdited comes from typing and not from setText, so filling the form or splitting a weight
  // into pounds and ounces does not set the flag.
  for (QLineEdit* e : {editWeight, editWeight_lbs, editWeight_oz})
    connect(e, &QLineEdit::textEdited, this, [this] { m_weightChanged = true; });
  // The boxes whose focus changes eventFilter handles. A box added to the form gets none of that
  // behaviour unless it is listed here, and for select-on-entry in the filter's own list too.
  for (QWidget* w : std::initializer_list<QWidget*>{Title, SKU, ISBN, Desc, StartBid, Qty, QtyAvail, editWeight,
                                                   editWeight_lbs, editWeight_oz, editLength, editWidth, editHeight})
    w->installEventFilter(this);
  SetHelpTooltips(this, m_tooltip);
  resize(kWidth, kHeight);
  // The window cannot be resized by the seller. It is fixed at 734 by 356 pixels, or larger where
  // the contents ask for more.
  setFixedSize(sizeHint().expandedTo(QSize(kWidth, kHeight)));
}

// Selects the contents of the number boxes when they gain the focus, and on leaving tidies the
// caret and checks a changed weight. Each event is still passed to the base class, so the boxes
// keep their normal handling.
bool frmBatchItemStorefrontEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (QWidget* w : std::initializer_list<QWidget*>{StartBid, Qty, QtyAvail, editWeight, editWeight_lbs,
                                                     editWeight_oz, editLength, editWidth, editHeight})
      if (watched == w) Utilities::SelectAllText(w);
  } else if (event->type() == QEvent::FocusOut && !m_filling) {
    if (watched == Title || watched == SKU || watched == ISBN) Utilities::CaretToEnd(static_cast<QWidget*>(watched));
    if (watched == Desc) {
      // The description's caret moves only if the configuration asks for it; without a
      // configuration it stays where the seller left it.
      const auto cfg = KyGlobals::KyApp().cfg();
      if (cfg && cfg->DescSetCursorToEnd()) Utilities::CaretToEnd(Desc);
    }
    // The box just left decides which side was typed: the single weight box, or the pounds and
    // ounces pair, which is named by its own kind. CheckWeightFields returns true for a refusal.
    // The changed flag then stays set, so the weight is checked again the next time one of these
    // boxes is left.
    if (m_weightChanged && (watched == editWeight || watched == editWeight_lbs || watched == editWeight_oz)) {
      const QString kind = watched == editWeight ? QString() : QStringLiteral("weight_lbs_oz");
      // A refused weight keeps the focus in its box (the message was shown there).
      if (Utilities::CheckWeightFields(kind, editWeight, editWeight_lbs, editWeight_oz))
        static_cast<QWidget*>(watched)->setFocus();
      else
        m_weightChanged = false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmBatchItemStorefrontEdit::changeEvent(QEvent* event) {
  // Acts on becoming active, not on losing activation, where isActiveWindow is false. The spelling
  // button is pointed at this window's description again on each activation, and the main window's
  // menus are refreshed to match.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    SpellButtonX->setWindow(Desc);
    if (m_main) m_main->RefreshMenus(false);
  }
  QWidget::changeEvent(event);
}

// ===== opening

void frmBatchItemStorefrontEdit::Init(frmBatchManager* parent, const std::shared_ptr<CUsrBatchItem>& item,
                                      QString& key, const Request& request) {
  // The key comes in as the registry's name for this window and is also the result: kClosedKey
  // means that the window has already unloaded and must not be shown. That happens when the
  // listing or its site cannot be set up, and when a complete new listing was committed without
  // being displayed.
  m_parent = parent;
  m_item = item;
  m_newItem = request.newItem;
  m_multi = request.multiItem;
  m_targets = request.targets;
  m_key = key;
  // Kept hidden until the end, because two of the paths below close the editor before the seller
  // should see anything.
  hide();
  // Once the batch window closes, the plain pointer to it would dangle. With it cleared,
  // FinishClicked opens another batch window for the listing.
  if (parent) m_subscriptions.push_back(connect(parent, &frmBatchManager::AboutToClose, this, [this] { m_parent = nullptr; }));
  m_subscriptions << ListingFormFields::FollowDeletedPictures(this, m_copy);
  if (auto partners = std::dynamic_pointer_cast<CUsrPartnerList>(KyGlobals::KyApp().UsrPartnerList()))
    m_subscriptions.push_back(connect(partners.get(), &CUsrPartnerList::ListChanged, this, [this] {
      // A change in the partner list rebuilds the preview only if that page is showing; otherwise
      // the next visit to the page builds it anyway.
      if (m_tabs->currentIndex() == 1) tabClicked(1);
    }));
  if (!m_item || !InitSiteInfo(request)) {
    // Unload takes the registry entry away under m_key, the key as it was handed in. The caller's
    // variable is changed only afterwards, and separately.
    Unload();
    key = kClosedKey;
    return;
  }
  SetFieldLimits();
  // True only for a new listing that passes validation, so existing listings and multi-item forms
  // go straight on to being shown.
  if (FillForm()) {
    m_copy->setIsModified(false);
    int section = 0;
    // HasErrors also reports the page of the problem through section, and ShowSection brings that
    // page to the front.
    if (m_notifier->HasErrors(section)) {
      ShowSection(section);
    } else {
      // A new listing that is complete already joins its batch without being shown.
      FinishClicked();
      // FinishClicked returns nothing, so the unloaded flag tells whether the commit went through.
      // If it did not, opening goes on and the seller gets the filled form.
      if (m_unloaded) {
        key = kClosedKey;
        return;
      }
    }
  }
  // Taken after FillForm, so the later CheckIfChangedFromBackup compares with the listing as the
  // seller first saw it, including the values that filling itself wrote.
  m_copy->SiteSpecific()->MakeBackup();
  m_pasted = request.pasted;
  // Filling writes shipping options and, without a store plan, quantities into the copy. Clearing
  // the flag here keeps those from counting as the seller's changes, which would make Cancel ask
  // for confirmation on an untouched form.
  m_copy->setIsModified(false);
  UpdateCaption();
  shpImageValid->setVisible(!m_item->ItemValidity().ImagesValid);
  show();
  setFocus();
}

// Sets up m_editor, m_notifier, m_copy and m_site, on which the rest of the class relies. An
// existing listing goes straight to the editor. A new one first gets its site and starting values
// on m_item, and only then is StartEdit called, so the working copy begins with them. False means
// that the listing cannot be edited; Init then unloads.
bool frmBatchItemStorefrontEdit::InitSiteInfo(const Request& request) {
  m_editor = CDatEditor::create();
  m_notifier = std::make_unique<CFormNotifier>();
  // While a multi-item form is filled, the blank listing's problems are not collected.
  m_notifier->Init(this, m_multi);
  const auto sites = catalogue();
  if (!m_newItem) {
    if (!m_editor->StartEdit(m_item, false)) return false;
    m_copy = std::dynamic_pointer_cast<CUsrBatchItem>(m_editor->DataItem());
    if (!m_copy) return false;
    m_copy->setMultiEdit(m_multi);
    bindCopy();
    // An existing listing keeps the site it names; if the catalogue does not know that site, there
    // are no limits or categories to work with and opening fails.
    const auto site = sites ? sites->SiteById(Utilities::FieldText(m_copy->site(), false)) : nullptr;
    if (!site) return false;
    setSiteSettings(site);
    return true;
  }
  std::shared_ptr<CGblSite> site = request.site;
  // A site given in the request wins over the one stored in the listing, which is only the
  // fallback.
  if (!site && sites) site = sites->SiteById(Utilities::FieldText(m_item->site(), false));
  if (!site) return false;
  m_item->site()->SetRawValue(site->Id());
  if (request.invItem) {
    // An inventory item supplies the starting contents, and the request the quantity. Without one,
    // the default profile's settings for this site are pasted; if there is no such profile, or it
    // has none for the site, the listing stays blank.
    m_item->PasteInvItem(*request.invItem, kFalse);
    m_item->qty()->SetRawValue(Variant(request.quantity));
  } else if (const auto list = std::dynamic_pointer_cast<CUsrProfileList>(KyGlobals::KyApp().UsrProfileList())) {
    if (const auto profile = list->GetDefaultProfile())
      if (const auto settings = profile->ItemSiteById(site->Id())) m_item->PasteProfileItemSite(*settings);
  }
  if (!m_editor->StartEdit(m_item, true)) return false;
  m_copy = std::dynamic_pointer_cast<CUsrBatchItem>(m_editor->DataItem());
  if (!m_copy) return false;
  m_copy->setMultiEdit(m_multi);
  bindCopy();
  setSiteSettings(site);
  ListingFormFields::SetRaw(*m_copy, m_copy->site(), site->Id());
  return true;
}

void frmBatchItemStorefrontEdit::bindCopy() {
  // Sends each refused field value to the notifier, which collects the problems for ShowErrors. A
  // picture problem is also shown at once in a message. The handler captures this window, so
  // Unload removes it from the copy before the notifier is destroyed.
  m_copy->setOnFieldInvalid([this](IDatField* field, const QString& msg) {
    if (!m_notifier) return;
    if (dynamic_cast<CDatFieldImgSet*>(field))
      ShellMessages::ask(QStringLiteral("QdPro"), msg, ShellMessages::Buttons::Ok, ShellMessages::Icon::Warning,
                         ShellMessages::Answer::Ok);
    m_notifier->FieldInvalid(field, msg);
  });
}

void frmBatchItemStorefrontEdit::setSiteSettings(const std::shared_ptr<CGblSite>& site) {
  m_site = site;
  // A site limit of 0 or less means no limit, and 32767 is the default maximum length of a
  // QLineEdit. A site limit of 80 would stop typing at 80 characters.
  Title->setMaxLength(site->maxTitleLength() > 0 ? site->maxTitleLength() : 32767);
}

// Needs m_copy and m_site from InitSiteInfo. The image selector receives the copy's own picture
// and glint fields as shared pointers, so choices made there go to the working copy directly and
// ReadForm only has to ask whether the pictures are valid.
void frmBatchItemStorefrontEdit::SetFieldLimits() {
  Utilities::SetControlLength(Title, m_copy->title(), m_site->maxTitleLength() > 0 ? m_site->maxTitleLength() : -1);
  Utilities::SetControlLength(SKU, m_copy->SKU(), -1);
  Utilities::SetControlLength(ISBN, m_copy->ISBN(), -1);
  CtlImgSel1->Init(std::static_pointer_cast<CDatFieldImgSet>(m_copy->Images()->shared_from_this()),
                   m_copy->maxImages(), m_site->ExtraImageForCounter(), this,
                   std::static_pointer_cast<CDatFieldGlintSet>(m_copy->glints()->shared_from_this()));
  CtlImgSel1->setAcceptGlint(m_site->MaxGlintlines());
}

// Shows the copy in the form, then validates it. m_filling is set meanwhile so that the
// description, focus and preview handlers do not take the filling for the seller's work. The
// result is true only for a new listing without problems, which Init may commit unseen.
bool frmBatchItemStorefrontEdit::FillForm() {
  m_filling = true;
  Title->setText(Utilities::FieldText(m_copy->title(), false));
  Desc->setPlainText(Utilities::FieldText(m_copy->desc(), false));
  SKU->setText(Utilities::FieldText(m_copy->SKU(), false));
  ISBN->setText(Utilities::FieldText(m_copy->ISBN(), false));
  StartBid->setText(Utilities::FieldText(m_copy->StartBid(), false));
  // Without a store plan the store has no categories and no stock of its own. A new
  // listing starts that way; a listing made before keeps what it holds.
  const bool plan = KyGlobals::SFCategDepth() != 0;
  for (QWidget* w : std::initializer_list<QWidget*>{lblSignUp, lblToSignUp, lnkSignUp}) w->setVisible(!plan);
  Qty->setEnabled(plan);
  CategoryChooser->setEnabled(plan);
  if (!plan && m_newItem) {
    // Written to the copy before the quantity boxes are filled from it below, so the form opens
    // with 0 in store, 1 available and no category.
    m_copy->qty()->SetRawValue(Variant(0));
    m_copy->Category()->SetRawValue(QString());
    m_copy->QtyAvail()->SetRawValue(Variant(1));
  }
  Qty->setText(Utilities::FieldText(m_copy->qty(), false));
  QtyAvail->setText(Utilities::FieldText(m_copy->QtyAvail(), false));
  FillCategories();
  editWeight->setText(Utilities::FieldText(m_copy->Weight(), false));
  // Works out the pounds and ounces boxes from the weight box, so it must follow the line that
  // fills that box.
  Utilities::SplitWeight(QString(), editWeight, editWeight_lbs, editWeight_oz);
  editLength->setText(Utilities::FieldText(m_copy->Length(), false));
  editWidth->setText(Utilities::FieldText(m_copy->width(), false));
  editHeight->setText(Utilities::FieldText(m_copy->height(), false));
  ListingFormFields::FillShipping(*ctlShipping1, *m_copy);

  // The shipping options are read back from the control before it is validated, so the copy holds
  // what the control really shows. The control's check stands first in the && so that it runs, and
  // reports its problems, even when the listing has already failed.
  bool valid = m_copy->Validate();
  ListingFormFields::ReadShipping(*ctlShipping1, *m_copy);
  valid = ctlShipping1->validate(m_notifier.get()) && valid;
  SpellButtonX->setRed(false);
  m_filling = false;
  return m_newItem && valid;
}

void frmBatchItemStorefrontEdit::FillCategories() {
  // The chooser gets its site before any category is selected in it. The second category is set
  // only for sites that take two.
  CategoryChooser->setSite(m_site, m_copy->GetCategoryType());
  CategoryChooser->setCategory(m_site->Category(Utilities::FieldText(m_copy->Category(), false)));
  CategoryChooser->setSpecEnabled(false);
  if (m_site->TwoCategories())
    CategoryChooser->setSecondCategory(m_site->Category(Utilities::FieldText(m_copy->Category1(), false)));
}

// ===== reading the form

void frmBatchItemStorefrontEdit::readBox(IDatField* field, QLineEdit* box, bool& ok, bool multi) {
  // In a normal edit an unchanged box is skipped, so its field is not written. In a multi-item
  // edit an empty box means "leave as it is", and any other text is written. The box then shows
  // the text SetFieldText returns, which may differ from what was typed.
  if (multi ? box->text().isEmpty() : box->text() == Utilities::FieldText(field, false)) return;
  box->setText(Utilities::SetFieldText(field, box->text(), ok));
}

// Takes the chooser's text apart at the comma: "12, 34" gives 12 as the first category and 34 as
// the second. Problems are reported against the category frame and turn ok false; ok is never set
// back to true here, so earlier failures survive.
void frmBatchItemStorefrontEdit::readCategories(bool& ok) {
  const QString name = m_site->FullName() + QStringLiteral("Category");
  const auto setRaw = [this](IDatField* field, const QString& value) {
    ListingFormFields::SetRaw(*m_copy, field, value);
  };
  if (CategoryChooser->Category()) {
    const QStringList parts = CategoryChooser->CategoryText().split(QLatin1Char(','));
    const QString first = parts.value(0).trimmed();
    setRaw(m_copy->Category(), first);
    // Removes the complaint of an earlier reading first, so that a corrected category does not
    // keep its old message.
    m_notifier->DataClear(CategoryLabel);
    if (parts.size() == 2) {
      const QString second = parts.value(1).trimmed();
      setRaw(m_copy->Category1(), second);
      // "12,12" is refused as a repeated category. The check after it catches a second text that
      // the chooser cannot match to a category, while an empty second part passes that one.
      if (first == second) {
        ok = false;
        m_notifier->DataInvalid(name, CategoryLabel, QStringLiteral("First and second category should be different."));
      }
      if (!CategoryChooser->SecondCategory() && !second.isEmpty()) {
        ok = false;
        m_notifier->DataInvalid(name, CategoryLabel, QStringLiteral("Second category not valid."));
      }
    } else {
      // Without exactly two parts there is no second category, and one stored earlier must be
      // cleared or it would stay in the listing.
      setRaw(m_copy->Category1(), QString());
    }
  } else if (KyGlobals::SFCategDepth() > 0) {
    ok = false;
    m_notifier->DataInvalid(name, CategoryLabel, QStringLiteral("Category not valid"));
  }
}

// Copies the whole form into the working copy and returns whether everything was accepted. Reading
// does not stop at the first problem, so the notifier can gather them all. It is also called for
// the preview and before closing, so it must be harmless to run repeatedly and must not commit
// anything.
bool frmBatchItemStorefrontEdit::ReadForm() {
  bool ok = true;
  m_notifier->MarkSection(0);
  readBox(m_copy->title(), Title, ok, false);
  // Compared first because setPlainText drops the undo history and moves the caret; an untouched
  // description should keep both.
  if (Desc->toPlainText() != Utilities::FieldText(m_copy->desc(), false))
    Desc->setPlainText(Utilities::SetFieldText(m_copy->desc(), Desc->toPlainText(), ok));
  readBox(m_copy->SKU(), SKU, ok, false);
  readBox(m_copy->ISBN(), ISBN, ok, false);
  readBox(m_copy->StartBid(), StartBid, ok, false);
  readBox(m_copy->qty(), Qty, ok, false);
  readBox(m_copy->QtyAvail(), QtyAvail, ok, false);
  readBox(m_copy->Weight(), editWeight, ok, false);
  readBox(m_copy->Length(), editLength, ok, false);
  readBox(m_copy->width(), editWidth, ok, false);
  readBox(m_copy->height(), editHeight, ok, false);
  ok = m_copy->Images()->isValid() && ok;
  readCategories(ok);
  ListingFormFields::ReadShipping(*ctlShipping1, *m_copy);
  ok = ctlShipping1->validate(m_notifier.get()) && ok;
  // A store sale always notifies the buyer.
  Utilities::SetFieldText(m_copy->WinningBidderNotification(), kTrue, ok);
  // Compares the site-specific part with the backup made in Init, so options written again with
  // the same values need not count as a change. It has to come after the shipping options and the
  // other fields are read.
  m_copy->SiteSpecific()->CheckIfChangedFromBackup();
  return ok;
}

// Reads the blank form of a multi-item edit. What ends up in the copy is what CommitMultiEdit
// passes on to the target listings, so a box the seller left alone must not be written here.
bool frmBatchItemStorefrontEdit::ReadFormMulti() {
  bool ok = true;
  m_notifier->MarkSection(0);
  // Only what the seller typed; a quantity of 0 is the blank form's and changes nothing.
  readBox(m_copy->title(), Title, ok, true);
  if (!Desc->toPlainText().isEmpty())
    Desc->setPlainText(Utilities::SetFieldText(m_copy->desc(), Desc->toPlainText(), ok));
  readBox(m_copy->SKU(), SKU, ok, true);
  readBox(m_copy->ISBN(), ISBN, ok, true);
  readBox(m_copy->StartBid(), StartBid, ok, true);
  if (Qty->text() != QLatin1String("0")) readBox(m_copy->qty(), Qty, ok, true);
  if (QtyAvail->text() != QLatin1String("0")) readBox(m_copy->QtyAvail(), QtyAvail, ok, true);
  readBox(m_copy->Weight(), editWeight, ok, true);
  readBox(m_copy->Length(), editLength, ok, true);
  readBox(m_copy->width(), editWidth, ok, true);
  readBox(m_copy->height(), editHeight, ok, true);
  ok = m_copy->Images()->isValid() && ok;
  // Without a chosen category the listings keep theirs. Calling readCategories regardless would
  // report "Category not valid" for a seller with a store plan who only wanted to change a price.
  if (!CategoryChooser->CategoryText().isEmpty()) readCategories(ok);
  ListingFormFields::ReadShipping(*ctlShipping1, *m_copy);
  ok = ctlShipping1->validate(m_notifier.get()) && ok;
  // The buyer's notice is not written here: every store listing has it already, and
  // on the blank listing it would count as a change of every listing.
  m_copy->SiteSpecific()->CheckIfChangedFromBackup();
  return ok;
}

// ===== OK, Cancel, closing

void frmBatchItemStorefrontEdit::FinishClicked() {
  // Nothing to finish without a working copy, or once Unload has run. Init may also call this
  // directly, before the window is shown.
  if (!m_copy || m_unloaded) return;
  try {
    m_notifier->StartValidate(m_copy.get());
    // From OK on, problems are collected in a multi-item edit too, although they were left out
    // while the blank form was being filled.
    m_notifier->setIgnore(false);
    const bool ok = m_multi ? ReadFormMulti() : ReadForm();
    // The copy of a multi-item edit holds just the changes and need not be a complete listing, so
    // the full validation is for single listings only.
    if (ok && !m_multi) {
      m_notifier->MarkSection(0);
      if (m_copy->Validate()) m_copy->SetValidStatus();
    }
    int section = 0;
    if (m_notifier->HasErrors(section)) ShowSection(section);
    // Either a false ShowErrors or a refused field keeps the editor open, on the page with the
    // problem, with the seller's input in place.
    if (!m_notifier->ShowErrors() || !ok) return;
    if (m_multi) return CommitMultiEdit();

    // Reached only by a single listing that passed the checks, so refused categories are not
    // remembered.
    ListingFormFields::RememberCategories(*m_site, m_copy->Category(), m_copy->Category1());

    // The batch window may have closed while the editor was open, which cleared m_parent. A fresh
    // batch window then takes the listing; if none can be made, the editor stays open.
    if (!m_parent && m_main) m_parent = frmBatchManager::NewBatchManager(*m_main);
    if (!m_parent) return;
    const auto list = m_parent->UsrBatchList();
    const bool release = list && list->AutoSave();
    if (m_newItem) {
      if (!m_editor->Commit(false, release)) return;
      // The caption is read while m_parent is still set. Processing events may close the batch
      // window, and Unload clears the pointer in any case.
      const QString batchCaption = m_parent->windowTitle();
      QCoreApplication::processEvents();
      Unload();
      // The message comes after Unload, so it uses only m_main and the local caption, not the
      // listing or the batch window.
      frmItemCreationMessage::ShowUnlessSwitchedOff(m_main, batchCaption);
      return;
    }
    // Nothing changed: the listing is not touched at all.
    if (!m_copy->IsModified()) return Unload();
    // A failed commit leaves the window open with the copy intact, so the seller can try again.
    if (!m_editor->Commit(false, release)) return;
    Unload();
  } catch (const std::exception&) {
    // The window and the working copy stay as they are.
  }
}

// Applies the changes to every target listing. The applier gets both the blank scratch listing and
// the edited copy, along with the batch list's auto-save choice. The wait cursor is taken away
// before any message is shown.
void frmBatchItemStorefrontEdit::CommitMultiEdit() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  MultiItemApplier applier(*m_item, *m_copy, MultiItemApplier::Rules::Store);
  const auto list = m_parent ? m_parent->UsrBatchList() : nullptr;
  const MultiItemApplier::Outcome outcome = applier.Run(m_targets, list && list->AutoSave());
  QApplication::restoreOverrideCursor();
  if (outcome == MultiItemApplier::Outcome::NothingChanged || outcome == MultiItemApplier::Outcome::Applied)
    return Unload();
  // No listing was changed: the editor stays open for corrections.
  frmNotifier::shared().DisplayMessage(applier.message(), true, QString(), false);
}

// Reads the form first, so that text typed but not yet stored counts as a change when the helper
// asks. Whether the values were valid is ignored, because a form with mistakes must still be
// possible to abandon.
bool frmBatchItemStorefrontEdit::ConfirmClose() {
  m_multi ? ReadFormMulti() : ReadForm();
  return Utilities::ConfirmExitIfModified(m_copy.get());
}

// Without a working copy there is nothing to ask about. Otherwise a refusal leaves everything
// open, and a pasted listing is discarded before Unload, which clears the m_item and m_parent
// needed for that.
void frmBatchItemStorefrontEdit::CancelClicked() {
  if (!m_copy) return Unload();
  if (!ConfirmClose()) return;
  if (m_pasted) DiscardPastedItem();
  Unload();
}

// Only a newly pasted listing is removed; an existing one stays in its batch when editing is
// cancelled.
void frmBatchItemStorefrontEdit::DiscardPastedItem() {
  if (m_newItem) ListingFormFields::DiscardPastedItem(m_main, m_parent, m_item);
}

// Closing by the window frame follows the same steps as Cancel. After an Unload from elsewhere the
// close is accepted without asking, since the copy to compare is gone.
void frmBatchItemStorefrontEdit::closeEvent(QCloseEvent* event) {
  if (m_unloaded) return event->accept();
  if (m_copy && !ConfirmClose()) return event->ignore();
  if (m_pasted) DiscardPastedItem();
  event->accept();
  Unload();
}

void frmBatchItemStorefrontEdit::Unload() {
  if (m_unloaded) return;
  // Set before anything is released, so a call that comes back here during the clean-up, for
  // example through closeEvent, returns at once.
  m_unloaded = true;
  // Cut first, so that no change of the partner list or closing of the batch window reaches an
  // editor that is half taken down.
  for (const auto& c : m_subscriptions) disconnect(c);
  m_subscriptions.clear();
  if (m_editor) {
    // The editor's own state decides, not m_newItem: an item it still holds as new is rolled back,
    // and otherwise only its editing objects are cleaned up.
    if (m_editor->isNewItem())
      m_editor->RollBack();
    else
      m_editor->ObjectCleanup();
  }
  const QString key = m_key;
  // An empty key or kClosedKey names no open window, so there is nothing to take out of the
  // registry.
  if (m_main && !key.isEmpty() && key != kClosedKey) m_main->registry().CloseFormBatchItemStorefrontEdit(this, key);
  m_editor.reset();
  // The handler uses m_notifier and this window, and the copy may be held elsewhere too, so it is
  // removed before both are let go.
  if (m_copy) m_copy->setOnFieldInvalid({});
  m_copy.reset();
  // The scratch listing of a multi-item edit belongs to no batch.
  if (m_multi && m_item) Utilities::ReleaseItem(DatItemRef(m_item));
  m_targets.clear();
  m_item.reset();
  m_notifier.reset();
  m_parent = nullptr;
  // Sent last, when all listing data has been released and the registry entry is gone. It carries
  // the local key, and nothing touches the object after it.
  emit closed(key);
}

// ===== pages, previews, small behaviours

void frmBatchItemStorefrontEdit::ShowSection(int section) {
  m_tabs->setCurrentIndex(section);
  tabClicked(section);
}

// Swaps the help icons and, on the preview page, reads the form so that the preview shows edits
// not yet committed. The result of reading is ignored, so a form with problems can be previewed
// too. The HTML is kept for the enlarged preview.
void frmBatchItemStorefrontEdit::tabClicked(int index) {
  iconHelp1->setVisible(index == 0);
  iconHelp2->setVisible(index == 1);
  if (index == 1 && m_copy && !m_filling) {
    m_multi ? ReadFormMulti() : ReadForm();
    m_previewHtml = m_copy->GetPreviewHTML();
    m_preview->setHtml(m_previewHtml);
  }
}

// Init calls this once, so the caption keeps the title the listing had on opening, such as Editing
// batch listing titled 'Lamp'. A multi-item edit is tested first, as its scratch listing has no
// title worth showing.
void frmBatchItemStorefrontEdit::UpdateCaption() {
  if (m_multi) return setWindowTitle(QStringLiteral("Multiple items edited"));
  setWindowTitle(m_newItem ? QStringLiteral("New batch listing - fields with red titles are required")
                           : QStringLiteral("Editing batch listing titled '") +
                                 Utilities::FieldText(m_copy->title(), false) + QLatin1Char('\''));
}

frmEnlargedPreview* frmBatchItemStorefrontEdit::enlargedPreview() const { return m_enlarged.data(); }

void frmBatchItemStorefrontEdit::EnlargedPreview() {
  // The preview's own page; one still loading gets at most ten seconds.
  if (frmEnlargedPreview* window = ListingFormFields::ShowEnlargedPreview(
          *m_preview, m_previewHtml, m_main ? static_cast<QWidget*>(m_main.data()) : this))
    m_enlarged = window;
}

// ===== the batch window's hooks

void frmBatchItemStorefrontEdit::InstallServices(frmMainMDI& main) {
  // The batch window class keeps these openers, possibly for longer than the main window lives.
  // The guarded pointer turns null when that window is destroyed, and the openers then return
  // false.
  QPointer<frmMainMDI> window(&main);
  frmBatchManager::setStoreEditorOpener(
      [window](frmBatchManager& batch, const std::shared_ptr<CUsrBatchItem>& item, bool newItem) {
        // An item marked for multi-item editing is declined here; such scratch listings go through
        // the second opener, which also brings the targets.
        if (!window || !item || item->MultiEdit()) return false;
        Request request;
        request.newItem = newItem;
        return open(*window, &batch, item, request);
      });
  frmBatchManager::setStoreMultiEditorOpener([window](frmBatchManager& batch,
                                                      const std::shared_ptr<CUsrBatchItem>& scratch,
                                                      const std::vector<std::shared_ptr<CUsrBatchItem>>& targets) {
    // With no target listings there is nothing to apply changes to, so no editor is opened.
    if (!window || !scratch || targets.empty()) return false;
    Request request;
    request.multiItem = true;
    request.targets = targets;
    return open(*window, &batch, scratch, request);
  });
}

// Creates the editor, registers it for a key, puts it in an MDI subwindow and lets Init decide
// whether it is shown. The order matters: Init needs the key in order to unregister, and the
// subwindow must exist before Init can show the form in it.
bool frmBatchItemStorefrontEdit::open(frmMainMDI& main, frmBatchManager* batch,
                                      const std::shared_ptr<CUsrBatchItem>& item, const Request& request) {
  auto* editor = new frmBatchItemStorefrontEdit(&main);
  const auto list = batch ? batch->UsrBatchList() : nullptr;
  QString key = main.registry().AddFormBatchItemStorefrontEdit(editor, item.get(), list.get(),
                                                               request.newItem || request.multiItem);
  QMdiSubWindow* sub = main.mdiArea() ? main.mdiArea()->addSubWindow(editor) : nullptr;
  if (sub) {
    // An MDI area makes its subwindows delete themselves on closing, and the editor inside would
    // go with them. Init and FinishClicked still use the editor after Unload, so this is turned
    // off.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    sub->move(0, 0);
  }
  editor->Init(batch, item, key, request);
  // Init has already unloaded the editor. The request still counts as handled, so the caller gets
  // true and nothing is shown.
  if (key == kClosedKey) return true;
  if (sub) sub->show();
  editor->show();
  if (sub && main.mdiArea()) main.mdiArea()->setActiveSubWindow(sub);
  return true;
}

// ===== IForm

int frmBatchItemStorefrontEdit::ImagesNumber() const { return CtlImgSel1 ? CtlImgSel1->ImagesNumber() : 0; }

void frmBatchItemStorefrontEdit::GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) {
  Utilities::EditorMenuInfo(this, data, objectName, availOpt);
  // Offered so that the main window can say why a store listing keeps its site.
  availOpt |= kMenuChangeSite;
}
void frmBatchItemStorefrontEdit::EditMenuCopy(CTransferData& data) { Utilities::CopyFromActiveControl(this, data); }
void frmBatchItemStorefrontEdit::EditMenuPaste(CTransferData& data) { Utilities::PasteToActiveControl(this, data); }
void frmBatchItemStorefrontEdit::EditMenuDelete() { Utilities::DeleteInActiveControl(this); }
// Passes the working copy on for the decision; unlike ConfirmClose, this method does not read the
// form first. After Unload the copy passed is null.
bool frmBatchItemStorefrontEdit::CancelExit(bool askUser) {
  return Utilities::EditorCancelExit(this, m_copy.get(), askUser);
}

}  // namespace ky
