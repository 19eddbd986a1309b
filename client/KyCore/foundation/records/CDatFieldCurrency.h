#pragma once

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/CDatField.h"

namespace ky {

// A money amount kept as its text with two decimals (four with use4decimals),
// "." as decimal point and no grouping ("1234.50"), whatever the desktop's
// locale. What it is given is checked as an amount typed by the user: trimmed, a
// leading "$" dropped, read in the user's locale and else in the stored forms;
// blank is zero when AllowBlank is set; it must not be negative nor above
// 922337203685477; it is rounded half to even. With AllowBlank a zero amount
// writes an empty element.
class CDatFieldCurrency : public CDatField {
 public:
  CDatFieldCurrency() : CDatField(classCounters<CDatFieldCurrency>("CDatFieldCurrency")) {}
  static std::shared_ptr<CDatFieldCurrency> create() { return DatRecordAllocator<CDatFieldCurrency>::make(); }

  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, Money defaultValue = Money{},
            int maxChars = 0, const QString& XMLTagName = QString(), bool AllowBlank = false, bool mandatory = false,
            bool derived = false, bool use4decimals = false);

  QString ValueText() const override;
  // The amount as a fixed-point number.
  Money CurrencyValue() const;
  // "0.00" when ValueText is empty, else ValueText without "$" and grouping: a
  // plain amount with a point as decimal separator, for the web service.
  QString ValueClean() const;
  bool AllowBlank() const { return m_allowBlank; }
  int decimals() const { return m_use4decimals ? 4 : 2; }

  // The money check: valueIn becomes the formatted amount on success; on failure
  // msg is fieldLabel followed by " is not a valid number", " must be a positive
  // number" or " is too large".
  static bool isValidCurrency(Variant& valueIn, bool allowBlank, const QString& fieldLabel, QString& msg,
                              int decimals);

 protected:
  bool keepsStoredText() const override { return false; }
  void kindCheck(Variant& value, bool& ok, QString& msg) override;
  Variant fromStoredText(const QString& text) const override;
  Variant fromStoredBytes(const char* text, size_t length) const override;
  bool checkStored(Variant& value) override;

 private:
  bool m_allowBlank = false;
  bool m_use4decimals = false;
};

}  // namespace ky
