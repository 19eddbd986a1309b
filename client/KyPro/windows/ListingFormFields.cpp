#include "windows/ListingFormFields.h"

#include "app/CGblSite.h"
#include "controls/ctlShipping.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "shell/Utilities.h"

namespace ky {

namespace {

const QString kCalculatedCarrier = QStringLiteral("USPS Priority (calculated)");

bool isTrue(IDatField* field) { return Utilities::FieldText(field, false).toLower() == QLatin1String("true"); }

}  // namespace

void ListingFormFields::SetRaw(CUsrBatchItem& item, IDatField* field, const Variant& value) {
  const QString before = Utilities::FieldText(field, false);
  field->SetRawValue(value);
  if (Utilities::FieldText(field, false) == before) return;
  item.setIsModified(true);
  item.RaiseModified(field, true);
}

void ListingFormFields::FillShipping(ctlShipping& control, CUsrBatchItem& item) {
  control.setShipOption1(isTrue(item.shipping_option_1()));
  control.setShipOption2(isTrue(item.shipping_option_2()));
  control.setShipOptionCust(isTrue(item.custom_shipping()));
  control.setShipOptionCust1(isTrue(item.custom_shipping1()));
  control.setShippingCarrier1(Utilities::FieldText(item.shipping_1_carrier(), false));
  control.setShippingCarrier2(Utilities::FieldText(item.shipping_2_carrier(), false));
  control.setShippingCarrierCust(Utilities::FieldText(item.custom_shipping_carrier(), false));
  control.setShippingCarrierCust1(Utilities::FieldText(item.custom_shipping_carrier1(), false));
  auto amount = [](IDatField* carrier, IDatField* value) {
    return Utilities::FieldText(carrier, false) == kCalculatedCarrier ? ctlShipping::kCalculatedText
                                                                       : Utilities::FieldText(value, false);
  };
  control.setShipAmount1(amount(item.shipping_1_carrier(), item.shipping_1_amount()));
  control.setShipAmount2(amount(item.shipping_2_carrier(), item.shipping_2_amount()));
  control.setShipAmountCust(Utilities::FieldText(item.custom_shipping_amount(), false));
  control.setShipAmountCust1(Utilities::FieldText(item.custom_shipping_amount1(), false));
}

void ListingFormFields::ReadShipping(const ctlShipping& control, CUsrBatchItem& item) {
  auto flag = [&item](IDatField* field, bool on) {
    if (isTrue(field) != on) SetRaw(item, field, Variant(on));
  };
  auto text = [&item](IDatField* field, const QString& value) { SetRaw(item, field, value); };
  auto money = [](IDatField* field, const QString& value) {
    if (value == ctlShipping::kCalculatedText || Utilities::FieldText(field, false) == value) return;
    bool ok = true;
    Utilities::SetFieldText(field, value, ok);
  };
  flag(item.shipping_option_1(), control.ShipOption1());
  flag(item.shipping_option_2(), control.ShipOption2());
  flag(item.custom_shipping(), control.ShipOptionCust());
  flag(item.custom_shipping1(), control.ShipOptionCust1());
  text(item.shipping_1_carrier(), control.ShippingCarrier1());
  text(item.shipping_2_carrier(), control.ShippingCarrier2());
  text(item.custom_shipping_carrier(), control.ShippingCarrierCust());
  text(item.custom_shipping_carrier1(), control.ShippingCarrierCust1());
  money(item.shipping_1_amount(), control.ShipAmount1());
  money(item.shipping_2_amount(), control.ShipAmount2());
  money(item.custom_shipping_amount(), control.ShipAmountCust());
  money(item.custom_shipping_amount1(), control.ShipAmountCust1());
}

void ListingFormFields::RememberCategories(CGblSite& site, IDatField* category, IDatField* second) {
  QString recent = Utilities::FieldText(category, false);
  const QString other = Utilities::FieldText(second, false).trimmed();
  if (site.TwoCategories() && !other.isEmpty()) recent += QStringLiteral(", ") + other;
  site.AddMRUCats(recent);
}

}  // namespace ky
