/*
 * Walks a CUtlArray by position, testing the array's current count at each step.
 */
#include "foundation/base/CUtlArrayEnum.h"

#include "foundation/base/CUtlArray.h"

namespace ky {

bool CUtlArrayEnum::GetNext(Variant* next) {
  if (!m_array || m_pos < 0 || m_pos >= m_array->count()) return false;
  if (next) *next = m_array->at(m_pos);
  ++m_pos;
  return true;
}

bool CUtlArrayEnum::Skip(int itemsToSkip) {
  if (!m_array) return false;
  // The 64-bit sum cannot overflow; with 3 entries at position 1, Skip(2) is refused.
  const qint64 target = static_cast<qint64>(m_pos) + itemsToSkip;
  if (target < 0 || target >= m_array->count()) return false;
  m_pos = static_cast<int>(target);
  return true;
}

}  // namespace ky
