#pragma once

#include <QString>
#include <memory>

#include "foundation/storage/ISysStorage.h"

namespace ky {

class CSysStorageBase;
class CSysStorageOLE;

// The members of ISysStorage that a storage passes on unchanged to the part that does
// the work: the folder and compound-file storages to their shared part
// (CSysStorageBase), the memory storage to its compound-file storage. Without a part
// (before init, after Finalize or ObjectCleanup) they answer as a closed storage: no
// key, no stream, false. Finalize and the storage's own members stay with the storage.
template <class Part>
class SysStorageForwarder : public ISysStorage {
 public:
  QString key() const override;
  void UpdateStart() override;
  bool UpdateEnd() override;
  SysStreamRef CreateStream(const QString& key, int kind = ISysStream::Binary) override;
  SysStreamRef GetStream(const QString& key, int kind = ISysStream::Binary) override;
  SysStreamRef GetOrCreateStream(const QString& key, int kind = ISysStream::Binary) override;
  bool DeleteStream(const QString& key) override;

 protected:
  std::shared_ptr<Part> m_base;
};

// Built once, in SysStorageForwarder.cpp.
extern template class SysStorageForwarder<CSysStorageBase>;
extern template class SysStorageForwarder<CSysStorageOLE>;

}  // namespace ky
