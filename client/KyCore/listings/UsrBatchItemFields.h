#pragma once

// The fields of a batch item, in the order of the stored BatchItem element:
// X(property, kind, key constant of CKyAppConst (USR_BATCH_...), label, default, max chars, mandatory).
// Kinds: S text, C amount (blank allowed), W amount with four decimals (blank
// allowed), L whole number, B flag, I picture set, G Glintline set, D dictionary.
// The default of S is a text, of L a number, of B a flag; C, W, I, G and D start at
// zero or empty. The Template field has no property of its own (templateNumber).
#define KY_BATCH_ITEM_FIELDS(X)                                                                                  \
  X(title, S, TITLE, "Title", "", 0, true)                                                                       \
  X(desc, S, DESC, "Description", "", 0, true)                                                                   \
  X(SKU, S, SKU, "SKU", "", 30, false)                                                                           \
  X(ISBN, S, ISBN, "UPC", "", 12, false)                                                                         \
  X(site, S, SITE, "Site", "", 0, true)                                                                          \
  X(FixedPrice, S, FIXED_PRICE, "Fixed Price", "false", 0, false)                                                \
  X(StartBid, C, START_BID, "Start Bid", 0, 0, false)                                                            \
  X(Reserve, C, RESERVE, "Reserve", 0, 0, false)                                                                 \
  X(qty, L, QTY, "Quantity", 1, 0, true)                                                                         \
  X(QtyAvail, L, QTY_AVAIL, "Quantity Available", 0, 0, false)                                                   \
  X(Duration, L, DURATION, "Duration", 0, 0, true)                                                               \
  X(CounterStyle, L, COUNTER_STYLE, "Counter", 0, 0, true)                                                       \
  X(templateNumber, L, TEMPLATE, "Template", 0, 0, false)                                                        \
  X(TemplateName, S, TEMPLATE_NAME, "Template Name", "Blank Template", 0, false)                                 \
  X(Category, S, CATEGORY, "Category", "", 0, true)                                                              \
  X(Category1, S, SECOND_CATEGORY, "SecondCategory", "", 0, false)                                               \
  X(launch, S, LAUNCH, "Launch", "now", 0, true)                                                                 \
  X(Images, I, IMAGES, "Images", 0, 0, true)                                                                     \
  X(glints, G, GLINTS, "Glints", 0, 0, false)                                                                    \
  X(ItemSpecific, D, ITEM_SPECIFIC, "Item Specific", 0, 0, false)                                                \
  X(ItemSpecific1, D, ITEM_SPECIFIC1, "Item Specific1", 0, 0, false)                                             \
  X(ItemSpecific2, D, ITEM_SPECIFIC2, "Item Specific2", 0, 0, false)                                             \
  X(luid, S, LUID, "LUID", "", 0, true)                                                                          \
  X(status, S, STATUS, "Status", "Valid", 0, false)                                                              \
  X(UseKyCheckout, B, USE_KY_CHECKOUT, "Use Ky Checkout", false, 0, false)                                       \
  X(AutopayAccepted, B, AUTOPAY_ACCEPTED, "PayPal Immediate Payment required", false, 0, false)                  \
  X(shipping_option_1, B, SHIPPING_OPTION_1, "Shipping option 1", false, 0, false)                               \
  X(shipping_1_carrier, S, SHIPPING_1_CARRIER, "Shipping carrier 1", "", 0, false)                               \
  X(shipping_1_amount, C, SHIPPING_1_AMOUNT, "Shipping cost 1", 0, 0, false)                                     \
  X(shipping_option_2, B, SHIPPING_OPTION_2, "Shipping option 2", false, 0, false)                               \
  X(shipping_2_carrier, S, SHIPPING_2_CARRIER, "Shipping carrier 2", "", 0, false)                               \
  X(shipping_2_amount, C, SHIPPING_2_AMOUNT, "Shipping cost 2", 0, 0, false)                                     \
  X(custom_shipping, B, CUSTOM_SHIPPING, "Custom shipping option", false, 0, false)                              \
  X(custom_shipping_carrier, S, CUSTOM_SHIPPING_CARRIER, "Custom shipping carrier", "", 30, false)               \
  X(custom_shipping_amount, C, CUSTOM_SHIPPING_AMOUNT, "Custom shipping cost", 0, 0, false)                      \
  X(custom_shipping1, B, CUSTOM_SHIPPING1, "Custom shipping option 2", false, 0, false)                          \
  X(custom_shipping_carrier1, S, CUSTOM_SHIPPING_CARRIER1, "Custom shipping carrier 2", "", 30, false)           \
  X(custom_shipping_amount1, C, CUSTOM_SHIPPING_AMOUNT1, "Custom shipping cost 2", 0, 0, false)                  \
  X(WinningBidderNotification, B, WINNING_BIDDER_NOTIFICATION, "Winning Bidder Notification", false, 0, false)   \
  X(Weight, W, WEIGHT, "Weight", 0, 0, false)                                                                    \
  X(Length, C, LENGTH, "Length", 0, 0, false)                                                                    \
  X(width, C, WIDTH, "Width", 0, 0, false)                                                                       \
  X(height, C, HEIGHT, "Height", 0, 0, false)                                                                    \
  X(BuyNowPrice, C, BUYNOWPRICE, "Buy Now Price", 0, 0, false)                                                   \
  X(SiteSpecific, D, SITE_SPECIFIC, "Site Specific", 0, 0, true)
