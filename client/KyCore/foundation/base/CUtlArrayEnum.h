#pragma once

#include "foundation/base/Variant.h"

namespace ky {

class CUtlArray;

// A walk over the entries of a CUtlArray with its own position: one entry per
// step from position 0, with skip, reset and clone. It refers to the array
// without owning it and must not outlive it. Range-for over the array itself is
// the usual way to walk it; this class is for callers that keep a position.
class CUtlArrayEnum {
 public:
  explicit CUtlArrayEnum(const CUtlArray* array = nullptr, int position = 0) : m_array(array), m_pos(position) {}

  // When the position is below the count: the entry at the position (empty
  // slots as Null) goes to *next, the position advances and the result is true.
  // Otherwise *next is left as it is and the result is false (the walk ends).
  bool GetNext(Variant* next);
  // Moves the position on by itemsToSkip when the new position is below the
  // count; otherwise the position stays and the result is false.
  bool Skip(int itemsToSkip);
  void Reset() { m_pos = 0; }
  // A second walk over the same array, at this walk's position.
  CUtlArrayEnum Clone() const { return CUtlArrayEnum(m_array, m_pos); }

  int position() const { return m_pos; }

 private:
  const CUtlArray* m_array;
  int m_pos;
};

}  // namespace ky
