#pragma once

#include <QObject>
#include <QString>

#include "app/ISync.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The banner participant, first of every run: in phase 1 it fetches the banner
// page (reporting the changed usage counters on the way) and hands it to the
// progress window through BannerLoaded. The page is data: it is passed on as
// received and nothing of it is run here.
class CSyncAdd : public QObject, public KyObject, public ISync {
  Q_OBJECT
 public:
  CSyncAdd() = default;
  QString typeName() const override { return QStringLiteral("CSyncAdd"); }
  void ObjectCleanup() override {}

  ESyncState SyncStart(CSync& sync, ESyncState newState) override;
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override;

 signals:
  // The page text and the address its relative links resolve against.
  void BannerLoaded(const QString& HTML, const QString& BaseURL);

 private:
  InstanceCount mvarCount{"CSyncAdd"};
};

}  // namespace ky
