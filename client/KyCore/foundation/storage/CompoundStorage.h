#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "foundation/storage/CompoundEntry.h"
#include "foundation/storage/CompoundError.h"
#include "foundation/storage/CompoundStream.h"

namespace ky {

class CompoundFileImpl;

// A handle on one storage (the root or a sub-storage) of an open compound file. Cheap
// to copy; several handles on the same storage may exist at once. A handle becomes
// invalid (every call fails with CompoundError::Closed) when its file is closed or the
// storage is destroyed; renaming keeps it valid.
//
// Element names are 1 to 31 UTF-16 characters without / \ : or !, compared without
// regard to letter case as the format prescribes. Every call records its error on the
// file (CompoundFile::error()); error() here gives the same.
class CompoundStorage {
 public:
  CompoundStorage() = default;

  bool isValid() const;
  QString name() const;  // "Root Entry" for the root

  // An existing stream; NotFound when there is none, WrongKind for a storage.
  CompoundStream openStream(const QString& name) const;
  // A new empty stream. With replace an existing stream of that name is emptied and
  // given back (its handles stay valid); without it an existing element is
  // AlreadyExists. A storage of that name is never replaced (AlreadyExists).
  CompoundStream createStream(const QString& name, bool replace = false) const;

  // An existing sub-storage; NotFound or WrongKind.
  CompoundStorage openStorage(const QString& name) const;
  // A new empty sub-storage. With replace an existing element of that name (stream or
  // storage, with everything in it) is destroyed first; without it AlreadyExists.
  CompoundStorage createStorage(const QString& name, bool replace = false) const;

  // Deletes a stream, or a sub-storage with everything in it.
  bool destroyElement(const QString& name) const;
  // Renames an element; AlreadyExists when newName is taken, NotFound when oldName is
  // missing. Renaming to the same name in another letter case is allowed.
  bool renameElement(const QString& oldName, const QString& newName) const;

  // The kind of the element of that name; None when there is none.
  CompoundEntryKind elementKind(const QString& name) const;
  // Every element of the storage, in the format's name order (shorter names first,
  // then by upper-case code points).
  QList<CompoundEntry> entries() const;

  // Step-wise enumeration in the same order; the position lives in this handle.
  // next = false starts again at the first element. Gives the element's name and sets
  // kind; at the end (or on error) the empty text and CompoundEntryKind::None.
  // Elements added or removed meanwhile are seen or skipped by their place in the order.
  QString enumDirectory(bool next, CompoundEntryKind* kind);

  // Commits the whole file (CompoundFile::commit()).
  bool commit() const;

  CompoundError error() const;
  QString errorText() const;

 private:
  friend class CompoundFileImpl;
  CompoundStorage(std::shared_ptr<CompoundFileImpl> file, quint32 id, quint32 generation)
      : d(std::move(file)), m_id(id), m_generation(generation) {}

  std::shared_ptr<CompoundFileImpl> d;
  quint32 m_id = 0;
  quint32 m_generation = 0;
  QString m_enumLast;  // name of the element the enumeration gave last
  bool m_enumStarted = false;
};

}  // namespace ky
