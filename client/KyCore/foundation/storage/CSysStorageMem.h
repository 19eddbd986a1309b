#pragma once

#include <QObject>
#include <memory>

#include "foundation/storage/ISysStorage.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CSysStorageOLE;

// A storage over a compound file held in memory. It lives from init until
// ObjectCleanup or destruction: Finalize keeps its streams.
class CSysStorageMem : public QObject, public ISysStorage {
  Q_OBJECT
 public:
  explicit CSysStorageMem(QObject* parent = nullptr);
  ~CSysStorageMem() override;

  QString typeName() const override { return QStringLiteral("CSysStorageMem"); }
  // Frees the memory storage and everything in it.
  void ObjectCleanup() override;

  bool init(const QString& key);
  // The memory compound file behind this storage (null before init).
  CSysStorageOLE* base() const { return mvarBase.get(); }

  QString key() const override;
  void UpdateStart() override;
  bool UpdateEnd() override;
  SysStreamRef CreateStream(const QString& key, int kind = ISysStream::Binary) override;
  SysStreamRef GetStream(const QString& key, int kind = ISysStream::Binary) override;
  SysStreamRef GetOrCreateStream(const QString& key, int kind = ISysStream::Binary) override;
  bool DeleteStream(const QString& key) override;
  // Does nothing: the memory storage lives until ObjectCleanup.
  void Finalize() override {}

 signals:
  void refresh();

 private:
  InstanceCount mvarCount{"CSysStorageMem"};
  std::unique_ptr<CSysStorageOLE> mvarBase;
};

}  // namespace ky
