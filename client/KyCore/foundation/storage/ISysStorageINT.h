#pragma once

#include <QString>

#include "foundation/base/KyObject.h"

namespace ky {

class ISysStorage;

// What the shared part of a storage and its streams call on the back end. Stream and
// folder objects are the back end's own handles, opaque to the callers.
class ISysStorageINT {
 public:
  virtual ~ISysStorageINT() = default;

  // Makes written data durable (commit) and raises the storage's refresh event.
  virtual bool INTRaiseRefresh() = 0;
  // The text of a back-end stream; no object reads as the empty text.
  virtual bool INTReadData(const ObjectRef& stream, QString* text) = 0;
  // Writes text into an existing back-end stream.
  virtual bool INTWriteData(const ObjectRef& stream, const QString& text) = 0;
  // Creates the stream under key, writes text into it and gives its object (null on failure).
  virtual ObjectRef INTWriteDataNew(const QString& key, const QString& text) = 0;
  virtual ISysStorage* INTStorage() = 0;
  virtual bool INTIsOLE() const = 0;
  // The compound-file stream of key: the object given, or a new element when none.
  virtual ObjectRef INTOLEStream(const QString& key, const ObjectRef& stream) = 0;
  virtual QString INTFSFullPath(const QString& key, const ObjectRef& stream) = 0;
  // Enters every folder of the storage into the shared part's folder cache.
  virtual void INTRecurseDirs() = 0;
  virtual ObjectRef INTRootDir() = 0;
  virtual bool INTDeleteStream(const ObjectRef& folder, const QString& name) = 0;
  // The stream object of name in folder; null when there is none.
  virtual ObjectRef INTGetStreamObject(const ObjectRef& folder, const QString& name) = 0;
  // Makes the folder name in folder and gives it; null where the back end makes none.
  virtual ObjectRef INTMkDir(const ObjectRef& folder, const QString& name) = 0;
};

}  // namespace ky
