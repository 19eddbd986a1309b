#pragma once

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/CDatField.h"

namespace ky {

// A text field. Every line end of a text it is given becomes CR LF; the maximum
// length counts a line end as two characters. Other values are stored as their text.
class CDatFieldString : public CDatField {
 public:
  CDatFieldString() : CDatField(classCounters<CDatFieldString>("CDatFieldString")) {}
  static std::shared_ptr<CDatFieldString> create() { return DatRecordAllocator<CDatFieldString>::make(); }

  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, const QString& defaultValue = QString(),
            int maxChars = 0, const QString& XMLTagName = QString(), bool mandatory = false, bool derived = false);

  using CDatField::isValid;
  bool isValid(Variant& valueIn) override;
  // The text with every CR LF replaced by one space.
  QString ValueTextStrip() const;
  QString text() const { return rawValue().toString(); }

 protected:
  void kindCheck(Variant& value, bool& ok, QString& msg) override;
  // A stored text with its line ends made CR LF, the first step of the check, so
  // that checkStored leaves it out.
  Variant fromStoredText(const QString& text) const override;
  Variant fromStoredBytes(const char* text, size_t length) const override;
  bool checkStored(Variant& value) override { return CDatField::isValid(value); }
};

}  // namespace ky
