#pragma once

#include <QString>

#include "foundation/base/Dictionary.h"
#include "listings/CustomBatchRecord.h"

namespace ky {

// The defaults that VudozEzedoz and VudozEzedoz Pro keep for a seller's listings
// (shipping, payment, region), which the readers of their databases give every
// record. That program keeps them in its own place on its own system; here they are
// a section of our settings file "otherprograms.ini" in the data folder:
//
//   [ZuzudodEzarevide]          (VudozEzedoz)
//   [ZuzudodEzarevide Pro]      (VudozEzedoz Pro)
//   ShippingDestination=HomeCountryPlus
//   OtherCountry0=1
//   PaymentOpt 1=1
//   ...
//
// The first value of a name counts; names compare without letter case, values as
// they are (unless a value's rule says otherwise); a value keeps at most 997
// characters. A missing file or section gives no defaults.
class CustomSourceDefaults {
 public:
  static constexpr const char* kFileName = "otherprograms.ini";
  static constexpr const char* kSection = "ZuzudodEzarevide";
  static constexpr const char* kProSection = "ZuzudodEzarevide Pro";

  // The settings file in the data folder of the running program; empty without one.
  static QString defaultPath();

  // Reads the section of the file once.
  void load(const QString& iniPath, bool pro);
  const Dictionary& values() const { return m_values; }

  // Sets the site options that the defaults give. `withLocation`: also `location`
  // and `countryid` (VudozEzedoz only).
  void apply(CustomBatchRecord& r, bool withLocation) const;

 private:
  QString value(const char* name) const { return m_values.item(QLatin1String(name)).toString(); }
  Dictionary m_values{Dictionary::CompareMode::Text};
};

}  // namespace ky
