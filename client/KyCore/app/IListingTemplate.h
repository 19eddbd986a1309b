#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/base/Dictionary.h"

namespace ky {

class CDatFieldGlintSet;
class CDatFieldImgSet;
class IDatField;

// What the listing preview asks of a listing template: the HTML of a listing, or
// of a storefront item, made with this template. The template engine implements it
// (the user's saved templates and the two storefront templates).
class IListingTemplate {
 public:
  virtual ~IListingTemplate() = default;
  // shipping: empty when no shipping option is set, else one list of carrier and
  // amount pairs, one empty text after them.
  virtual QString BodyPreviewed(IDatField* counterNum, CDatFieldImgSet* Images, IDatField* title, IDatField* desc,
                                const QString& siteName, bool useCheckout, const Dictionary& ItemSpecific1,
                                const Dictionary& ItemSpecific2, CDatFieldGlintSet* glints, bool autopayEnabled,
                                const QString& listingType, const std::vector<QStringList>& shipping) = 0;
  virtual QString StorefrontBodyPreviewed(IDatField* title, CDatFieldImgSet* Images, IDatField* desc,
                                          IDatField* price, IDatField* qty) = 0;
};

}  // namespace ky
