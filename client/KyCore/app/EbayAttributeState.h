#pragma once

#include <QString>
#include <memory>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CGblEbayAttribute;

// One editor's (or one check's) state of an item-specific attribute: whether it is
// shown and required and which choices it offers now, as the dependencies of the
// values chosen so far decide, and where the editor keeps the parts of its input.
// It starts on the attribute's defaults; the shared attribute itself never changes.
class EbayAttributeState {
 public:
  explicit EbayAttributeState(std::shared_ptr<const CGblEbayAttribute> attr);

  const CGblEbayAttribute& attribute() const { return *m_attr; }

  bool visible() const { return m_visible; }
  // Always true (the visibility is taken as it is given).
  bool SetVisible(bool def);
  bool required() const { return m_required; }
  // Whether the required state changed.
  bool SetRequired(bool def);
  // The current choices (after SetDefaults the very dictionary of the defaults).
  const Dictionary& choices() const { return *m_choices; }
  const std::shared_ptr<const Dictionary>& choicesRef() const { return m_choices; }
  // False when the current choices equal def; else they become def and true.
  bool SetChoices(std::shared_ptr<const Dictionary> def);
  // The smallest and largest choice texts that are numbers, compared as texts,
  // starting from "9999" and "0". False (both untouched) without current choices,
  // else whether both moved off their starting texts.
  bool GetChoicesLimit(QString& minDate, QString& maxDate) const;

  // True while the state is the default one.
  bool UseDefaults() const { return m_useDefaults; }
  void setUseDefaults(bool on) { m_useDefaults = on; }
  void SetDefaults();

  // Positions of the parts of the editor's input for this attribute.
  qint16 ControlIndex() const { return m_controlIndex; }
  void setControlIndex(qint16 v) { m_controlIndex = v; }
  qint16 FirstControlIndex() const { return m_firstControlIndex; }
  void setFirstControlIndex(qint16 v) { m_firstControlIndex = v; }
  qint16 OtherIndex() const { return m_otherIndex; }
  void setOtherIndex(qint16 v) { m_otherIndex = v; }
  qint16 LabelIndex() const { return m_labelIndex; }
  void setLabelIndex(qint16 v) { m_labelIndex = v; }
  qint16 LinkIndex() const { return m_linkIndex; }
  void setLinkIndex(qint16 v) { m_linkIndex = v; }

 private:
  std::shared_ptr<const CGblEbayAttribute> m_attr;
  bool m_visible = true;
  bool m_required = false;
  bool m_useDefaults = true;
  std::shared_ptr<const Dictionary> m_choices;
  qint16 m_controlIndex = 0, m_firstControlIndex = 0, m_otherIndex = 0, m_labelIndex = 0, m_linkIndex = 0;
  InstanceCount mvarCount{"EbayAttributeState"};
};

}  // namespace ky
