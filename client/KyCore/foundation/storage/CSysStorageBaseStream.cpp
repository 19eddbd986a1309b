/*
 * Holds the text of one stream for the views opened on it. The text is read at the first need and
 * then kept; a write stores it, tells the other views and then asks CSysStorageBase for the
 * commit. Views register in slots, and when the last one leaves the storage forgets the stream.
 */
#include "foundation/storage/CSysStorageBaseStream.h"

#include "foundation/storage/CSysStorageBase.h"
#include "foundation/storage/CSysStreamBase.h"
#include "foundation/base/DebugSink.h"
#include "foundation/storage/ISysStorageINT.h"

namespace ky {

CSysStorageBaseStream::CSysStorageBaseStream(CSysStorageBase* storage, const QString& key, ObjectRef backendStream)
    : m_base(storage), m_key(key), m_object(std::move(backendStream)) {
  if (m_base && m_base->backend()) {
    m_int = m_base->backend();
    m_storage = m_int->INTStorage();
  }
}

CSysStorageBaseStream::~CSysStorageBaseStream() = default;

void CSysStorageBaseStream::ObjectCleanup() {
  m_base = nullptr;
  m_storage = nullptr;
  m_int = nullptr;
  m_object.reset();
}

bool CSysStorageBaseStream::reachable(const char* what) const {
  if (m_int) return true;
  kyErr(QStringLiteral("CSysStorageBaseStream.%1: the storage of stream '%2' is closed")
            .arg(QString::fromLatin1(what), m_key));
  return false;
}

// The number returned is an index into m_slots; it stays right because detach empties a slot
// without erasing it.
int CSysStorageBaseStream::attach(CSysStreamBase* view) {
  m_slots.push_back(view);
  ++m_attached;
  return static_cast<int>(m_slots.size()) - 1;
}

void CSysStorageBaseStream::detach(int slot) {
  if (slot <= 0 || slot >= static_cast<int>(m_slots.size()) || !m_slots[static_cast<size_t>(slot)]) return;
  m_slots[static_cast<size_t>(slot)] = nullptr;
  // Must stay last: forgetStream drops the dictionary's reference, and this object may be gone
  // when it returns.
  if (--m_attached == 0 && m_base) m_base->forgetStream(this);
}

void CSysStorageBaseStream::detachAll() {
  for (size_t i = 1; i < m_slots.size(); ++i) {
    CSysStreamBase* view = m_slots[i];
    if (!view) continue;
    // Emptied before the view is told, so a detach of this slot made from INTDetached does
    // nothing.
    m_slots[i] = nullptr;
    --m_attached;
    view->INTDetached();
  }
}

bool CSysStorageBaseStream::contents(QString* text) {
  if (!m_loaded && !ReadContents()) {
    if (text) text->clear();
    return false;
  }
  if (text) *text = m_contents;
  return true;
}

void CSysStorageBaseStream::setContents(const QString& text) {
  m_contents = text;
  m_loaded = true;
}

// Reads again even when loaded, replacing text not yet written; after a failure the text held so
// far stays.
bool CSysStorageBaseStream::ReadContents() {
  if (!reachable("ReadContents")) return false;
  QString text;
  if (!m_int->INTReadData(m_object, &text)) {
    kyErr(QStringLiteral("CSysStorageBaseStream.ReadContents: stream '%1' of storage '%2' could not be read")
              .arg(m_key, m_base ? m_base->path() : QString()));
    return false;
  }
  m_contents = text;
  m_loaded = true;
  return true;
}

bool CSysStorageBaseStream::WriteContents(int slot) {
  kyLog(QStringLiteral("CSysStorageBaseStream.WriteContents"));
  if (!reachable("WriteContents")) return false;
  if (!m_object) {
    // If this fails m_object stays null, and the next write tries to create the stream again.
    ObjectRef created = m_int->INTWriteDataNew(m_key, m_contents);
    if (!created) return false;
    m_object = std::move(created);
  } else if (!m_int->INTWriteData(m_object, m_contents)) {
    return false;
  }
  // Other views may detach while they are told; walk a copy of the slots.
  const std::vector<CSysStreamBase*> views = m_slots;
  for (size_t i = 1; i < views.size(); ++i) {
    // If view 1 writes and telling view 2 makes view 3 detach, the copy still holds view 3, but
    // its slot is empty now and it is skipped.
    if (static_cast<int>(i) == slot || !views[i] || m_slots[i] != views[i]) continue;
    views[i]->INTRaiseRefresh();
  }
  return m_base ? m_base->refresh() : true;
}

}  // namespace ky
