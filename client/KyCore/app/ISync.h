#pragma once

#include <QString>

namespace ky {

class CSync;

// The state of a synchronisation participant within a run. A participant may
// also answer SYNC_NONE, a state below every phase: it is then never started
// again in that run.
enum ESyncState : int {
  SYNC_NONE = 0,
  SYNC_PHASE1 = 1,  // compare the local state with the service's
  SYNC_PHASE2 = 2,  // transfers, updates and submissions
  SYNC_COMPLETE = 3,  // nothing more to do
};

// The contract of a participant of a synchronisation run (the catalogues, the
// picture libraries, the batch containers and the engine's own participants).
// It lives below the service so that the catalogues and lists can implement it;
// the engine itself is in service/.
//
// SyncStart is called when the participant's state equals the phase being run.
// It returns the phase unchanged after sending a request through
// CSync::RemoteRPC (the engine then waits for the answer), otherwise its next
// state. SyncHandleResp gets the answer of that request (CSync::ResponseDoc for a
// remote call, CSync::ResponseText for a GET into memory) with the engine's
// soft-cancel flag; SyncHandleErr gets the failure status of the service instead.
// For both, a state greater than the participant's means it is done with the
// phase; any other value means it has sent a further request and waits again.
//
// Every participant is also a KyObject: the engine releases what it owns through
// KyObject::ObjectCleanup (the release routine), and names the participant's kind
// by its typeName. The default bodies do nothing and answer SYNC_NONE.
class ISync {
 public:
  virtual ~ISync() = default;

  virtual ESyncState SyncStart(CSync& sync, ESyncState newState) {
    (void)sync;
    (void)newState;
    return SYNC_NONE;
  }
  virtual ESyncState SyncHandleResp(CSync& sync, bool canceled) {
    (void)sync;
    (void)canceled;
    return SYNC_NONE;
  }
  virtual ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
    (void)sync;
    (void)errcode;
    (void)errMsg;
    return SYNC_NONE;
  }
};

}  // namespace ky
