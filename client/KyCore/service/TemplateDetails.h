#pragma once

#include <QString>

#include "foundation/base/Dictionary.h"

namespace ky {

// The template details of a version-2 template as the preview reads them: a
// dictionary of texts under keys element.set.property (and "buttons"). A key the
// dictionary lacks reads as "".
class TemplateDetails {
 public:
  TemplateDetails() = default;
  explicit TemplateDetails(Dictionary values) : m_values(std::move(values)) {}

  // Parses a details text (key=value pairs separated by ";", backslash escapes).
  // Empty details when the text is blank or cannot be read (logged).
  static TemplateDetails parse(const QString& text);

  const Dictionary& values() const { return m_values; }
  bool isEmpty() const { return m_values.isEmpty(); }

  QString value(const QString& key) const;
  QString value(int element, int set, int property) const;
  static QString key(int element, int set, int property);

  // A value counts as set unless it is "", "0" or "false" (any letter case).
  static bool isSet(const QString& value);
  // The whole number a value reads as; 0 for anything else.
  static int asNumber(const QString& value);

 private:
  Dictionary m_values;
};

}  // namespace ky
