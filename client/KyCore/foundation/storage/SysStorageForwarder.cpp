/*
 * Passes storage calls with their arguments unchanged to the part in m_base and gives the part's
 * answer back. Each member tests m_base at every call, so a part may be set or dropped between
 * calls.
 */
#include "foundation/storage/SysStorageForwarder.h"

#include "foundation/storage/CSysStorageBase.h"
#include "foundation/storage/CSysStorageOLE.h"

namespace ky {

template <class Part>
QString SysStorageForwarder<Part>::key() const {
  return m_base ? m_base->key() : QString();
}

template <class Part>
void SysStorageForwarder<Part>::UpdateStart() {
  if (m_base) m_base->UpdateStart();
}

template <class Part>
bool SysStorageForwarder<Part>::UpdateEnd() {
  return m_base && m_base->UpdateEnd();
}

template <class Part>
SysStreamRef SysStorageForwarder<Part>::CreateStream(const QString& key, int kind) {
  return m_base ? m_base->CreateStream(key, kind) : nullptr;
}

template <class Part>
SysStreamRef SysStorageForwarder<Part>::GetStream(const QString& key, int kind) {
  return m_base ? m_base->GetStream(key, kind) : nullptr;
}

template <class Part>
SysStreamRef SysStorageForwarder<Part>::GetOrCreateStream(const QString& key, int kind) {
  return m_base ? m_base->GetOrCreateStream(key, kind) : nullptr;
}

template <class Part>
bool SysStorageForwarder<Part>::DeleteStream(const QString& key) {
  return m_base && m_base->DeleteStream(key);
}

// The member bodies are visible here alone, so a further Part needs its own instantiation here, or
// its users fail to link.
template class SysStorageForwarder<CSysStorageBase>;
template class SysStorageForwarder<CSysStorageOLE>;

}  // namespace ky
