#pragma once

#include <QString>
#include <QStringList>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"

namespace ky {

class CUsrPrefs;
class IDatField;

// The shipping services that the shipping rows of the editors offer, and the
// checks of up to four carrier and amount pairs: rows 1 and 2 name a service of
// this list, rows 3 and 4 a custom carrier (any non-blank name). A pair passes
// when the preference fields of the same row accept its texts (ShipCarrier1 and
// ShipAmount1, ShipCarrier2 and ShipAmount2, ShipCarrierCust and ShipAmountCust,
// ShipCarrierCust1 and ShipAmountCust1); nothing is stored in the preferences, but
// a refused text makes that preference field report FieldInvalid.
//
// The checks never throw: without the preferences they answer 0 (AllValidate an
// empty variant).
class CUsrShipping : public KyObject {
 public:
  static constexpr int OPTION1 = 1;
  static constexpr int OPTION2 = 2;
  static constexpr int OPTION3 = 3;
  static inline const QString kPriority = QStringLiteral("USPS Priority");
  static inline const QString kPriorityFixed = QStringLiteral("USPS Priority (fixed)");
  static inline const QString kPriorityCalculated = QStringLiteral("USPS Priority (calculated)");

  CUsrShipping();
  ~CUsrShipping() override;
  QString typeName() const override { return QStringLiteral("CUsrShipping"); }

  // True when every row whose carrier is named passes its carrier and amount
  // checks (an empty amount included).
  Variant AllValidate(const QString& sShipping1, const QString& sAmount1, const QString& sShipping2,
                      const QString& sAmount2, const QString& sShipping3, const QString& sAmount3,
                      const QString& sShipping4, const QString& sAmount4);
  // Bits of the texts that fail: 1 carrier of row 1, 2 amount of row 1, 4 and 8
  // row 2, 16 and 32 row 3, 64 and 128 row 4. With bForce the carriers are not
  // checked and a named row's amount is checked even when blank.
  int IntValidate(const QString& sShipping1, const QString& sAmount1, const QString& sShipping2,
                  const QString& sAmount2, const QString& sShipping3, const QString& sAmount3,
                  const QString& sShipping4, const QString& sAmount4, bool bForce);
  // One pair against the first row's preference fields: bit 1 carrier, bit 2
  // amount; 0 when the carrier is not named (a custom name when bCust).
  int PairIntValidate(bool bCust, const QString& sShipping1, const QString& sAmount1);
  // Row iOption (1 to 4): a carrier that is not named or fails gives bit 1 and the
  // row's preference carrier in sRetShipping; an empty or failing amount bit 2 and,
  // unless bFiltered, the row's preference amount in sRetAmount. With bFiltered an
  // amount worth 0 becomes empty, and one that is no number gives 0.
  int PairRetValidate(int iOption, bool bFiltered, const QString& sShipping, const QString& sAmount,
                      QString& sRetShipping, QString& sRetAmount);

  QString ShipCarrier(int iItem) const;
  int ShipCount() const { return static_cast<int>(m_services.size()); }
  // "USPS Priority" is always accepted and becomes "USPS Priority (fixed)".
  bool ShipOption(QString& sOption) const;
  // The 1-based position, 0 when absent ("USPS Priority" then becomes the fixed
  // variant and its position is given).
  int ShipOptionInt(QString& sOption) const;
  bool ShipOptionCust(const QString& sOption) const { return !sOption.trimmed().isEmpty(); }

  // Rebuilds the list: without InPrefs and without the preference
  // UspsApiCertified the one name "USPS Priority" stands for both variants.
  void ResetShippingCarriers();
  bool InPrefs() const { return m_inPrefs; }
  void setInPrefs(bool v);

 private:
  bool rowNamed(int row, const QString& carrier) const;
  static bool passes(IDatField* field, const QString& text);

  QStringList m_services;
  bool m_inPrefs = false;
  InstanceCount mvarCount{"CUsrShipping"};
};

}  // namespace ky
