#pragma once

// The fields of the seller's preferences, in creation order, which is also the
// order of the elements in prefs.dat. One row per field:
//   X(number, property, key and element, kind, label, default, mandatory, maximum length, service name)
// Kinds: S text, L whole number, B flag, C amount (two decimals, no blank), SI site accounts.
// Defaults are the stored text form; the proxy (4, 5), the weight mode (63) and the
// USPS flag (64) take theirs from the system, the constants and the configuration.
// The service name is the name the web service's preference objects use (empty: none).
#define KY_USRPREFS_FIELDS(X)                                                                                   \
  X(1, USERID, "UserId", S, "User ID", "", true, 0, "")                                                           \
  X(2, UserPasswd, "UserPasswd", S, "User Password", "", true, 0, "")                                             \
  X(3, UserEmail, "UserEmail", S, "User Email", "", true, 0, "email")                                             \
  X(4, proxyHost, "ProxyHost", S, "Proxy Host", "", true, 0, "")                                                  \
  X(5, proxyPort, "ProxyPort", L, "Proxy Port", "80", true, 0, "")                                                \
  X(6, EnableBatchAutoSave, "EnableBatchAutoSave", B, "EnableBatchAutoSave", "false", false, 0, "")              \
  X(7, DisableImagesDownload, "DisableImagesDownload", B, "DisableImagesDownload", "false", false, 0, "")        \
  X(8, EnableUploadBatchImages, "EnableUploadBatchImages", B, "EnableUploadBatchImages", "false", false, 0, "")  \
  X(9, SiteInfo, "SiteInfo", SI, "Site Info", "", true, 0, "account_id,account_exists")                          \
  X(10, miscText, "MiscText", S, "Misc Text", "", true, 0, "misc_text")                                          \
  X(11, resizeImages, "ResizeImages", B, "Resize Images", "true", true, 0, "def_image_sizing")                   \
  X(12, dispPayment, "DispPayment", B, "Display Payment", "false", false, 0, "disp_pmt_box")                     \
  X(13, dispShipping, "DispShipping", B, "Display Shipping", "false", false, 0, "disp_shipp_details")            \
  X(14, paypalID, "PayPalID", S, "PayPal ID", "", true, 0, "paypal_id")                                          \
  X(15, propayID, "ProPayID", S, "ProPay ID", "", true, 0, "propay_username")                                    \
  X(16, c2itAccepted, "C2itAccepted", B, "c2it Accepted", "false", false, 0, "c2it_accepted")                    \
  X(17, c2itID, "C2itID", S, "c2it ID", "", false, 0, "c2it_id")                                                 \
  X(18, otherAccepted, "OtherAccepted", B, "Other Accepted", "false", true, 0, "other_accepted")                 \
  X(19, AutopayAccepted, "autopay_accepted", B, "PayPal Immediate Payment required", "false", true, 0,           \
    "autopay_accepted")                                                                                          \
  X(20, otherDescription, "OtherDescription", S, "Other Description", "", true, 0, "other_description")          \
  X(21, escrowAmount, "EscrowAmount", C, "Escrow Amount", "0", true, 0, "escrow_amount")                         \
  X(22, CCDirectAccepted, "CCDirectAccepted", B, "CC Direct Accepted", "false", false, 0,                        \
    "ccard_direct_accepted")                                                                                     \
  X(23, CCVerisignAccepted, "CCVerisignAccepted", B, "CC Verisign Accepted", "false", false, 0,                  \
    "ccard_verisign_accepted")                                                                                   \
  X(24, CCDirectInstructions, "CCDirectInstructions", S, "CC Direct Intructions", "", false, 0,                  \
    "ccard_direct_instructions")                                                                                 \
  X(25, MasterAccepted, "VisaMasterAccepted", B, "Master Accepted", "false", false, 0, "master_accepted")        \
  X(26, AmExAccepted, "AmExAccepted", B, "AmEx Accepted", "false", false, 0, "amx_accepted")                     \
  X(27, DiscoverAccepted, "DiscoverAccepted", B, "Discover Accepted", "false", false, 0, "discover_accepted")    \
  X(28, MoneyOrderAccepted, "MoneyOrderAccepted", B, "Money Order Accepted", "false", false, 0,                  \
    "money_order_accepted")                                                                                      \
  X(29, CODAccepted, "CODAccepted", B, "COD Accepted", "false", false, 0, "cod_accepted")                        \
  X(30, CheckAccepted, "CheckAccepted", B, "Check Accepted", "false", false, 0, "check_accepted")                \
  X(31, AmazonAccepted, "AmazonAccepted", B, "Amazon Accepted", "false", false, 0, "amazon_accepted")            \
  X(32, PayDirectAccepted, "YahooAccepted", B, "PayDirect Accepted", "false", false, 0, "paydirect_accepted")    \
  X(33, NoBidPayButton, "NoBidPay", B, "No BidPay Button", "false", false, 0, "no_bidpay")                       \
  X(34, UseKyCheckout, "use_ky_checkout", B, "Use Tarsel Checkout", "true", false, 0, "use_ky_checkout")         \
  X(35, KyCheckoutText, "ky_checkout_custom_text", S, "Tarsel Checkout Text", "", false, 0,                      \
    "ky_checkout_custom_text")                                                                                   \
  X(36, extraPay, "ExtraPay", S, "Extra Pay", "00001101", false, 0, "")                                          \
  X(37, hasStore, "HasStore", B, "Has Store", "false", false, 0, "hasShop")                                      \
  X(38, primaryColor, "PrimaryColor", S, "Primary Color", "", false, 0, "pri_col")                               \
  X(39, secondaryColor, "SecondaryColor", S, "Secondary Color", "", false, 0, "sec_col")                         \
  X(40, accentColor, "AccentColor", S, "Accent Color", "", false, 0, "acc_col")                                  \
  X(41, lightColor, "LightColor", S, "Light Color", "", false, 0, "lig_col")                                     \
  X(42, storeLink, "StoreLink", S, "Store Link", "", false, 0, "ts_url")                                         \
  X(43, storeLogo, "StoreLogo", S, "Store Logo", "", false, 0, "ts_logo")                                        \
  X(44, storeName, "StoreName", S, "Store Name", "", false, 0, "ts_title")                                       \
  X(45, storeTagline, "StoreTagline", S, "Store Tagline", "", false, 0, "ts_motto")                              \
  X(46, StatusStore, "StatusStore", B, "Turn Storefront On", "true", false, 0, "ts_status")                      \
  X(47, PromoteStore, "PromoteStore", B, "Link to Storefront", "true", false, 0, "tshop_enabled")                \
  X(48, SqTradeAccepted, "SqTradeAccepted", B, "SquareTrade Accepted", "true", false, 0, "use_squaretrade")      \
  X(49, SqTradeID, "SqTradeID", S, "SquareTrade ID", "", false, 0, "st_seal_id")                                 \
  X(50, WBNAutoSend, "WBNAutoSend", B, "WBN Auto Send", "true", false, 0, "wb_auto_send")                        \
  X(51, ShipOption1, "ShipOption1", B, "Ship Option 1", "false", false, 0, "shipping_option_1")                  \
  X(52, ShipAmount1, "ShipAmount1", C, "Ship Amount 1", "0", true, 0, "shipping_1_amount")                       \
  X(53, ShipCarrier1, "ShipCarrier1", S, "Ship Carrier 1", "", false, 0, "shipping_1_carrier")                   \
  X(54, ShipOption2, "ShipOption2", B, "Ship Option 2", "false", false, 0, "shipping_option_2")                  \
  X(55, ShipAmount2, "ShipAmount2", C, "Ship Amount 2", "0", true, 0, "shipping_2_amount")                       \
  X(56, ShipCarrier2, "ShipCarrier2", S, "Ship Carrier 2", "", false, 0, "shipping_2_carrier")                   \
  X(57, ShipOptionCust, "ShipOptionCust", B, "Ship Option Cust", "false", false, 0, "custom_shipping")           \
  X(58, ShipAmountCust, "ShipAmountCust", C, "Ship Amount Cust", "0", true, 0, "custom_shipping_amount")         \
  X(59, ShipCarrierCust, "ShipCarrierCust", S, "Ship Carrier Cust", "", false, 30, "custom_shipping_carrier")    \
  X(60, ShipOptionCust1, "ShipOptionCust1", B, "Ship Option Cust 1", "false", false, 0, "custom_shipping_1")     \
  X(61, ShipAmountCust1, "ShipAmountCust1", C, "Ship Amount Cust 1", "0", true, 0, "custom_shipping_amount_1")   \
  X(62, ShipCarrierCust1, "ShipCarrierCust1", S, "Ship Carrier Cust 1", "", false, 30,                           \
    "custom_shipping_carrier_1")                                                                                 \
  X(63, RequiresWeightMode, "requires_weight_mode", S, "Requires weight", "calc", false, 0, "require_weight")     \
  X(64, UspsApiCertified, "usps_api_certified", B, "USPS API certified", "true", false, 0, "usps_api_certified") \
  X(65, TmplSectionHeader, "section_header", S, "Section Header", "", false, 0, "section_header")                \
  X(66, TmplDisplay1, "display_1", B, "Show section 1", "false", false, 0, "display_1")                          \
  X(67, TmplTitle1, "title_1", S, "Title section 1", "", false, 0, "title_1")                                    \
  X(68, TmplText1, "text_1", S, "Text section 1", "", false, 0, "text_1")                                        \
  X(69, TmplDisplay2, "display_2", B, "Show section 2", "false", false, 0, "display_2")                          \
  X(70, TmplTitle2, "title_2", S, "Title section 2", "", false, 0, "title_2")                                    \
  X(71, TmplText2, "text_2", S, "Text section 2", "", false, 0, "text_2")                                        \
  X(72, TmplDisplay3, "display_3", B, "Show section 3", "false", false, 0, "display_3")                          \
  X(73, TmplTitle3, "title_3", S, "Title section 3", "", false, 0, "title_3")                                    \
  X(74, TmplText3, "text_3", S, "Text section 3", "", false, 0, "text_3")                                        \
  X(75, TmplDisplay4, "display_4", B, "Show section 4", "false", false, 0, "display_4")                          \
  X(76, TmplTitle4, "title_4", S, "Title section 4", "", false, 0, "title_4")                                    \
  X(77, TmplText4, "text_4", S, "Text section 4", "", false, 0, "text_4")                                        \
  X(78, TmplDisplay5, "display_5", B, "Show section 5", "false", false, 0, "display_5")                          \
  X(79, TmplTitle5, "title_5", S, "Title section 5", "", false, 0, "title_5")                                    \
  X(80, TmplText5, "text_5", S, "Text section 5", "", false, 0, "text_5")                                        \
  X(81, TmplPaymentText, "payment_text", S, "Payment Text", "", false, 0, "payment_text")                        \
  X(82, TmplShippingText, "shipping_text", S, "Shipping Text", "", false, 0, "shipping_text")                    \
  X(83, EbayStoreCategs, "ebay_st_categs", S, "eBay Store Categories",                                           \
    "1=Other;2=Category 1;3=Category 2;4=Category 3;5=Category 4;6=Category 5;7=Category 6;8=Category 7;"        \
    "9=Category 8;10=Category 9;11=Category 10;12=Category 11;",                                                 \
    false, 0, "ebay_st_categs")                                                                                  \
  X(84, GlintAspectRatio, "gl_aratio", S, "Aspect Ratio", "4:3", false, 0, "gl_aratio")                          \
  X(85, GlintBGColor, "gl_bgc", S, "Background Color", "CFCFCF", false, 0, "gl_bgc")                             \
  X(86, GlintDisplayWidth, "gl_display", L, "Display Width", "500", false, 0, "gl_display")                      \
  X(87, ImagesExpireDays, "expire_days", L, "Expire days", "45", false, 0, "expire_days")
