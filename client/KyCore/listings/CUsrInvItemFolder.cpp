/*
 * Answers a folder's item walk, key lookup and count by asking the application's item allocator,
 * addressed by the inventory file's path and the folder's number as storage name. GetFirst takes a
 * snapshot of the keys and GetNext lends one readable item per call from it, so GetFirst has to
 * come first. Without an allocator no item is lent.
 */
#include "listings/CUsrInvItemFolder.h"

#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/storage/CSplitWriter.h"

namespace ky {
namespace {

// Null when the factory is missing or is no IAllocItem, so the callers test it.
IAllocItem* allocator() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

}  // namespace

CUsrInvItemFolder::CUsrInvItemFolder() = default;
CUsrInvItemFolder::~CUsrInvItemFolder() = default;

void CUsrInvItemFolder::setup(qint32 number, const QString& name, bool isDefault, std::shared_ptr<CSplitWriter> writer,
                              const QString& filePath) {
  m_number = number;
  m_name = name;
  m_isDefault = isDefault;
  m_writer = std::move(writer);
  m_path = filePath;
}

DatItemRef CUsrInvItemFolder::GetFirst(qint32 lLockType) {
  m_keys.clear();
  m_next = 0;
  m_haveSnapshot = false;
  IAllocItem* alloc = allocator();
  if (!alloc) return nullptr;
  m_keys = alloc->iquery(m_path, storageName(), false, IAllocItem::kTINVENTORY).Keys();
  m_haveSnapshot = true;
  return GetNext(lLockType);
}

DatItemRef CUsrInvItemFolder::GetNext(qint32 lLockType) {
  // A key whose stream cannot be read is passed over: the walk goes on with the next.
  IAllocItem* alloc = allocator();
  while (alloc && m_next < m_keys.size()) {
    qint32 domain = IAllocItem::kTINVENTORY;
    if (DatItemRef item = alloc->igetk(m_keys[m_next++], m_path, storageName(), domain, lLockType)) return item;
  }
  return nullptr;
}

DatItemRef CUsrInvItemFolder::GetByKey(const QString& key, qint32 lLockType, const QString&) {
  IAllocItem* alloc = allocator();
  if (!alloc || key.isEmpty()) return nullptr;
  // Brings both key forms to one: "InvItem17" and "17" are looked up as "17".
  const qint32 n = KeyNumber(key);
  if (n < 0) return nullptr;
  const QString k = QString::number(n);
  // The allocator knows an item by its key alone: one of another folder is not this folder's.
  if (!alloc->iquery(m_path, storageName(), false, IAllocItem::kTINVENTORY).Exists(k)) return nullptr;
  qint32 domain = IAllocItem::kTINVENTORY;
  return alloc->igetk(k, m_path, storageName(), domain, lLockType);
}

qint32 CUsrInvItemFolder::count() {
  // After a GetFirst the count is the size of its snapshot, until the next GetFirst takes a new
  // one.
  if (m_haveSnapshot) return static_cast<qint32>(m_keys.size());
  IAllocItem* alloc = allocator();
  return alloc ? alloc->icount(m_path, storageName()) : 0;
}

}  // namespace ky
