/*
 * Carries values between a listing's fields and the editors' controls, and adds the small services
 * the editors have in common: captions, boxes, recent categories, deleted pictures, the HTML
 * editor and the enlarged preview. For shipping, ShippingOf gathers the fields of either listing
 * type into one structure, which FillShipping and ReadShipping then use in opposite directions.
 * They rely on one index meaning the same row in all three arrays. The one thing remembered
 * between calls is the installed HTML editor factory.
 */
#include "windows/ListingFormFields.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/AppMembers.h"
#include "app/CGblSite.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "controls/ctlShipping.h"
#include "controls/frmEnlargedPreview.h"
#include "controls/HtmlEditWebView.h"
#include "controls/frmHTMLEdit.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/DatPictureSet.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "listings/CUsrGlintList.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgList.h"
#include "listings/CUsrInvItem.h"
#include "shell/IHtmlView.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "windows/frmBatchManager.h"

namespace ky {

namespace {

// Compared with the carrier's text as a whole, so a difference in case or spacing makes the amount
// an ordinary one.
const QString kCalculatedCarrier = QStringLiteral("USPS Priority (calculated)");

// Case is ignored; an empty field or any other wording counts as false.
bool isTrue(IDatField* field) { return Utilities::FieldText(field, false).toLower() == QLatin1String("true"); }

// A static inside the function is created on first use, whatever the order in which other files'
// statics start. It is returned by reference so that setHtmlEditorFactory can replace it.
ListingFormFields::HtmlEditorFactory& htmlEditorFactory() {
  static ListingFormFields::HtmlEditorFactory factory;
  return factory;
}

}  // namespace

// The order inside the braces fixes the rows: 0 and 1 are the standard ones, 2 and 3 the custom
// ones. A field out of place would pair one row's carrier with another row's amount. The pointers
// are borrowed, so the result must not outlive the item.
ListingFormFields::Shipping ListingFormFields::ShippingOf(const CUsrBatchItem& item) {
  return {{item.shipping_option_1(), item.shipping_option_2(), item.custom_shipping(), item.custom_shipping1()},
          {item.shipping_1_carrier(), item.shipping_2_carrier(), item.custom_shipping_carrier(),
           item.custom_shipping_carrier1()},
          {item.shipping_1_amount(), item.shipping_2_amount(), item.custom_shipping_amount(),
           item.custom_shipping_amount1()}};
}

ListingFormFields::Shipping ListingFormFields::ShippingOf(const CUsrInvItem& item) {
  return {{item.Shipping1(), item.Shipping2(), item.ShippingCustom(), item.ShippingCustom1()},
          {item.Carrier1(), item.Carrier2(), item.CarrierCustom(), item.CarrierCustom1()},
          {item.Amount1(), item.Amount2(), item.AmountCustom(), item.AmountCustom1()}};
}

// The field's text is compared before and after the write, not the value passed in, so a value
// that ends up as the same text raises nothing. The event comes last, when listeners can already
// read the new value and the modified flag.
void ListingFormFields::SetRaw(IDatItem& item, IDatField* field, const Variant& value) {
  const QString before = Utilities::FieldText(field, false);
  field->SetRawValue(value);
  if (Utilities::FieldText(field, false) == before) return;
  item.setIsModified(true);
  item.RaiseModified(field, true);
}

void ListingFormFields::FillShipping(ctlShipping& control, const Shipping& f) {
  control.setShipOption1(isTrue(f.option[0]));
  control.setShipOption2(isTrue(f.option[1]));
  control.setShipOptionCust(isTrue(f.option[2]));
  control.setShipOptionCust1(isTrue(f.option[3]));
  control.setShippingCarrier1(Utilities::FieldText(f.carrier[0], false));
  control.setShippingCarrier2(Utilities::FieldText(f.carrier[1], false));
  control.setShippingCarrierCust(Utilities::FieldText(f.carrier[2], false));
  control.setShippingCarrierCust1(Utilities::FieldText(f.carrier[3], false));
  auto amount = [](IDatField* carrier, IDatField* value) {
    return Utilities::FieldText(carrier, false) == kCalculatedCarrier ? ctlShipping::kCalculatedText
                                                                       : Utilities::FieldText(value, false);
  };
  control.setShipAmount1(amount(f.carrier[0], f.amount[0]));
  control.setShipAmount2(amount(f.carrier[1], f.amount[1]));
  // The custom rows show the stored amount whatever their carrier is.
  control.setShipAmountCust(Utilities::FieldText(f.amount[2], false));
  control.setShipAmountCust1(Utilities::FieldText(f.amount[3], false));
}

void ListingFormFields::FillShipping(ctlShipping& control, CUsrBatchItem& item) {
  FillShipping(control, ShippingOf(item));
}

void ListingFormFields::ReadShipping(const ctlShipping& control, IDatItem& item, const Shipping& f) {
  auto flag = [&item](IDatField* field, bool on) {
    // Comparing as booleans keeps an empty field empty when its box is unticked; a comparison of
    // texts would see a change to false.
    if (isTrue(field) != on) SetRaw(item, field, Variant(on));
  };
  auto text = [&item](IDatField* field, const QString& value) { SetRaw(item, field, value); };
  // The amount of a calculated carrier is the site's to work out: what is stored stays.
  auto money = [](IDatField* field, const QString& value, const QString& carrier = QString()) {
    // The custom rows pass no carrier, so the first test cannot match for them and the placeholder
    // test alone guards their amounts.
    if (carrier == kCalculatedCarrier || value == ctlShipping::kCalculatedText ||
        Utilities::FieldText(field, false) == value)
      return;
    bool ok = true;
    Utilities::SetFieldText(field, value, ok);
  };
  flag(f.option[0], control.ShipOption1());
  flag(f.option[1], control.ShipOption2());
  flag(f.option[2], control.ShipOptionCust());
  flag(f.option[3], control.ShipOptionCust1());
  text(f.carrier[0], control.ShippingCarrier1());
  text(f.carrier[1], control.ShippingCarrier2());
  text(f.carrier[2], control.ShippingCarrierCust());
  text(f.carrier[3], control.ShippingCarrierCust1());
  // The carrier is taken from the control, so the choice now on the screen decides whether the
  // amount is kept.
  money(f.amount[0], control.ShipAmount1(), control.ShippingCarrier1());
  money(f.amount[1], control.ShipAmount2(), control.ShippingCarrier2());
  money(f.amount[2], control.ShipAmountCust());
  money(f.amount[3], control.ShipAmountCust1());
}

void ListingFormFields::ReadShipping(const ctlShipping& control, CUsrBatchItem& item) {
  ReadShipping(control, item, ShippingOf(item));
}

void ListingFormFields::RememberCategories(CGblSite& site, IDatField* category, IDatField* second) {
  QString recent = Utilities::FieldText(category, false);
  const QString other = Utilities::FieldText(second, false).trimmed();
  // With first category 12 and second 34 the entry is "12, 34"; on a site with one category it is
  // "12". The second is trimmed beforehand, so one made of blanks counts as not given.
  if (site.TwoCategories() && !other.isEmpty()) recent += QStringLiteral(", ") + other;
  site.AddMRUCats(recent);
}

// The key Title gives the object name TitleLabel. The parent owns the label, so the caller must
// not delete it while the parent lives.
QLabel* ListingFormFields::Caption(QWidget* parent, const QString& text, const QString& key) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(key + QStringLiteral("Label"));
  return l;
}

