/*
 * Hands out fixed texts through const accessors, each building its QString from a literal compiled
 * into the program. The object has no data members, so the answers are the same on every instance
 * and no setup or order of calls is needed. The prefix of an accessor marks its group, and one
 * text may recur in several groups, so a text alone does not tell which accessor it came from. All
 * texts but the long message are written here, so changing one means rebuilding every source that
 * includes this header.
 */
#pragma once

#include <QString>

namespace ky {

// The texts shared between the data classes, the windows and the site plug-ins:
// field keys of the stored records (also their XML element names unless a field
// declares a tag of its own), item-specific keys and control kinds, one shared
// message and two fixed values. Keys are compared exactly, so their letter case
// matters. One shared instance: KyGlobals::KyAppConst().
class CKyAppConst {
 public:
  // Kept in the source file with the destructor, which writes a log line. A copy of the object
  // would write that line again when it is destroyed, so pass the shared instance by reference.
  CKyAppConst();
  ~CKyAppConst();

  // Since these texts can serve as XML element names, a new key must be a valid XML name: no
  // spaces and no leading digit. Changing an existing text means that records already stored under
  // the old one no longer match.
  QString USR_BATCH_TITLE() const { return QStringLiteral("Title"); }
  QString USR_BATCH_DESC() const { return QStringLiteral("Desc"); }
  QString USR_BATCH_SKU() const { return QStringLiteral("SKU"); }
  QString USR_BATCH_ISBN() const { return QStringLiteral("ISBN"); }
  QString USR_BATCH_START_BID() const { return QStringLiteral("StartBid"); }
  // The inventory group uses "PriceReserve" for its reserve accessor, so moving a value between
  // the two kinds of record needs the key of each side, not one key for both.
  QString USR_BATCH_RESERVE() const { return QStringLiteral("Reserve"); }
  // "Qty" and "QtyAvail" are two separate keys here, and the inventory group has a third,
  // "QtyNow". None of them stands in for another.
  QString USR_BATCH_QTY() const { return QStringLiteral("Qty"); }
  QString USR_BATCH_QTY_AVAIL() const { return QStringLiteral("QtyAvail"); }
  QString USR_BATCH_DURATION() const { return QStringLiteral("Duration"); }
  QString USR_BATCH_COUNTER_STYLE() const { return QStringLiteral("CounterStyle"); }
  // "Template" and "template_name" are different keys that can both be present in a record. Only
  // the second also appears in the profile site group.
  QString USR_BATCH_TEMPLATE() const { return QStringLiteral("Template"); }
  QString USR_BATCH_TEMPLATE_NAME() const { return QStringLiteral("template_name"); }
  QString USR_BATCH_CATEGORY() const { return QStringLiteral("Category"); }
  QString USR_BATCH_SECOND_CATEGORY() const { return QStringLiteral("SecondCategory"); }
  QString USR_BATCH_SITE() const { return QStringLiteral("Site"); }
  QString USR_BATCH_LAUNCH() const { return QStringLiteral("Launch"); }
  QString USR_BATCH_SITE_SPECIFIC() const { return QStringLiteral("SiteSpecific"); }
  // The first of the three has no number and the next ones end in 1 and 2, without an underscore.
  // A loop that appends its index must therefore treat index 0 as the bare name.
  QString USR_BATCH_ITEM_SPECIFIC() const { return QStringLiteral("ItemSpecific"); }
  QString USR_BATCH_ITEM_SPECIFIC1() const { return QStringLiteral("ItemSpecific1"); }
  QString USR_BATCH_ITEM_SPECIFIC2() const { return QStringLiteral("ItemSpecific2"); }
  QString USR_BATCH_IMAGES() const { return QStringLiteral("Images"); }
  QString USR_BATCH_GLINTS() const { return QStringLiteral("Glints"); }
  QString USR_BATCH_LUID() const { return QStringLiteral("LUID"); }
  QString USR_BATCH_STATUS() const { return QStringLiteral("Status"); }
  // The stored text has nothing in common with the accessor's name, so search stored data for
  // "wb_auto_send", not for the words of the name.
  QString USR_BATCH_WINNING_BIDDER_NOTIFICATION() const { return QStringLiteral("wb_auto_send"); }
  QString USR_BATCH_USE_KY_CHECKOUT() const { return QStringLiteral("use_ky_checkout"); }
  QString USR_BATCH_AUTOPAY_ACCEPTED() const { return QStringLiteral("autopay_accepted"); }
  // The number stands at the end in "shipping_option_1" but in the middle in "shipping_1_carrier"
  // and "shipping_1_amount". Appending a number to a common stem would give keys that do not
  // exist.
  QString USR_BATCH_SHIPPING_OPTION_1() const { return QStringLiteral("shipping_option_1"); }
  QString USR_BATCH_SHIPPING_1_CARRIER() const { return QStringLiteral("shipping_1_carrier"); }
  QString USR_BATCH_SHIPPING_1_AMOUNT() const { return QStringLiteral("shipping_1_amount"); }
  QString USR_BATCH_SHIPPING_OPTION_2() const { return QStringLiteral("shipping_option_2"); }
  QString USR_BATCH_SHIPPING_2_CARRIER() const { return QStringLiteral("shipping_2_carrier"); }
  QString USR_BATCH_SHIPPING_2_AMOUNT() const { return QStringLiteral("shipping_2_amount"); }
  // Custom shipping counts differently from the numbered options above: the first entry has no
  // number and the second ends in "_1", as in "custom_shipping" and "custom_shipping_1". The
  // amount and carrier keys below follow the same pattern.
  QString USR_BATCH_CUSTOM_SHIPPING() const { return QStringLiteral("custom_shipping"); }
  QString USR_BATCH_CUSTOM_SHIPPING1() const { return QStringLiteral("custom_shipping_1"); }
  QString USR_BATCH_CUSTOM_SHIPPING_AMOUNT() const { return QStringLiteral("custom_shipping_amount"); }
  QString USR_BATCH_CUSTOM_SHIPPING_AMOUNT1() const { return QStringLiteral("custom_shipping_amount_1"); }
  QString USR_BATCH_CUSTOM_SHIPPING_CARRIER() const { return QStringLiteral("custom_shipping_carrier"); }
  QString USR_BATCH_CUSTOM_SHIPPING_CARRIER1() const { return QStringLiteral("custom_shipping_carrier_1"); }
  QString USR_BATCH_WEIGHT() const { return QStringLiteral("Weight"); }
  QString USR_BATCH_LENGTH() const { return QStringLiteral("Length"); }
  QString USR_BATCH_WIDTH() const { return QStringLiteral("Width"); }
  QString USR_BATCH_HEIGHT() const { return QStringLiteral("Height"); }
  QString USR_BATCH_FIXED_PRICE() const { return QStringLiteral("FixedPrice"); }
  // The counterpart in the inventory group is "PriceBuy", so this key finds nothing there.
  QString USR_BATCH_BUYNOWPRICE() const { return QStringLiteral("BuyNowPrice"); }
  // Title, SKU, Desc, StartBid, Images, Glints and the three ItemSpecific keys have the same text
  // as in the batch group. Changing one of them on one side only would end that match.
  QString USR_INVITEM_TITLE() const { return QStringLiteral("Title"); }
  QString USR_INVITEM_SKU() const { return QStringLiteral("SKU"); }
  QString USR_INVITEM_DESC() const { return QStringLiteral("Desc"); }
  QString USR_INVITEM_START_BID() const { return QStringLiteral("StartBid"); }
  QString USR_INVITEM_PRICE_RESERVE() const { return QStringLiteral("PriceReserve"); }
  QString USR_INVITEM_PRICE_BUY() const { return QStringLiteral("PriceBuy"); }
  QString USR_INVITEM_PRICE_PAID() const { return QStringLiteral("PricePaid"); }
  QString USR_INVITEM_AVG_COST() const { return QStringLiteral("AvgCost"); }
  QString USR_INVITEM_QTY_NOW() const { return QStringLiteral("QtyNow"); }
  QString USR_INVITEM_IMAGES() const { return QStringLiteral("Images"); }
  QString USR_INVITEM_GLINTS() const { return QStringLiteral("Glints"); }
  QString USR_INVITEM_UPC() const { return QStringLiteral("UPC"); }
  QString USR_INVITEM_PROFILE() const { return QStringLiteral("Profile"); }
  QString USR_INVITEM_OVERRIDE_CATEGORIES() const { return QStringLiteral("OverrideCat"); }
  QString USR_INVITEM_ITEM_SPECIFIC() const { return QStringLiteral("ItemSpecific"); }
  QString USR_INVITEM_ITEM_SPECIFIC1() const { return QStringLiteral("ItemSpecific1"); }
  QString USR_INVITEM_ITEM_SPECIFIC2() const { return QStringLiteral("ItemSpecific2"); }
  QString USR_INVITEM_FOLDERKEY() const { return QStringLiteral("FolderKey"); }
  QString USR_INVITEM_TOTALCOST() const { return QStringLiteral("TotalCost"); }
  // Here the number follows the word, "Carrier_1", while the batch group has "shipping_1_carrier".
  // Shipping values need their keys mapped one by one between the two groups.
  QString USR_INVITEM_SHIP_CARRIER_1() const { return QStringLiteral("Carrier_1"); }
  QString USR_INVITEM_SHIP_CARRIER_2() const { return QStringLiteral("Carrier_2"); }
  QString USR_INVITEM_SHIP_AMOUNT_1() const { return QStringLiteral("Amount_1"); }
  QString USR_INVITEM_SHIP_AMOUNT_2() const { return QStringLiteral("Amount_2"); }
  QString USR_INVITEM_SHIP_CARRIER_CUSTOM() const { return QStringLiteral("Carrier_Custom"); }
  QString USR_INVITEM_SHIP_AMOUNT_CUSTOM() const { return QStringLiteral("Carrier_Custom"); }
  QString USR_INVITEM_SHIP_CARRIER_CUSTOM1() const { return QStringLiteral("Carrier_Custom_1"); }
  QString USR_INVITEM_SHIP_AMOUNT_CUSTOM1() const { return QStringLiteral("Carrier_Custom_1"); }
  // "Option_1" and "Option1", which is returned further down, differ only by the underscore and
  // are separate keys. Take care not to merge them when tidying names.
  QString USR_INVITEM_SHIP_OPTION_1() const { return QStringLiteral("Option_1"); }
  QString USR_INVITEM_SHIP_OPTION_2() const { return QStringLiteral("Option_2"); }
  QString USR_INVITEM_SHIP() const { return QStringLiteral("Option"); }
  QString USR_INVITEM_SHIP1() const { return QStringLiteral("Option1"); }
  QString USR_PROFILEITEM_NAME() const { return QStringLiteral("Name"); }
  QString USR_PROFILEITEM_DATE_CREATED() const { return QStringLiteral("DateCreated"); }
  // Each key of this site group has the same text as the batch accessor with the same ending, for
  // example "Duration" and "SecondCategory". A value can thus go from one record to the other
  // under an unchanged key.
  QString USR_PROFILEITEMSITE_SITE() const { return QStringLiteral("Site"); }
  QString USR_PROFILEITEMSITE_SITE_SPECIFIC() const { return QStringLiteral("SiteSpecific"); }
  QString USR_PROFILEITEMSITE_ITEM_SPECIFIC() const { return QStringLiteral("ItemSpecific"); }
  QString USR_PROFILEITEMSITE_ITEM_SPECIFIC1() const { return QStringLiteral("ItemSpecific1"); }
  QString USR_PROFILEITEMSITE_ITEM_SPECIFIC2() const { return QStringLiteral("ItemSpecific2"); }
  QString USR_PROFILEITEMSITE_COUNTER_STYLE() const { return QStringLiteral("CounterStyle"); }
  QString USR_PROFILEITEMSITE_TEMPLATE_NAME() const { return QStringLiteral("template_name"); }
  QString USR_PROFILEITEMSITE_CATEGORY() const { return QStringLiteral("Category"); }
  QString USR_PROFILEITEMSITE_SECOND_CATEGORY() const { return QStringLiteral("SecondCategory"); }
  QString USR_PROFILEITEMSITE_DURATION() const { return QStringLiteral("Duration"); }
  QString USR_PARTNER_ACCEPTED() const { return QStringLiteral("accepted"); }
  // These two are lower-case, unlike most record keys above, and an exact comparison with "All" or
  // "Calc" fails.
  QString USR_SHIP_REQUIRES_WEIGHT_ALL() const { return QStringLiteral("all"); }
  QString USR_SHIP_REQUIRES_WEIGHT_CALC() const { return QStringLiteral("calc"); }
  QString MSG_NO_SITE() const;
  QString CATEG_ID() const { return QStringLiteral("category_id"); }
  QString CS_ID() const { return QStringLiteral("cs_id"); }
  // The text ends in "_key" although the accessor ends in ID, so it does not follow the pattern of
  // "category_id" and "cs_id" above.
  QString DOMAIN_ID() const { return QStringLiteral("domain_key"); }
  // The "Attr" prefix is part of each control kind, so comparing with "Combo" or "Text" alone
  // never matches.
  QString ATTR_TYPE_COMBO() const { return QStringLiteral("AttrCombo"); }
  QString ATTR_TYPE_TEXT() const { return QStringLiteral("AttrText"); }
  QString ATTR_TYPE_DATE() const { return QStringLiteral("AttrDate"); }
  QString ATTR_TYPE_CHECK() const { return QStringLiteral("AttrCheck"); }
  QString ATTR_TYPE_MULTI() const { return QStringLiteral("AttrMulti"); }
  QString ATTR_TYPE_LABEL() const { return QStringLiteral("AttrLabel"); }
  QString ATTR_TYPE_LINK() const { return QStringLiteral("AttrLink"); }
  QString DEFAULT_TLC() const { return QStringLiteral("pa"); }
  // This is text, not a number: a caller that needs to calculate with it or compare it numerically
  // must convert it first.
  QString GLINT_CHECKSUM() const { return QStringLiteral("2048"); }
};

}  // namespace ky
