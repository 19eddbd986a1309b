/*
 * Loads a domain file into attributes placed by their order number, and checks a listing's item
 * specifics against them. load() fills m_attributes and m_byId with the same objects and, once all
 * are known, tells each target the position of its attribute. Validate() first makes sure that the
 * values belong to this domain and category, then walks the attributes in order, letting each
 * value change the state under which the following ones are checked.
 */
#include "app/CGblEbayDomain.h"

#include <QFile>
#include <QSet>

#include "app/CGblEbayAttribute.h"
#include "app/CGblEbayTarget.h"
#include "app/CKyAppConst.h"
#include "app/EbayDomainState.h"
#include "app/EbayXml.h"
#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

const QString kItemSpecifics = QStringLiteral("Item Specifics");

// The value ids of a value text, each once, in order.
QStringList valueIds(const QString& val) {
  QStringList ids;
  if (val.isEmpty()) return ids;
  const QString sep = QStringLiteral("\\;");
  qsizetype from = 0;
  // An item without the separator adds no id, which is why mark has to lie before the item's end.
  // The text 3\;@@-6\;Blue@@3\; gives 3 and -6.
  for (;;) {
    const qsizetype cut = val.indexOf(QLatin1String("@@"), from);
    const qsizetype end = cut < 0 ? val.size() : cut;
    const qsizetype mark = val.indexOf(sep, from);
    if (mark >= 0 && mark < end) {
      const QString id = val.mid(from, mark - from);
      if (!ids.contains(id)) ids.append(id);
    }
    if (cut < 0) return ids;
    from = cut + 2;
  }
}

}  // namespace

CGblEbayDomain::CGblEbayDomain() = default;

CGblEbayDomain::~CGblEbayDomain() {
  m_byId.clear();
  m_attributes.clear();
  kyLog(QStringLiteral("CGblEbayDomain TERMINATE"));
}

bool CGblEbayDomain::load(const QString& path, const QString& requestedId, QString* why) {
  // Every refusal empties both containers, so a failed load leaves no partial set of attributes
  // behind.
  auto refuse = [&](const QString& reason) {
    if (why) *why = reason;
    m_attributes.clear();
    m_byId.clear();
    return false;
  };
  m_requestedId = requestedId;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(QFile::encodeName(path).constData());
  if (!parsed) return refuse(QStringLiteral("the file does not parse: ") + QString::fromUtf8(parsed.description()));
  const pugi::xml_node root = doc.document_element();
  m_domainId = ebayxml::text(root.child("DId"));
  if (m_domainId.isEmpty()) return refuse(QStringLiteral("the file has no DId"));
  m_domainName = ebayxml::text(root.child("Name"));
  m_promoTop = ebayxml::text(root.child("PromoTop"));
  m_promoBottom = ebayxml::text(root.child("PromoBottom"));
  double enabled = 0;
  // Only a number equal to 1 switches this on; a missing or unreadable element leaves it off.
  m_catalogEnabled = CGblEbayAttribute::readNumber(ebayxml::text(root.child("CatalogEnabled")), &enabled) && enabled == 1;

  const pugi::xml_node list = root.child("Attributes");
  // A domain without an attribute list is valid and simply has nothing to check.
  if (!list) return true;
  size_t count = 0;
  for (pugi::xml_node a = list.first_child(); a; a = a.next_sibling())
    if (a.type() == pugi::node_element) ++count;
  // Order() is a qint16, so positions beyond its range could not be addressed.
  if (count > 32767) return refuse(QStringLiteral("the file has more attributes than a domain can hold"));
  // One slot for each element. As orders must lie in 0 to count - 1 and may not repeat, a
  // successful load fills every slot, and the loops over m_attributes rely on that when they
  // dereference without a null test.
  m_attributes.assign(count, nullptr);
  for (pugi::xml_node a = list.first_child(); a; a = a.next_sibling()) {
    if (a.type() != pugi::node_element) continue;
    auto attr = std::make_shared<CGblEbayAttribute>();
    QString reason;
    if (!attr->read(a, m_domainId, &reason)) return refuse(reason);
    const int order = attr->Order();
    if (order < 0 || static_cast<size_t>(order) >= count)
      return refuse(QStringLiteral("attribute ") + attr->AId() + QStringLiteral(" has the order ") + QString::number(order) +
                    QStringLiteral(", outside 0 to ") + QString::number(count - 1));
    if (m_attributes[static_cast<size_t>(order)])
      return refuse(QStringLiteral("attributes ") + m_attributes[static_cast<size_t>(order)]->AId() + QStringLiteral(" and ") +
                    attr->AId() + QStringLiteral(" have the same order ") + QString::number(order));
    if (m_byId.contains(attr->AId())) return refuse(QStringLiteral("the attribute id ") + attr->AId() + QStringLiteral(" repeats"));
    m_byId.insert(attr->AId(), attr);
    m_attributes[static_cast<size_t>(order)] = std::move(attr);
  }
  // This needs a second pass because a target can stand later in the file than the attribute that
  // names it. A target id this domain does not have gets the index -1.
  for (const auto& attr : m_attributes)
    for (const auto& target : attr->targets()) {
      const auto it = m_byId.constFind(target->targetAId());
      target->setTargetIndex(it == m_byId.constEnd() ? -1 : (*it)->Order());
    }
  return true;
}

