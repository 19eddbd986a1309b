/*
 * Walks a batch list item by item and lets each item submit itself, with m_item as the one whose
 * answer is awaited. Phase 1 only decides whether the batch runs and adds its size to the progress
 * total; phase 2 starts the first item, and each handled answer starts the next through
 * startItems(). Once stop() has set m_stopped, later starts and answers end at once. init() has to
 * come first, since without a list there is nothing to walk.
 */
#include "service/CSyncContainer.h"

#include "foundation/base/DebugSink.h"
#include "foundation/base/IKyIterator.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/IDatListOwner.h"
#include "foundation/items/IItemIterator.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "service/CSync.h"

namespace ky {
namespace {

QString titleOf(const CUsrBatchItem& item) { return item.title() ? item.title()->ValueTextStrip() : QString(); }

}  // namespace

CSyncContainer::CSyncContainer() = default;
CSyncContainer::~CSyncContainer() = default;

// Both raw pointers are views of the object that m_list keeps alive. A list lacking one of the
// interfaces leaves that pointer null: without IItemIterator count() is 0, without IKyIterator no
// item is found.
void CSyncContainer::init(const ObjectRef& iterator, bool bRetry) {
  m_list = iterator;
  m_walk = dynamic_cast<IKyIterator*>(iterator.get());
  m_items = dynamic_cast<IItemIterator*>(iterator.get());
  m_retry = bRetry;
}

void CSyncContainer::ObjectCleanup() {
  m_item.reset();
  // The views are cleared before m_list gives up its reference, so they never point to a released
  // list.
  m_walk = nullptr;
  m_items = nullptr;
  m_list.reset();
}

int CSyncContainer::count() const { return m_items ? m_items->count() : 0; }

qint32 CSyncContainer::ApproxSize() {
  // Computed on first use and then kept: three items give 3 * 1000 = 3000. A nonzero value from
  // setApproxSize() takes precedence, while 0 means not computed yet.
  if (m_approxSize == 0) m_approxSize = count() * kBytesPerItem;
  return m_approxSize;
}

std::shared_ptr<CUsrBatchItem> CSyncContainer::nextItem() const {
  return m_walk ? std::dynamic_pointer_cast<CUsrBatchItem>(m_walk->GetNext()) : nullptr;
}

std::shared_ptr<CUsrBatchItem> CSyncContainer::SyncItem() const {
  // Rewinds and fetches the first item only while none is in progress. The m_stopped test matters
  // because stop() clears m_item; without it, a later query would start again at the first item.
  if (!m_item && m_walk && !m_stopped) {
    m_walk->Reset();
    m_item = std::dynamic_pointer_cast<CUsrBatchItem>(m_walk->GetFirst());
  }
  return m_item;
}

QString CSyncContainer::SyncItemTitle() const {
  const auto item = SyncItem();
  return item ? titleOf(*item) : QString();
}

QString CSyncContainer::SyncItemTemplateName() const {
  const auto item = SyncItem();
  return item && item->TemplateName() ? item->TemplateName()->text() : QString();
}

QString CSyncContainer::SyncItemListTitle() const {
  const auto* owner = dynamic_cast<const IDatListOwner*>(m_list.get());
  return owner ? owner->ListTitle() : QString();
}

bool CSyncContainer::SyncItemNeedToRevalidate(QString& message) {
  const auto item = SyncItem();
  // Without an item the answer is true and message stays untouched.
  return !item || item->NeedToRevalidate(message);
}

void CSyncContainer::SyncItemRaiseModified() {
  const auto item = SyncItem();
  if (item && item->Parent()) item->Parent()->RaiseModified(item.get(), false);
}

bool CSyncContainer::allSent() const {
  // A list without items, or one that cannot be walked, does not count as sent. A single item with
  // another status, no status or another type is enough for false.
  if (!m_items) return false;
  bool any = false;
  for (DatItemRef i = m_items->GetFirst(IAllocItem::kTNOPRESERVE); i; i = m_items->GetNext(IAllocItem::kTNOPRESERVE)) {
    const auto item = std::dynamic_pointer_cast<CUsrBatchItem>(i);
    if (!item || !item->status() || item->status()->text() != CUsrBatchItem::kStatusSent) return false;
    any = true;
  }
  return any;
}

ESyncState CSyncContainer::SyncStart(CSync& sync, ESyncState newState) {
  sync.RemoteRPC().setRetry(m_retry);
  if (newState == SYNC_PHASE1) {
    if (!m_resendConfirmed && allSent()) {
      sync.AddNotifierMessage(QStringLiteral("Batch '") + SyncItemListTitle() +
                                  QStringLiteral("' was not uploaded again: all its listings were sent before."),
                              1);
      m_stopped = true;
      return SYNC_COMPLETE;
    }
    sync.SyncAddTotalBytesExpected(ApproxSize());
    return SYNC_PHASE2;
  }
  // A batch stopped in phase 1 must not start its items here.
  if (newState != SYNC_PHASE2 || m_stopped) return SYNC_COMPLETE;
  kyLog(QStringLiteral("RETRY SET TO ") + (m_retry ? QStringLiteral("True") : QStringLiteral("False")) +
        QStringLiteral(" FOR SYNC CONTAINER"));
  SyncItem();
  return startItems(sync);
}

ESyncState CSyncContainer::startItems(CSync& sync) {
  while (m_item) {
    if (m_resendConfirmed) m_item->setResendConfirmed(true);
    const ESyncState s = m_item->SyncStart(sync, SYNC_PHASE2);
    if (!sync.Running()) {
      // The item ended the run before it sent anything.
      stop(sync, titleOf(*m_item));
      return SYNC_COMPLETE;
    }
    // An item that completes at once while the run goes on has no answer to wait for, so the loop
    // moves on to the next one.
    if (s != SYNC_COMPLETE) return SYNC_PHASE2;
    m_item = nextItem();
  }
  return SYNC_COMPLETE;
}

ESyncState CSyncContainer::SyncHandleResp(CSync& sync, bool canceled) {
  sync.RemoteRPC().setRetry(m_retry);
  if (canceled || m_stopped || !m_item) return SYNC_COMPLETE;
  const std::shared_ptr<CUsrBatchItem> item = m_item;
  const ESyncState s = item->SyncHandleResp(sync, canceled);
  // An item that is not complete expects a further answer and stays the one in progress.
  if (s != SYNC_COMPLETE) return s;
  // An item whose listing was not placed ends the batch.
  if (!sync.Running() || !item->status() || item->status()->text() != CUsrBatchItem::kStatusSent) {
    stop(sync, titleOf(*item));
    return SYNC_COMPLETE;
  }
  m_item = nextItem();
  return startItems(sync);
}

ESyncState CSyncContainer::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  (void)errMsg;
  sync.RemoteRPC().setRetry(m_retry);
  kyErr(QStringLiteral("CSyncContainer: the service refused a submission (code ") + errcode +
        QStringLiteral("); the rest of the batch is not submitted"));
  // The title is read before stop(), which drops m_item.
  const QString title = m_item ? titleOf(*m_item) : QString();
  if (m_item)
    sync.AddNotifierMessage(QStringLiteral("Error while uploading batch item '") + title +
                                QStringLiteral("'. Please go to ") + sync.WebSiteAddress() +
                                QStringLiteral(" and check the status of the listing."),
                            2);
  stop(sync, title);
  return SYNC_COMPLETE;
}

void CSyncContainer::stop(CSync& sync, const QString& failedTitle) {
  m_stopped = true;
  if (m_walk) {
    // Continues from the walk's present position, so only items after the failed one are reported:
    // a failure at item 2 of 5 gives messages for items 3, 4 and 5.
    for (auto rest = nextItem(); rest; rest = nextItem())
      sync.AddNotifierMessage(QStringLiteral("Batch item '") + titleOf(*rest) +
                                  QStringLiteral("' was not uploaded: the upload of its batch stopped at item '") +
                                  failedTitle + QStringLiteral("'."),
                              2);
    m_walk->Reset();
  }
  m_item.reset();
}

}  // namespace ky
