/*
 * Forwards each storage operation to the shared file object, passing the entry id this handle
 * stands for. The operations first check the id together with its generation, so a stale handle
 * gets the failure value instead of reaching the entry. Only the enumeration keeps state of its
 * own, in the handle itself.
 */
#include "foundation/storage/CompoundStorage.h"

#include "foundation/storage/CompoundFileImpl.h"

namespace ky {

// The old error is cleared before the handle is checked, so whatever error() gives afterwards
// belongs to this call. A handle without a file returns at once.
#define KY_STORAGE_CHECK(fail)                             \
  if (!d) return fail;                                     \
  d->clearError();                                         \
  if (!d->validStorage(m_id, m_generation)) return fail;

// Leaves out the macro, so asking does not clear the file's last error.
bool CompoundStorage::isValid() const { return d && d->isOpen() && d->validStorage(m_id, m_generation); }

QString CompoundStorage::name() const {
  KY_STORAGE_CHECK(QString())
  return d->entryName(m_id);
}

CompoundStream CompoundStorage::openStream(const QString& name) const {
  KY_STORAGE_CHECK(CompoundStream())
  return d->openStream(m_id, name);
}

CompoundStream CompoundStorage::createStream(const QString& name, bool replace) const {
  KY_STORAGE_CHECK(CompoundStream())
  return d->createStream(m_id, name, replace);
}

CompoundStorage CompoundStorage::openStorage(const QString& name) const {
  KY_STORAGE_CHECK(CompoundStorage())
  return d->openStorage(m_id, name);
}

CompoundStorage CompoundStorage::createStorage(const QString& name, bool replace) const {
  KY_STORAGE_CHECK(CompoundStorage())
  return d->createStorage(m_id, name, replace);
}

bool CompoundStorage::destroyElement(const QString& name) const {
  KY_STORAGE_CHECK(false)
  return d->destroyElement(m_id, name);
}

bool CompoundStorage::renameElement(const QString& oldName, const QString& newName) const {
  KY_STORAGE_CHECK(false)
  return d->renameElement(m_id, oldName, newName);
}

CompoundEntryKind CompoundStorage::elementKind(const QString& name) const {
  KY_STORAGE_CHECK(CompoundEntryKind::None)
  return d->elementKind(m_id, name);
}

QList<CompoundEntry> CompoundStorage::entries() const {
  KY_STORAGE_CHECK(QList<CompoundEntry>())
  return d->entries(m_id);
}

// The position is the last name given, not an index. With elements a and b the calls give a, b and
// then the empty text, which repeats until next is false.
QString CompoundStorage::enumDirectory(bool next, CompoundEntryKind* kind) {
  CompoundEntryKind dummy;
  if (!kind) kind = &dummy;
  *kind = CompoundEntryKind::None;
  KY_STORAGE_CHECK(QString())
  const bool first = !next || !m_enumStarted;
  if (first) m_enumLast.clear();
  m_enumStarted = true;
  // Without this stop, an empty m_enumLast would be passed on as the position to continue from.
  if (!first && m_enumLast.isEmpty()) return QString();  // the end was reached
  const QString name = d->enumNext(m_id, first, m_enumLast, kind);
  m_enumLast = name;
  return name;
}

bool CompoundStorage::commit() const {
  KY_STORAGE_CHECK(false)
  return d->commit();
}

// Must not use the macro, which would clear the very error being asked for.
CompoundError CompoundStorage::error() const { return d ? d->error() : CompoundError::Closed; }
QString CompoundStorage::errorText() const { return d ? d->errorText() : compoundErrorText(CompoundError::Closed); }

#undef KY_STORAGE_CHECK

}  // namespace ky
