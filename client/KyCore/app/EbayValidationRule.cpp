/*
 * Checks one value of an attribute against one downloaded rule and words the message for a
 * failure. The constructor turns the rule's name into a kind and compiles its pattern, if it has
 * one; Check then branches on the kind and reads the other parameters as it needs them. An empty
 * value passes most kinds, since demanding a value is the task of separate rules. A parameter that
 * a kind needs but cannot read generally makes the check fail rather than pass.
 */
#include "app/EbayValidationRule.h"

#include <QHash>
#include <optional>

#include "app/CGblEbayAttribute.h"
#include "foundation/host/Utilities.h"

namespace ky {
namespace {

using Kind = EbayValidationRule::Kind;

// Built once, on the first call. The names must match exactly, including case; a rule name that is
// not listed ends up as Kind::Other.
const QHash<QString, Kind>& kinds() {
  static const QHash<QString, Kind> table = {
      {QStringLiteral("DateNullCheckRule"), Kind::DateNullCheck},
      {QStringLiteral("DateRangeValidationRule"), Kind::DateRange},
      {QStringLiteral("DateValidationRule"), Kind::Date},
      {QStringLiteral("DecimalSeparatorNotAllowedRule"), Kind::DecimalSeparatorNotAllowed},
      {QStringLiteral("DoubleRangeValidationRule"), Kind::DoubleRange},
      {QStringLiteral("IntRangeValidationRule"), Kind::IntRange},
      {QStringLiteral("MaskCheckRule"), Kind::Mask},
      {QStringLiteral("MaxDoubleValidationRule"), Kind::MaxDouble},
      {QStringLiteral("MaxIntValidationRule"), Kind::MaxInt},
      {QStringLiteral("MinDoubleValidationRule"), Kind::MinDouble},
      {QStringLiteral("MinIntValidationRule"), Kind::MinInt},
      {QStringLiteral("MultiSelectMaxNumberValuesRule"), Kind::MultiSelectMaxNumberValues},
      {QStringLiteral("MultiSelectMinMaxNumberValuesRule"), Kind::MultiSelectMinMaxNumberValues},
      {QStringLiteral("MultiSelectMinNumberValuesRule"), Kind::MultiSelectMinNumberValues},
      {QStringLiteral("NumberSeparatorNotAllowedRule"), Kind::NumberSeparatorNotAllowed},
      {QStringLiteral("PrecisionRule"), Kind::Precision},
      {QStringLiteral("RegularExpressionValidationRule"), Kind::RegularExpression},
      {QStringLiteral("RequiredRule"), Kind::Required},
      {QStringLiteral("StringLengthRule"), Kind::StringLength},
      {QStringLiteral("ThousandsSeparatorNotAllowedRule"), Kind::ThousandsSeparatorNotAllowed},
      {QStringLiteral("UrlValidationRule"), Kind::Url},
  };
  return table;
}

// The matcher's own cap on the work of one match, in front of every downloaded pattern.
QString limitPrefix() {
  // PCRE accepts such a setting only at the very start of a pattern, so this has to come before
  // the rule's own text. A match that runs into the limit ends without a match, and the value is
  // then reported as wrongly formatted.
  return QStringLiteral("(*LIMIT_MATCH=") + QString::number(EbayValidationRule::kPatternStepLimit) +
         QLatin1Char(')');
}

const QRegularExpression& urlPattern() {
  static const QRegularExpression url(limitPrefix() + QStringLiteral("([\\w]+):\\/\\/([^\\s]*)([\\w#?\\/&\\=;])"),
                                      QRegularExpression::CaseInsensitiveOption);
  return url;
}

// "Not a number": not blank and not a number.
bool notNumber(const QString& text) {
  // Blank text gives false, so callers must not take false to mean that the text can be read as a
  // number.
  return !text.trimmed().isEmpty() && !CGblEbayAttribute::readNumber(text, nullptr);
}

// The value part of another attribute's value text; empty when there is none.
QString peerValue(const Dictionary& all, const QString& peerId) {
  // An unknown attribute and a text that does not split both come back as empty, so the date rules
  // treat them like a date not filled in.
  const int at = all.indexOf(peerId);
  if (at < 0) return QString();
  QString key, value;
  if (!SplitKeyValue(all.valueAt(at).toString(), key, value)) return QString();
  return value;
}

}  // namespace

// Unknown names fall back to Kind::Other, which Check lets pass, so a new rule name in the
// downloaded file does not block the user.
EbayValidationRule::Kind EbayValidationRule::kindOf(const QString& name) { return kinds().value(name, Kind::Other); }

// The kind is worked out from m_name because `name` has been moved from by then; this needs m_name
// to be declared before m_kind. Patterns are compiled here once, and an error is kept as text for
// later instead of being raised.
EbayValidationRule::EbayValidationRule(QString name, Dictionary parameters)
    : m_name(std::move(name)), m_params(std::move(parameters)), m_kind(kindOf(m_name)) {
  if (m_kind == Kind::RegularExpression) {
    const int at = m_params.indexOf(QStringLiteral("Regex"));
    if (at >= 0) compilePattern(m_params.valueAt(at).toString(), QRegularExpression::NoPatternOption);
    else m_patternError = QStringLiteral("the rule gives no Regex");
  } else if (m_kind == Kind::Mask) {
    const int at = m_params.indexOf(QStringLiteral("Mask"));
    if (at >= 0) {
      QString mask = m_params.valueAt(at).toString();
      // X stands for a digit and A for a letter, so the mask "XX-A" becomes "[0-9][0-9]-[a-zA-Z]".
      // Other characters are passed on as they are and keep their meaning in a regular expression.
      mask.replace(QLatin1Char('X'), QStringLiteral("[0-9]"));
      mask.replace(QLatin1Char('A'), QStringLiteral("[a-zA-Z]"));
      compilePattern(mask, QRegularExpression::NoPatternOption);
    } else {
      m_patternError = QStringLiteral("the rule gives no Mask");
    }
  }
}

void EbayValidationRule::compilePattern(const QString& pattern, QRegularExpression::PatternOptions options) {
  // A leading "(*" is no pattern of the files' syntax; it would also let the file
  // set the matcher's limits itself.
  if (pattern.startsWith(QLatin1String("(*"))) {
    m_patternError = QStringLiteral("the pattern begins with \"(*\"");
    return;
  }
  m_pattern = QRegularExpression(limitPrefix() + pattern, options);
  if (!m_pattern.isValid()) {
    // The offset counts from the start of the compiled text; taking off the prefix makes it point
    // into the pattern as the file gives it.
    m_patternError = m_pattern.errorString() + QStringLiteral(" at ") +
                     QString::number(m_pattern.patternErrorOffset() - limitPrefix().size());
    return;
  }
  // Does the costly preparation now rather than during the first match.
  m_pattern.optimize();
}

// Returns true when the rule is met. `value` is the single value under test and may be rewritten
// by the Precision rule; `whole` is the full text, needed to count multiple selections; `all`
// gives access to the other attributes. `msg` is written only on failure.
bool EbayValidationRule::Check(const CGblEbayAttribute& attr, QString& value, const QString& whole,
                               const Dictionary& all, QString& msg) const {
  const QString& name = attr.FullName();
  bool failed = false;
  bool messageSet = false;
  auto fail = [&](const QString& reason) {
    // Only records the failure and does not leave Check. When a later test in the same case fails
    // too, its message replaces this one.
    msg = name + reason;
    failed = true;
    messageSet = true;
  };
  // A rule that cannot be worked out (a missing or unreadable parameter) fails
  // with the message it has set so far.
  auto broken = [&]() {
    if (!messageSet) msg = QStringLiteral("Value for ") + name + QStringLiteral(" is not valid");
    return false;
  };
  auto text = [&](const char* key, QString* out) {
    const int at = m_params.indexOf(QLatin1String(key));
    if (at < 0) return false;
    *out = m_params.valueAt(at).toString();
    return true;
  };
  auto number = [&](const char* key, double* out, QString* shown) {
    return text(key, shown) && CGblEbayAttribute::readNumber(*shown, out);
  };
  // Selections are joined by "@@": "a@@b@@c" holds two separators and counts as 3. An empty text
  // would count as 1, so the multi-select case returns before using this.
  auto count = [&]() { return static_cast<double>(whole.count(QLatin1String("@@")) + 1); };

  switch (m_kind) {
    case Kind::Other:
      return true;

    case Kind::DateNullCheck:
    case Kind::DateRange: {
      // A range with no start date passes, whereas DateNullCheck goes on and reports it. The peer
      // is looked at in either case, so with both dates empty the message about "to" is the one
      // that remains.
      if (m_kind == Kind::DateRange && value.isEmpty()) return true;
      if (value.isEmpty()) fail(QStringLiteral(" - from is empty"));
      else if (!attr.IsValidDate(value)) fail(QStringLiteral(" from is not correctly formatted"));
      QString peer;
      if (!text("PeerAttributeId", &peer)) return broken();
      const QString to = peerValue(all, peer);
      if (to.isEmpty()) fail(QStringLiteral(" - to is empty"));
      else if (!attr.IsValidDate(to)) fail(QStringLiteral(" is not correctly formatted"));
      // The order of the dates is compared only once both are known to be well formed; equal dates
      // pass.
      if (m_kind == Kind::DateRange && !failed) {
        double from = 0, until = 0;
        if (!CGblEbayAttribute::readNumber(value, &from) || !CGblEbayAttribute::readNumber(to, &until))
          return broken();
        if (until < from) fail(QStringLiteral(" date to < date from"));
      }
      return !failed;
    }

    case Kind::Date:
      if (!value.isEmpty() && !attr.IsValidDate(value)) fail(QStringLiteral(" is not correctly formatted"));
      return !failed;

    case Kind::DecimalSeparatorNotAllowed:
    case Kind::NumberSeparatorNotAllowed:
    case Kind::ThousandsSeparatorNotAllowed: {
      if (value.isEmpty()) return true;
      if (notNumber(value)) fail(QStringLiteral(" must be numeric"));
      QString separator;
      if (!text("Separator", &separator)) return broken();
      // Every text contains the empty text, so an empty separator has to be left out or it would
      // fail each value.
      if (!separator.isEmpty() && value.contains(separator, Qt::CaseInsensitive))
        fail(QStringLiteral(" cannot contain separator ") + separator);
      return !failed;
    }

    case Kind::DoubleRange:
    case Kind::IntRange:
    case Kind::MaxDouble:
    case Kind::MaxInt:
    case Kind::MinDouble:
    case Kind::MinInt: {
      if (value.isEmpty()) return true;
      if (notNumber(value)) {
        fail(QStringLiteral(" must be numeric"));
        return false;
      }
      double v = 0, limit = 0;
      QString shown;
      if (!CGblEbayAttribute::readNumber(value, &v)) return broken();
      // The two range kinds get both limits, the Max kinds only the upper and the Min kinds only
      // the lower one.
      const bool hasMax = m_kind != Kind::MinDouble && m_kind != Kind::MinInt;
      const bool hasMin = m_kind != Kind::MaxDouble && m_kind != Kind::MaxInt;
      if (hasMax) {
        if (!number("Max", &limit, &shown)) return broken();
        // Limits are inclusive: with Max "10", 10 passes and 10.5 fails. The message shows the
        // parameter's own text, not the parsed number.
        if (v > limit) {
          fail(QStringLiteral(" cannot be > ") + shown);
          return false;
        }
      }
      if (hasMin) {
        if (!number("Min", &limit, &shown)) return broken();
        if (v < limit) fail(QStringLiteral(" cannot be < ") + shown);
      }
      return !failed;
    }

    case Kind::MultiSelectMaxNumberValues:
    case Kind::MultiSelectMinMaxNumberValues:
    case Kind::MultiSelectMinNumberValues: {
      if (whole.isEmpty()) return true;
      double limit = 0;
      QString shown;
      if (m_kind != Kind::MultiSelectMinNumberValues) {
        if (!number("Max", &limit, &shown)) return broken();
        if (count() > limit) {
          fail(QStringLiteral(" cannot be > ") + shown);
          return false;
        }
      }
      if (m_kind != Kind::MultiSelectMaxNumberValues) {
        if (!number("Min", &limit, &shown)) return broken();
        if (count() < limit) fail(QStringLiteral(" cannot be < ") + shown);
      }
      return !failed;
    }

    case Kind::Precision: {
      if (value.isEmpty()) return true;
      if (notNumber(value)) {
        fail(QStringLiteral(" is not numeric"));
        return false;
      }
      double v = 0, precision = 0;
      QString shown;
      if (!CGblEbayAttribute::readNumber(value, &v)) return broken();
      // Rewrites the caller's value in its shortest plain form, so trailing zeros do not count as
      // decimals: "2.50" becomes "2.5", with the point at 1 and 3 - 1 - 1 = 1 decimal. Format 'f'
      // avoids exponents and the C locale guarantees the dot searched for next.
      value = QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
      const qsizetype point = value.indexOf(QLatin1Char('.'));
      const qsizetype decimals = point < 0 ? 0 : value.size() - point - 1;
      if (!number("Precision", &precision, &shown)) return broken();
      if (static_cast<double>(decimals) > precision) fail(QStringLiteral(" max precision allowed is ") + shown);
      return !failed;
    }

    case Kind::Mask:
    case Kind::RegularExpression:
      if (value.isEmpty()) return true;
      // A pattern that is missing or did not compile fails every non-empty value with the general
      // message.
      if (!patternValid()) return broken();
      if (!m_pattern.match(value).hasMatch()) fail(QStringLiteral(" is not correctly formatted"));
      return !failed;

    case Kind::Required: {
      QString any;
      if (text("Required", &any) && value.isEmpty()) fail(QStringLiteral(" is required"));
      return !failed;
    }

    case Kind::StringLength: {
      QString shown;
      // Without a Length there is no limit and the value passes; a Length that is not a number
      // fails.
      if (!text("Length", &shown)) return true;
      double length = 0;
      if (!CGblEbayAttribute::readNumber(shown, &length)) return broken();
      // Counts UTF-16 units, so a character outside the basic plane, such as many emoji, takes
      // two.
      if (static_cast<double>(value.size()) > length)
        fail(QStringLiteral(" is too long. Max allowed length is ") + shown);
      return !failed;
    }

    case Kind::Url:
      if (!value.isEmpty() && !urlPattern().match(value).hasMatch())
        fail(QStringLiteral(" is not a correctly formatted URL"));
      return !failed;
  }
  // Each case above returns by itself; this satisfies the compiler.
  return true;
}

}  // namespace ky