QLineEdit* ListingFormFields::Box(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}

QList<QMetaObject::Connection> ListingFormFields::FollowDeletedPictures(QObject* receiver, PictureSetOf setOf) {
  // setOf is called at each deletion, not when connecting, so the picture leaves the set that is
  // current at that moment.
  auto drop = [setOf](bool glint, const CUsrImg* picture) {
    DatPictureSet* set = setOf(glint);
    if (set && picture && set->IsUsed(picture->Name())) set->DelByName(picture->Name());
  };
  QList<QMetaObject::Connection> made;
  CKyApp& app = KyGlobals::KyApp();
  // A list the application does not have is skipped, so the result holds from none to two
  // connections.
  if (const auto pictures = app.memberAs<CUsrImgList>(AppMember::ImgList))
    made << QObject::connect(pictures.get(), &CUsrImgList::ImageDeleted, receiver,
                             [drop](CUsrImg* picture) { drop(false, picture); });
  if (const auto glints = app.memberAs<CUsrGlintList>(AppMember::GlintList))
    made << QObject::connect(glints.get(), &CUsrGlintList::GlintDeleted, receiver,
                             [drop](CUsrImg* picture) { drop(true, picture); });
  return made;
}

void ListingFormFields::setHtmlEditorFactory(HtmlEditorFactory factory) { htmlEditorFactory() = std::move(factory); }

void ListingFormFields::EditHtml(QWidget* owner, QPlainTextEdit* box) {
  if (!htmlEditorFactory() && !HtmlEditWebView::PrepareEngine()) {
    // The browser engine would end the program: the description stays in its box.
    ShellMessages::ask(QStringLiteral("QdPro"),
                       QStringLiteral("The HTML Editor cannot start on this computer. The description can still be "
                                      "edited in its box."),
                       ShellMessages::Buttons::Ok, ShellMessages::Icon::Critical, ShellMessages::Answer::Ok);
    return;
  }
  std::unique_ptr<frmHTMLEdit> window =
      htmlEditorFactory() ? htmlEditorFactory()(owner) : std::make_unique<frmHTMLEdit>(owner);
  if (!window || !box) return;
  // Init runs the window to its end, so OKPressed can be read straight afterwards; without OK the
  // box keeps its text.
  window->Init(box->toPlainText());
  if (window->OKPressed()) box->setPlainText(window->HTMLText());
}

frmEnlargedPreview* ListingFormFields::ShowEnlargedPreview(IHtmlView& preview, const QString& html, QWidget* owner) {
  QElapsedTimer waited;
  waited.start();
  // Events must be handled while waiting, because the preview may need them to finish loading.
  // Other handlers can run meanwhile, so a caller must not count on its state being the same
  // afterwards.
  while (preview.Busy() && waited.elapsed() <= frmEnlargedPreview::kBusyLimitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, frmEnlargedPreview::kPollMs);
  // Asked again because the loop also ends when the time is up.
  if (preview.Busy()) return nullptr;
  auto* window = new frmEnlargedPreview(owner);
  // A widget with a parent is drawn inside it unless it carries this flag.
  window->setWindowFlag(Qt::Window, true);
  // The window deletes itself when closed, so the caller must not delete it then or keep a plain
  // pointer beyond that.
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  window->setDocumentHtml(html);
  window->ShowPreview();
  return window;
}

void ListingFormFields::DiscardPastedItem(frmMainMDI* main, QPointer<frmBatchManager>& parent,
                                          const std::shared_ptr<CUsrBatchItem>& item) {
  if (!item) return;
  // parent is a reference, so a batch manager opened here stays known to the caller.
  if (!parent && main) parent = frmBatchManager::NewBatchManager(*main);
  const auto list = parent ? parent->UsrBatchList() : nullptr;
  if (list && list->AutoSave()) list->RemoveItem(item);
  QCoreApplication::processEvents();
}

}  // namespace ky
