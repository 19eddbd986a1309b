#pragma once

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/CDatField.h"

namespace ky {

// A 32-bit whole number. A text or other value is converted: the trimmed text as
// a number ("." as decimal point, else the user's locale), a fraction rounded
// half to even; anything else fails with the label and " is not a valid number.".
class CDatFieldLong : public CDatField {
 public:
  CDatFieldLong() : CDatField(classCounters<CDatFieldLong>("CDatFieldLong")) {}
  static std::shared_ptr<CDatFieldLong> create() { return DatRecordAllocator<CDatFieldLong>::make(); }

  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, qint32 defaultValue = 0,
            int maxChars = 0, const QString& XMLTagName = QString(), bool mandatory = false, bool derived = false);

  qint32 number() const { return static_cast<qint32>(rawValue().toLong()); }

 protected:
  bool keepsStoredText() const override { return false; }
  void kindCheck(Variant& value, bool& ok, QString& msg) override;
  Variant fromStoredBytes(const char* text, size_t length) const override;
  bool checkStored(Variant& value) override {
    return value.type() == Variant::Type::Long ? checkKindValue(value) : isValid(value);
  }
};

}  // namespace ky
