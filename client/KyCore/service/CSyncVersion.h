#pragma once

#include <QString>

#include "app/ISync.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The version participant: in phase 2 it asks the service for the newest build,
// the update folder and the payment partners; when a newer build exists it
// downloads the page that describes it (kept as received in the benefits file,
// shown later with scripts off) and marks the update as due.
class CSyncVersion : public KyObject, public ISync {
 public:
  CSyncVersion() = default;
  QString typeName() const override { return QStringLiteral("CSyncVersion"); }
  void ObjectCleanup() override {}

  ESyncState SyncStart(CSync& sync, ESyncState newState) override;
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override;

 private:
  ESyncState versionAnswer(CSync& sync);
  ESyncState downloadEnded(CSync& sync);

  InstanceCount mvarCount{"CSyncVersion"};
  QString m_benefitsURL, m_dir, m_build;
  QString m_tempFile;
  bool m_downloadStarted = false;
};

}  // namespace ky
