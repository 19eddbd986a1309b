/*
 * Wraps a compound-file storage held in memory: each init releases the previous one, makes a fresh
 * one and passes its refresh signal on as this object's own.
 */
#include "foundation/storage/CSysStorageMem.h"

#include "foundation/storage/CSysStorageOLE.h"

namespace ky {

CSysStorageMem::CSysStorageMem(QObject* parent) : QObject(parent) {}

CSysStorageMem::~CSysStorageMem() { ObjectCleanup(); }

void CSysStorageMem::ObjectCleanup() {
  if (!m_base) return;
  m_base->ObjectCleanup();
  m_base.reset();
}

bool CSysStorageMem::init(const QString& key) {
  ObjectCleanup();
  m_base = std::make_shared<CSysStorageOLE>();
  connect(m_base.get(), &CSysStorageOLE::refresh, this, &CSysStorageMem::refresh);
  return m_base->initMemory(key);
}

}  // namespace ky
