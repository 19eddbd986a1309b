/*
 * Passes calls on to the batch window through a QPointer, which turns null once the window is
 * destroyed. From then on AddRow() returns false and the others leave their arguments untouched.
 */
#include "windows/BatchWindowSink.h"

#include "windows/frmBatchManager.h"

namespace ky {

bool BatchWindowSink::AddRow(IDatItem& child) { return m_window && m_window->AddRow(child); }

void BatchWindowSink::AccumulateRequiredBehavior(IDatItem& item) {
  if (m_window) m_window->AccumulateRequiredBehavior(item);
}

void BatchWindowSink::NeedSyncStatus(const QString& sKey, QString& sStatus) {
  if (m_window) m_window->NeedSyncStatus(sKey, sStatus);
}

void BatchWindowSink::NeedSyncStatusAll(Dictionary& dStatusAll) {
  if (m_window) m_window->NeedSyncStatusAll(dStatusAll);
}

}  // namespace ky
