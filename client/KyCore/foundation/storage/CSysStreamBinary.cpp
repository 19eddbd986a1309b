/*
 * Implements a stream view as a thin shell whose calls go to a shared view base that INTInit
 * builds around a storage stream. Without a base, as before INTInit or after Finalize, the content
 * calls log an error and fail, while Storage, key and GetAs quietly return null or an empty
 * string.
 */
#include "foundation/storage/CSysStreamBinary.h"

#include "foundation/storage/CSysStreamBase.h"
#include "foundation/base/DebugSink.h"

namespace ky {

CSysStreamBinary::~CSysStreamBinary() { Finalize(); }

void CSysStreamBinary::ObjectCleanup() { m_base = ObjectDelete(m_base); }

void CSysStreamBinary::INTInit(const std::shared_ptr<CSysStorageBaseStream>& stream) {
  ObjectDelete(m_base);
  m_base = std::make_shared<CSysStreamBase>(this, stream);
}

void CSysStreamBinary::Finalize() {
  if (!m_base) return;
  // Detaching comes before the reset because another holder, such as the local copy in
  // WriteContents, can keep the base alive.
  m_base->detach();
  m_base.reset();
}

bool CSysStreamBinary::usable(const char* what) const {
  if (m_base) return true;
  kyErr(QStringLiteral("CSysStreamBinary.%1: the stream view is finalized").arg(QString::fromLatin1(what)));
  return false;
}

ISysStorage* CSysStreamBinary::Storage() const { return m_base ? m_base->Storage() : nullptr; }

QString CSysStreamBinary::key() const { return m_base ? m_base->key() : QString(); }

QString CSysStreamBinary::contents(bool* ok) {
  if (!usable("contents")) {
    if (ok) *ok = false;
    return {};
  }
  return m_base->contents(ok);
}

bool CSysStreamBinary::setContents(const QString& text) { return usable("contents") && m_base->setContents(text); }

bool CSysStreamBinary::ReadContents() { return usable("ReadContents") && m_base->ReadContents(); }

bool CSysStreamBinary::WriteContents() {
  if (!usable("WriteContents")) return false;
  // The local copy keeps the base alive until the write returns, even if Finalize resets m_base
  // meanwhile.
  std::shared_ptr<CSysStreamBase> base = m_base;
  return base->WriteContents();
}

SysStreamRef CSysStreamBinary::GetAs(int kind) { return m_base ? m_base->GetAs(kind) : nullptr; }

}  // namespace ky