std::shared_ptr<CGblEbayAttribute> CGblEbayDomain::ebayAttribute(const QString& attrId) const {
  return m_byId.value(attrId);
}

// Goes by the defaults alone: without any values, no dependency has changed a state.
bool CGblEbayDomain::AttributesRequired() const {
  for (const auto& a : m_attributes)
    if (a->DefaultVisible() && a->DefaultRequired()) return true;
  return false;
}

// valid and msg are written only on failure, so the caller has to set valid to true beforehand.
// Some failures also empty values.
void CGblEbayDomain::Validate(Dictionary* values, const QString& cat, bool& valid, QString& msg) const {
  if (!values || values->isEmpty()) {
    if (AttributesRequired()) {
      valid = false;
      msg = kItemSpecifics + QStringLiteral(" are required for this category");
    }
    return;
  }
  const CKyAppConst c;
  const int csAt = values->indexOf(c.CS_ID());
  const int catAt = values->indexOf(c.CATEG_ID());
  // Without both ids the origin of the values cannot be established, so they are thrown away.
  if (csAt < 0 || catAt < 0) {
    valid = false;
    msg = kItemSpecifics + QStringLiteral(" are incomplete");
    values->RemoveAll();
    return;
  }
  if (values->valueAt(csAt).toString() != m_domainId) {
    valid = false;
    msg = kItemSpecifics + QStringLiteral(" are obsolete");
    values->RemoveAll();
    return;
  }
  // Same domain but another category: the check fails, yet the values are kept, unlike in the two
  // cases above.
  if (values->valueAt(catAt).toString() != cat) {
    valid = false;
    msg = kItemSpecifics + QStringLiteral(" are obsolete");
    return;
  }

  // This check's own attribute states: it starts on the defaults and ends with
  // the call, so nothing of it reaches an editor or the next check.
  EbayDomainState state(std::shared_ptr<const CGblEbayDomain>(std::shared_ptr<void>(), this));
  // Starts at 2 for the domain id and category id entries, which belong to no attribute.
  int count = 2;
  QString attrMsg;
  for (const auto& attr : m_attributes) {
    const EbayAttributeState& s = state.state(*attr);
    // A hidden attribute is skipped before the count, so a value stored for it shows up as surplus
    // at the end.
    if (!s.visible()) continue;
    QString value;
    const int at = values->indexOf(attr->AId());
    if (at >= 0) {
      ++count;
      value = values->valueAt(at).toString();
    }
    if (!attr->Validate(value, *values, attrMsg, s)) {
      valid = false;
      msg = QStringLiteral("Validation error in ") + kItemSpecifics;
      return;
    }
    // Done before the next attribute's turn, so a value that makes a later attribute required or
    // hidden takes effect in this same walk.
    if (!attr->targets().empty())
      for (const QString& id : valueIds(value)) state.ProcessDependencies(*attr, id);
  }
  // Entries left uncounted belong to a hidden attribute or to none of this domain. With the two
  // ids and three values, one of them hidden, count is 4 against 5 and the check fails.
  if (count < values->Count()) {
    valid = false;
    msg = QStringLiteral("Validation error in ") + kItemSpecifics;
  }
}

void CGblEbayDomain::ObjectCleanup() {
  m_byId.clear();
  for (const auto& a : m_attributes)
    if (a) a->ObjectCleanup();
  m_attributes.clear();
}

}  // namespace ky
