#pragma once

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/CDatField.h"

namespace ky {

// A flag, written "true" or "false". A text reads as true or false in any letter
// case or as a number (0 false, any other true); anything else fails with the
// label and " is not a boolean.".
class CDatFieldBoolean : public CDatField {
 public:
  CDatFieldBoolean() : CDatField(classCounters<CDatFieldBoolean>("CDatFieldBoolean")) {}
  static std::shared_ptr<CDatFieldBoolean> create() { return DatRecordAllocator<CDatFieldBoolean>::make(); }

  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, bool defaultValue = false,
            int maxChars = 0, const QString& XMLTagName = QString(), bool mandatory = false, bool derived = false);

  QString ValueText() const override;
  bool flag() const { return rawValue().toBool(); }

 protected:
  bool keepsStoredText() const override { return false; }
  void kindCheck(Variant& value, bool& ok, QString& msg) override;
  Variant fromStoredBytes(const char* text, size_t length) const override;
  bool checkStored(Variant& value) override {
    return value.type() == Variant::Type::Bool ? checkKindValue(value) : isValid(value);
  }
};

}  // namespace ky
