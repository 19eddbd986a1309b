/*
 * Collects the dependencies that one source attribute puts on one target attribute, keyed by the
 * source's value id. Reading fills a hash for lookup and a list for file order, both sharing the
 * same objects.
 */
#include "app/CGblEbayTarget.h"

#include "app/CGblEbayDependency.h"
#include "app/EbayXml.h"
#include "foundation/base/DebugSink.h"

namespace ky {

CGblEbayTarget::CGblEbayTarget() = default;

CGblEbayTarget::~CGblEbayTarget() { kyLog(QStringLiteral("CGblEbayTarget TERMINATE")); }

// Stops at the first repeated value id or refused dependency. What was read before that stays in
// the object, so a target whose read failed should be discarded.
bool CGblEbayTarget::read(const pugi::xml_node& element, const QString& domainId, const QString& sourceAId,
                          const QString& targetAId, QString* why) {
  m_domainId = domainId;
  m_sourceAId = sourceAId;
  m_targetAId = targetAId;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const QString val = ebayxml::attribute(child, "VId");
    if (m_byValue.contains(val)) {
      if (why)
        *why = QStringLiteral("attribute ") + sourceAId + QStringLiteral(" gives two dependencies of ") + targetAId +
               QStringLiteral(" for the value id '") + val + QLatin1Char('\'');
      return false;
    }
    auto dep = std::make_shared<CGblEbayDependency>();
    if (!dep->read(child, domainId, sourceAId, val, targetAId, why)) return false;
    // Stored only after its own read succeeded, and in both containers, so hash and list hold the
    // same set.
    m_byValue.insert(val, dep);
    m_order.push_back(std::move(dep));
  }
  return true;
}

// The pointer is owned by this target and must not be used after ObjectCleanup.
const CGblEbayDependency* CGblEbayTarget::EbayDependency(const QString& val) const {
  const auto it = m_byValue.constFind(val);
  return it == m_byValue.constEnd() ? nullptr : it->get();
}

void CGblEbayTarget::ObjectCleanup() {
  m_byValue.clear();
  m_order.clear();
}

}  // namespace ky
