/*
 * Counts nested groups and writes once, when the outermost one ends with a save noted.
 */
#include "listings/GroupedSave.h"

namespace ky {

bool GroupedSave::end() {
  if (m_depth <= 0) return false;
  if (--m_depth == 0 && m_pending) {
    m_pending = false;
    m_write();
  }
  return true;
}

bool GroupedSave::defer() {
  if (m_depth == 0) return false;
  m_pending = true;
  return true;
}

}  // namespace ky
