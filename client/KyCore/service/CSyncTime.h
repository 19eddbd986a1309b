#pragma once

#include <QString>

#include "app/ISync.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The clock participant: in phase 2 it sends the local time to the service and
// keeps the answered difference (the service's clock minus the local one, whole
// seconds) as the configuration's clock difference.
class CSyncTime : public KyObject, public ISync {
 public:
  CSyncTime() = default;
  QString typeName() const override { return QStringLiteral("CSyncTime"); }
  void ObjectCleanup() override {}

  ESyncState SyncStart(CSync& sync, ESyncState newState) override;
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override;

 private:
  InstanceCount mvarCount{"CSyncTime"};
};

}  // namespace ky
