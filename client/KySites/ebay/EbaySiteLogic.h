#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "CEbayCheckoutStruct.h"
#include "EbayCheckoutDialogState.h"
#include "EbayFormState.h"
#include "EbayItemFacts.h"
#include "EbayLabel.h"
#include "foundation/base/Dictionary.h"

class QObject;

namespace ky {

class EbaySiteServices;
class ISiteNotifier;

// The eBay panel without its widgets: it fills a plain form state from the eBay
// site dictionary, applies the effects of each click and change, reads the form
// back into the dictionary with the checks of a listing, a multi-edit or a
// profile, and keeps the checkout details. The dictionary is the caller's own
// object and is changed in place. The widget plug-in drives one of these and
// shows its form; the headless check runs one on a copy (EbayValidation).
class EbaySiteLogic {
 public:
  explicit EbaySiteLogic(EbaySiteServices& services);
  ~EbaySiteLogic();

  // ----- the site contract
  // Binds the dictionary and the listing (none: a profile), fills the fixed lists
  // on the first call and the gallery list at every call.
  void init(std::shared_ptr<Dictionary> siteData, const std::optional<EbayItemFacts>& item,
            const QString& categoryType);
  void FillForm();
  void ReadForm(bool& isValid, ISiteNotifier* notifier);
  // A new dictionary: sell within the site's country only, no gallery.
  static std::shared_ptr<Dictionary> GetSiteDefault();
  QString categoryType() const { return m_categoryType; }
  // Enables the options that fit the listing kind: 1 auction, 2 fixed price, 3 store.
  void EnableControls(qint16 nParam);

  bool isProfile() const { return m_isProfile; }
  bool isMultiEdit() const { return m_multiEdit; }
  bool formFilled() const { return m_formFilled; }
  const EbayFormState& form() const { return m_form; }
  const CEbayCheckoutStruct& checkout() const { return m_checkout; }
  Dictionary& siteData() { return *m_siteData; }

  // The control that shows a caption, for the notifier (none by default).
  void setLabelResolver(std::function<QObject*(EbayLabel)> resolver) { m_labels = std::move(resolver); }

  // ----- what the user does on the panel (each runs the control's own handling)
  void setCheck(EbayControl box, int value);
  void chooseGallery(EbayGallery option);
  void chooseDestination(EbayDestination option);
  void selectShipment(int position) { m_form.shipment = position; }
  void shipmentLostFocus();
  void selectGalleryPicture(int position) { m_form.galleryPictures.select(position); }
  void galleryLostFocus();
  // The pictures selected in the album go into the gallery list; false (nothing
  // changes) while the album shows the enlargeable pictures, which the gallery
  // cannot use.
  bool addGalleryPictures(const QStringList& names, bool glintTabSelected);
  void setSubtitle(const QString& text) { m_form.subtitle = text; }
  void setCityState(const QString& text) { m_form.cityState = text; }
  // A position outside its list removes the selection.
  void selectRegion(int position);
  void selectCountry(int position);
  void selectRelistCount(int position);
  void selectDuration(int position) { m_form.durations.select(position); }
  void selectCategory(int position) { m_form.categories.select(position); }
  // The item location dialog answered OK with these values.
  void setItemLocation(const QString& cityState, int region, int country);
  // The listing's pictures changed.
  void picturesChanged(const QStringList& pictures);
  // The listing type or immediate payment changed, or a preference or partner.
  void listingChanged(const EbayItemFacts& item);
  void RefreshPaymentText();
  void RefreshItemLocationText();

  // ----- the checkout details
  // The dialog's values from the record (the dialog then shows them).
  EbayCheckoutDialogState checkoutDialogState() const;
  // The dialog closed with OK: its values become the record and the captions turn black.
  void takeCheckoutDialog(const EbayCheckoutDialogState& dialog);
  void BatchReadEBayCheckout(bool& isValid, ISiteNotifier* notifier);
  void ProfileReadEBayCheckout(bool& isValid, ISiteNotifier* notifier);
  // The dialog's own check on OK: reports, paints the dialog's captions and shows
  // the valid amounts formatted; neither the dictionary nor the record changes.
  void BatchReadEBayCheckoutExternal(bool& isValid, ISiteNotifier* notifier, EbayCheckoutDialogState& dialog);
  void ProfileReadEBayCheckoutExternal(bool& isValid, ISiteNotifier* notifier, EbayCheckoutDialogState& dialog);
  void ClearColorEBayCheckoutControl() { m_form.checkoutRed.fill(false); }

 private:
  void fillFixedLists();
  void FillGalleryCombo();
  void resetSelections();
  void FillItemLocation();
  void FillCheckoutFromDict();
  void ReadFormSingle(bool& isValid, ISiteNotifier* notifier);
  void ReadFormMulti(bool& isValid, ISiteNotifier* notifier);
  void ReadFormProfile(bool& isValid, ISiteNotifier* notifier);
  void LockMultiEditControls();
  void clickHandler(EbayControl box);
  bool ConfirmPromoOption();
  void EnableRegionChecks(bool enable);
  void readLocation(bool report, bool& isValid, ISiteNotifier* notifier);
  void readGifts();
  void readRelist();
  void readSubtitle();
  void writeDuration();
  void writeCategory();
  void readCheckout(bool profile, bool& isValid, ISiteNotifier* notifier);
  void readCheckoutDialog(bool profile, bool& isValid, ISiteNotifier* notifier, EbayCheckoutDialogState& dialog);
  QObject* label(EbayLabel l) const { return m_labels ? m_labels(l) : nullptr; }

  EbaySiteServices& m_services;
  std::shared_ptr<Dictionary> m_siteData;
  std::optional<EbayItemFacts> m_item;
  QString m_categoryType;
  bool m_isProfile = false;
  bool m_multiEdit = false;
  bool m_listsFilled = false;
  bool m_formFilled = false;
  bool m_skipRelistClick = false;
  QString m_galleryExtraImage;
  CEbayCheckoutStruct m_checkout;
  EbayFormState m_form;
  std::function<QObject*(EbayLabel)> m_labels;
};

}  // namespace ky
