#pragma once

// The fields of an inventory item, in the order of the stored InvItem element:
// X(property, kind, key constant of CKyAppConst, XML tag ("" for the key), label,
//   max chars, mandatory, blank allowed, derived).
// Kinds as for the batch item (UsrBatchItemFields.h): S text, C amount, W amount with
// four decimals, L whole number, B flag, I picture set, G Glintline set, D dictionary.
// Defaults are empty, zero or false, except ProfileKey ("ProfileItem0").
//
// AmountCustom and CarrierCustom share the key "Carrier_Custom", AmountCustom1 and
// CarrierCustom1 "Carrier_Custom_1": that is how stored inventory files know them.
// They differ by XML tag, and nothing finds a field of this record by its key.
#define KY_INV_ITEM_FIELDS(X)                                                                                       \
  X(title, S, USR_INVITEM_TITLE, "", "Title", 55, true, false, false)                                               \
  X(SKU, S, USR_INVITEM_SKU, "", "SKU", 30, true, false, false)                                                     \
  X(desc, S, USR_INVITEM_DESC, "", "Description", 0, true, false, false)                                            \
  X(StartBid, C, USR_INVITEM_START_BID, "", "Start Bid", 0, true, false, false)                                     \
  X(PriceReserve, C, USR_INVITEM_PRICE_RESERVE, "", "Reserve Price", 0, true, true, false)                          \
  X(PriceBuy, C, USR_INVITEM_PRICE_BUY, "", "Buy Price", 0, true, true, false)                                      \
  X(AvgCost, C, USR_INVITEM_AVG_COST, "PricePaid", "Average Cost", 0, true, false, false)                           \
  X(QtyNow, L, USR_INVITEM_QTY_NOW, "", "Current Quantity", 0, true, false, false)                                  \
  X(Images, I, USR_INVITEM_IMAGES, "", "Images", 0, true, false, false)                                             \
  X(glints, G, USR_INVITEM_GLINTS, "", "Glints", 0, false, false, false)                                            \
  X(UPC, S, USR_INVITEM_UPC, "", "UPC", 12, true, false, false)                                                     \
  X(ProfileKey, S, USR_INVITEM_PROFILE, "", "Profile", 0, false, false, false)                                      \
  X(OverrideCategories, D, USR_INVITEM_OVERRIDE_CATEGORIES, "", "Override Profile Categories", 0, false, false, false) \
  X(ItemSpecific, D, USR_INVITEM_ITEM_SPECIFIC, "", "Item Specific", 0, false, false, false)                        \
  X(ItemSpecific1, D, USR_INVITEM_ITEM_SPECIFIC1, "", "Item Specific 1", 0, false, false, false)                   \
  X(ItemSpecific2, D, USR_INVITEM_ITEM_SPECIFIC2, "", "Item Specific 2", 0, false, false, false)                   \
  X(folderKey, S, USR_INVITEM_FOLDERKEY, "", "FolderKey", 0, false, false, false)                                   \
  X(TotalCost, C, USR_INVITEM_TOTALCOST, "", "Total Cost", 0, false, false, true)                                   \
  X(Shipping1, B, USR_INVITEM_SHIP_OPTION_1, "shipping_option_1", "Shipping Option 1", 0, false, false, false)       \
  X(Carrier1, S, USR_INVITEM_SHIP_CARRIER_1, "shipping_1_carrier", "Shipping Carrier 1", 0, false, false, false)    \
  X(Amount1, C, USR_INVITEM_SHIP_AMOUNT_1, "shipping_1_amount", "Shipping Amount 1", 0, false, true, false)         \
  X(Shipping2, B, USR_INVITEM_SHIP_OPTION_2, "shipping_option_2", "Shipping Option 2", 0, false, false, false)       \
  X(Carrier2, S, USR_INVITEM_SHIP_CARRIER_2, "shipping_2_carrier", "Shipping Carrier 2", 0, false, false, false)    \
  X(Amount2, C, USR_INVITEM_SHIP_AMOUNT_2, "shipping_2_amount", "Shipping Amount 2", 0, false, true, false)         \
  X(ShippingCustom, B, USR_INVITEM_SHIP, "custom_shipping", "Shipping Option", 0, false, false, false)              \
  X(AmountCustom, C, USR_INVITEM_SHIP_CARRIER_CUSTOM, "custom_shipping_amount", "Shipping Amount Custom", 0, false, \
    true, false)                                                                                                    \
  X(CarrierCustom, S, USR_INVITEM_SHIP_AMOUNT_CUSTOM, "custom_shipping_carrier", "Shipping Carrier Custom", 30,     \
    false, false, false)                                                                                            \
  X(ShippingCustom1, B, USR_INVITEM_SHIP1, "custom_shipping_1", "Shipping Option", 0, false, false, false)          \
  X(AmountCustom1, C, USR_INVITEM_SHIP_CARRIER_CUSTOM1, "custom_shipping_amount_1", "Shipping Amount Custom 2", 0,  \
    false, true, false)                                                                                             \
  X(CarrierCustom1, S, USR_INVITEM_SHIP_AMOUNT_CUSTOM1, "custom_shipping_carrier_1", "Shipping Carrier Custom 2",   \
    30, false, false, false)                                                                                        \
  X(Weight, W, USR_BATCH_WEIGHT, "", "Weight", 0, false, true, false)                                               \
  X(Length, C, USR_BATCH_LENGTH, "", "Length", 0, false, true, false)                                               \
  X(width, C, USR_BATCH_WIDTH, "", "Width", 0, false, true, false)                                                  \
  X(height, C, USR_BATCH_HEIGHT, "", "Height", 0, false, true, false)
