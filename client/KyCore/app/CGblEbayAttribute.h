#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "app/EbayValidationRule.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/RecordXmlTypes.h"

namespace ky {

class CGblEbayTarget;
class EbayAttributeState;

// One eBay item specific of a domain, as its domain file describes it: identity
// and display texts, value type and input style, default visibility, required
// state and choices, the dependencies through which its values change other
// attributes, and its validation rules. Shared by every editor and check of the
// domain, it never changes after reading: what the dependencies change while a
// seller fills the inputs lives in each editor's own EbayAttributeState.
//
// A listing stores an attribute's value as a value text: items of value id, "\;"
// and value, joined by "@@". Value ids are the choices' ids, or "-3" for a typed
// text, "-5" for a date, "-6" for a typed other value.
class CGblEbayAttribute : public KyObject {
 public:
  // The longest value part of one item that is checked at all; a longer one fails
  // with the length message, before any pattern sees it.
  static constexpr int kMaxValueLength = 1000;

  CGblEbayAttribute();
  ~CGblEbayAttribute() override;

  QString typeName() const override { return QStringLiteral("CGblEbayAttribute"); }

  // Reads an attribute element of a domain file. False (with the reason) when it
  // has no AId, or a choice, target or value id repeats: the domain refuses the file.
  bool read(const pugi::xml_node& element, const QString& domainId, QString* why = nullptr);

  const QString& domainId() const { return m_domainId; }
  const QString& AId() const { return m_aid; }
  const QString& HashAId() const { return m_aid; }
  const QString& FullName() const { return m_fullName; }
  // "True" or "False".
  QString LabelVisible() const { return m_labelVisible ? QStringLiteral("True") : QStringLiteral("False"); }
  // "N" number, "D" date, anything else text ("S" when the file gives none).
  const QString& ValueType() const { return m_valueType; }
  const QString& HelpText() const { return m_helpText; }
  // "DR" drop-down, "TE" text box, "CB" check boxes, "MU" multi-select list.
  const QString& Style() const { return m_style; }
  bool Other() const { return m_other; }
  qint16 Order() const { return m_order; }
  const QString& Unit() const { return m_unit; }
  // Layout of a date value ("YYYYMMDD", "YYYY0000", ...); empty when the attribute is no date.
  const QString& DateFormat() const { return m_dateFormat; }

  bool DefaultVisible() const { return m_defaultVisible; }
  bool DefaultRequired() const { return m_defaultRequired; }
  // Value id -> display text, file order.
  const Dictionary& DefaultChoices() const { return *m_defaultChoices; }
  const std::shared_ptr<const Dictionary>& defaultChoicesRef() const { return m_defaultChoices; }

  // The input control kind: "AttrDate", "AttrCombo", "AttrText", "AttrCheck",
  // "AttrMulti", or empty for an unknown style.
  QString ControlType() const;
  // "AttrLink" when there is a help text, else "AttrLabel".
  QString LabelType() const;

  // Target attribute id -> CGblEbayTarget, file order.
  const Dictionary& EbayTargetDict() const { return m_targetDict; }
  const std::vector<std::shared_ptr<CGblEbayTarget>>& targets() const { return m_targets; }
  const std::vector<EbayValidationRule>& rules() const { return m_rules; }

  // Checks a stored value text. `all` holds the values of all attributes by
  // attribute id (some rules read another attribute's value there). The attribute's
  // required state and choices come from `state` (an editor's), or without one are
  // the defaults. False with the message.
  bool Validate(const QString& val, const Dictionary& all, QString& msg) const;
  bool Validate(const QString& val, const Dictionary& all, QString& msg, const EbayAttributeState& state) const;
  bool Validate(const QString& val, const Dictionary& all, QString& msg, bool required, const Dictionary& choices) const;

  // The stored value text of what an input control collected (value id -> value):
  // numbers cleaned of "$" and the user's thousands separator with "." as decimal
  // point, dates in the stored layout of the date format.
  QString DoFormat(const Dictionary& Dict) const;
  // Back from a stored value text to value id -> value as a control shows it:
  // numbers with the user's decimal separator, dates as dates (style "DR") or
  // texts. Empty when the text holds a value id twice.
  Dictionary UndoFormat(const QString& sIDValue) const;

  // Whether a stored date text is a date in this attribute's date format.
  bool IsValidDate(const QString& stored) const;
  // Whether text is one of the choices: for dates one of their display texts (or
  // there are none), for other types one of their value ids.
  bool isChoice(const QString& text, const Dictionary& choices) const;

  // Reads a number in the stored form ("." as the decimal point, "," grouping),
  // never in the desktop's locale. False for a blank text or anything else.
  static bool readNumber(const QString& text, double* out);

  void ObjectCleanup() override;

 private:
  friend class CGblEbayDomain;
  bool checkItem(const QString& item, const QString& whole, const Dictionary& all, QString& msg,
                 const Dictionary& choices) const;
  QString notValid() const;
  QString storedDate(const Variant& value) const;
  Variant shownDate(const QString& stored) const;
  bool isDate() const { return m_valueType == QLatin1String("D"); }
  bool isNumber() const { return m_valueType == QLatin1String("N"); }

  QString m_domainId, m_aid, m_fullName, m_valueType, m_style, m_unit, m_dateFormat, m_dateKey, m_helpText;
  bool m_labelVisible = true, m_other = true, m_defaultVisible = true, m_defaultRequired = false;
  qint16 m_order = -1;
  std::shared_ptr<const Dictionary> m_defaultChoices;
  Dictionary m_targetDict;
  std::vector<std::shared_ptr<CGblEbayTarget>> m_targets;
  std::vector<EbayValidationRule> m_rules;
  InstanceCount mvarCount{"CGblEbayAttribute"};
};

}  // namespace ky
