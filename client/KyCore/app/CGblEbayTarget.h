#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/RecordXmlTypes.h"

namespace ky {

class CGblEbayDependency;

// The dependencies of one source attribute on one target attribute: one
// CGblEbayDependency per source value id, in file order. Never changes after reading.
class CGblEbayTarget : public KyObject {
 public:
  CGblEbayTarget();
  ~CGblEbayTarget() override;

  QString typeName() const override { return QStringLiteral("CGblEbayTarget"); }

  // Reads the target element: one dependency per child, under the child's VId.
  // False (with the reason) when a value id repeats or a dependency refuses.
  bool read(const pugi::xml_node& element, const QString& domainId, const QString& sourceAId,
            const QString& targetAId, QString* why = nullptr);

  const QString& domainId() const { return m_domainId; }
  const QString& sourceAId() const { return m_sourceAId; }
  const QString& targetAId() const { return m_targetAId; }
  // The dependency for a source value id; none when the file gives none for it.
  const CGblEbayDependency* EbayDependency(const QString& val) const;
  // The dependencies in file order.
  const std::vector<std::shared_ptr<CGblEbayDependency>>& dependencies() const { return m_order; }

  // Position of the target attribute in its domain (its Order), set by the domain
  // once all attributes are read; -1 when the domain has no attribute of that id.
  int targetIndex() const { return m_targetIndex; }
  void setTargetIndex(int index) { m_targetIndex = index; }

  void ObjectCleanup() override;

 private:
  QString m_domainId, m_sourceAId, m_targetAId;
  QHash<QString, std::shared_ptr<CGblEbayDependency>> m_byValue;
  std::vector<std::shared_ptr<CGblEbayDependency>> m_order;
  int m_targetIndex = -1;
  InstanceCount mvarCount{"CGblEbayTarget"};
};

}  // namespace ky
