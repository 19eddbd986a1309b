#pragma once

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/CDatField.h"

namespace ky {

// A date and time. Stored as "yyyy-MM-ddTHH:mm:ss" ("yyyy-MM-dd" at midnight),
// whatever the desktop's locale; a text is read in that form, in the forms older
// files hold and in the user's locale (QLocale()), an ambiguous day and month
// ("05/03/2005") in the user's order (dattext::parseStoredDate); a number is a day
// count. Anything else fails with the label and " is not a valid date.". A new
// field holds the moment of its init, which is also its Reset value.
class CDatFieldDate : public CDatField {
 public:
  CDatFieldDate() : CDatField(classCounters<CDatFieldDate>("CDatFieldDate")) {}
  static std::shared_ptr<CDatFieldDate> create() { return DatRecordAllocator<CDatFieldDate>::make(); }

  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, int maxChars = 0,
            const QString& XMLTagName = QString(), bool mandatory = false, bool derived = false);

  QString ValueText() const override;
  DateValue date() const { return rawValue().toDate(); }
  // An unreadable date keeps the previous value, is logged and clears isValid.
  bool ReadXML(const pugi::xml_node& parentNode, bool& isValid) override;

 protected:
  bool keepsStoredText() const override { return false; }
  void kindCheck(Variant& value, bool& ok, QString& msg) override;
  Variant fromStoredText(const QString& text) const override;
  Variant fromStoredBytes(const char* text, size_t length) const override;
  bool checkStored(Variant& value) override {
    return value.type() == Variant::Type::Date ? checkKindValue(value) : isValid(value);
  }
};

}  // namespace ky
