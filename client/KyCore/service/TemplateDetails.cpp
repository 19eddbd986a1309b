/*
 * Reads a details text into a dictionary once; the lookups build a dotted key and return the text,
 * and two static helpers interpret it.
 */
#include "service/TemplateDetails.h"

#include "foundation/base/DebugSink.h"
#include "foundation/host/SSPManipulation.h"

namespace ky {

TemplateDetails TemplateDetails::parse(const QString& text) {
  // Blank text is a normal case and gives empty details without a log line; only unreadable text
  // is logged.
  if (text.trimmed().isEmpty()) return {};
  std::optional<Dictionary> parsed = SSPManipulation::SSPParse(text);
  if (!parsed) {
    kyErr(QStringLiteral("The template details cannot be read"));
    return {};
  }
  return TemplateDetails(std::move(*parsed));
}

QString TemplateDetails::value(const QString& key) const { return m_values.item(key).toString(); }

QString TemplateDetails::value(int element, int set, int property) const { return value(key(element, set, property)); }

// Element 1, set 18, property 26 give "1.18.26".
QString TemplateDetails::key(int element, int set, int property) {
  return QString::number(element) + QLatin1Char('.') + QString::number(set) + QLatin1Char('.') +
         QString::number(property);
}

// The value isn't trimmed here, so " 0" counts as set.
bool TemplateDetails::isSet(const QString& value) {
  return !(value.isEmpty() || value == QLatin1String("0") || value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// "12px" gives 0, " 12 " gives 12.
int TemplateDetails::asNumber(const QString& value) {
  bool ok = false;
  const int n = value.trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace ky
