#pragma once

#include <memory>

namespace ky {

class CDatFieldDict;
class CDatFieldGlintSet;
class CDatFieldImgSet;
class CUsrProfileItem;
class IDatField;

// What a batch item takes from an inventory item when it is made from one: the
// inventory item's fields by their property names, the profile it lists with and
// its per-site category overrides. The inventory item implements it.
class IInvItemSource {
 public:
  virtual ~IInvItemSource() = default;
  virtual IDatField* title() const = 0;
  virtual IDatField* SKU() const = 0;
  virtual IDatField* UPC() const = 0;
  virtual IDatField* desc() const = 0;
  virtual IDatField* StartBid() const = 0;
  virtual IDatField* PriceReserve() const = 0;
  virtual IDatField* PriceBuy() const = 0;
  virtual IDatField* QtyNow() const = 0;
  virtual CDatFieldImgSet* Images() const = 0;
  virtual CDatFieldGlintSet* glints() const = 0;
  virtual IDatField* ShipOption() const = 0;
  virtual IDatField* ShipOptionCust1() const = 0;
  virtual IDatField* AmountCustom() const = 0;
  virtual IDatField* AmountCustom1() const = 0;
  virtual IDatField* CarrierCustom() const = 0;
  virtual IDatField* CarrierCustom1() const = 0;
  virtual IDatField* Amount1() const = 0;
  virtual IDatField* Carrier1() const = 0;
  virtual IDatField* ShipOption1() const = 0;
  virtual IDatField* Amount2() const = 0;
  virtual IDatField* Carrier2() const = 0;
  virtual IDatField* ShipOption2() const = 0;
  virtual IDatField* Weight() const = 0;
  virtual IDatField* Length() const = 0;
  virtual IDatField* width() const = 0;
  virtual IDatField* height() const = 0;
  // The profile the item lists with (the default profile when it names none), or none.
  virtual std::shared_ptr<CUsrProfileItem> ProfileItem() const = 0;
  // Site id -> "category [second category]".
  virtual CDatFieldDict* OverrideCategories() const = 0;
  virtual CDatFieldDict* ItemSpecific1() const = 0;
  virtual CDatFieldDict* ItemSpecific2() const = 0;
};

}  // namespace ky
