/*
 * Turns an escaped key=value text into a dictionary in two passes of the same splitter, first at
 * ";" and then at "=". Escapes stay in the parts until both passes are done, because the second
 * pass still needs them to tell an escaped "=" from a separator.
 */
#include "foundation/host/SSPManipulation.h"

#include "foundation/base/DebugSink.h"

namespace ky {

std::optional<Dictionary> SSPManipulation::SSPParse(const QString& CombinedProps) {
  Dictionary dict;
  if (CombinedProps.trimmed().isEmpty()) return dict;
  static const QString escape = QStringLiteral("\\");
  for (const QString& pair : SplitEscaped(CombinedProps, QStringLiteral(";"), escape)) {
    // A blank pair comes back as two empty parts, so "a=1;" also adds an empty key, and a second
    // blank pair counts as a duplicate.
    const QStringList parts = SplitEscaped(pair, QStringLiteral("="), escape);
    if (parts.size() != 2) kyErr(QStringLiteral("err spliting template details"));
    if (parts.size() < 2) {
      kyErr(QStringLiteral("SSPParse: the pair '") + pair + QStringLiteral("' has no value"));
      return std::nullopt;
    }
    const QString key = Unescape(parts[0]);
    if (!dict.Add(key, Unescape(parts[1]))) {
      kyErr(QStringLiteral("SSPParse: the key '") + key + QStringLiteral("' occurs twice"));
      return std::nullopt;
    }
  }
  return dict;
}

QStringList SSPManipulation::SplitEscaped(const QString& text, const QString& delimiter, const QString& escape) {
  if (text.trimmed().isEmpty()) return {QString(), QString()};
  QStringList parts;
  QString carry;  // escaped delimiters waiting for the rest of their part
  for (const QString& piece : text.split(delimiter)) {
    // For "a=b\;c;d=1" the piece "a=b\" is held back and joined with "c", giving "a=b\;c" and
    // "d=1".
    if (EndsWithOddEscapes(piece, escape)) {
      carry += piece + delimiter;
    } else {
      parts << carry + piece;
      carry.clear();
    }
  }
  return parts;  // a carry still pending after the last piece is dropped
}

bool SSPManipulation::EndsWithOddEscapes(const QString& text, const QString& escape) {
  // An empty escape would match forever without moving end.
  if (escape.isEmpty()) return false;
  qsizetype count = 0;
  qsizetype end = text.size();
  while (end >= escape.size() && QStringView(text).sliced(end - escape.size(), escape.size()) == escape) {
    ++count;
    end -= escape.size();
  }
  // Escapes pair up from the left: after two the delimiter is real, after three it is escaped.
  return count % 2 == 1;
}

QString SSPManipulation::Unescape(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  s.replace(QStringLiteral("\\="), QStringLiteral("="));
  s.replace(QStringLiteral("\\;"), QStringLiteral(";"));
  return s;
}

}  // namespace ky
