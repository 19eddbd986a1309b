#pragma once

#include "foundation/base/Variant.h"

namespace ky {

class CGblSite;
class CUsrBatchItem;
class IDatField;
class ctlShipping;

// What the listing editors share between their boxes and a listing's edit copy.
class ListingFormFields {
 public:
  // Stores value without checks; when the value changed, the listing counts as
  // modified and those who follow it (a site's panel) hear of the change.
  static void SetRaw(CUsrBatchItem& item, IDatField* field, const Variant& value);
  // The twelve shipping fields into the shipping control; an amount whose carrier
  // is calculated shows "calc'd".
  static void FillShipping(ctlShipping& control, CUsrBatchItem& item);
  // The control's twelve values back into the listing; a "calc'd" amount and an
  // unchanged one leave the field alone.
  static void ReadShipping(const ctlShipping& control, CUsrBatchItem& item);
  // A category and second category just saved head the site's recently used list
  // ("first, second" where the site takes two and the second is given).
  static void RememberCategories(CGblSite& site, IDatField* category, IDatField* second);
};

}  // namespace ky
