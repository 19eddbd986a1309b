#pragma once

#include <QtGlobal>
#include <bit>
#include <vector>

namespace ky {

// A set of free numbers (sectors, mini sectors, directory entries) as a bitmap, handing
// out the lowest free number first. The search starts at a hint below which no number is
// free, so taking numbers one after another costs next to nothing.
class CompoundFreeMap {
 public:
  void clear();
  bool empty() const { return m_count == 0; }
  size_t size() const { return m_count; }
  bool contains(quint32 n) const;
  void insert(quint32 n);
  void insertRange(quint32 from, quint32 to);  // from up to, not including, to
  void erase(quint32 n);
  // The lowest free number, taken out of the set (0xFFFFFFFF when the set is empty).
  quint32 takeLowest() {
    while (m_hint < m_words.size() && m_words[m_hint] == 0) ++m_hint;
    if (m_hint >= m_words.size()) return 0xFFFFFFFFu;
    const quint64 word = m_words[m_hint];
    m_words[m_hint] = word & (word - 1);
    --m_count;
    return quint32(m_hint << 6) + quint32(std::countr_zero(word));
  }

 private:
  std::vector<quint64> m_words;
  size_t m_count = 0;
  size_t m_hint = 0;  // index of the first word that may hold a free number
};

}  // namespace ky
