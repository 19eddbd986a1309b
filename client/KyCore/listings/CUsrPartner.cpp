/*
 * Implements a partner entry, a keyed record with one boolean field, and its commits into the list
 * that holds it. Each commit first changes or notifies the list and then has it save itself, so an
 * entry without a list answers false. A field change reported to RaiseModified goes to the entry's
 * handler and then up to the list.
 */
#include "listings/CUsrPartner.h"

#include "app/CKyAppConst.h"
#include "app/KyGlobals.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/base/CUtlArrayKeyed.h"
#include "foundation/base/DebugSink.h"
#include "listings/CUsrPartnerList.h"

namespace ky {

CUsrPartner::CUsrPartner() : DatItemForwarder(CDatItem::create()), m_accepted(CDatFieldBoolean::create()) {
  m_data->init(this, nullptr, QStringLiteral("partner"), QString(), QStringLiteral("partner"));
  m_accepted->init(this, KyGlobals::KyAppConst().USR_PARTNER_ACCEPTED(), QStringLiteral("Accepted"), false, 0,
                   QString(), true);
}

CUsrPartner::~CUsrPartner() { CUsrPartner::ObjectCleanup(); }

void CUsrPartner::init(CUsrPartnerList* parentIn, const QString& keyIn) {
  m_list = parentIn;
  m_data->init(this, parentIn, QStringLiteral("partner"), keyIn, QStringLiteral("partner"));
}

void CUsrPartner::ObjectCleanup() {
  if (m_data) m_data->ObjectCleanup();
  m_accepted.reset();
  m_list = nullptr;
}

bool CUsrPartner::CommitAdd() {
  if (!m_list) return false;
  // Add refuses a name the list already has, and the list is then neither changed nor saved.
  if (!m_list->Children()->Add(key(), Variant(shared_from_this()))) {
    kyErr(QStringLiteral("Partners: the list holds '") + key() + QStringLiteral("' already"));
    return false;
  }
  return m_list->CommitModify();
}

bool CUsrPartner::CommitDelete() {
  if (!m_list) return false;
  const std::shared_ptr<CUsrPartner> self = shared_from_this();  // the list held the last reference
  CUsrPartnerList* list = m_list;
  if (!list->Children()->Delete(key())) return false;
  return list->CommitModify();
}

bool CUsrPartner::CommitModify() {
  if (!m_list) return false;
  m_list->RaiseModified(this, false);
  return m_list->CommitModify();
}

DatItemRef CUsrPartner::Copy() {
  auto copy = std::make_shared<CUsrPartner>();
  // Without a list the copy's commits return false, so changing it cannot alter the stored
  // partners.
  copy->init(nullptr, key());
  copy->Paste(*this);
  return copy;
}

void CUsrPartner::RaiseModified(KyObject* child, bool) {
  // The cast gives null when the child is not a field, so a handler must expect a null argument.
  if (m_onFieldModified) m_onFieldModified(dynamic_cast<IDatField*>(child));
  if (m_list) m_list->RaiseModified(this, false);
}

void CUsrPartner::RaiseFieldInvalid(IDatField* field, const QString& msg) {
  if (m_onFieldInvalid) m_onFieldInvalid(field, msg);
}

}  // namespace ky
