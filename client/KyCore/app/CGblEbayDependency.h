#pragma once

#include <QString>
#include <memory>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/RecordXmlTypes.h"

namespace ky {

// What one value of a source attribute does to one target attribute: show or hide
// it, make it required or not, replace its choices. A property that no action of
// the file sets keeps the target's default when the dependency applies. Never
// changes after reading.
class CGblEbayDependency : public KyObject {
 public:
  CGblEbayDependency();
  ~CGblEbayDependency() override;

  QString typeName() const override { return QStringLiteral("CGblEbayDependency"); }

  // Reads the source-value element: each child with the attribute type "SV" sets
  // the choices (its children: attribute VId, display text), "SM" the required
  // state and visibility (its children Required and Visible, "1" is true); other
  // types are ignored. False (with the reason) when a choice id repeats.
  bool read(const pugi::xml_node& element, const QString& domainId, const QString& sourceAId,
            const QString& sourceVal, const QString& targetAId, QString* why = nullptr);

  const QString& domainId() const { return m_domainId; }
  const QString& sourceAId() const { return m_sourceAId; }
  const QString& sourceVal() const { return m_sourceVal; }
  const QString& targetAId() const { return m_targetAId; }
  bool changeVisible() const { return m_changeVisible; }
  bool visible() const { return m_visible; }
  bool changeRequired() const { return m_changeRequired; }
  bool required() const { return m_required; }
  bool changeChoices() const { return m_changeChoices; }
  // Value id -> display text, file order; empty unless changeChoices.
  const Dictionary& choices() const { return *m_choices; }
  const std::shared_ptr<const Dictionary>& choicesRef() const { return m_choices; }

  void ObjectCleanup() override;

 private:
  QString m_domainId, m_sourceAId, m_sourceVal, m_targetAId;
  bool m_changeVisible = false, m_visible = false;
  bool m_changeRequired = false, m_required = false;
  bool m_changeChoices = false;
  std::shared_ptr<const Dictionary> m_choices;
  InstanceCount mvarCount{"CGblEbayDependency"};
};

}  // namespace ky
