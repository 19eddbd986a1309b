#pragma once

#include <QString>
#include <array>

#include "EbayChoiceList.h"

namespace ky {

// The controls of the eBay panel whose value or enabled state the logic sets.
enum class EbayControl : int {
  // region check boxes, in the order of the dictionary's region flags
  NorthAmerica,
  Europe,
  Oceania,
  Asia,
  SouthAmerica,
  Africa,
  LatinAmerica,
  MiddleEast,
  Caribbean,
  // paid upgrades and the private auction
  Bold,
  Highlight,
  CatFeatured,
  Featured,
  SearchFeatured,
  Private,
  // gift options
  Icon,
  GiftWrap,
  GiftExpress,
  GiftShip,
  // auto-relist
  AutoRelist,
  AutoRelistCount,
  AutoRelistLabel,
  // gallery
  GalleryNo,
  GalleryYes,
  GalleryFeature,
  GalleryList,
  AddPicture,
  // shipping
  ShipmentOptionsFrame,
  ShipmentDestinationsFrame,
  DetailsFrame,
  Shipment,
  ShipSiteOnly,
  ShipWorldwide,
  ShipRegions,
  ShipWillNot,
  // the rest
  CheckoutButton,
  Subtitle,
  SubtitleLabel,
  StoreDuration,
  StoreCategory,
  Count
};

// The gallery option chosen; None when no button is chosen.
enum class EbayGallery : int { None = -1, No = 0, Yes = 1, Feature = 2 };
// The shipping destination chosen; None when no button is chosen.
enum class EbayDestination : int { None = -1, SiteOnly, Worldwide, SitePlusRegions, WillNotShip };

// What the eBay panel shows, as plain data: the widget plug-in mirrors it, the
// headless check and the tests read it directly.
struct EbayFormState {
  static constexpr int kControls = static_cast<int>(EbayControl::Count);

  // Check-box values (0 clear, 1 ticked) of the check-box controls.
  std::array<int, kControls> check{};
  std::array<bool, kControls> enabled{};
  bool pricingLinkVisible = true;

  int shipment = -1;  // position in EbayFixedLists::shipmentTexts()
  EbayDestination destination = EbayDestination::None;
  EbayGallery gallery = EbayGallery::No;  // a new panel shows "no gallery"
  EbayChoiceList galleryPictures;
  QString subtitle;
  int subtitleLimit = 0;

  QString cityState;
  int region = 0;    // position in EbayRegionTable
  int country = -1;  // position in EbayCountryTable
  QString itemLocationText;
  QString paymentText;

  int relistCount = -1;  // position in EbayFixedLists::relistCounts()
  EbayChoiceList durations;
  EbayChoiceList categories;
  // A stored duration or category that names no entry of its list: shown as no
  // selection, and kept as stored when the panel is read without a new choice.
  QString unlistedDuration;
  QString unlistedCategory;

  // Red (true) or black caption of the checkout values, in the order shipping,
  // additional shipping, insurance, sales tax, instructions.
  std::array<bool, 5> checkoutRed{};

  EbayFormState() {
    enabled.fill(true);
    isEnabled(EbayControl::GalleryList) = false;
    isEnabled(EbayControl::AddPicture) = false;
  }
  int& value(EbayControl c) { return check[static_cast<size_t>(c)]; }
  int value(EbayControl c) const { return check[static_cast<size_t>(c)]; }
  bool& isEnabled(EbayControl c) { return enabled[static_cast<size_t>(c)]; }
  bool isEnabled(EbayControl c) const { return enabled[static_cast<size_t>(c)]; }
};

}  // namespace ky
