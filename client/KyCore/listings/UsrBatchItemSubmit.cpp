// The batch item as a participant of an upload run: its SubmitReq, the SubmitResp
// that answers it, and its upload states.
#include <pugixml.hpp>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/IDatListOwner.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "listings/ISubmitRun.h"
#include "listings/SubmitReq.h"
#include "listings/SubmitResp.h"

namespace ky {
namespace {

// A flat figure per item for the progress display, not a measured size. SyncStart adds it to the
// expected total and SyncHandleResp adds the same figure to the transferred one.
constexpr qint64 kBytesPerItem = 1000;

IAllocItem* allocator() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

// Null when the sync object offers no run. That is logged here, and the callers then end their
// part with SYNC_COMPLETE.
std::unique_ptr<ISubmitRun> runOf(CSync& sync) {
  std::unique_ptr<ISubmitRun> run = ISubmitRun::of(sync);
  if (!run) kyErr(QStringLiteral("CUsrBatchItem: no synchronisation engine to take part in"));
  return run;
}

}  // namespace

QString CUsrBatchItem::plainTitle() const { return m_title ? m_title->ValueTextStrip() : QString(); }

QString CUsrBatchItem::listTitle() const {
  const auto* owner = dynamic_cast<const IDatListOwner*>(Parent());
  return owner ? owner->ListTitle() : QString();
}

bool CUsrBatchItem::linkedToFile() const {
  IAllocItem* alloc = allocator();
  return alloc && m_token != 0 && alloc->ilinktype(m_token) >= 0;
}

// True also for an item without a file, as there is nothing to write. A caller that must know
// whether the state really is in a file has to ask linkedToFile as well.
bool CUsrBatchItem::persist() {
  if (!linkedToFile()) return true;
  const bool ok = allocator()->isaveo(shared_from_this());
  if (!ok) kyErr(QStringLiteral("CUsrBatchItem: the upload state of item ") + key() +
                 QStringLiteral(" could not be written to its batch file"));
  return ok;
}

// Marks the item as modified and tells the list, so the new status counts as an unsaved change.
void CUsrBatchItem::setStatus(const QString& status) {
  m_status->SetRawValue(status);
  setIsModified(true);
  if (IDatItem* list = Parent()) list->RaiseModified(this, true);
}

// With inFile set the status has already been written, so the list is told of a stored child and
// the item is not marked as modified. Without a file or a batch list it falls back to setStatus.
void CUsrBatchItem::tellStatus(const QString& status, bool inFile) {
  auto* list = dynamic_cast<CUsrBatchList*>(Parent());
  if (!inFile || !list) {
    setStatus(status);
    return;
  }
  m_status->SetRawValue(status);
  list->RaiseChildStored(this);
}

// The raw value is set before persist so that the file receives the new status. If the write fails
// or there is no file, tellStatus leaves the change marked as unsaved.
bool CUsrBatchItem::storeStatus(const QString& status) {
  m_status->SetRawValue(status);
  const bool written = linkedToFile() && persist();
  tellStatus(status, written);
  return written;
}

// "Unknown" and "Processing" block a second upload just as "Sent" does, because the listing may
// exist in all three cases.
bool CUsrBatchItem::MaySend() const {
  const QString s = m_status->text();
  const bool sentBefore = s == kStatusSent || s == kStatusProcessing || s == kStatusUnknown;
  return !sentBefore || m_resendConfirmed;
}

// Runs in two steps. SYNC_PHASE1 marks the item as waiting and announces its size; the next call
// builds the request, records the state and sends it. SYNC_PHASE2 means there is more to come,
// SYNC_COMPLETE that the item is done, also when it was refused or failed.
ESyncState CUsrBatchItem::SyncStart(CSync& sync, ESyncState newState) {
  const std::unique_ptr<ISubmitRun> run = runOf(sync);
  if (!run) return SYNC_COMPLETE;
  const std::shared_ptr<CUsrBatchItem> self = shared_from_this();
  const std::weak_ptr<CUsrBatchItem> weak = self;
  const QString title = plainTitle();
  // A listing may already be on the site: it goes again only on the seller's word.
  if (!MaySend()) {
    run->AddNotifierMessage(QStringLiteral("Batch item '") + title + QStringLiteral("' was not uploaded again: it was ") +
                                (m_status->text() == kStatusSent ? QStringLiteral("sent before")
                                                                 : QStringLiteral("sent before and its answer never came")) +
                                QStringLiteral(". Please go to ") + run->WebSiteAddress() +
                                QStringLiteral(" and check the status of the listing."),
                            2);
    return SYNC_COMPLETE;
  }
  if (newState == SYNC_PHASE1) {
    // "Waiting" lasts only while the run does: an item the run never reached gets
    // back the state it had.
    const QString before = m_status->text();
    setStatus(kStatusWaiting);
    // The callback holds only a weak pointer, so the run does not keep the item alive, and it acts
    // only if the status is still "Waiting".
    run->whenRunEnds([weak, before] {
      const std::shared_ptr<CUsrBatchItem> item = weak.lock();
      if (item && item->m_status && item->m_status->text() == kStatusWaiting) item->setStatus(before);
    });
    run->SyncAddTotalBytesExpected(kBytesPerItem);
    return SYNC_PHASE2;
  }
  // The seller's consent is used up here: one confirmation covers one upload.
  m_resendConfirmed = false;
  run->setRetry(false);
  kyLog(QStringLiteral("RETRY SET TO FALSE FOR BATCHES"));
  const std::shared_ptr<CUtlXMLWriter> writer = run->GetXMLWriter();
  bool askHasStore = run->AskHasStore();
  QString why;
  if (!writer || !SubmitReq(*this).write(*writer, askHasStore, why)) {
    // The status set in the first step is still "Waiting", so that step's callback puts the
    // earlier one back when the run ends.
    run->SyncError(QStringLiteral("The batch item '") + title + QStringLiteral("' was not uploaded: ") + why + QLatin1Char('.'));
    return SYNC_COMPLETE;
  }
  // Handed back only after a successful write, so a request that is never sent does not mark the
  // store question as put.
  run->setAskHasStore(askHasStore);
  // The stream says "Unknown" while the request is on its way: should the program
  // end before the answer, the reopened item is not taken for one never sent.
  m_status->SetRawValue(kStatusUnknown);
  const bool inFile = linkedToFile();
  if (inFile && !persist()) {
    run->SyncError(QStringLiteral("The batch item '") + title +
                   QStringLiteral("' was not uploaded: its state could not be written to its batch file."));
    return SYNC_COMPLETE;
  }
  // "Processing" is never written: the file keeps "Unknown" until the answer.
  tellStatus(kStatusProcessing, inFile);
  const QString listName = listTitle();
  // The run remembers the batch it is in, so these messages appear only when the batch changes.
  // Going from 'A' to 'B' reports A as uploaded and B as started; the first batch gets the general
  // start message instead.
  if (listName != run->CurrentBatchListTitle()) {
    const QString before = run->CurrentBatchListTitle();
    if (!before.isEmpty())
      run->AddNotifierMessage(QStringLiteral("Batch '") + before + QStringLiteral("' uploaded."), 1);
    else
      run->AddNotifierMessage(QStringLiteral("Start listing synchronization."), 0);
    run->setCurrentBatchListTitle(listName);
    run->AddNotifierMessage(QStringLiteral("Start batch '") + listName + QStringLiteral("' upload."), 1);
  }
  run->AddNotifierMessage(QStringLiteral("Uploading batch item '") + title + QStringLiteral("'."), 2);
  // Whatever ends the run before the answer (a cancel, another failure), the item
  // does not stay "Processing".
  run->whenRunEnds([weak, inFile] {
    const std::shared_ptr<CUsrBatchItem> item = weak.lock();
    if (item && item->m_status && item->m_status->text() == kStatusProcessing) item->tellStatus(kStatusUnknown, inFile);
  });
  // Comes after the state is stored and the callback registered, so both are in place however soon
  // the run ends.
  run->startRequestRPC(writer, true);
  run->SyncSetCurrStatus(QStringLiteral("Uploading Batch Item '") + title + QLatin1Char('\''));
  return SYNC_PHASE2;
}

// Sorts the answer into three outcomes: no readable result gives "Unknown", a result not completed
// gives "Error", a completed one gives "Sent". Only the last adds to the batch count.
ESyncState CUsrBatchItem::SyncHandleResp(CSync& sync, bool canceled) {
  (void)canceled;
  const std::unique_ptr<ISubmitRun> run = runOf(sync);
  if (!run) return SYNC_COMPLETE;
  const std::shared_ptr<CUsrBatchItem> self = shared_from_this();
  const QString title = plainTitle();
  const std::shared_ptr<pugi::xml_document> doc = run->ResponseDoc();
  const SubmitResp resp = SubmitResp::read(doc.get());
  if (!resp.found) {
    // Whether the listing was placed cannot be told.
    storeStatus(kStatusUnknown);
    run->AddNotifierMessage(QStringLiteral("Error while uploading batch item '") + title + QStringLiteral("'. ") +
                                QStringLiteral("Please go to ") + run->WebSiteAddress() +
                                QStringLiteral(" and check the status of the listing."),
                            2);
    run->SyncError(QStringLiteral("The server's answer for the batch item titled '") + title +
                   QStringLiteral("' could not be read."));
    return SYNC_COMPLETE;
  }
  // Taken over before the outcome is tested, so a listing with errors keeps its id too, and the
  // storeStatus call that follows writes both to the file.
  m_luid->SetRawValue(resp.luid);
  // An answer that does not mention the shop must not overwrite the stored preference with false.
  if (resp.hasShopGiven) {
    if (const std::shared_ptr<CUsrPrefs> prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs)) {
      prefs->hasStore()->SetRawValue(resp.hasShop);
      prefs->Save();
    }
  }
  run->SyncAddTotalBytesXfer(kBytesPerItem);
  if (!resp.completed) {
    storeStatus(kStatusError);
    run->AddNotifierMessage(
        QStringLiteral("The server indicates there is a problem with the batch item '") + title + QStringLiteral("'."), 2);
    run->SyncError(QStringLiteral("The server indicates there is a problem with the batch item titled '") + title +
                   QStringLiteral("'\r\nPlease go to ") + run->WebSiteAddress() +
                   QStringLiteral(" and check the errors for the listing."));
    return SYNC_COMPLETE;
  }
  storeStatus(kStatusSent);
  run->AddNotifierMessage(QStringLiteral("Batch item '") + title + QStringLiteral("' uploaded."), 2);
  run->AddToBatchCount();
  return SYNC_COMPLETE;
}

// A failed call does not tell whether the request arrived. The item therefore becomes "Unknown",
// and MaySend holds it back until the seller confirms another upload.
ESyncState CUsrBatchItem::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  (void)errcode, (void)errMsg;
  const std::unique_ptr<ISubmitRun> run = runOf(sync);
  if (!run) return SYNC_COMPLETE;
  const std::shared_ptr<CUsrBatchItem> self = shared_from_this();
  storeStatus(kStatusUnknown);
  run->AddNotifierMessage(QStringLiteral("Error while uploading batch item '") + plainTitle() + QStringLiteral("'. ") +
                              QStringLiteral("Please go to ") + run->WebSiteAddress() +
                              QStringLiteral(" and check the status of the listing."),
                          2);
  run->SyncError(QString());
  return SYNC_COMPLETE;
}

}  // namespace ky
