#pragma once

#include <QObject>
#include <memory>

#include "foundation/storage/SysStorageForwarder.h"
#include "foundation/storage/ISysStorageINT.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CSysStorageBase;

// A storage over a plain folder: every stream is a file holding the text's
// Windows-1252 bytes (no header, no scrambling), every folder path a sub-folder.
class CSysStorageFS : public QObject, public SysStorageForwarder<CSysStorageBase>, public ISysStorageINT {
  Q_OBJECT
 public:
  explicit CSysStorageFS(QObject* parent = nullptr);
  ~CSysStorageFS() override;

  QString typeName() const override { return QStringLiteral("CSysStorageFS"); }
  // Releases what the storage holds, without writing anything.
  void ObjectCleanup() override;

  // Opens the folder (made when missing) and enumerates its sub-folders.
  bool init(const QString& key, const QString& folderPath);

  // ISysStorage (the stream calls go to the shared part: SysStorageForwarder)
  void Finalize() override;

  // ISysStorageINT
  bool INTRaiseRefresh() override;
  bool INTReadData(const ObjectRef& stream, QString* text) override;
  bool INTWriteData(const ObjectRef& stream, const QString& text) override;
  ObjectRef INTWriteDataNew(const QString& key, const QString& text) override;
  ISysStorage* INTStorage() override { return this; }
  bool INTIsOLE() const override { return false; }
  ObjectRef INTOLEStream(const QString&, const ObjectRef&) override { return nullptr; }
  QString INTFSFullPath(const QString& key, const ObjectRef& stream) override;
  void INTRecurseDirs() override;
  ObjectRef INTRootDir() override { return m_root; }
  bool INTDeleteStream(const ObjectRef& folder, const QString& name) override;
  ObjectRef INTGetStreamObject(const ObjectRef& folder, const QString& name) override;
  ObjectRef INTMkDir(const ObjectRef& folder, const QString& name) override;

 signals:
  void refresh();

 private:
  bool writeFile(const QString& path, const QString& text);

  InstanceCount mvarCount{"CSysStorageFS"};
  ObjectRef m_root;
  QString m_path;
};

}  // namespace ky
