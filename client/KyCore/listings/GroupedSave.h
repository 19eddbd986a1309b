#pragma once

#include <functional>

namespace ky {

// A list's file written once for a group of changes: inside a group (groups nest) a
// save is only noted, and the end of the outermost group writes it. Outside a group a
// save writes at once.
class GroupedSave {
 public:
  explicit GroupedSave(std::function<void()> write) : m_write(std::move(write)) {}

  void begin() { ++m_depth; }
  // Ends a group; false when none was open (the call is ignored).
  bool end();
  // True when the save is left to the end of the open group; the caller writes
  // itself when false.
  bool defer();
  bool inGroup() const { return m_depth > 0; }

 private:
  std::function<void()> m_write;
  int m_depth = 0;
  bool m_pending = false;
};

}  // namespace ky
