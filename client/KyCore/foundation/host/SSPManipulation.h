#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/base/Dictionary.h"

namespace ky {

// The parser of template-details texts: pairs key=value separated by ";", where a
// backslash escapes the next character inside keys and values ("\;" for ";",
// "\=" for "=", "\\" for "\").
class SSPManipulation {
 public:
  // The pairs as a dictionary of text keys and values; an empty dictionary for a
  // blank text. A pair with more than one "=" is logged and its first two parts
  // are used. No result (and an error in the log) for a pair without "=" or a key
  // that occurs twice.
  static std::optional<Dictionary> SSPParse(const QString& CombinedProps);

  // Splits text at every delimiter that is not escaped; the escape characters stay
  // in the parts. A blank text gives two empty parts; an escaped delimiter at the
  // very end is dropped with the text before it.
  static QStringList SplitEscaped(const QString& text, const QString& delimiter, const QString& escape);
  // True when text ends in an odd number of escape characters.
  static bool EndsWithOddEscapes(const QString& text, const QString& escape);
  // "\\" -> "\", then "\=" -> "=", then "\;" -> ";".
  static QString Unescape(const QString& text);
};

}  // namespace ky
