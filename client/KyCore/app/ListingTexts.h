#pragma once

#include <QRect>
#include <QString>

namespace ky {

class CGblSiteCatOrGrp;
class CGblSiteList;
class CUsrPrefs;
class IUserPartners;

// Texts for listings and windows made from the stored settings: the accepted
// payment methods, the service's codes of shipping services, the path text of a
// category, the storefront's category depth and the placing of a small icon pair.
// Other programs reach them through KyGlobals.

// The accepted payment methods of the preferences and the seller's partners, each
// preceded by strSeparator; with ", " the first separator is left out. bAutopay
// puts "PayPal Immediate Payment Required" first, and alone when bListingType is
// "true" or "store". Empty when the application has no preferences.
QString GetPaymentBySiteNum(const QString& siteName, const QString& strSeparator, bool bAutopay,
                            const QString& bListingType);
// The same from the given preferences and partners (either may be absent).
QString GetPaymentBySiteNum(CUsrPrefs* prefs, const IUserPartners* partners, const QString& siteName,
                            const QString& strSeparator, bool bAutopay, const QString& bListingType);

// The service's code of a shipping service name (exact), or the name itself.
QString ShippingServiceCode(const QString& name);

// "Group->Sub->Category (value)": the groups above the node down to it, each group
// followed by "->", then the node's value in brackets. Empty for none.
QString GetCategoryTooltipText(const CGblSiteCatOrGrp* categ);

// The category depth of the storefront site (number 78); 0 without such a site.
qint16 SFCategDepth();
qint16 SFCategDepth(const CGblSiteList* sites);

// Where a small icon and the bordered square around it go: the icon 16 by 16
// pixels without border, centred in a 24 by 24 square with a single border whose
// top-left corner is (iLeft, iTop). The windows apply it to their two pictures.
struct IconPlacement {
  QRect icon;
  bool iconBorder = false;
  QRect frame;
  bool frameBorder = true;
};
IconPlacement SizeIcon(int iLeft, int iTop);

}  // namespace ky
