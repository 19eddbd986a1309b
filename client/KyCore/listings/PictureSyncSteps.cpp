/*
 * Puts the run's messages and the pictures-deleted flag around a file group's own phase handling.
 * SyncStart() notes the run and the phase, then lets the group start; when the group has handled
 * the answer, answered() compares that noted phase with the next one to choose the words and to
 * report deletions. Without a group, starting or failing simply completes the step.
 */
#include "listings/PictureSyncSteps.h"

#include "app/ISyncFileGroup.h"

namespace ky {

void PictureSyncSteps::message(const QString& text, int indent) {
  if (m_group && m_sync) m_group->AddNotifierMessage(*m_sync, text, indent);
}

void PictureSyncSteps::status(const QString& text) {
  if (m_group && m_sync) m_group->SyncSetCurrStatus(*m_sync, text);
}

void PictureSyncSteps::message(CSync& sync, const char* text) {
  if (m_group) m_group->AddNotifierMessage(sync, QString::fromLatin1(text), 0);
}

void PictureSyncSteps::reportDeleted(CSync& sync) {
  if (!m_picturesDeleted) return;
  // Cleared before it is handed on, so one deletion is reported once.
  m_picturesDeleted = false;
  if (m_group) m_group->setImagesDeleted(sync);
}

ESyncState PictureSyncSteps::SyncStart(CSync& sync, ESyncState newState) {
  m_sync = &sync;
  m_state = newState;
  if (!m_group) return SYNC_COMPLETE;
  if (newState == SYNC_PHASE1) {
    m_group->SyncSetCurrStatus(sync, QString::fromLatin1(m_texts.status));
    message(sync, m_texts.comparing);
    // Cleared before the group starts, so that a removal during its start still counts.
    m_picturesDeleted = false;
  } else if (newState == SYNC_PHASE2) {
    message(sync, m_texts.updating);
  }
  const ESyncState next = m_group->SyncStart(sync, newState);
  if (next == SYNC_COMPLETE) {
    message(sync, m_texts.nothingToDo);
    reportDeleted(sync);
  }
  return next;
}

// m_state is still the phase that was answered, while next is where the group wants to go. A
// cancelled run passes next through without words.
ESyncState PictureSyncSteps::answered(CSync& sync, bool canceled, ESyncState next) {
  if (canceled) return next;
  if (next == SYNC_PHASE1) return SyncStart(sync, SYNC_PHASE1);
  if (m_state == SYNC_PHASE1) {
    if (next == SYNC_PHASE2) {
      message(sync, m_texts.compared);
      reportDeleted(sync);
    } else if (next == SYNC_COMPLETE) {
      message(sync, m_texts.identical);
    }
  } else if (m_state == SYNC_PHASE2) {
    if (next == SYNC_PHASE2) {
      if (m_group) m_group->setImagesDeleted(sync);
    } else if (next == SYNC_COMPLETE) {
      message(sync, m_texts.updated);
      reportDeleted(sync);
    }
  }
  return next;
}

ESyncState PictureSyncSteps::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  message(sync, m_texts.error);
  return m_group ? m_group->SyncHandleErr(sync, errcode, errMsg) : SYNC_COMPLETE;
}

}  // namespace ky
