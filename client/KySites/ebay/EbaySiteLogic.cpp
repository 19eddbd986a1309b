/*
 * Runs the eBay options panel without touching widgets: m_form is the state shown, m_siteData the
 * dictionary shared with the caller, and m_checkout the checkout values. init binds the dictionary
 * and the item, FillForm loads the dictionary into m_form, and the handlers answer later changes,
 * several of them writing straight to the dictionary. ReadForm then completes the dictionary in
 * one of three ways, for a single item, a multi-edit or a profile, and reports problems through
 * the notifier. The checkout dialog works on a state of its own, which enters m_checkout through
 * takeCheckoutDialog.
 */
#include "EbaySiteLogic.h"

#include <cmath>

#include "EbayCheckoutReader.h"
#include "EbayCountryTable.h"
#include "EbayFixedLists.h"
#include "EbayFlags.h"
#include "EbayKeys.h"
#include "EbayRegionTable.h"
#include "EbaySiteServices.h"
#include "EbayAmount.h"
#include "app/ISiteNotifier.h"

namespace ky {

namespace {

using C = EbayControl;

// The key each on/off check box writes.
const QString* flagKey(C box) {
  // Null means that the box has no flag written on a click: the gift boxes, Icon and AutoRelist
  // reach the dictionary when the panel is read. clickHandler relies on null to tell them apart.
  switch (box) {
    case C::NorthAmerica: return &EbayKeys::northamerica;
    case C::Europe: return &EbayKeys::europe;
    case C::Oceania: return &EbayKeys::oceania;
    case C::Asia: return &EbayKeys::asia;
    case C::SouthAmerica: return &EbayKeys::southamerica;
    case C::Africa: return &EbayKeys::africa;
    case C::LatinAmerica: return &EbayKeys::latinamerica;
    case C::MiddleEast: return &EbayKeys::middleeast;
    case C::Caribbean: return &EbayKeys::caribbean;
    case C::Bold: return &EbayKeys::bold;
    case C::Highlight: return &EbayKeys::hilite;
    case C::CatFeatured: return &EbayKeys::featured;
    case C::Featured: return &EbayKeys::superfeatured;
    case C::SearchFeatured: return &EbayKeys::ebay_st_featured;
    case C::Private: return &EbayKeys::privateAuction;
    default: return nullptr;
  }
}

// Ticking one of these asks the user for confirmation. Each needs an entry in flagKey, because
// clickHandler dereferences that result without a test. Icon asks too, but has its own branch
// there.
bool isPaidUpgrade(C box) {
  return box == C::Bold || box == C::Highlight || box == C::CatFeatured || box == C::Featured ||
         box == C::SearchFeatured;
}

constexpr C kRegionBoxes[] = {C::NorthAmerica, C::Europe,       C::Oceania,    C::Asia,     C::SouthAmerica,
                              C::Africa,       C::LatinAmerica, C::MiddleEast, C::Caribbean};
constexpr C kGiftBoxes[] = {C::GiftWrap, C::GiftExpress, C::GiftShip};

// The texts stand in the order of the enum, from SiteOnly = 0 to WillNotShip = 3. None is -1 and
// must not be passed; chooseDestination returns before this call when it gets None.
const QString& destinationValue(EbayDestination d) {
  static const QString values[] = {QStringLiteral("siteonly"), QStringLiteral("worldwide"),
                                   QStringLiteral("siteplusregions"), QStringLiteral("willnotship")};
  return values[static_cast<int>(d)];
}

// A missing key and a stored empty text both give an empty string, so callers that must tell them
// apart ask Exists first.
QString text(const Dictionary& d, const QString& key) {
  const int i = d.indexOf(key);
  return i < 0 ? QString() : d.valueAt(i).toString();
}

}  // namespace

// Until init binds the caller's dictionary the panel works on an empty one of its own.
EbaySiteLogic::EbaySiteLogic(EbaySiteServices& services)
    : m_services(services), m_siteData(std::make_shared<Dictionary>()) {}

EbaySiteLogic::~EbaySiteLogic() = default;

// ----- start-up and the fixed lists

void EbaySiteLogic::init(std::shared_ptr<Dictionary> siteData, const std::optional<EbayItemFacts>& item,
                         const QString& categoryType) {
  // No item means that a profile is edited. The multi-edit mark needs an item, so the two modes
  // exclude each other.
  m_isProfile = !item.has_value();
  m_multiEdit = item && item->multiEdit;
  m_item = item;
  // The dictionary is shared, not copied, so the caller sees what the handlers write at once. A
  // null pointer is replaced by an empty dictionary, because the other methods dereference
  // m_siteData without a test.
  m_siteData = siteData ? std::move(siteData) : std::make_shared<Dictionary>();
  m_categoryType = categoryType;
  // Reads m_item, so it must come after the assignment above.
  FillGalleryCombo();
  // The fixed lists are loaded once per object. A later init for another listing keeps them, and
  // resetSelections drops the old choices when FillForm runs.
  if (!m_listsFilled) fillFixedLists();
}

void EbaySiteLogic::fillFixedLists() {
  m_form.subtitleLimit = m_services.maxSubtitleLength();
  m_checkout = CEbayCheckoutStruct();
  m_form.region = 0;
  m_form.country = -1;
  m_form.relistCount = -1;
  const std::shared_ptr<const Dictionary> durations = m_services.storeDurations();
  m_form.durations = EbayFixedLists::storeDurations(durations.get());
  m_form.categories = EbayFixedLists::storeCategories(m_services.storeCategoriesText());
  m_listsFilled = true;
}

// A profile has no pictures of its own and ends with an empty list. Otherwise the first picture is
// preselected; FillForm replaces that choice with the stored one, while picturesChanged lets it
// stand when none is stored.
void EbaySiteLogic::FillGalleryCombo() {
  m_form.galleryPictures.clear();
  if (!m_item) return;
  for (const QString& name : m_item->pictures) m_form.galleryPictures.add(name);
  if (m_form.galleryPictures.count() > 0) m_form.galleryPictures.select(0);
}

// Both values are ones FillForm recognises: "siteonly" chooses SiteOnly and "0" chooses No.
std::shared_ptr<Dictionary> EbaySiteLogic::GetSiteDefault() {
  auto d = std::make_shared<Dictionary>();
  d->Add(EbayKeys::shippingInternationally, QStringLiteral("siteonly"));
  d->Add(EbayKeys::gallery, QStringLiteral("0"));
  return d;
}

// ----- filling the panel

void EbaySiteLogic::resetSelections() {
  // Each fill starts from the panel as a new control shows it, so that nothing of
  // the listing shown before (a region, a duration, a chosen option) carries over.
  for (int i = 0; i <= static_cast<int>(C::GiftShip); ++i) m_form.check[static_cast<size_t>(i)] = 0;
  // AutoRelist comes after GiftShip in the enum, so the loop does not reach it. These are plain
  // assignments instead of setCheck calls, because the handlers would write the cleared values
  // into the dictionary before FillForm has read it.
  m_form.value(C::AutoRelist) = 0;
  m_form.destination = EbayDestination::None;
  m_form.gallery = EbayGallery::No;
  m_form.isEnabled(C::GalleryList) = false;
  m_form.isEnabled(C::AddPicture) = false;
  m_form.shipment = -1;
  m_form.region = 0;
  m_form.country = -1;
  m_form.relistCount = -1;
  m_form.durations.select(-1);
  m_form.categories.select(-1);
  m_form.unlistedDuration.clear();
  m_form.unlistedCategory.clear();
}

void EbaySiteLogic::FillForm() {
  Dictionary& d = *m_siteData;
  // While this is false, ConfirmPromoOption agrees without asking. The stored paid options are
  // ticked below through the same handlers as a user's click, and would otherwise each raise a
  // question.
  m_formFilled = false;
  resetSelections();

  // Shipping payment: exactly one of the two current keys ends on.
  if (EbayFlags::IsOn(d, EbayKeys::sellerPaysShipping)) {
    // Position 1 means that the seller pays and position 0 that the buyer pays a fixed amount;
    // shipmentLostFocus uses the same two positions.
    m_form.shipment = 1;
    d.Remove(EbayKeys::buyerPaysShippingFixed);
  } else {
    // With no seller-pays flag on, the fixed buyer-paid choice is the default, and it is written
    // at once instead of waiting for the panel to be read.
    EbayFlags::SetFlag(d, EbayKeys::buyerPaysShippingFixed, true);
    m_form.shipment = 0;
  }
  d.Remove(EbayKeys::buyerPaysShippingActual);
  d.Remove(EbayKeys::shippingSeeDescription);

  if (d.Exists(EbayKeys::shippingInternationally)) {
    // A value that matches none of the four texts leaves the destination at None and the stored
    // value as it was.
    const QString v = text(d, EbayKeys::shippingInternationally).trimmed();
    for (EbayDestination o : {EbayDestination::SiteOnly, EbayDestination::Worldwide,
                              EbayDestination::SitePlusRegions, EbayDestination::WillNotShip})
      if (v == destinationValue(o)) chooseDestination(o);
  }

  // The boxes stand at 0 after resetSelections, so setCheck runs the handler just for flags that
  // read as something else.
  for (C box : kRegionBoxes) setCheck(box, EbayFlags::FlagCheckValue(d, *flagKey(box)));

  RefreshPaymentText();
  FillItemLocation();
  FillCheckoutFromDict();

  m_form.subtitle = text(d, EbayKeys::subtitletext);

  // The gallery already stands at No after the reset, so choosing No returns early and a missing
  // key stays missing. An unknown stored value also leaves the panel at No.
  if (!d.Exists(EbayKeys::gallery)) {
    chooseGallery(EbayGallery::No);
  } else {
    const QString g = text(d, EbayKeys::gallery);
    if (g == QLatin1String("0")) chooseGallery(EbayGallery::No);
    else if (g == QLatin1String("1")) chooseGallery(EbayGallery::Yes);
    else if (g == QLatin1String("2")) chooseGallery(EbayGallery::Feature);
  }

  // Drops the preselection made by FillGalleryCombo. If the stored picture is neither in the list
  // nor in the library, nothing stays selected, and reading a single item with the gallery on then
  // reports a missing image.
  m_form.galleryPictures.select(-1);
  const QString url = text(d, EbayKeys::galleryurl);
  if (!url.isEmpty()) {
    const int at = m_form.galleryPictures.find(url);
    if (at >= 0) {
      m_form.galleryPictures.select(at);
    } else if (m_services.libraryHasPicture(url)) {
      m_form.galleryPictures.add(url);
      m_form.galleryPictures.select(m_form.galleryPictures.count() - 1);
      // Remembered because this picture is not among the item's own: picturesChanged rebuilds the
      // list from the item and has to add it again.
      m_galleryExtraImage = url;
    }
  }

  for (C box : {C::Bold, C::CatFeatured, C::Featured, C::SearchFeatured, C::Private, C::Highlight})
    setCheck(box, EbayFlags::FlagCheckValue(d, *flagKey(box)));

  // The three gift options count only together with an icon value of "32"; with another value
  // their keys are ignored and the boxes stay clear.
  if (d.Exists(EbayKeys::giftIconorig) && text(d, EbayKeys::giftIconorig) == QLatin1String("32")) {
    setCheck(C::Icon, 1);
    setCheck(C::GiftWrap, d.Exists(EbayKeys::GiftWrapper) ? 1 : 0);
    setCheck(C::GiftExpress, d.Exists(EbayKeys::GiftExpressShipping) ? 1 : 0);
    setCheck(C::GiftShip, d.Exists(EbayKeys::GiftShipToRecipient) ? 1 : 0);
  } else {
    for (C box : {C::Icon, C::GiftWrap, C::GiftExpress, C::GiftShip}) setCheck(box, 0);
  }
  // Called directly because setCheck skips the handler when the value has not changed. Without it,
  // a listing with no icon would keep the enabled state of the gift boxes from the listing shown
  // before.
  clickHandler(C::Icon);

  if (d.Exists(EbayKeys::auto_resubmit)) {
    setCheck(C::AutoRelist, 1);
    if (d.Exists(EbayKeys::auto_resubmit_counter)) {
      // Ticking the box has already moved the count to position 0, so a stored count that is not
      // in the list falls back to the first entry.
      const int at = EbayFixedLists::relistCounts().indexOf(text(d, EbayKeys::auto_resubmit_counter));
      if (at >= 0) m_form.relistCount = at;
    } else {
      m_form.relistCount = -1;
    }
  } else {
    setCheck(C::AutoRelist, 0);
  }
  // Needed for an unticked box too, whose value setCheck left unchanged. For a ticked box without
  // a stored counter, the handler turns the -1 above into position 0.
  clickHandler(C::AutoRelist);

  // Store duration and category: a stored value that names no entry is kept as
  // stored rather than replaced or dropped when the panel is read.
  auto selectStored = [&](EbayChoiceList& list, const QString& key, QString& unlisted, auto valueOf) {
    // Without a stored value the first entry is chosen. In a multi-edit nothing is chosen, because
    // ReadFormMulti writes whatever is selected and would then give the first entry to the items
    // without the user asking for it.
    if (!d.Exists(key)) {
      list.select(m_multiEdit ? -1 : 0);
      return;
    }
    const QString v = text(d, key);
    int at = -1;
    for (int i = 0; i < list.count(); ++i)
      if (valueOf(list.at(i).data) == v) at = i;  // the last match wins
    list.select(at);
    // Kept so that writeDuration or writeCategory can put the same text back if the user makes no
    // new choice.
    if (at < 0) unlisted = v;
  };
  selectStored(m_form.durations, EbayKeys::ebay_st_duration, m_form.unlistedDuration, EbayFixedLists::durationValue);
  selectStored(m_form.categories, EbayKeys::ebay_st_category, m_form.unlistedCategory,
               [](int data) { return QString::number(data); });

  // From here on, ticking a paid option may ask the user.
  m_formFilled = true;
  // Must come last, since the handlers run above enable controls again, for instance the gift
  // boxes of a ticked icon.
  if (m_multiEdit) LockMultiEditControls();
}

void EbaySiteLogic::FillItemLocation() {
  const Dictionary& d = *m_siteData;
  m_form.cityState = text(d, EbayKeys::location);
  const QString zip = text(d, EbayKeys::zip);
  if (!zip.isEmpty()) {
    bool ok = false;
    const double number = zip.trimmed().toDouble(&ok);
    // Accepts whole numbers only. The limit of 1e9 keeps the cast within int and also turns away
    // infinity, while NaN fails the comparison with its truncated value. "16" gives position 10;
    // an unknown number leaves the region at 0 from the reset.
    if (ok && number == std::trunc(number) && std::fabs(number) < 1e9) {
      const int at = EbayRegionTable::positionOfNumber(static_cast<int>(number));
      if (at >= 0) m_form.region = at;
    }
  }
  m_form.country = -1;
  if (d.Exists(EbayKeys::countryid)) {
    bool ok = false;
    const double id = text(d, EbayKeys::countryid).trimmed().toDouble(&ok);
    if (ok && std::isfinite(id) && std::fabs(id) < 1e9) {
      // Stored ids start at 1 and positions at 0, so "1" gives position 0. A fraction is rounded
      // first: "1.6" becomes 2 and then position 1. Ids outside the table leave no country chosen.
      const int position = static_cast<int>(std::nearbyint(id)) - 1;
      if (position >= 0 && position < EbayCountryTable::count()) m_form.country = position;
    }
  }
  RefreshItemLocationText();
}

void EbaySiteLogic::RefreshItemLocationText() {
  QString t = m_form.cityState;
  // A blank city adds no line break, so the text then begins with the region.
  if (!t.trimmed().isEmpty()) t += QStringLiteral("\r\n");
  // Position 0 passes this test, so the prompt text is shown while no region is chosen; a region
  // of -1 leaves the line empty.
  if (m_form.region >= 0 && m_form.region < EbayRegionTable::count())
    t += QString::fromLatin1(EbayRegionTable::at(m_form.region).text);
  t += QStringLiteral("\r\n");
  if (m_form.country >= 0) t += QString::fromLatin1(EbayCountryTable::nameAt(m_form.country));
  m_form.itemLocationText = t;
}

void EbaySiteLogic::selectRegion(int position) {
  // An invalid position becomes -1, which the read methods treat like the prompt at 0: no region
  // chosen. The item location text is not rebuilt here; setItemLocation does that after both
  // selections.
  m_form.region = position >= 0 && position < EbayRegionTable::count() ? position : -1;
}

void EbaySiteLogic::selectCountry(int position) {
  m_form.country = position >= 0 && position < EbayCountryTable::count() ? position : -1;
}

void EbaySiteLogic::selectRelistCount(int position) {
  m_form.relistCount = position >= 0 && position < EbayFixedLists::relistCounts().size() ? position : -1;
}

void EbaySiteLogic::setItemLocation(const QString& cityState, int region, int country) {
  m_form.cityState = cityState;
  selectRegion(region);
  selectCountry(country);
  RefreshItemLocationText();
}

void EbaySiteLogic::FillCheckoutFromDict() {
  const Dictionary& d = *m_siteData;
  CEbayCheckoutStruct& r = m_checkout;
  // Needs exactly "on", whereas the three switches read through onIgnoringCase accept any letter
  // case.
  r.bUseCheckout = d.Exists(EbayKeys::usingcheckout) && text(d, EbayKeys::usingcheckout) == QLatin1String("on");
  auto amount = [&d](const QString& key) {
    const QString stored = text(d, key);
    // An empty amount is passed on as it is, so that a field without a value stays blank instead
    // of going through the conversion.
    return stored.isEmpty() ? stored : EbayAmount::shownFromStored(stored);
  };
  r.sIpShippingFee = amount(EbayKeys::ipShippingFee);
  r.sIpShippingXFee = amount(EbayKeys::ipShippingXFee);
  r.sInsuranceFee = amount(EbayKeys::insurancefee);
  r.sIpTax = amount(EbayKeys::ipTax);
  r.sInstructions = text(d, EbayKeys::ipReturnPolicy);
  // The instructions may be stored in two parts, which are joined here without a separator.
  if (d.Exists(EbayKeys::ipReturnPolicy_1)) r.sInstructions += text(d, EbayKeys::ipReturnPolicy_1);
  auto onIgnoringCase = [&d](const QString& key) {
    return text(d, key).toUpper() == QLatin1String("ON");
  };
  r.bInclude = onIgnoringCase(EbayKeys::taxincludesshipping);
  r.bAllowEdit = onIgnoringCase(EbayKeys::totaleditable);
  // A missing key means that the instructions are displayed; the two switches above read a missing
  // key as off.
  r.bDisplay = d.Exists(EbayKeys::add_payment_instr) ? onIgnoringCase(EbayKeys::add_payment_instr) : true;
  r.xInsuranceOption = d.Exists(EbayKeys::insuranceoption) ? text(d, EbayKeys::insuranceoption) : QStringLiteral("0");
  r.xIpTaxState = d.Exists(EbayKeys::ipTaxState) ? text(d, EbayKeys::ipTaxState) : QStringLiteral("none");
}

// ----- the handlers

void EbaySiteLogic::setCheck(EbayControl box, int value) {
  int& current = m_form.value(box);
  // The handler runs on a real change only. The new value is stored before the call, because the
  // handler reads it from m_form and may call setCheck again to undo it.
  if (current == value) return;
  current = value;
  clickHandler(box);
}

bool EbaySiteLogic::ConfirmPromoOption() {
  // Returning true means go ahead. The user is asked only when the panel has been filled and the
  // service wants paid options confirmed.
  if (!m_formFilled) return true;
  if (!m_services.confirmPaidOptions()) return true;
  return m_services.askPaidOption();
}

void EbaySiteLogic::clickHandler(EbayControl box) {
  Dictionary& d = *m_siteData;
  if (isPaidUpgrade(box)) {
    // On a refusal the nested setCheck runs this handler again with 0, which skips the question.
    // The value is read afresh on the next line, so the flag is written as off here as well.
    if (m_form.value(box) == 1 && !ConfirmPromoOption()) setCheck(box, 0);
    EbayFlags::SetFlag(d, *flagKey(box), m_form.value(box) != 0);
  } else if (const QString* key = flagKey(box)) {
    EbayFlags::SetFlag(d, *key, m_form.value(box) != 0);
  } else if (box == C::Icon) {
    // The value is read again after this line, so a refused icon takes the path of an unticked
    // one: the gift boxes are cleared and disabled.
    if (m_form.value(C::Icon) == 1 && !ConfirmPromoOption()) setCheck(C::Icon, 0);
    const bool on = m_form.value(C::Icon) == 1;
    for (C gift : kGiftBoxes) {
      if (!on) setCheck(gift, 0);
      m_form.isEnabled(gift) = on;
    }
  } else if (box == C::AutoRelist) {
    // Set by EnableControls while it clears the box and looks after the count and the enabled
    // states itself.
    if (m_skipRelistClick) return;
    if (m_form.value(C::AutoRelist) == 1) {
      m_form.isEnabled(C::AutoRelistCount) = true;
      // A ticked box needs a count, so the first one is chosen if there is none; a count chosen
      // earlier is kept.
      if (m_form.relistCount < 0) m_form.relistCount = 0;
    } else {
      m_form.isEnabled(C::AutoRelistCount) = false;
      m_form.relistCount = -1;
    }
  }
}

void EbaySiteLogic::chooseGallery(EbayGallery option) {
  if (m_form.gallery == option) return;
  // Stored before the question is asked. On a refusal the nested call then sees a change from Yes
  // or Feature to No and goes on to write "0"; the return keeps the refused option out of the
  // dictionary.
  m_form.gallery = option;
  if (option == EbayGallery::None) return;
  if (option != EbayGallery::No && !ConfirmPromoOption()) {
    chooseGallery(EbayGallery::No);
    return;
  }
  m_siteData->setItem(EbayKeys::gallery, QString::number(static_cast<int>(option)));
  const bool on = option != EbayGallery::No;
  m_form.isEnabled(C::GalleryList) = on;
  m_form.isEnabled(C::AddPicture) = on;
}

void EbaySiteLogic::chooseDestination(EbayDestination option) {
  // Choosing the current destination again does nothing, so the dictionary and the region boxes
  // are updated on a change only.
  if (m_form.destination == option) return;
  m_form.destination = option;
  if (option == EbayDestination::None) return;
  m_siteData->setItem(EbayKeys::shippingInternationally, destinationValue(option));
  // The region boxes can be edited only for "siteplusregions". Their ticks are left alone here;
  // ReadFormSingle switches the flags off for the other destinations.
  EnableRegionChecks(option == EbayDestination::SitePlusRegions);
}

void EbaySiteLogic::EnableRegionChecks(bool enable) {
  for (C box : kRegionBoxes) m_form.isEnabled(box) = enable;
}

void EbaySiteLogic::shipmentLostFocus() {
  // With no valid shipping choice the stored flags stay as they are. Otherwise exactly one of the
  // fixed and seller flags is set on, and the two other payment flags are set off.
  if (m_form.shipment != 0 && m_form.shipment != 1) return;
  Dictionary& d = *m_siteData;
  const bool seller = m_form.shipment == 1;
  EbayFlags::SetFlag(d, EbayKeys::buyerPaysShippingActual, false);
  EbayFlags::SetFlag(d, EbayKeys::buyerPaysShippingFixed, !seller);
  EbayFlags::SetFlag(d, EbayKeys::sellerPaysShipping, seller);
  EbayFlags::SetFlag(d, EbayKeys::shippingSeeDescription, false);
}

void EbaySiteLogic::galleryLostFocus() {
  // With no selection, the stored picture name is left alone.
  if (m_form.galleryPictures.hasSelection()) m_siteData->setItem(EbayKeys::galleryurl, m_form.galleryPictures.text());
}

bool EbaySiteLogic::addGalleryPictures(const QStringList& names, bool glintTabSelected) {
  // The false result tells the caller that nothing was added, neither to the list nor to the
  // dictionary.
  if (glintTabSelected) return false;
  EbayChoiceList& list = m_form.galleryPictures;
  for (const QString& name : names) {
    // The selection doubles as the search result: it is cleared first, and if it is still clear
    // after the loop, the name is new. With "a" in the list and the names "a", "b", the first is
    // just selected and the second is appended; "b" ends up selected and stored in galleryurl.
    list.select(-1);
    for (int i = 0; i < list.count(); ++i)
      if (list.at(i).text == name) list.select(i);
    if (!list.hasSelection()) {
      list.add(name);
      list.select(list.count() - 1);
      m_galleryExtraImage = name;
    }
    m_siteData->setItem(EbayKeys::galleryurl, name);
  }
  return true;
}

void EbaySiteLogic::picturesChanged(const QStringList& pictures) {
  // A profile has no item whose pictures could change.
  if (!m_item) return;
  m_item->pictures = pictures;
  FillGalleryCombo();
  const QString url = text(*m_siteData, EbayKeys::galleryurl);
  if (url.isEmpty()) return;
  EbayChoiceList& list = m_form.galleryPictures;
  // Replaces the preselected first entry with the stored picture, or with no selection if the item
  // has lost it.
  list.select(list.find(url));
  if (list.hasSelection()) return;
  // The picture came from outside the item's own list, so its absence from the new pictures does
  // not mean that it was removed.
  if (url == m_galleryExtraImage) {
    list.add(url);
    list.select(list.count() - 1);
  } else {
    // The item no longer has the stored picture. The key is dropped and the first remaining
    // picture is shown, but that one enters the dictionary only when the list loses focus or the
    // panel is read.
    m_siteData->Remove(EbayKeys::galleryurl);
    if (list.count() > 0) list.select(0);
  }
}

void EbaySiteLogic::listingChanged(const EbayItemFacts& item) {
  // Takes over just the four values behind the payment check. The pictures come through
  // picturesChanged, and the multi-edit mark is fixed by init.
  if (m_item) {
    m_item->autopayAccepted = item.autopayAccepted;
    m_item->fixedPrice = item.fixedPrice;
    m_item->winningBidderNotification = item.winningBidderNotification;
    m_item->useKyCheckout = item.useKyCheckout;
  }
  RefreshPaymentText();
}

void EbaySiteLogic::RefreshPaymentText() {
  QString t = m_item ? m_services.paymentText(m_item->autopayAccepted, m_item->fixedPrice)
                     : m_services.paymentText(false, QStringLiteral("false"));
  // "(None)" is for display only. ReadFormSingle asks the service again, because it recognises a
  // missing payment option by the empty text.
  m_form.paymentText = t.isEmpty() ? QStringLiteral("(None)") : t;
}

// ----- listing kinds and the multi-edit lock

void EbaySiteLogic::EnableControls(qint16 nParam) {
  // Goes through setCheck, so a ticked box also has its flag switched off in the dictionary, not
  // just on the panel.
  auto clearAndDisable = [this](C box) {
    setCheck(box, 0);
    m_form.isEnabled(box) = false;
  };
  auto enable = [this](C box) { m_form.isEnabled(box) = true; };
  if (nParam == 1 || nParam == 2) {
    enable(C::GalleryFeature);
    enable(C::Featured);
    enable(C::CatFeatured);
    // This is the only difference between kinds 1 and 2: the private auction is offered for kind 1
    // and cleared for kind 2.
    if (nParam == 1) enable(C::Private);
    else clearAndDisable(C::Private);
    enable(C::Icon);
    clearAndDisable(C::SearchFeatured);
    enable(C::AutoRelist);
    enable(C::AutoRelistCount);
    enable(C::AutoRelistLabel);
    m_form.isEnabled(C::StoreDuration) = false;
  } else if (nParam == 3) {
    // Must leave Feature before its button is disabled, or the panel would keep an option that
    // this kind does not offer. Choosing No asks no question.
    if (m_form.gallery == EbayGallery::Feature) chooseGallery(EbayGallery::No);
    m_form.isEnabled(C::GalleryFeature) = false;
    clearAndDisable(C::Featured);
    clearAndDisable(C::CatFeatured);
    clearAndDisable(C::Private);
    clearAndDisable(C::Icon);
    enable(C::SearchFeatured);
    enable(C::AutoRelist);
    // Keeps clickHandler from acting on the cleared box; the count and the enabled states are set
    // directly below. The mark must be taken back straight after, or later clicks on the box would
    // have no effect.
    m_skipRelistClick = true;
    setCheck(C::AutoRelist, 0);
    m_skipRelistClick = false;
    m_form.isEnabled(C::AutoRelist) = false;
    m_form.relistCount = -1;
    m_form.isEnabled(C::AutoRelistCount) = false;
    m_form.isEnabled(C::AutoRelistLabel) = false;
    enable(C::StoreDuration);
  }
  // The branches above enable controls without regard to multi-edit, so the lock has to be applied
  // again at the end.
  if (m_multiEdit) LockMultiEditControls();
}

void EbaySiteLogic::LockMultiEditControls() {
  // What stays out of this list, the auto-relist, store duration and store category controls,
  // matches what ReadFormMulti writes besides the item location. A control unlocked here needs a
  // matching write there, or its value is lost.
  for (C c : {C::ShipmentOptionsFrame, C::ShipmentDestinationsFrame, C::DetailsFrame, C::CheckoutButton, C::Shipment,
              C::ShipWillNot, C::ShipSiteOnly, C::ShipWorldwide, C::ShipRegions, C::LatinAmerica, C::NorthAmerica,
              C::Asia, C::Europe, C::SouthAmerica, C::Oceania, C::Africa, C::Caribbean, C::MiddleEast, C::Bold,
              C::CatFeatured, C::Highlight, C::Private, C::Featured, C::SearchFeatured, C::Icon, C::GiftWrap,
              C::GiftExpress, C::GiftShip, C::GalleryNo, C::GalleryYes, C::GalleryFeature, C::GalleryList,
              C::AddPicture})
    m_form.isEnabled(c) = false;
  m_form.pricingLinkVisible = false;
  m_form.isEnabled(C::SubtitleLabel) = false;
  m_form.isEnabled(C::Subtitle) = false;
}

// ----- reading the panel

void EbaySiteLogic::ReadForm(bool& isValid, ISiteNotifier* notifier) {
  // Multi-edit is tested first. With an object set up by init, the last branch is reached only
  // when there is an item, which ReadFormSingle dereferences.
  if (m_multiEdit) ReadFormMulti(isValid, notifier);
  else if (m_isProfile) ReadFormProfile(isValid, notifier);
  else ReadFormSingle(isValid, notifier);
}

void EbaySiteLogic::ReadFormSingle(bool& isValid, ISiteNotifier* notifier) {
  Dictionary& d = *m_siteData;
  // Only ever lowers isValid, so the caller has to set it to true beforehand. Reading goes on
  // after a problem, so one pass reports all that it finds. The notifier may be null.
  auto invalid = [&](const QString& name, EbayLabel l, const QString& msg) {
    if (notifier) notifier->DataInvalid(name, label(l), msg);
    isValid = false;
  };
  auto clear = [&](EbayLabel l) {
    if (notifier) notifier->DataClear(label(l));
  };

  if (!d.Exists(EbayKeys::buyerPaysShippingFixed) && !d.Exists(EbayKeys::sellerPaysShipping))
    invalid(EbayKeys::shippingSeeDescription, EbayLabel::ShipmentOptionsFrame,
            QStringLiteral("Shipping options not set"));
  else clear(EbayLabel::ShipmentOptionsFrame);

  if (!d.Exists(EbayKeys::shippingInternationally)) {
    invalid(EbayKeys::shippingInternationally, EbayLabel::ShipmentDestinationsFrame,
            QStringLiteral("Shipping destination not set"));
  } else {
    clear(EbayLabel::ShipmentDestinationsFrame);
    // Removes the effect of region ticks left over from an earlier "siteplusregions" choice, which
    // the panel still holds in its disabled boxes.
    if (text(d, EbayKeys::shippingInternationally) != QLatin1String("siteplusregions"))
      for (const QString& key : EbayKeys::regions()) EbayFlags::SetFlag(d, key, false);
  }

  const EbayItemFacts& item = *m_item;
  // A missing payment text is an error only if winning bidder notification or the checkout is in
  // use; otherwise the listing may do without one.
  if (!m_services.paymentText(item.autopayAccepted, item.fixedPrice).isEmpty()) clear(EbayLabel::PaymentFrame);
  else if (item.winningBidderNotification || item.useKyCheckout)
    invalid(QStringLiteral("Payment"), EbayLabel::PaymentFrame,
            QStringLiteral("No payment option for winning bidder notification"));
  else clear(EbayLabel::PaymentFrame);

  readLocation(true, isValid, notifier);

  // With no gallery button chosen (None), neither branch runs, and both the stored picture and the
  // caption stay as they are.
  if (m_form.gallery == EbayGallery::Yes || m_form.gallery == EbayGallery::Feature) {
    if (!m_form.galleryPictures.hasSelection()) {
      invalid(EbayKeys::galleryurl, EbayLabel::DetailsFrame, QStringLiteral("Gallery image not set"));
    } else {
      const QString name = m_form.galleryPictures.text();
      // Checked again at read time, because the picture may have left the library since it was
      // selected. In that case galleryurl is not rewritten and the listing is marked invalid.
      if (m_services.libraryHasPicture(name)) {
        clear(EbayLabel::DetailsFrame);
        d.setItem(EbayKeys::galleryurl, name);
      } else {
        invalid(EbayKeys::galleryurl, EbayLabel::DetailsFrame, QStringLiteral("Gallery image is no longer available"));
      }
    }
  } else if (m_form.gallery == EbayGallery::No) {
    clear(EbayLabel::DetailsFrame);
    d.Remove(EbayKeys::galleryurl);
  }

  readGifts();
  readRelist();
  d.Remove(EbayKeys::binprice);
  // The key is removed only if there is neither a choice nor a stored value that the list could
  // not show; such a value is written back unchanged. The category below follows the same rule.
  if (!m_form.durations.hasSelection() && m_form.unlistedDuration.isEmpty()) d.Remove(EbayKeys::ebay_st_duration);
  else writeDuration();
  if (!m_form.categories.hasSelection() && m_form.unlistedCategory.isEmpty()) d.Remove(EbayKeys::ebay_st_category);
  else writeCategory();
  readSubtitle();
  BatchReadEBayCheckout(isValid, notifier);
}

void EbaySiteLogic::ReadFormMulti(bool&, ISiteNotifier* notifier) {
  Dictionary& d = *m_siteData;
  // The dictionary must start empty, because here it carries just the values the user set for the
  // whole group. A key left over from an earlier read would be taken for one of them.
  d.RemoveAll();
  auto clear = [&] {
    if (notifier) notifier->DataClear(label(EbayLabel::ItemLocationFrame));
  };
  // A blank city, an unchosen region or an unchosen country is skipped without an error, and
  // isValid is left untouched.
  const QString city = m_form.cityState.trimmed();
  if (!city.isEmpty()) {
    d.setItem(EbayKeys::location, city);
    clear();
  }
  // Position 0 is the prompt and is skipped. Position 1, "Do not list regionally", is a real
  // choice and stores "0".
  if (m_form.region >= 1) {
    d.setItem(EbayKeys::zip, QString::number(EbayRegionTable::at(m_form.region).number));
    clear();
  }
  if (m_form.country >= 0) {
    d.setItem(EbayKeys::countryid, QString::number(m_form.country + 1));
    clear();
  }
  // An unticked box writes nothing at all, so it leaves no trace in the result.
  if (m_form.value(C::AutoRelist) == 1) {
    d.setItem(EbayKeys::auto_resubmit, QStringLiteral("true"));
    d.setItem(EbayKeys::auto_resubmit_counter,
              m_form.relistCount >= 0 ? EbayFixedLists::relistCounts().at(m_form.relistCount) : QString());
  }
  if (m_form.durations.hasSelection() || !m_form.unlistedDuration.isEmpty()) writeDuration();
  if (m_form.categories.hasSelection() || !m_form.unlistedCategory.isEmpty()) writeCategory();
}

void EbaySiteLogic::ReadFormProfile(bool& isValid, ISiteNotifier* notifier) {
  Dictionary& d = *m_siteData;
  // A profile may be incomplete: with false, missing location values are removed from the
  // dictionary instead of reported. For the same reason a gallery option without a picture is
  // accepted below, and neither the shipping nor the payment check is made.
  readLocation(false, isValid, notifier);
  if (m_form.gallery == EbayGallery::Yes || m_form.gallery == EbayGallery::Feature) {
    if (notifier) notifier->DataClear(label(EbayLabel::DetailsFrame));
    if (m_form.galleryPictures.hasSelection()) d.setItem(EbayKeys::galleryurl, m_form.galleryPictures.text());
    else d.Remove(EbayKeys::galleryurl);
  } else if (m_form.gallery == EbayGallery::No) {
    if (notifier) notifier->DataClear(label(EbayLabel::DetailsFrame));
    d.Remove(EbayKeys::galleryurl);
  }
  readGifts();
  readRelist();
  // Without a choice (an empty list) the stored value stays.
  if (m_form.durations.hasSelection() || !m_form.unlistedDuration.isEmpty()) writeDuration();
  if (m_form.categories.hasSelection() || !m_form.unlistedCategory.isEmpty()) writeCategory();
  readSubtitle();
  ProfileReadEBayCheckout(isValid, notifier);
}

void EbaySiteLogic::readLocation(bool report, bool& isValid, ISiteNotifier* notifier) {
  Dictionary& d = *m_siteData;
  QObject* frame = label(EbayLabel::ItemLocationFrame);
  bool ok = true;
  auto fail = [&](const QString& name, const QString& msg) {
    ok = false;
    isValid = false;
    if (notifier) notifier->DataInvalid(name, frame, msg);
  };
  // Each of the three values is handled alike: stored if present, otherwise reported or removed
  // depending on report. When reporting, the old stored value stays in the dictionary beside the
  // error.
  const QString city = m_form.cityState.trimmed();
  if (!report && notifier) notifier->DataClear(frame);
  if (!city.isEmpty()) d.setItem(EbayKeys::location, city);
  else if (report) fail(EbayKeys::location, QStringLiteral("City/State not set"));
  else d.Remove(EbayKeys::location);

  if (!report && notifier) notifier->DataClear(frame);
  // Positions 0 and -1 both count as no region. Position 10 stores "16", which FillItemLocation
  // turns back into position 10.
  if (m_form.region >= 1) d.setItem(EbayKeys::zip, QString::number(EbayRegionTable::at(m_form.region).number));
  else if (report) fail(EbayKeys::zip, QStringLiteral("Region not set"));
  else d.Remove(EbayKeys::zip);

  if (!report && notifier) notifier->DataClear(frame);
  if (m_form.country >= 0) d.setItem(EbayKeys::countryid, QString::number(m_form.country + 1));
  else if (report) fail(EbayKeys::countryid, QStringLiteral("Country not set"));
  else d.Remove(EbayKeys::countryid);

  // The three values share one frame, so when reporting it is cleared only if all of them are
  // present; clearing it per value would wipe out the mark of an earlier failure.
  if (report && ok && notifier) notifier->DataClear(frame);
}

void EbaySiteLogic::readGifts() {
  Dictionary& d = *m_siteData;
  // Removed first because FillForm takes the mere presence of a gift option's key as a tick. The
  // icon key is written again in both cases, as "32" or "0".
  for (const QString* k : {&EbayKeys::giftIconorig, &EbayKeys::GiftWrapper, &EbayKeys::GiftExpressShipping,
                           &EbayKeys::GiftShipToRecipient})
    d.Remove(*k);
  if (m_form.value(C::Icon) == 1) {
    d.setItem(EbayKeys::giftIconorig, QStringLiteral("32"));
    if (m_form.value(C::GiftWrap) == 1) d.setItem(EbayKeys::GiftWrapper, QStringLiteral("1"));
    if (m_form.value(C::GiftExpress) == 1) d.setItem(EbayKeys::GiftExpressShipping, QStringLiteral("1"));
    if (m_form.value(C::GiftShip) == 1) d.setItem(EbayKeys::GiftShipToRecipient, QStringLiteral("1"));
  } else {
    d.setItem(EbayKeys::giftIconorig, QStringLiteral("0"));
  }
}

void EbaySiteLogic::readRelist() {
  Dictionary& d = *m_siteData;
  // FillForm ticks the box if auto_resubmit exists, whatever its value, so an unticked box must
  // leave no key behind.
  d.Remove(EbayKeys::auto_resubmit);
  d.Remove(EbayKeys::auto_resubmit_counter);
  if (m_form.value(C::AutoRelist) != 1) return;
  d.setItem(EbayKeys::auto_resubmit, QStringLiteral("true"));
  d.setItem(EbayKeys::auto_resubmit_counter,
            m_form.relistCount >= 0 ? EbayFixedLists::relistCounts().at(m_form.relistCount) : QString());
}

void EbaySiteLogic::readSubtitle() {
  // A subtitle of blanks counts as none and removes the key. The text in m_form keeps its blanks.
  const QString t = m_form.subtitle.trimmed();
  if (!t.isEmpty()) m_siteData->setItem(EbayKeys::subtitletext, t);
  else m_siteData->Remove(EbayKeys::subtitletext);
}

void EbaySiteLogic::writeDuration() {
  // A new choice wins over the stored value that was not in the list. Callers make sure that one
  // of the two is present, since an empty text would be written otherwise.
  m_siteData->setItem(EbayKeys::ebay_st_duration,
                      m_form.durations.hasSelection() ? EbayFixedLists::durationValue(m_form.durations.selectedData())
                                                      : m_form.unlistedDuration);
}

void EbaySiteLogic::writeCategory() {
  m_siteData->setItem(EbayKeys::ebay_st_category, m_form.categories.hasSelection()
                                                      ? QString::number(m_form.categories.selectedData())
                                                      : m_form.unlistedCategory);
}

// ----- the checkout details

namespace {

EbayCheckoutReader::Values valuesOf(const CEbayCheckoutStruct& r) {
  EbayCheckoutReader::Values v;
  v.useCheckout = r.bUseCheckout;
  v.allowEdit = r.bAllowEdit;
  v.include = r.bInclude;
  v.display = r.bDisplay;
  v.instructions = r.sInstructions;
  v.shippingFee = r.sIpShippingFee;
  v.shippingXFee = r.sIpShippingXFee;
  v.insuranceFee = r.sInsuranceFee;
  v.tax = r.sIpTax;
  v.insuranceOption = r.xInsuranceOption;
  v.taxState = r.xIpTaxState;
  // Options "1" and "2" are the ones that count as charged insurance; the dialog version below
  // applies the same rule to the numbers 1 and 2.
  v.insuranceCharged = r.xInsuranceOption == QLatin1String("1") || r.xInsuranceOption == QLatin1String("2");
  v.stateSet = r.xIpTaxState != QLatin1String("none");
  return v;
}

EbayCheckoutReader::Values valuesOf(const EbayCheckoutDialogState& g) {
  EbayCheckoutReader::Values v;
  v.useCheckout = g.chkUseCheckout;
  v.allowEdit = g.chkAllowEdit;
  v.include = g.chkInclude;
  v.display = g.chkDisplay;
  v.instructions = g.instructions;
  v.shippingFee = g.ipShippingFee;
  v.shippingXFee = g.ipShippingXFee;
  v.insuranceFee = g.insuranceFee;
  v.tax = g.ipTax;
  // No selection (-1) is read as option "0", the same default that FillCheckoutFromDict uses for a
  // missing key.
  v.insuranceOption = QString::number(g.insuranceOption < 0 ? 0 : g.insuranceOption);
  v.taxState = g.taxStateCode;
  v.insuranceCharged = g.insuranceOption == 1 || g.insuranceOption == 2;
  // Position 0 of the state list counts as no state chosen, the counterpart of "none" in the
  // version above.
  v.stateSet = g.taxState > 0;
  return v;
}

}  // namespace

void EbaySiteLogic::readCheckout(bool profile, bool& isValid, ISiteNotifier* notifier) {
  // The reader works on this local copy of m_checkout; the four amounts are taken over from it
  // after the call, while the other values of m_checkout stay as they are.
  EbayCheckoutReader::Values v = valuesOf(m_checkout);
  auto& red = m_form.checkoutRed;
  EbayCheckoutReader::read(
      profile ? EbayCheckoutReader::Mode::Profile : EbayCheckoutReader::Mode::Item, v, *m_siteData, isValid,
      [&](const QString& key, EbayLabel l, const QString& msg) {
        if (notifier) notifier->DataInvalid(key, label(l), msg);
        // The label's number is the index: SalesTax is 3 and marks checkoutRed[3]. This holds for
        // the first five labels only, as the array has five entries.
        red[static_cast<size_t>(l)] = true;
      },
      [&](EbayLabel l) {
        if (notifier) notifier->DataClear(label(l));
        red[static_cast<size_t>(l)] = false;
      });
  m_checkout.sIpShippingFee = v.shippingFee;
  m_checkout.sIpShippingXFee = v.shippingXFee;
  m_checkout.sInsuranceFee = v.insuranceFee;
  m_checkout.sIpTax = v.tax;
}

void EbaySiteLogic::BatchReadEBayCheckout(bool& isValid, ISiteNotifier* notifier) {
  readCheckout(false, isValid, notifier);
}

void EbaySiteLogic::ProfileReadEBayCheckout(bool& isValid, ISiteNotifier* notifier) {
  readCheckout(true, isValid, notifier);
}

void EbaySiteLogic::readCheckoutDialog(bool profile, bool& isValid, ISiteNotifier* notifier,
                                       EbayCheckoutDialogState& dialog) {
  EbayCheckoutReader::Values v = valuesOf(dialog);
  // The dialog can be checked before it is accepted, so the reader gets a separate Dictionary
  // object to write to. The values reach the listing later, when takeCheckoutDialog has stored
  // them and the panel is read.
  Dictionary scratch = *m_siteData;
  EbayCheckoutReader::read(
      profile ? EbayCheckoutReader::Mode::Profile : EbayCheckoutReader::Mode::Item, v, scratch, isValid,
      [&](const QString& key, EbayLabel l, const QString& msg) {
        // No panel caption is passed, because the marks belong to the dialog, which shows them
        // from its own red array.
        if (notifier) notifier->DataInvalid(key, nullptr, msg);
        dialog.red[static_cast<size_t>(l)] = true;
      },
      [&](EbayLabel l) {
        if (notifier) notifier->DataClear(nullptr);
        dialog.red[static_cast<size_t>(l)] = false;
      });
  // Hands the amounts back as they stand after the read, so the dialog shows the same texts that
  // were checked.
  dialog.ipShippingFee = v.shippingFee;
  dialog.ipShippingXFee = v.shippingXFee;
  dialog.insuranceFee = v.insuranceFee;
  dialog.ipTax = v.tax;
}

void EbaySiteLogic::BatchReadEBayCheckoutExternal(bool& isValid, ISiteNotifier* notifier,
                                                  EbayCheckoutDialogState& dialog) {
  readCheckoutDialog(false, isValid, notifier, dialog);
}

void EbaySiteLogic::ProfileReadEBayCheckoutExternal(bool& isValid, ISiteNotifier* notifier,
                                                    EbayCheckoutDialogState& dialog) {
  readCheckoutDialog(true, isValid, notifier, dialog);
}

EbayCheckoutDialogState EbaySiteLogic::checkoutDialogState() const {
  EbayCheckoutDialogState g;
  const CEbayCheckoutStruct& r = m_checkout;
  g.chkUseCheckout = r.bUseCheckout;
  g.chkAllowEdit = r.bAllowEdit;
  g.chkDisplay = r.bDisplay;
  g.chkInclude = r.bInclude;
  g.instructions = r.sInstructions;
  g.insuranceFee = r.sInsuranceFee;
  g.ipShippingFee = r.sIpShippingFee;
  g.ipShippingXFee = r.sIpShippingXFee;
  g.ipTax = r.sIpTax;
  bool ok = false;
  const int option = r.xInsuranceOption.toInt(&ok);
  // Text that is not a number, or a number outside 0 to 3, falls back to 0: "2" stays 2, while "7"
  // becomes 0.
  g.insuranceOption = ok && option >= 0 && option <= 3 ? option : 0;
  const Dictionary& states = EbayFixedLists::taxStates();
  g.taxState = 0;
  // The position of the stored code is looked up, and the last match wins. An unknown code leaves
  // position 0, and the code is then taken from that entry, so position and code in the dialog
  // agree.
  for (int i = 0; i < states.Count(); ++i)
    if (states.valueAt(i).stringRef() == r.xIpTaxState) g.taxState = i;
  g.taxStateCode = states.valueAt(g.taxState).toString();
  g.red = m_form.checkoutRed;
  return g;
}

// The reverse of checkoutDialogState. It fills m_checkout only; the dictionary gets these values
// when the panel is next read as an item or a profile.
void EbaySiteLogic::takeCheckoutDialog(const EbayCheckoutDialogState& g) {
  CEbayCheckoutStruct& r = m_checkout;
  r.bUseCheckout = g.chkUseCheckout;
  r.bAllowEdit = g.chkAllowEdit;
  r.bDisplay = g.chkDisplay;
  r.bInclude = g.chkInclude;
  r.sInstructions = g.instructions;
  r.sInsuranceFee = g.insuranceFee;
  r.xInsuranceOption = QString::number(g.insuranceOption < 0 ? 0 : g.insuranceOption);
  r.sIpShippingFee = g.ipShippingFee;
  r.sIpShippingXFee = g.ipShippingXFee;
  r.sIpTax = g.ipTax;
  // The code is taken as the dialog holds it, so whoever changes taxState there must change
  // taxStateCode with it.
  r.xIpTaxState = g.taxStateCode;
  ClearColorEBayCheckoutControl();
}

}  // namespace ky
