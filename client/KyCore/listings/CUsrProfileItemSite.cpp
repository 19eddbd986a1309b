/*
 * Holds a profile's settings for one site as fields and checks the site and category against the
 * catalogue. A field change arrives in RaiseModified, goes to the optional handler and then to the
 * profile, which emits it as a change of this record. Adding and deleting touch the profile's
 * children without a save, whereas CommitModify climbs through the profile to the list and its
 * save. The catalogue has to be in place before Site is set, because the check of Site consults
 * it.
 */
#include "listings/CUsrProfileItemSite.h"

#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyAppConst.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArrayKeyed.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrProfileItem.h"

namespace ky {
namespace {
// Both the field's default and the value CleanProfileItemSite restores, so a new record and a
// cleaned one agree.
const QString kBlankTemplate = QStringLiteral("Blank Template");
const QString kTag = QStringLiteral("ProfileItemSite");
const QString kLabel = QStringLiteral("Profile Item Site");
}  // namespace

CUsrProfileItemSite::CUsrProfileItemSite(std::shared_ptr<CGblSiteList> sites)
    : DatItemForwarder(CDatItem::create()),
      m_sites(std::move(sites)),
      m_site(CDatFieldString::create()),
      m_siteSpecific(CDatFieldDict::create()),
      m_itemSpecific(CDatFieldDict::create()),
      m_itemSpecific1(CDatFieldDict::create()),
      m_itemSpecific2(CDatFieldDict::create()),
      m_counterStyle(CDatFieldLong::create()),
      m_templateName(CDatFieldString::create()),
      m_category(CDatFieldString::create()),
      m_secondCategory(CDatFieldString::create()),
      m_duration(CDatFieldLong::create()) {
  const CKyAppConst& c = KyGlobals::KyAppConst();
  m_data->init(this, nullptr, kLabel, QString(), kTag);
  m_site->init(this, c.USR_PROFILEITEMSITE_SITE(), QStringLiteral("Site"), QString(), 0, QString(), true);
  m_siteSpecific->init(this, c.USR_PROFILEITEMSITE_SITE_SPECIFIC(), QStringLiteral("Site Specific"), nullptr, QString(),
                       QString(), true);
  m_itemSpecific->init(this, c.USR_PROFILEITEMSITE_ITEM_SPECIFIC(), QStringLiteral("Item Specific"));
  m_itemSpecific1->init(this, c.USR_PROFILEITEMSITE_ITEM_SPECIFIC1(), QStringLiteral("Item Specific 1"));
  m_itemSpecific2->init(this, c.USR_PROFILEITEMSITE_ITEM_SPECIFIC2(), QStringLiteral("Item Specific 2"));
  m_counterStyle->init(this, c.USR_PROFILEITEMSITE_COUNTER_STYLE(), QStringLiteral("Counter"), 0, 0, QString(), true);
  m_templateName->init(this, c.USR_PROFILEITEMSITE_TEMPLATE_NAME(), QStringLiteral("Template Name"), kBlankTemplate, 0,
                       QString(), true);
  m_category->init(this, c.USR_PROFILEITEMSITE_CATEGORY(), QStringLiteral("Category"), QString(), 0, QString(), true);
  m_secondCategory->init(this, c.USR_PROFILEITEMSITE_SECOND_CATEGORY(), QStringLiteral("SecondCategory"));
  m_duration->init(this, c.USR_PROFILEITEMSITE_DURATION(), QStringLiteral("Duration"), 0, 0, QString(), true);
}

CUsrProfileItemSite::~CUsrProfileItemSite() {
  kyLog(QStringLiteral("CUsrProfileItemSite TERMINATE"));
  CUsrProfileItemSite::ObjectCleanup();
}

// After this the field accessors return null. The fields are released together, which is why
// CleanProfileItemSite tests m_site alone.
void CUsrProfileItemSite::ObjectCleanup() {
  if (m_data) m_data->ObjectCleanup();
  m_site.reset();
  m_siteSpecific.reset();
  m_itemSpecific.reset();
  m_itemSpecific1.reset();
  m_itemSpecific2.reset();
  m_counterStyle.reset();
  m_templateName.reset();
  m_category.reset();
  m_secondCategory.reset();
  m_duration.reset();
  m_profile = nullptr;
}

void CUsrProfileItemSite::init(CUsrProfileItem* parentIn, const QString& keyIn) {
  m_profile = parentIn;
  // Must come before Site is set below: FieldValidate refuses every site id while there is no
  // catalogue.
  if (parentIn && !m_sites) m_sites = parentIn->siteCatalogue();
  m_data->init(this, parentIn, kLabel, keyIn, kTag);
  // A record made for reading has no key yet: its Site comes from the element.
  if (!keyIn.isEmpty() && m_site) m_site->setValue(keyIn);
}

// Site and the key are left alone, so the record still belongs to its site. The empty category
// passes FieldValidate, which accepts an empty value without a lookup.
void CUsrProfileItemSite::CleanProfileItemSite() {
  if (!m_site) return;
  m_templateName->setValue(kBlankTemplate);
  m_category->setValue(QString());
  m_secondCategory->setValue(QString());
  m_counterStyle->setValue(0);
  m_duration->setValue(0);
  for (CDatFieldDict* d : {m_siteSpecific.get(), m_itemSpecific.get(), m_itemSpecific1.get(), m_itemSpecific2.get()})
    d->Dict().RemoveAll();
}

// SyncSites calls this for each missing site, also while the list is being loaded. A save request
// from here would be held by Load's group and rewrite the file after a plain read.
bool CUsrProfileItemSite::CommitAdd() {
  if (!m_profile || !m_profile->Children()) return false;
  if (!m_profile->Children()->Add(key(), Variant(shared_from_this()))) {
    kyErr(QStringLiteral("Profiles: the profile holds a record for site '") + key() + QStringLiteral("' already"));
    return false;
  }
  return true;
}

bool CUsrProfileItemSite::CommitDelete() {
  if (!m_profile || !m_profile->Children()) return false;
  const std::shared_ptr<CUsrProfileItemSite> self = shared_from_this();  // the profile held the last reference
  return m_profile->Children()->Delete(key());
}

// The profile first emits ChildModified, then its CommitModify informs the list and has it saved.
// False comes back when there is no profile, or when the profile has no list.
bool CUsrProfileItemSite::CommitModify() {
  if (!m_profile) return false;
  m_profile->RaiseModified(this, false);
  return m_profile->CommitModify();
}

// The catalogue is handed over in the constructor because init gets no profile to take it from.
// The two handlers are not copied, so changes to the copy do not reach the original's listeners.
DatItemRef CUsrProfileItemSite::Copy() {
  auto copy = std::make_shared<CUsrProfileItemSite>(m_sites);
  copy->init(nullptr, key());
  copy->Paste(*this);
  return copy;
}

// The handler gets the field, or null when child is not an IDatField; the profile gets this record
// instead, which it recognises as a per-site child.
void CUsrProfileItemSite::RaiseModified(KyObject* child, bool) {
  if (m_onFieldModified) m_onFieldModified(dynamic_cast<IDatField*>(child));
  if (m_profile) m_profile->RaiseModified(this, false);
}

// Goes to the handler alone; the profile is not told, and without a handler the message is
// dropped.
void CUsrProfileItemSite::RaiseFieldInvalid(IDatField* field, const QString& msg) {
  if (m_onFieldInvalid) m_onFieldInvalid(field, msg);
}

// Recognises the field by address and lets fields other than Site and Category pass. isValidIn is
// only ever set to false, so a refusal made before the call stands.
void CUsrProfileItemSite::FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) {
  if (&field == m_site.get()) {
    const QString id = valueIn.toString();
    if (id.isEmpty()) {
      isValidIn = false;
      msg = QStringLiteral("Site must be set");
    } else if (!m_sites || !m_sites->SiteById(id)) {
      isValidIn = false;
      msg = QStringLiteral("Invalid site '") + id + QLatin1Char('\'');
    }
  } else if (&field == m_category.get()) {
    const QString value = valueIn.toString();
    // Unlike Site, a category is accepted when it cannot be checked: without a catalogue, or when
    // the catalogue does not know the record's site. The lookup uses the stored Site, so Site has
    // to be set before Category for the check to apply.
    if (value.isEmpty() || !m_sites || !m_site) return;
    const std::shared_ptr<CGblSite> s = m_sites->SiteById(m_site->text());
    if (s && !s->Category(value)) {
      isValidIn = false;
      msg = QStringLiteral("Category is invalid for ") + s->FullName();
    }
  }
}

}  // namespace ky
