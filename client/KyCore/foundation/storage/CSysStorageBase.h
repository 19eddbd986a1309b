#pragma once

#include <QString>

#include "foundation/base/Dictionary.h"
#include "foundation/storage/ISysStream.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CSysStorageBaseStream;
class ISysStorageINT;

// The logic that every storage back end shares: the open streams by key, the folder
// cache, the update bracket and the refresh rule. Owned by its back end.
class CSysStorageBase : public KyObject {
 public:
  // How a stream is looked for: an existing one, a new one, or either.
  enum class Find { Get = 1, Create = 2, GetOrCreate = 3 };

  CSysStorageBase(ISysStorageINT* backend, const QString& key, const QString& path);
  ~CSysStorageBase() override;

  QString typeName() const override { return QStringLiteral("CSysStorageBase"); }
  void ObjectCleanup() override { Finalize(); }

  // Fills the folder cache from the back end.
  void init();

  const QString& key() const { return m_key; }
  const QString& path() const { return m_path; }
  ISysStorageINT* backend() const { return m_backend; }

  SysStreamRef findStream(const QString& key, int kind, Find mode);
  // The storage's stream calls, which the back ends pass on (SysStorageForwarder).
  SysStreamRef CreateStream(const QString& key, int kind) { return findStream(key, kind, Find::Create); }
  SysStreamRef GetStream(const QString& key, int kind) { return findStream(key, kind, Find::Get); }
  SysStreamRef GetOrCreateStream(const QString& key, int kind) { return findStream(key, kind, Find::GetOrCreate); }
  bool DeleteStream(const QString& key);
  // After a stream write: commit now, or mark it pending inside an update.
  bool refresh();
  void UpdateStart();
  bool UpdateEnd();
  // Drops the back end, every open stream and the folder cache.
  void Finalize();

  // The shared stream's last view left.
  void forgetStream(const CSysStorageBaseStream* stream);

  // The folder cache: folder path ("a", "a/b") to the back end's folder object.
  bool hasFolder(const QString& folderPath) const { return m_folders.Exists(folderPath); }
  ObjectRef folder(const QString& folderPath) const { return m_folders.item(folderPath).toObject(); }
  void addFolder(const QString& folderPath, const ObjectRef& folder);

  // Splits a key at its last "/" (or "\"): the folder path ("" for the root) and the
  // element name. Separators inside the folder path become "/".
  static void splitKey(const QString& key, QString* folderPath, QString* name);

 private:
  void ensureFolder(const QString& folderPath, bool create);
  ObjectRef folderForDelete(const QString& folderPath);
  SysStreamRef newView(const std::shared_ptr<CSysStorageBaseStream>& stream);

  InstanceCount mvarCount{"CSysStorageBase"};
  ISysStorageINT* m_backend;
  QString m_key;
  QString m_path;
  bool m_inUpdate = false;
  bool m_refreshPending = false;
  Dictionary m_streams;  // key -> CSysStorageBaseStream
  Dictionary m_folders;  // folder path -> folder object
};

}  // namespace ky
