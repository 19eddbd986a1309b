#pragma once

#include <QString>

#include "app/ISync.h"

namespace ky {

class CSync;
class ISyncFileGroup;

// The texts with which a picture library (Standard or Glintline pictures) words
// its part of a synchronisation run.
struct PictureSyncTexts {
  const char* status;       // phase 1's status line: "Checking Standard images"
  const char* comparing;    // phase 1 begins
  const char* updating;     // phase 2 begins
  const char* nothingToDo;  // the group has nothing to do
  const char* compared;     // phase 1 answered, transfers follow
  const char* identical;    // phase 1 answered, nothing differs
  const char* updated;      // phase 2 done
  const char* error;        // a request failed
};

// The run's steps that both picture libraries share: the messages, the restart of
// phase 1 on a new slice of the service's map, and the pictures-deleted flag, which
// is cleared when phase 1 starts, set by the library whenever a group event removes
// a picture file, and handed to the run (CSync::ImagesDeleted) when the group has
// nothing to do, when phase 1 goes on to phase 2 and when phase 2 ends.
class PictureSyncSteps {
 public:
  explicit PictureSyncSteps(const PictureSyncTexts& texts) : m_texts(texts) {}

  void setGroup(ISyncFileGroup* group) { m_group = group; }
  // The run of the last start (the group events' messages go there), or none.
  CSync* run() const { return m_sync; }
  void forgetRun() { m_sync = nullptr; }
  bool picturesDeleted() const { return m_picturesDeleted; }
  void setPicturesDeleted() { m_picturesDeleted = true; }

  ESyncState SyncStart(CSync& sync, ESyncState newState);
  // The group has handled the answer and gave `next`; the words and the flag follow.
  ESyncState answered(CSync& sync, bool canceled, ESyncState next);
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg);

  // A line of the run's detail log, a status line (nothing without a run or group).
  void message(const QString& text, int indent = 0);
  void status(const QString& text);

 private:
  void message(CSync& sync, const char* text);
  void reportDeleted(CSync& sync);

  const PictureSyncTexts& m_texts;
  ISyncFileGroup* m_group = nullptr;
  CSync* m_sync = nullptr;
  ESyncState m_state = SYNC_NONE;
  bool m_picturesDeleted = false;
};

}  // namespace ky
