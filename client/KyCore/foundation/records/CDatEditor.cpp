/*
 * Runs an edit on the record in m_item, with m_data as the record being worked on. For a new item
 * both refer to one object; for an existing one m_data is a copy, and m_owned says that the editor
 * must delete it. StartEdit opens the edit; RollBack, or Commit with bDestroy, closes it through
 * releaseCopy and releaseItem.
 */
#include "foundation/records/CDatEditor.h"

#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"

namespace ky {

CDatEditor::~CDatEditor() {
  kyLog(QStringLiteral("CDatEditor TERMINATE"));
  CDatEditor::ObjectCleanup();
}

bool CDatEditor::StartEdit(const DatItemRef& item, bool NewItem) {
  ObjectCleanup();
  if (!item) return false;
  m_item = item;
  m_new = NewItem;
  if (NewItem) {
    m_data = item;
    m_owned = false;
  } else {
    m_data = item->Copy();
    m_owned = true;
    if (!m_data) {
      kyErr(QStringLiteral("CDatEditor.StartEdit - ") + item->typeName() + QStringLiteral(" gives no copy"));
      m_item.reset();
      return false;
    }
  }
  return true;
}

bool CDatEditor::Commit(bool force, bool bDestroy) {
  if (!m_item || !m_data) return false;
  if (!m_data->Validate()) return false;
  bool ok = true;
  // Pasting comes before the IsModified test below, so a modified mark set by Paste counts there.
  if (!m_new) m_item->Paste(*m_data);
  if (m_new) {
    ok = m_item->CommitAdd();
    if (ok) m_new = false;
  } else if (m_item->IsModified() || force) {
    ok = m_item->CommitModify();
  }
  if (bDestroy) {
    appHost().DoEvents();
    releaseCopy();
    releaseItem();
  }
  return ok;
}

bool CDatEditor::RollBack() {
  releaseCopy();
  if (m_new && m_item) {
    // A new record that never joined its list leaves the list as it was: its changes
    // no longer count among the list's unsaved ones.
    m_item->setIsModified(false);
    ObjectDelete(m_item);
    // Cleared here so that releaseItem below does not delete the item a second time.
    m_item.reset();
    m_data.reset();
  }
  releaseItem();
  m_new = false;
  return true;
}

void CDatEditor::releaseItem() {
  if (m_item && isAllocatorItem(*m_item)) ObjectDelete(m_item);
  m_item.reset();
  if (!m_owned) m_data.reset();
}

void CDatEditor::releaseCopy() {
  if (m_owned && m_data) m_data = ObjectDelete(m_data);
  m_owned = false;
}

void CDatEditor::ObjectCleanup() {
  m_item.reset();
  releaseCopy();
  m_data.reset();
}

}  // namespace ky
