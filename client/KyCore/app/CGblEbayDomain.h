#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CGblEbayAttribute;

// One loaded item-specifics domain: the attributes of one domain file, in their
// order, and the check of a listing's item-specific values against them. Shared
// by every editor and check; it holds only what the file says (the defaults).
// What dependencies change while values are chosen lives in an EbayDomainState,
// of which each editor has its own and each Validate makes one afresh, so a
// check never changes another's inputs and a fresh state is always the defaults.
class CGblEbayDomain : public KyObject {
 public:
  CGblEbayDomain();
  ~CGblEbayDomain() override;

  QString typeName() const override { return QStringLiteral("CGblEbayDomain"); }

  // Loads a domain file (requestedId: the name it was asked for). False with the
  // reason when the file does not parse, has no DId, an attribute has no AId, or
  // the attributes break the file's rules: ids, choice ids or targets repeat, or
  // the orders are not 0 to count - 1 each once.
  bool load(const QString& path, const QString& requestedId, QString* why = nullptr);

  // The attributes by their Order.
  const std::vector<std::shared_ptr<CGblEbayAttribute>>& attributes() const { return m_attributes; }
  std::vector<std::shared_ptr<CGblEbayAttribute>> ebayAttributes() const { return m_attributes; }
  const QString& domainId() const { return m_domainId; }
  const QString& requestedId() const { return m_requestedId; }
  const QString& domainName() const { return m_domainName; }
  const QString& promoTop() const { return m_promoTop; }
  const QString& promoBottom() const { return m_promoBottom; }
  bool CatalogEnabled() const { return m_catalogEnabled; }
  // None for an id that the domain does not have.
  std::shared_ptr<CGblEbayAttribute> ebayAttribute(const QString& attrId) const;
  qint16 ebayAttributesCount() const { return static_cast<qint16>(m_attributes.size()); }
  // Whether an attribute is shown and required by default.
  bool AttributesRequired() const;

  // Checks the item-specific values of a listing in category `cat`: values holds
  // "cs_id" (the domain id), "category_id" and one value text per attribute id.
  // Only ever sets `valid` False, with the message; empties `values` when they are
  // incomplete or belong to another domain. The attributes are checked in order,
  // each value applying its dependencies to the ones that follow; hidden attributes
  // are skipped, and a value for an attribute that is hidden or unknown fails.
  void Validate(Dictionary* values, const QString& cat, bool& valid, QString& msg) const;

  void ObjectCleanup() override;

 private:
  QString m_domainId, m_requestedId, m_domainName, m_promoTop, m_promoBottom;
  bool m_catalogEnabled = false;
  std::vector<std::shared_ptr<CGblEbayAttribute>> m_attributes;
  QHash<QString, std::shared_ptr<CGblEbayAttribute>> m_byId;
  InstanceCount mvarCount{"CGblEbayDomain"};
};

}  // namespace ky
