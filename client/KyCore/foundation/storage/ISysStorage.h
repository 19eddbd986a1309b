#pragma once

#include <QString>

#include "foundation/storage/ISysStream.h"
#include "foundation/base/KyObject.h"

namespace ky {

// A named container of text streams addressed by key: a stream's name, optionally
// preceded by its folder path (sub-storage names joined with "/") and "/".
// Members never throw; failures give null, false or the empty text and are logged.
class ISysStorage : public KyObject {
 public:
  // The storage key the owner opened it with ("prefs", "batch", "inv", ...).
  virtual QString key() const = 0;
  // Brackets a batch of writes: the storage refreshes (commits) once, at UpdateEnd.
  virtual void UpdateStart() = 0;
  // False when the pending commit fails.
  virtual bool UpdateEnd() = 0;
  // A view on a new stream; null when the storage holds the stream or it is open.
  virtual SysStreamRef CreateStream(const QString& key, int kind = ISysStream::Binary) = 0;
  // A view on an existing (or open) stream; null when there is none.
  virtual SysStreamRef GetStream(const QString& key, int kind = ISysStream::Binary) = 0;
  // The stream, existing or new (missing folders are made where the back end can).
  // A new stream exists in the storage only after its first WriteContents.
  virtual SysStreamRef GetOrCreateStream(const QString& key, int kind = ISysStream::Binary) = 0;
  // Deletes the stream, detaches and notifies its open views, and refreshes at once.
  virtual bool DeleteStream(const QString& key) = 0;
  // Drops every open stream; a compound file is committed and released.
  virtual void Finalize() = 0;
};

}  // namespace ky
