/*
 * Forwards reads, writes and size changes to the shared file object under this handle's stream id.
 * Each operation checks id and generation first and returns its own failure value when they no
 * longer match. The QByteArray forms add the clamping and buffer handling on top of the raw calls.
 */
#include "foundation/storage/CompoundStream.h"

#include "foundation/storage/CompoundFileImpl.h"

namespace ky {

// Clears the previous error before the check, so that a failed check can leave its own.
#define KY_STREAM_CHECK(fail)                             \
  if (!d) return fail;                                    \
  d->clearError();                                        \
  if (!d->validStream(m_id, m_generation)) return fail;

bool CompoundStream::isValid() const { return d && d->isOpen() && d->validStream(m_id, m_generation); }

QString CompoundStream::name() const {
  KY_STREAM_CHECK(QString())
  return d->entryName(m_id);
}

quint64 CompoundStream::size() const {
  KY_STREAM_CHECK(0)
  return d->streamSize(m_id);
}

qint64 CompoundStream::read(quint64 offset, char* buf, qint64 len) const {
  KY_STREAM_CHECK(-1)
  return d->readStream(m_id, offset, buf, len);
}

QByteArray CompoundStream::read(quint64 offset, qint64 len) const {
  KY_STREAM_CHECK(QByteArray())
  const quint64 size = d->streamSize(m_id);
  // Also keeps size - offset below from wrapping around.
  if (len < 0 || offset >= size) return QByteArray();
  // Clamped before allocating, so a huge len costs nothing: offset 90 and len 50 in a 100-byte
  // stream give 10.
  const qint64 n = qint64(qMin<quint64>(quint64(len), size - offset));
  QByteArray out(qsizetype(n), Qt::Uninitialized);
  const qint64 got = d->readStream(m_id, offset, out.data(), n);
  if (got < 0) return QByteArray();
  // The buffer was not initialized, so bytes beyond those read are cut off.
  out.truncate(qsizetype(got));
  return out;
}

QByteArray CompoundStream::readAll() const {
  KY_STREAM_CHECK(QByteArray())
  return read(0, qint64(d->streamSize(m_id)));
}

bool CompoundStream::write(quint64 offset, const char* data, qint64 len) const {
  KY_STREAM_CHECK(false)
  return d->writeStream(m_id, offset, data, len);
}

bool CompoundStream::write(quint64 offset, const QByteArray& data) const {
  return write(offset, data.constData(), data.size());
}

bool CompoundStream::setSize(quint64 size) const {
  KY_STREAM_CHECK(false)
  return d->setStreamSize(m_id, size);
}

// Only shorter data needs the size set first, to cut off the old tail; longer data extends the
// stream through the write itself. Going from 100 bytes to 40 shrinks and then writes 40. A failed
// shrink returns before anything is written.
bool CompoundStream::writeAll(const QByteArray& data) const {
  KY_STREAM_CHECK(false)
  if (quint64(data.size()) < d->streamSize(m_id) && !d->setStreamSize(m_id, quint64(data.size()))) return false;
  return d->writeStream(m_id, 0, data.constData(), data.size());
}

CompoundError CompoundStream::error() const { return d ? d->error() : CompoundError::Closed; }
QString CompoundStream::errorText() const { return d ? d->errorText() : compoundErrorText(CompoundError::Closed); }

#undef KY_STREAM_CHECK

}  // namespace ky
