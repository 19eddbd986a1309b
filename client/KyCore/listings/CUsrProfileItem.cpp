/*
 * Keeps a profile's per-site records in step with the site catalogue and passes the profile's
 * changes up to its list. init binds the profile and has SyncSites create the records; a profile
 * that is to be read is bound with a blank key first and synced at the end of ReadXML. The
 * records' own CommitAdd and CommitDelete just alter the children held in m_data, while the
 * profile's commits end in the list's CommitModify, which asks for a save. A copy has no list, so
 * its commits return false, but it remembers a list for the name check.
 */
#include "listings/CUsrProfileItem.h"

#include <QSet>
#include <pugixml.hpp>

#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CKyAppConst.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArrayKeyed.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldDate.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"

namespace ky {
namespace {
const QString kTag = QStringLiteral("ProfileItem");
const QString kLabel = QStringLiteral("Profile Item");
}  // namespace

CUsrProfileItem::CUsrProfileItem(std::shared_ptr<CGblSiteList> sites)
    : DatItemForwarder(CDatItemList::create()),
      m_sites(std::move(sites)),
      m_name(CDatFieldString::create()),
      m_dateCreated(CDatFieldDate::create()) {
  const CKyAppConst& c = KyGlobals::KyAppConst();
  m_data->init(this, nullptr, kLabel, QString(), kTag);
  m_name->init(this, c.USR_PROFILEITEM_NAME(), QStringLiteral("Name"), QString(), 45, QString(), true);
  m_dateCreated->init(this, c.USR_PROFILEITEM_DATE_CREATED(), QStringLiteral("Date Created"), 45, QString(), true);
}

CUsrProfileItem::~CUsrProfileItem() {
  kyLog(QStringLiteral("CUsrProfileItem TERMINATE"));
  CUsrProfileItem::ObjectCleanup();
}

// Can run twice, by an explicit call and again from the destructor, so each step copes with
// members that are already released. Afterwards Name() and DateCreated() return null.
void CUsrProfileItem::ObjectCleanup() {
  if (m_data) m_data->ObjectCleanup();
  m_name.reset();
  m_dateCreated.reset();
  m_list = nullptr;
  m_nameScope.clear();
}

void CUsrProfileItem::init(CUsrProfileList* parentIn, const QString& keyIn, bool IsDefault) {
  m_list = parentIn;
  if (parentIn && !m_sites) m_sites = parentIn->siteCatalogue();
  m_isDefault = IsDefault;
  m_data->init(this, parentIn, kLabel, keyIn, kTag);
  // A blank key means the profile is about to be read. Its records then come from the element, and
  // ReadXML calls SyncSites once they are in.
  if (!keyIn.trimmed().isEmpty()) SyncSites();
}

IDatItem* CUsrProfileItem::Parent() const { return m_list; }

std::shared_ptr<CUsrProfileItemSite> CUsrProfileItem::ItemSiteById(const QString& siteId) const {
  if (!m_data) return nullptr;
  return std::dynamic_pointer_cast<CUsrProfileItemSite>(m_data->child(siteId));
}

QStringList CUsrProfileItem::siteKeys() const {
  QStringList out;
  const int n = m_data ? m_data->childCount() : 0;
  for (int i = 0; i < n; ++i)
    if (DatItemRef c = m_data->childAt(i)) out << c->key();
  return out;
}

void CUsrProfileItem::CleanProfile() {
  const int n = m_data ? m_data->childCount() : 0;
  for (int i = 0; i < n; ++i)
    if (auto s = std::dynamic_pointer_cast<CUsrProfileItemSite>(m_data->childAt(i))) s->CleanProfileItemSite();
}

// Works by site id: with catalogue sites A, B, C and records B, D, the record D is deleted, B
// keeps its values, and A and C are added in that order. Empty and repeated catalogue ids are
// passed over. Without a catalogue ids stays empty, so the existing records are removed.
void CUsrProfileItem::SyncSites() {
  if (!m_data) return;
  QStringList ids;
  if (m_sites)
    for (const auto& s : m_sites->sites())
      if (s && !s->Id().isEmpty() && !ids.contains(s->Id())) ids << s->Id();
  const QSet<QString> wanted(ids.begin(), ids.end());
  // siteKeys returns a list of its own, so deleting children does not disturb this loop.
  for (const QString& k : siteKeys()) {
    if (wanted.contains(k)) continue;
    if (auto s = ItemSiteById(k)) s->CommitDelete();
  }
  for (const QString& id : ids) {
    if (ItemSiteById(id)) continue;
    auto s = std::make_shared<CUsrProfileItemSite>(m_sites);
    s->init(this, id);
    s->CommitAdd();
  }
}

// The record must exist already, which SyncSites sees to for a site of the catalogue; for another
// id the call is logged and changes nothing. A null dictionary empties the site options rather
// than keeping the old ones.
void CUsrProfileItem::setSiteDefaults(const QString& siteId, std::shared_ptr<Dictionary> siteSpecific,
                                      int counterStyle, const QString& templateName) {
  const std::shared_ptr<CUsrProfileItemSite> s = ItemSiteById(siteId);
  if (!s) {
    kyErr(QStringLiteral("Profiles: no record for site '") + siteId + QStringLiteral("' to take its defaults"));
    return;
  }
  if (siteSpecific)
    CDatFieldDict::copyDict(*siteSpecific, s->SiteSpecific()->Dict());
  else
    s->SiteSpecific()->Dict().RemoveAll();
  s->CounterStyle()->setValue(counterStyle);
  s->TemplateName()->setValue(templateName);
}

bool CUsrProfileItem::Validate() {
  if (!m_data || !m_data->Validate()) return false;
  const QString name = m_name->text();
  if (name.isEmpty()) {
    RaiseFieldInvalid(m_name.get(), QStringLiteral("Name should not be empty."));
    return false;
  }
  if (CUsrProfileList* scope = nameScope()) {
    // Names are compared trimmed but with letter case: "Shoes " clashes with "Shoes", "shoes" does
    // not. Without a scope list this check is skipped.
    const QString trimmed = name.trimmed();
    for (const auto& p : scope->Profiles()) {
      // The key test matters for a copy: it carries its original's key, so the original still in
      // the list does not count as a clash.
      if (!p || p.get() == this || p->key() == key()) continue;
      if (p->Name() && p->Name()->text().trimmed() == trimmed) {
        RaiseFieldInvalid(m_name.get(), QStringLiteral("Name is already in use by another profile"));
        return false;
      }
    }
  }
  return true;
}

// Needs a profile held by a shared_ptr and a key the list does not hold yet. Inside a group of the
// list, true means that the save is pending, not that it was written.
bool CUsrProfileItem::CommitAdd() {
  if (!m_list || !m_list->Children()) return false;
  if (!m_list->Children()->Add(key(), Variant(shared_from_this()))) {
    kyErr(QStringLiteral("Profiles: the list holds '") + key() + QStringLiteral("' already"));
    return false;
  }
  return m_list->CommitModify();
}

bool CUsrProfileItem::CommitDelete() {
  if (!m_list || !m_list->Children()) return false;
  const std::shared_ptr<CUsrProfileItem> self = shared_from_this();  // the list held the last reference
  CUsrProfileList* list = m_list;
  // Sent before the list is touched, so handlers still find the profile in it.
  emit Deleted();
  if (!list->Children()->Delete(key())) return false;
  return list->CommitModify();
}

bool CUsrProfileItem::CommitModify() {
  if (!m_list) return false;
  m_list->RaiseModified(this, false);
  return m_list->CommitModify();
}

DatItemRef CUsrProfileItem::Copy() {
  auto copy = std::make_shared<CUsrProfileItem>(m_sites);
  copy->init(nullptr, key(), false);
  // Taken through nameScope(), so a copy of a copy still checks against the original list. The
  // QPointer turns null when that list is destroyed.
  copy->m_nameScope = nameScope();
  copy->Paste(*this);
  return copy;
}

// Records are matched by site id, not by position; one without a counterpart in the source keeps
// its values. A source that is no CUsrProfileItem gets no further than m_data's Paste.
void CUsrProfileItem::Paste(IDatItem& srcObj) {
  if (!m_data) return;
  m_data->Paste(srcObj);
  auto* src = dynamic_cast<CUsrProfileItem*>(&srcObj);
  if (!src || src == this) return;
  const int n = m_data->childCount();
  for (int i = 0; i < n; ++i) {
    DatItemRef mine = m_data->childAt(i);
    if (!mine) continue;
    if (const std::shared_ptr<CUsrProfileItemSite> from = src->ItemSiteById(mine->key())) mine->Paste(*from);
  }
}

bool CUsrProfileItem::ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other) {
  if (!m_data) return false;
  const bool ok = m_data->ReadXML(node, isValidIn, other);
  // Runs even after a failed read, so the profile matches the catalogue in either case.
  SyncSites();
  return ok;
}

DatItemRef CUsrProfileItem::CreateChild(const pugi::xml_node&) {
  auto s = std::make_shared<CUsrProfileItemSite>(m_sites);
  s->init(this, QString());
  return s;
}

void CUsrProfileItem::RaiseChildAdded(IDatItem* child) {
  setIsModified(true);
  emit ChildAdded(child);
}

void CUsrProfileItem::RaiseChildToBeDeleted(IDatItem*) { setIsModified(true); }

// Tells a per-site record from an own field by type and emits the matching signal. The list is not
// told here; it hears of the change through CommitModify.
void CUsrProfileItem::RaiseModified(KyObject* child, bool) {
  if (auto* s = dynamic_cast<CUsrProfileItemSite*>(child))
    emit ChildModified(s);
  else if (auto* f = dynamic_cast<IDatField*>(child))
    emit FieldModified(f);
}

void CUsrProfileItem::RaiseFieldInvalid(IDatField* field, const QString& msg) { emit FieldInvalid(field, msg); }

}  // namespace ky
