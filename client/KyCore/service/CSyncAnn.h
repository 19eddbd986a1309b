#pragma once

#include <QObject>
#include <QString>

#include "app/ISync.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The announcements participant: in phase 1 it asks the service for its
// announcements and keeps the first two in the settings (title, details and id,
// as received: the details are HTML that only the announcement window shows),
// then tells the progress window through AnnouncementsLoaded. A failed request
// only empties what is shown; the run goes on.
class CSyncAnn : public QObject, public KyObject, public ISync {
  Q_OBJECT
 public:
  CSyncAnn() = default;
  QString typeName() const override { return QStringLiteral("CSyncAnn"); }
  void ObjectCleanup() override {}

  ESyncState SyncStart(CSync& sync, ESyncState newState) override;
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override;

 signals:
  // A link is the announcement's id (exid).
  void AnnouncementsLoaded(const QString& title1, const QString& link1, const QString& details1, const QString& title2,
                           const QString& link2, const QString& details2);

 private:
  void loadedEmpty();
  InstanceCount mvarCount{"CSyncAnn"};
};

}  // namespace ky
