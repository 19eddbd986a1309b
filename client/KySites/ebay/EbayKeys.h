/*
 * Gives the shared spelling of the dictionary keys through which the eBay panel loads, changes and
 * stores a listing's options. The site logic looks values up by these strings, so changing a
 * literal cuts the panel off from values already stored under the old spelling. Some C++ names
 * differ from the stored text, and some keys are judged by mere presence rather than by value. The
 * region list at the end gathers nine of the keys so that callers can treat them alike.
 */
#pragma once

#include <QString>
#include <array>

namespace ky {

// The keys of the eBay site dictionary, spelled exactly as they are stored and
// sent (mixed case included).
struct EbayKeys {
  // shipping payment
  static inline const QString buyerPaysShippingFixed = QStringLiteral("buyerPaysShippingFixed");
  static inline const QString sellerPaysShipping = QStringLiteral("sellerPaysShipping");
  static inline const QString buyerPaysShippingActual = QStringLiteral("buyerPaysShippingActual");
  static inline const QString shippingSeeDescription = QStringLiteral("shippingSeeDescription");
  // shipping destination and regions
  static inline const QString shippingInternationally = QStringLiteral("shippingInternationally");
  // A tick in these nine region flags counts only while shippingInternationally is
  // "siteplusregions"; reading a single item switches them off for the other destinations.
  static inline const QString northamerica = QStringLiteral("northamerica");
  static inline const QString europe = QStringLiteral("europe");
  static inline const QString oceania = QStringLiteral("oceania");
  static inline const QString asia = QStringLiteral("asia");
  static inline const QString southamerica = QStringLiteral("southamerica");
  static inline const QString africa = QStringLiteral("africa");
  static inline const QString latinamerica = QStringLiteral("latinamerica");
  static inline const QString middleeast = QStringLiteral("middleeast");
  static inline const QString caribbean = QStringLiteral("caribbean");
  // paid upgrades and listing options
  static inline const QString bold = QStringLiteral("bold");
  static inline const QString hilite = QStringLiteral("hilite");
  static inline const QString featured = QStringLiteral("featured");
  // The check box called Featured writes this key, while CatFeatured writes the key named featured
  // above.
  static inline const QString superfeatured = QStringLiteral("superfeatured");
  static inline const QString ebay_st_featured = QStringLiteral("ebay_st_featured");
  // The C++ name differs from the stored text because private is a reserved word.
  static inline const QString privateAuction = QStringLiteral("private");
  static inline const QString subtitletext = QStringLiteral("subtitletext");
  // gallery
  static inline const QString gallery = QStringLiteral("gallery");
  // Holds the picture's name as it stands in the gallery list. The gallery key beside it holds the
  // option as "0", "1" or "2".
  static inline const QString galleryurl = QStringLiteral("galleryurl");
  // gift options
  static inline const QString giftIconorig = QStringLiteral("giftIconorig");
  // FillForm tests this key and the next two for presence, so an option that is off must have its
  // key removed.
  static inline const QString GiftWrapper = QStringLiteral("GiftWrapper");
  static inline const QString GiftExpressShipping = QStringLiteral("GiftExpressShipping");
  static inline const QString GiftShipToRecipient = QStringLiteral("GiftShipToRecipient");
  // auto-relist and eBay Stores
  static inline const QString auto_resubmit = QStringLiteral("auto_resubmit");
  static inline const QString auto_resubmit_counter = QStringLiteral("auto_resubmit_counter");
  static inline const QString ebay_st_duration = QStringLiteral("ebay_st_duration");
  static inline const QString ebay_st_category = QStringLiteral("ebay_st_category");
  static inline const QString binprice = QStringLiteral("binprice");
  // item location
  static inline const QString location = QStringLiteral("location");
  // Holds a region number from EbayRegionTable, not a postal code: "16" means CO-Denver.
  static inline const QString zip = QStringLiteral("zip");
  // Holds the position in the country table plus one, so the first country is stored as "1".
  static inline const QString countryid = QStringLiteral("countryid");
  // checkout details
  static inline const QString usingcheckout = QStringLiteral("usingcheckout");
  static inline const QString taxincludesshipping = QStringLiteral("taxincludesshipping");
  static inline const QString ipTaxState = QStringLiteral("ipTaxState");
  static inline const QString ipTax = QStringLiteral("ipTax");
  static inline const QString insuranceoption = QStringLiteral("insuranceoption");
  static inline const QString insurancefee = QStringLiteral("insurancefee");
  static inline const QString ipShippingFee = QStringLiteral("ipShippingFee");
  static inline const QString ipShippingXFee = QStringLiteral("ipShippingXFee");
  static inline const QString ipReturnPolicy = QStringLiteral("ipReturnPolicy");
  // Continuation of ipReturnPolicy; the panel joins the two into one instruction text.
  static inline const QString ipReturnPolicy_1 = QStringLiteral("ipReturnPolicy_1");
  static inline const QString totaleditable = QStringLiteral("totaleditable");
  static inline const QString add_payment_instr = QStringLiteral("add_payment_instr");

  // The nine region flags in the order of the panel's check boxes.
  static const std::array<QString, 9>& regions() {
    // Built on the first call and then shared, so callers may keep the returned reference. A key
    // added here also needs a check box in EbayControl.
    static const std::array<QString, 9> r{northamerica, europe,       oceania,    asia,     southamerica,
                                          africa,       latinamerica, middleeast, caribbean};
    return r;
  }
};

}  // namespace ky
