#pragma once

#include <QString>
#include <memory>

#include "app/ISync.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "service/ISyncContainer.h"

namespace ky {

class CUsrBatchItem;
class IItemIterator;
class IKyIterator;

// One batch as one participant of an upload run: drives the batch's items (each
// an ISync that submits itself) one after the other in phase 2, each only after
// the previous one's answer was handled.
//
// The batch stops at its first failure: when the service refuses a submission
// (SyncHandleErr), or when an item ends with an error of its own (its state is not
// "Sent" after its answer, or the run ended), no further item of the batch is
// submitted, and each of them says in the run's details why it was not sent.
//
// A batch whose items were all sent before is not uploaded again unless the
// seller confirmed it (setResendConfirmed); otherwise the run's details say why.
class CSyncContainer : public KyObject, public ISync, public ISyncContainer {
 public:
  // What one listing counts for in the run's progress: as much as its answer counts
  // as transferred, so that the total reaches its end with the batch's last answer.
  static constexpr qint32 kBytesPerItem = 1000;

  CSyncContainer();
  ~CSyncContainer() override;

  QString typeName() const override { return QStringLiteral("CSyncContainer"); }

  // iterator: the batch list (IKyIterator for the walk, IItemIterator for the count).
  void init(const ObjectRef& iterator, bool bRetry);
  // The seller's word that listings sent before go again.
  void setResendConfirmed(bool v) { m_resendConfirmed = v; }
  bool ResendConfirmed() const { return m_resendConfirmed; }
  void ObjectCleanup() override;
  qint32 ApproxSize();
  void setApproxSize(qint32 v) { m_approxSize = v; }
  // The item in progress: the batch's first item before the batch started.
  std::shared_ptr<CUsrBatchItem> SyncItem() const;
  bool Stopped() const { return m_stopped; }

  // ----- ISync
  ESyncState SyncStart(CSync& sync, ESyncState newState) override;
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override;

  // ----- ISyncContainer
  int count() const override;
  bool HasSyncItem() const override { return SyncItem() != nullptr; }
  QString SyncItemTitle() const override;
  QString SyncItemTemplateName() const override;
  ObjectRef SyncItemList() const override { return m_list; }
  QString SyncItemListTitle() const override;
  bool SyncItemNeedToRevalidate(QString& message) override;
  void SyncItemRaiseModified() override;

 private:
  // Starts items from the one in progress on until one sends its submission
  // (SYNC_PHASE2) or none is left (SYNC_COMPLETE).
  ESyncState startItems(CSync& sync);
  std::shared_ptr<CUsrBatchItem> nextItem() const;
  // Stops the batch: the items not sent yet say why in the run's details.
  void stop(CSync& sync, const QString& failedTitle);
  bool allSent() const;

  ObjectRef m_list;
  IKyIterator* m_walk = nullptr;
  IItemIterator* m_items = nullptr;
  bool m_retry = false;
  bool m_resendConfirmed = false;
  qint32 m_approxSize = 0;
  mutable std::shared_ptr<CUsrBatchItem> m_item;
  bool m_stopped = false;
  InstanceCount mvarCount{"CSyncContainer"};
};

}  // namespace ky
