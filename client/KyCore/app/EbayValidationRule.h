#pragma once

#include <QRegularExpression>
#include <QString>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CGblEbayAttribute;

// One validation rule of an item-specific attribute, as its domain file gives it:
// a rule name and its parameters (parameter name -> text). The patterns of the
// mask and regular-expression rules are compiled once, when the rule is made; a
// pattern that does not compile makes the rule fail every value it looks at.
class EbayValidationRule {
 public:
  enum class Kind {
    Other,  // any other name: always passes
    DateNullCheck,
    DateRange,
    Date,
    DecimalSeparatorNotAllowed,
    DoubleRange,
    IntRange,
    Mask,
    MaxDouble,
    MaxInt,
    MinDouble,
    MinInt,
    MultiSelectMaxNumberValues,
    MultiSelectMinMaxNumberValues,
    MultiSelectMinNumberValues,
    NumberSeparatorNotAllowed,
    Precision,
    RegularExpression,
    Required,
    StringLength,
    ThousandsSeparatorNotAllowed,
    Url
  };

  // Work that one match of a downloaded pattern may do from one starting place,
  // in the matcher's steps: enough for any sensible pattern, and it keeps a
  // pattern that backtracks without end from stopping the program.
  static constexpr int kPatternStepLimit = 50000;

  EbayValidationRule(QString name, Dictionary parameters);

  const QString& Name() const { return m_name; }
  const Dictionary& Parameters() const { return m_params; }
  Kind kind() const { return m_kind; }
  // For the mask and regular-expression rules: whether the pattern compiled, and
  // why not (empty for the other rules).
  bool patternValid() const { return m_patternError.isEmpty(); }
  const QString& patternError() const { return m_patternError; }

  // Checks one item of a value. `value` is the item's value part (the precision
  // rule rewrites it for the rules that follow), `whole` the attribute's whole
  // value text, `all` the values of all attributes by attribute id. False with
  // msg = the attribute's name and the reason.
  bool Check(const CGblEbayAttribute& attr, QString& value, const QString& whole, const Dictionary& all,
             QString& msg) const;

  // The rule kind of a rule name; Other for a name that is no rule.
  static Kind kindOf(const QString& name);

 private:
  void compilePattern(const QString& pattern, QRegularExpression::PatternOptions options);

  QString m_name;
  Dictionary m_params;
  Kind m_kind = Kind::Other;
  QRegularExpression m_pattern;
  QString m_patternError;
  InstanceCount mvarCount{"EbayValidationRule"};
};

}  // namespace ky
