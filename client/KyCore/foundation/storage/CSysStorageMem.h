#pragma once

#include <QObject>
#include <memory>

#include "foundation/storage/SysStorageForwarder.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CSysStorageOLE;

// A storage over a compound file held in memory. It lives from init until
// ObjectCleanup or destruction: Finalize keeps its streams.
class CSysStorageMem : public QObject, public SysStorageForwarder<CSysStorageOLE> {
  Q_OBJECT
 public:
  explicit CSysStorageMem(QObject* parent = nullptr);
  ~CSysStorageMem() override;

  QString typeName() const override { return QStringLiteral("CSysStorageMem"); }
  // Frees the memory storage and everything in it.
  void ObjectCleanup() override;

  bool init(const QString& key);
  // The memory compound file behind this storage (null before init).
  CSysStorageOLE* base() const { return m_base.get(); }

  // The stream calls go to the compound-file storage (SysStorageForwarder).
  // Does nothing: the memory storage lives until ObjectCleanup.
  void Finalize() override {}

 signals:
  void refresh();

 private:
  InstanceCount mvarCount{"CSysStorageMem"};
};

}  // namespace ky
