#pragma once

#include <QPointer>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/items/IBatchLoadSink.h"

namespace ky {

class frmBatchManager;

// The batch window as its batch list sees it while loading and during an upload:
// a KyObject the list can hold weakly, forwarding to the window while it exists.
class BatchWindowSink : public KyObject, public IBatchLoadSink {
 public:
  explicit BatchWindowSink(frmBatchManager* window) : m_window(window) {}
  QString typeName() const override { return QStringLiteral("frmBatchManager"); }

  bool AddRow(IDatItem& child) override;
  void AccumulateRequiredBehavior(IDatItem& item) override;
  void NeedSyncStatus(const QString& sKey, QString& sStatus) override;
  void NeedSyncStatusAll(Dictionary& dStatusAll) override;

 private:
  QPointer<frmBatchManager> m_window;
  InstanceCount mvarCount{"BatchWindowSink"};
};

}  // namespace ky
