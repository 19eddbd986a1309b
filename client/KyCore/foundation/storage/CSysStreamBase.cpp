/*
 * Ties one view to the shared stream of its key. The constructor takes a slot there, reads and
 * writes are passed on to the shared stream, and detach gives the slot back. m_stream doubles as
 * the state: once it is null, reads and writes fail with a log entry.
 */
#include "foundation/storage/CSysStreamBase.h"

#include "foundation/storage/CSysStorageBaseStream.h"
#include "foundation/base/DebugSink.h"
#include "foundation/storage/ISysStorage.h"

namespace ky {

CSysStreamBase::CSysStreamBase(ISysStream* view, std::shared_ptr<CSysStorageBaseStream> stream)
    : m_view(view), m_stream(std::move(stream)) {
  if (m_stream) {
    // Kept as a copy so that key() and the log messages still work after detaching.
    m_key = m_stream->key();
    m_slot = m_stream->attach(this);
  }
}

CSysStreamBase::~CSysStreamBase() { detach(); }

void CSysStreamBase::detach() {
  if (!m_stream) return;
  // Keep the shared stream alive until it has finished detaching.
  std::shared_ptr<CSysStorageBaseStream> stream = std::move(m_stream);
  stream->detach(m_slot);
}

void CSysStreamBase::INTDetached() {
  // The reference is dropped before the view is told, so handlers already find it closed. The slot
  // is not given back here, as the call comes from the shared stream itself.
  m_stream.reset();
  INTRaiseRefresh();
}

void CSysStreamBase::INTRaiseRefresh() {
  if (m_view) m_view->INTRaiseRefresh();
}

bool CSysStreamBase::usable(const char* what) const {
  if (m_stream) return true;
  kyErr(QStringLiteral("CSysStreamBase.%1: stream '%2' is no longer open").arg(QString::fromLatin1(what), m_key));
  return false;
}

ISysStorage* CSysStreamBase::Storage() const { return m_stream ? m_stream->storage() : nullptr; }

QString CSysStreamBase::key() const { return m_key; }

QString CSysStreamBase::contents(bool* ok) {
  QString text;
  const bool done = usable("contents") && m_stream->contents(&text);
  if (ok) *ok = done;
  return text;
}

bool CSysStreamBase::setContents(const QString& text) {
  if (!usable("contents")) return false;
  m_stream->setContents(text);
  return true;
}

bool CSysStreamBase::ReadContents() { return usable("ReadContents") && m_stream->ReadContents(); }

bool CSysStreamBase::WriteContents() {
  kyLog(QStringLiteral("CSysStreamBase.WriteContents"));
  if (!usable("WriteContents")) return false;
  // The view may be finalized by a refresh handler; hold the stream for the call.
  std::shared_ptr<CSysStorageBaseStream> stream = m_stream;
  // The slot tells the shared stream which view is writing, so that this one is left out of the
  // refresh.
  return stream->WriteContents(m_slot);
}

// Asks the storage for a view of the same key in another kind; null once detached or when the
// storage is gone.
SysStreamRef CSysStreamBase::GetAs(int kind) {
  ISysStorage* storage = Storage();
  if (!storage) return nullptr;
  return storage->GetStream(m_key, kind);
}

}  // namespace ky
